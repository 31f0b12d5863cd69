// Operating-system glue shared by every platform: the path conventions. The POSIX part is posix/veskmisc.cpp.
#include "awk.h"
#include "values/values.h"

namespace vesk {

const char quote = '\'';
/* the build passes the installed directories; these are its defaults */
#ifndef VESK_AWKDIR
#define VESK_AWKDIR "/usr/local/share/awk"
#endif
#ifndef VESK_AWKLIBDIR
#define VESK_AWKLIBDIR "/usr/local/lib/vesk"
#endif
const char *defpath = ".:" VESK_AWKDIR;
const char *deflibpath = VESK_AWKLIBDIR;
const char envsep = ':';

} // namespace vesk
