// Operations that one subsystem provides to the others: the evaluation
// stack, the interpreter, the front end, records and input/output, the
// regular-expression glue, extensions, the pretty-printer and the debugger.
// Included at the end of awk.h.
#ifndef VESK_SERVICES_H
#define VESK_SERVICES_H

namespace vesk {

/* ------------------------------------------------------------------ */
/* Evaluation stack and frames (interpreter)                           */

extern Node **stack_bottom;
// Points at the top item itself, not at the next free slot, so an empty stack has it one below
// stack_bottom.
extern Node **stack_ptr;
// The last usable slot: PUSH still stores here, and calls grow_stack when stack_ptr has already
// reached it.
extern Node **stack_top;
extern long STACK_SIZE;
extern Node *frame_ptr;
extern Node **fcall_list;
extern long fcall_count;
extern int currule;		/* RuleKind of the running rule */
extern Instruction *code_block;	/* the main program list */

Node **grow_stack();

// The pointer moves before the store. With four slots, items go to slots 0 to 3 without a call,
// and the fifth push goes through grow_stack.
inline void PUSH(Node *n)
{
	if (stack_ptr < stack_top)
		*++stack_ptr = n;
	else
		*grow_stack() = n;
}
// No check for an empty stack: the caller must know an item is there. The slot keeps its old
// pointer until the next push.
inline Node *POP() { return *stack_ptr--; }
inline Node *TOP() { return *stack_ptr; }
// Counts down from the top: PEEK(0) is TOP() and PEEK(1) the item under it.
inline Node *PEEK(long n) { return *(stack_ptr - n); }
// The + 1 matches a pointer that rests on the top item: one item gives 1, an empty stack 0.
inline long stack_depth() { return stack_ptr - stack_bottom + 1; }
// Overwrites the top slot and keeps the depth. The old node is not released here, so a caller that
// owns a reference must deal with it first.
inline void REPLACE(Node *n) { *stack_ptr = n; }
inline bool stack_empty() { return stack_ptr < stack_bottom; }
// Counts from 1 at the bottom, the same scale as stack_depth(), so STACK_AT(stack_depth()) is the
// top slot. It returns a reference, so the slot can be assigned.
inline Node *&STACK_AT(long depth) { return stack_bottom[depth - 1]; }

[[noreturn]] void fatal_array_in_scalar(const Node *array);

// Rejects Node_var_array and passes other node types through untouched.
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
// A node that is already an array is returned as it is; anything else goes through force_array,
// with true here and false in POP_PARAM, which is the sole difference between the two.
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
// The array test runs before the conversion, so force_string never receives a Node_var_array from
// here.
inline Node *POP_STRING() { return force_string(POP_SCALAR()); }
// The converted node is returned but not stored back; a caller that wants it in the slot follows
// with REPLACE.
inline Node *TOP_NUMBER() { return force_number(TOP_SCALAR()); }
inline Node *TOP_STRING() { return force_string(TOP_SCALAR()); }

void PUSH_CODE(Instruction *code);
Instruction *POP_CODE();
Instruction *unwind_stack(long n);
void pop_fcall_stack();
void pop_frame();
void dump_fcall_stack(FILE *fp);
// The hooks have the signatures of debug_pre_execute and debug_post_execute. The first gets the
// address of an instruction pointer and can therefore change it; the second gets the instruction
// alone.
int register_exec_hook(int (*preh)(Instruction **), void (*posth)(Instruction *));
Node **r_get_lhs(Node *n, bool reference);
Node **r_get_field(Node *n, HookFn *assign, bool reference);
void op_assign(int op);
double calc_exp(double x1, double x2);
void push_exec_state(Instruction *cont, int rule, char *src, Node **sp);
Instruction *pop_exec_state(int *rule, char **src, long *sp_depth);

/* the interpreter */
void init_interpret();
// r_interpret and h_interpret both fit this pointer. Calls made through it reach whichever is
// installed; a direct call by name bypasses that choice.
extern int (*interpret)(Instruction *);
bool eval_condition(Node *t);
int cmp_nodes(Node *t1, Node *t2);
int cmp_scalars();
int cmp_strings(const Node *t1, const Node *t2);	/* three-way (arrays module) */
int r_interpret(Instruction *);
int h_interpret(Instruction *);
extern bool exiting;
extern bool do_itrace;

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
void update_ERRNO_int(int errcode);
void update_ERRNO_string(const char *string);
void unset_ERRNO();
FILE *stdfile(const char *name, size_t len);
void update_ERRNO_int(int errcode);
void update_ERRNO_string(const char *string);
void unset_ERRNO();

/* printf engine and print */
Node *format_tree(const char *fmt_string, size_t n0, Node **the_args, long num_args);
Node *do_sprintf(int nargs);
void do_printf(int nargs, int redirtype);
void do_print(int nargs, int redirtype);
void do_print_rec(int nargs, int redirtype);
void efwrite(const void *ptr, size_t size, size_t count, FILE *fp, const char *from,
	     Redirection *rp, bool flush);
Node *printf_common(int nargs);
size_t mbc_byte_count(const char *ptr, size_t numchars);
size_t mbc_char_count(const char *ptr, size_t numbytes);
bool isnan_f(float x);
bool isnan_d(double x);
bool isnan_ld(long double x);
// There is one test per floating type because the argument is converted first: a finite double
// such as 1e300 lies outside the range of float, so it must go to isinf_d.
bool isinf_f(float x);
bool isinf_d(double x);
bool isinf_ld(long double x);

/* built-ins (handlers named by the keyword table) */
Node *do_exp(int nargs);
// connect_builtins puts the handlers into the keyword table from a list in that table's order. A
// new one needs its row at the matching place; a row out of place ends in cant_happen().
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
Node *do_atan2(int nargs);
Node *do_sin(int nargs);
Node *do_cos(int nargs);
Node *do_rand(int nargs);
Node *do_srand(int nargs);
Node *do_match(int nargs);
// The extra flags argument gives it a different type from the one-argument handlers, and it has no
// row in the list connect_builtins uses.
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
int strncasecmpmbs(const unsigned char *s1, const unsigned char *s2, size_t n);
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

/* ------------------------------------------------------------------ */
/* Front end                                                           */

int vesk_main(int argc, char **argv);
int parse_program(Instruction **pcode);
void init_vars();
Node *load_procinfo();
Node *load_environ();
const char *get_spec_varname(HookFn fptr);
Node *variable(int line, char *name, NodeType type);
int check_special(const char *name);
void register_deferred_variable(const char *name, Node *(*load_func)());
void dump_vars(const char *fname);
// print_func has the type of fprintf, so fprintf itself can be passed with fp as its stream.
void valinfo(Node *n, int (*print_func)(FILE *, const char *, ...), FILE *fp);
void track_ext_func(const char *name);
extern char **d_argv;	/* copy of the command line, for a debugger restart */
bool arg_assign(char *arg, bool initing);
bool is_std_var(const char *var);
bool is_off_limits_var(const char *var);
void update_global_values();
void dump_funcs();
void shadow_funcs();
void init_args(int argc0, int argc, const char *argv0, char **argv);
bool is_letter(int c);
bool is_identchar(int c);
bool is_valid_identifier(const char *name);
// Finds a name from the function address alone, so built-ins that shared one handler could not be
// told apart.
const char *getfname(BuiltinFn fptr);
void init_fds();
extern int (*yylex_fn)();
// Declared without a bound, so sizeof and std::size do not work on it here.
extern const char *const nodetypes[];

/* program sources */
enum SourceKind : int {
	SOURCE_TEXT = 1,
	SOURCE_STDIN = 2,
	SOURCE_FILE = 3,
	SOURCE_INCLUDE = 4,
	SOURCE_LIBRARY = 5,
};
// Since the empty list is a head linked to itself, a walk ends on coming back to the head, not at
// a null pointer.
SourceFile *new_source_list();	/* a zeroed dummy head linked to itself both ways */
SourceFile *add_srcfile(int stype, char *src, SourceFile *curr, bool *already_included, int *errcode);
void free_srcfile(SourceFile *thisfile);
int srcopen(SourceFile *s);

/* ------------------------------------------------------------------ */
/* Records, fields and input/output                                    */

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
int current_field_sep();
void update_PROCINFO_str(const char *subscript, const char *str);
void update_PROCINFO_num(const char *subscript, double val);

extern InputBuffer *curfile;
// Takes the address of the buffer pointer so the call can put another buffer in its place. The
// parameter hides the global of the same name.
int nextfile(InputBuffer **curfile, bool skipping);
void after_beginfile(InputBuffer **curfile);
int inrec(InputBuffer *iop, int *errcode);
Node *do_getline(int into_variable, InputBuffer *iop);
Node *do_getline_redir(int into_variable, int redirtype);
int close_io(bool *stdio_problem);

Node **get_field(long num, HookFn *assign);
void invalidate_field0();
void reset_record();
void set_record(const char *buf, size_t cnt);
void set_field(long num, char *str, size_t len, Node *target = nullptr);
void rebuild_record();

Redirection *redirect(Node *redir_exp, int redirtype, int *errflg);
Redirection *getredirect(const char *str, size_t len);
int flush_io();
Node *do_split(int nargs);
Node *do_patsplit(int nargs);
Node *do_close(int nargs);
const char *input_name(InputBuffer *iop);	/* the name at the start of its InputHandle */
// A forked child holds a copy of the parent's unflushed stdio buffers; flushing them on a normal
// exit would write that output twice.
extern bool in_io_child;	/* a forked child before exec: fatal writes with write(2), _exit(2) */

/* ------------------------------------------------------------------ */
/* Regular-expression glue                                             */

void resetup();
CompiledRegex *make_regexp(const char *s, size_t len, bool ignorecase, bool dfa, bool canfatal);
CompiledRegex *re_update(Node *t);
long research(CompiledRegex *rp, const char *str, int start, size_t len, int flags);
bool avoid_dfa(Node *re, const char *str, size_t len);
void refree(CompiledRegex *rp);
bool reisstring(const char *text, size_t len, CompiledRegex *re, const char *buf);

/* ------------------------------------------------------------------ */
/* Dynamic extensions                                                  */

void init_ext_api();
void update_ext_api();
void load_ext(const char *lib_name);
void print_ext_versions();
void run_ext_exit_handlers(int exitval);
void close_extensions();
Node *awk_value_to_node(const ExtValue *retval);
extern "C" Node *get_argument(int i);	/* exported to old-style libraries by this name */
// Its row in the handler list carries the name extension.
Node *do_ext(int nargs);

/* ------------------------------------------------------------------ */
/* Pretty-printer and profiler                                         */

void set_prof_file(const char *filename);
void init_profiling_signals();
void dump_prog(Instruction *code);
int pp_func(Node *f, void *data);
// Takes the same kind of printing function as valinfo, so fprintf fits here too.
void pp_string_fp(int (*print_func)(FILE *, const char *, ...), FILE *fp, const char *in_str,
		  size_t len, int delim, bool breaklines);
/* printed text of a RedirectType (" > ", " | " ...); fatal outside 0 to 6 */
const char *redir2str(int redirtype);

/* ------------------------------------------------------------------ */
/* Debugger                                                            */

void init_debug();
int debug_prog(Instruction *code);
int debug_pre_execute(Instruction **pi);
void debug_post_execute(Instruction *pc);
void frame_popped();
Node *execute_code(Instruction *code);

} // namespace vesk

#endif
