// The debugger's command lines: the lexer and the hand-written command
// parser with its actions, which builds each line's arguments and runs
// its handler.
#include "debug/debug.h"
#include "values/values.h"
#include "frontend/frontend.h"

namespace vesk {

// Table index of the command on the current line, or -1 when none has been recognised yet. zzlex
// sets it from the first word and then uses it to decide how the rest of the line is split, so it
// must be back at -1 before another command line is read.
int cmd_idx = -1;
// Selects how arguments are lexed. When false, bare words become DTK_STRING and whole numbers
// DTK_INT; when true, names become DTK_VARIABLE, and numbers and quoted strings become DTK_NODE.
// It has to be set before the next peek, because a token already held as lookahead was lexed under
// the old setting.
bool want_nodeval;
// Arguments of the current line in typed order. zzlex appends each one as it lexes it, and the
// parser then edits the entries in place. end_line frees the list unless run_line has detached it.
CommandArg *arg_list;
static CommandArg *arg_tail;
// The line being lexed, on the heap. nullptr makes zzlex read a new one.
static char *cmdline_begin;
static char *line_pos, *line_end;
// Errors on the current line. A line can parse to its end with this above zero, and run_line then
// refuses to run it.
long dbg_errcount;
// Command that an empty line typed at the terminal runs again, or -1 for none.
int repeat_idx = -1;
// True from an accepted commands line to its end. Meanwhile run_line sends each line to
// do_commands instead of the command's own handler.
bool in_commands;
bool in_eval;
// Number of subscripts found by the last subscript_list call; callers copy it at once.
static int num_dim;
int eof_count;
// Argument belonging to the token just lexed, or nullptr for punctuation, line ends and command
// words. It points into arg_list and is not a separate allocation.
static CommandArg *zzlval;
char *dbg_prompt;
char *dvesk_prompt;
char *commands_prompt = const_cast<char *>("> ");
char *eval_prompt = const_cast<char *>("@> ");


// append_statement recognises these two by address, not by content, so a typed line that is just
// "}" is still ordinary text. The arrays themselves must be passed, not copies.
static const char start_EVAL[] = "function @eval(){";
static const char end_EVAL[] = "}";

/* ------------------------------------------------------------------ */
/* Arguments                                                           */

CommandArg *mk_cmdarg(int kind)
{
	// Only type is set here. append_cmdarg never clears next, so the list relies on ezalloc
	// returning zeroed memory.
	CommandArg *a = static_cast<CommandArg *>(ezalloc(sizeof(CommandArg), "mk_cmdarg", "arg"));
	a->type = kind;
	return a;
}

void append_cmdarg(CommandArg *arg)
{
	// arg_tail is meaningful only while arg_list is non-null.
	if (arg_list == nullptr)
		arg_list = arg;
	else
		arg_tail->next = arg;
	arg_tail = arg;
}

void free_cmdarg(CommandArg *list)
{
	for (CommandArg *a = list, *n; a != nullptr; a = n) {
		n = a->next;
		// type decides which member is released, so code that changes an argument's type must
		// replace or free its payload to match. ARG_FUNC falls to the default because its node
		// comes from lookup and is not owned by the argument.
		switch (a->type) {
		case ARG_STRING:
		case ARG_VARIABLE:
		case ARG_ARRAY:
		case ARG_SUBSCRIPT:
			std::free(a->a_string);
			break;
		case ARG_VALUE:
		case ARG_FIELD:
			unref(a->a_node);
			break;
		default:
			break;
		}
		std::free(a);
	}
}

void zzerror(const char *mesg, ...)
{
	va_list args;
	va_start(args, mesg);
	vd_error(mesg, args);
	va_end(args);
	dbg_errcount++;
	// After an error, an empty line must not repeat the earlier command.
	repeat_idx = -1;
}

/* ------------------------------------------------------------------ */
/* Lexer                                                               */

static inline bool is_alpha(int c) { return std::isalpha((unsigned char) c) != 0; }
// The cast matters because the ctype functions are undefined for negative char values other than
// EOF.
static inline bool is_digit(int c) { return std::isdigit((unsigned char) c) != 0; }
static inline bool is_alnum(int c) { return std::isalnum((unsigned char) c) != 0; }

static int lex_eof()
{
	// Returns 0 once a line has been read from an outer command source, otherwise a token for
	// zzlex to pass on.
	for (;;) {
		switch (get_eof_status()) {
		case EOF_EXIT:
			std::exit(2);
		case EOF_QUIT:
			eof_count++;
			// The first end of input closes the current line, the second yields quit, and the
			// third returns the newline that quit needs before it can run. zzlex clears errno
			// before reading, so a nonzero value here means a read error.
			if (eof_count == 1) {
				if (errno != 0) {
					std::fprintf(stderr, _("can't read command (%s)\n"), os_strerror(errno));
					exit_val = 1;
				}
				return '\n';
			}
			if (eof_count == 2) {
				cmd_idx = find_command("quit", 4);
				return zz_debug_cmdtab[cmd_idx].token;
			}
			return '\n';
		default:	/* EOF_POP */
			if (errno != 0)
				d_error(_("can't read command (%s)"), os_strerror(errno));
			if (pop_cmd_src() == -1)
				std::exit(2);
			errno = 0;
			// The outer source may be at its end too, in which case the loop asks for the status
			// again.
			cmdline_begin = read_a_line(dbg_prompt);
			if (cmdline_begin != nullptr)
				return 0;
			break;
		}
	}
}

static int zzlex()
{
	zzlval = nullptr;
	// Recovery from an error must not read a further line just to find a line end.
	if (dbg_errcount > 0 && cmdline_begin == nullptr) {
		dbg_errcount = 0;
		return '\n';
	}
	if (cmdline_begin == nullptr) {
		errno = 0;
		cmdline_begin = read_a_line(dbg_prompt);
		if (cmdline_begin == nullptr) {
			int t = lex_eof();
			if (t != 0)
				return t;
		}
		line_pos = cmdline_begin;
		line_end = cmdline_begin + std::strlen(cmdline_begin);
		// The empty line is already used up, so the next call returns the newline that ends the
		// repeated command.
		if (*line_pos == '\0' && repeat_idx >= 0 && input_from_tty && !in_eval) {
			cmd_idx = repeat_idx;
			return zz_debug_cmdtab[cmd_idx].token;
		}
		repeat_idx = -1;
	}

	while (line_pos < line_end && (*line_pos == ' ' || *line_pos == '\t'))
		line_pos++;
	// Comments exist only in input that is not a terminal. line_pos stays on the '#', so later
	// calls also report the line end.
	if (!input_from_tty && line_pos < line_end && *line_pos == '#')
		return '\n';
	if (line_pos >= line_end)
		return '\n';

	if (cmd_idx < 0) {
		if (!in_eval && *line_pos == '?' && line_pos + 1 == line_end) {
			line_pos++;
			cmd_idx = find_command("help", 4);
			return zz_debug_cmdtab[cmd_idx].token;
		}
		// Inside eval a line is one statement and is not split. Only a line reading exactly "end"
		// after its leading blanks closes the text; "end " with a trailing blank is a statement.
		if (in_eval) {
			if (std::strcmp(line_pos, "end") == 0) {
				line_pos = line_end;
				cmd_idx = find_command("end", 3);
				return zz_debug_cmdtab[cmd_idx].token;
			}
			line_pos = line_end;
			return DTK_STATEMENT;
		}
		char *word = line_pos;
		while (line_pos < line_end && *line_pos != ' ' && *line_pos != '\t') {
			// Command words hold letters only, so "b12" is an error and "b 12" is needed.
			// Returning a newline ends the line early; end_line discards the rest of the text.
			if (!is_alpha(*line_pos)) {
				zzerror(_("invalid character in command"));
				return '\n';
			}
			line_pos++;
		}
		int idx = find_command(word, (size_t) (line_pos - word));
		if (idx < 0) {
			zzerror(_("unknown command - \"%.*s\", try help"), (int) (line_pos - word), word);
			return '\n';
		}
		cmd_idx = idx;
		// While a command list is being entered, the whole line goes in front of its parsed
		// arguments for do_commands. eval is left out because its text is gathered later;
		// parse_eval adds its own leading string.
		if (in_commands && zz_debug_cmdtab[idx].kind != D_eval) {
			CommandArg *a = mk_cmdarg(ARG_STRING);
			a->a_string = estrdup(cmdline_begin, std::strlen(cmdline_begin));
			append_cmdarg(a);
		}
		return zz_debug_cmdtab[idx].token;
	}

	int c = (unsigned char) *line_pos;
	// In an option value, '-', '+', ':' and '|' may start a word, so only '=' is a token of its
	// own.
	if (zz_debug_cmdtab[cmd_idx].kind == D_option) {
		if (c == '=') {
			line_pos++;
			return c;
		}
	} else if (c == '-' || c == '+' || c == ':' || c == '|') {
		line_pos++;
		return c;
	}

	if (c == '"') {
		char *start = ++line_pos;
		bool esc_seen = false;
		// Each input character yields at most one output character, so the length of the remaining
		// line is enough room.
		size_t cap = (size_t) (line_end - start) + 1, n = 0;
		char *text = static_cast<char *>(emalloc(cap + 1, "zzlex", "text"));
		for (;;) {
			if (line_pos >= line_end) {
				std::free(text);
				zzerror(_("unterminated string"));
				return '\n';
			}
			char ch = *line_pos++;
			if (ch == '"')
				break;
			if (ch == '\\' && line_pos < line_end) {
				esc_seen = true;
				char nx = *line_pos++;
				// A value node keeps its backslashes for make_str_node to interpret. In a plain
				// string only the one before a quote is dropped: a\"b becomes a"b, while \n stays
				// two characters.
				if (want_nodeval || nx != '"')
					text[n++] = '\\';
				text[n++] = nx;
				continue;
			}
			text[n++] = ch;
		}
		text[n] = '\0';
		CommandArg *a;
		if (!want_nodeval) {
			a = mk_cmdarg(ARG_STRING);
			a->a_string = text;
			append_cmdarg(a);
			zzlval = a;
			return DTK_STRING;
		}
		a = mk_cmdarg(ARG_VALUE);
		// The buffer passes to the node, so it is not freed here.
		a->a_node = make_str_node(text, n, esc_seen ? (ADOPT_BUFFER | SCAN_ESCAPES) : ADOPT_BUFFER);
		append_cmdarg(a);
		zzlval = a;
		return DTK_NODE;
	}

	if (!want_nodeval) {
		// The first character is taken whatever it is, so the lexer always moves on. "prog:12"
		// splits into a string, ':' and an integer, and "3-7" into 3, '-' and 7.
		char *word = line_pos++;
		while (line_pos < line_end && *line_pos != ':' && *line_pos != '-' && *line_pos != ' ' &&
		       *line_pos != '\t' && *line_pos != '=')
			line_pos++;
		size_t len = (size_t) (line_pos - word);
		if (is_digit(word[0]) && zz_debug_cmdtab[cmd_idx].kind != D_option) {
			char *copy = estrdup(word, len);
			char *end;
			errno = 0;
			// Base 0 accepts C prefixes, so 0x10 is 16 and 010 is 8. A word such as 12ab is not
			// fully converted and is treated as a string.
			long l = std::strtol(copy, &end, 0);
			if (*end == '\0') {
				std::free(copy);
				if (errno != 0) {
					zzerror("%s", os_strerror(errno));
					return '\n';
				}
				CommandArg *a = mk_cmdarg(ARG_INT);
				a->a_int = l;
				append_cmdarg(a);
				zzlval = a;
				return DTK_INT;
			}
			std::free(copy);
		}
		CommandArg *a = mk_cmdarg(ARG_STRING);
		a->a_string = estrdup(word, len);
		append_cmdarg(a);
		zzlval = a;
		return DTK_STRING;
	}

	if (!is_digit(c)) {
		if (std::strchr("$@[],=", c) != nullptr) {
			line_pos++;
			return c;
		}
		if (is_alpha(c) || c == '_') {
			char *word = line_pos++;
			while (line_pos < line_end && (is_alnum(*line_pos) || *line_pos == '_'))
				line_pos++;
			CommandArg *a = mk_cmdarg(ARG_VARIABLE);
			a->a_string = estrdup(word, (size_t) (line_pos - word));
			append_cmdarg(a);
			zzlval = a;
			return DTK_VARIABLE;
		}
		zzerror(_("invalid character"));
		return '\n';
	}

	char *end;
	errno = 0;
	// A sign never reaches this point, since '-' and '+' were returned as tokens above;
	// constant_value applies it.
	double d = std::strtod(line_pos, &end);
	Node *num = make_number(d);
	if (errno != 0) {
		zzerror("%s", os_strerror(errno));
		unref(num);
		return '\n';
	}
	line_pos = end;
	CommandArg *a = mk_cmdarg(ARG_VALUE);
	a->a_node = num;
	append_cmdarg(a);
	zzlval = a;
	return DTK_NODE;
}

/* ------------------------------------------------------------------ */
/* Parser                                                              */

static int la;		/* lookahead token */
// One token of lookahead. Lexing has side effects: it may read a line, append an argument or set
// cmd_idx, so peeking past a newline would already wait for the next line.
static bool have_la;
static CommandArg *la_val;

static int peek()
{
	if (!have_la) {
		la = zzlex();
		la_val = zzlval;
		have_la = true;
	}
	return la;
}

static CommandArg *take()
{
	(void) peek();
	have_la = false;
	return la_val;
}

static void free_line_text()
{
	std::free(cmdline_begin);
	cmdline_begin = nullptr;
}

/* ends a line: what the grammar does after every command line */
static void end_line()
{
	// Runs after every line, whether it ran or failed. Arguments that run_line passed to a handler
	// are no longer in arg_list, so they are not freed again here.
	cmd_idx = -1;
	want_nodeval = false;
	free_line_text();
	free_cmdarg(arg_list);
	arg_list = arg_tail = nullptr;
	dbg_errcount = 0;
}

// Like the other parsing functions, returns false only when the tokens do not fit the grammar. A
// zero count fits but is wrong, so it is reported through zzerror and the result is still true;
// the raised error count then stops the command from running.
static bool positive_count()
{
	if (peek() == '+')
		(void) take();
	if (peek() != DTK_INT)
		return false;
	CommandArg *a = take();
	if (a->a_int == 0)
		zzerror(_("non-zero integer value"));
	return true;
}

/* After a '+' or '-': the token of kind that must follow, or nullptr. */
static CommandArg *signed_operand(int kind)
{
	(void) take();
	return peek() == kind ? take() : nullptr;
}

static bool starts_count() { return peek() == DTK_INT || peek() == '+'; }

static bool opt_count()
{
	return starts_count() ? positive_count() : true;
}

static bool opt_signed()
{
	int t = peek();
	if (t == '+' || t == '-') {
		CommandArg *a = signed_operand(DTK_INT);
		if (a == nullptr)
			return false;
		// The sign is folded into the argument itself: "up -2" leaves a single ARG_INT of -2.
		if (t == '-')
			a->a_int = -a->a_int;
		return true;
	}
	if (t == DTK_INT)
		(void) take();
	return true;
}

static bool number_range_tail(CommandArg *first)
{
	/* the '-' has been seen */
	(void) take();
	if (!positive_count())
		return false;
	// The upper bound was appended right after the lower one. "3-7" becomes an ARG_RANGE of 3
	// followed by an ARG_INT of 7, and "7-3" is reported as an error.
	CommandArg *second = first->next;
	if (second != nullptr && first->a_int > second->a_int)
		zzerror(_("invalid range specification: %d - %d"), (int) first->a_int, (int) second->a_int);
	else
		first->type = ARG_RANGE;
	return true;
}

static bool number_list(bool optional)
{
	bool any = false;
	while (starts_count()) {
		if (!positive_count())
			return false;
		// Must be read before the next peek, which could append another argument and move
		// arg_tail.
		CommandArg *first = arg_tail;
		if (peek() == '-' && !number_range_tail(first))
			return false;
		any = true;
	}
	return optional || any;
}

static bool function_name(CommandArg *a)
{
	Node *f = lookup(a->a_string);
	if (f == nullptr || f->type != Node_func) {
		zzerror(_("no such function - \"%s\""), a->a_string);
		return true;
	}
	// The name is freed only after a successful lookup. On failure the argument stays an
	// ARG_STRING and still owns it.
	std::free(a->a_string);
	a->type = ARG_FUNC;
	a->a_node = f;
	return true;
}

static Node *value_must_be_number(CommandArg *a, const char *mesg)
{
	Node *n = a->a_node;
	if ((n->flags & NUMBER) == 0) {
		zzerror("%s", mesg);
		return nullptr;
	}
	return n;
}

static bool constant_value()
{
	int t = peek();
	if (t == '+' || t == '-') {
		CommandArg *a = signed_operand(DTK_NODE);
		if (a == nullptr)
			return false;
		Node *n = value_must_be_number(a, _("non-numeric value found, numeric expected"));
		if (n != nullptr && t == '-') {
			n->num = -n->num;
			// Drops the string form made for the positive value, so that a later conversion gives
			// the negative number.
			n->flags &= ~(STRCUR | STRING);
			n->flags |= NUMCUR | NUMBER;
		}
		return true;
	}
	if (t != DTK_NODE)
		return false;
	(void) take();
	return true;
}

static Node *concat_args(CommandArg *a, int count)
{
	// The copy must be independent, because subscript releases the original node afterwards.
	if (count == 1)
		return dupnode(force_string(a->a_node));
	size_t len = 0;
	CommandArg *p = a;
	// Also gives every value its string form, which the copying loop below reads directly.
	// Counting a separator for the last value too only leaves spare room.
	for (int i = 0; i < count; i++, p = p->next)
		len += force_string(p->a_node)->stlength + SUBSEPlen;
	char *buf = static_cast<char *>(emalloc(len + 2, "concat_args", "str"));
	size_t n = 0;
	p = a;
	for (int i = 0; i < count; i++, p = p->next) {
		Node *s = p->a_node;
		std::memcpy(buf + n, s->stptr, s->stlength);
		n += s->stlength;
		if (i + 1 < count) {
			std::memcpy(buf + n, SUBSEP, SUBSEPlen);
			n += SUBSEPlen;
		}
	}
	buf[n] = '\0';
	return make_str_node(buf, n, ADOPT_BUFFER);
}

static bool subscript()
{
	/* '[' has been seen */
	(void) take();
	// Taken before any subscript value is lexed, so that before->next is the first of them.
	CommandArg *before = arg_tail;
	int count = 0;
	for (;;) {
		if (!constant_value())
			return false;
		count++;
		if (peek() == ',') {
			(void) take();
			continue;
		}
		break;
	}
	if (peek() != ']')
		return false;
	(void) take();
	// Folds the values into one argument: x[1,2] leaves the variable followed by a single value of
	// 1, SUBSEP and 2. This must come before another peek, because everything after first is freed
	// and an argument lexed ahead would be lost with it.
	CommandArg *first = before != nullptr ? before->next : arg_list;
	Node *joined = concat_args(first, count);
	free_cmdarg(first->next);
	first->next = nullptr;
	unref(first->a_node);
	first->a_node = joined;
	first->type = ARG_VALUE;
	// The old tail may just have been freed.
	arg_tail = first;
	return true;
}

static bool subscript_list()
{
	num_dim = 0;
	while (peek() == '[') {
		if (!subscript())
			return false;
		num_dim++;
	}
	return true;
}

static bool variable_ref()
{
	int t = peek();
	if (t == '$') {
		(void) take();
		if (peek() != DTK_NODE)
			return false;
		CommandArg *a = take();
		if (value_must_be_number(a, _("non-numeric value for field number")) != nullptr)
			a->type = ARG_FIELD;
		return true;
	}
	if (t != DTK_VARIABLE)
		return false;
	CommandArg *a = take();
	if (peek() == '[') {
		if (!subscript_list())
			return false;
		a->type = ARG_SUBSCRIPT;
		// Each subscript follows as its own ARG_VALUE, so x[1,2][3] has a count of 2.
		a->count = num_dim;
	}
	return true;
}

static bool print_item()
{
	if (peek() == '@') {
		(void) take();
		if (peek() != DTK_VARIABLE)
			return false;
		CommandArg *a = take();
		a->type = ARG_ARRAY;
		// A count of 0 means the array was named without subscripts.
		a->count = 0;
		if (peek() == '[') {
			if (!subscript_list())
				return false;
			a->count = num_dim;
		}
		return true;
	}
	return variable_ref();
}

static bool string_value()
{
	if (peek() != DTK_NODE)
		return false;
	CommandArg *a = take();
	if ((a->a_node->flags & STRING) == 0)
		zzerror(_("argument not a string"));
	return true;
}

static bool opt_condition()
{
	if (peek() == '\n')
		return true;
	if (!string_value())
		return false;
	CommandArg *a = arg_tail;
	if (a->type == ARG_VALUE && (a->a_node->flags & STRING) != 0) {
		Node *n = a->a_node;
		// The text is copied before unref, which may free the node holding it. A value that is not
		// a string was already reported and keeps its type, so free_cmdarg still releases the
		// right member.
		char *text = estrdup(n->stptr, n->stlength);
		unref(n);
		a->type = ARG_STRING;
		a->a_string = text;
	}
	return true;
}

/* a line number and, where allowed, a condition after it */
static bool line_and_condition(bool allow_condition)
{
	if (!positive_count())
		return false;
	if (allow_condition) {
		// Switched on after the line number is taken, since that had to be lexed as DTK_INT, and
		// before the quoted condition is lexed.
		want_nodeval = true;
		return opt_condition();
	}
	return true;
}

static bool location(bool allow_condition)
{
	int t = peek();
	if (t == '\n')
		return true;
	if (starts_count())
		return line_and_condition(allow_condition);
	if (t != DTK_STRING)
		return false;
	CommandArg *a = take();
	// A word followed by ':' is a file name; on its own it must name a function. Function
	// locations take no condition.
	if (peek() != ':')
		return function_name(a);
	(void) take();
	if (starts_count())
		return line_and_condition(allow_condition);
	if (peek() != DTK_STRING)
		return false;
	return function_name(take());
}

static bool list_args()
{
	int t = peek();
	if (t == '\n')
		return true;
	if (t == '+') {
		(void) take();
		if (peek() == '\n')
			return true;
		if (peek() != DTK_INT)
			return false;
		CommandArg *a = take();
		if (a->a_int == 0)
			zzerror(_("non-zero integer value"));
		if (peek() == '-')
			return number_range_tail(a);
		return true;
	}
	if (t == '-') {
		(void) take();
		// No token carries this value, so the argument is built here. A lone '+' adds nothing and
		// looks the same to the handler as no argument.
		CommandArg *a = mk_cmdarg(ARG_INT);
		a->a_int = -1;
		append_cmdarg(a);
		return true;
	}
	bool file = false;
	if (t == DTK_STRING) {
		CommandArg *a = take();
		if (peek() != ':')
			return function_name(a);
		(void) take();
		file = true;
		if (peek() == DTK_STRING)
			return function_name(take());
	}
	(void) file;
	if (!positive_count())
		return false;
	CommandArg *first = arg_tail;
	if (peek() == '-')
		return number_range_tail(first);
	return true;
}

static bool keyword_arg(const char *fmt)
{
	if (peek() != DTK_STRING)
		return false;
	CommandArg *a = take();
	int k = find_argument(a);
	if (k < 0)
		zzerror(fmt, a->a_string);
	else {
		// The keyword's text gives way to its table value. An unknown keyword keeps its string for
		// the message and for free_cmdarg.
		std::free(a->a_string);
		a->type = ARG_KEYWORD;
		a->a_kw = zz_debug_argtab[k].value;
	}
	return true;
}

/* eval text, kept in an ARG_STRING whose count is its capacity */
static CommandArg *append_statement(CommandArg *a, const char *line)
{
	if (line == start_EVAL) {
		// The empty function head is 17 characters plus the terminator; each parameter adds its
		// length and a comma. With parameters a and b the head becomes "function @eval(a,b){".
		size_t cap = 18 + 512;
		for (CommandArg *p = a; p != nullptr; p = p->next)
			if (p->type == ARG_VARIABLE)
				cap += std::strlen(p->a_string) + 1;
		CommandArg *t = mk_cmdarg(ARG_STRING);
		char *s = static_cast<char *>(emalloc(cap + 2, "append_statement", "s"));
		std::strcpy(s, "function @eval(");
		bool first = true;
		for (CommandArg *p = a; p != nullptr; p = p->next) {
			if (p->type != ARG_VARIABLE)
				continue;
			if (!first)
				std::strcat(s, ",");
			std::strcat(s, p->a_string);
			first = false;
		}
		std::strcat(s, "){");
		t->a_string = s;
		t->count = (int32_t) cap;
		return t;
	}
	size_t cur = std::strlen(a->a_string);
	size_t len = std::strlen(line);
	// count is the capacity, and the buffer is two bytes larger, which leaves room for the added
	// newline and terminator.
	if (len + 1 > (size_t) a->count - cur) {
		size_t cap = cur + len + 1 + 512;
		a->a_string = static_cast<char *>(erealloc(a->a_string, cap + 2, "append_statement", "s"));
		a->count = (int32_t) cap;
	}
	std::memcpy(a->a_string + cur, line, len + 1);
	cur += len;
	if (cur == 0 || a->a_string[cur - 1] != '\n') {
		a->a_string[cur++] = '\n';
		a->a_string[cur] = '\0';
	}
	/* a replayed command list keeps the whole function text: its
	 * statements alone would parse as a pattern rule */
	if (line == end_EVAL)
		a->a_string = static_cast<char *>(erealloc(a->a_string, cur + 2, "append_statement", "s"));
	return a;
}

static void restore_prompt()
{
	// After eval inside a command list, the prompt goes back to that list's prompt rather than the
	// main one.
	if (input_from_tty)
		dbg_prompt = in_commands ? commands_prompt : dvesk_prompt;
}

static void syntax_error_skip()
{
	zzerror("syntax error");
	while (peek() != '\n')
		(void) take();
	(void) take();
}

/* parses the eval command; false on a syntax error (already skipped) */
static bool parse_eval(int *run)
{
	*run = 0;
	// Set before the first peek, so a quoted statement arrives as a node and parameter names as
	// variables.
	want_nodeval = true;
	if (peek() == DTK_NODE) {
		(void) string_value();
		if (peek() != '\n') {
			syntax_error_skip();
			return false;
		}
		(void) take();
		free_line_text();
		CommandArg *str = arg_tail;
		if (dbg_errcount == 0) {
			CommandArg *t = append_statement(nullptr, start_EVAL);
			Node *n = str->a_node;
			char *line = estrdup(n->stptr, n->stlength);
			t = append_statement(t, line);
			std::free(line);
			t = append_statement(t, end_EVAL);
			// Safe only now, since the statement text has already been copied out of the old
			// argument.
			free_cmdarg(arg_list);
			arg_list = arg_tail = t;
			// Matches the shape of other commands in a list, where a string for do_commands comes
			// first.
			if (in_commands) {
				CommandArg *e = mk_cmdarg(ARG_STRING);
				e->a_string = estrdup("eval", 4);
				e->next = arg_list;
				arg_list = e;
			}
			*run = 1;
		}
		return true;
	}
	/* the parameter list */
	while (peek() == DTK_VARIABLE || peek() == ',') {
		if (peek() == ',') {
			(void) take();
			if (peek() != DTK_VARIABLE)
				break;
		}
		(void) take();
	}
	if (peek() != '\n') {
		syntax_error_skip();
		return false;
	}
	(void) take();
	free_line_text();
	if (dbg_errcount > 0)
		return true;
	if (input_from_tty) {
		dbg_prompt = eval_prompt;
		std::fprintf(out_fp, _("Type (v)esk statement(s). End with the command \"end\"\n"));
	}
	// Puts zzlex back at the start of a command, where in_eval makes it return whole lines. All
	// three must be set before the next peek.
	cmd_idx = -1;
	want_nodeval = false;
	in_eval = true;
	// Reads the parameter names from the arguments, so it has to run before they are freed.
	CommandArg *text = append_statement(arg_list, start_EVAL);
	free_cmdarg(arg_list);
	arg_list = arg_tail = nullptr;
	for (;;) {
		int t = peek();
		if (t == DTK_STATEMENT) {
			(void) take();
			// Takes the raw line, leading blanks included, before free_line_text releases it.
			text = append_statement(text, cmdline_begin);
			if (peek() != '\n')
				break;
			(void) take();
			free_line_text();
			continue;
		}
		if (t == DTK_END && in_eval) {
			(void) take();
			if (peek() != '\n')
				break;
			(void) take();
			free_line_text();
			text = append_statement(text, end_EVAL);
			arg_list = arg_tail = text;
			if (in_commands) {
				CommandArg *e = mk_cmdarg(ARG_STRING);
				e->a_string = estrdup("eval", 4);
				e->next = arg_list;
				arg_list = e;
			}
			in_eval = false;
			restore_prompt();
			// cmd_idx points at end by now; run_line needs the eval row to find the handler.
			cmd_idx = find_command("eval", 4);
			*run = 1;
			return true;
		}
		break;
	}
	/* anything else abandons the eval text */
	free_cmdarg(text);
	in_eval = false;
	restore_prompt();
	if (peek() == '\n') {
		zzerror("syntax error");
		(void) take();
	} else
		syntax_error_skip();
	return false;
}

static bool parse_args(int kind)
{
	// Each case checks only its own arguments. Leftover tokens are caught by zzparse, so "quit
	// now" is still a syntax error.
	switch (kind) {
	case D_help:
	case D_dump:
		if (peek() == DTK_STRING)
			(void) take();
		return true;
	case D_quit:
	case D_run:
	case D_finish:
		return true;
	case D_end:
		if (!in_commands)
			zzerror(_("`end' valid only in command `commands' or `eval'"));
		else {
			// Cleared before the handler is chosen, but end's own table entry is also do_commands,
			// so the list is still closed by it.
			in_commands = false;
			if (input_from_tty)
				dbg_prompt = dvesk_prompt;
		}
		return true;
	case D_silent:
		if (!in_commands)
			zzerror(_("`silent' valid only in command `commands'"));
		return true;
	case D_continue:
	case D_next:
	case D_nexti:
	case D_step:
	case D_stepi:
		return opt_count();
	case D_up:
	case D_down:
	case D_backtrace:
	case D_frame:
		if (!opt_signed())
			return false;
		// The other three commands here accept negative numbers; a frame number may not be
		// negative.
		if (kind == D_frame && arg_tail != nullptr && arg_tail->type == ARG_INT && arg_tail->a_int < 0)
			zzerror(_("invalid frame number: %d"), (int) arg_tail->a_int);
		return true;
	case D_info:
		return keyword_arg(_("info: invalid option - \"%s\""));
	case D_trace:
		return keyword_arg(_("trace: invalid option - \"%s\""));
	case D_ignore:
		if (!positive_count())
			return false;
		if (peek() != DTK_INT)
			return false;
		(void) take();
		return true;
	case D_enable:
		if (peek() == DTK_STRING) {
			(void) keyword_arg(_("enable: invalid option - \"%s\""));
		}
		return number_list(true);
	case D_undisplay:
	case D_unwatch:
	case D_disable:
	case D_delete:
		return number_list(true);
	case D_print:
		want_nodeval = true;
		if (!print_item())
			return false;
		// Commas between items are optional.
		while (peek() != '\n') {
			if (peek() == ',')
				(void) take();
			if (!print_item())
				return false;
		}
		return true;
	case D_printf:
		want_nodeval = true;
		for (;;) {
			if (peek() == DTK_NODE)
				(void) take();
			else if (!variable_ref())
				return false;
			if (peek() != ',')
				break;
			(void) take();
		}
		return true;
	case D_list:
		return list_args();
	case D_until:
	case D_clear:
		return location(false);
	case D_break:
	case D_tbreak:
		return location(true);
	case D_set:
		want_nodeval = true;
		if (!variable_ref())
			return false;
		if (peek() != '=')
			return false;
		(void) take();
		return constant_value();
	case D_option:
		if (peek() == '\n')
			return true;
		if (peek() != DTK_STRING)
			return false;
		{
			CommandArg *a = take();
			if (peek() == '=') {
				(void) take();
				if (peek() != DTK_STRING)
					return false;
				(void) take();
			}
			if (find_option(a->a_string) < 0)
				zzerror(_("option: invalid parameter - \"%s\""), a->a_string);
		}
		return true;
	case D_return:
		want_nodeval = true;
		if (peek() == '\n')
			return true;
		return constant_value();
	case D_display:
		want_nodeval = true;
		if (peek() == '\n')
			return true;
		return variable_ref();
	case D_watch:
		want_nodeval = true;
		if (!variable_ref())
			return false;
		return opt_condition();
	case D_source:
		if (peek() != DTK_STRING)
			return false;
		{
			CommandArg *a = take();
			if (in_cmd_src(a->a_string))
				zzerror(_("source \"%s\": already sourced."), a->a_string);
		}
		return true;
	case D_commands: {
		if (!opt_count())
			return false;
		int number = 0;
		for (CommandArg *a = arg_list; a != nullptr; a = a->next)
			if (a->type == ARG_INT)
				number = (int) a->a_int;
		// Must come before the test for 0 below: a typed 0 has already been reported and would
		// otherwise look like no number at all.
		if (dbg_errcount > 0)
			return true;
		int type;
		if (in_commands) {
			zzerror(_("Can't use command `commands' for breakpoint/watchpoint commands"));
			return true;
		}
		if (number == 0) {
			// The number is passed by address so that the prompt message below can name the
			// breakpoint or watchpoint chosen.
			type = has_break_or_watch_point(&number, true);
			if (type == 0) {
				zzerror(_("no breakpoint/watchpoint has been set yet"));
				return true;
			}
		} else {
			type = has_break_or_watch_point(&number, false);
			if (type == 0) {
				zzerror(_("invalid breakpoint/watchpoint number"));
				return true;
			}
		}
		in_commands = true;
		if (input_from_tty) {
			dbg_prompt = commands_prompt;
			std::fprintf(out_fp, _("Type commands for when %s %d is hit, one per line.\n"),
				     type == D_break ? "breakpoint" : "watchpoint", number);
			std::fprintf(out_fp, _("End with the command \"end\"\n"));
		}
		return true;
	}
	case D_condition: {
		if (!positive_count())
			return false;
		// Read straight after the count is taken, while arg_tail is still that number.
		int number = (int) arg_tail->a_int;
		if (has_break_or_watch_point(&number, false) == 0)
			zzerror(_("condition: invalid breakpoint/watchpoint number"));
		want_nodeval = true;
		return opt_condition();
	}
	default:
		return false;
	}
}

static int run_line(int kind)
{
	if (dbg_errcount > 0 || cmd_idx < 0)
		return 0;
	bool has_args = false;
	for (CommandArg *a = arg_list; a != nullptr; a = a->next)
		if (!(in_commands && a == arg_list && a->type == ARG_STRING))
			has_args = true;
	// Only a bare command is repeatable: "step" typed at the terminal can be repeated with an
	// empty line, "step 3" cannot.
	if ((kind == D_list || kind == D_next || kind == D_step || kind == D_nexti || kind == D_stepi ||
	     kind == D_continue) && !has_args && !in_commands && input_from_tty)
		repeat_idx = cmd_idx;
	else
		repeat_idx = -1;
	CmdHandler h = in_commands ? do_commands : zz_debug_cmdtab[cmd_idx].handler;
	cmd_idx = -1;
	want_nodeval = false;
	// The list is detached before the call, so end_line cannot free it a second time and the
	// handler starts with no parsing state left over.
	CommandArg *args = arg_list;
	arg_list = arg_tail = nullptr;
	int r = h(args, kind);
	// Lines recorded into a command list stay with do_commands; everything else is freed here.
	// in_commands is tested again after the handler has run.
	if (!(in_commands && kind != D_commands))
		free_cmdarg(args);
	return r;
}

int zzparse()
{
	// Parses and runs lines until a handler returns nonzero. Errors never end the loop.
	have_la = false;
	for (;;) {
		int t = peek();
		int r = 0;
		if (t == '\n') {
			(void) take();
		} else if (!is_command_token(t)) {
			syntax_error_skip();
		} else {
			(void) take();
			// cmd_idx is valid here, because zzlex sets it whenever it returns a command token.
			int kind = zz_debug_cmdtab[cmd_idx].kind;
			if (kind == D_eval) {
				int run;
				if (parse_eval(&run) && run)
					r = run_line(D_eval);
			} else if (!parse_args(kind)) {
				syntax_error_skip();
			} else if (peek() != '\n') {
				syntax_error_skip();
			} else {
				(void) take();
				free_line_text();
				r = run_line(kind);
			}
		}
		end_line();
		// la_val may point at an argument that end_line has just freed.
		have_la = false;
		if (r != 0)
			return 0;
	}
}

} // namespace vesk
