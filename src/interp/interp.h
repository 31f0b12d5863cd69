// The interpreter's own door: saved rule states, the execution hooks and
// the frame routines shared by the files of src/interp/. What other
// subsystems call is in services.h.
#ifndef VESK_INTERP_H
#define VESK_INTERP_H

#include "awk.h"

namespace vesk {

/* A rule interrupted by BEGINFILE/ENDFILE, getline or nextfile. */
struct ExecState {
	ExecState *next;
	Instruction *resume_pc;
	int32_t rule_kind;
	long stack_depth;	/* a count: the stack may move while the state is saved */
	char *source_name;
};

constexpr int MAX_EXEC_HOOKS = 10;
extern int (*pre_execute[MAX_EXEC_HOOKS])(Instruction **);
extern void (*post_execute)(Instruction *);
extern int num_exec_hook;

/* Runs of the loop started from C inside a running program (sort
 * comparison functions): each takes C stack, so their nesting is limited. */
constexpr int MAX_NESTED_RUNS = 1000;
extern int nested_runs;

Instruction *setup_frame(Instruction *pc);
Instruction *restore_frame(Node *caller);
void free_arrayfor(Node *iter);
void push_frame(Node *f);
double calc_exp_posint(double x, long n);
int posix_compare(Node *s1, Node *s2);

/* The value a bare `exit` pushes: it keeps the status of an earlier exit. */
Node *bare_exit_value();
/* An exit with a value has run: a failed final flush keeps its status. */
extern bool exit_status_given;

/* Lint findings go through lintfunc, which may be fatal. */
#define lint_msg (::vesk::set_loc(__FILE__, __LINE__), *::vesk::lintfunc)

/* Stack items that are value cells, not values. */
inline void PUSH_CELL(Node **cell) { PUSH(reinterpret_cast<Node *>(cell)); }
inline Node **POP_CELL() { return reinterpret_cast<Node **>(POP()); }
inline Node **TOP_CELL() { return reinterpret_cast<Node **>(TOP()); }

} // namespace vesk

#endif
