// Built-in functions: strings, numbers and bits, time, system and the
// message catalogs. Each handler pops its arguments, the last one first,
// and returns a new value holding one reference.
#include "awk.h"
#include "regex/regex.h"
#include "values/values.h"
#include "interp/interp.h"
#include "io/io.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <cwctype>
#include <strings.h>
#include <sys/wait.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk {

namespace {

constexpr double TWO_TO_64 = 18446744073709551616.0;
constexpr double TWO_TO_63 = 9223372036854775808.0;

bool lint_length_array_done;

inline bool is_non_string(const Node *n) { return (n->flags & (STRING | STRCUR)) == 0; }
inline bool is_non_numeric(const Node *n) { return (n->flags & (NUMBER | NUMCUR)) == 0; }

/* a string with bytes but no valid character is measured in bytes */
inline bool bytes_only(const Node *n) { return n->stlength > 0 && n->wstlength == 0; }

/* pop an argument that must be a scalar, after one already popped */
Node *pop_second_scalar(Node *held)
{
	Node *t = POP();
	if (t->type == Node_var_array) {
		DEREF(held);
		fatal_array_in_scalar(t);
	}
	return t;
}

/* the unsigned 64-bit form of a number for the bit operations: values from
 * 0 up to 2^64 truncate; negative ones within 64 bits keep their two's
 * complement; NaN gives 0 and anything larger saturates */
uint64_t double_to_uint64(double d)
{
	d = double_to_int(d);
	if (d >= 0 && d < TWO_TO_64)
		return (uint64_t) d;
	if (d < 0 && d >= -TWO_TO_63)
		return (uint64_t) (int64_t) d;
	if (d != d)
		return 0;
	return d > 0 ? UINT64_MAX : (uint64_t) INT64_MIN;
}

} // namespace

/* ------------------------------------------------------------------ */
/* Multibyte helpers                                                   */

int is_wupper(wint_t c) { return iswupper(c); }
int is_wlower(wint_t c) { return iswlower(c); }
int to_wlower(wint_t c) { return towlower(c); }
int to_wupper(wint_t c) { return towupper(c); }

static void wide_change_case(wchar_t *wstr, size_t len, int (*is_x)(wint_t c), int (*to_y)(wint_t c))
{
	for (size_t i = 0; i < len; i++)
		if (is_x((wint_t) wstr[i]))
			wstr[i] = (wchar_t) to_y((wint_t) wstr[i]);
}

void wide_toupper(wchar_t *wstr, size_t len) { wide_change_case(wstr, len, is_wlower, to_wupper); }
void wide_tolower(wchar_t *wstr, size_t len) { wide_change_case(wstr, len, is_wupper, to_wlower); }

/* ASCII in a multibyte locale: whether each ASCII byte is its own
 * character, and the wide case mappings of those characters as long as
 * they stay within ASCII (a locale may map 'i' to a wider letter). */
static struct {
	bool cases_checked, upper_ok, lower_ok;	/* the mappings: when first mapped */
	bool standard;	/* the mappings are A-Z to a-z and back, nothing else */
	unsigned char upper[128], lower[128], fold[128];
} ascii;

int8_t ascii_plain_state;

bool check_ascii_plain()
{
	bool plain = true;
	for (int c = 0; c < 128; c++)
		if (btowc_cache[c] != (wint_t) c)
			plain = false;
	ascii_plain_state = plain ? 1 : -1;
	return plain;
}

[[gnu::noinline]] static void check_ascii_cases()
{
	ascii.cases_checked = true;
	ascii.upper_ok = ascii.lower_ok = true;
	for (int c = 0; c < 128; c++) {
		wint_t u = is_wlower(c) ? (wint_t) to_wupper(c) : (wint_t) c;
		wint_t l = is_wupper(c) ? (wint_t) to_wlower(c) : (wint_t) c;
		wint_t f = std::towlower(c);
		ascii.upper_ok = ascii.upper_ok && u < 128;
		ascii.lower_ok = ascii.lower_ok && l < 128 && f < 128;
		ascii.upper[c] = (unsigned char) u;
		ascii.lower[c] = (unsigned char) l;
		ascii.fold[c] = (unsigned char) f;
	}
	ascii.standard = true;
	for (int c = 0; c < 128; c++) {
		bool lower = c >= 'a' && c <= 'z', up = c >= 'A' && c <= 'Z';
		if (ascii.upper[c] != (lower ? c - 32 : c) || ascii.lower[c] != (up ? c + 32 : c))
			ascii.standard = false;
	}
}

/* The standard ASCII case mapping of a word of eight ASCII bytes. A byte b
 * is in the range [lo, hi] when b + (128 - lo) has its top bit and
 * b + (127 - hi) has not; no sum carries, as every byte is below 128. */
static inline uint64_t ascii_case_word(uint64_t w, bool upper)
{
	const uint64_t ones = UINT64_C(0x0101010101010101);
	const uint64_t lo = ones * (uint64_t) (128 - (upper ? 'a' : 'A'));
	const uint64_t hi = ones * (uint64_t) (127 - (upper ? 'z' : 'Z'));
	uint64_t in_range = (w + lo) & ~(w + hi) & (ones << 7);
	return w ^ (in_range >> 2);
}

/* the same for a word of four ASCII bytes */
static inline uint32_t ascii_case_word4(uint32_t w, bool upper)
{
	const uint32_t ones = 0x01010101u;
	const uint32_t lo = ones * (uint32_t) (128 - (upper ? 'a' : 'A'));
	const uint32_t hi = ones * (uint32_t) (127 - (upper ? 'z' : 'Z'));
	uint32_t in_range = (w + lo) & ~(w + hi) & (ones << 7);
	return w ^ (in_range >> 2);
}

#if defined(__SSE2__)
/* The same for sixteen bytes at once: a byte below 128 is in [lo, hi] when
 * it is greater than lo - 1 and less than hi + 1 as a signed byte; the
 * others, negative, are in no range and stay. */
struct CaseRange {
	__m128i below, above, bit;
};

static inline CaseRange case_range(bool upper)
{
	return {_mm_set1_epi8((char) ((upper ? 'a' : 'A') - 1)), _mm_set1_epi8((char) ((upper ? 'z' : 'Z') + 1)),
		_mm_set1_epi8(0x20)};
}

static inline __m128i ascii_case_block(__m128i v, const CaseRange &r)
{
	__m128i in_range = _mm_and_si128(_mm_cmpgt_epi8(v, r.below), _mm_cmpgt_epi8(r.above, v));
	return _mm_xor_si128(v, _mm_and_si128(in_range, r.bit));
}

static inline __m128i load16(const unsigned char *p)
{
	return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

static inline void store16(unsigned char *p, __m128i v)
{
	_mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}
#endif

/* Texts of four to seven bytes as two words of four that overlap, mapped
 * from src: false when a byte is not ASCII (dst is then not written). */
static inline bool ascii_case_short(unsigned char *dst, const unsigned char *src, size_t len, bool upper)
{
	uint32_t a, b;
	std::memcpy(&a, src, 4);
	std::memcpy(&b, src + len - 4, 4);
	if (((a | b) & 0x80808080u) != 0)
		return false;
	a = ascii_case_word4(a, upper);
	b = ascii_case_word4(b, upper);
	std::memcpy(dst + len - 4, &b, 4);
	std::memcpy(dst, &a, 4);
	return true;
}

/* ascii_plain(), the case mappings of ASCII known too */
static bool ascii_cases()
{
	if (__builtin_expect(!ascii.cases_checked, 0))
		check_ascii_cases();
	return ascii_plain();
}

/* index() of ASCII texts under IGNORECASE, with the wide folding */
static long ascii_case_index(const char *s, size_t slen, const char *t, size_t tlen)
{
	const unsigned char *fold = ascii.fold;
	unsigned char first = fold[(unsigned char) t[0]];
	for (size_t i = 0; i + tlen <= slen; i++) {
		if (fold[(unsigned char) s[i]] != first)
			continue;
		size_t j = 1;
		while (j < tlen && fold[(unsigned char) s[i + j]] == fold[(unsigned char) t[j]])
			j++;
		if (j == tlen)
			return (long) i + 1;
	}
	return 0;
}

/* whether the n bytes at a and b are the same, with no call: a search
 * loop keeps its registers */
static inline bool same_bytes(const char *a, const char *b, size_t n)
{
	size_t i = 0;
	for (; i + 8 <= n; i += 8) {
		uint64_t x, y;
		std::memcpy(&x, a + i, 8);
		std::memcpy(&y, b + i, 8);
		if (x != y)
			return false;
	}
	for (; i < n; i++)
		if (a[i] != b[i])
			return false;
	return true;
}

/* index() by bytes. Places where the first and last bytes of t match are
 * found sixteen at a time where the machine compares that many at once,
 * else from one place of the first byte to the next; the bytes between are
 * compared at those places only. */
#if defined(__SSE2__)
/* the places j .. j+15 where the first and last bytes of a text of tlen
 * bytes match: one bit each */
static inline unsigned index_block(const char *s, size_t j, size_t tlen, __m128i vfirst, __m128i vfinal)
{
	__m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + j));
	__m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + j + tlen - 1));
	return (unsigned) _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, vfirst), _mm_cmpeq_epi8(c, vfinal)));
}
#endif

/* from one place of the first byte to the next: short texts, or no SSE2;
 * out of line, so the search by blocks saves no registers for the call */
[[gnu::noinline]] static long byte_index_scan(const char *s, size_t last, const char *t, size_t tlen)
{
	if (tlen == 1) {
		const char *p = static_cast<const char *>(std::memchr(s, t[0], last + 1));
		return p != nullptr ? (long) (p - s) + 1 : 0;
	}
	const char first = t[0], final = t[tlen - 1];
	for (size_t i = 0; i <= last; i++) {
		const char *p = static_cast<const char *>(std::memchr(s + i, first, last + 1 - i));
		if (p == nullptr)
			return 0;
		i = (size_t) (p - s);
		if (p[tlen - 1] == final && same_bytes(p + 1, t + 1, tlen - 2))
			return (long) i + 1;
	}
	return 0;
}

long byte_index(const char *s, size_t slen, const char *t, size_t tlen)
{
	if (tlen > slen)
		return 0;
	if (tlen == 1 && slen <= 16) {
		/* one byte in a short text, as index("aeiou", c) asks: no call */
		for (size_t i = 0; i < slen; i++)
			if (s[i] == t[0])
				return (long) i + 1;
		return 0;
	}
	const size_t last = slen - tlen;	/* the last place a match may begin */
#if defined(__SSE2__)
	if (last >= 15 && tlen > 1) {
		const __m128i vfirst = _mm_set1_epi8(t[0]), vfinal = _mm_set1_epi8(t[tlen - 1]);
		/* blocks of 16 places from i; the last one ends at the last
		   place and may overlap the one before, the places already
		   tried masked off */
		for (size_t i = 0;;) {
			size_t j = i + 15 <= last ? i : last - 15;
			unsigned mask = index_block(s, j, tlen, vfirst, vfinal) & (0xFFFFu << (i - j));
			while (mask != 0) {
				size_t at = j + (size_t) __builtin_ctz(mask);
				if (same_bytes(s + at + 1, t + 1, tlen - 2))
					return (long) at + 1;
				mask &= mask - 1;
			}
			i = j + 16;
			if (i > last)
				return 0;
		}
	}
#endif
	return byte_index_scan(s, last, t, tlen);
}

void index_multibyte_buffer(const char *src, char *dest, int len)
{
	mbstate_t mbs, prevs;
	std::memset(&prevs, 0, sizeof(prevs));
	int prev = 0;
	for (int idx = 0; idx < len; idx++) {
		mbs = prevs;
		size_t mbclen = std::mbrlen(src + prev, idx - prev + 1, &mbs);
		if (mbclen == (size_t) -1 || mbclen == 1 || mbclen == 0) {
			mbclen = 1;
			prev = idx + 1;
		} else if (mbclen == (size_t) -2) {
			mbclen = idx - prev + 1;
		} else {
			prev = idx + 1;
			prevs = mbs;
		}
		dest[idx] = (char) mbclen;
	}
}

/* ------------------------------------------------------------------ */
/* String built-ins                                                    */

Node *do_index(int nargs)
{
	(void) nargs;
	Node *t2 = stack_ptr[0], *t1 = stack_ptr[-1];
	uint32_t both = t1->flags & t2->flags;
	if (t1->type == Node_val && t2->type == Node_val &&
	    ((~both & byte_text_flags) == 0 || ((both & STRCUR) != 0 && t1->stlength == 0)) &&
	    (t1->stfmt == -1 || t1->stfmt == CONVFMTidx) && (t2->stfmt == -1 || t2->stfmt == CONVFMTidx) &&
	    !IGNORECASE && !do_lint() && t2->stlength != 0) {
		/* two current texts whose bytes are their characters, or a text
		   in which nothing is found */
		long ret = byte_index(t1->stptr, t1->stlength, t2->stptr, t2->stlength);
		stack_ptr -= 2;
		DEREF(t1);
		DEREF(t2);
		return make_number((double) ret);
	}
	t2 = POP_SCALAR();
	t1 = pop_second_scalar(t2);
	if (do_lint()) {
		if (is_non_string(t1))
			lintfunc(_("index: received non-string first argument"));
		if (is_non_string(t2))
			lintfunc(_("index: received non-string second argument"));
	}
	t1 = force_string(t1);
	t2 = force_string(t2);
	const char *p1 = t1->stptr;
	const char *p2 = t2->stptr;
	size_t l1 = t1->stlength;
	size_t l2 = t2->stlength;
	long ret = 0;
	bool do_single_byte = false;

	if (l2 == 0) {
		ret = 1;
		goto out;
	}
	if (vesk_mb_cur_max > 1 && ascii_only(t1) && ascii_only(t2)) {
		/* character positions are byte positions */
		if (IGNORECASE) {
			ascii_cases();
			if (ascii.lower_ok) {
				ret = ascii_case_index(p1, l1, p2, l2);
				goto out;
			}
		} else
			do_single_byte = true;
	}
	if (vesk_mb_cur_max > 1 && !do_single_byte) {
		t1 = str2wstr(t1, nullptr);
		t2 = str2wstr(t2, nullptr);
		do_single_byte = bytes_only(t1) || bytes_only(t2);
	}
	if (IGNORECASE) {
		while (l1 > 0) {
			if (l2 > l1)
				break;
			if (vesk_mb_cur_max > 1 && !do_single_byte) {
				const wchar_t *pos = wcasestrstr(t1->wstptr, t1->wstlength, t2->wstptr, t2->wstlength);
				ret = pos != nullptr ? (long) (pos - t1->wstptr) + 1 : 0;
				break;
			}
			if (casetable[(unsigned char) *p1] == casetable[(unsigned char) *p2]
			    && (l2 == 1 || strncasecmp(p1, p2, l2) == 0)) {
				ret = 1 + (long) (p1 - t1->stptr);
				break;
			}
			l1--;
			p1++;
		}
	} else if (vesk_mb_cur_max == 1 || do_single_byte) {
		ret = byte_index(p1, l1, p2, l2);
	} else {
		while (l1 > 0) {
			if (l2 > l1)
				break;
			if (*p1 == *p2 && (l2 == 1 || std::memcmp(p1, p2, l2) == 0)) {
				ret = 1 + (long) (p1 - t1->stptr);
				break;
			}
			if (vesk_mb_cur_max > 1 && !do_single_byte) {
				const wchar_t *pos = wstrstr(t1->wstptr, t1->wstlength, t2->wstptr, t2->wstlength);
				ret = pos != nullptr ? (long) (pos - t1->wstptr) + 1 : 0;
				break;
			}
			l1--;
			p1++;
		}
	}
out:
	DEREF(t1);
	DEREF(t2);
	return make_number((double) ret);
}

Node *do_length(int nargs)
{
	(void) nargs;
	Node *tmp = POP();
	if (tmp->type == Node_var_array) {
		if (do_posix())
			fatal(_("length: received array argument"));
		if (do_lint() && !lint_length_array_done) {
			lint_length_array_done = true;
			lintfunc(_("`length(array)' is a vesk extension"));
		}
		Node **cell = tmp->array_func->op_length(tmp, nullptr);
		size_t size = cell != nullptr ? (*cell)->table_size : 0;
		return make_number((double) size);
	}
	if (do_lint() && is_non_string(tmp))
		lintfunc(_("length: received non-string argument"));
	tmp = force_string(tmp);
	uint64_t len;
	if (vesk_mb_cur_max > 1 && !ascii_only(tmp)) {
		tmp = str2wstr(tmp, nullptr);
		len = bytes_only(tmp) ? tmp->stlength : tmp->wstlength;
	} else
		len = tmp->stlength;
	DEREF(tmp);
	return make_number((double) len);
}

/* Whether the characters from indx on, length of them, are the same bytes:
 * so when the text is ASCII, or, for a piece that ends inside the text,
 * when the bytes up to its end are, as each of them is then a character. */
static bool ascii_piece(Node *n, size_t indx, size_t length)
{
	if ((n->flags & (ASCII_ONLY | WSTRCUR)) != 0 || n->stlength == 0 || !ascii_plain())
		return ascii_only(n);
	if (indx < n->stlength && length < n->stlength - indx)
		return ascii_bytes(n->stptr, indx + length);
	return ascii_only(n);
}

/* A piece of len bytes of a text: a piece of one byte is one of 256 kept
   values, shared (a character loop of substr(s, i, 1) makes and frees
   none); ascii when the text it comes from is known to be all ASCII. */
Node *text_piece(const char *p, size_t len, bool ascii)
{
	if (len == 1) {
		static Node *one_byte[256];
		unsigned char c = (unsigned char) *p;
		Node *r = one_byte[c];
		if (r == nullptr)
			r = one_byte[c] = make_string(p, 1);	/* the table's own reference */
		if (ascii)
			r->flags |= ASCII_ONLY;	/* true of its byte whatever its source */
		r->refcount++;
		return r;
	}
	Node *r = make_string(p, len);
	if (ascii && len > 0)
		r->flags |= ASCII_ONLY;	/* a piece of ASCII text is ASCII */
	return r;
}

/* substr(s, i, n) of a text whose bytes are its characters, with start and
   length numbers already and at least 1: no conversions, no warnings due */
static Node *substr_plain()
{
	Node *tl = stack_ptr[0], *ti = stack_ptr[-1], *ts = stack_ptr[-2];
	if (tl->type != Node_val || ti->type != Node_val || ts->type != Node_val ||
	    (tl->flags & ti->flags & NUMCUR) == 0 || (~ts->flags & byte_text_flags) != 0 ||
	    (ts->stfmt != -1 && ts->stfmt != CONVFMTidx))
		return nullptr;
	double d_length = tl->num, d_index = ti->num;
	if (!(d_length >= 1 && d_length < TWO_TO_64 && d_index >= 1 && d_index < TWO_TO_64))
		return nullptr;
	size_t length = (size_t) d_length, indx = (size_t) (d_index - 1);
	if (indx >= ts->stlength)
		return nullptr;
	if (length > ts->stlength - indx)
		length = ts->stlength - indx;
	Node *r = text_piece(ts->stptr + indx, length, (ts->flags & ASCII_ONLY) != 0);
	stack_ptr -= 3;
	DEREF(tl);
	DEREF(ti);
	DEREF(ts);
	return r;
}

Node *do_substr(int nargs)
{
	double d_index = 0, d_length = 0;
	size_t length = 0;

	if (nargs == 3 && !do_lint()) {
		if (Node *r = substr_plain())
			return r;
	}

	if (nargs == 3) {
		Node *t1 = POP_NUMBER();
		d_length = t1->num;
		DEREF(t1);
	}
	Node *t1 = POP_NUMBER();
	d_index = t1->num;
	DEREF(t1);
	t1 = POP_STRING();

	int lint_bits = do_flags & (MODE_LINT | MODE_LINT_INVALID);
	if (nargs == 3) {
		if (!(d_length >= 1)) {
			if (lint_bits == MODE_LINT)
				lintfunc(_("substr: length %g is not >= 1"), d_length);
			else if (lint_bits == MODE_LINT_INVALID && !(d_length >= 0))
				lintfunc(_("substr: length %g is not >= 0"), d_length);
			DEREF(t1);
			return dupnode(Nnull_string);
		}
		if (do_lint()) {
			if (double_to_int(d_length) != d_length)
				lintfunc(_("substr: non-integer length %g will be truncated"), d_length);
			if (d_length > TWO_TO_64)
				lintfunc(_("substr: length %g too big for string indexing, truncating to %g"),
					 d_length, TWO_TO_64);
		}
		length = d_length < TWO_TO_64 ? (size_t) d_length : SIZE_MAX;
	}

	if (!(d_index >= 1)) {
		if (do_lint())
			lintfunc(_("substr: start index %g is invalid, using 1"), d_index);
		d_index = 1;
	}
	if (do_lint() && double_to_int(d_index) != d_index)
		lintfunc(_("substr: non-integer start index %g will be truncated"), d_index);
	/* a start of 2^64 or more has no offset that fits: past any end */
	double dm1 = d_index - 1;
	size_t indx = dm1 < TWO_TO_64 ? (size_t) dm1 : SIZE_MAX;

	bool wide = false, piece_ascii = (t1->flags & ASCII_ONLY) != 0;
	if (vesk_mb_cur_max > 1 && !piece_ascii) {
		piece_ascii = ascii_piece(t1, indx, nargs == 3 ? length : SIZE_MAX);
		if (!piece_ascii) {
			t1 = str2wstr(t1, nullptr);
			wide = !bytes_only(t1);
		}
	}
	size_t src_len = wide ? t1->wstlength : t1->stlength;
	if (nargs == 2)
		length = src_len - indx;	/* checked against indx below */

	if (t1->stlength == 0) {
		if (lint_bits == MODE_LINT || (lint_bits != 0 && (indx != 0 || length != 0)))
			lintfunc(_("substr: source string is zero length"));
		DEREF(t1);
		return make_string("", 0);
	}
	if (indx >= src_len) {
		if (do_lint())
			lintfunc(_("substr: start index %g is past end of string"), d_index);
		DEREF(t1);
		return make_string("", 0);
	}
	if (length > src_len - indx) {
		if (do_lint())
			lintfunc(_("substr: length %g at start index %g exceeds length of first argument (%lu)"),
				 d_length, d_index, (unsigned long) src_len);
		length = src_len - indx;
	}

	Node *r;
	if (!wide || t1->wstlength == t1->stlength) {
		r = text_piece(t1->stptr + indx, length, piece_ascii);
	} else {
		char *buf = static_cast<char *>(emalloc(length * vesk_mb_cur_max + 2, "do_substr", "substr"));
		char *cp = buf;
		mbstate_t mbs;
		std::memset(&mbs, 0, sizeof(mbs));
		for (size_t i = indx; i < indx + length; i++) {
			size_t n = wide_char_to_bytes(cp, t1->wstptr[i], &mbs);
			if (n == (size_t) -1)
				break;	/* a character that has no bytes ends the text */
			cp += n;
		}
		*cp = '\0';
		r = make_str_node(buf, cp - buf, ADOPT_BUFFER);
	}
	DEREF(t1);
	return r;
}

/* the case mapping of every byte in a single-byte locale, made once;
 * byte_map_standard tells whether its ASCII part is the standard one */
static bool byte_map_standard;

static const unsigned char *byte_case_map(bool upper)
{
	static bool made;
	static unsigned char upper_map[256], lower_map[256];
	if (!made) {
		byte_map_standard = true;
		for (int c = 0; c < 256; c++) {
			upper_map[c] = (unsigned char) (islower(c) ? toupper(c) : c);
			lower_map[c] = (unsigned char) (isupper(c) ? tolower(c) : c);
			bool lower = c >= 'a' && c <= 'z', up = c >= 'A' && c <= 'Z';
			if (c < 128 && (upper_map[c] != (lower ? c - 32 : c) || lower_map[c] != (up ? c + 32 : c)))
				byte_map_standard = false;
		}
		made = true;
	}
	return upper ? upper_map : lower_map;
}

constexpr uint64_t HIGH_BITS = UINT64_C(0x8080808080808080);

/* A single-byte locale's mapping of src into dst: words of ASCII bytes
 * eight at a time when the ASCII part is standard, the table for the rest.
 * The last word may overlap the one before: it is mapped from src again. */
static void byte_case_copy(unsigned char *dst, const unsigned char *src, size_t len, bool upper)
{
	const unsigned char *map = byte_case_map(upper);
	size_t i = 0;
	if (byte_map_standard && len >= 4 && len < 8 && ascii_case_short(dst, src, len, upper))
		return;
#if defined(__SSE2__)
	if (byte_map_standard && len >= 16) {
		const CaseRange r = case_range(upper);
		for (; i + 16 <= len; i += 16) {
			__m128i v = load16(src + i);
			if (_mm_movemask_epi8(v) == 0)
				store16(dst + i, ascii_case_block(v, r));
			else
				for (int k = 0; k < 16; k++)
					dst[i + k] = map[src[i + k]];
		}
		if (i < len) {
			__m128i v = load16(src + len - 16);
			if (_mm_movemask_epi8(v) == 0) {
				store16(dst + len - 16, ascii_case_block(v, r));
				return;
			}
		}
		for (; i < len; i++)
			dst[i] = map[src[i]];
		return;
	}
#endif
	if (byte_map_standard && len >= 8) {
		for (; i + 8 <= len; i += 8) {
			uint64_t w;
			std::memcpy(&w, src + i, 8);
			if ((w & HIGH_BITS) == 0) {
				w = ascii_case_word(w, upper);
				std::memcpy(dst + i, &w, 8);
			} else
				for (int k = 0; k < 8; k++)
					dst[i + k] = map[src[i + k]];
		}
		if (i < len) {
			uint64_t w;
			std::memcpy(&w, src + len - 8, 8);
			if ((w & HIGH_BITS) == 0) {
				w = ascii_case_word(w, upper);
				std::memcpy(dst + len - 8, &w, 8);
				return;
			}
		}
	}
	for (; i < len; i++)
		dst[i] = map[src[i]];
}

/* A multibyte locale's mapping of ASCII text from src into dst, by the wide
 * mappings of the ASCII characters; false at a byte that is not ASCII. */
static bool ascii_case_copy(unsigned char *dst, const unsigned char *src, size_t len, bool upper)
{
#if defined(__SSE2__)
	if (ascii.standard && len >= 16) {
		const CaseRange r = case_range(upper);
		size_t i = 0;
		for (; i + 16 <= len; i += 16) {
			__m128i v = load16(src + i);
			if (_mm_movemask_epi8(v) != 0)
				return false;
			store16(dst + i, ascii_case_block(v, r));
		}
		if (i < len) {
			__m128i v = load16(src + len - 16);
			if (_mm_movemask_epi8(v) != 0)
				return false;
			store16(dst + len - 16, ascii_case_block(v, r));
		}
		return true;
	}
#endif
	if (ascii.standard && len >= 8) {
		size_t i = 0;
		uint64_t w;
		for (; i + 8 <= len; i += 8) {
			std::memcpy(&w, src + i, 8);
			if ((w & HIGH_BITS) != 0)
				return false;
			w = ascii_case_word(w, upper);
			std::memcpy(dst + i, &w, 8);
		}
		if (i < len) {
			std::memcpy(&w, src + len - 8, 8);
			if ((w & HIGH_BITS) != 0)
				return false;
			w = ascii_case_word(w, upper);
			std::memcpy(dst + len - 8, &w, 8);
		}
		return true;
	}
	if (ascii.standard && len >= 4)
		return ascii_case_short(dst, src, len, upper);
	const unsigned char *map = upper ? ascii.upper : ascii.lower;
	if (len > 0 && len < 4) {
		/* one to three bytes: the first, the middle and the last are all */
		unsigned a = src[0], b = src[len / 2], c = src[len - 1];
		dst[0] = map[a & 127];
		dst[len / 2] = map[b & 127];
		dst[len - 1] = map[c & 127];
		return (a | b | c) < 128;
	}
	unsigned seen = 0;
	for (size_t i = 0; i < len; i++) {
		unsigned c = src[i];
		seen |= c;
		dst[i] = map[c & 127];
	}
	return seen < 128;
}

/* The text is mapped as it is copied; in a multibyte locale, text that
 * turns out not to be all ASCII goes through the wide form. */
static Node *change_case(bool upper)
{
	Node *t1 = POP_SCALAR();
	if (do_lint() && is_non_string(t1))
		lintfunc(upper ? _("toupper: received non-string argument")
			       : _("tolower: received non-string argument"));
	t1 = force_string(t1);
	size_t len = t1->stlength;
	const unsigned char *src = reinterpret_cast<const unsigned char *>(t1->stptr);
	Node *t2;
	if (vesk_mb_cur_max == 1) {
		char *buf = text_block(len + 2);
		byte_case_copy(reinterpret_cast<unsigned char *>(buf), src, len, upper);
		t2 = make_str_node(buf, len, ADOPT_BUFFER);
		DEREF(t1);
		return t2;
	}
	if (ascii_cases() && (upper ? ascii.upper_ok : ascii.lower_ok)
	    && ((t1->flags & (ASCII_ONLY | WSTRCUR)) != WSTRCUR)) {
		char *buf = text_block(len + 2);
		if (ascii_case_copy(reinterpret_cast<unsigned char *>(buf), src, len, upper)) {
			t2 = make_str_node(buf, len, ADOPT_BUFFER);
			if (len > 0) {	/* empty strings stay unmarked */
				if ((t1->flags & WSTRCUR) == 0)
					t1->flags |= ASCII_ONLY;
				t2->flags |= ASCII_ONLY;
			}
			DEREF(t1);
			return t2;
		}
		std::free(buf);
	}
	t2 = make_string(t1->stptr, len);
	t2 = str2wstr(t2, nullptr);
	if (upper)
		wide_toupper(t2->wstptr, t2->wstlength);
	else
		wide_tolower(t2->wstptr, t2->wstlength);
	t2 = wstr2str(t2);
	DEREF(t1);
	return t2;
}

/* Whether ASCII letters map by the standard A-Z, a-z mapping, and no other
 * ASCII byte changes, for toupper (upper) or tolower: then a text of ASCII
 * bytes maps byte by byte with no table. */
bool case_map_standard(bool upper)
{
	static signed char known[2] = {-1, -1};
	signed char &k = known[upper ? 1 : 0];
	if (k < 0) {
		if (vesk_mb_cur_max == 1) {
			(void) byte_case_map(upper);
			k = byte_map_standard ? 1 : 0;
		} else {
			k = ascii_cases() && ascii.standard && (upper ? ascii.upper_ok : ascii.lower_ok) ? 1 : 0;
		}
	}
	return k != 0;
}

/* t1's text case-mapped into a scratch text (good until the next call),
 * when it maps byte by byte; nullptr, and nothing done, otherwise. */
const char *case_map_scratch(Node *t1, bool upper)
{
	static char *scratch = nullptr;
	static size_t room = 0;
	t1 = force_string(t1);
	if (vesk_mb_cur_max != 1 && !(ascii_cases() && (upper ? ascii.upper_ok : ascii.lower_ok)
				     && ((t1->flags & (ASCII_ONLY | WSTRCUR)) != WSTRCUR)))
		return nullptr;
	size_t len = t1->stlength;
	if (len + 2 > room) {
		room = len + 2 > 2 * room ? len + 2 : 2 * room;
		scratch = static_cast<char *>(erealloc(scratch, room, "case_map_lent", "scratch"));
	}
	const unsigned char *src = reinterpret_cast<const unsigned char *>(t1->stptr);
	unsigned char *dst = reinterpret_cast<unsigned char *>(scratch);
	if (vesk_mb_cur_max == 1) {
		byte_case_copy(dst, src, len, upper);
		return scratch;
	}
	if (!ascii_case_copy(dst, src, len, upper))
		return nullptr;
	if (len > 0 && (t1->flags & WSTRCUR) == 0)
		t1->flags |= ASCII_ONLY;	/* as change_case marks it */
	return scratch;
}

/* t1 case-mapped into a scratch text that out lends (good until the next
 * call), when it maps byte by byte; false, and nothing done, otherwise. */
bool case_map_lent(Node *t1, bool upper, Node *out)
{
	t1 = force_string(t1);
	const char *text = case_map_scratch(t1, upper);
	if (text == nullptr)
		return false;
	std::memset(out, 0, sizeof(Node));
	out->type = Node_val;
	out->flags = STRING | STRCUR;
	out->refcount = 1;
	out->stfmt = -1;
	out->stptr = const_cast<char *>(text);
	out->stlength = t1->stlength;
	if (vesk_mb_cur_max != 1 && t1->stlength > 0)
		out->flags |= ASCII_ONLY;
	return true;
}

Node *do_tolower(int nargs)
{
	(void) nargs;
	return change_case(false);
}

Node *do_toupper(int nargs)
{
	(void) nargs;
	return change_case(true);
}

Node *do_isarray(int nargs)
{
	(void) nargs;
	Node *tmp = POP();
	if (tmp->type == Node_var_array)
		return make_number(1.0);
	if (tmp->type == Node_val)
		DEREF(tmp);
	return make_number(0.0);
}

/* ------------------------------------------------------------------ */
/* Numeric helpers                                                     */

double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }

uint64_t adjust_uint(uint64_t n) { return n & ((UINT64_C(1) << 53) - 1); }

Node *make_integer(uint64_t n) { return make_number((double) adjust_uint(n)); }

void set_PREC() {}
void set_ROUNDMODE() {}

/* ------------------------------------------------------------------ */
/* Arithmetic built-ins                                                */

/* The one argument of a math built-in. A number that only the stack held
 * (a sum, a quotient) is kept in *spare to take the result, instead of a
 * node released and another made; lintmsg is translated only when it is
 * printed: these run in loops. */
[[gnu::always_inline]] static inline double pop_math_arg(const char *lintmsg, Node **spare)
{
	Node *tmp = POP_SCALAR();
	if (do_lint() && is_non_numeric(tmp))
		lintfunc("%s", _(lintmsg));
	if (tmp->refcount == 1 && (tmp->flags & ~NUMINT) == (MALLOC | NUMCUR | NUMBER)) {
		*spare = tmp;
		return tmp->num;
	}
	*spare = nullptr;
	double d = force_number(tmp)->num;
	DEREF(tmp);
	return d;
}

/* the spare given back before a warning, which may not return */
static inline Node *drop_spare(Node *spare)
{
	if (spare != nullptr)
		DEREF(spare);
	return nullptr;
}

[[gnu::always_inline]] static inline Node *math_result(Node *spare, double r)
{
	if (spare == nullptr)
		return new_number(r);
	spare->num = r;
	spare->flags = MALLOC | NUMCUR | NUMBER;
	return spare;
}

Node *do_int(int nargs)
{
	(void) nargs;
	Node *spare;
	double d = pop_math_arg(N_("int: received non-numeric argument"), &spare);
	return math_result(spare, double_to_int(d));
}

Node *do_exp(int nargs)
{
	(void) nargs;
	Node *spare;
	double d = pop_math_arg(N_("exp: received non-numeric argument"), &spare);
	errno = 0;
	double res = mathlib.exp(d);
	if (errno == ERANGE) {
		spare = drop_spare(spare);
		warning(_("exp: argument %g is out of range"), d);
	}
	return math_result(spare, res);
}

Node *do_log(int nargs)
{
	(void) nargs;
	Node *spare;
	double d = pop_math_arg(N_("log: received non-numeric argument"), &spare);
	if (d < 0.0) {
		spare = drop_spare(spare);
		warning(_("log: received negative argument %g"), d);
	}
	return math_result(spare, mathlib.log(d));
}

Node *do_sqrt(int nargs)
{
	(void) nargs;
	Node *spare;
	double d = pop_math_arg(N_("sqrt: received non-numeric argument"), &spare);
	if (d < 0.0) {
		spare = drop_spare(spare);
		warning(_("sqrt: called with negative argument %g"), d);
	}
	return math_result(spare, sqrt_value(d));
}

Node *do_sin(int nargs)
{
	(void) nargs;
	Node *spare;
	double d = pop_math_arg(N_("sin: received non-numeric argument"), &spare);
	return math_result(spare, mathlib.sin(d));
}

Node *do_cos(int nargs)
{
	(void) nargs;
	Node *spare;
	double d = pop_math_arg(N_("cos: received non-numeric argument"), &spare);
	return math_result(spare, mathlib.cos(d));
}

Node *do_atan2(int nargs)
{
	(void) nargs;
	Node *t2 = POP_SCALAR();
	Node *t1 = pop_second_scalar(t2);
	if (do_lint()) {
		if (is_non_numeric(t1))
			lintfunc(_("atan2: received non-numeric first argument"));
		if (is_non_numeric(t2))
			lintfunc(_("atan2: received non-numeric second argument"));
	}
	double d1 = force_number(t1)->num;
	double d2 = force_number(t2)->num;
	DEREF(t1);
	DEREF(t2);
	return make_number(mathlib.atan2(d1, d2));
}

/* ------------------------------------------------------------------ */
/* Bit operations                                                      */

static Node *do_shift(bool left)
{
	Node *s = POP_SCALAR();
	Node *val = pop_second_scalar(s);
	if (do_lint()) {
		if (is_non_numeric(val))
			lintfunc(left ? _("lshift: received non-numeric first argument")
				      : _("rshift: received non-numeric first argument"));
		if (is_non_numeric(s))
			lintfunc(left ? _("lshift: received non-numeric second argument")
				      : _("rshift: received non-numeric second argument"));
	}
	double val_d = force_number(val)->num;
	double shift_d = force_number(s)->num;
	if (do_lint()) {
		if (val_d < 0 || shift_d < 0)
			lintfunc(left ? _("lshift(%f, %f): negative values will give strange results")
				      : _("rshift(%f, %f): negative values will give strange results"), val_d, shift_d);
		if (double_to_int(val_d) != val_d || double_to_int(shift_d) != shift_d)
			lintfunc(left ? _("lshift(%f, %f): fractional values will be truncated")
				      : _("rshift(%f, %f): fractional values will be truncated"), val_d, shift_d);
		if (shift_d >= 64)
			lintfunc(left ? _("lshift(%f, %f): too large shift value will give strange results")
				      : _("rshift(%f, %f): too large shift value will give strange results"),
				 val_d, shift_d);
	}
	DEREF(s);
	DEREF(val);
	uint64_t uval = double_to_uint64(val_d);
	unsigned count = (unsigned) (double_to_uint64(shift_d) & 63);
	uint64_t res = left ? uval << count : uval >> count;
	return make_integer(res);
}

Node *do_lshift(int nargs)
{
	(void) nargs;
	return do_shift(true);
}

Node *do_rshift(int nargs)
{
	(void) nargs;
	return do_shift(false);
}

enum BitOp { BIT_AND, BIT_OR, BIT_XOR };

static Node *do_bitop(int nargs, BitOp op)
{
	static const char *const non_numeric[] = {
		N_("and: argument %d is non-numeric"),
		N_("or: argument %d is non-numeric"),
		N_("xor: argument %d is non-numeric"),
	};
	static const char *const negative[] = {
		N_("and: argument %d negative value %g will give strange results"),
		N_("or: argument %d negative value %g will give strange results"),
		N_("xor: argument %d negative value %g will give strange results"),
	};
	if (nargs < 2) {
		if (op == BIT_AND)
			fatal(_("and: called with less than two arguments"));
		else if (op == BIT_OR)
			fatal(_("or: called with less than two arguments"));
		else
			fatal(_("xor: called with less than two arguments"));
	}
	uint64_t res = op == BIT_AND ? ~UINT64_C(0) : 0;
	for (int i = 1; i <= nargs; i++) {
		int argno = nargs - i + 1;
		Node *s = POP_SCALAR();
		if (do_lint() && is_non_numeric(s))
			lintfunc(_(non_numeric[op]), argno);
		double val = force_number(s)->num;
		if (do_lint() && val < 0)
			lintfunc(_(negative[op]), argno, val);
		uint64_t uval = double_to_uint64(val);
		if (op == BIT_AND)
			res &= uval;
		else if (op == BIT_OR)
			res |= uval;
		else
			res ^= uval;
		DEREF(s);
	}
	return make_integer(res);
}

Node *do_and(int nargs) { return do_bitop(nargs, BIT_AND); }
Node *do_or(int nargs) { return do_bitop(nargs, BIT_OR); }
Node *do_xor(int nargs) { return do_bitop(nargs, BIT_XOR); }

Node *do_compl(int nargs)
{
	(void) nargs;
	Node *tmp = POP_SCALAR();
	if (do_lint() && is_non_numeric(tmp))
		lintfunc(_("compl: received non-numeric argument"));
	double d = force_number(tmp)->num;
	DEREF(tmp);
	if (do_lint()) {
		if (d < 0)
			lintfunc(_("compl(%f): negative value will give strange results"), d);
		if (double_to_int(d) != d)
			lintfunc(_("compl(%f): fractional value will be truncated"), d);
	}
	return make_integer(~double_to_uint64(d));
}

Node *do_strtonum(int nargs)
{
	(void) nargs;
	Node *tmp = POP_SCALAR();
	double d;
	if ((tmp->flags & (NUMBER | NUMCUR)) != 0)
		d = force_number(tmp)->num;
	else {
		tmp = force_string(tmp);
		int base = get_numbase(tmp->stptr, use_lc_numeric);
		if (base == 16 || base == 8)
			d = nondec2awknum(tmp->stptr, tmp->stlength);
		else
			d = force_number(tmp)->num;
	}
	DEREF(tmp);
	return make_number(d);
}

/* ------------------------------------------------------------------ */
/* Time                                                                */

static const char def_strftime_format[] = "%a %b %e %H:%M:%S %Z %Y";

Node *do_strftime(int nargs)
{
	need_locale(LOCALE_TIME);
	const char *format = def_strftime_format;
	size_t formatlen = sizeof(def_strftime_format) - 1;
	time_t fclock;
	bool do_gmt = false;
	Node *t1 = nullptr;

	(void) std::time(&fclock);

	if (PROCINFO_node != nullptr) {
		Node *sub = make_string("strftime", 8);
		Node *val = in_array(PROCINFO_node, sub);
		unref(sub);
		if (val != nullptr && val->type == Node_val) {
			if (do_lint() && (val->flags & STRING) == 0)
				lintfunc(_("strftime: format value in PROCINFO[\"strftime\"] has numeric type"));
			val = force_string(val);
			format = val->stptr;
			formatlen = val->stlength;
		}
	}

	if (nargs == 3) {
		Node *t3 = POP_SCALAR();
		if ((t3->flags & (NUMCUR | NUMBER)) != 0)
			do_gmt = t3->num != 0;
		else
			do_gmt = force_string(t3)->stlength > 0;
		DEREF(t3);
	}
	if (nargs >= 2) {
		Node *t2 = POP_SCALAR();
		if (do_lint() && is_non_numeric(t2))
			lintfunc(_("strftime: received non-numeric second argument"));
		double d = double_to_int(force_number(t2)->num);
		DEREF(t2);
		/* NaN and values beyond 64 bits saturate, and fail below */
		long clock_val = double_to_long(d);
		if (clock_val < 0)
			fatal(_("strftime: second argument less than 0 or too big for time_t"));
		fclock = (time_t) clock_val;
	}
	if (nargs >= 1) {
		t1 = POP_SCALAR();
		if (do_lint() && (t1->flags & (STRCUR | STRING)) == 0)
			lintfunc(_("strftime: received non-string first argument"));
		t1 = force_string(t1);
		format = t1->stptr;
		formatlen = t1->stlength;
		if (formatlen == 0) {
			if (do_lint())
				lintfunc(_("strftime: received empty format string"));
			DEREF(t1);
			return make_string("", 0);
		}
	}

	struct tm *tm = do_gmt ? std::gmtime(&fclock) : std::localtime(&fclock);
	if (tm == nullptr) {
		/* a time the C library cannot break down */
		if (t1 != nullptr)
			DEREF(t1);
		fatal(_("strftime: second argument less than 0 or too big for time_t"));
	}

	char buf[1024];
	char *bufp = buf;
	size_t bufsize = sizeof(buf);
	size_t buflen;
	for (;;) {
		*bufp = '\0';
		buflen = std::strftime(bufp, bufsize, format, tm);
		if (buflen > 0 || bufsize >= 1024 * formatlen)
			break;
		bufsize *= 2;
		if (bufp == buf)
			bufp = static_cast<char *>(emalloc(bufsize, "do_strftime", "bufp"));
		else
			bufp = static_cast<char *>(erealloc(bufp, bufsize, "do_strftime", "bufp"));
	}
	Node *ret = make_string(bufp, buflen);
	if (bufp != buf)
		std::free(bufp);
	if (t1 != nullptr)
		DEREF(t1);
	return ret;
}

Node *do_systime(int nargs)
{
	(void) nargs;
	return make_number((double) std::time(nullptr));
}

Node *do_mktime(int nargs)
{
	(void) nargs;
	Node *t1 = POP_SCALAR();
	if (do_lint() && (t1->flags & (STRCUR | STRING)) == 0)
		lintfunc(_("mktime: received non-string argument"));
	t1 = force_string(t1);

	long year = 0;
	int month = 0, day = 0, hour = 0, minute = 0, second = 0, dst = -1;
	int count = std::sscanf(t1->stptr, "%ld %d %d %d %d %d %d",
				&year, &month, &day, &hour, &minute, &second, &dst);
	if (do_lint() && count >= 6
	    && (second < 0 || second > 60 || minute < 0 || minute > 60 || hour < 0 || hour > 23
		|| day < 1 || day > 31 || month < 1 || month > 12))
		lintfunc(_("mktime: at least one of the values is out of the default range"));
	DEREF(t1);

	if (count < 6 || month == INT_MIN || year < (long) INT_MIN + 1900 || year > (long) INT_MAX + 1900)
		return make_number(-1.0);

	struct tm then;
	std::memset(&then, 0, sizeof(then));
	then.tm_sec = second;
	then.tm_min = minute;
	then.tm_hour = hour;
	then.tm_mday = day;
	then.tm_mon = month - 1;
	then.tm_year = (int) (year - 1900);
	then.tm_isdst = dst;
	time_t then_stamp = std::mktime(&then);
	return make_number((double) then_stamp);
}

/* ------------------------------------------------------------------ */
/* system                                                              */

Node *do_system(int nargs)
{
	(void) nargs;
	if (do_sandbox())
		fatal(_("'system' function not allowed in sandbox mode"));
	(void) flush_io();
	Node *tmp = POP_SCALAR();
	if (do_lint() && (tmp->flags & (STRCUR | STRING)) == 0)
		lintfunc(_("system: received non-string argument"));
	tmp = force_string(tmp);
	double ret = 0;
	if (tmp->stlength > 0 && tmp->stptr[0] != '\0') {
		int status = std::system(tmp->stptr);
		/* a command ended by a signal is no success: give the raw wait
		   status, as close() of the same command run as a pipe does */
		if (status == -1)
			ret = -1;
		else if (WIFSIGNALED(status))
			ret = (double) status;
		else
			ret = (double) WEXITSTATUS(status);
	}
	DEREF(tmp);
	return make_number(ret);
}

/* ------------------------------------------------------------------ */
/* Message catalogs                                                    */

namespace {

struct CategoryRow {
	const char *name;
	int category;
};

/* sorted by name for the binary search */
const CategoryRow locale_categories[] = {
	{ "LC_ALL", LC_ALL },
	{ "LC_COLLATE", LC_COLLATE },
	{ "LC_CTYPE", LC_CTYPE },
	{ "LC_MESSAGES", LC_MESSAGES },
	{ "LC_MONETARY", LC_MONETARY },
	{ "LC_NUMERIC", LC_NUMERIC },
	{ "LC_TIME", LC_TIME },
};

} // namespace

int localecategory_from_argument(Node *t)
{
	t = force_string(t);
	const char *category = t->stptr;
	int low = 0;
	int high = (int) (sizeof(locale_categories) / sizeof(locale_categories[0])) - 1;
	while (low <= high) {
		int mid = (low + high) / 2;
		int i = std::strcmp(category, locale_categories[mid].name);
		if (i < 0)
			high = mid - 1;
		else if (i > 0)
			low = mid + 1;
		else
			return locale_categories[mid].category;
	}
	fatal(_("dcgettext: `%s' is not a valid locale category"), category);
}

/* copy of a catalog result; the untranslated text keeps its own length */
static Node *copy_result(const char *result, const Node *original)
{
	if (result == original->stptr)
		return make_string(original->stptr, original->stlength);
	return make_string(result, std::strlen(result));
}

Node *do_dcgettext(int nargs)
{
	need_locale(LOCALE_LAZY);	/* the category may be any */
	int lc_cat = LC_MESSAGES;
	if (nargs == 3) {
		Node *t = POP_SCALAR();
		lc_cat = localecategory_from_argument(t);
		DEREF(t);
	}
	Node *t2 = nullptr;
	const char *domain = TEXTDOMAIN;
	if (nargs >= 2) {
		t2 = POP_STRING();
		domain = t2->stptr;
	}
	Node *t1 = POP_STRING();
	const char *the_result = ::dcgettext(domain, t1->stptr, lc_cat);
	Node *r = copy_result(the_result, t1);
	if (t2 != nullptr)
		DEREF(t2);
	DEREF(t1);
	return r;
}

Node *do_dcngettext(int nargs)
{
	need_locale(LOCALE_LAZY);
	int lc_cat = LC_MESSAGES;
	if (nargs == 5) {
		Node *t = POP_SCALAR();
		lc_cat = localecategory_from_argument(t);
		DEREF(t);
	}
	Node *t3 = nullptr;
	const char *domain = TEXTDOMAIN;
	if (nargs >= 4) {
		t3 = POP_STRING();
		domain = t3->stptr;
	}
	Node *tn = POP_NUMBER();
	double d = double_to_int(tn->num);
	DEREF(tn);
	/* the count of a negative number is its magnitude; NaN and huge
	 * numbers take the largest count */
	if (d < 0)
		d = -d;
	unsigned long number = d < (double) ULONG_MAX ? (unsigned long) d : ULONG_MAX;

	Node *t2 = POP_STRING();
	Node *t1 = POP_STRING();
	const char *the_result = ::dcngettext(domain, t1->stptr, t2->stptr, number, lc_cat);
	Node *r;
	if (the_result == t1->stptr)
		r = copy_result(the_result, t1);
	else
		r = copy_result(the_result, t2);
	DEREF(t1);
	DEREF(t2);
	if (t3 != nullptr)
		DEREF(t3);
	return r;
}

Node *do_bindtextdomain(int nargs)
{
	const char *domain = TEXTDOMAIN;
	Node *t2 = nullptr;
	if (nargs == 2) {
		t2 = POP_STRING();
		domain = t2->stptr;
	}
	Node *t1 = POP_STRING();
	const char *directory = t1->stlength > 0 ? t1->stptr : nullptr;
	const char *the_result = ::bindtextdomain(domain, directory);
	/* no binding (an empty domain name, for one) gives the empty string */
	Node *r = the_result != nullptr ? make_string(the_result, std::strlen(the_result)) : make_string("", 0);
	DEREF(t1);
	if (t2 != nullptr)
		DEREF(t2);
	return r;
}

} // namespace vesk
