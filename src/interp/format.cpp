// The printf engine: format_tree serves printf, sprintf, the CONVFMT/OFMT
// conversions and the debugger. Integer conversions are done here digit by
// digit; floating conversions go to snprintf with a rebuilt format.
#include "awk.h"

#include <cctype>

#include <cfloat>
#include <cmath>

#include "io/io.h"
#include "values/values.h"
#include "interp/interp.h"

namespace vesk {

bool isnan_f(float x) { return x != x; }
bool isnan_d(double x) { return x != x; }
bool isnan_ld(long double x) { return x != x; }
bool isinf_f(float x) { return isnan_f(x - x); }
bool isinf_d(double x) { return isnan_d(x - x); }
bool isinf_ld(long double x) { return isnan_ld(x - x); }

/* bytes of the character at ptr; a byte that starts none is one */
static size_t mbc_len(const char *ptr, size_t left, mbstate_t *st)
{
	size_t mb_len = std::mbrlen(ptr, left, st);
	if (mb_len == 0 || mb_len == (size_t) -1 || mb_len == (size_t) -2) {
		std::memset(st, 0, sizeof(*st));
		return 1;
	}
	return mb_len;
}

size_t mbc_byte_count(const char *ptr, size_t numchars)
{
	if (vesk_mb_cur_max == 1)
		return numchars;
	mbstate_t cur_state;
	std::memset(&cur_state, 0, sizeof(cur_state));
	size_t sum = 0;
	bool utf8 = utf8_locale();
	while (numchars > 0) {
		/* an ASCII byte is a character of its own in UTF-8 */
		size_t mb_len = utf8 && (unsigned char) *ptr < 0x80 ? 1 : mbc_len(ptr, vesk_mb_cur_max, &cur_state);
		sum += mb_len;
		ptr += mb_len;
		numchars--;
	}
	return sum;
}

size_t mbc_char_count(const char *ptr, size_t numbytes)
{
	if (vesk_mb_cur_max == 1)
		return numbytes;
	mbstate_t cur_state;
	std::memset(&cur_state, 0, sizeof(cur_state));
	size_t count = 0;
	bool utf8 = utf8_locale();
	while (numbytes > 0) {
		size_t mb_len = utf8 && (unsigned char) *ptr < 0x80 ? 1 : mbc_len(ptr, numbytes, &cur_state);
		if (mb_len > numbytes)
			mb_len = numbytes;
		count++;
		ptr += mb_len;
		numbytes -= mb_len;
	}
	return count;
}

namespace {

/* A field the loop shares with printf or sprintf, not copied (FIELD still
   set: a copy has it cleared), has its number taken in scratch: a copy
   would have kept the number to itself, so the record's field caches none.
   Every other value caches its number as force_number does. */
inline Node *numeric(Node *arg, Node *scratch)
{
	if ((arg->flags & (FIELD | NUMCUR)) != FIELD)
		return force_number(arg);
	*scratch = *arg;
	scratch->flags &= ~FIELD;
	return force_number(scratch);
}

/* Scratch buffer that starts in the engine's frame and moves to the heap. */
struct CpBuf {
	char *buf;
	size_t size;
	bool heap;
	char local[30];
};

/* Everything the engine must free before a fatal error. */
struct FmtState {
	char *obuf;
	char *bp;		/* next free byte of obuf */
	size_t osiz;
	size_t ofre;		/* free bytes, two always kept spare */
	bool obuf_heap;		/* false while obuf is the caller's buffer */
	CpBuf cp[2];
};

void free_state(FmtState &st)
{
	if (st.obuf_heap)
		std::free(st.obuf);
	st.obuf = nullptr;
	for (CpBuf &c : st.cp)
		if (c.heap) {
			std::free(c.buf);
			c.heap = false;
		}
}

[[noreturn]] void format_fatal(FmtState &st, const char *text)
{
	msg("%s", text);
	free_state(st);
	vesk_exit(2);
}

[[noreturn]] void format_fatal_ld(FmtState &st, const char *text, long n)
{
	msg(text, n);
	free_state(st);
	vesk_exit(2);
}

/* make room for n more bytes in the output buffer */
inline void chksize(FmtState &st, size_t n)
{
	while (n > st.ofre) {
		size_t olen = st.bp - st.obuf;
		if (st.osiz > SIZE_MAX / 2)
			alloc_failed("format_tree", "obuf", SIZE_MAX);
		if (st.obuf_heap)
			st.obuf = static_cast<char *>(erealloc(st.obuf, st.osiz * 2, "format_tree", "obuf"));
		else {
			char *heap = static_cast<char *>(emalloc(st.osiz * 2, "format_tree", "obuf"));
			std::memcpy(heap, st.obuf, olen);
			st.obuf = heap;
			st.obuf_heap = true;
		}
		st.bp = st.obuf + olen;
		st.ofre += st.osiz;
		st.osiz *= 2;
	}
}

inline void bchunk(FmtState &st, const char *s, size_t l)
{
	if (l == 0)
		return;
	chksize(st, l);
	std::memcpy(st.bp, s, l);
	st.bp += l;
	st.ofre -= l;
}

inline void bchunk_one(FmtState &st, const char *s)
{
	chksize(st, 1);
	*st.bp++ = *s;
	st.ofre--;
}

inline void bfill(FmtState &st, char c, size_t n)
{
	if (n == 0)
		return;
	chksize(st, n);
	std::memset(st.bp, c, n);
	st.bp += n;
	st.ofre -= n;
}

/* grow the right-to-left digit buffer; its contents move to the upper half */
char *grow_digits(CpBuf &c, char *cp)
{
	size_t used = c.buf + c.size - cp;
	size_t nsize = c.size * 2;
	char *nbuf = static_cast<char *>(emalloc(nsize, "format_tree", "cpbufs[0].buf"));
	std::memcpy(nbuf + nsize - used, cp, used);
	if (c.heap)
		std::free(c.buf);
	c.buf = nbuf;
	c.size = nsize;
	c.heap = true;
	return nbuf + nsize - used;
}

/* the decimal digits of an integral double, exactly as it holds them */
size_t integral_digits(CpBuf &c, double v)
{
	for (;;) {
		int n = std::snprintf(c.buf, c.size, "%.0f", v);
		if (n < 0)
			return 0;
		if ((size_t) n < c.size)
			return n;
		size_t nsize = c.size + ((size_t) n > c.size ? (size_t) n : c.size);
		char *nbuf = static_cast<char *>(emalloc(nsize, "format_tree", "cpbufs[1].buf"));
		if (c.heap)
			std::free(c.buf);
		c.buf = nbuf;
		c.size = nsize;
		c.heap = true;
	}
}

/* conversion of a number to an unsigned integer without undefined behaviour */
uintmax_t double_to_uint(double d)
{
	d = double_to_int(d);
	if (d >= 0 && d < 18446744073709551616.0)
		return (uintmax_t) d;
	if (d < 0 && d >= -9223372036854775808.0)
		return (uintmax_t) (intmax_t) d;
	return 0;
}

bool lint_h_done, lint_l_done, lint_L_done;

/* the value whose string form %s is making; a format that asks for the
 * string form of that same value again would recurse without end */
Node *pending_string;

/* One conversion as parsed: its flags, width, precision and letter. */
struct Conv {
	long fw, prec;
	long argnum;		/* from "n$"; 0 takes the next argument */
	bool have_prec, prec_neg;	/* prec_neg: "-" after "." */
	bool lj, alt, zero_flag, quote_flag;
	bool big_flag, bigbig_flag, small_flag;
	char signchar;
	int letter;
};

/* The engine's state over one format. */
struct Formatter {
	FmtState st;
	const char *fmt;
	const char *end;
	const char *s1;		/* the scan position */
	Node **args;
	long num_args;
	long cur_arg;		/* next argument taken in order */
	long max_used;		/* highest argument index used */
	bool used_dollar;
	bool toofew;
	size_t toofew_pos;	/* format characters before the one that ran out */
	bool ascii;		/* the text made is known to be all ASCII */
};

enum ParseResult { CONV_LETTER, CONV_ABANDON, CONV_END, CONV_TOOFEW };

/* An h, l or L modifier: false when the conversion has it already (not a
 * conversion then); fatal under POSIX, linted once a run. */
bool size_modifier(FmtState &st, Conv &c, int ch)
{
	bool &seen = ch == 'h' ? c.small_flag : ch == 'l' ? c.big_flag : c.bigbig_flag;
	bool &linted = ch == 'h' ? lint_h_done : ch == 'l' ? lint_l_done : lint_L_done;
	if (seen)
		return false;
	if (do_posix())
		format_fatal(st, ch == 'h' ? _("fatal: `h' is not permitted in POSIX awk formats")
			     : ch == 'l' ? _("fatal: `l' is not permitted in POSIX awk formats")
					 : _("fatal: `L' is not permitted in POSIX awk formats"));
	if (do_lint() && !linted) {
		linted = true;
		lintfunc("%s", ch == 'h' ? _("`h' is meaningless in awk formats; ignored")
			       : ch == 'l' ? _("`l' is meaningless in awk formats; ignored")
					   : _("`L' is meaningless in awk formats; ignored"));
	}
	seen = true;
	return true;
}

[[noreturn]] void too_large(Formatter &F)
{
	format_fatal(F.st, _("fatal: field width or precision in format is too large"));
}

void ran_out(Formatter &F)
{
	F.toofew = true;
	F.toofew_pos = (F.s1 - 1) - F.fmt;
}

/* the argument of a conversion; false when the arguments ran out */
bool next_arg(Formatter &F, const Conv &c, Node **arg)
{
	if (c.argnum > 0) {
		if (F.cur_arg > 1)
			format_fatal(F.st, _("fatal: must use `count$' on all formats or none"));
		*arg = F.args[c.argnum];
		if (c.argnum > F.max_used)
			F.max_used = c.argnum;
		return true;
	}
	if (F.used_dollar)
		format_fatal(F.st, _("fatal: must use `count$' on all formats or none"));
	if (F.cur_arg >= F.num_args) {
		ran_out(F);
		return false;
	}
	if (F.cur_arg > F.max_used)
		F.max_used = F.cur_arg;
	*arg = F.args[F.cur_arg++];
	return true;
}

/* digits of a width or precision after the first one, d */
long read_number(Formatter &F, long v)
{
	while (F.s1 < F.end && *F.s1 >= '0' && *F.s1 <= '9') {
		v = v * 10 + (*F.s1++ - '0');
		if (v > INT_MAX)
			too_large(F);
	}
	return v;
}

/* "*" or "*n$": a width or precision from an argument */
bool read_star(Formatter &F, Conv &c, long *&cur)
{
	Node *arg;
	if (!do_traditional() && F.s1 < F.end && *F.s1 >= '0' && *F.s1 <= '9') {
		long n = read_number(F, 0);
		if (F.s1 >= F.end || *F.s1 != '$')
			format_fatal(F.st, _("fatal: no `$' supplied for positional field width or precision"));
		F.s1++;
		if (n == 0)
			format_fatal(F.st, _("fatal: arg count with `$' must be > 0"));
		if (n >= F.num_args) {
			ran_out(F);
			return false;
		}
		arg = F.args[n];
		if (n > F.max_used)
			F.max_used = n;
	} else if (!next_arg(F, c, &arg))
		return false;
	Node scratch;
	double d = double_to_int(numeric(arg, &scratch)->num);
	if (!(d >= -(double) INT_MAX && d <= (double) INT_MAX))
		too_large(F);
	*cur = (long) d;
	if (*cur < 0 && cur == &c.fw) {
		*cur = -*cur;
		c.lj = true;
	}
	if (cur == &c.prec) {
		c.have_prec = c.prec >= 0;
		cur = nullptr;
	}
	return true;
}

/* Reads one conversion after its "%" up to its letter. cur is where digits
 * go: the width, then after "." the precision, then nowhere. */
ParseResult parse_conversion(Formatter &F, Conv &c)
{
	long *cur = &c.fw;
	for (;;) {
		if (F.s1 >= F.end)
			return CONV_END;
		int ch = (signed char) *F.s1++;
		switch (ch) {
		case -1:
			if (cur != &c.fw)
				return CONV_ABANDON;
			break;
		case '0':
			if (cur == &c.fw)
				c.zero_flag = true;
			if (c.lj && cur == &c.fw)
				break;
			[[fallthrough]];
		case '1': case '2': case '3': case '4':
		case '5': case '6': case '7': case '8': case '9': {
			if (cur == nullptr)
				return CONV_ABANDON;
			long v = read_number(F, ch - '0');
			if (cur == &c.prec && c.prec_neg)
				c.have_prec = false;	/* digits after ".-" are ignored */
			else
				*cur = v;
			if (cur == &c.prec)
				cur = nullptr;
			break;
		}
		case '$':
			if (do_traditional())
				format_fatal(F.st, _("fatal: `$' is not permitted in awk formats"));
			if (cur != &c.fw)
				format_fatal(F.st, _("fatal: `$' not permitted after period in format"));
			c.argnum = c.fw;
			c.fw = 0;
			F.used_dollar = true;
			if (c.argnum <= 0)
				format_fatal(F.st, _("fatal: arg count with `$' must be > 0"));
			if (c.argnum >= F.num_args)
				format_fatal_ld(F.st, _("fatal: arg count %ld greater than total number of supplied arguments"),
						c.argnum);
			break;
		case '*':
			if (cur == nullptr)
				return CONV_ABANDON;
			if (!read_star(F, c, cur))
				return CONV_TOOFEW;
			break;
		case ' ':
		case '+':
		case '#':
		case '\'':
			if (cur != &c.fw)
				return CONV_ABANDON;
			if (ch == '+')
				c.signchar = '+';
			else if (ch == ' ' && c.signchar == '\0')
				c.signchar = ' ';
			else if (ch == '#')
				c.alt = true;
			else if (ch == '\'' && loc.thousands_sep != nullptr && loc.thousands_sep[0] != '\0')
				c.quote_flag = true;
			break;
		case '-':
			if (cur == &c.prec) {
				if (c.prec_neg)
					return CONV_ABANDON;
				c.prec_neg = true;
				c.have_prec = false;
				break;
			}
			if (cur != &c.fw)
				return CONV_ABANDON;
			c.lj = true;
			break;
		case '.':
			if (cur != &c.fw)
				return CONV_ABANDON;
			cur = &c.prec;
			c.have_prec = true;
			break;
		case 'h':
		case 'l':
		case 'L':
			if (!size_modifier(F.st, c, ch))
				return CONV_ABANDON;
			break;
		case '%': case 'c': case 's': case 'd': case 'i':
		case 'o': case 'u': case 'x': case 'X':
		case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
			c.letter = ch;
			return CONV_LETTER;
		default:
			if (do_lint() && ch >= 0 && isalpha(ch))
				lintfunc(_("ignoring unknown format specifier character `%c': no argument converted"), ch);
			return CONV_ABANDON;
		}
	}
}

/* Pads the text of a conversion to its width: prec is the text's length in
 * characters, mb_copy says it must be measured in bytes first. */
void put_padded(FmtState &st, const Conv &c, long fw, const char *cp, long prec, char fill, bool mb_copy)
{
	size_t copy_count = mb_copy ? mbc_byte_count(cp, prec) : (size_t) prec;
	if (!c.lj && fw > prec)
		bfill(st, fill, fw - prec);
	bchunk(st, cp, copy_count);
	if (c.lj && fw > prec)
		bfill(st, fill, fw - prec);
}

/* whether numbers are read and written with "." as their point: always,
   unless -N (or --posix) takes the locale's */
inline bool plain_point()
{
	return !use_lc_numeric ||
	       (loc.decimal_point != nullptr && loc.decimal_point[0] == '.' && loc.decimal_point[1] == '\0');
}

/* the fast emitters write by hand into room made first */
inline char *room(FmtState &st, size_t n)
{
	chksize(st, n);
	return st.bp;
}

inline void advance(FmtState &st, char *to)
{
	st.ofre -= to - st.bp;
	st.bp = to;
}

/* n bytes of ch, by a few stores when n is short */
inline void fill_short(char *d, char ch, size_t n)
{
	if (n >= 16) {
		std::memset(d, ch, n);
	} else if (n >= 8) {
		uint64_t w = 0x0101010101010101ULL * (unsigned char) ch;
		std::memcpy(d, &w, 8);
		std::memcpy(d + n - 8, &w, 8);
	} else if (n >= 4) {
		uint32_t w = 0x01010101U * (unsigned char) ch;
		std::memcpy(d, &w, 4);
		std::memcpy(d + n - 4, &w, 4);
	} else if (n != 0) {
		d[0] = ch;
		d[n / 2] = ch;
		d[n - 1] = ch;
	}
}

const char pairs[] =
	"00010203040506070809101112131415161718192021222324252627282930313233343536373839"
	"40414243444546474849505152535455565758596061626364656667686970717273747576777879"
	"8081828384858687888990919293949596979899";

/* the digits of v in base, written backwards from end; returns the first */
[[gnu::always_inline]] inline char *uint_digits(char *end, uintmax_t v, unsigned base, const char *chbuf)
{
	/* each base by a constant: a division by a variable costs tens of
	   cycles a digit */
	if (base == 10) {
		/* two digits a division */
		while (v >= 100) {
			unsigned r = (unsigned) (v % 100);
			v /= 100;
			end -= 2;
			std::memcpy(end, pairs + 2 * r, 2);
		}
		if (v >= 10) {
			end -= 2;
			std::memcpy(end, pairs + 2 * v, 2);
		} else {
			*--end = (char) ('0' + v);
		}
	} else {	/* 8 or 16 */
		unsigned shift = base == 16 ? 4 : 3;
		do {
			*--end = chbuf[v & (base - 1)];
			v >>= shift;
		} while (v > 0);
	}
	return end;
}

constexpr size_t UINT_DIGITS = sizeof(uintmax_t) * 3 + 1;	/* octal of the largest, and one spare */

/* The digits of a fixed conversion laid out: intlen before the point
   (at least one), prec after it, with the sign, the point and the padding. */
[[gnu::always_inline]] inline void put_fixed(FmtState &st, const Conv &c, char sign, const char *p, size_t intlen, long prec)
{
	bool point = prec > 0 || c.alt;
	size_t len = intlen + prec + (point ? 1 : 0) + (sign != '\0' ? 1 : 0);
	size_t pad = (size_t) c.fw > len ? (size_t) c.fw - len : 0;
	/* written by hand into room made once */
	char *d = room(st, len + pad);
	if (!c.lj && !c.zero_flag) {
		fill_short(d, ' ', pad);
		d += pad;
	}
	if (sign != '\0')
		*d++ = sign;
	if (!c.lj && c.zero_flag) {
		fill_short(d, '0', pad);
		d += pad;
	}
	copy_short(d, p, intlen);
	d += intlen;
	if (point)
		*d++ = '.';
	copy_short(d, p + intlen, prec);
	d += prec;
	if (c.lj) {
		fill_short(d, ' ', pad);
		d += pad;
	}
	advance(st, d);
}

/* %f with a precision of at most 4, without the C library: the value times
 * 10^prec is exact in a long double (53 + 10 bits of mantissa), so rounding
 * it to an integer rounds as the library does. False when it does not fit. */
bool emit_fixed(FmtState &st, const Conv &c, double val, long prec)
{
#if LDBL_MANT_DIG >= 64
	static const long double scale[] = { 1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L };
	/* the C library writes the locale's decimal point under -N */
	if (prec < 0 || prec > 4 || c.quote_flag || !plain_point() || !std::isfinite(val))
		return false;
	constexpr long double two63 = 9223372036854775808.0L;
	long double scaled = std::fabs((long double) val) * scale[prec];
	if (!(scaled < two63))
		return false;
	/* rounded to a whole number in the current rounding mode, as nearbyint
	   does but without its saving of the floating-point environment: at
	   2^63 and above the unit in the last place is 1 */
	scaled = (scaled + two63) - two63;
	char digits[UINT_DIGITS + 4];
	char *end = digits + sizeof(digits);
	char *p = uint_digits(end, (uintmax_t) scaled, 10, "0123456789");
	while (end - p < prec + 1)
		*--p = '0';
	put_fixed(st, c, std::signbit(val) ? '-' : c.signchar, p, (end - p) - prec, prec);
	return true;
#else
	(void) st; (void) c; (void) val; (void) prec;
	return false;
#endif
}

/* The floating conversions, through snprintf with a rebuilt format. */
void emit_float(FmtState &st, const Conv &c, double val, int letter)
{
	long prec = c.have_prec ? c.prec : 6;
	if ((letter == 'f' || letter == 'F') && emit_fixed(st, c, val, prec))
		return;
	chksize(st, (size_t) c.fw + (size_t) prec + 11);
	char cpbuf[40];
	char *f = cpbuf;
	*f++ = '%';
	if (c.lj)
		*f++ = '-';
	if (c.signchar != '\0')
		*f++ = c.signchar;
	if (c.alt)
		*f++ = '#';
	if (c.zero_flag)
		*f++ = '0';
	if (c.quote_flag)
		*f++ = '\'';
	*f++ = '*';
	*f++ = '.';
	*f++ = '*';
	*f++ = (char) (letter == 'F' ? 'f' : letter);
	*f = '\0';
	bool set_locale = c.quote_flag && !use_lc_numeric;
	if (set_locale)
		setlocale(LC_NUMERIC, "");
	int nc;
	for (;;) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
		nc = std::snprintf(st.bp, st.ofre, cpbuf, (int) c.fw, (int) prec, val);
#pragma GCC diagnostic pop
		if (nc < 0 || (size_t) nc < st.ofre)
			break;
		chksize(st, (size_t) nc + 1);
	}
	if (set_locale)
		setlocale(LC_NUMERIC, "C");
	if (nc < 0)
		format_fatal(st, _("fatal: [s]printf: the C library could not format a number"));
	st.bp += nc;
	st.ofre -= nc;
}

/* A value an integer conversion cannot show: shown by %g instead. */
void out_of_range(FmtState &st, const Conv &c, double val)
{
	if (do_lint())
		lintfunc(_("[s]printf: value %g is out of range for `%%%c' format"), val, c.letter);
	emit_float(st, c, val, 'g');
}

/* The right-to-left digit buffer of the integer conversions. */
struct Digits {
	CpBuf *c;
	char *ip;	/* the first byte written */
	char *end() const { return c->buf + c->size; }
	void push(char ch)
	{
		if (ip == c->buf)
			ip = grow_digits(*c, ip);
		*--ip = ch;
	}
};

/* Lays out nd digits (most significant first) with the locale's grouping
 * and the precision's leading zeros, leaving room for a sign or prefix. */
void put_digits(Digits &d, const char *digits, size_t nd, bool grouping, const Conv &c)
{
	int ii = 0, jj = 0;
	for (size_t k = nd; k > 0; k--) {
		d.push(digits[k - 1]);
		if (grouping && loc.grouping[ii] != 0 && ++jj == loc.grouping[ii]) {
			if (k > 1)
				d.push(loc.thousands_sep[0]);
			jj = 0;
			if (loc.grouping[ii + 1] == 0)
				;	/* the same size repeats */
			else if (loc.grouping[ii + 1] == CHAR_MAX)
				grouping = false;
			else
				ii++;
		}
	}
	if (c.have_prec)
		while (d.end() - d.ip < c.prec)
			d.push('0');
	if (d.ip - d.c->buf < 2)
		d.ip = grow_digits(*d.c, d.ip);
}

/* %d and %i: the exact decimal digits of the integral part */
void emit_decimal(FmtState &st, Conv c, double val)
{
	if (isnan_d(val) || isinf_d(val))
		return out_of_range(st, c, val);
	val = double_to_int(val);
	if (c.have_prec && c.prec == 0 && val == 0)
		return put_padded(st, c, c.fw, "", 0, ' ', false);
	bool sgn = false;
	if (val < 0) {
		val = -val;
		sgn = true;
	} else if (val == 0)
		val = 0.0;	/* no "-" for a negative zero */
	char small[UINT_DIGITS];
	const char *digits;
	size_t nd;
	if (val < 18446744073709551616.0) {
		/* an integral double below 2^64 converts exactly */
		digits = uint_digits(small + sizeof(small), (uintmax_t) val, 10, "0123456789");
		nd = small + sizeof(small) - digits;
	} else {
		nd = integral_digits(st.cp[1], val);
		if (nd == 0)
			return out_of_range(st, c, val);
		digits = st.cp[1].buf;
	}
	Digits d{ &st.cp[0], st.cp[0].buf + st.cp[0].size };
	put_digits(d, digits, nd, c.quote_flag && loc.grouping != nullptr, c);
	if (sgn)
		*--d.ip = '-';
	else if (c.signchar != '\0')
		*--d.ip = c.signchar;
	char fill = !c.lj && ((c.zero_flag && !c.have_prec) || (c.fw == 0 && c.have_prec)) ? '0' : ' ';
	long fw = c.prec > c.fw ? c.prec : c.fw;
	long prec = d.end() - d.ip;
	if (fw > prec && !c.lj && fill != ' ' && (*d.ip == '-' || c.signchar != '\0')) {
		bchunk_one(st, d.ip);
		d.ip++;
		prec--;
		fw--;
	}
	put_padded(st, c, fw, d.ip, prec, fill, false);
}

/* %o, %u, %x and %X: the two's complement of negative values */
void emit_unsigned(FmtState &st, Conv c, double val)
{
	static const char lchbuf[] = "0123456789abcdef";
	static const char Uchbuf[] = "0123456789ABCDEF";
	int base = c.letter == 'o' ? 8 : c.letter == 'u' ? 10 : 16;
	const char *chbuf = c.letter == 'X' ? Uchbuf : lchbuf;

	if (!c.alt && c.have_prec && c.prec == 0 && val == 0)
		return put_padded(st, c, c.fw, "", 0, ' ', false);
	if (isnan_d(val) || isinf_d(val))
		return out_of_range(st, c, val);
	double t = double_to_int(val);
	if (val < 0 ? t < -9223372036854775808.0 : t >= 18446744073709551616.0)
		return out_of_range(st, c, val);
	uintmax_t uval = val < 0 ? (uintmax_t) (intmax_t) t : (uintmax_t) t;
	char fill = !c.lj && ((c.zero_flag && !c.have_prec) || (c.fw == 0 && c.have_prec)) ? '0' : ' ';

	char digits[UINT_DIGITS];
	const char *dp = uint_digits(digits + sizeof(digits), uval, base, chbuf);
	Digits d{ &st.cp[0], st.cp[0].buf + st.cp[0].size };
	put_digits(d, dp, digits + sizeof(digits) - dp, c.quote_flag && base == 10 && loc.grouping != nullptr, c);
	long fw = c.fw;
	if (c.alt && val != 0) {
		if (base == 16) {
			*--d.ip = (char) c.letter;
			*--d.ip = '0';
			if (fill != ' ') {
				bchunk(st, d.ip, 2);
				d.ip += 2;
				fw -= 2;
			}
		} else if (base == 8)
			*--d.ip = '0';
	}
	if (c.prec > fw)
		fw = c.prec;
	put_padded(st, c, fw, d.ip, d.end() - d.ip, fill, false);
}

/* %c: a number is a character code, a string gives its first character */
void emit_char(FmtState &st, const Conv &c, Node *arg)
{
	char cbuf[MB_LEN_MAX + 1];
	Node scratch;
	if ((arg->flags & (MAYBE_NUM | NUMBER)) == MAYBE_NUM)
		arg = numeric(arg, &scratch);
	if ((arg->flags & NUMBER) != 0) {
		uintmax_t uval = double_to_uint(arg->num);
		if (vesk_mb_cur_max > 1) {
			mbstate_t state;
			std::memset(&state, 0, sizeof(state));
			size_t count = std::wcrtomb(cbuf, (wchar_t) uval, &state);
			if (count != (size_t) -1 && count > 0)
				return put_padded(st, c, c.fw, cbuf, (long) count, ' ', false);
		}
		if (do_lint() && uval > 255)
			lintfunc(_("[s]printf: value %g is too big for %%c format"), arg->num);
		cbuf[0] = (char) uval;
		return put_padded(st, c, c.fw, cbuf, 1, ' ', false);
	}
	arg = force_string(arg);
	if (arg->stlength == 0) {
		/* an empty text gives a NUL; a view need not end with one */
		cbuf[0] = '\0';
		return put_padded(st, c, c.fw, cbuf, 1, ' ', false);
	}
	long prec = 1;
	if (vesk_mb_cur_max > 1) {
		mbstate_t state;
		std::memset(&state, 0, sizeof(state));
		size_t count = std::mbrlen(arg->stptr, arg->stlength, &state);
		if (count != 0 && count != (size_t) -1 && count != (size_t) -2)
			prec = (long) count;
	}
	put_padded(st, c, c.fw, arg->stptr, prec, ' ', false);
}

/* %s: width and precision count characters */
void emit_string(FmtState &st, const Conv &c, Node *arg)
{
	if ((arg->flags & STRCUR) == 0 || (arg->stfmt != -1 && arg->stfmt != CONVFMTidx)) {
		if (arg == pending_string)
			return emit_float(st, c, arg->num, 'g');	/* the number format itself asks for a string */
		Node *saved = pending_string;
		pending_string = arg;
		arg = force_string(arg);
		pending_string = saved;
	}
	if (c.fw == 0 && !c.have_prec)
		return put_padded(st, c, c.fw, arg->stptr, (long) arg->stlength, ' ', false);
	size_t char_count = mbc_char_count(arg->stptr, arg->stlength);
	long prec = (!c.have_prec || (size_t) c.prec > char_count) ? (long) char_count : c.prec;
	put_padded(st, c, c.fw, arg->stptr, prec, ' ', vesk_mb_cur_max > 1);
}

/* Emits one parsed conversion; false when the arguments ran out. */
bool emit_conversion(Formatter &F, const Conv &c)
{
	if (c.letter == '%') {
		if (do_lint()) {
			if (c.fw != 0 && c.have_prec)
				lintfunc(_("field width and precision are ignored for `%%' specifier"));
			else if (c.fw != 0)
				lintfunc(_("field width is ignored for `%%' specifier"));
			else if (c.have_prec)
				lintfunc(_("precision is ignored for `%%' specifier"));
		}
		bchunk_one(F.st, "%");
		return true;
	}
	Node *arg, scratch;
	if (!next_arg(F, c, &arg))
		return false;
	switch (c.letter) {
	case 'c':
		emit_char(F.st, c, arg);
		break;
	case 's':
		emit_string(F.st, c, arg);
		break;
	case 'd':
	case 'i':
		emit_decimal(F.st, c, numeric(arg, &scratch)->num);
		break;
	case 'o': case 'u': case 'x': case 'X':
		emit_unsigned(F.st, c, numeric(arg, &scratch)->num);
		break;
	default:
		emit_float(F.st, c, numeric(arg, &scratch)->num, c.letter);
		break;
	}
	return true;
}

/* The conversions of the last format that parsed from its text alone
 * (no "*", "$", "'", h, l or L; every "%" ending in a letter), so a
 * format used again skips the parse.  The key is a copy of the text. */
constexpr int CACHE_CONVS = 16;
/* what a cached conversion can do without the general emitters */
enum FastKind : unsigned char {
	FAST_NONE,
	FAST_PCT,	/* %% */
	FAST_STR,	/* %s */
	FAST_INT,	/* %d, %i: no precision */
	FAST_UNS,	/* %o, %u, %x, %X: no precision, no "#" */
	FAST_FIXED,	/* %f, %F: a precision of at most 4 */
};
struct CachedConv {
	size_t lit_len;		/* literal bytes before the "%" */
	size_t end_off;		/* offset just past the letter */
	FastKind fast;
	Conv c;
};
struct FmtCache {
	char *text;
	size_t len;
	int nconv;
	int nargs;		/* conversions that take an argument */
	int busy;		/* runs using the slot: it is not replaced meanwhile */
	bool ascii;		/* the format's own text is all ASCII */
	CachedConv conv[CACHE_CONVS];
};
/* two, so a format and CONVFMT used in turn do not push each other out */
FmtCache fmt_cache[2];
int fmt_cache_victim;		/* the slot the next new format takes */

/* whether the conversion text [p, e) depends only on itself */
bool plain_conversion(const char *p, const char *e)
{
	for (; p < e; p++)
		switch (*p) {
		case '*': case '$': case '\'': case 'h': case 'l': case 'L': case '\xff':
			return false;
		}
	return true;
}

/* text padded to fw with fill on the side the conversion asks */
inline void put_fitted(FmtState &st, const Conv &c, const char *text, size_t len, char fill)
{
	size_t pad = (size_t) c.fw > len ? (size_t) c.fw - len : 0;
	char *d = room(st, len + pad);
	if (!c.lj) {
		fill_short(d, fill, pad);
		d += pad;
	}
	copy_short(d, text, len);
	d += len;
	if (c.lj) {
		fill_short(d, fill, pad);
		d += pad;
	}
	advance(st, d);
}

FastKind fast_kind(const Conv &c)
{
	switch (c.letter) {
	case '%':
		return FAST_PCT;
	case 's':
		return FAST_STR;
	case 'd': case 'i':
		return c.have_prec || c.quote_flag ? FAST_NONE : FAST_INT;
	case 'o': case 'u': case 'x': case 'X':
		return c.have_prec || c.alt || c.quote_flag ? FAST_NONE : FAST_UNS;
	case 'f': case 'F':
		return c.have_prec && c.prec <= 4 && !c.quote_flag ? FAST_FIXED : FAST_NONE;
	default:
		return FAST_NONE;
	}
}

/* %s of a current string whose characters are its bytes, or with no
   width and no precision; false leaves it to emit_string */
bool fast_string(FmtState &st, const Conv &c, const Node *arg)
{
	if ((arg->flags & STRCUR) == 0 || (arg->stfmt != -1 && arg->stfmt != CONVFMTidx))
		return false;
	size_t len = arg->stlength;
	if (c.fw == 0 && !c.have_prec) {
		char *d = room(st, len);
		copy_short(d, arg->stptr, len);
		advance(st, d + len);
		return true;
	}
	if (vesk_mb_cur_max > 1 && (arg->flags & ASCII_ONLY) == 0)
		return false;
	if (c.have_prec && (size_t) c.prec < len)
		len = (size_t) c.prec;
	put_fitted(st, c, arg->stptr, len, ' ');
	return true;
}

/* %d with no precision of a value below 2^63 in size: as emit_decimal
   lays it out */
bool fast_decimal(FmtState &st, const Conv &c, double val)
{
	if (!(val > -9223372036854775808.0 && val < 9223372036854775808.0))
		return false;
	long long iv = (long long) val;	/* toward zero, as double_to_int */
	char buf[UINT_DIGITS + 1];
	char *end = buf + sizeof(buf);
	char *p = uint_digits(end, iv < 0 ? 0 - (unsigned long long) iv : (unsigned long long) iv, 10,
			      "0123456789");
	char sign = iv < 0 ? '-' : c.signchar;
	if (!c.lj && c.zero_flag) {
		/* the sign, then the zeros */
		size_t len = (end - p) + (sign != '\0' ? 1 : 0);
		size_t pad = (size_t) c.fw > len ? (size_t) c.fw - len : 0;
		char *d = room(st, len + pad);
		if (sign != '\0')
			*d++ = sign;
		fill_short(d, '0', pad);
		d += pad;
		copy_short(d, p, end - p);
		advance(st, d + (end - p));
		return true;
	}
	if (sign != '\0')
		*--p = sign;
	put_fitted(st, c, p, end - p, ' ');
	return true;
}

/* %o, %u, %x, %X with no precision and no "#" of a value in range */
bool fast_unsigned(FmtState &st, const Conv &c, double val)
{
	if (!(val > -9223372036854775808.0 && val < 18446744073709551616.0))
		return false;
	uintmax_t uval = val < 0 ? (uintmax_t) (long long) val : (uintmax_t) val;
	char buf[UINT_DIGITS];
	char *end = buf + sizeof(buf);
	char *p = uint_digits(end, uval, c.letter == 'o' ? 8 : c.letter == 'u' ? 10 : 16,
			      c.letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef");
	put_fitted(st, c, p, end - p, !c.lj && c.zero_flag ? '0' : ' ');
	return true;
}

/* The number of a text that is [sign] digits [. digits] with at most 19
   digits making an integer of at most 2^53 and at most 22 after the point:
   the value force_number gives it, by the same one division (or the C
   library's reading, rounded as correctly, under -N), without the scan
   for spaces, exponents and the other forms. The value is not
   kept in the node: only what force_number itself sets is ever set. */
bool text_number(const Node *arg, double *val)
{
	static const double pow10[] = {
		1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
		1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
	};
	if ((arg->flags & STRCUR) == 0 || str2number != r_force_number || do_non_decimal_data() || !plain_point())
		return false;
	const char *p = arg->stptr;
	const char *end = p + arg->stlength;
	bool negative = p < end && *p == '-';
	if (p < end && (*p == '+' || *p == '-'))
		p++;
	/* the digits before the point, then those after it; m may wrap when
	   there are too many, which the count refuses */
	uint64_t m = 0;
	const char *q = p;
	unsigned d;
	while (q < end && (d = (unsigned char) *q - '0') <= 9) {
		m = m * 10 + d;
		q++;
	}
	size_t ndigits = q - p;
	size_t frac = 0;
	if (q < end) {
		if (*q != '.')
			return false;
		const char *f = ++q;
		while (q < end && (d = (unsigned char) *q - '0') <= 9) {
			m = m * 10 + d;
			q++;
		}
		if (q != end)
			return false;
		frac = q - f;
		ndigits += frac;
	}
	if (ndigits == 0 || ndigits > 19 || m > (UINT64_C(1) << 53) || frac > 22)
		return false;
	double v = (double) m;
	if (frac > 0)
		v /= pow10[frac];
	*val = negative ? -v : v;
	return true;
}

/* %f of a decimal text ([sign] digits [. digits]) with no more digits
   after the point than the precision, and at most 15 before the point and
   the precision's together: the double force_number makes of it lies
   within a tenth of the precision's unit of the text's value, which is on
   that unit, so the conversion shows the text itself, padded with zeros. */
bool fixed_text(FmtState &st, const Conv &c, const Node *arg)
{
	if ((arg->flags & STRCUR) == 0 || str2number != r_force_number || do_non_decimal_data() || !plain_point() ||
	    c.quote_flag)
		return false;
	const char *p = arg->stptr;
	const char *end = p + arg->stlength;
	char sign = c.signchar;
	if (p < end && (*p == '+' || *p == '-')) {
		if (*p == '-')
			sign = '-';
		p++;
	}
	const char *ip = p;
	while (p < end && (unsigned char) (*p - '0') <= 9)
		p++;
	const char *ie = p;
	const char *fb = p, *fe = p;
	if (p < end) {
		if (*p != '.')
			return false;
		fb = ++p;
		while (p < end && (unsigned char) (*p - '0') <= 9)
			p++;
		if (p != end)
			return false;
		fe = p;
	}
	if (ie == ip && fe == fb)
		return false;
	while (ie - ip > 1 && *ip == '0')
		ip++;	/* leading zeros, one kept */
	size_t intlen = ie - ip;
	size_t frac = fe - fb;
	size_t prec = (size_t) c.prec;
	if (frac > prec || intlen + prec > 15)
		return false;
	char digits[20];
	if (intlen == 0) {
		digits[0] = '0';
		intlen = 1;
	} else {
		copy_short(digits, ip, intlen);
	}
	copy_short(digits + intlen, fb, frac);
	fill_short(digits + intlen + frac, '0', prec - frac);
	put_fixed(st, c, sign, digits, intlen, (long) prec);
	return true;
}

/* the number an integer or fixed conversion shows */
inline double arg_number(Node *arg)
{
	double v;
	if ((arg->flags & NUMCUR) == 0 && text_number(arg, &v))
		return v;
	Node scratch;
	return numeric(arg, &scratch)->num;
}

/* A format found in the cache: its conversions as parsed before, the
   common ones done here at once. */
void format_cached(Formatter &F, FmtCache &fc)
{
	FmtState &st = F.st;
	const char *s0 = F.fmt;
	F.ascii = fc.ascii;
	fmt_cache_victim = &fc == &fmt_cache[0];
	fc.busy++;	/* a number's text through CONVFMT may format again */
	for (int i = 0; i < fc.nconv; i++) {
		const CachedConv &cc = fc.conv[i];
		if (cc.lit_len != 0) {
			char *d = room(st, cc.lit_len);
			copy_short(d, s0, cc.lit_len);
			advance(st, d + cc.lit_len);
		}
		F.s1 = F.fmt + cc.end_off;
		s0 = F.s1;
		if (cc.fast == FAST_PCT) {
			bchunk_one(st, "%");
			continue;
		}
		Node *arg = F.args[F.cur_arg];	/* the format took fewer than there are */
		switch (cc.fast) {
		case FAST_PCT:
		case FAST_STR:
			if (!fast_string(st, cc.c, arg))
				break;
			if ((arg->flags & ASCII_ONLY) == 0)
				F.ascii = false;
			F.cur_arg++;
			continue;
		case FAST_INT:
			if (!fast_decimal(st, cc.c, arg_number(arg)))
				break;
			F.cur_arg++;
			continue;
		case FAST_UNS:
			if (!fast_unsigned(st, cc.c, arg_number(arg)))
				break;
			F.cur_arg++;
			continue;
		case FAST_FIXED:
			if (((arg->flags & NUMCUR) != 0 || !fixed_text(st, cc.c, arg)) &&
			    !emit_fixed(st, cc.c, arg_number(arg), cc.c.prec))
				break;
			F.cur_arg++;
			continue;
		case FAST_NONE:
			break;
		}
		F.ascii = false;	/* not known */
		(void) emit_conversion(F, cc.c);
	}
	fc.busy--;
	bchunk(st, s0, F.end - s0);
	F.s1 = F.end;
}

} // namespace

/* The engine: the text of a format with its arguments, made in the
 * caller's buffer of local_size bytes (at least 64) while it fits, else in
 * one from the heap, which the caller frees. Returns the buffer; *olen is
 * the length of the text, which is followed by a '\0' and one spare byte. */
static char *format_text(const char *fmt_string, size_t n0, Node **the_args, long num_args,
			 char *local, size_t local_size, size_t *olen, bool *ascii = nullptr)
{
	Formatter F;
	FmtState &st = F.st;
	st.osiz = local_size;
	st.obuf = local;
	st.obuf_heap = false;
	st.bp = st.obuf;
	st.ofre = st.osiz - 2;
	for (CpBuf &c : st.cp) {
		c.buf = c.local;
		c.size = sizeof(c.local);
		c.heap = false;
	}
	F.fmt = F.s1 = fmt_string;
	F.end = fmt_string + n0;
	F.args = the_args;
	F.num_args = num_args;
	F.cur_arg = 1;
	F.max_used = 0;
	F.used_dollar = false;
	F.toofew = false;
	F.toofew_pos = 0;
	F.ascii = false;

	const char *s0 = fmt_string;	/* text not yet copied */
	FmtCache *hit = nullptr;
	if (!do_lint())
		for (FmtCache &fc : fmt_cache)
			if (fc.text != nullptr && n0 == fc.len && fc.nargs < num_args
			    && memcmp(fmt_string, fc.text, n0) == 0) {
				hit = &fc;
				break;
			}
	if (hit != nullptr) {
		format_cached(F, *hit);
		s0 = F.s1;
		goto done;
	}
	{
	bool need_format = false;	/* a conversion had no letter */
	bool cacheable = !do_lint();
	FmtCache fresh;
	fresh.nconv = fresh.nargs = 0;
	while (F.s1 < F.end) {
		if (*F.s1 != '%') {
			F.s1++;
			continue;
		}
		need_format = true;
		bchunk(st, s0, F.s1 - s0);
		s0 = F.s1++;
		Conv c{};
		ParseResult r = parse_conversion(F, c);
		if (r == CONV_END || r == CONV_TOOFEW)
			break;
		need_format = false;
		if (r == CONV_ABANDON) {
			cacheable = false;
			continue;	/* the conversion's text stays literal */
		}
		if (cacheable) {
			if (fresh.nconv == CACHE_CONVS || !plain_conversion(s0, F.s1))
				cacheable = false;
			else {
				CachedConv &cc = fresh.conv[fresh.nconv++];
				cc.lit_len = s0 - (fresh.nconv == 1 ? fmt_string
						   : fmt_string + fresh.conv[fresh.nconv - 2].end_off);
				cc.end_off = F.s1 - fmt_string;
				cc.fast = fast_kind(c);
				cc.c = c;
				if (c.letter != '%')
					fresh.nargs++;
			}
		}
		if (!emit_conversion(F, c))
			break;
		s0 = F.s1;
	}
	if (need_format)
		cacheable = false;

	if (F.toofew) {
		msg("%s\n\t`%s'\n\t%*s%s", _("fatal: not enough arguments to satisfy format string"),
		    fmt_string, (int) F.toofew_pos, "", _("^ ran out for this one"));
		free_state(st);
		vesk_exit(2);
	}
	if (do_lint()) {
		if (need_format)
			lintfunc(_("[s]printf: format specifier does not have control letter"));
		if (F.max_used < num_args - 1)
			lintfunc(_("too many arguments supplied for format string"));
	}
	if (cacheable && F.s1 == F.end && (fmt_cache[0].busy == 0 || fmt_cache[1].busy == 0)) {
		char *text = static_cast<char *>(emalloc(n0 + 1, "format_tree", "fmt_cache"));
		memcpy(text, fmt_string, n0);
		int v = fmt_cache[fmt_cache_victim].busy == 0 ? fmt_cache_victim : fmt_cache_victim ^ 1;
		FmtCache &slot = fmt_cache[v];
		fmt_cache_victim = v ^ 1;
		std::free(slot.text);
		slot.text = text;
		slot.len = n0;
		slot.nconv = fresh.nconv;
		slot.nargs = fresh.nargs;
		slot.ascii = ascii_bytes(fmt_string, n0);
		memcpy(slot.conv, fresh.conv, fresh.nconv * sizeof fresh.conv[0]);
	}
	}
done:
	bchunk(st, s0, F.s1 - s0);
	for (CpBuf &c : st.cp)
		if (c.heap)
			std::free(c.buf);
	*olen = st.bp - st.obuf;
	st.obuf[*olen] = '\0';
	if (ascii != nullptr)
		*ascii = F.ascii;
	return st.obuf;
}

size_t whole_text(double x, char *buf)
{
	/* (long) x is exact for a whole number below 2^63 in size; NaN fails */
	if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0))
		return 0;
	long i = (long) x;
	if ((double) i != x)
		return 0;
	char tmp[UINT_DIGITS + 1];
	char *end = tmp + sizeof(tmp);
	char *p = uint_digits(end, i < 0 ? 0UL - (unsigned long) i : (unsigned long) i, 10, nullptr);
	if (i < 0)
		*--p = '-';
	size_t len = end - p;
	copy_short(buf, p, len);
	buf[len] = '\0';
	return len;
}

constexpr size_t FORMAT_LOCAL = 256;	/* most results fit in the frame */

Node *format_tree(const char *fmt_string, size_t n0, Node **the_args, long num_args)
{
	char local[FORMAT_LOCAL];
	size_t olen;
	char *text = format_text(fmt_string, n0, the_args, num_args, local, sizeof(local), &olen);
	if (text != local)
		return make_str_node(text, olen, ADOPT_BUFFER);
	return make_string(text, olen);
}

/* The arguments of printf and sprintf where they are, on the stack, the
 * format made a string; release_format_args pops them. */
static Node **format_args(int nargs)
{
	/* never nested in a conversion: clear what a fatal error left */
	pending_string = nullptr;
	fmt_cache[0].busy = fmt_cache[1].busy = 0;
	for (int i = 0; i < nargs; i++) {
		Node *tmp = PEEK(i);
		if (tmp->type == Node_var_array) {
			/* release what would have been popped before it */
			for (int j = 0; j < i; j++)
				DEREF(POP());
			(void) POP();
			fatal_array_in_scalar(tmp);
		}
	}
	Node **args = stack_ptr - (nargs - 1);
	args[0] = force_string(args[0]);
	return args;
}

static void release_format_args(Node **args, int nargs)
{
	for (int i = 0; i < nargs; i++)
		DEREF(args[i]);
	stack_ptr -= nargs;
}

Node *printf_common(int nargs)
{
	return sprintf_value(nargs, nullptr);
}

Node *sprintf_value(int nargs, Node *reuse)
{
	Node **args = format_args(nargs);
	char local[FORMAT_LOCAL];
	size_t olen;
	bool ascii;
	char *text = format_text(args[0]->stptr, args[0]->stlength, args, nargs, local, sizeof(local), &olen,
				 &ascii);
	release_format_args(args, nargs);
	Node *r;
	char *in_place;
	if (text != local) {
		r = make_str_node(text, olen, ADOPT_BUFFER);
	} else if ((in_place = reusable_text(reuse, olen)) != nullptr) {
		/* the caller's store releases the reference it had */
		copy_short(in_place, text, olen);
		renew_text(reuse, olen);
		reuse->refcount++;
		r = reuse;
	} else {
		r = make_string(text, olen);
	}
	if (ascii && olen > 0 && ascii_plain())
		r->flags |= ASCII_ONLY;	/* as ascii_only() would find */
	return r;
}

Node *do_sprintf(int nargs)
{
	if (nargs == 0)
		fatal(_("sprintf: no arguments"));
	return sprintf_value(nargs, nullptr);
}

void do_printf(int nargs, int redirtype)
{
	FILE *fp = nullptr;
	Redirection *rp = nullptr;
	int errflg = 0;

	if (nargs == 0) {
		if (do_traditional()) {
			if (do_lint())
				lintfunc(_("printf: no arguments"));
			if (redirtype != 0) {
				Node *redir_exp = TOP();
				if (redir_exp->type != Node_val)
					fatal_array_in_scalar(redir_exp);
				rp = redirect(redir_exp, redirtype, &errflg);
				DEREF(redir_exp);
				(void) POP();
			}
			return;
		}
		fatal(_("printf: no arguments"));
	}
	if (redirtype != 0) {
		Node *redir_exp = PEEK(nargs);
		if (redir_exp->type != Node_val)
			fatal_array_in_scalar(redir_exp);
		rp = redirect(redir_exp, redirtype, &errflg);
		if (rp != nullptr)
			fp = rp->out.stream;
		else
			lost_connection(redir_exp, errflg);
	} else if (do_debug())
		fp = output_fp;
	else
		fp = stdout;

	/* the text is made in the stream's own buffer when it has room, else
	   it goes out from the frame when it fits; one from the heap is held
	   by a value until it is written */
	Node **args = format_args(nargs);
	char frame[FORMAT_LOCAL];
	size_t room = sizeof(frame);
	char *local = fp != nullptr ? out_room(fp, rp, FORMAT_LOCAL, &room) : nullptr;
	bool in_stream = local != nullptr;
	if (!in_stream)
		local = frame;
	size_t olen;
	char *text = format_text(args[0]->stptr, args[0]->stlength, args, nargs, local, room, &olen);
	release_format_args(args, nargs);
	if (in_stream && text == local) {
		if (redirtype != 0)
			DEREF(POP());
		out_taken(fp, olen);
		return;
	}
	Node *tmp = text != local ? make_str_node(text, olen, ADOPT_BUFFER) : nullptr;
	if (redirtype != 0) {
		Node *redir_exp = POP();
		DEREF(redir_exp);
	}
	if (fp != nullptr) {
		efwrite(text, 1, olen, fp, "printf", rp, true);
		if (rp != nullptr && (rp->flags & RED_TWOWAY) != 0)
			rp->out.flush_fn(rp->out.stream, rp->out.ext_private);
	}
	if (tmp != nullptr)
		DEREF(tmp);
}

} // namespace vesk
