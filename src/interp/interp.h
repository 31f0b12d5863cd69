// The interpreter's door: saved rule states, the execution hooks and the
// frame routines shared by the files of src/interp/; then what the other
// subsystems call: the evaluation stack, the loop, the special-variable
// hooks, print and printf, the built-ins and the names of opcodes.
#ifndef VESK_INTERP_H
#define VESK_INTERP_H

#include "awk.h"
#include "values/values.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <malloc.h>	/* malloc_usable_size: the room a text block has */

namespace vesk {

/* A rule interrupted by BEGINFILE/ENDFILE, getline or nextfile. */
struct ExecState {
	ExecState *next;
	Instruction *resume_pc;
	int32_t rule_kind;
	long stack_depth;	/* a count: the stack may move while the state is saved */
	char *source_name;
};

constexpr int MAX_EXEC_HOOKS = 10;
extern int (*pre_execute[MAX_EXEC_HOOKS])(Instruction **);
extern void (*post_execute)(Instruction *);
extern int num_exec_hook;

/* Runs of the loop started from C inside a running program (sort
 * comparison functions): each takes C stack, so their nesting is limited. */
constexpr int MAX_NESTED_RUNS = 1000;
extern int nested_runs;
/* sort_compare_hook's */
double sort_compare(Instruction *code, Node *const *a, Node *const *b);

Instruction *setup_frame(Instruction *pc);
void free_arrayfor(Node *iter);
void push_frame(Node *f);
double calc_exp_posint(double x, long n);
int posix_compare(Node *s1, Node *s2);

/* The value a bare `exit` pushes: it keeps the status of an earlier exit. */
Node *bare_exit_value();
/* An exit with a value has run: a failed final flush keeps its status. */
extern bool exit_status_given;

/* fmod, by integer division when both operands are whole numbers that a
   double holds exactly; a zero result keeps the sign of the dividend. */
inline double calc_mod(double x, double y)
{
	constexpr double exact = 9007199254740992.0;	/* 2^53 */
	if (x > -exact && x < exact && y > -exact && y < exact) {
		long long a = (long long) x, b = (long long) y;
		if ((double) a == x && (double) b == y && b != 0) {
			double r = (double) (a % b);
			return r != 0 ? r : std::copysign(0.0, x);
		}
	}
	return mathlib.fmod(x, y);
}

/* sqrt's value: on SSE2 the one instruction the library's sqrt is */
inline double sqrt_value(double d)
{
#if defined(__SSE2__)
	return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(d), _mm_set_sd(d)));
#else
	return mathlib.sqrt(d);
#endif
}

/* ASCII text in a multibyte locale: its character positions are its byte
 * positions. ascii_plain() tells whether the locale maps every ASCII byte to
 * the character of that value (checked once); ascii_only() whether a value's
 * text is all ASCII, remembered in the value's flags with its wide form,
 * which every change of text drops. Empty strings are never marked: shared
 * empty records are copied whole into new fields. */
extern int8_t ascii_plain_state;	/* 0 until checked, then 1 plain, -1 not */
[[gnu::noinline]] bool check_ascii_plain();
inline bool ascii_plain()
{
	int8_t s = ascii_plain_state;
	return __builtin_expect(s != 0, 1) ? s > 0 : check_ascii_plain();
}
inline bool ascii_only(Node *n)
{
	if ((n->flags & ASCII_ONLY) != 0)
		return true;
	if (n->stlength == 0)
		return true;
	if ((n->flags & WSTRCUR) != 0 || !ascii_plain())
		return false;
	if (!ascii_bytes(n->stptr, n->stlength))
		return false;
	n->flags |= ASCII_ONLY;
	return true;
}

/* Lint findings go through lintfunc, which may be fatal. */
#define lint_msg (::vesk::set_loc(__FILE__, __LINE__), *::vesk::lintfunc)

/* ------------------------------------------------------------------ */
/* What the interpreter offers the others                             */

/* the evaluation stack and frame_ptr: values/values.h */
extern Node **fcall_list;
extern long fcall_count;
extern int currule;		/* RuleKind of the running rule */
Instruction *unwind_stack(long n);
void pop_frame();

/* Frames of returned calls, kept by parameter count (linked by next_frame);
   beyond as many frames as a deep recursion is likely to want again, a
   returned call's frame is freed */
constexpr long FRAME_POOLS = 16;
constexpr long FRAME_KEEP = 1000;
extern Node *frame_pool[FRAME_POOLS];
extern long frames_made[FRAME_POOLS];	/* in use or kept */
void free_frame(Node *fr, long pcount);
void release_params(Node **sp, long count);

/* Into the callee's frame fr, its parameters bound: the caller's frame is
   pushed under it and keeps the source file to come back to. */
inline void enter_frame_at(Node *fr, Node *f, Instruction *pc, Node **top)
{
	frame_ptr->saved_source = source;
	if (top < stack_top) {	/* the stack's top kept in hand: set once */
		*++top = frame_ptr;
		stack_ptr = top;
	} else {
		stack_ptr = top;
		*grow_stack() = frame_ptr;
		top = stack_ptr;
	}
	fr->caller_depth = top - stack_bottom;
	fr->callee = f;
	fr->saved_source = nullptr;
	fr->call_instr = pc;
	frame_ptr = fr;
}
/* the same, the stack's top where stack_ptr is */
inline void enter_frame(Node *fr, Node *f, Instruction *pc) { enter_frame_at(fr, f, pc, stack_ptr); }

/* Back to the caller's frame when a call ends: the parameters let go of
   their values and the callee's frame is kept for the next call. */
inline Instruction *restore_frame(Node *caller)
{
	Node *fr = frame_ptr;
	long n = fr->callee->param_cnt;
	Node **sp = fr->stack;
	long j = 0;
	for (; j < n; j++) {	/* no call in here: the loop keeps to scratch registers */
		Node *r = sp[j];
		if (r->type != Node_var) {
			if (r->type == Node_array_ref || r->type == Node_var_new)
				continue;	/* nothing held */
			break;
		}
		Node *v = r->value;
		if (v == nullptr)
			continue;
		if (v->refcount > 1) {
			v->refcount--;
			continue;
		}
		if ((v->flags & ~(NUMINT | NUMBER)) != (MALLOC | NUMCUR))
			break;
		freenode(v);	/* a number: nothing else to let go */
	}
	if (j < n)
		release_params(sp + j, n - j);
	Instruction *ri = fr->call_instr->next;
	if (n < FRAME_POOLS && frames_made[n] <= FRAME_KEEP) {
		fr->next_frame = frame_pool[n];
		frame_pool[n] = fr;
	} else {
		free_frame(fr, n);
	}
	if (do_profile() || do_debug())
		pop_frame();
	frame_ptr = caller;
	source = caller->saved_source;
	caller->saved_source = nullptr;
	return ri;
}
void dump_fcall_stack(FILE *fp);
int register_exec_hook(int (*preh)(Instruction **), void (*posth)(Instruction *));
/* the debugger's, told when a call's frame is gone (under --debug) */
extern void (*frame_popped_hook)();
/* the extensions', told when an assignment to LINT changed the lint mode */
extern void (*lint_changed_hook)();
Node **r_get_lhs(Node *n, bool reference);
Node **r_get_field(Node *n, HookFn *assign, bool reference);
void op_assign(int op);
double calc_exp(double x1, double x2);
void push_exec_state(Instruction *cont, int rule, char *src, Node **sp);
Instruction *pop_exec_state(int *rule, char **src, long *sp_depth);

/* the interpreter */
void init_interpret();
extern int (*interpret)(Instruction *);
bool eval_condition(Node *t);
int cmp_nodes(Node *t1, Node *t2);
int cmp_scalars();
int r_interpret(Instruction *);
int h_interpret(Instruction *);
/* the fusing pass (fuse.cpp), once before the plain loop first runs; it
   leaves the lists as written under lint, profiling, pretty-printing, the
   debugger or an execution hook */
void fuse_program();
extern bool exiting;

/* special-variable hooks of the interpreter */
void set_IGNORECASE();
void set_BINMODE();
void set_LINT();
void set_TEXTDOMAIN();
void set_OFS();
void set_ORS();
void set_OFMT();
void set_CONVFMT();
void set_ROUNDMODE();
void set_PREC();
void update_NR();
void update_NF();
void update_FNR();
void load_casetable();
int fmt_ok(Node *n);
FILE *stdfile(const char *name, size_t len);

/* printf engine and print */
Node *format_tree(const char *fmt_string, size_t n0, Node **the_args, long num_args);
Node *do_sprintf(int nargs);
void do_printf(int nargs, int redirtype);
void do_print(int nargs, int redirtype);
void print_text(const char *text, size_t len);	/* print of one string, no redirection */
void do_print_rec(int nargs, int redirtype);
void efwrite(const void *ptr, size_t size, size_t count, FILE *fp, const char *from,
	     Redirection *rp, bool flush);
char *out_room(FILE *fp, Redirection *rp, size_t want, size_t *room);
void out_taken(FILE *fp, size_t n);
Node *printf_common(int nargs);
/* sprintf of the nargs values on the stack; its text may go into reuse, a
   variable's value (counted once more then), when that value is its own */
Node *sprintf_value(int nargs, Node *reuse);
/* integer_text's text of a whole number (0 for any other), two digits a
   division */
size_t whole_text(double x, char *buf);
/* A new text of len bytes for reuse, a value only its variable holds,
   written into the value's own block when that block holds it and is not
   much larger: its start, where the caller writes the text and then calls
   renew_text, or null. */
inline char *reusable_text(const Node *reuse, size_t len)
{
	if (reuse == nullptr || reuse->refcount != 1 || reuse->type != Node_val ||
	    (reuse->flags & (MALLOC | STRCUR)) != (MALLOC | STRCUR))
		return nullptr;
	size_t room = malloc_usable_size(reuse->stptr);
	return len + 2 <= room && room <= 2 * len + 64 ? reuse->stptr : nullptr;
}
/* the value as make_str_node leaves a new one, its text now len bytes */
[[gnu::always_inline]] inline void renew_text(Node *n, size_t len)
{
	if ((n->flags & WSTRCUR) != 0)
		free_wstr(n);	/* the marks go with the flags below */
	n->stptr[len] = '\0';
	n->num = 0;
	n->stlength = len;
	n->stfmt = -1;
	n->wstptr = nullptr;
	n->wstlength = 0;
	n->word8 = nullptr;
	n->flags = MALLOC | STRING | STRCUR;
}
size_t mbc_byte_count(const char *ptr, size_t numchars);
size_t mbc_char_count(const char *ptr, size_t numbytes);
bool isnan_f(float x);
bool isnan_d(double x);
bool isnan_ld(long double x);
bool isinf_f(float x);
bool isinf_d(double x);
bool isinf_ld(long double x);

/* built-ins (handlers named by the keyword table) */
Node *do_exp(int nargs);
Node *do_fflush(int nargs);
Node *do_index(int nargs);
Node *do_int(int nargs);
Node *do_isarray(int nargs);
Node *do_length(int nargs);
Node *do_log(int nargs);
Node *do_sqrt(int nargs);
Node *do_strftime(int nargs);
Node *do_systime(int nargs);
Node *do_mktime(int nargs);
Node *do_system(int nargs);
Node *do_tolower(int nargs);
Node *do_toupper(int nargs);
bool case_map_lent(Node *t1, bool upper, Node *out);
const char *case_map_scratch(Node *t1, bool upper);	/* the mapped text, or nullptr */
/* index() of byte texts: the place of t in s from 1, or 0 (tlen > 0) */
long byte_index(const char *s, size_t slen, const char *t, size_t tlen);
/* substr's value of len bytes at p (one byte: one of 256 kept values,
   shared), marked ASCII when the text it comes from is */
Node *text_piece(const char *p, size_t len, bool ascii);
bool case_map_standard(bool upper);
Node *do_atan2(int nargs);
Node *do_sin(int nargs);
Node *do_cos(int nargs);
Node *do_rand(int nargs);
Node *do_srand(int nargs);
Node *do_match(int nargs);
Node *do_sub(int nargs, unsigned int flags);
Node *do_substr(int nargs);
Node *do_lshift(int nargs);
Node *do_rshift(int nargs);
Node *do_and(int nargs);
Node *do_or(int nargs);
Node *do_xor(int nargs);
Node *do_compl(int nargs);
Node *do_strtonum(int nargs);
Node *do_dcgettext(int nargs);
Node *do_dcngettext(int nargs);
Node *do_bindtextdomain(int nargs);
/* the program's own random-number generator */
long vesk_random();
void vesk_srandom(unsigned long seed);
char *vesk_initstate(unsigned long seed, char *arg_state, long n);
char *vesk_setstate(char *arg_state);
Node *make_integer(uint64_t n);
uint64_t adjust_uint(uint64_t n);
double Floor(double x);
double Ceil(double x);
void wide_toupper(wchar_t *wstr, size_t len);
void wide_tolower(wchar_t *wstr, size_t len);
void index_multibyte_buffer(const char *src, char *dest, int len);

/* the number format cache's index of a format (fmt_list: values/values.h) */
int fmt_index(Node *n);

extern Node *node_Boolean[2];



} // namespace vesk

#endif
