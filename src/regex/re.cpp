// Regular-expression glue: rewrites AWK regexp text for the matchers,
// compiles it into both, and answers searches with the DFA first when no
// position is wanted.
#include "regex/re.h"
#include "values/values.h"
#include "interp/interp.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesk {

static RegexSyntax syn;
static char *buf;		/* rewrite buffer: only grows */
static size_t buflen;
static bool dfa_disabled;
/* VESK_FULL_MATCHER: every full search reads characters and places all
 * groups, and a test of an end sequence asks the matchers, for checking
 * the byte-by-byte, whole-match and end-sequence searches */
static bool plain_full_matcher;
static bool dfa_checked;

struct BracketClassName {
	const char *name;
	size_t len;
	bool warned;
};
static BracketClassName bracket_class_names[] = {
	{ "[:alpha:]", 9, false }, { "[:digit:]", 9, false }, { "[:alnum:]", 9, false },
	{ "[:upper:]", 9, false }, { "[:lower:]", 9, false }, { "[:space:]", 9, false },
	{ "[:xdigit:]", 10, false }, { "[:punct:]", 9, false }, { "[:print:]", 9, false },
	{ "[:graph:]", 9, false }, { "[:cntrl:]", 9, false }, { "[:blank:]", 9, false },
};
static bool range_lint_done;

static bool is_metachar(unsigned char c)
{
	return c != '\0' && std::strchr(".*+(){}[]|?^$\\", c) != nullptr;
}

/*
 * Warns about "[:alpha:]" written without its outer brackets and, under
 * lint, about locale-dependent ranges. Scans within the text only.
 */
static void check_bracket_exp(const char *s, size_t length)
{
	if (length == 0)
		return;
	const char *end = s + length;
	const char *sp = s;
	for (;;) {
		const char *sp2 = static_cast<const char *>(std::memchr(sp, '[', end - sp));
		if (sp2 == nullptr)
			break;
		int count = 1;
		const char *open = sp2;
		for (sp2++; sp2 < end; sp2++) {
			if (*sp2 == '[')
				count++;
			else if (*sp2 == ']' && sp2 > open) {
				if (sp2[-1] != '[' && sp2[-1] != '\\' &&
				    !(sp2 - 2 >= s && sp2[-2] == '[' && sp2[-1] == '^'))
					count--;
			} else if (*sp2 == '-' && count == 1 && do_lint() && !range_lint_done
				   && sp2 > s && sp2 + 1 < end) {
				unsigned char before = sp2[-1], after = sp2[1];
				bool after_caret_open = sp2 - 2 >= s && sp2[-2] == '[' && sp2[-1] == '^';
				if (before != '[' && after != ']' && !isdigit(before) && !isdigit(after)
				    && !after_caret_open) {
					range_lint_done = true;
					warning(_("range of the form `[%c-%c]' is locale dependent"), before, after);
				}
			}
			if (count == 0) {
				sp2++;
				break;
			}
		}
		if (count > 0)
			break;
		size_t len = sp2 - open;
		for (auto &row : bracket_class_names) {
			if (row.warned || row.len != len || std::memcmp(row.name, open, len) != 0)
				continue;
			warning(_("regexp component `%.*s' should probably be `[%.*s]'"),
				(int) len, open, (int) len, open);
			row.warned = true;
			break;
		}
		sp = sp2;
	}
}

static bool ascii_plain_bytes(const char *s, size_t n)
{
	for (size_t i = 0; i < n; i++)
		if ((unsigned char) s[i] >= 0x80)
			return false;
	return true;
}

/* The length of the item at s: one ordinary byte, or a bracket expression
 * of ordinary bytes, ranges and [:class:] names, or with dot a "." (the
 * end sequences take it); 0 for anything else (escapes, [= =], [. .]),
 * which is left to the matchers. */
static size_t item_length(const char *s, size_t n, bool dot)
{
	if (n == 0)
		return 0;
	unsigned char c = s[0];
	if (c == '.')
		return dot ? 1 : 0;
	if (c != '[')
		return c == '\0' || is_metachar(c) || (vesk_mb_cur_max > 1 && c >= 0x80) ? 0 : 1;
	size_t i = n > 1 && s[1] == '^' ? 2 : 1;
	if (i >= n || s[i] == ']')
		return 0;
	while (i < n && s[i] != ']') {
		if (s[i] == '\\')
			return 0;
		if (s[i] != '[') {
			i++;
			continue;
		}
		if (i + 1 >= n || s[i + 1] != ':')
			return 0;
		size_t j = i + 2;
		while (j < n && isalpha((unsigned char) s[j]))
			j++;
		if (j + 1 >= n || s[j] != ':' || s[j + 1] != ']')
			return 0;
		i = j + 2;
	}
	return i < n ? i + 1 : 0;
}

/* Whether a "{" may open a counted repetition: one outside every bracket
 * expression, or brackets not read as simply (a backslash before a "]" or
 * "[" in one, an unclosed one). "[][{}:,]" has none. */
static bool may_count(const char *s, size_t n)
{
	for (size_t i = 0; i < n; i++) {
		if (s[i] == '{' || (s[i] == '\\' && i + 1 < n && s[i + 1] == '{'))
			return true;
		if (s[i] == '\\') {
			i++;
			continue;
		}
		if (s[i] != '[')
			continue;
		size_t j = i + 1;
		if (j < n && s[j] == '^')
			j++;
		if (j < n && s[j] == ']')
			j++;	/* a "]" first is one of the set */
		while (j < n && s[j] != ']') {
			char c = s[j];
			if (c == '\\') {
				if (j + 1 >= n || s[j + 1] == ']' || s[j + 1] == '[')
					return true;
				j += 2;
			} else if (c == '[' && j + 1 < n && (s[j + 1] == ':' || s[j + 1] == '.' || s[j + 1] == '=')) {
				char kind = s[j + 1];
				size_t k = j + 2;
				while (k + 1 < n && !(s[k] == kind && s[k + 1] == ']'))
					k++;
				if (k + 1 >= n)
					return true;
				j = k + 2;
			} else {
				j++;
			}
		}
		if (j >= n)
			return true;
		i = j;
	}
	return false;
}

constexpr int MAX_SEQUENCE = 32;

/* The items of a text that is only items (with "+" after a single one):
 * their count, or 0 */
static int count_items(const char *s, size_t n, bool *plus, bool dot = false)
{
	*plus = n > 1 && s[n - 1] == '+';
	size_t len = *plus ? n - 1 : n;
	int count = 0;
	for (size_t i = 0; i < len; count++) {
		size_t l = item_length(s + i, len - i, dot);
		if (l == 0 || count == MAX_SEQUENCE)
			return 0;
		i += l;
	}
	return *plus && count != 1 ? 0 : count;
}

/* char_run's form for a rewritten text: 1 or 2 for one item (with "+"),
 * 4 for a sequence of items, 5 for a sequence before a final "$", else 0 */
static int char_run_form(const char *s, size_t n)
{
	bool plus;
	int count = count_items(s, n, &plus);
	if (count == 1)
		return plus ? 2 : 1;
	if (count > 1)
		return 4;
	if (n >= 2 && s[n - 1] == '$' && count_items(s, n - 1, &plus, !plain_full_matcher) > 0 && !plus)
		return 5;
	return 0;
}

CompiledRegex *make_regexp(const char *s, size_t len, bool ignorecase, bool dfa, bool canfatal)
{
	if (!dfa_checked) {
		dfa_disabled = std::getenv("VESK_NO_DFA") != nullptr;
		plain_full_matcher = std::getenv("VESK_FULL_MATCHER") != nullptr;
		dfa_checked = true;
	}
	check_bracket_exp(s, len);

	if (buf == nullptr || buflen < len + 2) {
		buf = static_cast<char *>(erealloc(buf, len + 2, "make_regexp", "buf"));
		buflen = len + 2;
	}

	const char *src = s;
	const char *end = s + len;
	char *dest = buf;
	bool anchor = false;
	mbstate_t mbs;
	std::memset(&mbs, 0, sizeof(mbs));
	size_t mb_left = 0;	/* bytes of a multibyte character still to copy */

	while (src < end) {
		if (mb_left > 0) {
			if (*src == '^' || *src == '$')
				anchor = true;
			*dest++ = *src++;
			mb_left--;
			continue;
		}
		if (vesk_mb_cur_max > 1) {
			size_t n = mbrlen(src, end - src, &mbs);
			if (n == (size_t) -1 || n == (size_t) -2) {
				std::memset(&mbs, 0, sizeof(mbs));
			} else if (n > 1) {
				mb_left = n;
				continue;
			}
		}
		if (*src != '\\') {
			if (*src == '^' || *src == '$')
				anchor = true;
			*dest++ = *src++;
			continue;
		}
		/* a backslash */
		if (src + 1 >= end) {
			/* trailing backslash: let the compiler report it */
			*dest++ = *src++;
			continue;
		}
		int c = (signed char) src[1];
		switch (c) {
		case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
		case 'a': case 'b': case 'f': case 'n': case 'r': case 't': case 'v': case 'x': {
			const char *p = src + 1;
			int value = parse_escape(&p);
			if (value < 0)
				cant_happen();
			bool literal = do_traditional() && !do_posix() && (isdigit(c) || c == 'x')
				       && std::strchr("()|*+?.^$\\[]", value) != nullptr && value != 0;
			if (literal)
				*dest++ = '\\';
			else if (value == '^' || value == '$')
				anchor = true;	/* an escape that became an anchor */
			*dest++ = (char) value;
			src = p;
			break;
		}
		case '8':
		case '9':
			*dest++ = (char) c;
			src += 2;
			break;
		case 'y':
			if (!do_traditional()) {
				*dest++ = '\\';
				*dest++ = 'b';
				src += 2;
				break;
			}
			[[fallthrough]];
		default:
			if (c == '`' || c == '\'')
				anchor = true;	/* text start and end are anchors too */
			*dest++ = '\\';
			*dest++ = (char) c;
			src += 2;
			break;
		}
	}
	*dest = '\0';
	size_t rlen = dest - buf;

	CompiledRegex *rp = static_cast<CompiledRegex *>(ezalloc(sizeof(CompiledRegex), "make_regexp", "rp"));
	rp->pat.fastmap = static_cast<char *>(emalloc(256, "make_regexp", "rp->pat.fastmap"));
	rp->dfa_matcher = nullptr;

	if (ignorecase) {
		if (vesk_mb_cur_max > 1) {
			syn |= RE_ICASE;
			rp->pat.translate = nullptr;
		} else {
			syn &= ~RE_ICASE;
			rp->pat.translate = casetable;
		}
	} else {
		syn &= ~RE_ICASE;
		rp->pat.translate = nullptr;
	}

	dfasyntax(syn | (ignorecase ? RE_ICASE : 0), ignorecase, '\n');
	re_set_syntax(syn);

	const char *rerr = re_compile_pattern(buf, rlen, &rp->pat);
	if (rerr != nullptr) {
		refree(rp);
		if (canfatal)
			r_fatal("%s: /%s/", rerr, buf);
		error("%s: /%s/", rerr, buf);
		return nullptr;
	}

	pb_set_flag(&rp->pat, PB_NEWLINE_IS_ANCHOR, false);

	if (dfa && !dfa_disabled) {
		rp->use_dfa = 1;
		rp->dfa_matcher = dfaalloc();
		dfacasetable(casetable);
		dfacomp(buf, rlen, rp->dfa_matcher, 1);
		if (!dfa_supported(rp->dfa_matcher)) {
			/* beyond the DFA's budgets or reach: the full matcher alone */
			dfafree(rp->dfa_matcher);
			std::free(rp->dfa_matcher);
			rp->dfa_matcher = nullptr;
			rp->use_dfa = 0;
		}
	} else
		rp->use_dfa = 0;
	/* a search for the whole match may take it from an automaton of its own */
	if (rp->use_dfa && !dfa_has_contexts(rp->dfa_matcher)) {
		rp->whole_text = estrdup(buf, rlen);
		rp->whole_len = rlen;
		rp->whole_syntax = syn | (ignorecase ? RE_ICASE : 0);
		rp->whole_fold = ignorecase ? 1 : 0;
	} else
		rp->whole_state = -1;

	rp->has_line_anchor = anchor ? 1 : 0;
	rp->has_metachars = 0;
	rp->can_match_long = 0;
	for (size_t i = 0; i < rlen; i++) {
		unsigned char c = buf[i];
		if (is_metachar(c))
			rp->has_metachars = 1;
		if (c == '*' || c == '+' || c == '|' || c == '?')
			rp->can_match_long = 1;
	}
	/* the set is worked out on first use, and only for expressions that
	 * are not recompiled all the time */
	/* an ASCII pattern may search ASCII texts byte by byte, without the
	 * multibyte machinery; compiled so on the first such search. Not a
	 * long one or one with counted repetitions: a second compile would
	 * cost what a search saves. */
	if (dfa && vesk_mb_cur_max > 1 && !ignorecase && rlen > 0 && rlen <= 256 && ascii_plain_bytes(buf, rlen)
	    && std::memchr(buf, '\0', rlen) == nullptr && !may_count(buf, rlen)) {
		rp->bytes_text = estrdup(buf, rlen);
		rp->bytes_len = rlen;
		rp->bytes_syntax = syn | RE_BYTE_CHARS;
	}
	/* any prefix: "." and, where the syntax keeps them from it, a newline
	 * and a NUL */
	if (anchor) {
		static const char any_prefix[] = "(.|\n|\0)*(";
		size_t n = sizeof(any_prefix) - 1;
		rp->any_len = n + rlen + 1;
		rp->any_text = static_cast<char *>(emalloc(rp->any_len, "make_regexp", "rp->any_text"));
		std::memcpy(rp->any_text, any_prefix, n);
		std::memcpy(rp->any_text + n, buf, rlen);
		rp->any_text[n + rlen] = ')';
	}
	rp->char_run = dfa ? (int16_t) -char_run_form(buf, rlen) : 0;
	if (dfa && !ignorecase && rlen > 0 && !rp->has_metachars && std::memchr(buf, '\0', rlen) == nullptr
	    && (vesk_mb_cur_max == 1 || ascii_plain_bytes(buf, rlen)))
		rp->char_run = -3;
	if (rp->char_run <= -3) {
		/* form 5 keeps the items without the "$" */
		size_t l = rp->char_run == -5 ? rlen - 1 : rlen;
		rp->literal = static_cast<char *>(emalloc(l + 1, "make_regexp", "rp->literal"));
		std::memcpy(rp->literal, buf, l);
		rp->literal_len = l;
	}
	return rp;
}

/* whether the full matcher finds exactly len bytes of t at its start */
static bool pattern_matches_whole(PatternBuffer *pat, MatchRegisters *regs, const char *t, size_t len)
{
	regoff_t r = re_search(pat, t, len, 0, 0, regs);
	if (r == -2)
		fatal(_("regular-expression matching failed: %s"), _("Memory exhausted"));
	return r == 0 && regs->ends[0] == (regoff_t) len;
}

static bool matches_whole(CompiledRegex *rp, const char *t, size_t len)
{
	rp->groups_clear = 0;
	return pattern_matches_whole(&rp->pat, &rp->registers, t, len);
}

/* the bytes one item matches, compiled alone as the whole text was */
static bool find_item_set(CompiledRegex *rp, const char *item, size_t len, uint8_t *set, int top)
{
	PatternBuffer tmp;
	std::memset(&tmp, 0, sizeof(tmp));
	tmp.translate = rp->pat.translate;
	RegexSyntax saved = re_set_syntax(rp->pat.syntax);
	bool ok = re_compile_pattern(item, len, &tmp) == nullptr;
	re_set_syntax(saved);
	MatchRegisters regs = { 0, nullptr, nullptr };
	for (int b = 0; ok && b < top; b++) {
		char t = (char) b;
		set[b] = pattern_matches_whole(&tmp, &regs, &t, 1);
	}
	tmp.translate = nullptr;	/* not ours */
	regfree(&tmp);
	std::free(regs.starts);
	std::free(regs.ends);
	return ok;
}

/* a sequence's sets, item by item; checked on one text made of members
 * (for form 5 that the whole expression ends there) */
static void find_sequence_sets(CompiledRegex *rp, int top, int form)
{
	bool plus;
	int count = count_items(rp->literal, rp->literal_len, &plus, form == 5);
	rp->seq_sets = static_cast<uint8_t *>(ezalloc((size_t) count * 256, "find_sequence_sets", "rp->seq_sets"));
	char witness[MAX_SEQUENCE];
	size_t at = 0;
	for (int k = 0; k < count; k++) {
		size_t l = item_length(rp->literal + at, rp->literal_len - at, form == 5);
		uint8_t *set = rp->seq_sets + (size_t) k * 256;
		if (!find_item_set(rp, rp->literal + at, l, set, top))
			return;
		int member = 0;
		while (member < top && !set[member])
			member++;
		if (member == top)
			return;
		witness[k] = (char) member;
		at += l;
	}
	/* a first item of one byte lets memchr find the candidates; in a
	 * multibyte locale only an ordinary byte without case folding, which
	 * no other character can match */
	rp->seq_first = -1;
	int members = 0;
	for (int b = 0; b < top; b++)
		members += rp->seq_sets[b];
	if (members == 1
	    && (vesk_mb_cur_max == 1
		|| (rp->literal[0] != '[' && (rp->pat.syntax & RE_ICASE) == 0 && rp->pat.translate == nullptr)))
		rp->seq_first = (int16_t) (unsigned char) witness[0];
	rp->seq_second_count = 0;
	if (count >= 2) {
		int k = 0;
		for (int b = 0; b < top && k <= 4; b++)
			if (rp->seq_sets[256 + b] && k++ < 4)
				rp->seq_second[k - 1] = (uint8_t) b;
		if (k <= 4) {
			for (int i = k; i < 4; i++)
				rp->seq_second[i] = rp->seq_second[0];
			rp->seq_second_count = (int16_t) k;
		}
	}
	std::memset(rp->seq_vectors[0], rp->seq_first, 16);
	for (int i = 0; i < 4; i++)
		std::memset(rp->seq_vectors[1 + i], rp->seq_second[i], 16);
	if (matches_whole(rp, witness, (size_t) count)) {
		rp->seq_len = (int16_t) count;
		rp->char_run = (int16_t) form;
	}
}

/* Works out char_set by asking the full matcher about each byte that is a
 * character of its own (in UTF-8 the ASCII ones), and checks the "+". */
static void find_char_set(CompiledRegex *rp, int form)
{
	rp->char_run = 0;
	/* in UTF-8 an ASCII byte is always a character; a program the compiler
	 * reduced to bytes (mb_max 1 in a multibyte locale) was UTF-8 too */
	bool bytes_are_chars = vesk_mb_cur_max == 1 || regex_ascii_bytes_are_chars(&rp->pat);
	if (!bytes_are_chars || rp->pat.re_nsub != 0)
		return;
	if (form == 3) {
		if (!matches_whole(rp, rp->literal, rp->literal_len))
			return;
		/* Horspool's shifts, in char_set: how far the last byte of a
		 * window lets the window move */
		size_t m = rp->literal_len;
		size_t top_shift = m < 255 ? m : 255;
		std::memset(rp->char_set, (int) top_shift, sizeof(rp->char_set));
		for (size_t i = 0; i + 1 < m; i++) {
			size_t shift = m - 1 - i;
			rp->char_set[(unsigned char) rp->literal[i]] = (uint8_t) (shift < 255 ? shift : 255);
		}
		/* the first and last bytes, for sixteen windows at a time */
		std::memset(rp->seq_vectors[0], rp->literal[0], 16);
		std::memset(rp->seq_vectors[1], rp->literal[m - 1], 16);
		rp->char_run = 3;
		return;
	}
	int top = vesk_mb_cur_max == 1 ? 256 : 128;
	if (form == 4 || form == 5)
		return find_sequence_sets(rp, top, form);
	int member = -1;
	for (int b = 0; b < top; b++) {
		char t[2] = { (char) b, (char) b };
		rp->char_set[b] = matches_whole(rp, t, 1);
		if (rp->char_set[b] && member < 0)
			member = b;
	}
	if (member < 0)
		return;
	char t[2] = { (char) member, (char) member };
	if (matches_whole(rp, t, 2) != (form == 2))
		return;
	/* a byte of a wider character stops the skip over the bytes outside
	   the class like a member: the search then leaves the text to the
	   full matcher */
	if (top < 256)
		std::memset(rp->char_set + top, CHAR_WIDE, (size_t) (256 - top));
	rp->char_run = (int16_t) form;
}

/* the first place of the literal in s, -1 for none: sixteen windows at a
 * time (those whose first and last bytes fit are checked in order), a text
 * shorter than that by Horspool's shifts */
[[gnu::always_inline]] static inline long literal_search(const CompiledRegex *rp, const char *s, size_t len)
{
	const char *lit = rp->literal;
	size_t m = rp->literal_len;
	if (m > len)
		return -1;
	if (m == 1) {
		const char *p = static_cast<const char *>(std::memchr(s, lit[0], len));
		return p != nullptr ? (long) (p - s) : -1;
	}
	const unsigned char last = (unsigned char) lit[m - 1];
	size_t i = 0;
#ifdef __SSE2__
	const __m128i first_b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rp->seq_vectors[0])),
		      last_b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rp->seq_vectors[1]));
	if (len >= m - 1 + 16) {
		/* the last block may overlap the one before: the windows seen
		 * are masked off */
		size_t last_block = len - (m - 1) - 16;
		/* two blocks a step while both are whole */
		for (; i + 16 < last_block; i += 32) {
			__m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
			__m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + m - 1));
			__m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 16));
			__m128i y1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 16 + m - 1));
			unsigned mask = (unsigned) _mm_movemask_epi8(
				_mm_and_si128(_mm_cmpeq_epi8(x0, first_b), _mm_cmpeq_epi8(y0, last_b)))
				| (unsigned) _mm_movemask_epi8(
				_mm_and_si128(_mm_cmpeq_epi8(x1, first_b), _mm_cmpeq_epi8(y1, last_b))) << 16;
			for (; mask != 0; mask &= mask - 1) {
				size_t at = i + (size_t) __builtin_ctz(mask);
				if (same_short(s + at + 1, lit + 1, m - 2))
					return (long) at;
			}
		}
		for (;;) {
			size_t b = i < last_block ? i : last_block;
			__m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + b));
			__m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + b + m - 1));
			unsigned mask = (unsigned) _mm_movemask_epi8(
				_mm_and_si128(_mm_cmpeq_epi8(x, first_b), _mm_cmpeq_epi8(y, last_b)));
			for (mask &= ~0U << (i - b); mask != 0; mask &= mask - 1) {
				size_t at = b + (size_t) __builtin_ctz(mask);
				if (same_short(s + at + 1, lit + 1, m - 2))
					return (long) at;
			}
			if (b == last_block)
				return -1;
			i += 16;
		}
	}
#endif
	while (i + m <= len) {
		unsigned char c = (unsigned char) s[i + m - 1];
		/* the first byte before the call: the last one is often common */
		if (c == last && s[i] == lit[0] && same_short(s + i + 1, lit + 1, m - 2))
			return (long) i;
		i += rp->char_set[c];
	}
	return -1;
}

/* A locator's match has no groups: their registers are cleared once, and
 * again only after the full matcher has filled them. */
static inline void clear_groups(CompiledRegex *rp)
{
	if (rp->groups_clear)
		return;
	MatchRegisters &regs = rp->registers;
	for (uint32_t i = 1; i < regs.count; i++)
		regs.starts[i] = regs.ends[i] = -1;
	rp->groups_clear = 1;
}

static void set_match(CompiledRegex *rp, long so, long eo)
{
	MatchRegisters &regs = rp->registers;
	regs.starts[0] = (regoff_t) so;
	regs.ends[0] = (regoff_t) eo;
	clear_groups(rp);
}

/* How many items of the sequence fit at q (its first is known to): n for a
 * match, else the item at q[count] is the one that failed. */
[[gnu::always_inline]] static inline size_t sequence_fit(const unsigned char *sets, size_t n, const unsigned char *q)
{
	size_t k = 1;
	while (k < n && sets[k * 256 + q[k]])
		k++;
	return k;
}

/* The sequence tried at q: 1 a match, recorded; 0 none there; -1 a byte
 * of a character the byte tables cannot judge (the full matcher decides). */
[[gnu::always_inline]] static inline int sequence_at(CompiledRegex *rp, const unsigned char *sets, size_t n, bool mb,
						      const unsigned char *q, const char *str, long *res)
{
	size_t k = sequence_fit(sets, n, q);
	if (k == n) {
		long so = (long) (q - reinterpret_cast<const unsigned char *>(str));
		set_match(rp, so, so + (long) n);
		*res = so;
		return 1;
	}
	return mb && q[k] >= 0x80 ? -1 : 0;
}

/* A sequence of items has one length: the first place where every item
 * takes its byte. As below, a multibyte locale judges only ASCII bytes. */
static bool sequence_search(CompiledRegex *rp, const char *str, const unsigned char *p, const unsigned char *e,
			    long *res)
{
	size_t n = (size_t) rp->seq_len;
	const uint8_t *sets = rp->seq_sets;
	bool mb = vesk_mb_cur_max > 1;
#ifdef __SSE2__
	/* sixteen places at a time: those holding the first byte are tried in
	 * order; the last block may overlap the one before, the places seen
	 * masked off */
	if (rp->seq_first >= 0 && (size_t) (e - p) >= n + 15) {
		const unsigned char *last_block = e - (n - 1) - 16;
		const __m128i first_b = _mm_set1_epi8((char) rp->seq_first);
		/* a second item of a few bytes is tested here too; a byte that
		 * is no ASCII stays a candidate, for the test below */
		bool second = rp->seq_second_count > 0;
		const __m128i s0 = _mm_set1_epi8((char) rp->seq_second[0]), s1 = _mm_set1_epi8((char) rp->seq_second[1]),
			      s2 = _mm_set1_epi8((char) rp->seq_second[2]), s3 = _mm_set1_epi8((char) rp->seq_second[3]);
		for (;;) {
			const unsigned char *b = p < last_block ? p : last_block;
			unsigned mask = (unsigned) _mm_movemask_epi8(
				_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(b)), first_b));
			mask &= ~0U << (p - b);
			if (mask != 0 && second) {
				__m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 1));
				__m128i in = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, s0), _mm_cmpeq_epi8(c, s1)),
							  _mm_or_si128(_mm_cmpeq_epi8(c, s2), _mm_cmpeq_epi8(c, s3)));
				unsigned keep = (unsigned) _mm_movemask_epi8(in);
				if (mb)
					keep |= (unsigned) _mm_movemask_epi8(c);
				mask &= keep;
			}
			for (; mask != 0; mask &= mask - 1) {
				int r = sequence_at(rp, sets, n, mb, b + __builtin_ctz(mask), str, res);
				if (r != 0)
					return r > 0;
			}
			if (b == last_block)
				break;
			p += 16;
		}
		*res = -1;
		return true;
	}
#endif
	for (; (size_t) (e - p) >= n; p++) {
		if (rp->seq_first >= 0 && *p != rp->seq_first) {
#ifdef __SSE2__
			/* fewer than sixteen places are left: a call costs more */
			const unsigned char *lim = e - (n - 1);
			while (p < lim && *p != rp->seq_first)
				p++;
			if (p == lim)
				break;
#else
			const void *q = std::memchr(p, rp->seq_first, (size_t) (e - p) - (n - 1));
			if (q == nullptr)
				break;
			p = static_cast<const unsigned char *>(q);
#endif
		}
		if (!sets[*p]) {
			if (mb && *p >= 0x80)
				return false;
			continue;
		}
		int r = sequence_at(rp, sets, n, mb, p, str, res);
		if (r != 0)
			return r > 0;
	}
	*res = -1;
	return true;
}

/* Whether a sequence anchored at the text's end matches: only its last
 * seq_len bytes can; ASCII bytes there are as many characters in UTF-8.
 * -1 when a byte there is not ASCII in a multibyte locale (the full
 * matcher decides). */
[[gnu::always_inline]] static inline int end_sequence_test(const CompiledRegex *rp, const char *str, int start,
							  size_t len)
{
	size_t n = (size_t) rp->seq_len;
	if (len < n)
		return 0;
	const unsigned char *p = reinterpret_cast<const unsigned char *>(str) + start + (len - n);
	if (vesk_mb_cur_max > 1)
		for (size_t k = 0; k < n; k++)
			if (p[k] >= 0x80)
				return -1;
	const uint8_t *sets = rp->seq_sets;
	for (size_t k = 0; k < n; k++)
		if (!sets[k * 256 + p[k]])
			return 0;
	return 1;
}

[[gnu::always_inline]] static inline bool end_sequence_search(CompiledRegex *rp, const char *str, int start, size_t len,
								 long *res)
{
	int r = end_sequence_test(rp, str, start, len);
	*res = -1;
	if (r <= 0)
		return r == 0;
	long so = (long) start + (long) (len - (size_t) rp->seq_len);
	set_match(rp, so, so + rp->seq_len);
	*res = so;
	return true;
}

/* The search for a char_run pattern: the first byte of the set, and with
 * "+" the run that follows. In a multibyte locale only ASCII bytes are
 * judged here; a search that meets another byte before it has its answer
 * goes to the full matcher (false). */
[[gnu::always_inline]] static inline bool char_run_search(CompiledRegex *rp, const char *str, int start, size_t len,
						   long *res)
{
	MatchRegisters &regs = rp->registers;
	if (rp->char_run == 3) {
		/* an ASCII text in UTF-8 is found only where characters start */
		long m = literal_search(rp, str + start, len);
		*res = m < 0 ? -1 : m + start;
		if (m >= 0) {
			regs.starts[0] = (regoff_t) *res;
			regs.ends[0] = (regoff_t) (*res + (long) rp->literal_len);
			clear_groups(rp);
		}
		return true;
	}
	const unsigned char *p = reinterpret_cast<const unsigned char *>(str) + start;
	const unsigned char *e = p + len;
	const uint8_t *set = rp->char_set;
	if (rp->char_run == 4)
		return sequence_search(rp, str, p, e, res);
	if (rp->char_run == 5)
		return end_sequence_search(rp, str, start, len, res);
	while (p < e && !set[*p])
		p++;
	if (p == e) {
		*res = -1;
		return true;
	}
	if (set[*p] == CHAR_WIDE)
		return false;
	const unsigned char *q = p + 1;
	if (rp->char_run == 2) {
		while (q < e && set[*q] == 1)
			q++;
		if (q < e && set[*q] == CHAR_WIDE)
			return false;
	}
	regs.starts[0] = (regoff_t) (p - reinterpret_cast<const unsigned char *>(str));
	regs.ends[0] = (regoff_t) (q - reinterpret_cast<const unsigned char *>(str));
	clear_groups(rp);
	*res = regs.starts[0];
	return true;
}

static long research_full(CompiledRegex *rp, const char *str, int start, size_t len, int flags);

/* whether a plain text's pattern, not yet checked, finds just the text */
[[gnu::noinline]] static bool literal_checked(CompiledRegex *rp)
{
	find_char_set(rp, 3);
	return rp->char_run == 3;
}

/* the locators answer most searches for positions, before any of the
 * matchers' set-up */
long research(CompiledRegex *rp, const char *str, int start, size_t len, int flags)
{
	long res;
	if ((flags & RESEARCH_WANT_POSITION) != 0) {
		if (rp->char_run > 0 && char_run_search(rp, str, start, len, &res))
			return res;
	} else if (rp->char_run == 5 && !plain_full_matcher) {
		/* a few bytes at the end decide: cheaper than the DFA's set-up */
		int r = end_sequence_test(rp, str, start, len);
		if (r >= 0)
			return r > 0 ? 1 : -1;
	} else if (!plain_full_matcher && (rp->char_run == 3 || (rp->char_run == -3 && literal_checked(rp)))) {
		/* a plain text is found at once: the automaton would look for
		 * it first and then run over the text again */
		long m = literal_search(rp, str + start, len);
		return m < 0 ? -1 : m + start;
	}
	return research_full(rp, str, start, len, flags);
}

/* Where the DFA reads a text of len bytes at s. It marks the end in the
   byte after the text and puts it back, so a non-empty text needs one
   (every text has it: a terminator, or the rest of the record or buffer a
   view lies in); an empty one, perhaps a view with no byte of its own,
   is read from a byte here instead. */
static inline char *dfa_text(const char *s, size_t len)
{
	static char empty_text[1];
	return len != 0 ? const_cast<char *>(s) : empty_text;
}

/* The byte-by-byte form of rp's pattern, made on first use; nullptr when
 * it has none */
static PatternBuffer *bytes_pattern(CompiledRegex *rp)
{
	if (rp->bytes_state == 0) {
		rp->bytes_state = -1;
		PatternBuffer *pb = static_cast<PatternBuffer *>(ezalloc(sizeof(PatternBuffer), "research", "bytes_pat"));
		pb->fastmap = static_cast<char *>(emalloc(256, "research", "bytes_pat->fastmap"));
		RegexSyntax saved = re_set_syntax(rp->bytes_syntax);
		const char *err = re_compile_pattern(rp->bytes_text, rp->bytes_len, pb);
		(void) re_set_syntax(saved);
		if (err == nullptr && pb->re_nsub == rp->pat.re_nsub) {
			pb_set_flag(pb, PB_NEWLINE_IS_ANCHOR, false);
			rp->bytes_pat = pb;
			rp->bytes_state = 1;
		} else {
			regfree(pb);
			std::free(pb);
		}
		std::free(rp->bytes_text);
		rp->bytes_text = nullptr;
	}
	return rp->bytes_pat;
}

/* Texts shorter than this are left to the full matcher's search from
 * every place: its cost is bounded by their length squared, and it skips
 * by the pattern's first bytes where the ".*" form reads every one. */
constexpr size_t ANY_FORM_MIN = 1024;

/* Whether rp's pattern matches str[start .. start + len) somewhere, by its
 * ".*" form from start: -1 no, 1 yes, 0 when it has no such form. For a
 * line-anchored pattern over a long text with a newline, which the DFA
 * leaves to the full matcher. In a multibyte locale an ASCII text is read
 * by the form compiled byte by byte, as full_search does. */
static int any_match(CompiledRegex *rp, const char *str, int start, size_t len)
{
	if (rp->any_text == nullptr || plain_full_matcher)
		return 0;
	bool mb = vesk_mb_cur_max > 1;
	const unsigned char *text = reinterpret_cast<const unsigned char *>(str) + start;
	int form = mb && rp->bytes_syntax != 0 && ascii_plain_bytes(str + start, len) ? 1 : 0;
	if (rp->any_state[form] == 0) {
		rp->any_state[form] = -1;
		if (re_only_at_start(&rp->pat))
			return 0;	/* its search tries one place only */
		PatternBuffer *pb = static_cast<PatternBuffer *>(ezalloc(sizeof(PatternBuffer), "research", "any_pat"));
		pb->fastmap = static_cast<char *>(emalloc(256, "research", "any_pat->fastmap"));
		pb->translate = rp->pat.translate;
		RegexSyntax saved = re_set_syntax(form == 1 ? rp->bytes_syntax : rp->pat.syntax);
		const char *err = re_compile_pattern(rp->any_text, rp->any_len, pb);
		(void) re_set_syntax(saved);
		if (err == nullptr) {
			pb_set_flag(pb, PB_NEWLINE_IS_ANCHOR, false);
			rp->any_pat[form] = pb;
			rp->any_state[form] = 1;
		} else {
			pb->translate = nullptr;
			regfree(pb);
			std::free(pb);
		}
	}
	if (rp->any_state[form] < 0)
		return 0;
	/* the first place a match can start, by the pattern's first bytes: up
	 * to it the search from every place would have tried nothing; in a
	 * multibyte locale a byte that is not ASCII stops the skip (after an
	 * ASCII byte it starts a character) */
	PatternBuffer *own = &rp->pat;
	if (own->fastmap != nullptr && !pb_flag(own, PB_FASTMAP_VALID))
		re_compile_fastmap(own);
	if (own->fastmap != nullptr && !pb_flag(own, PB_MAY_MATCH_EMPTY) && !(mb && (own->syntax & RE_ICASE) != 0)) {
		const unsigned char *t = own->translate;
		size_t i = 0;
		for (; i < len; i++) {
			unsigned c = text[i];
			if ((mb && c >= 0x80) || own->fastmap[t != nullptr ? t[c] : c])
				break;
		}
		if (i == len)
			return -1;
		start += (int) i;
		len -= i;
	}
	PatternBuffer *pat = rp->any_pat[form];
	pb_set_flag(pat, PB_NOT_AT_LINE_START, pb_flag(own, PB_NOT_AT_LINE_START));
	int r = re_search_exists(pat, str, start + len, start, 0);
	if (r == -2)
		fatal(_("regular-expression matching failed: %s"), _("Memory exhausted"));
	return r;
}

/* The full matcher's search, byte by byte where pattern and text allow */
static long full_search(CompiledRegex *rp, const char *str, int start, size_t len, int flags)
{
	PatternBuffer *pat = &rp->pat;
	/* the line-start bit, and the registers' policy: both fill the same
	 * registers, and the first to do so allocates them */
	constexpr uint32_t shared = PB_NOT_AT_LINE_START | PB_REGISTER_POLICY;
	if ((flags & RESEARCH_ASCII_TEXT) != 0
	    && (rp->bytes_state > 0 || (rp->bytes_state == 0 && rp->bytes_text != nullptr && bytes_pattern(rp) != nullptr))) {
		pat = rp->bytes_pat;
		pat->flags = (pat->flags & ~shared) | (rp->pat.flags & shared);
	}
	bool need_start = (flags & RESEARCH_WANT_POSITION) != 0;
	long res;
	if (need_start && (flags & RESEARCH_WHOLE_MATCH) != 0)
		res = re_search_whole(pat, str, start + len, start, (regoff_t) len, &rp->registers);
	else
		res = re_search(pat, str, start + len, start, (regoff_t) len, need_start ? &rp->registers : nullptr);
	if (pat != &rp->pat)
		rp->pat.flags = (rp->pat.flags & ~PB_REGISTER_POLICY) | (pat->flags & PB_REGISTER_POLICY);
	return res;
}

/* The automaton of rp's matches from a given place, made on first use;
 * nullptr when it has none */
static DfaMatcher *whole_automaton(CompiledRegex *rp)
{
	if (rp->whole_state == 0) {
		rp->whole_state = -1;
		DfaMatcher *d = dfaalloc();
		dfasyntax(rp->whole_syntax, rp->whole_fold != 0, '\n');
		dfacasetable(casetable);
		dfacomp(rp->whole_text, rp->whole_len, d, 0);
		if (dfa_supported(d)) {
			rp->whole_dfa = d;
			/* a long must string rules most texts out faster than
			 * trying each place can: such a pattern asks the searching
			 * automaton first */
			const char *must = dfamusts(rp->dfa_matcher, nullptr);
			rp->whole_state = must != nullptr && std::strlen(must) > 2 ? 2 : 1;
		} else {
			dfafree(d);
			std::free(d);
		}
		std::free(rp->whole_text);
		rp->whole_text = nullptr;
	}
	return rp->whole_dfa;
}

/* A search for the whole match of a pattern without contexts, after the
 * searching automaton has found the first place a match ends (ret) and the
 * place before which none begins (floor): the leftmost-longest match
 * begins in [floor, ret), where the anchored automaton finds it. Its
 * start, recorded; -1 when it cannot tell, *from then the place the full
 * matcher may start at. Its work past the places it tries is bounded by a
 * few times the text the search has read. */
static long whole_search(CompiledRegex *rp, const char *str, const char *b, const char *floor, const char *ret,
			 const char *e, const char **from)
{
	DfaMatcher *d = whole_automaton(rp);
	*from = floor;
	if (d == nullptr)
		return -1;
	const char *so = floor;
	long n = dfa_leftmost(d, floor, ret, e, vesk_mb_cur_max > 1, 4 * (long) (ret - b) + 64, &so);
	if (n > 0) {
		long at = (long) (so - str);
		set_match(rp, at, at + n);
		return at;
	}
	if (n == -3) {
		/* it never answers: no more tries */
		rp->whole_state = -1;
	} else if (n == -2)
		*from = so;
	return -1;
}

/* dfaexec's how bits: a search's flags, which hold its ASCII bit where
 * the automaton reads it, and newlines allowed */
static_assert((int) RESEARCH_ASCII_TEXT == (int) DFA_ASCII_TEXT);
static inline int dfa_how(int flags)
{
	return flags | DFA_ALLOW_NL;
}

[[gnu::noinline]] static long research_full(CompiledRegex *rp, const char *str, int start, size_t len, int flags)
{
	if (plain_full_matcher)
		flags &= ~(RESEARCH_WHOLE_MATCH | RESEARCH_ASCII_TEXT);
	long res;
	bool need_start = (flags & RESEARCH_WANT_POSITION) != 0;
	bool no_bol = (flags & RESEARCH_NOT_AT_LINE_START) != 0;

	if ((need_start || (rp->char_run == -5 && !plain_full_matcher)) && rp->char_run < 0) {
		find_char_set(rp, -rp->char_run);
		if (rp->char_run > 0 && (need_start || rp->char_run == 5))
			return research(rp, str, start, len, flags);
	}
	if (no_bol)
		pb_set_flag(&rp->pat, PB_NOT_AT_LINE_START, true);

	bool try_full = true;
	res = -1;
	size_t skip = 0;	/* bytes where no match can begin */
	/* Positions come from the full matcher only, but the DFA can still say
	 * at once that there is no match at all: it answers for the text from
	 * its start, where both see the same context, unless a line anchor
	 * meets a newline (the DFA takes that as a line end); for a text's
	 * tail (the search after a match) when no match depends on context. */
	const char *undecided = nullptr;	/* no match begins before it */
	if (rp->use_dfa && need_start && (flags & RESEARCH_WHOLE_MATCH) != 0 && rp->whole_state >= 0
	    && rp->registers.count > 0) {
		DfaMatcher *d = whole_automaton(rp);
		if (d != nullptr && rp->whole_state == 1) {
			/* every place from the start tried by the anchored automaton */
			const char *b = str + start, *e = b + len, *so = b;
			bool mb_text = (flags & RESEARCH_WIDE_TEXT) != 0;
			long n = dfa_leftmost(d, b, e, e, mb_text, 128, &so);
			if (n > 0) {
				long at = (long) (so - str);
				set_match(rp, at, at + n);
				res = at;
				try_full = false;
			} else if (n == -1) {
				try_full = false;
			} else if (n == -2) {
				undecided = so;
			} else
				rp->whole_state = -1;	/* it never answers */
		}
	}
	if (try_full && rp->use_dfa && need_start
	    && (!dfa_has_contexts(rp->dfa_matcher)
		|| (start == 0 && !no_bol && !(rp->has_line_anchor && std::memchr(str, '\n', len) != nullptr)))) {
		char *b = dfa_text(str + start, len);
		char *e = b + len;
		char save = *e;
		int try_backref = 0;
		const char *ret = dfaexec(rp->dfa_matcher, b, e, dfa_how(flags), nullptr, &try_backref);
		*e = save;
		if (ret == nullptr)
			try_full = false;
		else if (!try_backref && len != 0 && !dfa_has_contexts(rp->dfa_matcher)) {
			/* the full matcher starts where the DFA saw a match begin */
			const char *from = dfa_match_floor(rp->dfa_matcher);
			if (undecided != nullptr) {
				if (undecided > from)
					from = undecided;
			} else if ((flags & RESEARCH_WHOLE_MATCH) != 0 && rp->whole_state == 2 && rp->registers.count > 0) {
				res = whole_search(rp, str, b, from, ret, e, &from);
				if (res >= 0)
					try_full = false;
			}
			skip = (size_t) (from - b);
		}
	}
	if (rp->use_dfa && (flags & ~(RESEARCH_WHOLE_MATCH | RESEARCH_ASCII_TEXT | RESEARCH_WIDE_TEXT)) == 0) {
		char *b = dfa_text(str + start, len);
		char *e = b + len;
		char save = *e;
		int try_backref = 0;
		const char *ret = dfaexec(rp->dfa_matcher, b, e, dfa_how(flags), nullptr, &try_backref);
		*e = save;
		if (ret == nullptr) {
			try_full = false;
			res = -1;
		} else if (!try_backref) {
			try_full = false;
			res = 1;
		}
	}
	/* where a newline keeps the DFA out, one pass tells whether there is
	 * a match; for a search of positions, as the DFA does, only over the
	 * text from its start, where a later search (the next of gsub's)
	 * would pay it again */
	if (try_full && rp->has_line_anchor && len >= ANY_FORM_MIN && rp->any_text != nullptr
	    && (!need_start || (start == 0 && !no_bol)) && std::memchr(str + start, '\n', len) != nullptr) {
		int any = any_match(rp, str, start, len);
		if (any < 0) {
			try_full = false;
			res = -1;
		} else if (any > 0 && !need_start) {
			try_full = false;
			res = 1;
		}
	}
	if (try_full) {
		rp->groups_clear = 0;
		res = full_search(rp, str, start + (int) skip, len - skip, flags);
	}

	if (no_bol)
		pb_set_flag(&rp->pat, PB_NOT_AT_LINE_START, false);
	/* the matcher gave up (memory or its budgets): never read that as "no match" */
	if (res == -2)
		fatal(_("regular-expression matching failed: %s"), _("Memory exhausted"));
	return res;
}

static long *all_spans;	/* research_all's places, kept from call to call */
static size_t all_room;

static inline void add_span(size_t n, long so, long eo)
{
	if (2 * n + 2 > all_room) {
		size_t more = all_room == 0 ? 64 : 2 * all_room;
		all_spans = static_cast<long *>(erealloc(all_spans, more * sizeof(long), "research_all", "all_spans"));
		all_room = more;
	}
	all_spans[2 * n] = so;
	all_spans[2 * n + 1] = eo;
}

#ifdef __SSE2__
/* The candidates of sequence_all in the block at b, one bit a place: the
 * first byte, and when the second item has a few bytes, one of those
 * after it (exact: a second byte that is no ASCII in a multibyte locale
 * makes *loose the places that could still match or give up). */
[[gnu::always_inline]] static inline unsigned block_candidates(const CompiledRegex *rp, const unsigned char *b,
							      bool second, bool mb, unsigned *loose)
{
	const __m128i *v = reinterpret_cast<const __m128i *>(rp->seq_vectors);
	unsigned first = (unsigned) _mm_movemask_epi8(
		_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(b)), _mm_loadu_si128(v)));
	*loose = 0;
	if (first == 0 || !second)
		return first;
	__m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 1));
	__m128i in = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_loadu_si128(v + 1)), _mm_cmpeq_epi8(c, _mm_loadu_si128(v + 2))),
				  _mm_or_si128(_mm_cmpeq_epi8(c, _mm_loadu_si128(v + 3)), _mm_cmpeq_epi8(c, _mm_loadu_si128(v + 4))));
	unsigned exact = first & (unsigned) _mm_movemask_epi8(in);
	if (mb)
		*loose = first & (unsigned) _mm_movemask_epi8(c) & ~exact;
	return exact;
}

/* The two-byte matches at the places of mask in the block at b into out,
 * those starting inside the one before passed over; where out ends. */
[[gnu::always_inline]] static inline long *pair_spans(unsigned mask, const unsigned char *b,
						      const unsigned char *str, const unsigned char *&next,
						      long *out)
{
	for (; mask != 0; mask &= mask - 1) {
		const unsigned char *q = b + __builtin_ctz(mask);
		if (q < next)
			continue;
		out[0] = (long) (q - str);
		out[1] = (long) (q - str) + 2;
		out += 2;
		next = q + 2;
	}
	return out;
}

/* sequence_all for two items whose second has a few bytes: every place
 * both tests take is a match (unless it starts inside the one before).
 * -2 where a byte of a wider character follows a first byte (sequence_all
 * decides). */
static long pairs_all(const CompiledRegex *rp, const unsigned char *str, size_t len, size_t start, size_t most)
{
	const unsigned char *lim = str + len - 1;	/* the last place a match can start, plus one */
	const __m128i *v = reinterpret_cast<const __m128i *>(rp->seq_vectors);
	const __m128i f = _mm_loadu_si128(v), s0 = _mm_loadu_si128(v + 1), s1 = _mm_loadu_si128(v + 2),
		      s2 = _mm_loadu_si128(v + 3), s3 = _mm_loadu_si128(v + 4);
	bool mb = vesk_mb_cur_max > 1;
	add_span(16, 0, 0);	/* room for the matches of a block */
	long *out = all_spans;
	const unsigned char *next = str + start, *p = str + start;
	for (;;) {
		const unsigned char *b = p;
		unsigned keep = ~0U;
		if (lim - p < 16) {
			/* the last block overlaps the one before, its places seen
			 * masked off */
			b = lim - 16;
			keep <<= p - b;
		}
		unsigned first = (unsigned) _mm_movemask_epi8(
			_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(b)), f)) & keep;
		if (first != 0) {
			__m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 1));
			__m128i in = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, s0), _mm_cmpeq_epi8(c, s1)),
						  _mm_or_si128(_mm_cmpeq_epi8(c, s2), _mm_cmpeq_epi8(c, s3)));
			unsigned mask = first & (unsigned) _mm_movemask_epi8(in);
			if (mb && (first & (unsigned) _mm_movemask_epi8(c) & ~mask) != 0)
				return -2;
			out = pair_spans(mask, b, str, next, out);
			size_t count = (size_t) (out - all_spans) / 2;
			if (count >= most)
				break;
			if (2 * (count + 16) + 2 > all_room) {
				add_span(count + 16, 0, 0);
				out = all_spans + 2 * count;
			}
		}
		if (b + 16 >= lim)
			break;
		p = b + 16;
	}
	return (long) (out - all_spans) / 2;
}

/* A sequence with a first byte, over the whole text in one pass: what
 * sequence_search finds call after call, candidates inside a match passed
 * over. -1 where it would give up. */
static long sequence_all(CompiledRegex *rp, const unsigned char *str, size_t len, size_t start, size_t most)
{
	size_t n = (size_t) rp->seq_len, count = 0;
	if (len < n)
		return 0;
	const uint8_t *sets = rp->seq_sets;
	bool mb = vesk_mb_cur_max > 1;
	bool second = rp->seq_second_count > 0;
	/* two items, the second tested with the first: a candidate is a match */
	bool pairs = second && n == 2;
	const unsigned char *lim = str + len - (n - 1);	/* the last place a match can start, plus one */
	const unsigned char *next = str + start;	/* where the next match may start */
	const unsigned char *p = str + start;
	while (p < lim && count < most) {
		const unsigned char *b;
		unsigned mask, loose;
		if (lim - p >= 16) {
			b = p;
			mask = block_candidates(rp, b, second, mb, &loose);
			p += 16;
		} else if (lim - str >= 16) {
			/* the last block overlaps the one before: the places seen
			 * are masked off */
			b = lim - 16;
			mask = block_candidates(rp, b, second, mb, &loose);
			mask &= ~0U << (p - b);
			loose &= ~0U << (p - b);
			p = lim;
		} else {
			/* fewer than sixteen places in all: the first byte only,
			 * every candidate loose */
			b = p;
			mask = loose = 0;
			for (unsigned i = 0; p + i < lim; i++)
				if (p[i] == rp->seq_first)
					loose |= 1U << i;
			p = lim;
		}
		if (mask == 0 && loose == 0)
			continue;
		if (2 * (count + 16) > all_room)
			add_span(count + 16, 0, 0);
		long *out = all_spans + 2 * count;
		if (pairs && loose == 0) {
			out = pair_spans(mask, b, str, next, out);
		} else {
			for (mask |= loose; mask != 0; mask &= mask - 1) {
				const unsigned char *q = b + __builtin_ctz(mask);
				if (q < next)
					continue;
				size_t k = sequence_fit(sets, n, q);
				if (k == n) {
					out[0] = (long) (q - str);
					out[1] = (long) (q - str + n);
					out += 2;
					next = q + n;
				} else if (mb && q[k] >= 0x80)
					return -1;
			}
		}
		count = (size_t) (out - all_spans) / 2;
	}
	return (long) count;
}
#endif

/* research_all for one bracket (RUN: with "+"), a byte at a time over the
 * text; WIDE: a multibyte locale, where a byte of a wider character
 * (CHAR_WIDE) gives the text up */
template <bool WIDE, bool RUN>
static long class_all(const uint8_t *set, const unsigned char *s, size_t start, size_t len, size_t most)
{
	const unsigned char *p = s + start, *e = s + len;
	add_span(0, 0, 0);	/* some room at least */
	/* one test a match: stop is the end of the room or the place of the
	   most-th span, whichever comes first */
	const size_t limit = most < SIZE_MAX / 2 ? 2 * most : SIZE_MAX;
	long *out = all_spans;
	long *stop = all_spans + (all_room < limit ? all_room : limit);
	for (;;) {
		while (p < e && !set[*p])
			p++;
		if (p == e)
			break;
		if (WIDE && set[*p] == CHAR_WIDE)
			return -1;
		const unsigned char *q = p + 1;
		if (RUN)
			while (q < e && (WIDE ? set[*q] == 1 : set[*q] != 0))
				q++;
		out[0] = (long) (p - s);
		out[1] = (long) (q - s);
		out += 2;
		p = q;
		if (out >= stop) {
			size_t used = (size_t) (out - all_spans);
			if (used >= limit)
				break;
			add_span(used / 2, 0, 0);	/* room for the next */
			out = all_spans + used;
			stop = all_spans + (all_room < limit ? all_room : limit);
		}
	}
	return (long) (out - all_spans) / 2;
}

long research_all(CompiledRegex *rp, const char *str, size_t len, const long **spans, size_t start, size_t most)
{
	if (rp->char_run < 0)
		find_char_set(rp, -rp->char_run);
	if (rp->char_run <= 0 || len > (size_t) INT_MAX)
		return -1;
	*spans = all_spans;
	if (start >= len)
		return 0;
#ifdef __SSE2__
	if (rp->char_run == 4 && rp->seq_first >= 0) {
		const unsigned char *u = reinterpret_cast<const unsigned char *>(str);
		long m = -2;
		if (rp->seq_len == 2 && rp->seq_second_count > 0 && len >= 17)
			m = pairs_all(rp, u, len, start, most);
		if (m == -2)
			m = sequence_all(rp, u, len, start, most);
		*spans = all_spans;
		return m;
	}
#endif
	if (rp->char_run <= 2) {
		const unsigned char *s = reinterpret_cast<const unsigned char *>(str);
		long m = vesk_mb_cur_max > 1
				 ? (rp->char_run == 2 ? class_all<true, true>(rp->char_set, s, start, len, most)
						      : class_all<true, false>(rp->char_set, s, start, len, most))
				 : (rp->char_run == 2 ? class_all<false, true>(rp->char_set, s, start, len, most)
						      : class_all<false, false>(rp->char_set, s, start, len, most));
		*spans = all_spans;
		return m;
	}
	const MatchRegisters &regs = rp->registers;
	size_t n = 0, pos = start;
	while (pos < len && n < most) {
		long res;
		if (!char_run_search(rp, str, (int) pos, len - pos, &res))
			return -1;
		if (res < 0)
			break;
		if (regs.ends[0] <= res)
			return -1;	/* no locator finds an empty match */
		add_span(n++, res, regs.ends[0]);
		pos = (size_t) regs.ends[0];
	}
	*spans = all_spans;
	return (long) n;
}

void refree(CompiledRegex *rp)
{
	if (rp == nullptr)
		return;
	rp->pat.translate = nullptr;	/* the shared casetable is not ours */
	regfree(&rp->pat);
	std::free(rp->registers.starts);
	std::free(rp->registers.ends);
	std::free(rp->literal);
	std::free(rp->seq_sets);
	std::free(rp->bytes_text);
	if (rp->bytes_pat != nullptr) {
		regfree(rp->bytes_pat);
		std::free(rp->bytes_pat);
	}
	std::free(rp->any_text);
	std::free(rp->whole_text);
	if (rp->whole_dfa != nullptr) {
		dfafree(rp->whole_dfa);
		std::free(rp->whole_dfa);
	}
	for (PatternBuffer *pb : rp->any_pat)
		if (pb != nullptr) {
			pb->translate = nullptr;
			regfree(pb);
			std::free(pb);
		}
	if (rp->use_dfa && rp->dfa_matcher != nullptr) {
		dfafree(rp->dfa_matcher);
		std::free(rp->dfa_matcher);
	}
	std::free(rp);
}

/* the rest of re_update: a dynamic regexp, or IGNORECASE changed */
CompiledRegex *re_update_slow(Node *t)
{
	long ic = IGNORECASE ? 1 : 0;
	bool case_same = (t->regex_flags & REGEX_CASE_FOLDED) == ic;

	if (case_same) {
		if ((t->regex_flags & REGEX_CONSTANT) != 0)
			return t->compiled;
		if (t->regex_text != nullptr) {
			if (cmp_nodes(t->regex_text, t->regex_expr) == 0)
				return t->compiled;
			unref(t->regex_text);
			t->regex_text = dupnode(t->regex_expr);
		}
	}
	refree(t->compiled);
	t->compiled = nullptr;

	if (t->recompile_count != 0) {
		t->recompile_count++;
		if (t->recompile_count > 10)
			t->recompile_count = 0;
	}
	if (t->regex_text == nullptr || !case_same) {
		unref(t->regex_text);
		t->regex_text = dupnode(t->regex_expr);
	}
	Node *text = force_string(t->regex_text);
	t->compiled = make_regexp(text->stptr, text->stlength, IGNORECASE, t->recompile_count != 0, true);
	t->regex_flags = (t->regex_flags & ~REGEX_CASE_FOLDED) | ic;
	return t->compiled;
}

void resetup()
{
	if (do_posix())
		syn = RE_SYNTAX_POSIX_AWK;
	else if (do_traditional())
		syn = RE_SYNTAX_AWK;
	else
		syn = RE_SYNTAX_GNU_AWK;
	if (do_intervals())
		syn |= RE_INTERVALS | RE_NO_BK_BRACES | RE_INVALID_INTERVAL_ORD;
	re_set_syntax(syn);	/* the DFA's syntax is set by each compile */
}

bool reisstring(const char *text, size_t len, CompiledRegex *re, const char *buf)
{
	if (re->has_metachars)
		return false;
	return std::memcmp(buf + re->registers.starts[0], text, len) == 0;
}

[[noreturn]] void dfaerror(const char *mesg)
{
	r_fatal("%s", mesg);
}

void dfawarn(const char *)
{
}

} // namespace vesk
