// The values folder's door: the instruction pool and the parse contexts,
// arrays, conversions, escapes and wide strings, symbols, diagnostics and
// the process exit, allocation and the operating-system glue. The records
// themselves (Node, Instruction, ArrayOps) and the inline value helpers are
// in awk.h; array.h is the array types' own.
#ifndef VESK_VALUES_VALUES_H
#define VESK_VALUES_VALUES_H

#include "awk.h"

namespace vesk {

/* ------------------------------------------------------------------ */
/* The state every layer reads (state.cpp)                            */

/* the run's modes (do_flags: awk.h) and locale, set at start-up */
extern bool use_lc_numeric;
extern const char *myname;
extern FILE *output_fp;
extern bool output_is_tty;
extern int exit_val;
extern int vesk_mb_cur_max;
/* ASCII_ONLY where texts carry the all-ASCII mark (a multibyte locale whose
 * ASCII bytes are the characters of their values), else 0 */
extern uint32_t ascii_mark;
/* the flags of a current text whose bytes are its characters for sure:
 * STRCUR, and ASCII_ONLY in a multibyte locale (texts of one flag test) */
extern uint32_t byte_text_flags;
extern struct lconv loc;

/* Special variables: their nodes, installed at start-up */
extern Node *ARGC_node, *ARGIND_node, *ARGV_node, *BINMODE_node, *CONVFMT_node,
	*ENVIRON_node, *ERRNO_node, *FIELDWIDTHS_node, *FILENAME_node, *FNR_node,
	*FPAT_node, *FS_node, *IGNORECASE_node, *LINT_node, *NF_node, *NR_node,
	*OFMT_node, *OFS_node, *ORS_node, *PROCINFO_node, *RLENGTH_node, *RSTART_node,
	*RS_node, *RT_node, *SUBSEP_node, *SYMTAB_node, *FUNCTAB_node, *TEXTDOMAIN_node,
	*PREC_node, *ROUNDMODE_node;

/* Their values as the assign hooks keep them (CONVFMT: awk.h) */
extern int BINMODE;
extern bool IGNORECASE;
extern char *OFS, *ORS, *OFMT, *TEXTDOMAIN;
extern int OFSlen, ORSlen, OFMTidx;
extern unsigned char casetable[256];	/* IGNORECASE's folding */

/* number format cache: the CONVFMT and OFMT texts seen, by index */
struct FormatEntry { char *text; size_t len; };
extern FormatEntry *fmt_list;
extern int fmt_count;

/* The input position (counted by the input), and the empty field */
extern long NR, FNR;
extern Node *Null_field;

/* The special variables' table is start-up's; what the layers ask of it. */
struct SpecialVarQueries {
	bool (*is_std_var)(const char *name);	/* special in this mode */
	bool (*is_off_limits_var)(const char *name);	/* not for extensions to change */
	const char *(*name_of_hook)(HookFn fptr);	/* whose update or assign hook */
	void (*update_global_values)();	/* NR, FNR and NF from their counters */
};
extern SpecialVarQueries special_vars;
inline bool is_std_var(const char *var) { return special_vars.is_std_var(var); }
inline bool is_off_limits_var(const char *var) { return special_vars.is_off_limits_var(var); }
inline const char *get_spec_varname(HookFn fptr) { return special_vars.name_of_hook(fptr); }
inline void update_global_values() { special_vars.update_global_values(); }

/* argument space of the calls, max_args long (the grammar sizes it) */
extern Node **args_array;
extern int max_args;

/* ERRNO: the text of errcode (none for 0), a text, or none */
void update_ERRNO_int(int errcode);
void update_ERRNO_string(const char *string);
void unset_ERRNO();

/* ------------------------------------------------------------------ */
/* Hooks the layers above register at start-up                        */

/* the printf engine: a number's text by CONVFMT or OFMT (args[1] the value) */
extern Node *(*format_hook)(const char *fmt, size_t len, Node **args, long nargs);
/* the regexp glue's release of a compiled regexp an instruction holds */
extern void (*release_regex_hook)(CompiledRegex *rp);
/* what the process does last before exit(status): extensions' exit handlers */
extern void (*exit_hook)(int status);
/* the loop: a sort comparison by a user function (code its call record) of
   elements a and b (index, value): below, at or above 0 */
extern double (*sort_compare_hook)(Instruction *code, Node *const *a, Node *const *b);

/* ------------------------------------------------------------------ */
/* Program sources and parse contexts                                 */

/* One program source, in the circular source list of a ParseContext.
 * Records are allocated zeroed and never freed while the program runs. */
struct SourceFile {
	SourceFile *next;
	SourceFile *prev;
	int32_t kind;		/* a SourceKind */
	char *src;		/* name as written; the text itself for SOURCE_TEXT */
	char *fullpath;		/* found path; NULL for SOURCE_TEXT and SOURCE_STDIN */
	time_t mtime;
	struct stat stat;	/* device and inode identify the file */
	int32_t line_count;	/* line reached when suspended or ended */
	size_t bufsize;		/* SOURCE_TEXT: text length, 0 until first read */
	char *buf;		/* read buffer; SOURCE_TEXT: newline-completed copy */
	int32_t *line_offsets;	/* the debugger's */
	int32_t fd;		/* -1 while not open */
	int32_t max_line_length;	/* the debugger's */
	void (*unload)();	/* old-style extension's unload function */
	bool run_time_load;	/* loaded by extension(), not by -l or @load */
	/* scanner state saved while an @include suspends this source;
	 * a non-NULL lexptr_begin marks a suspended source */
	char *lexptr;
	char *lexend;
	char *lexeme;
	int32_t lexeme_line;
	char *lexptr_begin;
	int32_t lasttok;
};

enum SourceKind : int {
	SOURCE_TEXT = 1,
	SOURCE_STDIN = 2,
	SOURCE_FILE = 3,
	SOURCE_INCLUDE = 4,
	SOURCE_LIBRARY = 5,
};
SourceFile *new_source_list();	/* a zeroed dummy head linked to itself both ways */


struct InstructionPool {
	Instruction *block_list;
	Instruction *free_list;
};

struct ParseContext {
	InstructionPool pool;
	Node symbol_list_head;
	Instruction rule_list_head;
	SourceFile *source_list_head;	/* dummy head of a circular list, owned by the context */
	int32_t saved_sourceline;
	char *saved_source;
	void (*install_hook)(Node *symbol);
	ParseContext *outer;
};

extern ParseContext *curr_ctxt;
extern InstructionPool *pool_list;
extern Node *symbol_list;
extern SourceFile *srcfiles;
extern Instruction *rule_list;
extern void (*install_func)(Node *);
extern int ctxt_level;
extern int sourceline;
extern char *source;

Instruction *bcalloc(int opcode, int count, int line);
void bcfree(Instruction *);
void free_bcpool(InstructionPool *pool);
/* The text "%ld" gives a whole number x (into buf, 32 bytes), and its
   length; 0 when x is not whole or not within a long. */
size_t integer_text(double x, char *buf);
/* Every record in use in the current context's pool, in no order. */
void for_each_instruction(void (*visit)(Instruction *));
void free_bc_internal(Instruction *);
ParseContext *new_context();
void set_context(ParseContext *);
ParseContext *push_context(ParseContext *);
void pop_context();
bool in_main_context();
void free_context(ParseContext *, bool keep_globals);

/* ------------------------------------------------------------------ */
/* Arrays                                                             */

enum ListKind : uint32_t {
	LIST_INDEX = 0x1,
	LIST_VALUE = 0x2,
	INDEX_NUM = 0x4,
	INDEX_STR = 0x8,
	VALUE_NUM = 0x10,
	VALUE_STR = 0x20,
	ORDER_ASC = 0x40,
	ORDER_DESC = 0x80,
	LIST_ONE = 0x100,
};
enum ListPurpose : int { LIST_FOR_IN = 1, LIST_FOR_ASORT = 2, LIST_FOR_ASORTI = 3 };

extern const ArrayOps null_array_func;
extern const ArrayOps str_array_func;
/* str_array_func's lookup for a key whose node and text are only lent: a
 * new key is copied (subs a string, its text current) */
Node **str_lookup_lent(Node *symbol, Node *subs);
extern const ArrayOps int_array_func;
extern const ArrayOps cint_array_func;
extern const ArrayOps *array_types[];
extern int num_array_types;
extern char *SUBSEP;
extern size_t SUBSEPlen;
extern unsigned long (*hash)(const char *s, size_t len, unsigned long hsize, size_t *code);
unsigned long awk_hash(const char *s, size_t len, unsigned long hsize, size_t *code);
unsigned long gst_hash_string(const char *s, size_t len, unsigned long hsize, size_t *code);

bool register_array_func(const ArrayOps *);
void array_init();
Node *make_array();
void null_array(Node *);
Node **null_lookup(Node *array, Node *subs);
Node **null_length(Node *array, Node *arg);
Node **null_afunc(Node *array, Node *arg);
Node **null_dump(Node *array, Node *arg);
/* Arrays holding just the scalars of keys 1..n, as split leaves them:
 * n (0 for any other array) and the slots of keys 1..n (good until the
 * next call or change of the array), a value for key n + 1 (below 2^NHAT),
 * taking out key n and its value while a key stays. */
long cint_dense_slots(Node *symbol, Node ****slots);
bool cint_dense_append(Node *symbol, long k, Node *v);
Node *cint_dense_pop(Node *symbol);
/* Another node has taken over an array's record (asort's sorted copy, an
 * extension's array): what the integer arrays and for-in remember by the
 * old node's address is dropped, since the allocator gives that node to the next
 * array. Call it before freeing the old node. */
void array_record_moved();
Node *assoc_copy(Node *src, Node *dest);
void assoc_dump(Node *array, Node *descriptor);
const char *make_aname(const Node *array);
const char *array_vname(const Node *node);
Node *force_array(Node *node, bool canfatal);
void set_SUBSEP();
Node *concat_exp(int nargs, bool use_subsep);
void adjust_fcall_stack(Node *array, int nsubs);
void do_delete(Node *array, int nsubs);
void do_delete_loop(Node *array, Node **lhs);
Node *do_adump(int nargs);
Node **assoc_list(Node *array, const char *sort_str, ListPurpose purpose);
/* A for-in loop's list of the count indices of array in the order of
 * sort_str into its iterator: for_slots, subscript_count, and from
 * key_slots_from on the keys of an integer array, whose values the loop
 * makes as it reaches them (store_int_index). free_for_in_list drops the
 * values the loop did not take and keeps the block for the next list. */
void list_for_in(Node *it, Node *array, const char *sort_str, size_t count);
/* the iterator that took list_for_in's list: notes it when the list counts
 * nothing yet */
void for_in_started(Node *it);
void free_for_in_list(Node *it);
Node *do_asort(int nargs);
Node *do_asorti(int nargs);
/* SYMTAB and FUNCTAB hold symbol records: destructive operations on them are
 * fatal ("`delete' is not allowed with SYMTAB"); what names the operation */
bool is_symbol_table(const Node *array);
void fatal_if_symbol_table(const Node *array, const char *what);
int cmp_strings(const Node *t1, const Node *t2);	/* three-way, as the sort orders want */
int strncasecmpmbs(const unsigned char *s1, const unsigned char *s2, size_t n);	/* by towlower */

/* ------------------------------------------------------------------ */
/* The evaluation stack (stack.cpp): the values a built-in takes and    */
/* gives, and frame_ptr, the running call's frame                      */

extern Node **stack_bottom;
extern Node **stack_ptr;
extern Node **stack_top;
extern long STACK_SIZE;
extern Node *frame_ptr;

Node **grow_stack();

[[gnu::always_inline]] inline void PUSH(Node *n)
{
	if (stack_ptr < stack_top)
		*++stack_ptr = n;
	else
		*grow_stack() = n;
}
inline Node *POP() { return *stack_ptr--; }
inline Node *TOP() { return *stack_ptr; }
inline Node *PEEK(long n) { return *(stack_ptr - n); }
inline long stack_depth() { return stack_ptr - stack_bottom + 1; }
inline void REPLACE(Node *n) { *stack_ptr = n; }
inline bool stack_empty() { return stack_ptr < stack_bottom; }

[[noreturn]] void fatal_array_in_scalar(const Node *array);

inline Node *POP_SCALAR()
{
	Node *t = POP();
	if (t->type == Node_var_array)
		fatal_array_in_scalar(t);
	return t;
}
inline Node *TOP_SCALAR()
{
	Node *t = TOP();
	if (t->type == Node_var_array)
		fatal_array_in_scalar(t);
	return t;
}
inline Node *POP_ARRAY()
{
	Node *t = POP();
	return t->type == Node_var_array ? t : force_array(t, true);
}
inline Node *POP_PARAM()
{
	Node *t = POP();
	return t->type == Node_var_array ? t : force_array(t, false);
}
/* pop a value pushed as a number argument and convert it */
inline Node *POP_NUMBER() { return force_number(POP_SCALAR()); }
inline Node *POP_STRING() { return force_string(POP_SCALAR()); }
inline Node *TOP_NUMBER() { return force_number(TOP_SCALAR()); }
inline Node *TOP_STRING() { return force_string(TOP_SCALAR()); }
/* Stack items that are value cells, not values. */
inline void PUSH_CELL(Node **cell) { PUSH(reinterpret_cast<Node *>(cell)); }
inline Node **POP_CELL() { return reinterpret_cast<Node **>(POP()); }
inline Node **TOP_CELL() { return reinterpret_cast<Node **>(TOP()); }

void PUSH_CODE(Instruction *code);
Instruction *POP_CODE();

/* ------------------------------------------------------------------ */
/* Conversions (number and string)                                    */

bool is_ieee_magic_val(const char *val);
double get_ieee_magic_val(const char *val);
long double_to_long(double d);		/* saturating: NaN and >= 2^63 give LONG_MAX */
int double_to_status(double d);		/* exit status from a number */
size_t format_nonfinite(double val, char *buf, size_t size);	/* "+inf", "-inf", "+nan", "-nan" */
/* strtod limited to decimal numbers: no hexadecimal, "inf", "nan", "infinity" */
double vesk_strtod(const char *s, char **endptr);
int get_numbase(const char *s, bool use_locale);	/* 8, 10 or 16 */
double double_to_int(double d);	/* truncation toward zero */
bool ascii_bytes(const char *s, size_t len);	/* all bytes below 0x80 */
double nondec2awknum(const char *str, size_t len);	/* 0x hexadecimal, 0 octal, else decimal */

/* A block for a value's text of size bytes (its '\0' and a spare byte
   included), which free() or the value's release gives back; small ones
   are reused. */
char *text_block(size_t size);

/* Escapes and wide strings */
int parse_escape(const char **string_ptr);
Node *str2wstr(Node *n, size_t **ptr);
Node *wstr2str(Node *n);
/* make_number's node, for callers that skip the call through the pointer */
[[gnu::always_inline]] inline Node *new_number(double x)
{
	Node *r = getnode();
	std::memset(r, 0, sizeof(Node));
	r->type = Node_val;
	r->num = x;
	r->flags = MALLOC | NUMCUR | NUMBER;
	r->refcount = 1;
	return r;
}
/* a lone counted value takes a new text, as make_string makes it */
void refill_str_node(Node *r, const char *s, size_t len);
void r_free_wstr(Node *n);
inline void free_wstr(Node *n) { if ((n->flags & (WSTRCUR | ASCII_ONLY)) != 0) r_free_wstr(n); }
const wchar_t *wstrstr(const wchar_t *haystack, size_t hs_len, const wchar_t *needle, size_t needle_len);
const wchar_t *wcasestrstr(const wchar_t *haystack, size_t hs_len, const wchar_t *needle, size_t needle_len);
extern bool btowc_cache_valid;
extern wint_t btowc_cache[256];
void init_btowc_cache();
inline wint_t btowc_cached(unsigned char c) { return btowc_cache[c]; }

/* ------------------------------------------------------------------ */
/* Symbols                                                             */

extern Node *symbol_table;	/* SYMTAB */
extern Node *func_table;	/* FUNCTAB */
extern Node *global_table;
extern Node *param_table;

void init_symbol_table();
Node *lookup(const char *name);
Node *install_symbol(char *name, NodeType type);
Node *remove_symbol(Node *r);
void destroy_symbol(Node *r);
void release_symbols(Node *symlist, bool keep_globals);
void append_symbol(Node *r);
Node **variable_list();	/* NR, FNR and NF as last refreshed (update_global_values) */
Node **function_list(bool sort);
/* calls pfunc with each function record of the list until one returns non-zero */
int foreach_func(Node **table, int (*pfunc)(Node *, void *), void *data);
Node **get_symbols(int what, bool sort);	/* 1 functions, 2 variables; NULL-terminated, caller frees */
void load_symbols();
void release_all_vars();
Node *make_params(char **pnames, int pcount);
Node *install_params(Node *func);
void remove_params(Node *func);
bool is_all_upper(const char *name);

/* ------------------------------------------------------------------ */
/* A text as a string literal (delim '"') or regexp constant ('/')     */
/* (quote.cpp)                                                         */

char *pp_string(const char *in_str, size_t len, int delim);	/* a new block */
/* printed piece by piece; breaklines: in lines of 70 characters */
void pp_string_fp(int (*print_func)(FILE *, const char *, ...), FILE *fp, const char *in_str,
		  size_t len, int delim, bool breaklines);

/* ------------------------------------------------------------------ */
/* Names of opcodes, node types and flags (optypes.cpp)                */

struct FlagTab { int val; const char *name; };
const char *opcode2str(int op);
const char *fused_shape(int op);	/* the run of a fused opcode, else nullptr */
const char *op2str(int op);
const char *nodetype2str(int type);
const char *flags2str(int flags);
const char *genflags2str(int flags, const FlagTab *table);
extern const char *const nodetypes[];

/* ------------------------------------------------------------------ */
/* Diagnostics and process exit                                        */

/* The locale categories a short run seldom consults (collation, messages,
 * time) are taken from the environment when first needed: each costs the
 * start-up a file to open and map. */
enum : unsigned { LOCALE_COLLATE = 1, LOCALE_MESSAGES = 2, LOCALE_TIME = 4, LOCALE_LAZY = 7 };
extern unsigned locale_pending;
void take_locale(unsigned which);
inline void need_locale(unsigned which)
{
	if ((locale_pending & which) != 0)
		take_locale(which);
}
/* format_arg: a translated format is checked as its msgid */
__attribute__((format_arg(1))) inline char *translate(const char *msgid)
{
	need_locale(LOCALE_MESSAGES);
	return ::dgettext(VESK_TEXTDOMAIN, msgid);
}
#define _(msgid) ::vesk::translate(msgid)
/* strerror in the messages' language */
inline const char *os_strerror(int e)
{
	need_locale(LOCALE_MESSAGES);
	return std::strerror(e);
}

void msg(const char *mesg, ...) __attribute__((format(printf, 1, 2)));
void warning(const char *mesg, ...) __attribute__((format(printf, 1, 2)));
void error(const char *mesg, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void r_fatal(const char *mesg, ...) __attribute__((format(printf, 1, 2)));
void lintwarn(const char *mesg, ...) __attribute__((format(printf, 1, 2)));
void err(bool isfatal, const char *s, const char *emsg, va_list argp);
extern void (*lintfunc)(const char *mesg, ...);
void set_loc(const char *file, int line);
extern const char *srcfile_for_msg;	/* position recorded by fatal() */
extern int srcline_for_msg;
[[noreturn]] void final_exit(int status);
[[noreturn]] void vesk_exit(int status);
[[noreturn]] void cant_happen_at(const char *file, int line);
/* one diagnostic line (empty prefix) written with write(2) only: for signal handlers */
void signal_msg(const char *text);
#define fatal(...) (::vesk::set_loc(__FILE__, __LINE__), ::vesk::r_fatal(__VA_ARGS__))
#define cant_happen() ::vesk::cant_happen_at(__FILE__, __LINE__)
extern sigjmp_buf fatal_tag;
extern bool fatal_tag_valid;

/* fatal "%s: %s: can't allocate %ld bytes of memory (%s)" */
[[noreturn]] void alloc_failed(const char *func, const char *what, size_t size);
inline void *emalloc(size_t size, const char *func, const char *what)
{
	void *p = std::malloc(size != 0 ? size : 1);
	if (p == nullptr)
		alloc_failed(func, what, size);
	return p;
}
inline void *erealloc(void *old, size_t size, const char *func, const char *what)
{
	void *p = std::realloc(old, size != 0 ? size : 1);
	if (p == nullptr)
		alloc_failed(func, what, size);
	return p;
}
inline void *ezalloc(size_t size, const char *func, const char *what)
{
	/* calloc skips the allocator's per-thread cache: small blocks come
	 * from malloc and are cleared here; large ones keep calloc's fresh
	 * zero pages */
	if (size <= 1024) {
		void *p = std::malloc(size != 0 ? size : 1);
		if (p == nullptr)
			alloc_failed(func, what, size);
		return std::memset(p, 0, size);
	}
	void *p = std::calloc(1, size);
	if (p == nullptr)
		alloc_failed(func, what, size);
	return p;
}

/* memcmp == 0 of a few bytes, mostly without the call */
[[gnu::always_inline]] inline bool same_short(const char *a, const char *b, size_t n)
{
	if (n > 8)
		return std::memcmp(a, b, n) == 0;
	for (size_t i = 0; i < n; i++)
		if (a[i] != b[i])
			return false;
	return true;
}

/* memcpy of a record's few bytes, mostly without the call */
inline void copy_short(char *d, const char *s, size_t n)
{
	if (n >= 16) {
		std::memcpy(d, s, n);
	} else if (n >= 8) {
		uint64_t a, b;
		std::memcpy(&a, s, 8);
		std::memcpy(&b, s + n - 8, 8);
		std::memcpy(d, &a, 8);
		std::memcpy(d + n - 8, &b, 8);
	} else if (n >= 4) {
		uint32_t a, b;
		std::memcpy(&a, s, 4);
		std::memcpy(&b, s + n - 4, 4);
		std::memcpy(d, &a, 4);
		std::memcpy(d + n - 4, &b, 4);
	} else if (n != 0) {
		d[0] = s[0];
		d[n / 2] = s[n / 2];
		d[n - 1] = s[n - 1];
	}
}
char *estrdup(const char *str, size_t len);
long getenv_long(const char *name);
size_t optimal_bufsize(int fd, struct stat *stb);
bool files_are_same(const char *path, const SourceFile *src);
bool os_isreadable(int fd, const struct stat *st, bool *isdir);	/* st: fd's */
int os_isatty(int fd);
bool os_isdir(int fd);
int os_close_on_exec(int fd, const char *name, const char *what, const char *dir);
const char *vesk_name(const char *filespec);	/* text after the last '/' */
bool ispath(const char *file);
bool isdirpunct(int c);
bool os_is_setuid();
/* The math library's functions, opened at the first call of any of them
   (mathlib.cpp); load_math_library opens it at once. */
struct MathLibrary {
	double (*sin)(double);
	double (*cos)(double);
	double (*atan2)(double, double);
	double (*exp)(double);
	double (*log)(double);
	double (*sqrt)(double);
	double (*pow)(double, double);
	double (*fmod)(double, double);
};
extern MathLibrary mathlib;
void load_math_library();
using SigHandler = void (*)(int);
SigHandler os_signal(int sig, SigHandler handler);	/* sigaction; returns the previous handler */
extern const char quote;
extern const char *defpath;
extern const char *deflibpath;
extern const char envsep;

} // namespace vesk

#endif
