// The debugger's entry points. Until the debugger exists, --debug runs the
// program without it, and no execution hook is registered.
#include "awk.h"

namespace vesk {

void init_debug()
{
}

int debug_prog(Instruction *code)
{
	return interpret(code);
}

int debug_pre_execute(Instruction **pi)
{
	(void) pi;
	return 1;
}

void debug_post_execute(Instruction *pc)
{
	(void) pc;
}

void frame_popped()
{
}

Node *execute_code(Instruction *code)
{
	(void) code;
	return nullptr;
}

} // namespace vesk
