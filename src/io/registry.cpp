// Offering new inputs, outputs and co-process names to extensions. No
// extension can register a parser, wrapper or processor yet, so nothing
// ever claims one.
#include "io/io.h"

namespace vesk {

void find_input_parser(InputBuffer *iop)
{
	(void) iop;
}

bool find_output_wrapper(OutputHandle *outbuf)
{
	(void) outbuf;
	return false;
}

bool find_two_way_processor(const char *name, Redirection *rp)
{
	(void) name;
	(void) rp;
	return false;
}

} // namespace vesk
