// Operating-system glue shared by every platform: the path conventions and
// the allocator of the DFA matcher. The POSIX part is posix/veskmisc.cpp.
#include "awk.h"

namespace vesk {

const char quote = '\'';
const char *defpath = ".:/usr/local/share/awk";
const char *deflibpath = "/usr/local/lib/vesk";
const char envsep = ':';

void *xmalloc(size_t size)
{
	void *p = std::malloc(size != 0 ? size : 1);
	if (p == nullptr)
		fatal(_("%s: %s: can't allocate %ld bytes of memory (%s)"),
		      "xmalloc", "p", (long) size, std::strerror(errno));
	return p;
}

} // namespace vesk
