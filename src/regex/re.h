// The interpreter's door to the two matchers: the compiled form of an AWK
// regular expression (the full matcher's pattern buffer, its registers and
// an optional DFA pre-filter), and the glue's entry points.
#ifndef VESK_RE_H
#define VESK_RE_H

#include "awk.h"
#include "regex/regex.h"
#include "regex/dfa.h"

namespace vesk {

struct CompiledRegex {
	PatternBuffer pat;
	MatchRegisters registers;
	DfaMatcher *dfa_matcher;
	int16_t use_dfa;
	int16_t has_line_anchor;
	int16_t last_match_nonempty;	/* FPAT splitter's memory between calls */
	int16_t has_metachars;
	int16_t can_match_long;
};

/* research flags */
enum : int { RESEARCH_WANT_POSITION = 1, RESEARCH_NOT_AT_LINE_START = 2 };

inline int32_t RESTART(const CompiledRegex *rp) { return rp->registers.starts[0]; }
inline int32_t REEND(const CompiledRegex *rp) { return rp->registers.ends[0]; }
inline int32_t SUBPATSTART(const CompiledRegex *rp, int n) { return rp->registers.starts[n]; }
inline int32_t SUBPATEND(const CompiledRegex *rp, int n) { return rp->registers.ends[n]; }
inline uint64_t NUMSUBPATS(const CompiledRegex *rp) { return rp->pat.re_nsub + 1; }

} // namespace vesk

#endif
