// Debugger options, the option file, the program's output file, the
// paging output and the reader of a replayed command string.
#include "debug/debug.h"
#include "values/values.h"
#include "frontend/frontend.h"
#include <fcntl.h>

namespace vesk {

// Keeps the debugger's settings and the output and input paths that go with them. One table ties
// an option name to its variable and setter, and the option command, the help and the saved option
// file all work from it. gprintf collects text until a line is complete, then writes it and can
// stop at a full screen, where a quit jumps to pager_quit_tag. A caller must therefore have armed
// that tag with sigsetjmp before it prints through gprintf.
FILE *out_fp;
int list_size = 15;
int history_size = 100;
int do_trace;
int do_save_history = 1;
int do_save_options = 1;
// The names for stdout and stderr are literals, while other names are heap copies. set_vesk_output
// relies on this when it decides what to free.
char *output_file = const_cast<char *>("/dev/stdout");
const char *options_file = "./.veskrc";
sigjmp_buf pager_quit_tag;
int pager_quit_tag_valid;
char *commands_string;
int commands_string_len;
char line_sep;

// At INT_MAX long lines stay whole and the page limit is out of practical reach.
static int screen_width = INT_MAX;
static int screen_height = INT_MAX;
static int pager_lines_printed;

// Base 0 makes strtol read 0x10 as 16 and 010 as 8. Only 1 to INT_MAX is stored; otherwise an
// error is shown and *var keeps its value.
static void set_option_num(int *var, const char *text)
{
	errno = 0;
	long n = std::strtol(text, nullptr, 0);
	if (errno != 0 || n < 1 || n > INT_MAX) {
		d_error("%s", _("invalid number"));
		return;
	}
	*var = (int) n;
}

// Numbers are accepted besides on and off, and non-zero means on. Text that is no number makes
// strtol return 0 and so counts as off.
static int set_option_flag(const char *text)
{
	if (std::strcmp(text, "on") == 0)
		return 1;
	if (std::strcmp(text, "off") == 0)
		return 0;
	errno = 0;
	long n = std::strtol(text, nullptr, 0);
	return (errno == 0 && n != 0) ? 1 : 0;
}

static void set_history_size(const char *t) { set_option_num(&history_size, t); }
static void set_listsize(const char *t) { set_option_num(&list_size, t); }
static void set_trace(const char *t) { do_trace = set_option_flag(t); }
static void set_save_history(const char *t) { do_save_history = set_option_flag(t); }
static void set_save_options(const char *t) { do_save_options = set_option_flag(t); }

static void set_prompt(const char *t)
{
	// dvesk_prompt must be null or a heap string, since it is freed here. dbg_prompt is then
	// pointed at the new copy, so that it does not keep the freed one.
	std::free(dvesk_prompt);
	dvesk_prompt = estrdup(t, std::strlen(t));
	dbg_prompt = dvesk_prompt;
}

static void set_output_option(const char *t) { set_vesk_output(t); }

// An option uses either int_value or text_value and leaves the other null. Readers test text_value
// first and otherwise follow int_value without a check; changes go through setter.
struct DebugOption {
	const char *name;
	int *int_value;
	char **text_value;
	void (*setter)(const char *);
	const char *help;
};

static const DebugOption option_list[] = {
	{ "history_size", &history_size, nullptr, set_history_size,
	  N_("set or show the number of lines to keep in history file.") },
	{ "listsize", &list_size, nullptr, set_listsize, N_("set or show the list command window size.") },
	{ "outfile", nullptr, &output_file, set_output_option, N_("set or show vesk output file.") },
	{ "prompt", nullptr, &dvesk_prompt, set_prompt, N_("set or show debugger prompt.") },
	{ "save_history", &do_save_history, nullptr, set_save_history,
	  N_("(un)set or show saving of command history (value=on|off).") },
	{ "save_options", &do_save_options, nullptr, set_save_options,
	  N_("(un)set or show saving of options (value=on|off).") },
	{ "trace", &do_trace, nullptr, set_trace, N_("(un)set or show instruction tracing (value=on|off).") },
	{ nullptr, nullptr, nullptr, nullptr, nullptr },
};

// Must match the named entries of option_list, without the null entry that ends it. Functions that
// take an index do not check it, so it has to be 0 to 6.
int option_count() { return 7; }
const char *option_name(int idx) { return option_list[idx].name; }

void option_value_text(int idx, char *buf, size_t size)
{
	const DebugOption *o = &option_list[idx];
	if (o->text_value != nullptr)
		std::snprintf(buf, size, "%s", *o->text_value != nullptr ? *o->text_value : "");
	else
		std::snprintf(buf, size, "%d", *o->int_value);
}

void set_option_by_index(int idx, const char *value)
{
	option_list[idx].setter(value);
}

int find_option(const char *name)
{
	for (int i = 0; option_list[i].name != nullptr; i++)
		if (std::strcmp(option_list[i].name, name) == 0)
			return i;
	return -1;
}

void option_help()
{
	for (int i = 0; option_list[i].name != nullptr; i++)
		std::fprintf(out_fp, "\t%-15.15s - %s\n", option_list[i].name, _(option_list[i].help));
}

static void show_option(const DebugOption *o)
{
	if (o->text_value != nullptr)
		std::fprintf(out_fp, "%s = \"%s\"\n", o->name, *o->text_value);
	else
		std::fprintf(out_fp, "%s = %d\n", o->name, *o->int_value);
}

int do_option(CommandArg *arg, int)
{
	if (arg == nullptr) {
		for (int i = 0; option_list[i].name != nullptr; i++)
			show_option(&option_list[i]);
		return 0;
	}
	int i = find_option(arg->a_string);
	if (i < 0)
		return 0;
	if (arg->next == nullptr)
		show_option(&option_list[i]);
	else
		option_list[i].setter(arg->next->a_string);
	return 0;
}

void set_vesk_output(const char *name)
{
	// The old output is given up before the new one is opened, so stdout is already in place if
	// opening fails. stdout and stderr themselves are not closed.
	if (output_fp != stdout) {
		if (output_fp != stderr) {
			std::fclose(output_fp);
			std::free(output_file);
		}
		output_fp = stdout;
		output_is_tty = os_isatty(fileno(stdout)) != 0;
		output_file = const_cast<char *>("/dev/stdout");
	}
	if (name == nullptr || *name == '\0')
		return;
	errno = 0;
	FILE *fp = nullptr;
	if (std::strncmp(name, "/dev/", 5) != 0)
		fp = std::fopen(name, "w");
	else if (std::strcmp(name + 5, "stdout") == 0)
		return;
	else if (std::strcmp(name + 5, "stderr") == 0) {
		output_fp = stderr;
		output_file = const_cast<char *>("/dev/stderr");
		output_is_tty = os_isatty(fileno(stderr)) != 0;
		return;
	} else if (std::strncmp(name + 5, "fd/", 3) == 0) {
		errno = 0;
		// Skip the eight characters of "/dev/fd/", so "/dev/fd/5" gives descriptor 5.
		unsigned long n = std::strtoul(name + 8, nullptr, 10);
		if (errno == 0 && (int) n >= 0)
			fp = fdopen((int) n, "w");
	} else {
		// Without O_CREAT a device name that does not exist is an error, whereas the fopen above
		// creates a missing file.
		int fd = open(name, O_WRONLY);
		if (fd > -1) {
			fp = fdopen(fd, "w");
			if (fp == nullptr)
				(void) close(fd);
		}
	}
	if (fp != nullptr) {
		output_fp = fp;
		output_file = estrdup(name, std::strlen(name));
		// Unbuffered, so the program's output shows up while it is being stepped and not when a
		// buffer fills.
		setbuf(fp, nullptr);
		output_is_tty = os_isatty(fileno(fp)) != 0;
	} else {
		d_error(_("could not open `%s' for writing (%s)"), name,
			errno != 0 ? os_strerror(errno) : _("reason unknown"));
		std::fprintf(out_fp, "%s", _("sending output to stdout\n"));
	}
}

void save_options(const char *path)
{
	FILE *fp = std::fopen(path, "w");
	if (fp == nullptr)
		return;
	// Writes one line per option, with text in quotes and numbers bare, as in: option listsize =
	// 15.
	for (int i = 0; option_list[i].name != nullptr; i++) {
		const DebugOption *o = &option_list[i];
		if (o->text_value != nullptr)
			std::fprintf(fp, "option %s = \"%s\"\n", o->name, *o->text_value);
		else
			std::fprintf(fp, "option %s = %d\n", o->name, *o->int_value);
	}
	std::fclose(fp);
	(void) chmod(path, 0600);
}

// Cuts the next command off the front and returns it as a new string. With ';' as line_sep,
// "step;next" of length 9 gives "step" and leaves length 4, then gives "next", then nullptr. The
// length bounds the search, not a terminating null.
char *read_commands_string(const char *)
{
	if (commands_string == nullptr)
		return nullptr;
	char *p = static_cast<char *>(std::memchr(commands_string, line_sep, (size_t) commands_string_len));
	char *line;
	if (p == nullptr) {
		line = estrdup(commands_string, (size_t) commands_string_len);
		commands_string = nullptr;
		commands_string_len = 0;
	} else {
		size_t n = (size_t) (p - commands_string);
		line = estrdup(commands_string, n);
		commands_string_len -= (int) n + 1;
		commands_string = p + 1;
	}
	return line;
}

/* ------------------------------------------------------------------ */
/* Paging output                                                       */

static void prompt_continue(FILE *fp)
{
	// The user is asked only if fp is a terminal and input comes from descriptor 0. Otherwise the
	// count just starts again and output goes on.
	if (os_isatty(fileno(fp)) && input_fd == 0) {
		if (prompt_yes_no(N_("\t------[Enter] to continue or q [Enter] to quit------"), _("q")[0], false, fp))
			siglongjmp(pager_quit_tag, 1);
	}
	pager_lines_printed = 0;
}

// Text that does not end in a newline stays in the static buffer, and the call that completes the
// line writes it all. This lets a line be built from several calls and still be counted as a
// whole.
int gprintf(FILE *fp, const char *format, ...)
{
	static char *buf;
	static size_t buflen, bl;

	if (buf == nullptr) {
		buflen = 512;
		buf = static_cast<char *>(emalloc(buflen + 2, "gprintf", "buf"));
	} else if (buflen - bl < 256) {
		buflen += 512;
		buf = static_cast<char *>(erealloc(buf, buflen + 2, "gprintf", "buf"));
	}
	int nchar;
	for (;;) {
		// vsnprintf uses up args, so each retry with a larger buffer has to start the list again.
		va_list args;
		va_start(args, format);
		nchar = std::vsnprintf(buf + bl, buflen - bl, format, args);
		va_end(args);
		// Nothing was added, and with an empty buffer the look at buf[bl - 1] below would read
		// before its start.
		if (nchar == 0)
			return 0;
		if (nchar > 0 && (size_t) nchar < buflen - bl)
			break;
		buflen *= 2;
		buf = static_cast<char *>(erealloc(buf, buflen + 2, "gprintf", "buf"));
	}
	bl += (size_t) nchar;
	if (buf[bl - 1] != '\n')
		return nchar;
	size_t total = bl;
	// Emptied before writing, because a quit in prompt_continue leaves by a jump and would
	// otherwise keep this text for the next call.
	bl = 0;
	char *p = buf;
	char *end = buf + total;
	while (p < end) {
		char *nl = static_cast<char *>(std::memchr(p, '\n', (size_t) (end - p)));
		size_t len = (size_t) (nl - p);
		// A line wider than the screen takes several rows and is counted that way: 200 characters
		// at a width of 80 are written as 80, 80 and 40.
		while (len > (size_t) screen_width) {
			if (pager_lines_printed == screen_height - 2)
				prompt_continue(fp);
			if (std::fwrite(p, 1, (size_t) screen_width, fp) != (size_t) screen_width)
				return -1;
			p += screen_width;
			len -= (size_t) screen_width;
			if (++pager_lines_printed == screen_height - 1)
				prompt_continue(fp);
		}
		if (std::fwrite(p, 1, len + 1, fp) != len + 1)
			return -1;
		p = nl + 1;
		if (++pager_lines_printed == screen_height - 1)
			prompt_continue(fp);
	}
	return nchar;
}

} // namespace vesk
