// The parser's door: what the grammar, the code generator and the
// function bookkeeping export to the scanner, the start-up code and each
// other. The diagnostics yyerror, error_ln, warning_ln, lintwarn_ln,
// print_included_from and dumpintlstr are declared in frontend.h.
#ifndef VESK_FRONTEND_GRAMMAR_H
#define VESK_FRONTEND_GRAMMAR_H

#include "awk.h"

// The generated parser and its header are wrapped by these (its brace
// counting forbids writing the braces in grammar code blocks).
#define VESK_NAMESPACE_OPEN namespace vesk {
#define VESK_NAMESPACE_CLOSE }

namespace vesk {

/* ------------------------------------------------------------------ */
/* Parser state (awkgram.y)                                            */

extern int rule;			/* RuleKind of the rule being parsed */
extern char *in_function;		/* function whose body is parsed, or NULL */
extern Instruction *rule_block[6];	/* rules of each kind, indexed by RuleKind */
extern Instruction *ip_end, *ip_endfile, *ip_beginfile, *ip_rec, *ip_newfile, *ip_atexit;
extern int sub_counter;			/* bracketed lists of the delete being parsed */

void negate_num(Node *n);

/* ------------------------------------------------------------------ */
/* Code generator (codegen.cpp)                                        */

/* list_last: src/instr.h */
Instruction *list_create(Instruction *i);
Instruction *list_append(Instruction *l, Instruction *i);
Instruction *list_prepend(Instruction *l, Instruction *i);
Instruction *list_merge(Instruction *l1, Instruction *l2);
Instruction *mk_expression_list(Instruction *list, Instruction *e);
int count_expressions(Instruction **list, bool isarg);
Instruction *fix_break_continue(Instruction *list, Instruction *b, Instruction *c);
Instruction *make_assignable(Instruction *i);
Instruction *mk_assignment(Instruction *lhs, Instruction *rhs, Instruction *op);
Instruction *optimize_assignment(Instruction *exp);
Instruction *mk_binary(Instruction *l, Instruction *r, Instruction *op);
Instruction *mk_boolean(Instruction *l, Instruction *r, Instruction *op);
Instruction *mk_condition(Instruction *cond, Instruction *ifp, Instruction *thenp,
			  Instruction *elsep, Instruction *elsepart);
Instruction *mk_for_loop(Instruction *forp, Instruction *init, Instruction *cond,
			 Instruction *incr, Instruction *body);
Instruction *mk_getline(Instruction *op, Instruction *var, Instruction *redir, int redirtype);
Instruction *append_rule(Instruction *pattern, Instruction *action);
void check_stray_jumps(Instruction *list);
int find_line(Instruction *l, int which);
Instruction *add_lint(Instruction *list, int linttype);
bool isnoeffect(int opcode);
Node *make_regnode(int type, Node *exp);
Node *mk_rexp(Instruction *arg);
Instruction *snode(Instruction *subn, Instruction *r);

/* ------------------------------------------------------------------ */
/* User functions and variables (funcs.cpp)                            */

enum FuncUseKind : int { FUNC_DEFINE = 0, FUNC_USE = 1, FUNC_EXT = 2 };

int install_function(char *fname, Instruction *fi, Instruction *plist);
char **check_params(const char *fname, int pcount, Instruction *list);
Instruction *mk_function(Instruction *fi, Instruction *def);
void func_use(const char *name, int how);
void check_funcs();
void param_sanity(Instruction *arglist);
bool is_deferred_variable(const char *name);
void process_deferred();
int parms_shadow(Node *func, void *data);
extern bool symtab_used;

} // namespace vesk

#endif
