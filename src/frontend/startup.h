// Shared by the start-up code and the special-variable installation.
#ifndef VESK_STARTUP_H
#define VESK_STARTUP_H

#include "awk.h"

namespace vesk {

[[noreturn]] void usage(int exitval, FILE *fp);

/* supplementary groups, read at start-up and released once PROCINFO has them */
extern gid_t *groupset;
extern int ngroups;

} // namespace vesk

#endif
