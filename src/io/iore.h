// The few parts of the regular-expression glue's record that the record
// scanner and the field splitters read: the whole-match registers, the
// FPAT continuation memory and the variable-length flag.
#ifndef VESK_IO_IORE_H
#define VESK_IO_IORE_H

#include "awk.h"

#include "regex/re.h"

namespace vesk {

inline long re_match_start(const CompiledRegex *rp) { return rp->registers.starts[0]; }
inline long re_match_end(const CompiledRegex *rp) { return rp->registers.ends[0]; }
inline bool re_can_match_long(const CompiledRegex *rp) { return rp->can_match_long != 0; }
inline bool re_last_nonempty(const CompiledRegex *rp) { return rp->last_match_nonempty != 0; }
inline void re_set_last_nonempty(CompiledRegex *rp, bool v) { rp->last_match_nonempty = v ? 1 : 0; }

} // namespace vesk

#endif
