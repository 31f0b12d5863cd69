// The debugger's door: its records, globals and the functions its files
// share; at the end, what the rest of the interpreter calls.
#ifndef VESK_DEBUG_H
#define VESK_DEBUG_H

#include "awk.h"
#include "frontend/frontend.h"

namespace vesk {

/* the debugger's start-up: its command file (-D file), and a copy of the
 * command line for a restart (debug.cpp; set by start-up) */
extern const char *command_file;
extern char **d_argv;

/* CommandKind: row order of the command table, 29 unused */
enum CommandKind : int {
	// Also the value of stop.command when no run-control command is pending.
	D_illegal = 0,
	D_backtrace = 1, D_break, D_clear, D_commands, D_condition, D_continue, D_delete,
	D_disable, D_display, D_down, D_dump, D_enable, D_end, D_eval, D_finish, D_frame,
	D_help, D_ignore, D_info, D_list, D_next, D_nexti, D_option, D_print, D_printf,
	D_quit, D_return, D_run, D_set = 30, D_silent, D_source, D_step, D_stepi, D_tbreak,
	D_trace, D_undisplay, D_until, D_unwatch, D_up, D_watch	/* 41 */
};

/* The command parser's terminals: one per command word, and those that
 * carry a value. 300 is unused. */
enum DebugToken : int {
	// Numbering starts above the single-character codes, so a plain character can serve as its own
	// token.
	DTK_BACKTRACE = 258, DTK_BREAK, DTK_CLEAR, DTK_CONTINUE, DTK_DELETE, DTK_DISABLE,
	DTK_DOWN, DTK_ENABLE, DTK_FINISH, DTK_FRAME, DTK_HELP, DTK_IGNORE, DTK_INFO, DTK_LIST,
	DTK_NEXT, DTK_NEXTI, DTK_PRINT, DTK_PRINTF, DTK_QUIT, DTK_RETURN, DTK_RUN, DTK_SET,
	DTK_STEP, DTK_STEPI, DTK_TBREAK, DTK_UP, DTK_UNTIL, DTK_DISPLAY, DTK_UNDISPLAY,
	DTK_WATCH, DTK_UNWATCH, DTK_DUMP, DTK_TRACE,	/* 290 */
	DTK_INT, DTK_STRING, DTK_NODE, DTK_VARIABLE,	/* 291-294: values */
	DTK_OPTION, DTK_COMMANDS, DTK_END, DTK_SILENT, DTK_SOURCE,	/* 299 */
	DTK_EVAL = 301, DTK_CONDITION, DTK_STATEMENT	/* 303 */
};
// A word added or removed in the middle shifts all that follow it; these four fixed points turn
// such a shift into a compile error.
static_assert(DTK_TRACE == 290 && DTK_VARIABLE == 294 && DTK_SOURCE == 299 && DTK_STATEMENT == 303,
	      "the command parser's token numbers");
inline bool is_command_token(int t)
{
	// The ranges leave out the value tokens 291 to 294, the unused 300 and DTK_STATEMENT. A new
	// command word has to fall inside a range or be named here.
	return (t >= DTK_BACKTRACE && t <= DTK_TRACE) || (t >= DTK_OPTION && t <= DTK_SOURCE)
		|| t == DTK_EVAL || t == DTK_CONDITION;
}

/* keyword values of the argument table */
enum : long {
	A_ARGS = 1, A_BREAK, A_DEL, A_DISPLAY, A_FRAME, A_FUNCTIONS, A_LOCALS, A_ONCE,
	A_SOURCE, A_SOURCES, A_TRACE_ON, A_TRACE_OFF, A_VARIABLES, A_WATCH
};

// Starts right after D_watch, which is 41, so an argument kind and a command kind never share a
// number.
enum ArgKind : int32_t {
	ARG_KEYWORD = 42, ARG_INT, ARG_STRING, ARG_VARIABLE, ARG_VALUE, ARG_FIELD,
	ARG_ARRAY, ARG_SUBSCRIPT, ARG_FUNC, ARG_RANGE
};

// One argument in a linked list. type must be checked before the union is read: do_until() takes
// a_int for ARG_INT, a_string for ARG_STRING and a_node for ARG_FUNC.
struct CommandArg {
	CommandArg *next;
	int32_t type;
	union {
		long a_int;
		char *a_string;
		Node *a_node;
		long a_kw;
	};
	int32_t count;
};
// Holds with 8-byte pointers: next takes 8, type 4 and 4 of padding, the union 8, count 4 and 4 of
// padding. With 4-byte pointers the build stops here.
static_assert(sizeof(CommandArg) == 32, "one argument is four words");

using CmdHandler = int (*)(CommandArg *, int);

struct CommandEntry {
	const char *name;
	const char *abbrvn;
	int32_t kind;
	int32_t token;
	CmdHandler handler;
	const char *help;
};

struct ArgKeyword {
	const char *name;
	int32_t cmd;
	int32_t value;
};

// Doubles as list head: a breakpoint or watch item embeds one by value, and execute_commands() is
// given its address.
struct StoredCommand {
	StoredCommand *next;
	StoredCommand *prev;
	int32_t kind;
	char *text;
	CommandArg *args;
};

struct BreakCondition {
	Instruction *code;
	ParseContext *context;
	char *text;
};

// Separate bits, to be set and cleared one by one: an enabled breakpoint that is ignoring
// crossings has 0x9.
enum BreakFlags : int16_t {
	BREAK_ENABLED = 0x1, BREAK_ONCE = 0x2, BREAK_TEMPORARY = 0x4, BREAK_IGNORING = 0x8
};

struct Breakpoint {
	Breakpoint *next, *prev;
	// Stops and commands refer to a breakpoint by this number and look it up again, since a
	// pointer goes stale when the breakpoint is deleted.
	int32_t number;
	// do_continue() sets this together with BREAK_IGNORING.
	long ignore_count;
	long hit_count;
	char *file;
	Instruction *instruction;
	StoredCommand commands;
	char silent;
	BreakCondition condition;
	int16_t flags;
};

// The two count bits describe the value unions of WatchItem separately, because a variable may
// turn into an array between the old and the new value.
enum WatchFlags : int32_t {
	ITEM_PARAMETER = 0x1, ITEM_ELEMENT = 0x2, ITEM_FIELD = 0x4, ITEM_OLD_COUNT = 0x8,
	ITEM_CUR_COUNT = 0x10
};

// Used for watchpoints and displays alike; which one an item is depends on the list that holds it.
struct WatchItem {
	WatchItem *next, *prev;
	int32_t number;
	Node *symbol;
	Node **subscripts;
	int32_t subscript_count;
	char *name;
	// Call depth the item belongs to. frame_popped() compares it with fcall_count, and only for
	// items marked ITEM_PARAMETER.
	long frame_depth;
	StoredCommand commands;
	int32_t silent;
	BreakCondition condition;
	// Holds an element count if ITEM_CUR_COUNT is set, otherwise a node, which may be null for an
	// untyped variable or an absent element.
	union { Node *cur_value; long cur_size; };
	union { Node *old_value; long old_size; };
	int32_t flags;
};

// Chosen per source: debug_prog() gives EOF_EXIT to standard input, EOF_QUIT to the command file
// and EOF_POP to the options file.
enum EofPolicy : int32_t { EOF_POP = 0, EOF_QUIT = 1, EOF_EXIT = 2 };

using LineReader = char *(*)(const char *prompt);

// One level of the stack of command inputs, linked through next with cmd_src on top.
struct CommandSource {
	int32_t fd;
	int32_t from_terminal;
	LineReader reader;
	int (*closer)(int);
	int32_t eof_policy;
	// D_source marks a file read by the source command, from which do_run() refuses to restart.
	int32_t kind;
	char *name;
	CommandSource *next;
};

struct StopState {
	// Call depth the pending command measures against: the current one for step and next, the
	// caller's for finish and return, the selected frame's for until.
	long frame_depth;
	int32_t line;
	// Kept as the same pointer as source, because the checks compare addresses.
	char *file;
	// For return, the instruction to jump to; for until, the one to stop at, or null if only the
	// line counts.
	Instruction *target;
	int32_t repeat_count;
	// Asks the next report to print the frame too; set when a stop comes in another function and
	// cleared once printed.
	bool show_frame;
	bool show_return;
	int32_t breakpoint;
	int32_t watchpoint;
	// Test called by debug_pre_execute() when no breakpoint or watchpoint was hit. It may move the
	// instruction pointer, and null means run freely.
	bool (*check)(Instruction **);
	int32_t command;
};

using PrintFunc = int (*)(FILE *, const char *, ...);

// The function has the shape of fprintf, so the same printing code can write directly or through
// gprintf().
struct PrintTarget {
	PrintFunc print_fn;
	bool definition;
	FILE *stream;
};

/* command language (command.cpp) */
extern const CommandEntry zz_debug_cmdtab[];
extern const ArgKeyword zz_debug_argtab[];
extern int cmd_idx;
extern bool want_nodeval;
extern CommandArg *arg_list;
extern long dbg_errcount;
extern int repeat_idx;
extern bool in_commands;
extern bool in_eval;
extern int eof_count;
extern char *dbg_prompt;
extern char *dvesk_prompt;
extern char *commands_prompt;
extern char *eval_prompt;
int zzparse();
int find_command(const char *name, size_t len);
int find_argument(CommandArg *arg);
CmdHandler get_command(int kind);
CommandArg *mk_cmdarg(int kind);
void append_cmdarg(CommandArg *arg);
void free_cmdarg(CommandArg *list);
void zzerror(const char *mesg, ...) __attribute__((format(printf, 1, 2)));
int do_help(CommandArg *, int);

/* command sources */
extern CommandSource *cmd_src;
extern int input_fd;
extern bool input_from_tty;
extern LineReader read_a_line;
// kind comes before eof_policy and both are plain integers, so swapping them would compile without
// complaint.
void push_cmd_src(int fd, bool from_terminal, LineReader reader, int (*closer)(int), int kind,
		  int eof_policy);
int pop_cmd_src();
bool in_cmd_src(const char *name);
int get_eof_status();
char *g_readline(const char *prompt);
void d_error(const char *mesg, ...) __attribute__((format(printf, 1, 2)));
void vd_error(const char *mesg, va_list args) __attribute__((format(printf, 1, 0)));
int do_source(CommandArg *, int);
int open_readfd(const char *path);

/* options, output and pager (options.cpp) */
extern FILE *out_fp;
extern int list_size;
extern int history_size;
extern int do_trace;
extern int do_save_history;
extern int do_save_options;
extern char *output_file;
extern const char *options_file;
extern sigjmp_buf pager_quit_tag;
extern int pager_quit_tag_valid;
extern char *commands_string;
extern int commands_string_len;
extern char line_sep;
int find_option(const char *name);
void option_help();
int do_option(CommandArg *, int);
void set_vesk_output(const char *name);
void save_options(const char *path);
char *read_commands_string(const char *prompt);
int gprintf(FILE *fp, const char *format, ...) __attribute__((format(printf, 2, 3)));
void set_option_by_index(int idx, const char *value);
int option_count();
const char *option_name(int idx);
void option_value_text(int idx, char *buf, size_t size);

/* engine (debug.cpp) */
extern StopState stop;
// True only while do_run() is inside interpret(); the stepping commands refuse to work without it.
extern bool prog_running;
extern bool need_restart;
extern Instruction *cur_pc;
extern int cur_rule;
// Selected frame, counted from 0 for the innermost up to fcall_count for main(). It goes back to 0
// at each instruction the main program's hook sees.
extern long cur_frame;
extern SourceFile *cur_srcfile;
extern int last_printed_line;
extern ParseContext *main_ctxt;
extern Instruction *main_rule_list;
void next_command();
// do_run() relies on this not returning: the code after the call would start the program a second
// time in the same process.
[[noreturn]] void restart(bool run_at_once);
void print_watch_item(WatchItem *w);
/* the item's name, element or field, and a newline */
void print_item_name(WatchItem *w);
int do_run(CommandArg *, int);
int do_quit(CommandArg *, int);
int do_continue(CommandArg *, int);
int do_step(CommandArg *, int);
int do_next(CommandArg *, int);
int do_stepi(CommandArg *, int);
int do_nexti(CommandArg *, int);
int do_finish(CommandArg *, int);
int do_return(CommandArg *, int);
int do_until(CommandArg *, int);
bool prompt_yes_no(const char *mesg, char yes, bool dflt, FILE *fp);

/* listing, frames, info/print/set (inspect.cpp) */
SourceFile *source_find(const char *name);
int print_lines(const char *name, int first, int count);
int do_list(CommandArg *, int);
Node *find_frame(long num);
Node *find_param(const char *name, long num, char **pname);
Node *find_symbol(const char *name, char **pname);
Node *find_array(const char *name);
void print_symbol(Node *r, bool isparam);
void print_field(long num);
int do_info(CommandArg *, int);
int do_print_var(CommandArg *, int);
int do_set_var(CommandArg *, int);
void print_function(Instruction *pc, PrintTarget *target);
void print_frame(Node *func, const char *file, int line);
void print_numbered_frame(long num);
void print_cur_frame_and_sourceline();
int do_backtrace(CommandArg *, int);
int do_frame(CommandArg *, int);
int do_up(CommandArg *, int);
int do_down(CommandArg *, int);
extern PrintTarget pf_data;

/* breakpoints, watchpoints, displays, command lists (points.cpp) */
extern Breakpoint breakpoints;
extern WatchItem watch_list;
extern WatchItem display_list;
Instruction *find_rule(const char *file, long line);
Breakpoint *find_breakpoint(long num);
void delete_breakpoint(Breakpoint *b);
bool check_breakpoint(Instruction **pi);
bool check_watchpoint();
WatchItem *find_item(WatchItem *list, long num);
void delete_item(WatchItem *w);
void display(WatchItem *d);
bool condition_triggered(BreakCondition *cndn);
int has_break_or_watch_point(int *pnum, bool any);
// True if a command resumed the program, so the caller must not open a prompt.
bool execute_commands(StoredCommand *head);
void delete_commands_item(StoredCommand *c);
Breakpoint *set_breakpoint_at(Instruction *rp, int line, bool silent);
Breakpoint *set_breakpoint_next(Instruction *rp, Instruction *ip);
WatchItem *add_item(WatchItem *list, int type, Node *symbol, char *pname);
int initialize_watch_item(WatchItem *w);
int do_breakpoint(CommandArg *, int);
int do_tmp_breakpoint(CommandArg *, int);
int do_clear(CommandArg *, int);
int do_enable_breakpoint(CommandArg *, int);
int do_disable_breakpoint(CommandArg *, int);
int do_delete_breakpoint(CommandArg *, int);
int do_ignore_breakpoint(CommandArg *, int);
int do_watch(CommandArg *, int);
int do_unwatch(CommandArg *, int);
int do_display(CommandArg *, int);
int do_undisplay(CommandArg *, int);
int do_commands(CommandArg *, int);

/* debugger code: printf, eval, conditions, dump, trace, restart (dbgcode.cpp) */
extern int invalid_symbol;
int do_print_f(CommandArg *, int);
int do_eval(CommandArg *, int);
int pre_execute_code(Instruction **pi);
int parse_condition(int type, int num, char *expr);
int do_condition(CommandArg *, int);
void check_symbol(Node *r);
void close_all();
void print_instruction(Instruction *pc, PrintFunc print_fn, FILE *fp, bool in_dump);
int do_dump_instructions(CommandArg *, int);
int do_trace_instruction(CommandArg *, int);
// Called before the process is replaced; unserialize_all() is its counterpart in the new one.
void serialize_all();
void unserialize_all();

/* ------------------------------------------------------------------ */
/* What the debugger offers the others                                */

void init_debug();
int debug_prog(Instruction *code);
// Returns 1 to run the instruction at *pi, or 0 after moving *pi elsewhere.
int debug_pre_execute(Instruction **pi);
void debug_post_execute(Instruction *pc);
// To be called after fcall_count has been lowered; before that, the parameters of the ending call
// would still seem in scope.
void frame_popped();
Node *execute_code(Instruction *code);

} // namespace vesk

#endif
