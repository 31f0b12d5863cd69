// The few parts of the regular-expression glue's record that the record
// scanner and the field splitters read: the whole-match registers, the
// FPAT continuation memory and the variable-length flag.
#ifndef VESK_IO_IORE_H
#define VESK_IO_IORE_H

#include "awk.h"

#if __has_include("regex/re.h")
#include "regex/re.h"
#else
namespace vesk {
/* Stand-in with the glue's field names, used until its header exists. */
struct MatchRegisters {
	uint32_t count;
	int32_t *starts;
	int32_t *ends;
};
struct CompiledRegex {
	MatchRegisters registers;
	int16_t last_match_nonempty;
	int16_t can_match_long;
};
enum : int { RESEARCH_WANT_POSITION = 1, RESEARCH_NOT_AT_LINE_START = 2 };
} // namespace vesk
#endif

namespace vesk {

inline long re_match_start(const CompiledRegex *rp) { return rp->registers.starts[0]; }
inline long re_match_end(const CompiledRegex *rp) { return rp->registers.ends[0]; }
inline bool re_can_match_long(const CompiledRegex *rp) { return rp->can_match_long != 0; }
inline bool re_last_nonempty(const CompiledRegex *rp) { return rp->last_match_nonempty != 0; }
inline void re_set_last_nonempty(CompiledRegex *rp, bool v) { rp->last_match_nonempty = v ? 1 : 0; }

} // namespace vesk

#endif
