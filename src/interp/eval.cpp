// Execution state shared by the instructions and the interpreter's
// initialisation; the two builds of the execution loop are made here.
#include "awk.h"
#include "interp/interp.h"
#include "interp/interpret.h"
#include "values/values.h"

namespace vesk {

int (*interpret)(Instruction *) = r_interpret;
Node *node_Boolean[2];
int currule;
bool exiting;
bool exit_status_given;

Node *bare_exit_value()
{
	static Node *keep;
	if (keep == nullptr) {
		keep = make_string("", 0);
		keep->num = 0.0;
		keep->flags |= NUMCUR | NUMBER;
	}
	return keep;
}

/* Output to a pipe or file is written in large blocks: a print statement
   costs no system call. A terminal keeps its line discipline; print
   flushes it after every statement. */
static char stdout_buffer[64 * 1024];

int nested_runs = 0;

/* VESK_NO_FUSE leaves the lists as written, so a fused run can be checked
   against the records it replaces. */
static bool no_fuse;

int r_interpret(Instruction *code)
{
	static bool fused = false;
	if (!fused && !no_fuse) {
		fused = true;
		fuse_program();
	}
	return interpret_loop<false>(code);
}

int h_interpret(Instruction *code)
{
	return interpret_loop<true>(code);
}

void init_interpret()
{
	no_fuse = std::getenv("VESK_NO_FUSE") != nullptr;
	long newval = getenv_long("VESK_STACKSIZE");
	if (newval > 0)
		STACK_SIZE = newval;
	if (STACK_SIZE > LONG_MAX / (long) sizeof(Node *)) {
		errno = ENOMEM;
		alloc_failed("grow_stack", "stack_bottom", (size_t) LONG_MAX);
	}
	stack_bottom = static_cast<Node **>(emalloc((size_t) STACK_SIZE * sizeof(Node *),
						      "grow_stack", "stack_bottom"));
	stack_ptr = stack_bottom - 1;
	stack_top = stack_bottom + STACK_SIZE - 1;

	frame_ptr = getnode();
	std::memset(frame_ptr, 0, sizeof(Node));
	frame_ptr->type = Node_frame;

	node_Boolean[0] = make_number(0.0);
	node_Boolean[0]->flags |= NUMINT;
	node_Boolean[1] = make_number(1.0);
	node_Boolean[1]->flags |= NUMINT;

	interpret = num_exec_hook > 0 ? h_interpret : r_interpret;

	if (!output_is_tty)	/* main asked isatty just before */
		(void) setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
}

} // namespace vesk
