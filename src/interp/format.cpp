// The printf engine: format_tree serves printf, sprintf, the CONVFMT/OFMT
// conversions and the debugger. Integer conversions are done here digit by
// digit; floating conversions go to snprintf with a rebuilt format.
#include "awk.h"

#include <cctype>

#include <cmath>

#include "io/io.h"
#include "values/values.h"
#include "interp/interp.h"
#include "frontend/frontend.h"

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
	while (numchars > 0) {
		size_t mb_len = mbc_len(ptr, vesk_mb_cur_max, &cur_state);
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
	while (numbytes > 0) {
		size_t mb_len = mbc_len(ptr, numbytes, &cur_state);
		if (mb_len > numbytes)
			mb_len = numbytes;
		count++;
		ptr += mb_len;
		numbytes -= mb_len;
	}
	return count;
}

namespace {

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
	CpBuf cp[2];
};

void free_state(FmtState &st)
{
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
		st.obuf = static_cast<char *>(erealloc(st.obuf, st.osiz * 2, "format_tree", "obuf"));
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

/* An h, l or L modifier: false when the item has it already (not a
 * format then); fatal under POSIX, linted once a run. */
bool size_modifier(FmtState &st, bool &seen, bool &linted, const char *posix_text, const char *lint_text)
{
	if (seen)
		return false;
	if (do_posix())
		format_fatal(st, posix_text);
	if (do_lint() && !linted) {
		linted = true;
		lintfunc("%s", lint_text);
	}
	seen = true;
	return true;
}

/* the value whose string form %s is making; a format that asks for the
 * string form of that same value again would recurse without end */
Node *pending_string;

} // namespace

Node *format_tree(const char *fmt_string, size_t n0, Node **the_args, long num_args)
{
	static const char sp[] = " ";
	static const char zero_string[] = "0";
	static const char lchbuf[] = "0123456789abcdef";
	static const char Uchbuf[] = "0123456789ABCDEF";

	FmtState st;
	st.osiz = 512;
	st.obuf = static_cast<char *>(emalloc(st.osiz, "format_tree", "obuf"));
	st.bp = st.obuf;
	st.ofre = st.osiz - 2;
	for (CpBuf &c : st.cp) {
		c.buf = c.local;
		c.size = sizeof(c.local);
		c.heap = false;
	}

	long cur_arg = 1;	/* next argument taken in order */
	long max_used = 0;	/* highest argument index used */
	bool used_dollar = false;
	bool toofew = false;
	size_t toofew_pos = 0;	/* format characters before the one that ran out */
	bool need_format = false;

	const char *s0 = fmt_string;
	const char *s1 = fmt_string;
	const char *const fmt_end = fmt_string + n0;

	long fw = 0, prec = 0;
	long *cur = nullptr;
	bool have_prec = false;
	bool prec_neg = false;	/* "-" after "." */
	char signchar = '\0';
	bool lj = false, alt = false, zero_flag = false, quote_flag = false;
	bool big_flag = false, bigbig_flag = false, small_flag = false;
	const char *fill = sp;
	const char *chbuf = lchbuf;
	int base = 0;
	long argnum = 0;
	Node *arg = nullptr;
	double tmpval = 0;
	int cs1 = 0;

	/* take the next argument; false when the arguments ran out */
	auto next_arg = [&](void) -> bool {
		if (argnum > 0) {
			if (cur_arg > 1)
				format_fatal(st, _("fatal: must use `count$' on all formats or none"));
			arg = the_args[argnum];
			if (argnum > max_used)
				max_used = argnum;
			return true;
		}
		if (used_dollar)
			format_fatal(st, _("fatal: must use `count$' on all formats or none"));
		if (cur_arg >= num_args) {
			toofew = true;
			toofew_pos = (s1 - 1) - fmt_string;
			return false;
		}
		if (cur_arg > max_used)
			max_used = cur_arg;
		arg = the_args[cur_arg++];
		return true;
	};

	auto too_large = [&](void) {
		format_fatal(st, _("fatal: field width or precision in format is too large"));
	};

	while (s1 < fmt_end) {
		if (*s1 != '%') {
			s1++;
			continue;
		}
		need_format = true;
		bchunk(st, s0, s1 - s0);
		s0 = s1;
		s1++;
		fw = 0;
		prec = 0;
		argnum = 0;
		base = 0;
		have_prec = false;
		prec_neg = false;
		signchar = '\0';
		zero_flag = false;
		quote_flag = false;
		lj = alt = big_flag = bigbig_flag = small_flag = false;
		fill = sp;
		chbuf = lchbuf;
		cur = &fw;

		size_t copy_count;	/* bytes of cp to copy in pr_tail */
		const char *cp = nullptr;
		bool mb_copy = false;	/* %s with width or precision in a multibyte locale */
		char cpbuf[40];
		char cbuf[MB_LEN_MAX + 1];
		char *cend = nullptr;
		char *ip = nullptr;

	retry:
		if (s1 >= fmt_end)
			break;	/* the format ended inside a conversion */
		cs1 = (signed char) *s1++;
		switch (cs1) {
		case -1:
			if (cur == &fw)
				goto retry;
			goto abandon;

		case '%':
			need_format = false;
			if (do_lint()) {
				if (fw != 0 && have_prec)
					lintfunc(_("field width and precision are ignored for `%%' specifier"));
				else if (fw != 0)
					lintfunc(_("field width is ignored for `%%' specifier"));
				else if (have_prec)
					lintfunc(_("precision is ignored for `%%' specifier"));
			}
			bchunk_one(st, "%");
			s0 = s1;
			continue;

		case '0':
			if (cur == &fw)
				zero_flag = true;
			if (lj && cur == &fw)
				goto retry;
			[[fallthrough]];
		case '1': case '2': case '3': case '4':
		case '5': case '6': case '7': case '8': case '9':
			if (cur == nullptr)
				goto abandon;
			{
				long v = cs1 - '0';
				while (s1 < fmt_end && *s1 >= '0' && *s1 <= '9') {
					v = v * 10 + (*s1++ - '0');
					if (v > INT_MAX)
						too_large();
				}
				if (cur == &prec && prec_neg) {
					have_prec = false;	/* digits after ".-" are ignored */
				} else
					*cur = v;
			}
			if (cur == &prec)
				cur = nullptr;
			goto retry;

		case '$':
			if (do_traditional())
				format_fatal(st, _("fatal: `$' is not permitted in awk formats"));
			if (cur != &fw)
				format_fatal(st, _("fatal: `$' not permitted after period in format"));
			argnum = fw;
			fw = 0;
			used_dollar = true;
			if (argnum <= 0)
				format_fatal(st, _("fatal: arg count with `$' must be > 0"));
			if (argnum >= num_args)
				format_fatal_ld(st, _("fatal: arg count %ld greater than total number of supplied arguments"), argnum);
			goto retry;

		case '*':
			if (cur == nullptr)
				goto abandon;
			if (!do_traditional() && s1 < fmt_end && *s1 >= '0' && *s1 <= '9') {
				long n = 0;
				while (s1 < fmt_end && *s1 >= '0' && *s1 <= '9') {
					n = n * 10 + (*s1++ - '0');
					if (n > INT_MAX)
						too_large();
				}
				if (s1 >= fmt_end || *s1 != '$')
					format_fatal(st, _("fatal: no `$' supplied for positional field width or precision"));
				s1++;
				if (n == 0)
					format_fatal(st, _("fatal: arg count with `$' must be > 0"));
				if (n >= num_args) {
					toofew = true;
					toofew_pos = (s1 - 1) - fmt_string;
					break;
				}
				arg = the_args[n];
				if (n > max_used)
					max_used = n;
			} else if (!next_arg())
				break;
			{
				double d = double_to_int(force_number(arg)->num);
				if (!(d >= -(double) INT_MAX && d <= (double) INT_MAX))
					too_large();
				*cur = (long) d;
			}
			if (*cur < 0 && cur == &fw) {
				*cur = -*cur;
				lj = true;
			}
			if (cur == &prec) {
				if (prec >= 0)
					have_prec = true;
				else
					have_prec = false;
				cur = nullptr;
			}
			goto retry;

		case ' ':
			if (cur != &fw)
				goto abandon;
			if (signchar == '\0')
				signchar = ' ';
			goto retry;

		case '+':
			if (cur != &fw)
				goto abandon;
			signchar = '+';
			goto retry;

		case '-':
			if (cur == &prec) {
				if (prec_neg)
					goto abandon;
				prec_neg = true;
				have_prec = false;
				goto retry;
			}
			if (cur != &fw)
				goto abandon;
			lj = true;
			fill = sp;
			goto retry;

		case '#':
			if (cur != &fw)
				goto abandon;
			alt = true;
			goto retry;

		case '\'':
			if (cur != &fw)
				goto abandon;
			if (loc.thousands_sep != nullptr && loc.thousands_sep[0] != '\0')
				quote_flag = true;
			goto retry;

		case '.':
			if (cur != &fw)
				goto abandon;
			cur = &prec;
			have_prec = true;
			goto retry;

		case 'h':
			if (!size_modifier(st, small_flag, lint_h_done,
					   _("fatal: `h' is not permitted in POSIX awk formats"),
					   _("`h' is meaningless in awk formats; ignored")))
				goto abandon;
			goto retry;
		case 'l':
			if (!size_modifier(st, big_flag, lint_l_done,
					   _("fatal: `l' is not permitted in POSIX awk formats"),
					   _("`l' is meaningless in awk formats; ignored")))
				goto abandon;
			goto retry;
		case 'L':
			if (!size_modifier(st, bigbig_flag, lint_L_done,
					   _("fatal: `L' is not permitted in POSIX awk formats"),
					   _("`L' is meaningless in awk formats; ignored")))
				goto abandon;
			goto retry;

		case 'c':
			need_format = false;
			if (!next_arg())
				break;
			if ((arg->flags & (MAYBE_NUM | NUMBER)) == MAYBE_NUM)
				(void) force_number(arg);
			if ((arg->flags & NUMBER) != 0) {
				uintmax_t uval = double_to_uint(arg->num);
				bool done = false;
				if (vesk_mb_cur_max > 1) {
					mbstate_t state;
					std::memset(&state, 0, sizeof(state));
					size_t count = std::wcrtomb(cbuf, (wchar_t) uval, &state);
					if (count != (size_t) -1 && count > 0) {
						prec = count;
						cp = cbuf;
						done = true;
					}
				}
				if (!done) {
					if (do_lint() && uval > 255)
						lintfunc(_("[s]printf: value %g is too big for %%c format"), arg->num);
					cbuf[0] = (char) uval;
					prec = 1;
					cp = cbuf;
				}
				goto pr_tail;
			}
			arg = force_string(arg);
			prec = 1;
			if (vesk_mb_cur_max > 1 && arg->stlength > 0) {
				mbstate_t state;
				std::memset(&state, 0, sizeof(state));
				size_t count = std::mbrlen(arg->stptr, arg->stlength, &state);
				if (count != 0 && count != (size_t) -1 && count != (size_t) -2)
					prec = count;
			}
			cp = arg->stptr;
			goto pr_tail;

		case 's':
			need_format = false;
			if (!next_arg())
				break;
			if ((arg->flags & STRCUR) == 0 || (arg->stfmt != -1 && arg->stfmt != CONVFMTidx)) {
				if (arg == pending_string) {
					/* the number format itself asks for a string: use %g */
					tmpval = arg->num;
					cs1 = 'g';
					goto fmt1;
				}
				Node *saved = pending_string;
				pending_string = arg;
				arg = force_string(arg);
				pending_string = saved;
			}
			if (fw == 0 && !have_prec) {
				prec = arg->stlength;
			} else {
				size_t char_count = mbc_char_count(arg->stptr, arg->stlength);
				if (!have_prec || (size_t) prec > char_count)
					prec = char_count;
				mb_copy = vesk_mb_cur_max > 1;
			}
			cp = arg->stptr;
			goto pr_tail;

		case 'd':
		case 'i':
			need_format = false;
			if (!next_arg())
				break;
			tmpval = force_number(arg)->num;
			if (isnan_d(tmpval) || isinf_d(tmpval))
				goto out_of_range;
			tmpval = double_to_int(tmpval);
			if (have_prec && prec == 0 && tmpval == 0) {
				prec = 0;
				cp = "";
				goto pr_tail;
			}
			{
				bool sgn = false;
				if (tmpval < 0) {
					tmpval = -tmpval;
					sgn = true;
				} else if (tmpval == 0)
					tmpval = 0.0;	/* no "-" for a negative zero */
				size_t nd = integral_digits(st.cp[1], tmpval);
				if (nd == 0)
					goto out_of_range;
				const char *digits = st.cp[1].buf;
				CpBuf &c0 = st.cp[0];
				cend = c0.buf + c0.size;
				ip = cend;
				int ii = 0, jj = 0;
				bool grouping = quote_flag && loc.grouping != nullptr;
				for (size_t k = nd; k > 0; k--) {
					if (ip == c0.buf) {
						ip = grow_digits(c0, ip);
						cend = c0.buf + c0.size;
					}
					*--ip = digits[k - 1];
					if (grouping && loc.grouping[ii] != 0 && ++jj == loc.grouping[ii]) {
						if (k > 1) {
							if (ip == c0.buf) {
								ip = grow_digits(c0, ip);
								cend = c0.buf + c0.size;
							}
							*--ip = loc.thousands_sep[0];
						}
						jj = 0;
						if (loc.grouping[ii + 1] == 0)
							;	/* the same size repeats */
						else if (loc.grouping[ii + 1] == CHAR_MAX)
							grouping = false;
						else
							ii++;
					}
				}
				if (have_prec)
					while (cend - ip < prec) {
						if (ip == c0.buf) {
							ip = grow_digits(c0, ip);
							cend = c0.buf + c0.size;
						}
						*--ip = '0';
					}
				if (ip - c0.buf < 2) {
					ip = grow_digits(c0, ip);
					cend = c0.buf + c0.size;
				}
				if (sgn)
					*--ip = '-';
				else if (signchar != '\0')
					*--ip = signchar;
				if (!lj && ((zero_flag && !have_prec) || (fw == 0 && have_prec)))
					fill = zero_string;
				if (prec > fw)
					fw = prec;
				prec = cend - ip;
				if (fw > prec && !lj && fill != sp && (*ip == '-' || signchar != '\0')) {
					bchunk_one(st, ip);
					ip++;
					prec--;
					fw--;
				}
				cp = ip;
			}
			goto pr_tail;

		case 'X':
			chbuf = Uchbuf;
			[[fallthrough]];
		case 'x':
			base += 6;
			[[fallthrough]];
		case 'u':
			base += 2;
			[[fallthrough]];
		case 'o':
			base += 8;
			need_format = false;
			if (!next_arg())
				break;
			tmpval = force_number(arg)->num;
			if (!alt && have_prec && prec == 0 && tmpval == 0) {
				prec = 0;
				cp = "";
				goto pr_tail;
			}
			{
				uintmax_t uval;
				if (isnan_d(tmpval) || isinf_d(tmpval))
					goto out_of_range;
				double t = double_to_int(tmpval);
				if (tmpval < 0) {
					if (t < -9223372036854775808.0)
						goto out_of_range;
					uval = (uintmax_t) (intmax_t) t;
				} else {
					if (t >= 18446744073709551616.0)
						goto out_of_range;
					uval = (uintmax_t) t;
				}
				if (!lj && ((zero_flag && !have_prec) || (fw == 0 && have_prec)))
					fill = zero_string;
				CpBuf &c0 = st.cp[0];
				cend = c0.buf + c0.size;
				ip = cend;
				int ii = 0, jj = 0;
				bool grouping = quote_flag && base == 10 && loc.grouping != nullptr;
				do {
					if (ip == c0.buf) {
						ip = grow_digits(c0, ip);
						cend = c0.buf + c0.size;
					}
					*--ip = chbuf[uval % base];
					uval /= base;
					if (grouping && loc.grouping[ii] != 0 && ++jj == loc.grouping[ii]) {
						if (uval != 0) {
							if (ip == c0.buf) {
								ip = grow_digits(c0, ip);
								cend = c0.buf + c0.size;
							}
							*--ip = loc.thousands_sep[0];
						}
						jj = 0;
						if (loc.grouping[ii + 1] == 0)
							;
						else if (loc.grouping[ii + 1] == CHAR_MAX)
							grouping = false;
						else
							ii++;
					}
				} while (uval > 0);
				if (have_prec)
					while (cend - ip < prec) {
						if (ip == c0.buf) {
							ip = grow_digits(c0, ip);
							cend = c0.buf + c0.size;
						}
						*--ip = '0';
					}
				if (ip - c0.buf < 2) {
					ip = grow_digits(c0, ip);
					cend = c0.buf + c0.size;
				}
				if (alt && tmpval != 0) {
					if (base == 16) {
						*--ip = (char) cs1;
						*--ip = '0';
						if (fill != sp) {
							bchunk(st, ip, 2);
							ip += 2;
							fw -= 2;
						}
					} else if (base == 8)
						*--ip = '0';
				}
				base = 0;
				if (prec > fw)
					fw = prec;
				prec = cend - ip;
				cp = ip;
			}
			goto pr_tail;

		out_of_range:
			if (do_lint())
				lintfunc(_("[s]printf: value %g is out of range for `%%%c' format"), tmpval, cs1);
			cs1 = 'g';
			goto fmt1;

		case 'F':
		case 'e':
		case 'f':
		case 'g':
		case 'G':
		case 'E':
			need_format = false;
			if (!next_arg())
				break;
			tmpval = force_number(arg)->num;
			if (cs1 == 'F')
				cs1 = 'f';
		fmt1:
			if (!have_prec)
				prec = 6;
			chksize(st, (size_t) fw + (size_t) prec + 11);
			{
				char *f = cpbuf;
				*f++ = '%';
				if (lj)
					*f++ = '-';
				if (signchar != '\0')
					*f++ = signchar;
				if (alt)
					*f++ = '#';
				if (zero_flag)
					*f++ = '0';
				if (quote_flag)
					*f++ = '\'';
				*f++ = '*';
				*f++ = '.';
				*f++ = '*';
				*f++ = (char) cs1;
				*f = '\0';
				bool set_locale = quote_flag && !use_lc_numeric;
				if (set_locale)
					setlocale(LC_NUMERIC, "");
				int nc;
				for (;;) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
					nc = std::snprintf(st.bp, st.ofre, cpbuf, (int) fw, (int) prec, tmpval);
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
			s0 = s1;
			continue;

		default:
			if (do_lint() && cs1 >= 0 && isalpha(cs1))
				lintfunc(_("ignoring unknown format specifier character `%c': no argument converted"), cs1);
			goto abandon;
		}

		/* reached by a break: the arguments ran out in this conversion */
		if (toofew)
			break;
		continue;

	pr_tail:
		copy_count = prec;
		if (mb_copy)
			copy_count = mbc_byte_count(cp, prec);
		if (!lj && fw > prec)
			bfill(st, *fill, fw - prec);
		bchunk(st, cp, copy_count);
		if (lj && fw > prec)
			bfill(st, *fill, fw - prec);
		s0 = s1;
		continue;

	abandon:
		/* the conversion's text stays literal; the scan goes on */
		need_format = false;
		continue;
	}

	if (toofew) {
		msg("%s\n\t`%s'\n\t%*s%s", _("fatal: not enough arguments to satisfy format string"),
		    fmt_string, (int) toofew_pos, "", _("^ ran out for this one"));
		free_state(st);
		vesk_exit(2);
	}
	if (do_lint()) {
		if (need_format)
			lintfunc(_("[s]printf: format specifier does not have control letter"));
		if (max_used < num_args - 1)
			lintfunc(_("too many arguments supplied for format string"));
	}
	bchunk(st, s0, s1 - s0);
	for (CpBuf &c : st.cp)
		if (c.heap)
			std::free(c.buf);
	size_t olen = st.bp - st.obuf;
	st.obuf[olen] = '\0';
	return make_str_node(st.obuf, olen, ADOPT_BUFFER);
}

Node *printf_common(int nargs)
{
	pending_string = nullptr;	/* never nested in a conversion: clear what a fatal error left */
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
	for (int i = nargs - 1; i >= 0; i--)
		args_array[i] = POP();
	args_array[0] = force_string(args_array[0]);
	Node *r = format_tree(args_array[0]->stptr, args_array[0]->stlength, args_array, nargs);
	for (int i = 0; i < nargs; i++)
		DEREF(args_array[i]);
	return r;
}

Node *do_sprintf(int nargs)
{
	if (nargs == 0)
		fatal(_("sprintf: no arguments"));
	return printf_common(nargs);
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
	} else if (do_debug())
		fp = output_fp;
	else
		fp = stdout;

	Node *tmp = printf_common(nargs);
	if (redirtype != 0) {
		Node *redir_exp = POP();
		DEREF(redir_exp);
	}
	if (fp != nullptr) {
		efwrite(tmp->stptr, 1, tmp->stlength, fp, "printf", rp, true);
		if (rp != nullptr && (rp->flags & RED_TWOWAY) != 0)
			rp->out.flush_fn(rp->out.stream, rp->out.ext_private);
	}
	DEREF(tmp);
}

} // namespace vesk
