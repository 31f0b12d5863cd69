// The DFA pre-filter: a lazily built deterministic automaton that answers
// whether a text contains a match of a pattern, without finding where.
// The glue asks it first and runs the full matcher only when positions are
// wanted or the automaton cannot decide.
#ifndef VESK_DFA_H
#define VESK_DFA_H

#include <cstddef>
#include <cstdint>

namespace vesk {

struct DfaMatcher;

/* syntax bits (the RegexSyntax word), case folding, end-of-line byte */
void dfasyntax(uint64_t bits, bool fold, unsigned char eol);
DfaMatcher *dfaalloc();
void dfacomp(const char *s, size_t len, DfaMatcher *d, int searching);
/* Pointer just past the end of the first match found, or nullptr (no
   match). *backref is set non-zero when the full matcher must decide (back
   references, texts the automaton cannot read as the full matcher does, no
   automaton); the pointer is then only a "maybe", also when backref is
   null. The caller owns the byte at end: it is overwritten during the call
   and restored. how: DFA_ALLOW_NL (a newline in the text ends a line, the
   search goes on after it), DFA_ASCII_TEXT (the caller knows the text holds
   no byte >= 0x80); other bits are not read. */
enum : int { DFA_ALLOW_NL = 1, DFA_ASCII_TEXT = 8 };
char *dfaexec(DfaMatcher *d, const char *begin, char *end, int how, size_t *count, int *backref);
void dfafree(DfaMatcher *d);
/* False when dfacomp built no automaton (the pattern is beyond the DFA's
   budgets or reach); the caller then uses the full matcher only. */
bool dfa_supported(const DfaMatcher *d);
/* After a dfaexec that found a match (not a "maybe"): no match of its text
   begins before the place returned, which the automaton passed with no
   match under way (the text's start when it cannot tell). */
const char *dfa_match_floor(const DfaMatcher *d);
/* Whether a match depends on what comes before or after it (anchors,
   word operators): without, a text's tail is searched as a text of its own. */
bool dfa_has_contexts(const DfaMatcher *d);
/* For an automaton compiled with searching 0 (a match only at the text's
   start): the leftmost-longest match of the text that ends at end among
   those beginning in [from, to): its length, its start in *so; -1 when
   none begins there; -2 when it cannot tell, *so then the first place not
   decided (its state budget, a byte >= 0x80 read when stop_high, or more
   than budget bytes read past the places tried before a match's end);
   -3 never (a pattern with contexts, or one that matches the empty text). */
long dfa_leftmost(DfaMatcher *d, const char *from, const char *to, const char *end, bool stop_high, long budget,
		  const char **so);
/* The byte translation table the full matcher folds case with in
   single-byte locales (null: fold with tolower). Read by later dfacomp calls. */
void dfacasetable(const unsigned char *table);
/* The longest string every match contains, or null; *exact is set when a
   match is exactly that string. */
const char *dfamusts(const DfaMatcher *d, int *exact);

/* Supplied by the user of the DFA (the interpreter's glue, or a test). */
[[noreturn]] void dfaerror(const char *mesg);
void dfawarn(const char *mesg);

} // namespace vesk

#endif
