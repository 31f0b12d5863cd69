// Shared by the start-up code and the special-variable installation.
#ifndef VESK_STARTUP_H
#define VESK_STARTUP_H

#include "awk.h"

namespace vesk {

int vesk_main(int argc, char **argv);
[[noreturn]] void usage(int exitval, FILE *fp);

/* globals of the command line (main.cpp) */
extern bool do_binary;
extern bool disallow_var_assigns;
extern const char *varfile;

/* the special variables (varinit.cpp) */
void init_vars();
void connect_builtins();	/* the keyword table's built-in handlers */
void connect_special_vars();	/* the queries of values/values.h answered by the table */
Node *load_procinfo();
Node *load_environ();
bool arg_assign(char *arg, bool initing);
void init_args(int argc0, int argc, const char *argv0, char **argv);

} // namespace vesk

#endif
