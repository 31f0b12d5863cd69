// Operating-system glue shared by every platform: the path conventions. The POSIX part is posix/veskmisc.cpp.
#include "awk.h"
#include "values/values.h"

namespace vesk {

const char quote = '\'';
const char *defpath = ".:/usr/local/share/awk";
const char *deflibpath = "/usr/local/lib/vesk";
const char envsep = ':';

} // namespace vesk
