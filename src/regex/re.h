// The interpreter's door to the two matchers: the compiled form of an AWK
// regular expression (the full matcher's pattern buffer, its registers and
// an optional DFA pre-filter), and the glue's entry points.
#ifndef VESK_RE_H
#define VESK_RE_H

#include "awk.h"
#include "values/values.h"
#include "regex/regex.h"
#include "regex/dfa.h"

namespace vesk {

/* char_set's mark, in a multibyte locale, of the bytes that begin or continue a
 * wider character: no locator decides a text that holds one */
constexpr uint8_t CHAR_WIDE = 2;

struct CompiledRegex {
	PatternBuffer pat;
	MatchRegisters registers;
	DfaMatcher *dfa_matcher;
	int16_t use_dfa;
	int16_t has_line_anchor;
	int16_t last_match_nonempty;	/* FPAT splitter's memory between calls */
	int16_t has_metachars;
	int16_t can_match_long;
	/* Texts searched without the full matcher: one bracket expression or
	 * ordinary character, maybe with "+" (a match is one byte of char_set,
	 * or the longest run of them): char_run 1 or 2; a text of ordinary
	 * bytes, found as it stands: char_run 3, the text in literal; a
	 * sequence of such items, one byte each: char_run 4; such a sequence
	 * before a final "$" (only at the text's end): char_run 5. 0 for
	 * other texts; negative before the first search that wants positions
	 * has checked the form against the full matcher. */
	int16_t char_run;
	uint8_t char_set[256];	/* char_run 1, 2: 1 a member, CHAR_WIDE a byte of a wider character */
	char *literal;		/* char_run 3, and 4's and 5's text */
	size_t literal_len;
	uint8_t *seq_sets;	/* char_run 4 and 5: 256 entries for each of seq_len items */
	int16_t seq_len;
	int16_t seq_first;	/* the one byte a sequence can start with, or -1 */
	int16_t groups_clear;	/* registers 1.. hold -1, as a locator left them */
	int16_t seq_second_count;	/* the bytes of its second item, when 1 to 4 (else 0) */
	uint8_t seq_second[4];
	uint8_t seq_vectors[5][16];	/* seq_first, then each seq_second, sixteen times (char_run 3: the literal's first and last bytes) */
	/* In a multibyte locale, an ASCII pattern's form compiled byte by byte,
	 * for searches of ASCII texts (made on the first): bytes_text is the
	 * pattern until then, bytes_state 1 once made, -1 if it failed. */
	PatternBuffer *bytes_pat;
	char *bytes_text;
	size_t bytes_len;
	uint64_t bytes_syntax;
	int16_t bytes_state;
	/* A line-anchored pattern after ".*", run once from the start of a
	 * text whose newlines keep the DFA out, where asking the full matcher
	 * at every place would take the text's length each: whether there is
	 * a match at all. any_text is the form's text; the form is compiled
	 * on first use, read by characters [0] and, for ASCII texts in a
	 * multibyte locale, byte by byte [1]: any_state 1 once made, -1 if it
	 * failed or is not wanted. */
	char *any_text;
	size_t any_len;
	PatternBuffer *any_pat[2];
	int16_t any_state[2];
	/* A pattern without contexts: the automaton of its matches from a
	 * given place (not searching), which answers searches for the whole
	 * match only, compiled on the first: whole_state 1 once made, -1 when
	 * it failed or the pattern can match the empty text. whole_text and
	 * whole_syntax are what it is compiled from until then. */
	DfaMatcher *whole_dfa;
	char *whole_text;
	size_t whole_len;
	uint64_t whole_syntax;
	int16_t whole_state;
	int16_t whole_fold;
};

/* research flags */
enum : int {
	RESEARCH_WANT_POSITION = 1,
	RESEARCH_NOT_AT_LINE_START = 2,
	RESEARCH_WHOLE_MATCH = 4,	/* with WANT_POSITION: the groups' places are not wanted */
	RESEARCH_ASCII_TEXT = 8,	/* the caller knows str[0 .. start + len) is ASCII */
	/* a multibyte locale's text not known to be ASCII: the automaton
	 * that finds a whole match stops at a byte of a wider character. A
	 * search for a whole match with positions in a multibyte locale takes
	 * research_text_bits. */
	RESEARCH_WIDE_TEXT = 16,
};

/* The bits a search of a text takes from what its caller knows of it:
 * ascii, whether the text is known to be all ASCII */
inline int research_text_bits(bool ascii)
{
	return vesk_mb_cur_max <= 1 ? 0 : ascii ? (int) RESEARCH_ASCII_TEXT : (int) RESEARCH_WIDE_TEXT;
}

/* ------------------------------------------------------------------ */
/* The glue                                                           */

void resetup();
CompiledRegex *make_regexp(const char *s, size_t len, bool ignorecase, bool dfa, bool canfatal);
CompiledRegex *re_update_slow(Node *t);
/* t's compiled form for the current IGNORECASE (and a dynamic regexp's
 * current text) */
inline CompiledRegex *re_update(Node *t)
{
	long want = REGEX_CONSTANT | (IGNORECASE ? (long) REGEX_CASE_FOLDED : 0L);
	if ((t->regex_flags & (REGEX_CONSTANT | REGEX_CASE_FOLDED)) == want)
		return t->compiled;
	return re_update_slow(t);
}
long research(CompiledRegex *rp, const char *str, int start, size_t len, int flags);
/* split's searches at once: the places of the matches in str[start..len),
 * each found from the end of the one before, as research with positions
 * finds them, into *spans (start, end, start ...; offsets in str; good
 * until the next call); -1 when the pattern's locator cannot answer them
 * all (research must). It may stop once it has most of them: a count of
 * most or more asks for another call from the end of the last one. */
long research_all(CompiledRegex *rp, const char *str, size_t len, const long **spans, size_t start = 0,
		  size_t most = SIZE_MAX);
/* Whether rp's searches for positions may read an ASCII text byte by byte
 * (RESEARCH_ASCII_TEXT): it has that form, and no locator answers them
 * without the full matcher. What a caller asks before it finds out. */
inline bool re_reads_ascii_bytes(const CompiledRegex *rp)
{
	return rp != nullptr && rp->char_run <= 0 && (rp->bytes_state > 0 || (rp->bytes_state == 0 && rp->bytes_text != nullptr));
}
void refree(CompiledRegex *rp);
bool reisstring(const char *text, size_t len, CompiledRegex *re, const char *buf);

} // namespace vesk

#endif
