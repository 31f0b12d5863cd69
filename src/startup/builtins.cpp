// The built-ins' handlers, given to the keyword table by name: they live in
// interp/, io/, values/ and ext/, above and beside the front end that
// makes their calls.
#include "awk.h"
#include "startup/startup.h"
#include "frontend/frontend.h"
#include "values/values.h"
#include "io/io.h"
#include "interp/interp.h"
#include "ext/ext.h"

#include <cstring>
#include <iterator>

namespace vesk {

/* in the keyword table's order: one pass over both gives each its row */
static const struct { const char *name; BuiltinFn handler; } handlers[] = {
	{ "and", do_and },
	{ "asort", do_asort },
	{ "asorti", do_asorti },
	{ "atan2", do_atan2 },
	{ "bindtextdomain", do_bindtextdomain },
	{ "close", do_close },
	{ "compl", do_compl },
	{ "cos", do_cos },
	{ "dcgettext", do_dcgettext },
	{ "dcngettext", do_dcngettext },
	{ "exp", do_exp },
	{ "extension", do_ext },
	{ "fflush", do_fflush },
	{ "index", do_index },
	{ "int", do_int },
	{ "isarray", do_isarray },
	{ "length", do_length },
	{ "log", do_log },
	{ "lshift", do_lshift },
	{ "match", do_match },
	{ "mktime", do_mktime },
	{ "or", do_or },
	{ "patsplit", do_patsplit },
	{ "rand", do_rand },
	{ "rshift", do_rshift },
	{ "sin", do_sin },
	{ "split", do_split },
	{ "sprintf", do_sprintf },
	{ "sqrt", do_sqrt },
	{ "srand", do_srand },
	{ "strftime", do_strftime },
	{ "strtonum", do_strtonum },
	{ "substr", do_substr },
	{ "system", do_system },
	{ "systime", do_systime },
	{ "tolower", do_tolower },
	{ "toupper", do_toupper },
	{ "xor", do_xor },
};

void connect_builtins()
{
	size_t j = 0;
	for (int i = 0; i < NUM_TOKENTAB && j < std::size(handlers); i++)
		if (std::strcmp(tokentab[i].name, handlers[j].name) == 0)
			builtin_handlers[i] = handlers[j++].handler;
	if (j != std::size(handlers))
		cant_happen();	/* a row out of the table's order, or a name it lacks */
}

} // namespace vesk
