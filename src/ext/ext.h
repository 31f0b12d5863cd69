// Dynamic extensions: the module's door for the files of src/ext/ and for
// the extension registries of the input/output code. Extension libraries
// see only ext/veskapi.h; old-style libraries also call the extern "C"
// functions below by name.
#ifndef VESK_EXT_H
#define VESK_EXT_H

#include "awk.h"
#include "ext/veskapi.h"

namespace vesk {

/* the table handed to every dl_load */
extern "C" ExtensionApi api_impl;

/* loading and function registration */
bool make_builtin(const ExtFunction *func);
extern "C" void make_old_builtin(const char *name, BuiltinFn func, int count);
extern "C" Node *get_actual_argument(int i, bool optional, bool want_array);

/* value conversion */
bool node_to_awk_value(Node *node, ExtValue *result, int wanted);

/* registries of input parsers, output wrappers and two-way processors */
void register_input_parser(InputParser *parser);
void register_output_wrapper(OutputWrapper *wrapper);
void register_two_way_processor(TwoWayProcessor *processor);

} // namespace vesk

#endif
