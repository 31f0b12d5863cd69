// Diagnostics in their one form, and the end of the process.
#include "awk.h"
#include "values/values.h"

#include <cctype>

namespace vesk {

// Builds every diagnostic with the same prefix, program name, then program source line, then input
// record position, and carries a fatal one through to the end of the process. The printf-style
// reporters all hand their arguments to err, which reads the shared position globals and, for a
// fatal message, calls vesk_exit. From there control either jumps back to fatal_tag or runs
// final_exit. signal_msg repeats the prefix by hand in a stack buffer, so a change to the layout
// in err has to be made there too.
void (*lintfunc)(const char *mesg, ...) = warning;

unsigned locale_pending;

void take_locale(unsigned which)
{
	// Only categories still pending are adopted, and their bits are cleared, so repeated calls do
	// not run setlocale again.
	which &= locale_pending;
	locale_pending &= ~which;
	if ((which & LOCALE_COLLATE) != 0)
		setlocale(LC_COLLATE, "");
	if ((which & LOCALE_MESSAGES) != 0)
		setlocale(LC_MESSAGES, "");
	if ((which & LOCALE_TIME) != 0)
		setlocale(LC_TIME, "");
}
const char *srcfile_for_msg;
int srcline_for_msg;
sigjmp_buf fatal_tag;
// May be true only while the frame that filled fatal_tag with sigsetjmp is still active, because
// vesk_exit jumps there on the strength of this flag alone.
bool fatal_tag_valid;

void set_loc(const char *file, int line)
{
	srcfile_for_msg = file;
	srcline_for_msg = line;
}

void err(bool isfatal, const char *s, const char *emsg, va_list argp)
{
	// Pushes out buffered program output first, so that it precedes the message when both streams
	// go to the same place.
	if (output_fp != nullptr)
		(void) std::fflush(output_fp);
	std::fprintf(stderr, "%s: ", myname != nullptr ? myname : "vesk");
	if (sourceline > 0) {
		if (source != nullptr)
			std::fprintf(stderr, "%s:", source);
		else
			std::fputs(_("cmd. line:"), stderr);
		std::fprintf(stderr, "%d: ", sourceline);
	}
	if (FNR > 0) {
		std::fputs("(", stderr);
		// stptr holds current text only while STRCUR is set, so a purely numeric value is left
		// out.
		if (FILENAME_node != nullptr && FILENAME_node->value != nullptr
		    && (FILENAME_node->value->flags & STRCUR) != 0)
			std::fprintf(stderr, "FILENAME=%.*s ", (int) FILENAME_node->value->stlength,
				     FILENAME_node->value->stptr);
		std::fprintf(stderr, "FNR=%ld) ", FNR);
	}
	std::fprintf(stderr, "%s", s);
	std::vfprintf(stderr, emsg, argp);
	std::fputs("\n", stderr);
	(void) std::fflush(stderr);
	if (isfatal)
		vesk_exit(2);
}

void msg(const char *mesg, ...)
{
	va_list args;
	va_start(args, mesg);
	err(false, "", mesg, args);
	va_end(args);
}

void warning(const char *mesg, ...)
{
	va_list args;
	va_start(args, mesg);
	err(false, _("warning: "), mesg, args);
	va_end(args);
}

void error(const char *mesg, ...)
{
	va_list args;
	va_start(args, mesg);
	err(false, _("error: "), mesg, args);
	va_end(args);
}

void r_fatal(const char *mesg, ...)
{
	va_list args;
	va_start(args, mesg);
	err(true, _("fatal: "), mesg, args);
	va_end(args);
	vesk_exit(2);	/* not reached */
}

/* a lint finding through the current lint mode, for callers that hold no va_list */
void lintwarn(const char *mesg, ...)
{
	va_list args;
	va_start(args, mesg);
	// The pointer doubles as the lint mode: when it holds r_fatal, a finding ends the run with
	// status 2.
	bool isfatal = lintfunc == static_cast<void (*)(const char *, ...)>(r_fatal);
	err(isfatal, isfatal ? _("fatal: ") : _("warning: "), mesg, args);
	va_end(args);
}

#ifndef VESK_SOURCE_ROOT
#define VESK_SOURCE_ROOT ""
#endif

/* A file's name within the project. __FILE__ is relative when the build
 * maps the source root away; otherwise strip the root, and as a last
 * resort keep what follows the last "/src/", or the base name. */
static const char *project_file(const char *file)
{
	static const char root[] = VESK_SOURCE_ROOT;
	const size_t rlen = sizeof root - 1;
	if (rlen > 0 && std::strncmp(file, root, rlen) == 0)
		return file + rlen;
	if (file[0] != '/')
		return file;
	const char *best = nullptr;
	// Restarting one byte further on finds the last match: "/a/src/b/src/x.cpp" yields
	// "src/x.cpp".
	for (const char *p = std::strstr(file, "/src/"); p != nullptr; p = std::strstr(p + 1, "/src/"))
		best = p + 1;
	if (best != nullptr)
		return best;
	const char *slash = std::strrchr(file, '/');
	// slash cannot be null, since only names starting with '/' get this far.
	return slash + 1;
}

void cant_happen_at(const char *file, int line)
{
	file = project_file(file);
	set_loc(file, line);
	r_fatal("internal error line %d, file: %s", line, file);
}

void vesk_exit(int status)
{
	if (fatal_tag_valid) {
		// The jump itself delivers just 1, so the status travels in exit_val.
		exit_val = status;
		siglongjmp(fatal_tag, 1);
	}
	final_exit(status);
}

void final_exit(int status)
{
	if (exit_hook != nullptr)
		exit_hook(status);
	std::exit(status);
}

void alloc_failed(const char *func, const char *what, size_t size)
{
	// Saved first, as evaluating the other arguments could change errno.
	int e = errno;
	r_fatal(_("%s: %s: can't allocate %ld bytes of memory (%s)"), func, what, (long) size, os_strerror(e));
}

char *estrdup(const char *str, size_t len)
{
	char *s = static_cast<char *>(emalloc(len + 1, "estrdup", "s"));
	std::memcpy(s, str, len);
	s[len] = '\0';
	return s;
}

long getenv_long(const char *name)
{
	const char *val = std::getenv(name);
	// Signs and leading blanks also give -1, while "12abc" gives 12.
	if (val == nullptr || !std::isdigit(static_cast<unsigned char>(*val)))
		return -1;
	long result = 0;
	for (; std::isdigit(static_cast<unsigned char>(*val)); val++) {
		/* huge values saturate instead of wrapping */
		int d = *val - '0';
		// Tested before multiplying. With a 64-bit long, 922337203685477580 may still take a 7,
		// but an 8 saturates.
		if (result > (LONG_MAX - d) / 10)
			return LONG_MAX;
		result = result * 10 + d;
	}
	return result;
}

/* ------------------------------------------------------------------ */
/* Async-signal-safe diagnostic: no stdio, no allocation.               */

static size_t put_text(char *buf, size_t pos, size_t size, const char *text)
{
	// Stops one byte short of size, which keeps room for the newline signal_msg appends even to a
	// truncated message.
	while (text != nullptr && *text != '\0' && pos + 1 < size)
		buf[pos++] = *text++;
	return pos;
}

static size_t put_long(char *buf, size_t pos, size_t size, long v)
{
	char digits[24];
	int n = 0;
	// Negated as unsigned, because -LONG_MIN does not fit in a long.
	unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
	do {
		// Digits come out lowest first, 305 as 5, 0, 3, so the copy below runs backwards.
		digits[n++] = static_cast<char>('0' + u % 10);
		u /= 10;
	} while (u != 0);
	if (v < 0 && pos + 1 < size)
		buf[pos++] = '-';
	while (n > 0 && pos + 1 < size)
		buf[pos++] = digits[--n];
	return pos;
}

void signal_msg(const char *text)
{
	char buf[1024];
	size_t pos = 0;
	pos = put_text(buf, pos, sizeof(buf), myname != nullptr ? myname : "vesk");
	pos = put_text(buf, pos, sizeof(buf), ": ");
	if (sourceline > 0) {
		pos = put_text(buf, pos, sizeof(buf), source != nullptr ? source : "cmd. line");
		pos = put_text(buf, pos, sizeof(buf), ":");
		pos = put_long(buf, pos, sizeof(buf), sourceline);
		pos = put_text(buf, pos, sizeof(buf), ": ");
	}
	if (FNR > 0) {
		pos = put_text(buf, pos, sizeof(buf), "(");
		if (FILENAME_node != nullptr && FILENAME_node->value != nullptr
		    && (FILENAME_node->value->flags & STRCUR) != 0) {
			pos = put_text(buf, pos, sizeof(buf), "FILENAME=");
			pos = put_text(buf, pos, sizeof(buf), FILENAME_node->value->stptr);
			pos = put_text(buf, pos, sizeof(buf), " ");
		}
		pos = put_text(buf, pos, sizeof(buf), "FNR=");
		pos = put_long(buf, pos, sizeof(buf), FNR);
		pos = put_text(buf, pos, sizeof(buf), ") ");
	}
	pos = put_text(buf, pos, sizeof(buf), text);
	buf[pos++] = '\n';
	const char *p = buf;
	while (pos > 0) {
		// write may take only part of the buffer or be interrupted; the loop continues with the
		// rest and gives up on other errors.
		ssize_t w = ::write(2, p, pos);
		if (w <= 0) {
			if (w < 0 && errno == EINTR)
				continue;
			break;
		}
		p += w;
		pos -= static_cast<size_t>(w);
	}
}

} // namespace vesk
