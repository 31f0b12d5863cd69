// The stack of command sources, the plain line reader, the debugger's
// error messages and the source command.
#include "debug/debug.h"
#include "values/values.h"
#include <fcntl.h>

namespace vesk {

// Debugger input is read from whichever source is on top of a linked stack. The variables
// input_fd, input_from_tty and read_a_line mirror that top entry, so a push or a pop has to change
// them together with cmd_src. The source command opens a file, pushes it with g_readline as its
// reader and then names the entry, which is how in_cmd_src can tell that a file is already being
// read.
CommandSource *cmd_src;
int input_fd;
bool input_from_tty;
LineReader read_a_line;

void vd_error(const char *mesg, va_list args)
{
	std::fprintf(out_fp, "%s", _("error: "));
	std::vfprintf(out_fp, mesg, args);
	std::fprintf(out_fp, "\n");
}

void d_error(const char *mesg, ...)
{
	va_list args;
	va_start(args, mesg);
	vd_error(mesg, args);
	va_end(args);
}

/* ------------------------------------------------------------------ */
/* Command sources                                                     */

void push_cmd_src(int fd, bool from_terminal, LineReader reader, int (*closer)(int), int kind,
		  int eof_policy)
{
	CommandSource *cs = static_cast<CommandSource *>(ezalloc(sizeof(CommandSource), "push_cmd_src", "cs"));
	cs->fd = fd;
	cs->from_terminal = from_terminal ? 1 : 0;
	cs->reader = reader;
	cs->closer = closer;
	cs->kind = kind;
	cs->eof_policy = eof_policy;
	cs->name = nullptr;
	cs->next = cmd_src;
	cmd_src = cs;
	input_fd = fd;
	input_from_tty = from_terminal;
	read_a_line = reader;
}

int pop_cmd_src()
{
	// The bottom source stays for good: with one entry left the answer is -1 and the mirrors keep
	// their values.
	if (cmd_src == nullptr || cmd_src->next == nullptr)
		return -1;
	CommandSource *cs = cmd_src;
	cmd_src = cs->next;
	if (cs->closer != nullptr && cs->fd != -1)
		(void) cs->closer(cs->fd);
	std::free(cs->name);
	std::free(cs);
	input_fd = cmd_src->fd;
	input_from_tty = cmd_src->from_terminal != 0;
	read_a_line = cmd_src->reader;
	return 0;
}

bool in_cmd_src(const char *name)
{
	for (CommandSource *cs = cmd_src; cs != nullptr; cs = cs->next)
		if (cs->name != nullptr && std::strcmp(cs->name, name) == 0)
			return true;
	return false;
}

int get_eof_status()
{
	return cmd_src == nullptr ? EOF_EXIT : cmd_src->eof_policy;
}

int open_readfd(const char *path)
{
	int fd = open(path, O_RDONLY);
	if (fd == -1)
		return -1;
	// Opening a directory read-only succeeds, so it is caught here. errno is set after close,
	// which could change it.
	if (os_isdir(fd)) {
		(void) close(fd);
		errno = EISDIR;
		return -1;
	}
	return fd;
}

char *g_readline(const char *prompt)
{
	if (input_from_tty && prompt != nullptr && *prompt != '\0')
		std::fprintf(out_fp, "%s", prompt);
	size_t cap = 100, n = 0;
	char *line = static_cast<char *>(emalloc(cap + 1, "g_readline", "line"));
	for (;;) {
		char ch;
		// Reading one byte at a time leaves everything after the newline in the descriptor for the
		// next reader.
		ssize_t r = read(input_fd, &ch, 1);
		if (r == -1) {
			if (errno == EINTR)
				continue;
			std::free(line);
			return nullptr;
		}
		if (r == 0) {
			// End of input after some text still yields that text as a last line; with no text the
			// result is null, as for a read error.
			if (n == 0) {
				std::free(line);
				return nullptr;
			}
			break;
		}
		if (ch == '\n') {
			if (n > 0 && line[n - 1] == '\r')
				n--;
			break;
		}
		// The buffer holds cap + 1 bytes, so the final NUL always fits: 101 bytes grow to 201.
		if (n == cap) {
			line = static_cast<char *>(erealloc(line, 2 * cap + 1, "g_readline", "line"));
			cap *= 2;
		}
		line[n++] = ch;
	}
	line[n] = '\0';
	return line;
}

int do_source(CommandArg *arg, int)
{
	if (arg == nullptr || arg->type != ARG_STRING)
		return 0;
	const char *name = arg->a_string;
	int fd = open_readfd(name);
	if (fd == -1) {
		d_error(_("can't open source file `%s' for reading (%s)"), name, os_strerror(errno));
		return 0;
	}
	push_cmd_src(fd, false, g_readline, close, D_source, EOF_POP);
	// The name belongs to the entry just pushed, so this must follow push_cmd_src.
	cmd_src->name = estrdup(name, std::strlen(name));
	return 0;
}

} // namespace vesk
