// Main input (the ARGV walk), input buffers, the three record scanners,
// read time-outs and getline.
#include "io/io.h"
#include "io/iore.h"
#include "values/values.h"
#include "regex/re.h"

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <time.h>
#ifdef __SSE2__
#include <emmintrin.h>
#ifdef __x86_64__
#include <cpuid.h>
#include <immintrin.h>
#endif
#endif

namespace vesk {

InputBuffer *curfile;
bool (*operand_assign_hook)(char *arg, bool initing);
char *RS;
bool RS_is_null;
long read_timeout;
long read_default_timeout;
bool read_can_timeout;

static size_t RS_len;
static CompiledRegex *RS_regexp, *RS_re_yes_case, *RS_re_no_case;
static RecordScanner matchrec = rs1scan;
static RecordScanner RT_producer;	/* scanner that set the current RT; NULL after RT = "" */
/* The byte that ends a record when memchr can find records (a one-byte
   RS that is a character of its own, no read time-outs); -1 otherwise */
static int line_byte = -1;

static void update_line_byte()
{
	unsigned char c = RS != nullptr ? (unsigned char) RS[0] : 0;
	line_byte = matchrec == rs1scan && !read_can_timeout
			    && (c == '\n' || vesk_mb_cur_max <= 1 || (c < 0x80 && utf8_locale()))
		    ? c
		    : -1;
}

/* a read size beyond this buys nothing and risks a huge allocation */
static constexpr size_t MAX_CHUNK = (size_t) 64 * 1024 * 1024;
static constexpr size_t READ_ALIGN = 64;	/* see read_spot */

/* ------------------------------------------------------------------ */
/* The all-ASCII mark of records                                      */

#if defined(__x86_64__) && defined(__GNUC__)
#define VESK_AVX2_SCAN 1
/* first_non_ascii's long stretches, where the processor has AVX2: 128
   bytes a step at half the instructions of the SSE2 loop */
[[gnu::target("avx2")]] static char *ascii_stretch_avx2(char *p, char *end)
{
	const __m256i high = _mm256_set1_epi8((char) 0x80);
	while (end - p >= 128) {
		__m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
		__m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
		__m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 64));
		__m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 96));
		if (!_mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d)), high))
			break;
		p += 128;
	}
	return p;
}
static int8_t avx2_scan = -1;	/* -1 until the processor is asked */

/* Asked on the first long scan, not at start-up: a run in C never asks */
static bool cpu_has_avx2()
{
	unsigned a, b, c, d;
	if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0)
		return false;
	unsigned lo, hi;
	__asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
	(void) hi;
	if ((lo & 6) != 6 || __get_cpuid_max(0, nullptr) < 7)
		return false;	/* the system saves no YMM registers */
	__cpuid_count(7, 0, a, b, c, d);
	return (b & bit_AVX2) != 0;
}
#endif

/* The first byte at or after p that is not ASCII, or end. */
static char *first_non_ascii(char *p, char *end)
{
#ifdef VESK_AVX2_SCAN
	if (end - p >= 256) {
		if (avx2_scan < 0)
			avx2_scan = cpu_has_avx2() ? 1 : 0;
		if (avx2_scan > 0)
			p = ascii_stretch_avx2(p, end);
	}
#endif
#ifdef __SSE2__
	while (end - p >= 64) {
		__m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
		__m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
		__m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
		__m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48));
		if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0)
			break;
		p += 64;
	}
#endif
	const uint64_t high = UINT64_C(0x8080808080808080);
	while (end - p >= 32) {
		uint64_t w[4];
		std::memcpy(w, p, 32);
		if (((w[0] | w[1] | w[2] | w[3]) & high) != 0)
			break;
		p += 32;
	}
	for (; p < end; p++)
		if ((unsigned char) *p >= 0x80)
			return p;
	return end;
}

static constexpr size_t ASCII_AHEAD = 64 * 1024;	/* bytes checked past a record */

static bool record_ascii_scan(InputBuffer *iop, char *s, long len)
{
	if (iop->public_.record_reader != nullptr)
		return false;
	char *e = s + len;
	if (s < iop->buf || e > iop->filled_end)
		return false;
	/* the data is checked once, as far as its first other byte, and never
	   far beyond the record: a program may stop reading early */
	if (iop->ascii_start == nullptr || s < iop->ascii_start || s > iop->ascii_end)
		iop->ascii_start = iop->ascii_end = s;
	if (e > iop->ascii_end) {
		char *limit = iop->filled_end;
		if ((size_t) (limit - e) > ASCII_AHEAD)
			limit = e + ASCII_AHEAD;
		iop->ascii_end = first_non_ascii(iop->ascii_end, limit);
	}
	return e <= iop->ascii_end;
}

bool text_ascii(const char *s, size_t len)
{
	return ascii_mark != 0 && len != 0 && ascii_bytes(s, len);
}

/* Whether the record get_a_record just returned gets the all-ASCII mark:
   the locale is multibyte with ASCII as itself and the text is all ASCII. */
[[gnu::always_inline]] static inline bool record_ascii(InputBuffer *iop, char *s, long len)
{
	if (ascii_mark == 0 || len <= 0)
		return false;
	if ((uintptr_t) s >= (uintptr_t) iop->ascii_start && (uintptr_t) (s + len) <= (uintptr_t) iop->ascii_end)
		return true;
	return record_ascii_scan(iop, s, len);
}

/* ------------------------------------------------------------------ */
/* Main input                                                          */

static Node *main_input_name;	/* keeps the name of curfile alive */
static char **cmdline_operands;
static int cmdline_operand_count;

void set_cmdline_operands(char **operands, int count)
{
	cmdline_operands = operands;
	cmdline_operand_count = count;
}

/* The caller of a sandboxed run chose its input files: a name that the
   program put into ARGV could reach any file. */
static bool named_on_command_line(const Node *arg)
{
	for (int j = 0; j < cmdline_operand_count; j++) {
		const char *op = cmdline_operands[j];
		if (std::strlen(op) == arg->stlength && std::memcmp(op, arg->stptr, arg->stlength) == 0)
			return true;
	}
	return false;
}

void init_io()
{
	long tmout = getenv_long("VESK_READ_TIMEOUT");
	if (tmout > 0) {
		read_default_timeout = tmout;
		read_can_timeout = true;
	}
	if (PROCINFO_node != nullptr)
		read_can_timeout = true;
	update_line_byte();
}

/* One more record read. The counters count modulo 2^64, which no run
   reaches from below; a count the program set past 2^62 that then passes
   LONG_MAX reads as LONG_MAX (2^63 as an AWK number) from then on. */
static bool NR_set_high, FNR_set_high;

static inline void count_record()
{
	NR = (long) ((unsigned long) NR + 1);
	FNR = (long) ((unsigned long) FNR + 1);
}

long record_count()
{
	return NR_set_high && NR < 0 ? LONG_MAX : NR;
}

long file_record_count()
{
	return FNR_set_high && FNR < 0 ? LONG_MAX : FNR;
}

static long node_to_long(Node *v)
{
	return double_to_long(double_to_int(force_number(v)->num));
}

void set_NR()
{
	NR = node_to_long(NR_node->value);
	NR_set_high = NR > LONG_MAX / 2;
}

void set_FNR()
{
	FNR = node_to_long(FNR_node->value);
	FNR_set_high = FNR > LONG_MAX / 2;
}

const char *input_name(InputBuffer *iop)
{
	return iop != nullptr ? iop->public_.name : nullptr;
}

int nextfile(InputBuffer **curfilep, bool skipping)
{
	static long i = 1;
	static bool files = false;
	InputBuffer *iop = *curfilep;

	if (skipping) {
		int ret = 1;
		if (iop != nullptr) {
			if (iop->open_error != 0)
				ret = 0;
			(void) iop_close(iop);
			*curfilep = nullptr;
		}
		return ret;
	}

	if (iop != nullptr) {
		if ((iop->flags & IOP_AT_EOF) == 0)
			return 0;
		(void) iop_close(iop);
		*curfilep = nullptr;
		return 1;
	}

	long argc = node_to_long(ARGC_node->value);
	for (; i < argc; i++) {
		char num[32];
		int nl = std::snprintf(num, sizeof(num), "%ld", i);
		Node *sub = make_string(num, (size_t) nl);
		Node *arg = in_array(ARGV_node, sub);
		unref(sub);
		if (arg == nullptr)
			continue;
		arg = force_string(arg);
		if (arg->stlength == 0)
			continue;
		arg->stptr[arg->stlength] = '\0';
		if (!do_traditional()) {
			unref(ARGIND_node->value);
			ARGIND_node->value = make_number((double) i);
		}
		if (operand_assign_hook(arg->stptr, false))
			continue;
		if (do_sandbox() && !named_on_command_line(arg))
			fatal(_("input file `%s' not allowed in sandbox mode: the program added or changed this ARGV element"),
			      arg->stptr);

		files = true;
		unref(FILENAME_node->value);
		FILENAME_node->value = dupnode(arg);
		unref(main_input_name);
		main_input_name = dupnode(arg);
		const char *fname = main_input_name->stptr;
		FNR = 0;
		errno = 0;
		int fd = devopen(fname, "r");
		int errcode = errno;
		if (!do_traditional())
			update_ERRNO_int(errcode);
		iop = iop_alloc(fd, fname, errcode);
		*curfilep = iop_finish(iop);
		if (iop->public_.fd == -1 && fd == -1)
			iop->open_error = errcode;
		else if (iop->usable)
			iop->open_error = 0;
		if (iop->open_error != 0 && !do_traditional())
			update_ERRNO_int(iop->open_error);
		return (int) (++i > INT_MAX ? INT_MAX : i);
	}

	if (files)
		return -1;

	/* no file operand: standard input, once */
	files = true;
	errno = 0;
	if (!do_traditional())
		unset_ERRNO();
	unref(FILENAME_node->value);
	FILENAME_node->value = make_string("-", 1);
	FILENAME_node->value->flags |= MAYBE_NUM;
	iop = iop_alloc(fileno(stdin), "-", 0);
	*curfilep = iop_finish(iop);
	if (iop->public_.fd == -1) {
		int e = errno;
		if (!do_traditional())
			unset_ERRNO();
		(void) iop_close(iop);
		*curfilep = nullptr;
		fatal(_("cannot open file `%s' for reading (%s)"), "-", os_strerror(e));
	}
	++i;
	return i > INT_MAX ? INT_MAX : (int) (i < 2 ? 2 : i);
}

void after_beginfile(InputBuffer **curfilep)
{
	InputBuffer *iop = *curfilep;
	find_input_parser(iop);
	if (iop->usable)
		return;

	const char *fname = iop->public_.name;
	int errcode = iop->open_error;
	errno = 0;
	if (!do_traditional())
		update_ERRNO_int(errcode);
	(void) iop_close(iop);
	*curfilep = nullptr;
	if (errcode == EISDIR && !do_traditional()) {
		warning(_("command line argument `%s' is a directory: skipped"), fname);
		return;
	}
	fatal(_("cannot open file `%s' for reading (%s)"), fname, os_strerror(errcode));
}

int remap_std_file(int oldfd)
{
	int newfd = open("/dev/null", O_RDWR);
	if (newfd < 0)
		return 0;
	if (newfd == oldfd)
		return oldfd;
	int ret = dup2(newfd, oldfd);
	if (ret != -1)
		close(newfd);
	return ret;
}

int iop_close(InputBuffer *iop)
{
	if (iop == nullptr)
		return 0;

	errno = 0;
	iop->flags &= ~IOP_AT_EOF;
	iop->flags |= IOP_CLOSED;
	iop->filled_end = nullptr;

	if (iop->public_.close_fn != nullptr)
		(*iop->public_.close_fn)(&iop->public_);

	int ret = 0;
	int fd = iop->public_.fd;
	if (fd != -1) {
		if (fd == fileno(stdin) || fd == fileno(stdout) || fd == fileno(stderr))
			ret = remap_std_file(fd);
		else
			ret = close(fd);
		if (ret == -1)
			warning(_("close of fd %d (`%s') failed (%s)"), fd, iop->public_.name,
				os_strerror(errno));
	}

	if (iop->buf != nullptr) {
		/* $0 must not keep pointing into a freed buffer */
		keep_record_text(iop->buf, iop->buffer_end);
		std::free(iop->buf);
		iop->buf = nullptr;
	}
	std::free(iop);
	return ret == -1 ? 1 : 0;
}

/* ------------------------------------------------------------------ */
/* Input buffers                                                       */

InputBuffer *iop_alloc(int fd, const char *name, int errcode)
{
	InputBuffer *iop = static_cast<InputBuffer *>(ezalloc(sizeof(InputBuffer), "iop_alloc", "iop"));
	iop->public_.fd = fd;
	iop->public_.name = name;
	iop->public_.read_fn = ::read;
	iop->usable = false;
	iop->open_error = errcode;
	if (fd != -1)
		(void) fstat(fd, &iop->public_.file_stat);
	return iop;
}

/* A read per file-system block costs a system call every few kilobytes:
   a larger regular file is read whole blocks at a time, FILE_CHUNK bytes
   or more, unless AWKBUFSIZE fixes the size. */
static constexpr size_t FILE_CHUNK = 32 * 1024;

static size_t file_chunk(size_t chunk, const struct stat *st)
{
	static int fixed = -1;
	if (fixed < 0) {
		const char *v = std::getenv("AWKBUFSIZE");
		fixed = v != nullptr && (std::isdigit((unsigned char) *v) || std::strcmp(v, "exact") == 0);
	}
	if (fixed != 0 || !S_ISREG(st->st_mode) || chunk >= FILE_CHUNK || st->st_size <= (off_t) chunk)
		return chunk;
	size_t want = (FILE_CHUNK + chunk - 1) / chunk * chunk;
	if ((off_t) want > st->st_size)
		want = (size_t) st->st_size;
	return want;
}

InputBuffer *iop_finish(InputBuffer *iop)
{
	bool isdir = false;
	int fd = iop->public_.fd;
	if (fd != -1) {
		if (os_isreadable(fd, &iop->public_.file_stat, &isdir)) {
			iop->usable = true;
		} else if (isdir) {
			iop->open_error = EISDIR;	/* an input parser may still take it */
		} else {
			iop->open_error = EIO;
			(void) close(fd);
			iop->public_.fd = fd = -1;
		}
	}
	if (!iop->usable || fd == -1)
		return iop;

	if (os_isatty(fd))
		iop->flags |= IOP_IS_TTY;
	size_t chunk = optimal_bufsize(fd, &iop->public_.file_stat);
	if (chunk == 0) {
		/* a zero size means "not set" */
		long blk = (long) iop->public_.file_stat.st_blksize;
		chunk = blk > 0 ? (size_t) blk : 1024;
	}
	chunk = file_chunk(chunk, &iop->public_.file_stat);
	if (chunk > MAX_CHUNK)
		chunk = MAX_CHUNK;
	iop->chunk_size = chunk;
	iop->buffer_size = chunk;
	if (do_lint() && S_ISREG(iop->public_.file_stat.st_mode) && iop->public_.file_stat.st_size == 0)
		lintwarn(_("data file `%s' is empty"), iop->public_.name);
	errno = 0;
	iop->open_error = 0;
	iop->resume_offset = 0;
	iop->last_read = 0;
	iop->buffer_size += 2 + READ_ALIGN;
	iop->buf = static_cast<char *>(emalloc(iop->buffer_size, "iop_finish", "iop->buf"));
	iop->record_start = iop->buf;
	iop->filled_end = nullptr;
	iop->buffer_end = iop->buf + iop->buffer_size;
	iop->flags |= IOP_AT_START;
	return iop;
}

InputBuffer *grow_iop_buffer(InputBuffer *iop)
{
	size_t valid = iop->filled_end != nullptr ? (size_t) (iop->filled_end - iop->record_start) : 0;
	size_t off = (size_t) (iop->record_start - iop->buf);
	size_t newsize;

	/* sizes as if the data began at buf: the READ_ALIGN bytes kept for
	   read_spot change no decision, so how much is read when stays what
	   the buffer size alone says, whatever malloc's addresses */
	size_t logical = iop->buffer_size - READ_ALIGN;
	if (logical - 2 > ((size_t) SSIZE_MAX - 2 - READ_ALIGN) / 2)
		fatal(_("could not allocate more input memory"));
	newsize = (logical - 2) * 2 + 2;
	if (newsize <= logical)
		fatal(_("could not allocate more input memory"));
	if (newsize - valid < iop->chunk_size) {
		if (newsize > (size_t) SSIZE_MAX - iop->chunk_size - 2 - READ_ALIGN)
			fatal(_("could not allocate more input memory"));
		newsize += iop->chunk_size + 2;
	}
	newsize += READ_ALIGN;
	keep_record_text(iop->buf, iop->buffer_end);
	iop->buf = static_cast<char *>(erealloc(iop->buf, newsize, "grow_iop_buffer", "iop->buf"));
	iop->buffer_size = newsize;
	iop->record_start = iop->buf + off;
	iop->filled_end = iop->record_start + valid;
	iop->buffer_end = iop->buf + newsize;
	iop->ascii_start = iop->ascii_end = nullptr;
	return iop;
}

static void set_RT_to_null()
{
	if (do_traditional())
		return;
	Node *v = RT_node->value;
	RT_producer = nullptr;
	if (v->stlength == 0 && (v->flags & STRCUR) != 0)
		return;
	unref(v);
	RT_node->value = dupnode(Nnull_string);
}

static void set_RT(const char *str, size_t len)
{
	if (do_traditional())
		return;
	unref(RT_node->value);
	RT_node->value = make_string(str, len);
}

/* Where data starting at p may go so that the next read, at p + valid,
   lies as far into its cache line as the file's bytes do into theirs.
   The kernel copies a read in blocks and, on some processors, a copy
   whose destination is a few bytes past its source (modulo a page) waits
   on its own stores: five times the system time. */
static inline char *read_spot(InputBuffer *iop, char *p, size_t valid)
{
	return p + ((iop->bytes_read - (uintptr_t) (p + valid)) & (READ_ALIGN - 1));
}

/* The room after the unread data, counted as if that data began at buf
   (it lies at most READ_ALIGN - 1 bytes past it, in room kept for that):
   the reads' sizes, and so what a shared descriptor's other readers see,
   do not depend on where malloc put the buffer. */
static inline size_t read_room(const InputBuffer *iop)
{
	return iop->buffer_size - READ_ALIGN - (size_t) (iop->filled_end - iop->record_start) - 1;
}

[[gnu::noinline]] static long scan_record(char **out, InputBuffer *iop, int *errcode)
{
	if ((iop->flags & IOP_AT_EOF) != 0 && iop->record_start >= iop->filled_end)
		return -1;

	if (read_can_timeout)
		read_timeout = get_read_timeout(iop);

	if (iop->public_.record_reader != nullptr) {
		char *rt_start = nullptr;
		size_t rt_len = 0;
		int rc = (*iop->public_.record_reader)(out, &iop->public_, errcode, &rt_start, &rt_len);
		if (rc == -1) {
			iop->flags |= IOP_AT_EOF;
			return -1;
		}
		if (!do_traditional()) {
			if (rt_len > 0)
				set_RT(rt_start, rt_len);
			else
				set_RT_to_null();
			RT_producer = nullptr;
		}
		return rc;
	}

	if (iop->buf == nullptr) {
		iop->flags |= IOP_AT_EOF;
		return -1;
	}

	if (iop->filled_end == nullptr || iop->record_start >= iop->filled_end) {
		keep_record_text(iop->buf, iop->buffer_end);
		char *at = read_spot(iop, iop->buf, 0);
		ssize_t n = (*iop->public_.read_fn)(iop->public_.fd, at, iop->chunk_size);
		iop->last_read = n;
		if (n == 0) {
			iop->flags |= IOP_AT_EOF;
			return -1;
		}
		if (n < 0) {
			iop->flags |= IOP_AT_EOF;
			*errcode = errno;
			return -1;
		}
		iop->bytes_read += (size_t) n;
		iop->record_start = at;
		iop->filled_end = at + n;
		iop->ascii_start = iop->ascii_end = nullptr;
	}

	RecordScanResult result;
	ScanPhase phase = PHASE_START;
	for (;;) {
		ScanOutcome ret = (*matchrec)(iop, &result, &phase);
		iop->flags &= ~IOP_AT_START;
		if (ret == SCAN_RECORD_DONE)
			break;

		/* move the unread data to the front */
		size_t valid = (size_t) (iop->filled_end - iop->record_start);
		char *to = read_spot(iop, iop->buf, valid);
		if (valid + (size_t) (to - iop->buf) + 2 > iop->buffer_size)
			to = iop->buf;	/* a full buffer: no room to spare, and it grows next */
		if (iop->record_start != iop->buf && iop->record_start != to) {
			keep_record_text(iop->buf, iop->buffer_end);
			std::memmove(to, iop->record_start, valid);
			iop->record_start = to;
			iop->filled_end = to + valid;
			iop->ascii_start = iop->ascii_end = nullptr;
		}
		result.rec_start = iop->record_start;
		if (result.term_start != nullptr)
			result.term_start = iop->record_start + result.rec_length;

		/* the input ended already: what is there is the last record */
		if ((iop->flags & IOP_AT_EOF) != 0)
			break;

		size_t room = read_room(iop);
		size_t amt = room < iop->chunk_size ? room : iop->chunk_size;
		if (amt < iop->chunk_size) {
			grow_iop_buffer(iop);
			result.rec_start = iop->record_start;
			if (result.term_start != nullptr)
				result.term_start = iop->record_start + result.rec_length;
			room = read_room(iop);
			amt = room < iop->chunk_size ? room : iop->chunk_size;
		}
		while (amt + iop->chunk_size < room)
			amt += iop->chunk_size;
		if (amt > (size_t) SSIZE_MAX)
			amt = (size_t) SSIZE_MAX;

		ssize_t n = (*iop->public_.read_fn)(iop->public_.fd, iop->filled_end, amt);
		iop->last_read = n;
		if (n < 0) {
			*errcode = errno;
			iop->flags |= IOP_AT_EOF;
			break;
		}
		if (n == 0) {
			iop->flags |= IOP_AT_EOF;
			break;
		}
		iop->bytes_read += (size_t) n;
		iop->filled_end += n;
	}

	if (!do_traditional()) {
		if (result.term_length == 0) {
			set_RT_to_null();
		} else if (RT_producer == rs1scan && matchrec == rs1scan
			   && RT_node->value->stlength == 1 && RT_node->value->stptr[0] == *result.term_start) {
			/* the one-character terminator repeats: RT stays */
		} else {
			set_RT(result.term_start, result.term_length);
			RT_producer = matchrec;
		}
	}

	long retval;
	if (result.rec_length > 0) {
		*out = result.rec_start;
		retval = (long) result.rec_length;
	} else {
		*out = nullptr;
		retval = 0;
	}
	iop->record_start += result.rec_length + result.term_length;
	if (iop->record_start > iop->filled_end)
		iop->record_start = iop->filled_end;

	if (result.rec_length == 0 && result.term_length == 0 && (iop->flags & IOP_AT_EOF) != 0) {
		iop->record_start = iop->filled_end;
		return -1;
	}
	return retval;
}

/* The record ends at p, a one-byte RS found by next_line: RT, and the
   input past it. */
static inline void take_line(InputBuffer *iop, char *p)
{
	iop->flags &= ~IOP_AT_START;
	if (!do_traditional()) {
		Node *rt = RT_node->value;
		if (!(RT_producer == rs1scan && rt->stlength == 1 && rt->stptr[0] == *p)) {
			set_RT(p, 1);
			RT_producer = rs1scan;
		}
	}
	iop->record_start = p + 1;
}

#ifdef __SSE2__
/* Bytes a line's end is looked for in the loop, before memchr takes over */
static constexpr long SHORT_LINE = 128;

/* The first c in [p, end) within SHORT_LINE bytes of p; NULL when there is
   none there or fewer than 16 bytes are left. No byte past end is read. */
static inline char *short_line_end(char *p, char *end, int c)
{
	if (end - p < 16)
		return nullptr;
	const __m128i cv = _mm_set1_epi8((char) c);
	char *stop = end - p > SHORT_LINE ? p + SHORT_LINE : end;
	char *q = p;
	for (char *last = stop - 32; q <= last; q += 32) {
		__m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q)), cv);
		__m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 16)), cv);
		if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) {
			unsigned m = (unsigned) _mm_movemask_epi8(a);
			if (m != 0)
				return q + __builtin_ctz(m);
			return q + 16 + __builtin_ctz((unsigned) _mm_movemask_epi8(b));
		}
	}
	if (stop - q >= 16) {
		unsigned m = (unsigned) _mm_movemask_epi8(
			_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q)), cv));
		if (m != 0)
			return q + __builtin_ctz(m);
		q += 16;
	}
	if (q == stop)
		return nullptr;
	/* the last bytes before stop: a load that ends there, less what was seen */
	unsigned m = (unsigned) _mm_movemask_epi8(
		_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(stop - 16)), cv));
	m >>= 16 - (stop - q);
	return m != 0 ? q + __builtin_ctz(m) : nullptr;
}
#endif

/* The end of the next record when it is a one-byte RS found in data
   already read; NULL when the general reader must decide. */
static inline char *next_line_end(InputBuffer *iop)
{
	char *start = iop->record_start, *end = iop->filled_end;
	if (line_byte < 0 || !(start < end) || iop->public_.record_reader != nullptr)
		return nullptr;
	return static_cast<char *>(std::memchr(start, line_byte, (size_t) (end - start)));
}

/* The common case, rs1scan's answer without the general loop. False when
   the general reader must decide. */
static inline bool next_line(InputBuffer *iop, char **out, long *len)
{
	char *start = iop->record_start;
	char *p = next_line_end(iop);
	if (p == nullptr)
		return false;
	take_line(iop, p);
	size_t n = (size_t) (p - start);
	*out = n > 0 ? start : nullptr;
	*len = (long) n;
	return true;
}

long get_a_record(char **out, InputBuffer *iop, int *errcode)
{
	long len;
	if (next_line(iop, out, &len))
		return len;
	return scan_record(out, iop, errcode);
}

/* The record just read becomes $0: a view into the buffer of iop where it
   can be. */
static inline void record_to_field0(InputBuffer *iop, char *s, long cnt, bool ascii)
{
	if (iop->public_.record_reader == nullptr)
		set_record_view(s, (size_t) cnt, ascii, iop->filled_end);
	else
		set_record(s, (size_t) cnt, ascii);
}

[[gnu::noinline]] static int inrec_general(InputBuffer *iop, int *errcode)
{
	if (((iop->flags & IOP_AT_EOF) != 0 && iop->record_start >= iop->filled_end)
	    || (iop->flags & IOP_CLOSED) != 0)
		return 1;

	char *begin;
	long cnt = get_a_record(&begin, iop, errcode);
	if (cnt == -1) {
		if (*errcode > 0 && !do_traditional())
			update_ERRNO_int(*errcode);
		return 1;
	}
	count_record();
	record_to_field0(iop, begin, cnt, record_ascii(iop, begin, cnt));
	return 0;
}

/* The line ending at p, found by inrec, becomes $0 in every case. */
[[gnu::noinline]] static int inrec_line(InputBuffer *iop, char *start, char *p)
{
	take_line(iop, p);
	count_record();
	long n = (long) (p - start);
	set_record_view(start, (size_t) n, record_ascii(iop, start, n), iop->filled_end);
	return 0;
}

/* A line longer than inrec looks at, or the general reader. */
[[gnu::noinline]] static int inrec_long(InputBuffer *iop, int *errcode)
{
	char *start = iop->record_start;
	if (char *p = next_line_end(iop))
		return inrec_line(iop, start, p);
	return inrec_general(iop, errcode);
}

int inrec(InputBuffer *iop, int *errcode)
{
#ifdef __SSE2__
	/* the common line: found, and taken when nothing but stores is
	   needed; no call, so no registers to save */
	char *start = iop->record_start, *end = iop->filled_end;
	if (line_byte < 0 || !(start < end) || iop->public_.record_reader != nullptr)
		return inrec_general(iop, errcode);
	char *p = short_line_end(start, end, line_byte);
	if (p == nullptr)
		return inrec_long(iop, errcode);
	if (!do_traditional()) {
		Node *rt = RT_node->value;
		if (!(RT_producer == rs1scan && rt->stlength == 1 && rt->stptr[0] == *p))
			return inrec_line(iop, start, p);
	}
	long n = (long) (p - start);
	uint32_t ascii = 0;
	if (ascii_mark != 0 && n != 0) {
		if (!((uintptr_t) start >= (uintptr_t) iop->ascii_start && (uintptr_t) p <= (uintptr_t) iop->ascii_end))
			return inrec_line(iop, start, p);
		ascii = ASCII_ONLY;
	}
	Node *z = fields_arr[0];
	if (!reusable_field0(z) || end - p < (ptrdiff_t) SPLIT_SLACK)
		return inrec_line(iop, start, p);
	forget_fields();
	iop->flags &= ~IOP_AT_START;
	iop->record_start = p + 1;
	count_record();
	NF = -1;
	field0_valid = true;
	record_room_lo = start;
	record_room_hi = end;
	z->stptr = start;
	z->stlength = (size_t) n;
	z->stfmt = -1;
	z->wstptr = nullptr;
	z->wstlength = 0;
	z->flags = FIELD | MAYBE_NUM | STRCUR | STRING | ascii;
	return 0;
#else
	return inrec_long(iop, errcode);
#endif
}

/* ------------------------------------------------------------------ */
/* Record scanners                                                     */

ScanOutcome rs1scan(InputBuffer *iop, RecordScanResult *result, ScanPhase *phase)
{
	std::memset(result, 0, sizeof(*result));
	char rs = RS[0];
	char *end = iop->filled_end;
	*end = rs;	/* sentinel */
	result->rec_start = iop->record_start;
	char *bp = iop->record_start;
	if (*phase == PHASE_IN_RECORD)
		bp += iop->resume_offset;

	if (rs == '\n' || vesk_mb_cur_max <= 1 || ((unsigned char) rs < 0x80 && utf8_locale())) {
		char *p = static_cast<char *>(std::memchr(bp, rs, (size_t) (end - bp)));
		if (p != nullptr) {
			result->rec_length = (size_t) (p - iop->record_start);
			result->term_start = p;
			result->term_length = 1;
			*phase = PHASE_START;
			return SCAN_RECORD_DONE;
		}
		result->rec_length = (size_t) (end - iop->record_start);
		iop->resume_offset = result->rec_length;
		*phase = PHASE_IN_RECORD;
		return SCAN_NEED_DATA;
	}

	mbstate_t mbs;
	std::memset(&mbs, 0, sizeof(mbs));
	while (bp < end) {
		size_t len;
		if (btowc_cached((unsigned char) *bp) != WEOF) {
			len = 1;
		} else {
			len = std::mbrlen(bp, (size_t) (end - bp), &mbs);
			if (len == 0 || len == (size_t) -1 || len == (size_t) -2) {
				std::memset(&mbs, 0, sizeof(mbs));
				len = 1;
			}
		}
		if (*bp == rs) {
			if (len > (size_t) (end - bp))
				len = (size_t) (end - bp);
			result->rec_length = (size_t) (bp - iop->record_start);
			result->term_start = bp;
			result->term_length = len;
			*phase = PHASE_START;
			return SCAN_RECORD_DONE;
		}
		bp += len;
	}
	if (bp > end)
		bp = end;
	result->rec_length = (size_t) (bp - iop->record_start);
	iop->resume_offset = result->rec_length;
	*phase = PHASE_IN_RECORD;
	return SCAN_NEED_DATA;
}

ScanOutcome rsrescan(InputBuffer *iop, RecordScanResult *result, ScanPhase *phase)
{
	std::memset(result, 0, sizeof(*result));
	result->rec_start = iop->record_start;
	char *bp = iop->record_start;
	if (*phase == PHASE_IN_RECORD)
		bp += iop->resume_offset;
	int flags = RESEARCH_WANT_POSITION | RESEARCH_WHOLE_MATCH | research_text_bits(false);
	if ((iop->flags & IOP_AT_START) == 0)
		flags |= RESEARCH_NOT_AT_LINE_START;

	for (;;) {
		size_t left = (size_t) (iop->filled_end - bp);
		if (left > (size_t) INT_MAX)
			fatal(_("text of %zu bytes is too long for regular-expression matching"), left);
		long r = research(RS_regexp, bp, 0, left, flags);
		if (r < 0) {
			result->rec_length = (size_t) (iop->filled_end - iop->record_start);
			return SCAN_NEED_DATA;
		}
		long s = re_match_start(RS_regexp), e = re_match_end(RS_regexp);
		if (s == e) {
			/* an empty match ends no record */
			*phase = PHASE_IN_RECORD;
			iop->resume_offset = (size_t) (bp - iop->record_start) + (size_t) s + 1;
			if (iop->record_start + iop->resume_offset < iop->filled_end) {
				bp = iop->record_start + iop->resume_offset;
				flags |= RESEARCH_NOT_AT_LINE_START;
				continue;
			}
			result->rec_length = (size_t) (bp - iop->record_start) + (size_t) s;
			return SCAN_NEED_DATA;
		}
		result->rec_length = (size_t) (bp - iop->record_start) + (size_t) s;
		result->term_start = bp + s;
		result->term_length = (size_t) (e - s);
		*phase = PHASE_START;
		if (bp + e >= iop->filled_end) {
			if (reisstring(RS, RS_len, RS_regexp, bp))
				return SCAN_RECORD_DONE;
			return SCAN_TERM_AT_BUFFER_END;
		}
		if (re_can_match_long(RS_regexp) && (size_t) (iop->filled_end - (bp + e)) < RS_len)
			return SCAN_TERM_NEAR_BUFFER_END;
		return SCAN_RECORD_DONE;
	}
}

ScanOutcome rsnullscan(InputBuffer *iop, RecordScanResult *result, ScanPhase *phase)
{
	if (*phase == PHASE_START || *phase == PHASE_LEADING_NEWLINES)
		std::memset(result, 0, sizeof(*result));
	result->rec_start = iop->record_start;
	char *bp = iop->record_start;
	if (*phase != PHASE_START)
		bp += iop->resume_offset;
	char *end = iop->filled_end;
	*end = '\n';	/* sentinel */

	if (*phase != PHASE_IN_TERMINATOR) {
		if (*phase != PHASE_IN_RECORD) {
			while (bp < end && *bp == '\n')
				bp++;
			if (bp >= end) {
				*phase = PHASE_LEADING_NEWLINES;
				iop->resume_offset = (size_t) (bp - iop->record_start);
				return SCAN_NEED_DATA;
			}
			iop->record_start = bp;
			result->rec_start = bp;
		}
		for (;;) {
			bp = static_cast<char *>(std::memchr(bp, '\n', (size_t) (end - bp) + 1)) + 1;
			if (bp >= end) {
				result->rec_length = (size_t) (bp - iop->record_start) - 1;
				iop->resume_offset = result->rec_length;
				if (bp == end) {
					/* a final newline, in case the input ends here */
					result->term_start = bp - 1;
					result->term_length = 1;
				} else {
					result->term_start = nullptr;
					result->term_length = 0;
				}
				*phase = PHASE_IN_RECORD;
				return SCAN_NEED_DATA;
			}
			if (*bp != '\n') {
				result->term_start = nullptr;
				result->term_length = 0;
				continue;
			}
			*phase = PHASE_IN_TERMINATOR;
			result->rec_length = (size_t) (bp - iop->record_start) - 1;
			result->term_start = bp - 1;
			break;
		}
	}

	while (bp < end && *bp == '\n')
		bp++;
	result->term_length = (size_t) (bp - result->term_start);
	iop->resume_offset = (size_t) (bp - iop->record_start);
	return bp == end ? SCAN_TERM_AT_BUFFER_END : SCAN_RECORD_DONE;
}

void set_RS()
{
	static Node *save_rs;
	static bool warned;

	Node *rs = force_string(RS_node->value);
	if (save_rs != nullptr && rs->stlength == save_rs->stlength
	    && std::memcmp(rs->stptr, save_rs->stptr, rs->stlength) == 0) {
		RS_regexp = IGNORECASE ? RS_re_no_case : RS_re_yes_case;
	} else {
		unref(save_rs);
		save_rs = dupnode(rs);
		RS_is_null = false;
		RS = save_rs->stptr;
		RS_len = save_rs->stlength;
		refree(RS_re_yes_case);
		refree(RS_re_no_case);
		RS_re_yes_case = RS_re_no_case = RS_regexp = nullptr;

		if (RS_len == 0) {
			RS_is_null = true;
			matchrec = rsnullscan;
		} else if (RS_len == 1) {
			matchrec = rs1scan;
		} else {
			RS_re_yes_case = make_regexp(RS, RS_len, false, true, true);
			RS_re_no_case = make_regexp(RS, RS_len, true, true, true);
			RS_regexp = IGNORECASE ? RS_re_no_case : RS_re_yes_case;
			matchrec = rsrescan;
			if (do_lint() && !warned) {
				warned = true;
				lintwarn(_("multicharacter value of `RS' is a vesk extension"));
			}
		}
	}
	update_line_byte();
	if (current_field_sep() == FIELD_SEP_FS)
		set_FS();
}

/* ------------------------------------------------------------------ */
/* Read time-outs                                                      */

Node *in_PROCINFO(const char *pidx1, const char *pidx2, Node **full_idx)
{
	if (PROCINFO_node == nullptr)
		return nullptr;

	Node *subsep = force_string(SUBSEP_node->value);
	size_t l1 = std::strlen(pidx1), l2 = std::strlen(pidx2);
	size_t len = l1 + subsep->stlength + l2;
	Node *sub;
	if (full_idx != nullptr && *full_idx != nullptr) {
		sub = *full_idx;
		free_wstr(sub);
		if (sub->stlength != len) {
			sub->stptr = static_cast<char *>(erealloc(sub->stptr, len + 2, "in_PROCINFO", "sub->stptr"));
			sub->stlength = len;
		}
	} else {
		char *str = static_cast<char *>(emalloc(len + 2, "in_PROCINFO", "str"));
		sub = make_str_node(str, len, ADOPT_BUFFER);
		if (full_idx != nullptr)
			*full_idx = sub;
	}
	std::memcpy(sub->stptr, pidx1, l1);
	std::memcpy(sub->stptr + l1, subsep->stptr, subsep->stlength);
	std::memcpy(sub->stptr + l1 + subsep->stlength, pidx2, l2);
	sub->stptr[len] = '\0';

	Node *r = in_array(PROCINFO_node, sub);
	if (full_idx == nullptr)
		unref(sub);
	return r;
}

long read_timeout_for(const char *name)
{
	static Node *full_idx;
	static char *last_name;
	long tmout = 0;

	if (PROCINFO_node != nullptr) {
		if (name == nullptr)
			name = "";
		Node *val;
		if (full_idx != nullptr && last_name != nullptr && std::strcmp(name, last_name) == 0) {
			val = in_array(PROCINFO_node, full_idx);
		} else {
			std::free(last_name);
			last_name = estrdup(name, std::strlen(name));
			val = in_PROCINFO(name, "READ_TIMEOUT", &full_idx);
		}
		if (val != nullptr)
			tmout = node_to_long(val);
	} else {
		tmout = read_default_timeout;
	}
	return tmout;
}

long get_read_timeout(InputBuffer *iop)
{
	long tmout = read_timeout_for(iop->public_.name);
	if (iop->public_.read_fn == ::read && tmout > 0)
		iop->public_.read_fn = read_with_timeout;
	return tmout;
}

static long now_msec()
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (long) ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

ssize_t read_with_timeout(int fd, void *buf, size_t size)
{
	if (read_timeout <= 0)
		return read(fd, buf, size);

	/* poll has no limit on descriptor numbers; EINTR waits the rest */
	long deadline = now_msec() + read_timeout;
	long left = read_timeout;
	for (;;) {
		struct pollfd pfd = { fd, POLLIN, 0 };
		errno = 0;
		int rc = poll(&pfd, 1, left > INT_MAX ? INT_MAX : (int) left);
		if (rc > 0)
			return read(fd, buf, size);
		if (rc < 0 && errno != EINTR)
			return -1;
		left = deadline - now_msec();
		if (rc == 0 && left <= 0)
			break;
		if (left <= 0)
			break;
	}
	errno = ETIMEDOUT;
	return -1;
}

/* ------------------------------------------------------------------ */
/* getline                                                             */

static Node **pop_lhs()
{
	return reinterpret_cast<Node **>(POP());
}

static inline bool buffer_fits(char *buf, size_t size)
{
#ifdef __GLIBC__
	return malloc_usable_size(buf) >= size;
#else
	(void) buf;
	(void) size;
	return false;
#endif
}

static inline bool reusable_node(const Node *v)
{
	return v != nullptr && v->type == Node_val && v->refcount == 1 &&
	       (v->flags & (MALLOC | STRCUR)) == (MALLOC | STRCUR);
}

/* memcpy of a line: up to 64 bytes without the call */
static inline void copy_line(char *d, const char *s, size_t n)
{
#ifdef __SSE2__
	if (n >= 16 && n <= 64) {
		for (size_t i = 0; i + 16 < n; i += 16)
			_mm_storeu_si128(reinterpret_cast<__m128i *>(d + i),
					 _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)));
		_mm_storeu_si128(reinterpret_cast<__m128i *>(d + n - 16),
				 _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + n - 16)));
		return;
	}
#endif
	copy_short(d, s, n);
}

/* v, a value that owns buf (the same as its text, or a new one), holds
   the cnt bytes at s: every word a string value reads is set anew */
static inline void fill_node(Node *v, char *buf, const char *s, size_t cnt, uint32_t flags)
{
	if ((v->flags & WSTRCUR) != 0)
		std::free(v->wstptr);
	v->type = Node_val;
	v->flags = flags;
	v->refcount = 1;
	v->stfmt = -1;
	v->wstptr = nullptr;
	v->wstlength = 0;
	copy_line(buf, s, cnt);
	buf[cnt] = '\0';
	v->stptr = buf;
	v->stlength = cnt;
}

/* The text does not fit the node's buffer, or the node is not the
   variable's alone: a larger buffer (room for longer lines), or a new node. */
[[gnu::noinline]] static void store_new(Node **lhs, const char *s, size_t cnt, uint32_t flags)
{
	Node *v = *lhs;
	if (reusable_node(v)) {
		char *buf = static_cast<char *>(emalloc(cnt + 2 + cnt / 4, "store_into", "buf"));
		std::free(v->stptr);
		fill_node(v, buf, s, cnt, flags);
		return;
	}
	unref(v);
	*lhs = make_str_node(s, cnt, 0);
	(*lhs)->flags |= flags & (MAYBE_NUM | ASCII_ONLY);
}

/* A loop reading into one variable: its node is reused, and its buffer
   while the text fits. */
[[gnu::always_inline]] static inline void store_into(Node **lhs, const char *s, size_t cnt, bool ascii)
{
	Node *v = *lhs;
	uint32_t flags = MALLOC | STRING | STRCUR | MAYBE_NUM | (ascii ? (uint32_t) ASCII_ONLY : 0);
	if (reusable_node(v) && (cnt <= v->stlength || buffer_fits(v->stptr, cnt + 2)))
		fill_node(v, v->stptr, s, cnt, flags);
	else
		store_new(lhs, s, cnt, flags);
}

/* The next record of the redirection rp into *lhs, or $0 when lhs is NULL. */
[[gnu::always_inline]] static inline int read_redirected(Node **lhs, Redirection *rp, int redir_error)
{
	if (rp == nullptr) {
		if (redir_error != 0 && !do_traditional())
			update_ERRNO_int(redir_error);
		return -1;
	}
	if (rp->input == nullptr)
		return 0;

	int errcode = 0;
	char *s = nullptr;
	long cnt;
	if (!next_line(rp->input, &s, &cnt))
		cnt = get_a_record(&s, rp->input, &errcode);
	if (errcode != 0) {
		if (!do_traditional() && errcode != -1)
			update_ERRNO_int(errcode);
		return -1;
	}
	if (cnt == -1) {
		/* pipes and co-processes keep their input so close can reap the child */
		if ((rp->flags & (RED_PIPE | RED_TWOWAY)) == 0) {
			(void) iop_close(rp->input);
			rp->input = nullptr;
		}
		rp->flags |= RED_EOF;
		return 0;
	}
	bool ascii = record_ascii(rp->input, s, cnt);
	if (lhs == nullptr)
		record_to_field0(rp->input, s, cnt, ascii);
	else
		store_into(lhs, s, (size_t) cnt, ascii);
	return 1;
}

int do_getline_redir(int into_variable, int redirtype)
{
	Node **lhs = nullptr;
	if (into_variable)
		lhs = pop_lhs();

	Node *redir_exp = TOP();
	int redir_error = 0;
	Redirection *rp = last_redirect(redir_exp, redirtype);
	if (rp == nullptr)
		rp = redirect(redir_exp, redirtype, &redir_error);
	DEREF(redir_exp);
	(void) POP();
	return read_redirected(lhs, rp, redir_error);
}

int getline_var_redir(Node **lhs, Node *redir_exp, int redirtype)
{
	int redir_error = 0;
	Redirection *rp = last_redirect(redir_exp, redirtype);
	if (rp == nullptr)
		rp = redirect(redir_exp, redirtype, &redir_error);
	return read_redirected(lhs, rp, redir_error);
}

/* The next record of the main input for getline, counted: 1, -1 on an
   error (ERRNO set), GETLINE_INPUT_ENDED when the next file must open. */
[[gnu::always_inline]] static inline int main_line(InputBuffer *iop, char **s, long *cnt)
{
	int errcode = 0;
	if (!next_line(iop, s, cnt))
		*cnt = get_a_record(s, iop, &errcode);
	if (errcode != 0) {
		if (!do_traditional() && errcode != -1)
			update_ERRNO_int(errcode);
		return -1;
	}
	if (*cnt == -1)
		return GETLINE_INPUT_ENDED;
	count_record();
	return 1;
}

/* The operands and rules that run first may grow, split anew or replace
   the fields, so a field's cell would not last: the slot holds this cell instead, which
   reads as a variable to unwind_stack, and the field's number. */
static Node held_target;
static long held_field;

void hold_getline_target(Node **slot)
{
	uintptr_t p = (uintptr_t) *slot;
	if (p < (uintptr_t) fields_arr || p > (uintptr_t) (fields_arr + nf_high_water))
		return;	/* not a field, or held already */
	held_field = (long) (reinterpret_cast<Node **>(p) - fields_arr);
	held_target.type = Node_var;
	*slot = reinterpret_cast<Node *>(&held_target.value);
}

/* The cell a getline stores into: a held field's as the fields are now */
static inline Node **getline_target()
{
	Node **lhs = pop_lhs();
	if (lhs == &held_target.value) {
		HookFn assign = nullptr;	/* the store's own hook is set already */
		lhs = get_field(held_field, &assign);
	}
	return lhs;
}

int do_getline(int into_variable, InputBuffer *iop)
{
	if (iop == nullptr) {
		if (into_variable)
			(void) POP();
		return 0;
	}

	char *s = nullptr;
	long cnt;
	int got = main_line(iop, &s, &cnt);
	if (got != 1) {
		if (got == -1 && into_variable)
			(void) POP();
		return got;
	}
	bool ascii = record_ascii(iop, s, cnt);
	if (!into_variable)
		record_to_field0(iop, s, cnt, ascii);
	else
		store_into(getline_target(), s, (size_t) cnt, ascii);
	return 1;
}

int getline_text(InputBuffer *iop, GetlineText *t)
{
	if (iop == nullptr)
		return 0;
	int got = main_line(iop, &t->text, &t->length);
	if (got == 1)
		t->ascii = record_ascii(iop, t->text, t->length);
	return got;
}

void store_getline_text(Node **lhs, const GetlineText *t)
{
	store_into(lhs, t->text, (size_t) t->length, t->ascii);
}

int getline_var_main(Node **lhs, InputBuffer *iop)
{
	char *s = nullptr;
	long cnt;
	int got = main_line(iop, &s, &cnt);
	if (got != 1)
		return got;
	store_into(lhs, s, (size_t) cnt, record_ascii(iop, s, cnt));
	return 1;
}

const char *iopflags2str(int flag)
{
	static const FlagTab values[] = {
		{ IOP_IS_TTY, "IOP_IS_TTY" },
		{ IOP_AT_EOF, "IOP_AT_EOF" },
		{ IOP_CLOSED, "IOP_CLOSED" },
		{ IOP_AT_START, "IOP_AT_START" },
		{ 0, nullptr },
	};
	return genflags2str(flag, values);
}

} // namespace vesk
