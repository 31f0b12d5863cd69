// Pretty-printer and profiler, inside the module: the profile stream, line
// indentation, the text stack of expression pieces and the text functions.
// At the end, the operations the rest of the program calls.
#ifndef VESK_PROFILE_H
#define VESK_PROFILE_H

#include "awk.h"

namespace vesk {

extern FILE *prof_fp;
extern long indent_level;
extern Node *func_params;	/* parameters of the function being printed */

void indent(long count);
inline void indent_in() { indent_level++; }
inline void indent_out() { indent_level--; }

/* text-stack entry flags. PP_EXPOSED: the text holds a ">" or a pipe
 * into getline outside parentheses, which an unparenthesized print list
 * would take for a redirection. PP_UNARY: a prefix "-" or "!" starts the
 * text and would take a following "^" (or "++") into its operand. */
enum : uint32_t { PP_BORROWED = 1, PP_OWNED = 2, PP_EXPOSED = 4, PP_UNARY = 8 };

/* A text-stack entry is a Node: free_link links the stack, vname holds the
 * text, stlength its length, the type word the producing opcode. */
inline char *&pp_text(Node *e) { return e->vname; }
inline size_t &pp_len(Node *e) { return e->stlength; }
inline int pp_op(const Node *e) { return static_cast<int>(e->type); }

void pp_push(int opcode, char *text, uint32_t flags);
Node *pp_pop();
Node *pp_top();	/* the top entry, still on the stack; its free_link is the next */
void pp_free(Node *entry);

char *pp_number(const Node *n);
char *pp_node(Node *n);
int prec_level(int opcode);
bool is_binary(int opcode);
void parenthesize(int opcode, Node *left, Node *right);
void pp_parenthesize(Node *entry);
char *pp_list(int count, const char *delims, const char *separator, uint32_t *exposed = nullptr);
char *pp_concat(const char *a, const char *b, const char *c);

void pprint(Instruction *start, Instruction *end, bool in_header);
void reset_rule_headings();

/* ------------------------------------------------------------------ */
/* What the pretty-printer offers the others                          */

void set_prof_file(const char *filename);
void init_profiling_signals();
void dump_prog(Instruction *code);
int pp_func(Node *f, void *data);
void dump_funcs();	/* every user function, pretty-printed */
/* printed text of a RedirectType (" > ", " | " ...); fatal outside 0 to 6 */
const char *redir2str(int redirtype);

} // namespace vesk

#endif
