// A text written as a string or regexp literal, escapes and all: for the
// pretty-printer, the debugger, variable dumps and the message template.
#include "awk.h"
#include "values/values.h"

namespace vesk {

/* Quote in_str[0 .. len) with delim; a slash delimiter leaves slashes and
 * backslashes alone, as in a regexp constant. */
static char *quote_text(const char *in_str, size_t len, int delim, size_t *outlen)
{
	size_t size = len + 5;
	char *obuf = static_cast<char *>(emalloc(size, "pp_string", "obuf"));
	size_t ofs = 0;

	obuf[ofs++] = (char) delim;
	for (size_t i = 0; i < len; i++) {
		/* the longest piece is four bytes; keep room for delim and NUL */
		if (ofs + 6 > size) {
			size *= 2;
			obuf = static_cast<char *>(erealloc(obuf, size, "pp_string", "obuf"));
		}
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
			obuf[ofs++] = '\\';
			obuf[ofs++] = (char) c;
		} else if (esc != 0) {
			obuf[ofs++] = '\\';
			obuf[ofs++] = esc;
		} else if (c == '\\' && delim != '/') {
			obuf[ofs++] = '\\';
			obuf[ofs++] = '\\';
		} else if (c < 0x20 || c > 0x7E) {
			/* not a printable ASCII character */
			obuf[ofs++] = '\\';
			obuf[ofs++] = (char) ('0' + ((c >> 6) & 07));
			obuf[ofs++] = (char) ('0' + ((c >> 3) & 07));
			obuf[ofs++] = (char) ('0' + (c & 07));
		} else
			obuf[ofs++] = (char) c;
	}
	obuf[ofs++] = (char) delim;
	obuf[ofs] = '\0';
	*outlen = ofs;
	return obuf;
}

char *pp_string(const char *in_str, size_t len, int delim)
{
	size_t outlen;
	return quote_text(in_str, len, delim, &outlen);
}

void pp_string_fp(int (*print_func)(FILE *, const char *, ...), FILE *fp, const char *in_str,
		  size_t len, int delim, bool breaklines)
{
	constexpr int BREAKPOINT = 70;
	size_t slen;
	char *s = quote_text(in_str, len, delim, &slen);

	/* counted from 1 with the opening delimiter: the first piece holds
	 * 69 characters, every later one 70 */
	int count = 0;
	for (size_t i = 0; i < slen; i++) {
		if (breaklines && ++count >= BREAKPOINT) {
			print_func(fp, "%c\n%c", delim, delim);
			count = 0;
		}
		print_func(fp, "%c", s[i]);
	}
	std::free(s);
}

} // namespace vesk
