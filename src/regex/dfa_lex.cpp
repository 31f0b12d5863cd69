// DFA lexer: reads the rewritten pattern text one character at a time and
// returns tokens; bracket expressions become byte sets. Byte sets are
// built exactly as the full matcher builds its own (same folding), so that
// both read one text alike.
#include "regex/dfa_internal.h"

#include <cstdio>

#include <algorithm>
#include <cctype>
#include <cwctype>

namespace vesk {
namespace dfa_impl {

const char *lexptr;
size_t lexleft;
DfaToken lasttok;
bool laststart;
size_t parens;
int minrep, maxrep;
int cur_mb_len;
mbstate_t mbs;
wchar_t wctok;
unsigned char wc_bytes[8];
int wc_len;

WideMember *bracket_wides;
size_t bracket_wide_count;
static size_t bracket_wide_cap;
DfaToken bracket_byte_token;

struct LexChar {
	int c;		/* the byte (0-255) for a one-byte character or a raw byte; -1 otherwise */
	wint_t wc;
	bool raw;	/* a byte that is not a character of the locale */
	int len;
	unsigned char bytes[8];
};

/* Reads one character; false at the end of the text. */
static bool fetch(LexChar &ch)
{
	if (lexleft == 0)
		return false;
	unsigned char b = (unsigned char) *lexptr;
	ch.raw = false;
	if (!locale_multibyte) {
		ch.c = b;
		ch.wc = b;
		ch.len = 1;
		ch.bytes[0] = b;
		lexptr++;
		lexleft--;
		cur_mb_len = 1;
		return true;
	}
	wchar_t w;
	size_t n = mbrtowc(&w, lexptr, lexleft, &mbs);
	if (n == 0 || n == (size_t) -1 || n == (size_t) -2 || n > sizeof ch.bytes) {
		if (n != 0)
			std::memset(&mbs, 0, sizeof mbs);
		ch.c = b;
		ch.wc = b;
		ch.raw = b >= 0x80;
		ch.len = 1;
		ch.bytes[0] = b;
		lexptr++;
		lexleft--;
	} else {
		int c = wctob(w);
		ch.c = (n == 1 && b < 0x80) ? b : (c == EOF || n > 1 ? -1 : c);
		ch.wc = (wint_t) w;
		ch.len = (int) n;
		std::memcpy(ch.bytes, lexptr, n);
		lexptr += n;
		lexleft -= n;
	}
	cur_mb_len = ch.len;
	wctok = (wchar_t) ch.wc;
	return true;
}

static void require(bool ok, const char *msg)
{
	if (!ok)
		dfaerror(msg);
}

/* The token for one ordinary character. An escaped one is taken as
   written, without the folding map (the full matcher reads the byte after
   a backslash as it stands). */
static DfaToken ordinary(const LexChar &ch, bool escaped)
{
	laststart = false;
	if (ch.c < 0) {
		/* a character of several bytes: matched as its byte sequence */
		if (fold_active)
			dfa->unsupported = true;
		if (escaped)
			dfa->mb_sensitive = true;
		std::memcpy(wc_bytes, ch.bytes, ch.len);
		wc_len = ch.len;
		return TOK_WCHAR;
	}
	if (ch.raw) {
		dfa->mb_sensitive = true;
		return ch.c;
	}
	if (!fold_active)
		return ch.c;
	CharClass s, d;
	zeroset(s);
	setbit(escaped ? ch.c : subject_map[ch.c], s);
	unmap_set(s, d);
	int count = 0, only = 0;
	for (int b = 0; b < 256; b++)
		if (tstbit(b, d)) {
			count++;
			only = b;
		}
	if (count == 1)
		return only;
	return TOK_SET + (DfaToken) charclass_index(d);
}

/* Adds the members of a named class, as the full matcher does. */
static void add_class(const PredName *pred, CharClass &s)
{
	int top = locale_multibyte ? 128 : 256;
	for (int b = 0; b < top; b++)
		if (pred->pred(b))
			setbit(class_map[b], s);
	if (locale_multibyte && !pred->single_byte_only)
		dfa->mb_sensitive = true;
}

/* The token of a finished byte set (in mapped bytes). */
static DfaToken set_token(const CharClass &s)
{
	CharClass d;
	unmap_set(s, d);
	return TOK_SET + (DfaToken) charclass_index(d);
}

static DfaToken class_escape(const char *name, const char *extra, bool negate)
{
	CharClass s;
	zeroset(s);
	add_class(find_pred(name), s);
	for (; *extra; extra++)
		setbit((unsigned char) *extra, s);
	if (negate) {
		notset(s);
		if (locale_multibyte) {
			for (int b = 128; b < 256; b++)
				clrbit(b, s);
			dfa->mb_sensitive = true;
		}
	}
	laststart = false;
	return set_token(s);
}

static void add_wide_member(const LexChar &ch)
{
	if (fold_active)
		dfa->unsupported = true;
	/* the full matcher compares characters here: an undecodable byte of
	   the text counts as the character of that code */
	dfa->mb_sensitive = true;
	grow_for(bracket_wides, bracket_wide_cap, bracket_wide_count);
	WideMember &m = bracket_wides[bracket_wide_count++];
	std::memcpy(m.bytes, ch.bytes, ch.len);
	m.len = ch.len;
}

/* Adds one member character (not a range). */
static void add_member(const LexChar &ch, CharClass &s)
{
	if (ch.c < 0)
		add_wide_member(ch);
	else if (ch.raw) {
		setbit(ch.c, s);
		dfa->mb_sensitive = true;
	} else
		setbit(subject_map[ch.c], s);
}

/* Reads a [:name:], [=name=] or [.name.] body after its opening pair. */
static void read_bracket_name(int delim, char *name, size_t &len)
{
	len = 0;
	bool too_long = false;
	LexChar ch;
	for (;;) {
		require(fetch(ch), "unbalanced [");
		if (ch.c == delim && lexleft > 0 && *lexptr == ']')
			break;
		if (ch.raw || ch.c < 0) {
			/* not a one-byte name: never a valid class, never one byte */
			for (int i = 0; i < ch.len; i++) {
				if (len < 127)
					name[len++] = (char) ch.bytes[i];
				else
					too_long = true;
			}
			continue;
		}
		if (len < 127)
			name[len++] = (char) ch.c;
		else
			too_long = true;
	}
	fetch(ch);	/* the ']' */
	if (too_long)
		len = 0;
	name[len] = '\0';
}

/* Reads a bracket expression after its '['. */
static DfaToken parse_bracket_exp()
{
	CharClass s;
	zeroset(s);
	bracket_wide_count = 0;
	LexChar c, c1, c2;
	bool invert = false;
	bool colon_first, colon_last = false, range_or_class = false;

	require(fetch(c), "unbalanced [");
	if (c.c == '^') {
		invert = true;
		require(fetch(c), "unbalanced [");
	}
	colon_first = c.c == ':';
	for (;;) {
		bool have_c1 = false;
		bool collating = false;
		if (c.c == '[' && (syntax_bits & RE_CHAR_CLASSES)) {
			require(fetch(c1), "unbalanced [");
			have_c1 = true;
			if (c1.c == ':' || c1.c == '.' || c1.c == '=') {
				char name[128];
				size_t len;
				read_bracket_name(c1.c, name, len);
				if (c1.c == ':') {
					range_or_class = true;
					const char *nm = name;
					if (icase_names && (std::strcmp(nm, "upper") == 0 || std::strcmp(nm, "lower") == 0))
						nm = "alpha";
					const PredName *pred = find_pred(nm);
					if (pred->name == nullptr)
						dfaerror("invalid character class");
					add_class(pred, s);
				} else if (len != 1) {
					/* multi-character collating elements are never matched */
					dfa->unsupported = true;
					range_or_class = true;
				} else if (c1.c == '=') {
					range_or_class = true;
					setbit(subject_map[(unsigned char) name[0]], s);
				} else {
					/* a one-byte collating symbol: a member that may start a range */
					c.c = (unsigned char) name[0];
					c.raw = locale_multibyte && c.c >= 0x80;
					c.len = 1;
					c.bytes[0] = (unsigned char) c.c;
					collating = true;
				}
				if (!collating) {
					require(fetch(c1), "unbalanced [");
					if (c1.c == ']')
						break;
					c = c1;
					continue;
				}
				have_c1 = false;
			}
		}
		if (!collating && c.c == '\\' && (syntax_bits & RE_BACKSLASH_ESCAPE_IN_LISTS)) {
			require(fetch(c), "unbalanced [");
			have_c1 = false;
		}
		if (!have_c1)
			require(fetch(c1), "unbalanced [");
		if (c1.c == '-') {
			const char *save_ptr = lexptr;
			size_t save_left = lexleft;
			mbstate_t save_mbs = mbs;
			require(fetch(c2), "unbalanced [");
			if (c2.c == ']') {
				lexptr = save_ptr;
				lexleft = save_left;
				mbs = save_mbs;
			} else {
				if (c2.c == '\\' && (syntax_bits & RE_BACKSLASH_ESCAPE_IN_LISTS))
					require(fetch(c2), "unbalanced [");
				else if (c2.c == '[' && lexleft > 0 && *lexptr == '.') {
					char name[128];
					size_t len;
					fetch(c2);
					read_bracket_name('.', name, len);
					if (len != 1)
						dfa->unsupported = true;
					c2.c = (unsigned char) name[0];
					c2.wc = c2.c;
					c2.raw = false;
				}
				range_or_class = true;
				long lo, hi;
				if (c.c >= 0 && !c.raw)
					lo = subject_map[c.c];
				else
					lo = c.c >= 0 ? c.c : (long) c.wc;
				if (c2.c >= 0 && !c2.raw)
					hi = subject_map[c2.c];
				else
					hi = c2.c >= 0 ? c2.c : (long) c2.wc;
				if (locale_multibyte) {
					if (c.c < 0 || c2.c < 0 || c.raw || c2.raw || hi > 127) {
						/* the part beyond ASCII is left to the full matcher */
						dfa->mb_sensitive = true;
						if (fold_active)
							dfa->unsupported = true;
					}
					for (long b = lo; b <= hi && b < 128; b++)
						setbit((unsigned) b, s);
				} else {
					for (long b = lo; b <= hi && b < 256; b++)
						setbit((unsigned) b, s);
				}
				require(fetch(c1), "unbalanced [");
				if (c1.c == ']')
					break;
				c = c1;
				continue;
			}
		}
		colon_last = c.c == ':';
		add_member(c, s);
		if (c1.c == ']')
			break;
		c = c1;
	}
	if (colon_first && colon_last && !range_or_class)
		dfawarn("character class syntax is [[:space:]], not [:space:]");

	laststart = false;
	if (invert) {
		notset(s);
		if (syntax_bits & RE_HAT_LISTS_NOT_NEWLINE)
			clrbit(eolbyte, s);
		if (locale_multibyte) {
			for (int b = 128; b < 256; b++)
				clrbit(b, s);
			dfa->mb_sensitive = true;
			bracket_wide_count = 0;
		}
	}
	if (bracket_wide_count == 0)
		return set_token(s);
	bracket_byte_token = emptyset(s) ? -1 : set_token(s);
	return TOK_MB_SET;
}

/* Whether the rest of the text begins with a group close or an alternation. */
static bool at_branch_end()
{
	if (lexleft == 0)
		return true;
	char a = lexptr[0];
	char b = lexleft > 1 ? lexptr[1] : '\0';
	if (syntax_bits & RE_NO_BK_PARENS ? a == ')' : (a == '\\' && b == ')'))
		return true;
	if (syntax_bits & RE_NO_BK_VBAR ? a == '|' : (a == '\\' && b == '|'))
		return true;
	if ((syntax_bits & RE_NEWLINE_ALT) && a == '\n')
		return true;
	return false;
}

/* Parses an interval after its '{'; false when it is not a valid one. */
static bool lex_interval(bool backslash)
{
	const char *p = lexptr;
	size_t left = lexleft;
	int lo = -1, hi = -1;
	while (left > 0 && *p >= '0' && *p <= '9') {
		lo = lo < 0 ? *p - '0' : std::min(32768, lo * 10 + (*p - '0'));
		p++, left--;
	}
	if (left > 0 && *p == ',') {
		p++, left--;
		while (left > 0 && *p >= '0' && *p <= '9') {
			hi = hi < 0 ? *p - '0' : std::min(32768, hi * 10 + (*p - '0'));
			p++, left--;
		}
		if (lo < 0)
			lo = 0;
	} else
		hi = lo;
	if (backslash) {
		if (left == 0 || *p != '\\')
			return false;
		p++, left--;
	}
	/* a count above 32767 makes the interval invalid, as in the full matcher */
	if (left == 0 || *p != '}' || lo < 0 || (hi >= 0 && hi < lo) || hi > 32767 || lo > 32767)
		return false;
	p++, left--;
	lexptr = p;
	lexleft = left;
	minrep = lo;
	maxrep = hi;
	return true;
}

DfaToken lex()
{
	bool backslash = false;
	LexChar ch;
	for (;;) {
		if (!fetch(ch))
			return lasttok = TOK_END;
		if (ch.c == '\\' && ch.len == 1 && !backslash) {
			if (lexleft == 0)
				dfaerror("unfinished \\ escape");
			backslash = true;
			continue;
		}
		break;
	}
	if (ch.c < 0 || ch.raw)
		return lasttok = ordinary(ch, backslash);

	const uint64_t sb = syntax_bits;
	switch (ch.c) {
	case '\n':
		if (backslash || !(sb & RE_NEWLINE_ALT) || (sb & RE_LIMITED_OPS))
			break;
		laststart = true;
		return lasttok = TOK_OR;
	case '$':
		if (backslash)
			break;
		if ((sb & RE_CONTEXT_INDEP_ANCHORS) || at_branch_end()) {
			dfa->line_anchored = dfa->has_constraints = true;
			laststart = true;
			return lasttok = TOK_LINE_END;
		}
		break;
	case '^':
		if (backslash)
			break;
		if ((sb & RE_CONTEXT_INDEP_ANCHORS) || lasttok == TOK_END || lasttok == TOK_LPAREN
		    || lasttok == TOK_OR) {
			dfa->line_anchored = dfa->has_constraints = true;
			laststart = true;
			return lasttok = TOK_LINE_START;
		}
		break;
	case '`':
		if (!backslash || (sb & RE_NO_TOV_OPS))
			break;
		dfa->line_anchored = dfa->has_constraints = true;
		laststart = true;
		return lasttok = TOK_LINE_START;
	case '\'':
		if (!backslash || (sb & RE_NO_TOV_OPS))
			break;
		dfa->line_anchored = dfa->has_constraints = true;
		laststart = true;
		return lasttok = TOK_LINE_END;
	case '<':
	case '>':
	case 'b':
	case 'B':
		if (!backslash || (sb & RE_NO_TOV_OPS))
			break;
		if (locale_multibyte)
			dfa->mb_sensitive = true;
		dfa->has_constraints = true;
		laststart = true;	/* no repetition applies to an anchor */
		return lasttok = ch.c == '<' ? TOK_WORD_START
				 : ch.c == '>' ? TOK_WORD_END
				 : ch.c == 'b' ? TOK_WORD_EDGE : TOK_NOT_WORD_EDGE;
	case '(':
		if (backslash != !(sb & RE_NO_BK_PARENS))
			break;
		parens++;
		laststart = true;
		return lasttok = TOK_LPAREN;
	case ')':
		if (backslash != !(sb & RE_NO_BK_PARENS))
			break;
		if (parens == 0 && (sb & RE_UNMATCHED_RIGHT_PAREN_ORD))
			break;
		parens--;
		laststart = false;
		return lasttok = TOK_RPAREN;
	case '*':
		if (backslash)
			break;
		if (laststart && !(sb & RE_CONTEXT_INDEP_OPS))
			break;
		return lasttok = TOK_STAR;
	case '?':
	case '+':
		if ((sb & RE_LIMITED_OPS) || backslash != ((sb & RE_BK_PLUS_QM) != 0))
			break;
		if (laststart && !(sb & RE_CONTEXT_INDEP_OPS))
			break;
		return lasttok = ch.c == '?' ? TOK_OPTIONAL : TOK_PLUS;
	case '{':
		if (!(sb & RE_INTERVALS) || backslash != !(sb & RE_NO_BK_BRACES))
			break;
		if (laststart && !(sb & RE_CONTEXT_INDEP_OPS))
			break;
		if (!lex_interval(backslash)) {
			if (sb & RE_INVALID_INTERVAL_ORD)
				break;
			dfaerror("Invalid content of \\{\\}");
		}
		laststart = false;
		return lasttok = TOK_REPEAT;
	case '|':
		if ((sb & RE_LIMITED_OPS) || backslash != !(sb & RE_NO_BK_VBAR))
			break;
		laststart = true;
		return lasttok = TOK_OR;
	case '.': {
		if (backslash)
			break;
		CharClass s;
		zeroset(s);
		int top = locale_multibyte ? 128 : 256;
		for (int b = 0; b < top; b++)
			setbit(b, s);
		if (locale_multibyte)
			dfa->mb_sensitive = true;
		if (!(sb & RE_DOT_NEWLINE))
			clrbit(eolbyte, s);
		if (sb & RE_DOT_NOT_NULL)
			clrbit(0, s);
		laststart = false;
		return lasttok = set_token(s);
	}
	case '1': case '2': case '3': case '4': case '5':
	case '6': case '7': case '8': case '9':
		if (!backslash || (sb & RE_NO_BK_REFS))
			break;
		laststart = false;
		return lasttok = TOK_BACKREF;
	case 's':
	case 'S':
		if (!backslash || (sb & RE_NO_TOV_OPS))
			break;
		return lasttok = class_escape("space", "", ch.c == 'S');
	case 'w':
	case 'W':
		if (!backslash || (sb & RE_NO_TOV_OPS))
			break;
		return lasttok = class_escape("alnum", "_", ch.c == 'W');
	case '[':
		if (backslash)
			break;
		laststart = false;
		return lasttok = parse_bracket_exp();
	default:
		break;
	}
	return lasttok = ordinary(ch, backslash);
}

} // namespace dfa_impl
} // namespace vesk
