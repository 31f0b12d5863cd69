// Pretty-printer and profiler. For now only the string quoting used by the
// message template and the variable dump, the profile file and the dump
// signals; the program printer itself is still a placeholder.
#include "awk.h"

namespace vesk {

static FILE *prof_fp = nullptr;	/* pretty-print and profile output */

void set_prof_file(const char *file)
{
	/* -p and -o may both be given: the later file wins */
	if (prof_fp != nullptr && prof_fp != stderr && prof_fp != stdout)
		std::fclose(prof_fp);
	prof_fp = std::fopen(file, "w");
	if (prof_fp == nullptr) {
		warning(_("could not open `%s' for writing: %s"), file, std::strerror(errno));
		warning(_("sending profile to standard error"));
		prof_fp = stderr;
	}
}

static void dump_and_exit(int signum)
{
	(void) signum;
	dump_prog(code_block);
	std::exit(1);
}

static void just_dump(int signum)
{
	(void) signum;
	dump_prog(code_block);
}

void init_profiling_signals()
{
	os_signal(SIGHUP, dump_and_exit);
	os_signal(SIGUSR1, just_dump);
}

/* Placeholder until the program printer exists: nothing is written. */
void dump_prog(Instruction *code)
{
	(void) code;
	if (prof_fp != nullptr)
		std::fflush(prof_fp);
}

/* Placeholder: the function is not printed; 0 lets the caller go on. */
int pp_func(Node *f, void *data)
{
	(void) f;
	(void) data;
	return 0;
}

/* Quote in_str[0 .. len) with delim; a slash delimiter leaves slashes and
 * backslashes alone, as in a regexp constant. */
static char *pp_string(const char *in_str, size_t len, int delim, size_t *outlen)
{
	/* worst case: every byte as a backslash and three octal digits */
	size_t size = len * 4 + 3;
	char *obuf = static_cast<char *>(emalloc(size, "pp_string", "obuf"));
	char *op = obuf;

	*op++ = (char) delim;
	for (size_t i = 0; i < len; i++) {
		unsigned char c = (unsigned char) in_str[i];
		char esc = 0;
		switch (c) {
		case '\a': esc = 'a'; break;
		case '\b': esc = 'b'; break;
		case '\f': esc = 'f'; break;
		case '\n': esc = 'n'; break;
		case '\r': esc = 'r'; break;
		case '\t': esc = 't'; break;
		case '\v': esc = 'v'; break;
		default: break;
		}
		if (c == (unsigned char) delim && delim != '/') {
			*op++ = '\\';
			*op++ = (char) c;
		} else if (esc != 0) {
			*op++ = '\\';
			*op++ = esc;
		} else if (c == '\\' && delim != '/') {
			*op++ = '\\';
			*op++ = '\\';
		} else if (c < 0x20 || c > 0x7E) {
			/* not a printable ASCII character */
			*op++ = '\\';
			*op++ = (char) ('0' + ((c >> 6) & 07));
			*op++ = (char) ('0' + ((c >> 3) & 07));
			*op++ = (char) ('0' + (c & 07));
		} else
			*op++ = (char) c;
	}
	*op++ = (char) delim;
	*op = '\0';
	*outlen = op - obuf;
	return obuf;
}

void pp_string_fp(int (*print_func)(FILE *, const char *, ...), FILE *fp, const char *in_str,
		  size_t len, int delim, bool breaklines)
{
	constexpr int BREAKPOINT = 70;
	size_t slen;
	char *s = pp_string(in_str, len, delim, &slen);

	int count = 0;
	for (size_t i = 0; i < slen; i++) {
		if (breaklines && count >= BREAKPOINT) {
			print_func(fp, "%c\n%c", delim, delim);
			count = 0;
		}
		print_func(fp, "%c", s[i]);
		count++;
	}
	std::free(s);
}

} // namespace vesk
