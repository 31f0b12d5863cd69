// Values: making, sharing and releasing nodes; number <-> string
// conversion; escape sequences; wide-character forms.
#include "awk.h"
#include "values/array.h"
#include "regex/regex.h"
#include "values/values.h"

#include <cctype>
#include <langinfo.h>
#include <cmath>
#include <cwctype>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <limits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vesk {

FreeListHead nextfree[3] = {
	{ 0, nullptr },
	{ sizeof(Node), nullptr },
	{ sizeof(Bucket), nullptr },
};

Node *Nnull_string;

Node *(*make_number)(double) = r_make_number;
Node *(*str2number)(Node *) = r_force_number;
Node *(*format_val)(const char *, int, Node *) = r_format_val;
int (*cmp_numbers)(const Node *, const Node *) = cmp_awknums;

bool btowc_cache_valid;
wint_t btowc_cache[256];

/* ------------------------------------------------------------------ */
/* Free lists                                                          */

void *more_blocks(FreeListKind kind)
{
	const size_t size = nextfree[kind].record_size;
	char *block = static_cast<char *>(std::malloc(100 * size));
	if (block == nullptr)
		alloc_failed("more_blocks", "freep", 100 * size);
#ifdef VESK_NO_FREELIST
	/* reached only when a single allocation failed: hand out one record */
	return block;
#else
	/* chain records 2..100 in address order; the first goes to the caller */
	for (int i = 1; i < 100; i++) {
		char *rec = block + i * size;
		void *next = i < 99 ? block + (i + 1) * size : nullptr;
		if (kind == FREE_NODES)
			reinterpret_cast<Node *>(rec)->free_link = static_cast<Node *>(next);
		else
			reinterpret_cast<Bucket *>(rec)->free_link = static_cast<Bucket *>(next);
	}
	nextfree[kind].first_free = block + size;
	return block;
#endif
}

/* ------------------------------------------------------------------ */
/* Small texts                                                         */

/* Short texts come and go with every field, key and piece of text; the
 * blocks of those that go are kept, by size as the allocator makes them
 * (24, 40, 56 ... bytes), for the next ones, which skips the allocator's
 * checks on every free. A block joins the list of the largest size it
 * holds, as the allocator tells, whoever made it. */
#if defined(__GLIBC__) && !defined(VESK_NO_FREELIST)
constexpr size_t TEXT_MIN = 24, TEXT_STEP = 16;
constexpr size_t TEXT_CLASSES = 15;	/* up to 248 bytes */
constexpr int TEXT_KEEP = 32;	/* blocks kept of each size */
static void *kept_texts[TEXT_CLASSES];
static int kept_count[TEXT_CLASSES];

char *text_block(size_t size)
{
	if (size <= TEXT_MIN + TEXT_STEP * (TEXT_CLASSES - 1)) {
		size_t c = size <= TEXT_MIN ? 0 : (size - TEXT_MIN + TEXT_STEP - 1) / TEXT_STEP;
		if (kept_texts[c] != nullptr) {
			char *p = static_cast<char *>(kept_texts[c]);
			std::memcpy(&kept_texts[c], p, sizeof(void *));
			kept_count[c]--;
			return p;
		}
		size = TEXT_MIN + c * TEXT_STEP;	/* what the allocator gives anyway */
	}
	return static_cast<char *>(emalloc(size, "make_str_node", "r->stptr"));
}

static inline void free_text(char *p)
{
	size_t usable = malloc_usable_size(p);
	if (usable >= TEXT_MIN) {
		size_t c = (usable - TEXT_MIN) / TEXT_STEP;
		if (c < TEXT_CLASSES && kept_count[c] < TEXT_KEEP) {
			std::memcpy(p, &kept_texts[c], sizeof(void *));
			kept_texts[c] = p;
			kept_count[c]++;
			return;
		}
	}
	std::free(p);
}
#else
char *text_block(size_t size)
{
	return static_cast<char *>(emalloc(size, "make_str_node", "r->stptr"));
}

static inline void free_text(char *p) { std::free(p); }
#endif

/* ------------------------------------------------------------------ */
/* Constructors and reference counting                                 */

Node *make_str_node(const char *s, size_t len, int options)
{
	Node *r = getnode();
	std::memset(r, 0, sizeof(Node));
	r->type = Node_val;
	r->num = 0;
	r->flags = MALLOC | STRING | STRCUR;
	r->refcount = 1;
	r->stfmt = -1;
	r->wstptr = nullptr;
	r->wstlength = 0;

	if ((options & ADOPT_BUFFER) != 0)
		r->stptr = const_cast<char *>(s);
	else {
		r->stptr = text_block(len + 2);
		if (len > 0)
			std::memcpy(r->stptr, s, len);
	}
	r->stptr[len] = '\0';

	if ((options & SCAN_ESCAPES) != 0) {
		char *dest = r->stptr;
		const char *pf = r->stptr;
		const char *end = r->stptr + len;
		mbstate_t state;
		std::memset(&state, 0, sizeof(state));
		while (pf < end) {
			if (vesk_mb_cur_max > 1) {
				size_t mblen = std::mbrlen(pf, end - pf, &state);
				if (mblen == (size_t) -1 || mblen == (size_t) -2)
					std::memset(&state, 0, sizeof(state));
				else if (mblen > 1) {
					while (mblen-- > 0)
						*dest++ = *pf++;
					continue;
				}
			}
			char c = *pf++;
			if (c == '\\') {
				int ch = parse_escape(&pf);
				if (ch < 0) {
					if (do_lint())
						lintfunc(_("backslash at end of string"));
					*dest++ = '\\';
				} else
					*dest++ = static_cast<char>(ch);
			} else
				*dest++ = c;
		}
		len = dest - r->stptr;
		r->stptr = static_cast<char *>(erealloc(r->stptr, len + 1, "make_str_node", "r->stptr"));
		r->stptr[len] = '\0';
	}
	r->stlength = len;
	return r;
}

/* r gets the text s as make_string would have made it. r is a counted
 * value nobody else holds; its own text buffer is kept when the new text
 * fits it and leaves little of it unused. */
void refill_str_node(Node *r, const char *s, size_t len)
{
	char *p;
	if ((r->flags & STRCUR) != 0 && r->stptr != nullptr) {
		p = r->stptr;
		/* the buffer holds at least the old text and two bytes */
		if (len > r->stlength || r->stlength - len > 64) {
#if defined(__GLIBC__) && !defined(VESK_NO_FREELIST)
			/* every block the allocator gives holds TEXT_MIN bytes */
			size_t room = len + 2 <= TEXT_MIN ? TEXT_MIN : malloc_usable_size(p);
#elif defined(__GLIBC__)
			size_t room = malloc_usable_size(p);
#else
			size_t room = r->stlength + 2;
#endif
			if (len + 2 > room || room - (len + 2) > 64)
				p = static_cast<char *>(erealloc(p, len + 2, "refill_str_node", "r->stptr"));
		}
	} else
		p = static_cast<char *>(emalloc(len + 2, "refill_str_node", "r->stptr"));
	free_wstr(r);
	copy_short(p, s, len);
	p[len] = '\0';
	r->num = 0;
	r->stptr = p;
	r->stlength = len;
	r->stfmt = -1;
	r->wstptr = nullptr;
	r->wstlength = 0;
	r->word8 = nullptr;
	r->flags = MALLOC | STRING | STRCUR;
}

Node *r_make_number(double x)
{
	return new_number(x);
}

Node *r_dupnode(Node *n)
{
	Node *r = getnode();
	*r = *n;
	r->flags &= ~FIELD;
	r->flags |= MALLOC;
	r->refcount = 1;
	r->wstptr = nullptr;
	r->wstlength = 0;
	if ((n->flags & STRCUR) != 0) {
		r->stptr = text_block(n->stlength + 2);
		std::memcpy(r->stptr, n->stptr, n->stlength);
		r->stptr[n->stlength] = '\0';
		if ((n->flags & WSTRCUR) != 0) {
			r->wstptr = static_cast<wchar_t *>(emalloc(sizeof(wchar_t) * (n->wstlength + 2),
								   "r_dupnode", "r->wstptr"));
			std::memcpy(r->wstptr, n->wstptr, n->wstlength * sizeof(wchar_t));
			r->wstptr[n->wstlength] = L'\0';
			r->wstlength = n->wstlength;
		}
	} else {
		r->flags &= ~(WSTRCUR | ASCII_ONLY);
	}
	return r;
}

void r_unref(Node *n)
{
	if ((n->flags & (MALLOC | STRCUR)) == (MALLOC | STRCUR))
		free_text(n->stptr);
	/* the node goes: its marks need no clearing */
	if ((n->flags & WSTRCUR) != 0)
		std::free(n->wstptr);
	freenode(n);
}

/* ------------------------------------------------------------------ */
/* Number helpers                                                      */

long double_to_long(double d)
{
	/* 2^63 is exact as a double; a raw cast beyond it is undefined */
	constexpr double two63 = 9223372036854775808.0;
	if (std::isnan(d) || d >= two63)
		return LONG_MAX;
	if (d <= -two63)
		return LONG_MIN;
	return static_cast<long>(d);
}

int double_to_status(double d)
{
	return static_cast<int>(double_to_long(d));
}

size_t format_nonfinite(double val, char *buf, size_t size)
{
	const char *text;
	if (std::isnan(val))
		text = std::signbit(val) ? "-nan" : "+nan";
	else
		text = val < 0 ? "-inf" : "+inf";
	if (size > 0) {
		std::strncpy(buf, text, size - 1);
		buf[size - 1] = '\0';
	}
	return 4;
}

bool is_ieee_magic_val(const char *val)
{
	/* the caller has checked for a length of exactly 4 */
	if (val[0] != '+' && val[0] != '-')
		return false;
	char a = static_cast<char>(std::tolower(static_cast<unsigned char>(val[1])));
	char b = static_cast<char>(std::tolower(static_cast<unsigned char>(val[2])));
	char c = static_cast<char>(std::tolower(static_cast<unsigned char>(val[3])));
	return (a == 'i' && b == 'n' && c == 'f') || (a == 'n' && b == 'a' && c == 'n');
}

double get_ieee_magic_val(const char *val)
{
	/* built here, not by strtod: its NaN sign differs between platforms */
	static bool first = true;
	static double inf, nan;
	if (first) {
		inf = std::numeric_limits<double>::infinity();
		nan = std::numeric_limits<double>::quiet_NaN();
		first = false;
	}
	double v = (val[1] == 'i' || val[1] == 'I') ? inf : nan;
	return std::copysign(v, val[0] == '-' ? -1.0 : 1.0);
}

/* [sign] digits [. digits] whose digits make an integer of at most 2^53
 * and that has at most 22 digits after the point: both that integer and the
 * power of ten are exact doubles, and one division, rounded correctly, gives
 * what the C library's correctly rounded conversion gives. False for any
 * other text, and for a point the current numeric locale does not take. */
static bool exact_decimal(const char *p, const char *end, double *result)
{
	static const double pow10[] = {
		1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
		1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
	};
	bool negative = *p == '-';
	if (*p == '+' || *p == '-')
		p++;
	uint64_t m = 0;
	int ndigits = 0, frac = -1;
	for (; p < end; p++) {
		unsigned d = (unsigned char) *p - '0';
		if (d > 9) {
			if (*p != '.' || use_lc_numeric || frac >= 0)
				return false;
			frac = 0;
			continue;
		}
		if (++ndigits > 19)
			return false;
		m = m * 10 + d;
		if (frac >= 0)
			frac++;
	}
	if (m > (UINT64_C(1) << 53) || frac > 22)
		return false;
	double v = (double) m;
	if (frac > 0)
		v /= pow10[frac];
	*result = negative ? -v : v;
	return true;
}

/* the user's decimal point, or '.' when the numeric locale gives none */
static inline char decimal_point_char()
{
	return (loc.decimal_point != nullptr && loc.decimal_point[0] != '\0') ? loc.decimal_point[0] : '.';
}

double vesk_strtod(const char *s, char **endptr)
{
	/* Accept [sign] digits [point digits] [e [sign] digits] and nothing
	 * more: the C library's hexadecimal, "inf" and "nan(...)" forms are
	 * not numbers to AWK. */
	const char *p = s;
	/* '.' or the user's decimal point; strtod itself decides which one
	 * the current numeric locale takes, and where the number ends */
	char point = decimal_point_char();
	while (std::isspace(static_cast<unsigned char>(*p)))
		p++;
	const char *mant_start = p;
	if (*p == '+' || *p == '-')
		p++;
	bool digits = false;
	while (std::isdigit(static_cast<unsigned char>(*p))) {
		p++;
		digits = true;
	}
	if (*p == '.' || *p == point) {
		p++;
		while (std::isdigit(static_cast<unsigned char>(*p))) {
			p++;
			digits = true;
		}
	}
	const char *mant_end = p;
	if (!digits) {
		if (endptr != nullptr)
			*endptr = const_cast<char *>(s);
		return 0.0;
	}
	if (*p == 'e' || *p == 'E') {
		const char *q = p + 1;
		if (*q == '+' || *q == '-')
			q++;
		if (std::isdigit(static_cast<unsigned char>(*q))) {
			while (std::isdigit(static_cast<unsigned char>(*q)))
				q++;
			p = q;
		}
	}
	if (p == mant_end) {	/* no exponent */
		double d;
		if (exact_decimal(mant_start, mant_end, &d)) {
			if (endptr != nullptr)
				*endptr = const_cast<char *>(p);
			return d;
		}
	}
	size_t len = p - s;
	char small[64];
	char *copy = len < sizeof(small) ? small : static_cast<char *>(emalloc(len + 1, "vesk_strtod", "copy"));
	std::memcpy(copy, s, len);
	copy[len] = '\0';
	char *end;
	double d = std::strtod(copy, &end);
	if (endptr != nullptr)
		*endptr = const_cast<char *>(s) + (end - copy);
	if (copy != small)
		std::free(copy);
	return d;
}

int get_numbase(const char *s, bool use_locale)
{
	char point = use_locale ? decimal_point_char() : '.';
	if (s[0] != '0')
		return 10;
	if (s[1] == 'x' || s[1] == 'X')
		return 16;
	for (const char *p = s; *p != '\0'; p++) {
		if (*p == 'e' || *p == 'E' || *p == point)
			return 10;
		if (!std::isdigit(static_cast<unsigned char>(*p)))
			break;
	}
	if (!std::isdigit(static_cast<unsigned char>(s[1])) || s[1] == '8' || s[1] == '9')
		return 10;
	return 8;
}

Node *r_force_number(Node *n)
{
	if ((n->flags & NUMCUR) != 0)
		return n;
	n->num = 0.0;
	if (n->stlength == 0)
		return n;

	char *cp = n->stptr;
	char *cpend = n->stptr + n->stlength;
	if (!do_posix()) {
		if (std::isalpha(static_cast<unsigned char>(*cp)))
			return n;
		if (n->stlength == 4 && is_ieee_magic_val(n->stptr)) {
			n->flags &= ~MAYBE_NUM;
			n->flags |= NUMCUR | NUMBER;
			n->num = get_ieee_magic_val(n->stptr);
			return n;
		}
		/* a first byte no number starts with ("{", a quote): what the
		   scan below finds at once, without it */
		unsigned char c = static_cast<unsigned char>(*cp);
		if ((unsigned) (c - '0') > 9 && c != '+' && c != '-' && c != '.' && c != (unsigned char) decimal_point_char() &&
		    !std::isspace(c)) {
			n->flags &= ~MAYBE_NUM;
			if (n->stlength > 1)
				errno = 0;
			return n;
		}
	}
	while (cp < cpend && std::isspace(static_cast<unsigned char>(*cp)))
		cp++;
	if (cp == cpend)
		return n;
	if (!do_posix()) {
		if (std::isalpha(static_cast<unsigned char>(*cp)))
			return n;
		if (!do_non_decimal_data() && cpend - cp >= 2 && cp[0] == '0'
		    && (cp[1] == 'x' || cp[1] == 'X'))
			return n;
	}
	uint32_t newflags = 0;
	if ((n->flags & MAYBE_NUM) != 0) {
		newflags = NUMBER;
		n->flags &= ~MAYBE_NUM;
	}
	if (cpend - cp == 1) {
		if (std::isdigit(static_cast<unsigned char>(*cp))) {
			n->num = *cp - '0';
			n->flags |= NUMCUR | newflags;
			if (cp == n->stptr)
				n->flags |= NUMINT;
		}
		return n;
	}

	/* the text may lie inside a larger buffer (fields): end it for the scan */
	char save = *cpend;
	*cpend = '\0';
	char *ptr;
	errno = 0;
	if (do_non_decimal_data() && !do_traditional() && get_numbase(cp, true) != 10) {
		n->num = nondec2awknum(cp, cpend - cp);
		n->flags |= NUMCUR;
		ptr = cpend;
	} else {
		n->num = do_posix() ? std::strtod(cp, &ptr) : vesk_strtod(cp, &ptr);
		while (ptr < cpend && std::isspace(static_cast<unsigned char>(*ptr)))
			ptr++;
	}
	*cpend = save;

	if (errno == 0 && ptr == cpend)
		n->flags |= NUMCUR | newflags;
	else
		errno = 0;
	return n;
}

/* does this number format take its argument through %s? */
static bool format_uses_string(const char *fmt, size_t len)
{
	const char *end = fmt + len;
	for (const char *p = fmt; p < end; p++) {
		if (*p != '%')
			continue;
		p++;
		if (p < end && *p == '%')
			continue;
		while (p < end && std::strchr("-+ #0123456789.*'$", *p) != nullptr && *p != '\0')
			p++;
		if (p < end && *p == 's')
			return true;
		if (p >= end)
			break;
	}
	return false;
}

size_t integer_text(double x, char *buf)
{
	constexpr double two63 = 9223372036854775808.0;
	double val = std::trunc(x);
	if (!(val == x && val > -two63 && val < two63))
		return 0;
	long i = static_cast<long>(val);
	/* "%ld" by hand: digits from the end, then moved to the front */
	char tmp[24];
	char *e = tmp + sizeof(tmp);
	char *p = e;
	unsigned long u = i < 0 ? 0UL - (unsigned long) i : (unsigned long) i;
	do {
		*--p = (char) ('0' + u % 10);
		u /= 10;
	} while (u != 0);
	if (i < 0)
		*--p = '-';
	size_t len = (size_t) (e - p);
	std::memcpy(buf, p, len);
	buf[len] = '\0';
	return len;
}

Node *r_format_val(const char *format, int index, Node *n)
{
	char buf[32];
	size_t len = integer_text(n->num, buf);
	double val = std::trunc(n->num);

	if (len > 0) {
		n->stfmt = -1;
		if ((n->flags & INTIND) != 0) {
			n->flags &= ~(INTIND | NUMBER);
			n->flags |= STRING;
		}
		if ((n->flags & (MALLOC | STRCUR)) == (MALLOC | STRCUR))
			std::free(n->stptr);
		n->stptr = static_cast<char *>(emalloc(len + 2, "format_val", "s->stptr"));
		std::memcpy(n->stptr, buf, len + 1);
		n->stlength = len;
	} else {
		const char *fmt;
		size_t fmtlen;
		int stfmt;
		if (val != n->num) {	/* NaN too */
			if (format == nullptr)
				format = "%.6g";
			fmt = format;
			fmtlen = (index >= 0 && index < fmt_count) ? fmt_list[index].len : std::strlen(format);
			stfmt = index;
			/* a format that would ask this conversion for a string again */
			if (format_uses_string(fmt, fmtlen)) {
				fmt = "%.6g";
				fmtlen = 4;
			}
		} else {
			fmt = "%.0f";
			fmtlen = 4;
			stfmt = -1;
		}
		uint32_t oflags = n->flags;
		Node *dummy[2] = { nullptr, n };
		Node *r = format_hook(fmt, fmtlen, dummy, 2);
		if ((n->flags & (MALLOC | STRCUR)) == (MALLOC | STRCUR))
			std::free(n->stptr);
		n->flags = oflags;
		if (r == nullptr) {
			char buf[64];
			size_t len = std::isfinite(n->num)
				? std::snprintf(buf, sizeof(buf), "%.6g", n->num)
				: format_nonfinite(n->num, buf, sizeof(buf));
			r = make_string(buf, len);
		}
		n->stptr = r->stptr;
		n->stlength = r->stlength;
		n->stfmt = stfmt;
		/* the text now belongs to n */
		free_wstr(r);
		freenode(r);
	}
	n->flags |= STRCUR;
	free_wstr(n);
	return n;
}

int cmp_awknums(const Node *t1, const Node *t2)
{
	if (std::isnan(t1->num))
		return std::isnan(t2->num) ? 0 : 1;
	if (std::isnan(t2->num))
		return -1;
	if (t1->num == t2->num)
		return 0;
	return t1->num < t2->num ? -1 : 1;
}

/* ------------------------------------------------------------------ */
/* Escape sequences                                                    */

int parse_escape(const char **string_ptr)
{
	static bool warned[256];
	static bool warned_x_posix;
	int c = static_cast<unsigned char>(*(*string_ptr)++);

	if (do_lint_old()) {
		switch (c) {
		case 'a': case 'b': case 'f': case 'r':
			warning(_("old awk does not support the `\\%c' escape sequence"), c);
			break;
		default:
			break;
		}
	}

	switch (c) {
	case '\0':
		(*string_ptr)--;
		return -1;
	case '\n':
		return -2;
	case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
		int i = c - '0';
		for (int count = 1; count < 3; count++) {
			int d = static_cast<unsigned char>(**string_ptr);
			if (d < '0' || d > '7')
				break;
			(*string_ptr)++;
			i = i * 8 + (d - '0');
		}
		return i;
	}
	case 'a': return '\a';
	case 'b': return '\b';
	case 'f': return '\f';
	case 'n': return '\n';
	case 'r': return '\r';
	case 't': return '\t';
	case 'v': return '\v';
	case 'x': {
		if (do_lint() && !warned_x_posix) {
			warned_x_posix = true;
			lintfunc(_("POSIX does not allow `\\x' escapes"));
		}
		if (do_posix())
			return 'x';
		if (!std::isxdigit(static_cast<unsigned char>(**string_ptr))) {
			warning(_("no hex digits in `\\x' escape sequence"));
			return 'x';
		}
		const char *start = *string_ptr;
		uint32_t i = 0;
		int count = 0;
		for (;;) {
			int d = static_cast<unsigned char>(**string_ptr);
			if (!std::isxdigit(d))
				break;
			(*string_ptr)++;
			count++;
			if (std::isdigit(d))
				d -= '0';
			else
				d = std::tolower(d) - 'a' + 10;
			i = i * 16 + static_cast<uint32_t>(d);
		}
		if (do_lint() && count > 2)
			lintfunc(_("hex escape \\x%.*s of %d characters probably not interpreted the way you expect"),
				 count, start, count);
		return static_cast<int>(i);
	}
	case '\\':
	case '"':
		return c;
	default:
		if (!warned[c]) {
			warned[c] = true;
			warning(_("escape sequence `\\%c' treated as plain `%c'"), c, c);
		}
		return c;
	}
}

/* ------------------------------------------------------------------ */
/* Wide strings                                                        */

void init_btowc_cache()
{
	/* In a single-byte locale every byte is a character, also where the
	 * C library's C locale says otherwise for 0x80-0xFF. */
	bool single = MB_CUR_MAX == 1;
	const char *cs = nl_langinfo(CODESET);
	bool utf8 = !single && std::strcmp(cs, "UTF-8") == 0;
	if (utf8 || (single && std::strcmp(cs, "ANSI_X3.4-1968") == 0)) {
		/* what btowc gives in UTF-8 and in the C locale, without 256
		 * calls at start-up */
		for (int i = 0; i < 256; i++)
			btowc_cache[i] = i < 0x80 || !utf8 ? static_cast<wint_t>(i) : WEOF;
		btowc_cache_valid = true;
		return;
	}
	for (int i = 0; i < 256; i++) {
		wint_t w = std::btowc(i);
		if (w == WEOF && single)
			w = static_cast<wint_t>(i);
		btowc_cache[i] = w;
	}
	btowc_cache_valid = true;
}

Node *str2wstr(Node *n, size_t **ptr)
{
	static bool warned;

	if (n == Nnull_string || n == Null_field)
		return n;
	if ((n->flags & WSTRCUR) != 0) {
		if (ptr == nullptr)
			return n;
		r_free_wstr(n);
	}
	n->wstptr = static_cast<wchar_t *>(emalloc(sizeof(wchar_t) * (n->stlength + 2),
						   "str2wstr", "n->wstptr"));
	if (ptr != nullptr)
		*ptr = static_cast<size_t *>(ezalloc(sizeof(size_t) * n->stlength, "str2wstr", "*ptr"));

	const char *sp = n->stptr;
	size_t src_count = n->stlength;
	wchar_t *wsp = n->wstptr;
	mbstate_t mbs;
	std::memset(&mbs, 0, sizeof(mbs));
	size_t i = 0;	/* characters stored so far */
	while (src_count > 0) {
		wint_t bw = btowc_cache[static_cast<unsigned char>(*sp)];
		if (bw != WEOF) {
			*wsp++ = static_cast<wchar_t>(bw);
			if (ptr != nullptr)
				(*ptr)[sp - n->stptr] = i;
			sp++;
			src_count--;
			i++;
			continue;
		}
		wchar_t wc;
		size_t count = std::mbrtowc(&wc, sp, src_count, &mbs);
		if (count == (size_t) -1 || count == (size_t) -2) {
			/* the byte is kept as a character of its own */
			std::memset(&mbs, 0, sizeof(mbs));
			if (do_lint() && !warned) {
				warned = true;
				lintfunc(_("Invalid multibyte data detected. There may be a mismatch between your data and your locale."));
			}
			*wsp++ = static_cast<wchar_t>(raw_byte_wide(static_cast<unsigned char>(*sp)));
			if (ptr != nullptr)
				(*ptr)[sp - n->stptr] = i;
			sp++;
			src_count--;
			i++;
			continue;
		}
		if (count == 0) {
			count = 1;
			wc = L'\0';
		}
		*wsp++ = wc;
		if (ptr != nullptr)
			for (size_t k = 0; k < count; k++)
				(*ptr)[sp - n->stptr + k] = i;
		sp += count;
		src_count -= count;
		i++;
	}
	*wsp = L'\0';
	n->wstlength = wsp - n->wstptr;
	n->flags = (n->flags | WSTRCUR) & ~ASCII_ONLY;
	if (n->stlength - n->wstlength > 100)
		n->wstptr = static_cast<wchar_t *>(erealloc(n->wstptr, sizeof(wchar_t) * (n->wstlength + 2),
							    "str2wstr", "n->wstptr"));
	return n;
}

Node *wstr2str(Node *n)
{
	char *newval = static_cast<char *>(emalloc(n->wstlength * vesk_mb_cur_max + 2, "wstr2str", "newval"));
	mbstate_t mbs;
	std::memset(&mbs, 0, sizeof(mbs));
	char *cp = newval;
	for (size_t i = 0; i < n->wstlength; i++) {
		size_t result = wide_char_to_bytes(cp, n->wstptr[i], &mbs);
		if (result == (size_t) -1)
			break;
		cp += result;
	}
	*cp = '\0';
	if ((n->flags & (MALLOC | STRCUR)) == (MALLOC | STRCUR))
		std::free(n->stptr);
	n->stptr = newval;
	n->stlength = cp - newval;
	return n;
}

void r_free_wstr(Node *n)
{
	if ((n->flags & WSTRCUR) != 0)
		std::free(n->wstptr);
	n->wstptr = nullptr;
	n->wstlength = 0;
	n->flags &= ~(WSTRCUR | ASCII_ONLY);
}

const wchar_t *wstrstr(const wchar_t *haystack, size_t hs_len, const wchar_t *needle, size_t needle_len)
{
	if (haystack == nullptr || needle == nullptr || needle_len > hs_len)
		return nullptr;
	for (size_t i = 0; i < hs_len; i++) {
		if (haystack[i] == needle[0] && i + needle_len - 1 < hs_len
		    && haystack[i + needle_len - 1] == needle[needle_len - 1]
		    && std::memcmp(haystack + i, needle, sizeof(wchar_t) * needle_len) == 0)
			return haystack + i;
	}
	return nullptr;
}

const wchar_t *wcasestrstr(const wchar_t *haystack, size_t hs_len, const wchar_t *needle, size_t needle_len)
{
	if (haystack == nullptr || needle == nullptr || needle_len > hs_len)
		return nullptr;
	for (size_t i = 0; i < hs_len; i++) {
		if (std::towlower(haystack[i]) == std::towlower(needle[0]) && i + needle_len - 1 < hs_len
		    && std::towlower(haystack[i + needle_len - 1]) == std::towlower(needle[needle_len - 1])) {
			size_t j = 0;
			for (; j < needle_len; j++)
				if (std::towlower(haystack[i + j]) != std::towlower(needle[j]))
					break;
			if (j == needle_len)
				return haystack + i;
		}
	}
	return nullptr;
}

void dump_wstr(FILE *fp, const wchar_t *str, size_t len)
{
	for (size_t i = 0; i < len; i++)
		std::putwc(str[i], fp);
}

/* ------------------------------------------------------------------ */
/* Number conversions of the built-ins and the scanner                */

/* whether len bytes at s are all below 0x80 */
bool ascii_bytes(const char *s, size_t len)
{
	const uint64_t high = UINT64_C(0x8080808080808080);
	if (len < 8) {
		if (len >= 4) {	/* two words of four that may overlap */
			uint32_t a, b;
			std::memcpy(&a, s, 4);
			std::memcpy(&b, s + len - 4, 4);
			return ((a | b) & 0x80808080u) == 0;
		}
		/* one to three bytes: the first, the middle and the last cover them */
		return len == 0 || (((unsigned char) s[0] | (unsigned char) s[len / 2] | (unsigned char) s[len - 1]) & 0x80) == 0;
	}
	size_t i = 0;
	for (; i + 32 <= len; i += 32) {
		uint64_t w[4];
		std::memcpy(w, s + i, 32);
		if (((w[0] | w[1] | w[2] | w[3]) & high) != 0)
			return false;
	}
	uint64_t acc;
	std::memcpy(&acc, s + len - 8, 8);	/* the last word, which may overlap the ones before */
	for (; i + 8 <= len; i += 8) {
		uint64_t w;
		std::memcpy(&w, s + i, 8);
		acc |= w;
	}
	return (acc & high) == 0;
}

double double_to_int(double d)
{
	if (d >= 0)
		d = std::floor(d);
	else
		d = std::ceil(d);
	return d;
}

double nondec2awknum(const char *str, size_t len)
{
	double retval = 0.0;
	const char *start = str;

	if (len >= 2 && *str == '0' && (str[1] == 'x' || str[1] == 'X')) {
		if (len <= 2)
			return 0.0;
		for (str += 2, len -= 2; len > 0; len--, str++) {
			int val;
			switch (*str) {
			case '0': case '1': case '2': case '3': case '4':
			case '5': case '6': case '7': case '8': case '9':
				val = *str - '0';
				break;
			case 'a': case 'b': case 'c': case 'd': case 'e': case 'f':
				val = *str - 'a' + 10;
				break;
			case 'A': case 'B': case 'C': case 'D': case 'E': case 'F':
				val = *str - 'A' + 10;
				break;
			default:
				return retval;
			}
			retval = retval * 16 + val;
		}
		return retval;
	}
	if (len >= 1 && *str == '0') {
		size_t left = len;
		for (; left > 0; left--, str++) {
			if (!isdigit((unsigned char) *str))
				return retval;
			if (*str == '8' || *str == '9')
				break;	/* not octal after all: read it all as decimal */
			retval = (retval * 8) + (*str - '0');
		}
		if (left == 0)
			return retval;
	}
	/* strtod needs a terminated copy: the text may lie inside a record */
	char local[64];
	char *copy = len < sizeof(local) ? local : static_cast<char *>(emalloc(len + 1, "nondec2awknum", "copy"));
	std::memcpy(copy, start, len);
	copy[len] = '\0';
	retval = std::strtod(copy, nullptr);
	if (copy != local)
		std::free(copy);
	return retval;
}

} // namespace vesk
