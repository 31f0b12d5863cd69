// The execution loop's hook protocol and the stack machinery, which no
// program run without the debugger can observe.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "awk.h"
#include "interp/interp.h"
#include "values/values.h"

using namespace vesk;

namespace {

void setup_once()
{
	static bool done = false;
	if (done)
		return;
	done = true;
	(void) push_context(new_context());
	init_interpret();
}

/* Links the records into a list ending with Op_stop. */
Instruction *chain(std::vector<Instruction *> v)
{
	v.push_back(bcalloc(Op_stop, 1, 0));
	for (size_t i = 0; i + 1 < v.size(); i++)
		v[i]->next = v[i + 1];
	return v[0];
}

Instruction *push_const(double d, int line = 0)
{
	Instruction *ip = bcalloc(Op_push_i, 1, line);
	memory(ip) = make_number(d);
	return ip;
}

double pop_number()
{
	Node *r = POP();
	double d = r->num;
	unref(r);
	return d;
}

int pre_calls, post_calls;
Instruction *skip_target;

int counting_pre(Instruction **pc)
{
	pre_calls++;
	if (skip_target != nullptr && *pc == skip_target) {
		*pc = (*pc)->next;	/* moved: the loop starts its cycle again */
		return 0;
	}
	return 1;
}

void counting_post(Instruction *) { post_calls++; }

int other_pre(Instruction **) { return 1; }
void other_post(Instruction *) {}

TEST(Interp, PlainLoopComputes)
{
	setup_once();
	long depth = stack_depth();
	Instruction *code = chain({ push_const(2, 3), push_const(3), bcalloc(Op_plus, 1, 0) });
	sourceline = 0;
	EXPECT_EQ(r_interpret(code), 0);
	EXPECT_EQ(stack_depth(), depth + 1);
	EXPECT_EQ(pop_number(), 5.0);
	EXPECT_EQ(sourceline, 3);	/* generated code keeps the last user line */
}

TEST(Interp, HooksAreCalledAndCanMoveThePc)
{
	setup_once();
	ASSERT_EQ(register_exec_hook(counting_pre, counting_post), 1);

	Instruction *code = chain({ push_const(2), push_const(3), bcalloc(Op_times, 1, 0) });
	pre_calls = post_calls = 0;
	skip_target = nullptr;
	(void) h_interpret(code);
	EXPECT_EQ(pop_number(), 6.0);
	EXPECT_EQ(pre_calls, 4);	/* every instruction, Op_stop included */
	EXPECT_EQ(post_calls, 3);	/* never for Op_stop */

	/* skip the second push: 2 is left alone on the stack */
	Instruction *p2 = push_const(7);
	Instruction *code2 = chain({ push_const(2), p2 });
	skip_target = p2;
	pre_calls = post_calls = 0;
	(void) h_interpret(code2);
	EXPECT_EQ(pop_number(), 2.0);
	EXPECT_EQ(post_calls, 1);
	skip_target = nullptr;

	/* refusals change nothing */
	EXPECT_EQ(register_exec_hook(nullptr, nullptr), 0);
	EXPECT_EQ(register_exec_hook(other_pre, other_post), 0);	/* a second post hook */
	int n = num_exec_hook;
	while (num_exec_hook < MAX_EXEC_HOOKS)
		ASSERT_EQ(register_exec_hook(other_pre, nullptr), 1);
	EXPECT_EQ(register_exec_hook(other_pre, nullptr), 0);
	EXPECT_EQ(num_exec_hook, MAX_EXEC_HOOKS);
	EXPECT_GE(num_exec_hook, n);
	EXPECT_EQ(pre_execute[num_exec_hook - 1], counting_pre);	/* new hooks go first */
}

TEST(Interp, StackGrowsByDoubling)
{
	setup_once();
	long depth = stack_depth();
	long size = STACK_SIZE;
	for (long i = 0; i < 3 * size; i++)
		PUSH(make_number((double) i));
	EXPECT_GE(STACK_SIZE, 4 * size);
	for (long i = 3 * size - 1; i >= 0; i--)
		ASSERT_EQ(pop_number(), (double) i);
	EXPECT_EQ(stack_depth(), depth);
}

TEST(Interp, UnwindReleasesValuesAndMarkers)
{
	setup_once();
	long depth = stack_depth();
	PUSH(make_number(1));
	PUSH_CODE(nullptr);
	PUSH(make_number(2));
	EXPECT_EQ(unwind_stack(depth), nullptr);	/* no frame was restored */
	EXPECT_EQ(stack_depth(), depth);
	EXPECT_EQ(unwind_stack(depth + 5), nullptr);	/* nothing to pop */
}

TEST(Interp, CodeMarkers)
{
	setup_once();
	Instruction *code = bcalloc(Op_no_op, 1, 0);
	PUSH_CODE(code);
	EXPECT_EQ(TOP()->type, Node_instruction);
	EXPECT_EQ(POP_CODE(), code);
}

TEST(Interp, SavedRuleStatesAreLastInFirstOut)
{
	setup_once();
	Instruction *a = bcalloc(Op_no_op, 1, 0);
	Instruction *b = bcalloc(Op_no_op, 1, 0);
	char src[] = "prog.awk";
	push_exec_state(a, BEGIN, nullptr, stack_ptr);
	PUSH(make_number(1));
	push_exec_state(b, ENDFILE, src, stack_ptr);
	long depth0 = stack_depth();
	int rule = -1;
	char *s = nullptr;
	long d = -1;
	EXPECT_EQ(pop_exec_state(&rule, &s, &d), b);
	EXPECT_EQ(rule, ENDFILE);
	EXPECT_EQ(s, src);
	EXPECT_EQ(d, depth0);
	(void) pop_number();
	EXPECT_EQ(pop_exec_state(&rule, nullptr, nullptr), a);
	EXPECT_EQ(rule, BEGIN);
	EXPECT_EQ(pop_exec_state(nullptr, nullptr, nullptr), nullptr);
}

TEST(Interp, Powers)
{
	EXPECT_EQ(calc_exp(0, 0), 1.0);
	EXPECT_EQ(calc_exp(2, -2), 0.25);
	EXPECT_EQ(calc_exp(3, 5), 243.0);
	EXPECT_EQ(calc_exp(-2, 3), -8.0);
	EXPECT_DOUBLE_EQ(calc_exp(2, 0.5), std::sqrt(2.0));
	EXPECT_TRUE(std::isinf(calc_exp(2, 1e300)));
	EXPECT_TRUE(std::isnan(calc_exp(-8, 1.0 / 3)));
	EXPECT_EQ(calc_exp_posint(1.5, 1), 1.5);
}

TEST(Interp, StringComparisonUsesTheLengthSign)
{
	setup_once();
	Node *a = make_string("ab", 2);
	Node *b = make_string("abc", 3);
	Node *c = make_string("", 0);
	EXPECT_LT(cmp_nodes(a, b), 0);
	EXPECT_GT(cmp_nodes(b, a), 0);
	EXPECT_LT(cmp_nodes(c, a), 0);
	EXPECT_EQ(cmp_nodes(a, a), 0);
	Node *n10 = make_number(10);
	Node *s9 = make_string("9", 1);
	EXPECT_LT(cmp_nodes(n10, s9), 0);	/* "10" < "9" as strings */
	unref(a);
	unref(b);
	unref(c);
	unref(n10);
	unref(s9);
}

TEST(Interp, TruthOfValues)
{
	setup_once();
	EXPECT_FALSE(eval_condition(node_Boolean[0]));
	EXPECT_TRUE(eval_condition(node_Boolean[1]));
	Node *zero_str = make_string("0", 1);
	EXPECT_TRUE(eval_condition(zero_str));
	Node *nan = make_number(std::nan(""));
	EXPECT_TRUE(eval_condition(nan));
	Node *empty = make_string("", 0);
	EXPECT_FALSE(eval_condition(empty));
	unref(zero_str);
	unref(nan);
	unref(empty);
}


/* ---- calls: frames and the active-call list ---- */

Instruction *dump_at;
std::string dumped;

int dumping_pre(Instruction **pc)
{
	if (*pc == dump_at) {
		char *buf = nullptr;
		size_t len = 0;
		FILE *fp = open_memstream(&buf, &len);
		dump_fcall_stack(fp);
		std::fclose(fp);
		dumped.assign(buf, len);
		std::free(buf);
	}
	return 1;
}

Node *make_func(const char *name, Instruction *body)
{
	Node *f = getnode();
	std::memset(f, 0, sizeof(Node));
	f->type = Node_func;
	f->vname = const_cast<char *>(name);
	Instruction *head = bcalloc(Op_func, 3, 0);
	func_body(head) = f;
	head->next = body;
	f->code = head;
	return f;
}

Instruction *call(Node *f)
{
	Instruction *ip = bcalloc(Op_func_call, 2, 0);
	func_name(ip) = f->vname;
	func_body(ip) = f;
	arg_count(ip + 1) = 0;
	return ip;
}

/* [value] return */
Instruction *ret_tail(std::vector<Instruction *> v)
{
	v.push_back(push_const(0));
	v.push_back(bcalloc(Op_K_return, 1, 0));
	for (size_t i = 0; i + 1 < v.size(); i++)
		v[i]->next = v[i + 1];
	return v[0];
}

TEST(Interp, CallStackDumpListsInnermostFirst)
{
	setup_once();
	dump_at = bcalloc(Op_no_op, 1, 0);
	Node *g = make_func("g", ret_tail({ dump_at }));
	Instruction *cg = call(g);
	Instruction *pop1 = bcalloc(Op_pop, 1, 0);
	Node *f = make_func("f", ret_tail({ cg, pop1 }));
	Instruction *cf = call(f);
	Instruction *pop2 = bcalloc(Op_pop, 1, 0);
	Instruction *code = chain({ cf, pop2 });

	int saved_hooks = num_exec_hook;
	num_exec_hook = 0;
	ASSERT_EQ(register_exec_hook(dumping_pre, nullptr), 1);
	long depth = stack_depth();
	Node *main_frame = frame_ptr;
	do_flags |= MODE_PROFILE;
	(void) h_interpret(code);
	do_flags &= ~MODE_PROFILE;
	num_exec_hook = saved_hooks;

	EXPECT_EQ(dumped, "\n\t# Function Call Stack:\n\n"
			  "\t#   0. g\n"
			  "\t#   1. f\n"
			  "\t#   2. -- main --\n");
	EXPECT_EQ(fcall_count, 0);
	EXPECT_EQ(frame_ptr, main_frame);
	EXPECT_EQ(stack_depth(), depth);
}

} // namespace
