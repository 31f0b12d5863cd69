// Program sources: the source list, duplicate and conflict checks, the
// buffer the scanner reads from, @include and @load, and the switch from
// one source to the next.
#include "awkgram.hpp"
#include "frontend/frontend.h"
#include "values/values.h"
#include "io/io.h"

namespace vesk {

void (*load_ext_hook)(const char *lib_path);

SourceFile *sourcefile;
char *lexptr_begin;
char *lexptr;
char *lexend;
char *lexeme;
int lexeme_line;
char *thisline;
bool lexeof;
bool eof_warned;

using ReadFn = ssize_t (*)(int fd, void *buf, size_t count);
using CloseFn = int (*)(int fd);
static ReadFn src_read_func;
static CloseFn src_close_func;

static ssize_t read_one_line(int fd, void *dst, size_t size);
static int one_line_close(int fd);

static const char *errtext(int e)
{
	return e != 0 ? os_strerror(e) : _("reason unknown");
}

/* The line of an @include/@load being handled: the scanner has already
 * counted the line end when the parser read the newline after the name. */
static int include_line()
{
	int line = sourceline;
	if (line > 1 && lasttok == TK_NEWLINE)
		line--;
	return line;
}

static SourceFile *do_add_srcfile(int stype, const char *src, char *path, SourceFile *thisfile)
{
	SourceFile *s = static_cast<SourceFile *>(ezalloc(sizeof(SourceFile), "do_add_srcfile", "s"));
	s->src = estrdup(src, std::strlen(src));
	s->fullpath = path;
	s->kind = stype;
	s->fd = -1;
	s->next = thisfile;
	s->prev = thisfile->prev;
	thisfile->prev->next = s;
	thisfile->prev = s;
	return s;
}

SourceFile *add_srcfile(int stype, char *src, SourceFile *thisfile, bool *already_included, int *errcode)
{
	if (already_included != nullptr)
		*already_included = false;
	if (errcode != nullptr)
		*errcode = 0;
	if (stype == SOURCE_TEXT || stype == SOURCE_STDIN)
		return do_add_srcfile(stype, src, nullptr, thisfile);

	struct stat sbuf;
	int errno_val = 0;
	std::memset(&sbuf, 0, sizeof(sbuf));
	char *path = find_source(src, &sbuf, &errno_val, stype == SOURCE_LIBRARY);
	if (path == nullptr) {
		if (errcode != nullptr) {
			*errcode = errno_val;
			return nullptr;
		}
		if (stype == SOURCE_LIBRARY)
			fatal(_("can't open shared library `%s' for reading (%s)"), src, errtext(errno_val));
		fatal(_("can't open source file `%s' for reading (%s)"), src, errtext(errno_val));
	}

	for (SourceFile *s = srcfiles->next; s != srcfiles; s = s->next) {
		if (s->kind != SOURCE_FILE && s->kind != SOURCE_INCLUDE && s->kind != SOURCE_LIBRARY)
			continue;
		if (!files_are_same(path, s))
			continue;
		if (stype == SOURCE_FILE) {
			if (s->kind == SOURCE_INCLUDE)
				fatal(_("can't include `%s' and use it as a program file"), src);
			break;	/* the same program file twice is read twice */
		}
		if (stype == SOURCE_INCLUDE && s->kind == SOURCE_FILE) {
			sourceline = include_line();
			fatal(_("can't include `%s' and use it as a program file"), src);
		}

		/* a duplicate include or library */
		if (do_lint()) {
			int line = include_line();
			if (stype == SOURCE_LIBRARY)
				lintwarn_ln(line, _("already loaded shared library `%s'"), src);
			else
				lintwarn_ln(line, _("already included source file `%s'"), src);
		}
		std::free(path);
		if (already_included != nullptr)
			*already_included = true;
		return nullptr;
	}

	SourceFile *s = do_add_srcfile(stype, src, path, thisfile);
	s->stat = sbuf;
	s->mtime = sbuf.st_mtime;
	return s;
}

void free_srcfile(SourceFile *thisfile)
{
	if (thisfile == nullptr)
		return;
	if (thisfile->next != nullptr && thisfile->prev != nullptr) {
		thisfile->prev->next = thisfile->next;
		thisfile->next->prev = thisfile->prev;
	}
	std::free(thisfile->src);
	std::free(thisfile->fullpath);
	std::free(thisfile->buf);
	std::free(thisfile->line_offsets);
	std::free(thisfile);
}

int include_source(Instruction *file)
{
	const char *src = lextok(file);
	bool already_included;
	int errcode;

	/* the caller chose the -f, -i and -e sources; the program text may not
	   reach any other file */
	if (do_sandbox()) {
		sourceline = file->line;
		fatal(_("@include is not allowed in sandbox mode"));
	}
	if (src == nullptr || *src == '\0') {
		if (do_lint())
			lintwarn_ln(file->line, _("empty filename after @include"));
		return 0;
	}
	SourceFile *s = add_srcfile(SOURCE_INCLUDE, lextok(file), sourcefile, &already_included, &errcode);
	if (s == nullptr) {
		if (already_included)
			return 0;
		error_ln(file->line, _("can't open source file `%s' for reading (%s)"), src, errtext(errcode));
		return -1;
	}

	/* suspend the includer; next_sourcefile resumes it */
	sourcefile->line_count = sourceline;
	sourcefile->lexptr = lexptr;
	sourcefile->lexend = lexend;
	sourcefile->lexptr_begin = lexptr_begin;
	sourcefile->lexeme = lexeme;
	sourcefile->lexeme_line = lexeme_line;
	sourcefile->lasttok = lasttok;

	sourcefile = s;
	lexptr = nullptr;
	source = nullptr;
	sourceline = 0;
	lasttok = 0;
	lexeof = false;
	eof_warned = false;
	return 0;
}

int load_library(Instruction *file)
{
	const char *src = lextok(file);
	bool already_included;
	int errcode;

	if (src == nullptr || *src == '\0') {
		if (do_lint())
			lintwarn_ln(file->line, _("empty filename after @load"));
		return 0;
	}
	SourceFile *s = add_srcfile(SOURCE_LIBRARY, lextok(file), sourcefile, &already_included, &errcode);
	if (s == nullptr) {
		if (already_included)
			return 0;
		error_ln(file->line, _("can't open shared library `%s' for reading (%s)"), src, errtext(errcode));
		return -1;
	}
	load_ext_hook(s->fullpath);
	return 0;
}

/* Command-line text is scanned in place; at its end a copy of the last line
 * with a newline appended is scanned, so every source ends in a newline. */
static char *get_cmdline_buf()
{
	static bool warned_empty;
	SourceFile *s = sourcefile;

	if (s->bufsize == 0) {
		s->bufsize = std::strlen(s->src);
		lexeme = lexptr_begin = lexptr = s->src;
		lexend = s->src + s->bufsize;
		sourceline = lexeme_line = 1;
		if (s->bufsize == 0) {
			lexeof = true;
			if (do_lint() && !warned_empty) {
				warned_empty = true;
				lintfunc(_("empty program text on command line"));
			}
		}
		return lexptr;
	}

	if (s->buf != nullptr || s->src[s->bufsize - 1] == '\n') {
		lexeof = true;
		return lexptr;
	}

	/* copy the line in which the current token lies */
	char *start = lexeme;
	if (start < s->src || start > lexptr)
		start = lexptr;
	while (start > s->src && start[-1] != '\n')
		start--;
	size_t len = lexptr - start;
	size_t lexdist = lexptr - lexeme;
	if (lexdist > len)
		lexdist = len;
	char *copy = static_cast<char *>(emalloc(len + 2, "get_src_buf", "buf"));
	std::memcpy(copy, start, len);
	copy[len] = '\n';
	copy[len + 1] = '\0';
	thisline = lexptr_begin = copy;
	lexptr = copy + len;
	lexeme = lexptr - lexdist;
	lexend = lexptr + 1;
	s->buf = copy;
	return lexptr;
}

char *get_src_buf()
{
	static bool warned_empty_file;
	static bool first_open_read;	/* the next read is the first of a just-opened file */

	if (src_read_func == nullptr)
		src_read_func = std::getenv("AWKREADFUNC") != nullptr ? read_one_line : ::read;

	if (sourcefile == nullptr || sourcefile == srcfiles)
		return nullptr;

	if (sourcefile->kind == SOURCE_TEXT)
		return get_cmdline_buf();

	SourceFile *s = sourcefile;
	size_t kept = 0;

	if (s->fd < 0) {
		source = s->src;
		int fd = srcopen(s);
		if (fd < 0) {
			int e = errno;
			source = nullptr;
			error(_("can't open source file `%s' for reading (%s)"), s->src, os_strerror(e));
			errcount++;
			lexeof = true;
			return s->src;
		}
		s->fd = fd;
		struct stat sbuf;
		s->bufsize = optimal_bufsize(fd, &sbuf);
		if (s->bufsize < 128)
			s->bufsize = 128;
		s->buf = static_cast<char *>(emalloc(s->bufsize, "get_src_buf", "buf"));
		lexeme = lexptr_begin = lexptr = lexend = s->buf;
		sourceline = lexeme_line = 1;
		thisline = nullptr;
		first_open_read = true;
	} else {
		/* keep the line in progress, moved to the front of the buffer
		 * (offsets only: the buffer may move) */
		size_t endoff = lexptr - s->buf;
		size_t lexoff = lexeme != nullptr && lexeme >= s->buf && lexeme <= lexptr
			? static_cast<size_t>(lexeme - s->buf) : endoff;
		size_t startoff = lexoff;
		while (startoff > 0 && s->buf[startoff - 1] != '\n')
			startoff--;
		if (endoff <= startoff) {
			lexeme = lexptr = lexptr_begin = s->buf;
			thisline = nullptr;
		} else {
			size_t lexdist = endoff - lexoff;
			kept = endoff - startoff;
			if (kept > s->bufsize / 2) {
				s->bufsize *= 2;
				s->buf = static_cast<char *>(erealloc(s->buf, s->bufsize, "get_src_buf", "buf"));
			}
			std::memmove(s->buf, s->buf + startoff, kept);
			thisline = lexptr_begin = s->buf;
			lexptr = s->buf + kept;
			lexeme = lexptr - lexdist;
		}
		first_open_read = false;
	}

	ssize_t n = src_read_func(s->fd, lexptr, s->bufsize - kept);
	if (n < 0) {
		error(_("can't read sourcefile `%s' (%s)"), source, os_strerror(errno));
		errcount++;
		lexeof = true;
		lexend = lexptr;
	} else if (n == 0) {
		lexeof = true;
		lexend = lexptr;
		if (first_open_read && do_lint() && !warned_empty_file) {
			warned_empty_file = true;
			int save = sourceline;
			sourceline = 0;
			lintfunc(_("source file `%s' is empty"), source);
			sourceline = save;
		}
	} else
		lexend = lexptr + n;
	first_open_read = false;
	return s->buf;
}

void next_sourcefile()
{
	if (src_close_func == nullptr)
		src_close_func = std::getenv("AWKREADFUNC") != nullptr ? one_line_close : ::close;

	lexeof = false;
	eof_warned = false;
	if (sourcefile == nullptr || sourcefile == srcfiles)
		return;
	sourcefile->line_count = sourceline;
	if (sourcefile->fd >= 0) {
		if (sourcefile->fd != fileno(stdin))
			(void) src_close_func(sourcefile->fd);
		sourcefile->fd = -1;
	}
	if (sourcefile->buf != nullptr) {
		std::free(sourcefile->buf);
		sourcefile->buf = nullptr;
	}
	/* an ended source is no longer suspended */
	sourcefile->lexptr_begin = nullptr;
	/* the kept line may have lain in the buffer just freed */
	thisline = nullptr;

	do
		sourcefile = sourcefile->next;
	while (sourcefile != srcfiles && sourcefile->kind == SOURCE_LIBRARY);
	if (sourcefile == srcfiles)
		return;

	if (sourcefile->lexptr_begin != nullptr) {
		lexptr = sourcefile->lexptr;
		lexend = sourcefile->lexend;
		lasttok = sourcefile->lasttok;
		lexptr_begin = sourcefile->lexptr_begin;
		lexeme = sourcefile->lexeme;
		lexeme_line = sourcefile->lexeme_line;
		sourceline = sourcefile->line_count;
		/* command-line text has no name in diagnostics */
		source = sourcefile->kind == SOURCE_TEXT ? nullptr : sourcefile->src;
	} else {
		lexptr = nullptr;
		sourceline = 0;
		source = nullptr;
		lasttok = 0;
	}
}

/* A debugging aid: feeds the scanner one line per read. */
static FILE *one_line_fp;

static ssize_t read_one_line(int fd, void *dst, size_t size)
{
	char buf[1024];

	if (one_line_fp == nullptr) {
		one_line_fp = fdopen(fd, "r");
		if (one_line_fp == nullptr) {
			std::fprintf(stderr, "ugh. fdopen: %s\n", os_strerror(errno));
			vesk_exit(1);
		}
	}
	/* never more than the space offered; the rest of a line comes next time */
	size_t room = size < sizeof(buf) - 1 ? size : sizeof(buf) - 1;
	if (room == 0)
		return 0;
	if (std::fgets(buf, static_cast<int>(room + 1), one_line_fp) == nullptr)
		return 0;
	size_t len = std::strlen(buf);
	std::memcpy(dst, buf, len);
	return static_cast<ssize_t>(len);
}

static int one_line_close(int fd)
{
	if (one_line_fp == nullptr || fd != fileno(one_line_fp))
		fatal("debugging read/close screwed up!");
	int ret = std::fclose(one_line_fp);
	one_line_fp = nullptr;
	return ret;
}

} // namespace vesk
