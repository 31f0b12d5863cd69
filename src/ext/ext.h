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

/* the registries of input parsers, output wrappers and two-way processors: io/io.h */

/* ------------------------------------------------------------------ */
/* What extensions offer the others                                   */

void init_ext_api();
void update_ext_api();
void load_ext(const char *lib_name);
void print_ext_versions();
void run_ext_exit_handlers(int exitval);
void close_extensions();
Node *awk_value_to_node(const ExtValue *retval);
extern "C" Node *get_argument(int i);	/* exported to old-style libraries by this name */
Node *do_ext(int nargs);

/* the names extension functions may take */
bool is_letter(int c);
bool is_identchar(int c);
bool is_valid_identifier(const char *name);

} // namespace vesk

#endif
