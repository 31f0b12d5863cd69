// Records, fields and input/output: the input buffer and its extension
// handle, the redirection and its output handle, the record scanners and
// the field splitters, shared by the files of src/io/ and by the code that
// reads the records (print, fflush, extensions, debugger); at the end, what
// the rest of the program calls.
#ifndef VESK_IO_H
#define VESK_IO_H

#include "awk.h"
#include <sys/stat.h>
#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

/* the registries' records, as ext/veskapi.h declares them */
struct InputParser;
struct OutputWrapper;
struct TwoWayProcessor;

namespace vesk {

/* ------------------------------------------------------------------ */
/* Input buffers                                                       */

/* First part of every InputBuffer: a fixed layout that extension input
   parsers and two-way processors are compiled against. */
struct InputHandle {
	const char *name;	/* not copied: the opener keeps it alive */
	int fd;			/* -1 when there is none */
	void *ext_private;
	/* (record start, handle, error cell, RT start, RT length) -> length or -1 */
	int (*record_reader)(char **out, InputHandle *iobuf, int *errcode, char **rt_start,
			     size_t *rt_len);
	ssize_t (*read_fn)(int fd, void *buf, size_t count);
	void (*close_fn)(InputHandle *iobuf);
	struct stat file_stat;
};
static_assert(offsetof(InputHandle, fd) == sizeof(void *), "InputHandle layout");
static_assert(offsetof(InputHandle, record_reader) == 3 * sizeof(void *), "InputHandle layout");
static_assert(offsetof(InputHandle, file_stat) == 6 * sizeof(void *), "InputHandle layout");

enum IopFlags : int32_t {
	IOP_IS_TTY = 0x1,	/* the descriptor is a terminal */
	IOP_AT_EOF = 0x2,	/* end of input or a read error was met */
	IOP_CLOSED = 0x4,	/* closed by iop_close */
	IOP_AT_START = 0x8,	/* no record scanned yet */
};

struct InputBuffer {
	InputHandle public_;	/* must stay first */
	char *buf;		/* buffer_size bytes; NULL until iop_finish */
	char *record_start;	/* first unconsumed byte */
	char *filled_end;	/* one past the valid data; NULL before the first read */
	char *buffer_end;	/* buf + buffer_size */
	size_t chunk_size;	/* bytes asked of one read */
	size_t buffer_size;
	ssize_t last_read;
	size_t resume_offset;	/* where a scanner stopped, from record_start */
	bool usable;
	int32_t open_error;	/* errno-style reason the input is unusable */
	int32_t flags;		/* IOP_* */
	/* [ascii_start, ascii_end) of buf is known to be all ASCII; both NULL
	   when nothing is known (the data moved) */
	char *ascii_start;
	char *ascii_end;
	size_t bytes_read;	/* by every read so far: where the next one starts */
};

inline InputHandle *iop_handle(InputBuffer *iop) { return &iop->public_; }

/* What a record scanner found. */
struct RecordScanResult {
	char *rec_start;
	size_t rec_length;
	char *term_start;	/* the future RT; NULL when none was found */
	size_t term_length;
};

enum ScanOutcome : int {
	SCAN_RECORD_DONE = 0,
	SCAN_NEED_DATA = 1,
	SCAN_TERM_AT_BUFFER_END = 2,
	SCAN_TERM_NEAR_BUFFER_END = 3,
};

enum ScanPhase : int {
	PHASE_START = 0,
	PHASE_LEADING_NEWLINES = 1,
	PHASE_IN_RECORD = 2,
	PHASE_IN_TERMINATOR = 3,
};

using RecordScanner = ScanOutcome (*)(InputBuffer *iop, RecordScanResult *result, ScanPhase *phase);

InputBuffer *iop_alloc(int fd, const char *name, int errcode);
InputBuffer *iop_finish(InputBuffer *iop);
InputBuffer *grow_iop_buffer(InputBuffer *iop);
int iop_close(InputBuffer *iop);
/* Length of the next record (text valid until the next read of iop), or -1
   at end of input; a read error also stores errno in *errcode. */
long get_a_record(char **out, InputBuffer *iop, int *errcode);
ScanOutcome rs1scan(InputBuffer *iop, RecordScanResult *result, ScanPhase *phase);
ScanOutcome rsrescan(InputBuffer *iop, RecordScanResult *result, ScanPhase *phase);
ScanOutcome rsnullscan(InputBuffer *iop, RecordScanResult *result, ScanPhase *phase);
long get_read_timeout(InputBuffer *iop);
ssize_t read_with_timeout(int fd, void *buf, size_t count);
/* Read time-out in milliseconds for the input of this name (0: none). */
long read_timeout_for(const char *name);
/* The operands of the command line (the original ARGV[1..]); in sandbox
   mode the main input opens only these. The array must outlive the run. */
void set_cmdline_operands(char **operands, int count);
Node *in_PROCINFO(const char *first, const char *second, Node **cache);
const char *iopflags2str(int flags);
int remap_std_file(int fd);

extern bool RS_is_null;
extern long read_timeout;
extern long read_default_timeout;
extern bool read_can_timeout;

/* ------------------------------------------------------------------ */
/* Redirections                                                        */

/* The write side of a redirection: a fixed layout handed to extension
   output wrappers and two-way processors. */
struct OutputHandle {
	const char *name;	/* the redirection's target */
	const char *mode;	/* "w", "a", "ab"; NULL when none applies */
	FILE *stream;		/* NULL when not open */
	int32_t wrapped;	/* non-zero once an output wrapper took the handle */
	void *ext_private;
	size_t (*write_fn)(const void *buf, size_t size, size_t count, FILE *fp, void *opaque);
	int (*flush_fn)(FILE *fp, void *opaque);
	int (*error_fn)(FILE *fp, void *opaque);
	int (*close_fn)(FILE *fp, void *opaque);
};
static_assert(offsetof(OutputHandle, ext_private) == 4 * sizeof(void *), "OutputHandle layout");
static_assert(sizeof(OutputHandle) == 9 * sizeof(void *), "OutputHandle layout");

enum RedFlags : uint32_t {
	RED_FILE = 0x1,
	RED_PIPE = 0x2,
	RED_READ = 0x4,
	RED_WRITE = 0x8,
	RED_APPEND = 0x10,
	RED_NOBUF = 0x20,	/* flush after every print statement */
	RED_MULTIPLEXED = 0x40,	/* closed by close_one; reopened in append mode */
	RED_EOF = 0x80,
	RED_TWOWAY = 0x100,
	RED_PTY = 0x200,
	RED_SOCKET = 0x400,
	RED_TCP = 0x800,
};

struct Redirection {
	uint32_t flags;		/* RED_* */
	char *target;		/* malloc'd, NUL-terminated; owned */
	InputBuffer *input;	/* read side, or NULL */
	int32_t pid;		/* child of an input pipe or co-process; -1 when none or reaped */
	int32_t status;		/* raw wait status of the reaped child */
	Redirection *prev, *next;
	const char *open_mode;	/* mode of the last open of an output file */
	OutputHandle out;	/* write side */
};

enum CloseSide : int { CLOSE_SIDE_BOTH = 0, CLOSE_SIDE_WRITE = 1, CLOSE_SIDE_READ = 2 };

/* The redirection redirect found last, while it stays open (not kept for
   input pipes and co-processes, whose walk reaps children). */
struct LastRedirection {
	Redirection *rp;
	int type;
	size_t len;		/* of its target */
};
extern LastRedirection last_redirection;

/* memcmp of two names, a word at a time, without the call */
inline bool same_name(const char *a, const char *b, size_t n)
{
	if (n < 8)
		return std::memcmp(a, b, n) == 0;
	uint64_t x, y;
	for (size_t i = 0; i + 8 <= n; i += 8) {
		std::memcpy(&x, a + i, 8);
		std::memcpy(&y, b + i, 8);
		if (x != y)
			return false;
	}
	std::memcpy(&x, a + n - 8, 8);
	std::memcpy(&y, b + n - 8, 8);
	return x == y;
}

/* redirect's answer when it names the target found last, still open, so
   that nothing would change or open; NULL when redirect must decide. */
inline Redirection *last_redirect(Node *redir_exp, int redirtype)
{
	const LastRedirection &l = last_redirection;
	if (l.rp == nullptr || redirtype != l.type || do_sandbox() || do_lint())
		return nullptr;
	Node *t = force_string(redir_exp);
	if (t->stlength == l.len && same_name(t->stptr, l.rp->target, l.len)
	    && (redirtype == redirect_input ? l.rp->input != nullptr : l.rp->out.stream != nullptr))
		return l.rp;
	return nullptr;
}

extern Redirection *red_head;

int close_redir(Redirection *rp, bool exitwarn, CloseSide how);
int close_rp(Redirection *rp, CloseSide how);
void close_one();
int str2mode(const char *mode);
void free_rp(Redirection *rp);
const char *redflags2str(int flags);
size_t vesk_fwrite(const void *buf, size_t size, size_t count, FILE *fp, void *opaque);

/* fwrite for a program of one thread. Bytes that fit in the stream's
   buffer are copied there as putc does; a full, line-buffered or
   unbuffered stream leaves no room there and takes the library's way. */
inline bool stream_room(FILE *fp, size_t size, size_t count)
{
#ifdef __GLIBC__
	return size == 1 && count != 0 && (size_t) (fp->_IO_write_end - fp->_IO_write_ptr) >= count;
#else
	(void) fp;
	(void) size;
	(void) count;
	return false;
#endif
}

inline void stream_copy(FILE *fp, const void *buf, size_t count)
{
#ifdef __GLIBC__
	std::memcpy(fp->_IO_write_ptr, buf, count);
	fp->_IO_write_ptr += count;
#else
	(void) std::fwrite(buf, 1, count, fp);
#endif
}

inline size_t stream_write(const void *buf, size_t size, size_t count, FILE *fp)
{
	if (stream_room(fp, size, count)) {
		stream_copy(fp, buf, count);
		return count;
	}
#ifdef __GLIBC__
	return fwrite_unlocked(buf, size, count, fp);
#else
	return std::fwrite(buf, size, count, fp);
#endif
}
int vesk_fflush(FILE *fp, void *opaque);
int vesk_ferror(FILE *fp, void *opaque);
int vesk_fclose(FILE *fp, void *opaque);
void init_output_wrapper(OutputHandle *outbuf);

/* special files, sockets, children */
bool inetfile(const char *str, size_t *length, int *family);
int socketopen(int family, int type, const char *localpname, const char *remotepname,
	       const char *remotehostname);
bool two_way_open(const char *str, Redirection *rp);
InputBuffer *vesk_popen(const char *cmd, Redirection *rp);
int vesk_pclose(Redirection *rp);
int wait_any(int pid);
bool pty_vs_pipe(const char *command);
/* a failure in a forked child before exec: message with write(2), then _exit(2) */
[[noreturn]] void child_fatal(const char *mesg, int errnum);

/* extension registries (registry.cpp): offer a new input, output or co-process name */
void register_input_parser(InputParser *parser);
void register_output_wrapper(OutputWrapper *wrapper);
void register_two_way_processor(TwoWayProcessor *processor);
void find_input_parser(InputBuffer *iop);
bool find_output_wrapper(OutputHandle *outbuf);
bool find_two_way_processor(const char *name, Redirection *rp);

/* ------------------------------------------------------------------ */
/* Fields                                                              */

using FieldSetter = void (*)(long num, char *text, size_t len, Node *target);
/* how: SPLIT_* bits */
using FieldSplitter = long (*)(long up_to, char **buf, size_t len, Node *fs, CompiledRegex *rp,
			       FieldSetter set, Node *n, Node *sep_arr, int how);
enum : int {	/* the values of the research flags that say the same */
	SPLIT_IN_MIDDLE = 2,	/* the text goes on from a split before: ^ does not match at its start */
	SPLIT_ASCII_TEXT = 8,	/* the text is known to be all ASCII (regexp separators) */
	SPLIT_WIDE_TEXT = 16,	/* a multibyte locale's text not known to be ASCII (regexp separators) */
};

enum FieldSepKind : int { FIELD_SEP_FS = 0, FIELD_SEP_FIELDWIDTHS = 1, FIELD_SEP_FPAT = 2 };

long re_parse_field(long, char **, size_t, Node *, CompiledRegex *, FieldSetter, Node *, Node *, int);
long def_parse_field(long, char **, size_t, Node *, CompiledRegex *, FieldSetter, Node *, Node *, int);
long posix_def_parse_field(long, char **, size_t, Node *, CompiledRegex *, FieldSetter, Node *, Node *, int);
long null_parse_field(long, char **, size_t, Node *, CompiledRegex *, FieldSetter, Node *, Node *, int);
long sc_parse_field(long, char **, size_t, Node *, CompiledRegex *, FieldSetter, Node *, Node *, int);
long fw_parse_field(long, char **, size_t, Node *, CompiledRegex *, FieldSetter, Node *, Node *, int);
long fpat_parse_field(long, char **, size_t, Node *, CompiledRegex *, FieldSetter, Node *, Node *, int);

void set_element(long num, char *text, size_t len, Node *array);
void grow_fields_arr(long num);
bool is_blank(int c);
bool utf8_locale();	/* the locale's characters are UTF-8 */
/* a multibyte locale with ASCII as itself, and len > 0 bytes at s all ASCII */
bool text_ascii(const char *s, size_t len);
void incr_scan(char **scanp, size_t len, mbstate_t *mbs);

extern long nf_high_water;
extern long parse_high_water;
/* Fields parse_high_water + 1 up to fields_stale may still hold pieces of
   an earlier record (possibly nodes others hold): none of them is read
   before it is stored anew or made empty. Past both, fields are empty. */
extern long fields_stale;
extern bool resave_fs;
extern int default_FS;
extern CompiledRegex *FS_regexp;
extern CompiledRegex *FPAT_regexp;
extern FieldSplitter parse_field;

/* the whole record, for get_field */
constexpr long UNLIMITED = LONG_MAX - 1;

/* Bytes readable past the record, for the splitters' sentinels and blocks */
constexpr size_t SPLIT_SLACK = 64;
/* [record_room_lo, record_room_hi) holds the text of the record read last
   and at least SPLIT_SLACK bytes after it: databuf, or the input buffer
   the record is a view of */
extern char *record_room_lo, *record_room_hi;

inline bool room_after(const char *buf, size_t cnt, const char *room_end)
{
	return buf != nullptr && room_end - buf >= (ptrdiff_t) SPLIT_SLACK
	       && cnt <= (size_t) (room_end - buf) - SPLIT_SLACK;
}

/* $0 is a view owned only by the array, its text current: a new record
   reuses its node, with nothing to convert or to save */
inline bool reusable_field0(const Node *n)
{
	return n->refcount == 1 && (n->flags & (MALLOC | WSTRCUR | STRCUR)) == STRCUR && !resave_fs
	       && (n->stfmt == -1 || n->stfmt == CONVFMTidx);
}
/* The fields split so far are dropped: the next split stores over them. */
inline void forget_fields()
{
	if (parse_high_water > fields_stale)
		fields_stale = parse_high_water;
	parse_high_water = 0;
}

/* set_record_view's other cases */
void set_record_general(char *buf, size_t cnt, bool ascii, char *room_end);

/* ------------------------------------------------------------------ */
/* What records and input/output offer the others                     */

/* record counters and RS, cached by the assign hooks */
extern long NF;	/* NR, FNR: values/values.h */
extern char *RS;
extern Node **fields_arr;
extern bool field0_valid;

void init_fields();
void init_io();
int devopen(const char *name, const char *mode);
char *find_source(const char *src, struct stat *stb, int *errcode, bool is_extlib);
void set_FS();
void set_RS();
void set_FIELDWIDTHS();
void set_FPAT();
void set_NF();
void set_NR();
void set_FNR();
/* NR and FNR as the program sees them */
long record_count();
long file_record_count();
int current_field_sep();
void update_PROCINFO_str(const char *subscript, const char *str);
void update_PROCINFO_num(const char *subscript, double val);

extern InputBuffer *curfile;
/* start-up's var=value assignment of an ARGV operand: true when it was one */
extern bool (*operand_assign_hook)(char *arg, bool initing);
int nextfile(InputBuffer **curfile, bool skipping);
void after_beginfile(InputBuffer **curfile);
int inrec(InputBuffer *iop, int *errcode);
/* getline's value: 1 read, 0 at the end, -1 on an error; do_getline
   also says GETLINE_INPUT_ENDED when the next input must be opened */
constexpr int GETLINE_INPUT_ENDED = 2;
int do_getline(int into_variable, InputBuffer *iop);
/* A plain getline's target at *slot waits while the next file's operands
   and its BEGINFILE or ENDFILE rules run: a field is then found again by
   its number for the read. */
void hold_getline_target(Node **slot);
/* A plain getline into an element (GETLINE_INTO_ELEMENT) reads first and
   stores once the loop has found the element: getline_text gives do_getline's
   value, 0 with no input left, and the record's text as it lies in the
   input buffer, for store_getline_text before anything else reads. */
struct GetlineText {
	char *text;
	long length;
	bool ascii;
};
int getline_text(InputBuffer *iop, GetlineText *t);
void store_getline_text(Node **lhs, const GetlineText *t);
int do_getline_redir(int into_variable, int redirtype);
/* The same into *lhs, with nothing on the stack: getline var < redir_exp
   (redirect_input and its kin), and getline var from iop, the main input
   open and not at its end */
int getline_var_redir(Node **lhs, Node *redir_exp, int redirtype);
int getline_var_main(Node **lhs, InputBuffer *iop);
int close_io(bool *stdio_problem);

Node **get_field_split(long num, HookFn *assign);
void invalidate_field0();
extern long parse_high_water;
/* The slot of field num; one already split is handed out here. */
inline Node **get_field(long num, HookFn *assign)
{
	if (num > 0 && num <= parse_high_water) {
		if (assign != nullptr)
			*assign = invalidate_field0;
		return &fields_arr[num];
	}
	/* $0 read as it stands (a pattern's test of the record) */
	if (num == 0 && assign == nullptr && field0_valid)
		return &fields_arr[0];
	return get_field_split(num, assign);
}
void reset_record();
/* $0 becomes a copy of cnt bytes at buf */
void set_record(const char *buf, size_t cnt, bool ascii = false);
/* $0 becomes the cnt bytes at buf (NULL when cnt is 0), which stay as they
   are while $0 is a view of them, until keep_record_text is told; bytes up
   to room_end can be read. A view when the splitters have room after it
   there, else a copy. */
/* n, $0's node, shows the cnt bytes at buf, readable up to room_end */
[[gnu::always_inline]] inline void point_record(Node *n, char *buf, size_t cnt, bool ascii, char *room_end)
{
	record_room_lo = buf;
	record_room_hi = room_end;
	n->stptr = buf;
	n->stlength = cnt;
	n->stfmt = -1;
	n->wstptr = nullptr;
	n->wstlength = 0;
	n->flags = FIELD | MAYBE_NUM | STRCUR | STRING | (ascii && cnt != 0 ? (uint32_t) ASCII_ONLY : 0);
}
inline void set_record_view(char *buf, size_t cnt, bool ascii, char *room_end)
{
	Node *n = fields_arr[0];
	if (reusable_field0(n) && room_after(buf, cnt, room_end)) {
		/* nothing to convert: the node is reused */
		forget_fields();
		NF = -1;
		field0_valid = true;
		point_record(n, buf, cnt, ascii, room_end);
		return;
	}
	set_record_general(buf, cnt, ascii, room_end);
}
/* [lo, hi) is about to change or be freed: a $0 that is a view into it
   gets a copy of its own, its fields moving along */
void keep_record_text(const char *lo, const char *hi);
void set_field(long num, char *str, size_t len, Node *target = nullptr);
void rebuild_record();

Redirection *redirect(Node *redir_exp, int redirtype, int *errflg);
Redirection *getredirect(const char *str, size_t len);
int flush_io();
/* a write or flush of some output failed and the run went on: the end of
   the run turns a zero status into 1 (close_io) */
extern bool output_lost;
/* print or printf to "|&" for which redirect made no connection: said, the
   reason err in ERRNO, the output lost */
void lost_connection(Node *redir_exp, int err);
Node *do_split(int nargs);
Node *do_patsplit(int nargs);
Node *do_close(int nargs);
const char *input_name(InputBuffer *iop);	/* the name at the start of its InputHandle */
extern bool in_io_child;	/* a forked child before exec: fatal writes with write(2), _exit(2) */
int srcopen(SourceFile *s);	/* the descriptor to read a program source from */

} // namespace vesk

#endif
