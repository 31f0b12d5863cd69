// Carrying the debugger's state over a re-execution of the process: the
// breakpoints, watchpoints, display items and options are written into
// environment variables and read back by the new process.
#include "debug/debug.h"
#include "values/values.h"
#include "frontend/frontend.h"

namespace vesk {

// Saves the debugger's state in environment variables before the process is executed again and
// rebuilds it in the new process. serialize_all writes one variable per kind of state, as records
// made of fields, through a shared buffer that grows as needed. unserialize_all splits them and
// recreates the entries through the same functions that set them during a session. It needs the
// program to be loaded already, because files, rules and symbols are looked up by name and line.
// An entry whose file, rule or symbol can't be found again is dropped without a message.
enum RestartKind : int {
	RESTART_BREAK = 1, RESTART_WATCH, RESTART_DISPLAY, RESTART_HISTORY, RESTART_OPTION
};

// Indexed by RestartKind, whose values start at 1, so slot 0 only keeps the positions aligned;
// RESTART_WATCH, which is 2, selects DVESK_WATCH. The order must follow the enum.
static const char *const env_variable[] = {
	"", "DVESK_BREAK", "DVESK_WATCH", "DVESK_DISPLAY", "DVESK_HISTORY", "DVESK_OPTION",
};

// The three separators nest: commands within a field, fields within a record, records within a
// variable. They have to differ, because a record is first cut at RECORD_END and then at
// FIELD_END, while the command parser sees COMMAND_END.
constexpr char FIELD_END = 0x1F;
constexpr char RECORD_END = 0x1E;
constexpr char COMMAND_END = 0x1D;
constexpr int MAX_FIELD = 30;

static char *state_buffer;
static size_t state_size;	/* usable bytes */
static size_t state_len;

// Doubles the buffer until the requested bytes fit behind the text. With 500 of 512 bytes used, a
// request for 21 grows it to 1024. It may move, so pointers into it must not be kept across a
// call.
static void ensure_room(size_t need)
{
	if (state_buffer == nullptr) {
		state_size = 512;
		state_buffer = static_cast<char *>(emalloc(state_size + 2, "serialize", "buf"));
	}
	while (state_size - state_len < need) {
		state_size *= 2;
		state_buffer = static_cast<char *>(erealloc(state_buffer, state_size + 2, "serialize", "buf"));
	}
}

static void add_bytes(const char *s, size_t n)
{
	// One byte more than the text is requested for the terminator, which isn't counted in
	// state_len, so the next call overwrites it.
	ensure_room(n + 1);
	std::memcpy(state_buffer + state_len, s, n);
	state_len += n;
	state_buffer[state_len] = '\0';
}

static void add_char(char c) { add_bytes(&c, 1); }

static void add_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void add_format(const char *fmt, ...)
{
	for (;;) {
		ensure_room(256);
		va_list args;
		// The argument list is used up by each attempt, so it is started again after every growth.
		// An attempt that doesn't fit leaves state_len alone, and the next one overwrites the cut
		// text.
		va_start(args, fmt);
		int n = std::vsnprintf(state_buffer + state_len, state_size - state_len, fmt, args);
		va_end(args);
		if (n >= 0 && (size_t) n < state_size - state_len) {
			state_len += (size_t) n;
			return;
		}
		state_size *= 2;
		state_buffer = static_cast<char *>(erealloc(state_buffer, state_size + 2, "serialize", "buf"));
	}
}

/* the command-list field: empty when there are no commands */
static void add_commands(int number, StoredCommand *head)
{
	if (head->next != head) {
		// The field repeats what a user would type, so that the parser can rebuild the list
		// through do_commands. For breakpoint 3 with one command it holds the opening line with
		// the 3, the command and the end line, separated by COMMAND_END.
		add_format("commands %d", number);
		add_char(COMMAND_END);
		for (StoredCommand *c = head->next; c != head; c = c->next) {
			add_format("%s", c->text);
			add_char(COMMAND_END);
			if (c->kind == D_eval && c->args != nullptr && c->args->type == ARG_STRING) {
				const char *t = c->args->a_string;
				const char *b = std::strchr(t, '{');
				const char *e = std::strrchr(t, '}');
				// Only the body between the outermost braces is written, followed by its own end
				// line, because the command's text precedes it already.
				if (b != nullptr && e != nullptr && e > b)
					add_bytes(b + 1, (size_t) (e - b - 1));
				add_char(COMMAND_END);
				add_format("end");
				add_char(COMMAND_END);
			}
		}
		add_format("end");
	}
	// Written even without commands, so that the condition, when there is one, keeps its place in
	// the next field.
	add_char(FIELD_END);
}

static void serialize_item(WatchItem *w, bool is_watch)
{
	// A parameter belongs to a call in the running program, and that call doesn't exist after the
	// restart.
	if ((w->flags & ITEM_PARAMETER) != 0)
		return;
	if ((w->flags & ITEM_ELEMENT) != 0) {
		// An element is saved as its number, kind, array name and subscript count, followed by a
		// length and the text for each subscript.
		add_format("%d%c%d%c%s%c%d%c", w->number, FIELD_END, ARG_SUBSCRIPT, FIELD_END, w->name, FIELD_END,
			   w->subscript_count, FIELD_END);
		for (int i = 0; i < w->subscript_count; i++) {
			Node *s = w->subscripts[i];
			add_format("%lu%c", (unsigned long) s->stlength, FIELD_END);
			add_bytes(s->stptr, s->stlength);
			add_char(FIELD_END);
		}
	} else if ((w->flags & ITEM_FIELD) != 0)
		add_format("%d%c%d%c%d%c", w->number, FIELD_END, ARG_FIELD, FIELD_END, (int) w->symbol->num,
			   FIELD_END);
	else
		add_format("%d%c%d%c%s%c", w->number, FIELD_END, ARG_VARIABLE, FIELD_END, w->name, FIELD_END);
	if (is_watch) {
		add_commands(w->number, &w->commands);
		if (w->condition.text != nullptr) {
			add_format("%s", w->condition.text);
			add_char(FIELD_END);
		}
	}
	add_char(RECORD_END);
}

// Fills the buffer for one kind and copies it to the environment. setenv makes its own copy, so
// the buffer can be reused for the next kind.
static void serialize(int kind)
{
	state_len = 0;
	ensure_room(1);
	state_buffer[0] = '\0';
	switch (kind) {
	case RESTART_BREAK:
		// Entries are written oldest first. Since restoring puts each one at the front of its
		// list, this order brings back the original one.
		for (Breakpoint *b = breakpoints.prev; b != &breakpoints; b = b->prev) {
			add_format("%s%c%d%c%d%c%d%c%d%c%d%c", b->file, FIELD_END, b->instruction->line, FIELD_END,
				   (int) b->flags, FIELD_END, (int) b->ignore_count, FIELD_END, (int) b->hit_count,
				   FIELD_END, b->number, FIELD_END);
			add_commands(b->number, &b->commands);
			if (b->condition.text != nullptr) {
				add_format("%s", b->condition.text);
				add_char(FIELD_END);
			}
			add_char(RECORD_END);
		}
		break;
	case RESTART_WATCH:
		for (WatchItem *w = watch_list.prev; w != &watch_list; w = w->prev)
			serialize_item(w, true);
		break;
	case RESTART_DISPLAY:
		for (WatchItem *w = display_list.prev; w != &display_list; w = w->prev)
			serialize_item(w, false);
		break;
	case RESTART_OPTION:
		for (int i = 0; i < option_count(); i++) {
			char value[1024];
			option_value_text(i, value, sizeof value);
			add_format("%s%c%s%c", option_name(i), FIELD_END, value, FIELD_END);
			add_char(RECORD_END);
		}
		break;
	default:
		break;
	}
	if (state_len > 0)
		setenv(env_variable[kind], state_buffer, 1);
}

void serialize_all()
{
	for (int k = RESTART_BREAK; k <= RESTART_OPTION; k++)
		serialize(k);
}

/* ------------------------------------------------------------------ */
/* Reading back                                                        */

static void unserialize_commands(const char *text, int len)
{
	if (len <= 0)
		return;
	commands_string = const_cast<char *>(text);
	commands_string_len = len;
	push_cmd_src(-1, false, read_commands_string, nullptr, 0, EOF_EXIT);
	line_sep = COMMAND_END;
	(void) zzparse();
	(void) pop_cmd_src();
	commands_string = nullptr;
	commands_string_len = 0;
}

// Relies on the splitter having replaced the separator after the field by a terminator, which is
// where strtol stops.
static long field_long(const char *f)
{
	return std::strtol(f, nullptr, 0);
}

// Sets the breakpoint anew at its saved line, without messages, and then overwrites its flags,
// counts and number with the saved ones. The first six fields are required; the seventh holds the
// commands and the eighth the condition.
static void unserialize_breakpoint(char **fields, int *lens, int count)
{
	if (count < 6)
		return;
	char *name = estrdup(fields[0], (size_t) lens[0]);
	SourceFile *s = source_find(name);
	std::free(name);
	if (s == nullptr)
		return;
	int line = (int) field_long(fields[1]);
	if (line <= 0 || line > s->line_count)
		return;
	// find_rule compares file names by address, so it gets the string of the source file found
	// above and not the saved name.
	Instruction *rp = find_rule(s->src, line);
	if (rp == nullptr)
		return;
	Breakpoint *b = set_breakpoint_at(rp, line, true);
	if (b == nullptr)
		return;
	b->flags = (int16_t) field_long(fields[2]);
	b->ignore_count = field_long(fields[3]);
	b->hit_count = field_long(fields[4]);
	// The number has to be restored before the commands and condition are parsed, as both find
	// their breakpoint by it.
	b->number = (int32_t) field_long(fields[5]);
	if (count > 6)
		unserialize_commands(fields[6], lens[6]);
	if (count > 7) {
		char *text = estrdup(fields[7], (size_t) lens[7]);
		if (parse_condition(D_break, b->number, text) != 0)
			std::free(text);
	}
	// Raises the shared counter if needed, so that a breakpoint or watchpoint made later doesn't
	// get a number already in use.
	if (watch_list.number < b->number)
		watch_list.number = b->number;
}

static void unserialize_list_item(WatchItem *list, char **fields, int *lens, int count)
{
	if (count < 3)
		return;
	int number = (int) field_long(fields[0]);
	int kind = (int) field_long(fields[1]);
	Node *symbol;
	Node **subs = nullptr;
	int nsubs = 0;
	// The index of the commands field, with the condition right after it. Variables and fields use
	// three fields before it. An element uses 4 + 2 * nsubs, so with two subscripts the commands
	// are field 8 and the condition field 9.
	int next = 3;
	if (kind == ARG_FIELD)
		symbol = make_number((double) field_long(fields[2]));
	else {
		char *name = estrdup(fields[2], (size_t) lens[2]);
		symbol = find_symbol(name, nullptr);
		std::free(name);
		if (symbol == nullptr)
			return;
		if (kind == ARG_SUBSCRIPT) {
			if (count < 4)
				return;
			nsubs = (int) field_long(fields[3]);
			if (nsubs < 0 || count < 4 + 2 * nsubs)
				return;
			subs = static_cast<Node **>(emalloc((size_t) (nsubs > 0 ? nsubs : 1) * sizeof(Node *),
							     "unserialize_list_item", "subs"));
			for (int j = 0; j < nsubs; j++) {
				size_t n = (size_t) std::strtoul(fields[4 + 2 * j], nullptr, 10);
				// The saved length is cut to the size of the field, so make_string doesn't read
				// past it.
				if (n > (size_t) lens[5 + 2 * j])
					n = (size_t) lens[5 + 2 * j];
				subs[j] = make_string(fields[5 + 2 * j], n);
			}
			next = 4 + 2 * nsubs;
		}
	}
	WatchItem *w = add_item(list, kind, symbol, nullptr);
	if (kind == ARG_SUBSCRIPT) {
		w->subscripts = subs;
		w->subscript_count = nsubs;
	}
	// Replaces the number that add_item has just given out, before the commands and condition look
	// the item up by it.
	w->number = number;
	if (list == &watch_list) {
		(void) initialize_watch_item(w);
		if (count > next)
			unserialize_commands(fields[next], lens[next]);
		if (count > next + 1) {
			char *text = estrdup(fields[next + 1], (size_t) lens[next + 1]);
			if (parse_condition(D_watch, number, text) != 0)
				std::free(text);
		}
		if (watch_list.number < number)
			watch_list.number = number;
	} else
		display_list.number = number;
}

static void unserialize_option(char **fields, int *lens, int count)
{
	if (count < 2)
		return;
	for (int i = 0; i < option_count(); i++) {
		if (std::strncmp(option_name(i), fields[0], (size_t) lens[0]) == 0) {
			char *value = estrdup(fields[1], (size_t) lens[1]);
			set_option_by_index(i, value);
			std::free(value);
			return;
		}
	}
}

// Reads one variable and hands each record to the function for its kind. Fields are cut in place
// in a private copy and passed as pointers and lengths. Text after the last complete field or
// record is ignored.
static void unserialize(int kind)
{
	const char *val = getenv(env_variable[kind]);
	if (val == nullptr)
		return;
	/* the environment's copy may change under setenv: work on our own */
	char *copy = estrdup(val, std::strlen(val));
	char *p = copy;
	char *end = copy + std::strlen(copy);
	bool stopped = false;
	while (p < end && !stopped) {
		char *r = static_cast<char *>(std::memchr(p, RECORD_END, (size_t) (end - p)));
		if (r == nullptr)
			break;
		if (kind != RESTART_HISTORY) {
			char *fields[MAX_FIELD];
			int lens[MAX_FIELD];
			int count = 0;
			char *f = p;
			while (f < r) {
				char *fe = static_cast<char *>(std::memchr(f, FIELD_END, (size_t) (r - f)));
				if (fe == nullptr)
					break;
				*fe = '\0';
				fields[count] = f;
				lens[count] = (int) (fe - f);
				count++;
				f = fe + 1;
				// A record that fills all the slots ends the reading of this variable. It is not
				// restored itself, records before it stay restored, and the variable is kept.
				if (count == MAX_FIELD) {
					stopped = true;
					break;
				}
			}
			if (stopped)
				break;
			if (kind == RESTART_BREAK)
				unserialize_breakpoint(fields, lens, count);
			else if (kind == RESTART_WATCH)
				unserialize_list_item(&watch_list, fields, lens, count);
			else if (kind == RESTART_DISPLAY)
				unserialize_list_item(&display_list, fields, lens, count);
			else if (kind == RESTART_OPTION)
				unserialize_option(fields, lens, count);
		}
		p = r + 1;
	}
	/* command lists replayed from this copy are done with it by now */
	std::free(copy);
	// serialize leaves a variable alone when it has nothing to write. Removing it here keeps old
	// records from coming back at a later restart.
	if (!stopped)
		unsetenv(env_variable[kind]);
}

// Breakpoints come before watchpoints, and each raises the shared counter as needed, so numbering
// continues above the restored numbers of both.
void unserialize_all()
{
	for (int k = RESTART_BREAK; k <= RESTART_OPTION; k++)
		unserialize(k);
}

} // namespace vesk
