// The evaluation stack: the values built-ins take their arguments from and
// give their results to, and the frame of the running call. The loop and
// the call frames that use it are the interpreter's.
#include "awk.h"
#include "values/values.h"

namespace vesk {

Node **stack_bottom;
Node **stack_ptr;
Node **stack_top;
long STACK_SIZE = 256;

Node *frame_ptr;

[[noreturn]] void fatal_array_in_scalar(const Node *array)
{
	fatal(_("attempt to use array `%s' in a scalar context"), array_vname(array));
}

Node **grow_stack()
{
	long depth = stack_ptr - stack_bottom + 1;
	/* doubling must not wrap: the byte count has to fit a long */
	if (STACK_SIZE > LONG_MAX / 2 / (long) sizeof(Node *)) {
		errno = ENOMEM;
		alloc_failed("grow_stack", "stack_bottom", (size_t) LONG_MAX);
	}
	long newsize = STACK_SIZE * 2;
	stack_bottom = static_cast<Node **>(erealloc(stack_bottom, (size_t) newsize * sizeof(Node *),
						       "grow_stack", "stack_bottom"));
	STACK_SIZE = newsize;
	stack_top = stack_bottom + newsize - 1;
	stack_ptr = stack_bottom + depth;
	return stack_ptr;
}

void PUSH_CODE(Instruction *code)
{
	Node *r = getnode();
	std::memset(r, 0, sizeof(Node));
	r->type = Node_instruction;
	r->code = code;
	PUSH(r);
}

Instruction *POP_CODE()
{
	Node *r = POP();
	if (r == nullptr || r->type != Node_instruction)
		cant_happen();
	Instruction *code = r->code;
	freenode(r);
	return code;
}

} // namespace vesk
