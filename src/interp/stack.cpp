// The evaluation stack, call frames, the active-call list, saved rule
// states, the execution-hook registry and the assignment helpers that
// several instructions share.
#include "awk.h"
#include "interp/interp.h"
#include "values/values.h"
#include "io/io.h"

#include <cmath>
#include <unistd.h>

namespace vesk {

Node **fcall_list;
long fcall_count;
static long fcall_capacity;

int (*pre_execute[MAX_EXEC_HOOKS])(Instruction **);
void (*post_execute)(Instruction *);
int num_exec_hook;

static ExecState exec_state_stack;	/* dummy head */

void (*frame_popped_hook)();

/* ------------------------------------------------------------------ */
/* The stack (its cells and growth: values/stack.cpp)                  */

void free_arrayfor(Node *iter)
{
	free_for_in_list(iter);
	freenode(iter);
}

Instruction *unwind_stack(long n)
{
	Instruction *cp = nullptr;

	while (stack_ptr - stack_bottom + 1 > n) {
		Node *r = POP();
		if (r == nullptr)
			break;
		switch (r->type) {
		case Node_val:
			unref(r);
			break;
		case Node_arrayfor:
			free_arrayfor(r);
			break;
		case Node_frame:
			cp = restore_frame(r);
			break;
		case Node_instruction:
			freenode(r);
			break;
		/* variables, arrays and patterns pushed as operands hold no
		   reference: an argument list abandoned by next or exit leaves them */
		case Node_var:
		case Node_var_array:
		case Node_var_new:
		case Node_param_list:
		case Node_array_ref:
		case Node_regex:
		case Node_dynregex:
			break;
		default:
			if (in_main_context())
				fatal(_("unwind_stack: unexpected type `%s'"), nodetype2str(r->type));
			break;
		}
	}
	return cp;
}

/* ------------------------------------------------------------------ */
/* Frames                                                              */

/* A returned call's frame is kept for the next call with as many
   parameters, with its parameter records: a call allocates nothing. A kept
   frame's stack has at least that many slots. */
Node *frame_pool[FRAME_POOLS];
long frames_made[FRAME_POOLS];

/* What the frames made for calls hold, by the estimate frame_cost makes:
   a recursion that never ends is stopped when they and the evaluation
   stack would hold more than call_budget(). Counted only where a frame is
   made or freed, never on a call that takes a kept one. */
static size_t frame_bytes;

/* A frame, its parameter records and the value each one holds. */
static inline size_t frame_cost(long pcount)
{
	return sizeof(Node) * (size_t) (1 + 2 * pcount) + (size_t) pcount * sizeof(Node *) + 16;
}

/* VESK_CALL_MEMORY kilobytes when set, else 1 GB or a quarter of the
   machine's memory, whichever is less */
static size_t call_budget()
{
	static size_t budget;
	if (budget == 0) {
		long kb = getenv_long("VESK_CALL_MEMORY");
		if (kb > 0) {
			budget = (size_t) kb < SIZE_MAX / 1024 ? (size_t) kb * 1024 : SIZE_MAX;
			return budget;
		}
		size_t most = (size_t) 1 << 30;
		long pages = sysconf(_SC_PHYS_PAGES);
		long page_size = sysconf(_SC_PAGESIZE);
		if (pages > 0 && page_size > 0 && (size_t) pages / 4 < most / (size_t) page_size)
			most = (size_t) pages / 4 * (size_t) page_size;
		budget = most;
	}
	return budget;
}

/* The calls in progress: each frame's caller lies under it on the stack. */
static long call_depth()
{
	long depth = 0;
	for (Node *fr = frame_ptr; fr != nullptr && fr->callee != nullptr;
	     fr = stack_bottom[fr->caller_depth])
		depth++;
	return depth;
}

[[noreturn]] static void too_deep(const Node *f)
{
	fatal(_("recursion too deep in function `%s' (%ld calls in progress)"),
	      f->vname, call_depth());
}

static Node *new_frame(const Node *f, long pcount)
{
	if (pcount < FRAME_POOLS && frame_pool[pcount] != nullptr) {
		Node *fr = frame_pool[pcount];
		frame_pool[pcount] = fr->next_frame;
		return fr;
	}
	frame_bytes += frame_cost(pcount);
	if (frame_bytes + (size_t) STACK_SIZE * sizeof(Node *) > call_budget()) {
		frame_bytes -= frame_cost(pcount);
		too_deep(f);
	}
	if (pcount < FRAME_POOLS)
		frames_made[pcount]++;
	Node *fr = getnode();
	std::memset(fr, 0, sizeof(Node));
	fr->type = Node_frame;
	if (pcount > 0) {
		fr->stack = static_cast<Node **>(emalloc((size_t) pcount * sizeof(Node *), "setup_frame", "sp"));
		for (long j = 0; j < pcount; j++)
			fr->stack[j] = getnode();
	}
	return fr;
}

/* What count parameters hold, let go of: values, local arrays. */
void release_params(Node **sp, long count)
{
	for (long j = 0; j < count; j++) {
		Node *r = sp[j];
		if (r->type == Node_var)
			unref(r->value);
		else if (r->type == Node_var_array)
			assoc_clear(r);
	}
}

void free_frame(Node *fr, long pcount)
{
	frame_bytes -= frame_cost(pcount);
	if (pcount < FRAME_POOLS)
		frames_made[pcount]--;
	for (long j = 0; j < pcount; j++)
		freenode(fr->stack[j]);
	std::free(fr->stack);
	freenode(fr);
}

Instruction *setup_frame(Instruction *pc)
{
	Node *f = func_body(pc);
	long pcount = f->param_cnt;
	long argc = arg_count(pc + 1);

	if (argc > pcount) {
		warning(_("function `%s' called with more arguments than declared"), f->vname);
		do {
			Node *r = POP();
			if (r->type == Node_val)
				DEREF(r);
		} while (--argc > pcount);
	}

	Node *fr = new_frame(f, pcount);
	Node **sp = fr->stack;
	Node *const *args = stack_ptr - argc + 1;	/* the first argument's slot */
	const Node *names = f->params;
	long j = 0;
	for (; j < argc; j++) {
		Node *r = sp[j];
		std::memset(r, 0, sizeof(Node));
		r->vname = names[j].vname;
		Node *m = args[j];
		if (m->type == Node_val) {	/* the commonest */
			r->type = Node_var;
			r->value = m;	/* the stack's reference moves here */
			continue;
		}
		if (m->type == Node_param_list)
			m = frame_ptr->stack[m->param_index];
		switch (m->type) {
		case Node_val:
			r->type = Node_var;
			r->value = m;
			break;
		case Node_var:
			/* made a scalar after it was pushed: the parameter starts empty */
			r->type = Node_var;
			r->value = dupnode(Nnull_string);
			break;
		case Node_var_array:
		case Node_var_new:
			r->type = Node_array_ref;
			r->original = r->prev_ref = m;
			break;
		case Node_array_ref:
			r->type = Node_array_ref;
			r->original = m->original;
			r->prev_ref = m;
			break;
		default:
			cant_happen();
		}
	}
	for (; j < pcount; j++) {	/* the locals */
		Node *r = sp[j];
		std::memset(r, 0, sizeof(Node));
		r->type = Node_var_new;
		r->vname = names[j].vname;
	}
	stack_ptr -= argc;

	if (pc->opcode == Op_indirect_func_call) {
		Node *r = POP();	/* the name of the function called */
		unref(r);
	}

	if (do_profile() || do_debug())
		push_frame(frame_ptr);
	enter_frame(fr, f, pc);
	return f->code;
}

void push_frame(Node *f)
{
	fcall_count++;
	if (fcall_list == nullptr) {
		fcall_capacity = 10;
		fcall_list = static_cast<Node **>(emalloc((size_t) (fcall_capacity + 1) * sizeof(Node *),
							  "push_frame", "fcall_list"));
	} else if (fcall_count == fcall_capacity) {
		fcall_capacity *= 2;
		fcall_list = static_cast<Node **>(erealloc(fcall_list,
							   (size_t) (fcall_capacity + 1) * sizeof(Node *),
							   "push_frame", "fcall_list"));
	}
	if (fcall_count > 1)
		std::memmove(fcall_list + 2, fcall_list + 1, (size_t) (fcall_count - 1) * sizeof(Node *));
	fcall_list[1] = f;
}

void pop_frame()
{
	if (fcall_count > 1)
		std::memmove(fcall_list + 1, fcall_list + 2, (size_t) (fcall_count - 1) * sizeof(Node *));
	fcall_count--;
	if (do_debug() && frame_popped_hook != nullptr)
		frame_popped_hook();
}

void dump_fcall_stack(FILE *fp)
{
	if (fcall_count == 0)
		return;
	std::fprintf(fp, "%s", _("\n\t# Function Call Stack:\n\n"));
	long i = 0;
	if (frame_ptr->callee != nullptr)
		std::fprintf(fp, "\t# %3ld. %s\n", i++, frame_ptr->callee->vname);
	for (long k = 1; k < fcall_count; k++) {
		Node *f = fcall_list[k];
		if (f->callee != nullptr)
			std::fprintf(fp, "\t# %3ld. %s\n", i++, f->callee->vname);
	}
	std::fprintf(fp, "\t# %3ld. -- main --\n", i);
}

/* ------------------------------------------------------------------ */
/* Assignment targets                                                  */

Node **r_get_lhs(Node *n, bool reference)
{
	bool isparam = false;

	if (n->type == Node_param_list) {
		n = frame_ptr->stack[n->param_index];
		isparam = true;
	}

	switch (n->type) {
	case Node_var:
		break;
	case Node_var_array:
		fatal(_("attempt to use array `%s' in a scalar context"), array_vname(n));
	case Node_array_ref:
		if (n->original->type == Node_var_array)
			fatal(_("attempt to use array `%s' in a scalar context"), array_vname(n->original));
		if (n->original->type == Node_var_new) {
			n->original->type = Node_var;
			n->original->value = dupnode(Nnull_string);
		}
		/* the reference becomes a scalar of its own; prev_ref shares the
		   word of update_hook */
		n->type = Node_var;
		n->update_hook = nullptr;
		n->assign_hook = nullptr;
		n->value = dupnode(Nnull_string);
		break;
	case Node_var_new:
		n->type = Node_var;
		n->value = dupnode(Nnull_string);
		break;
	default:
		cant_happen();
	}

	if (do_lint() && reference && n->value == Nnull_string)
		lint_msg(isparam ? _("reference to uninitialized argument `%s'")
				 : _("reference to uninitialized variable `%s'"),
			 n->vname);
	return &n->value;
}

/* kept out of r_get_field, whose common case then saves no registers */
[[gnu::noinline]] static Node **field_cell(Node *n, HookFn *assign, bool reference)
{
	if (assign != nullptr)
		*assign = nullptr;

	if (do_lint()) {
		if ((n->flags & NUMBER) == 0) {
			lint_msg(_("attempt to field reference from non-numeric value"));
			Node *s = force_string(n);
			if (s->stlength == 0)
				lint_msg(_("attempt to field reference from null string"));
		}
	}

	double d = force_number(n)->num;
	long field_num;
	if (d >= 0 && d < 2147483648.0 && (double) (long) d == d)
		field_num = (long) d;	/* the usual whole number */
	else
		field_num = double_to_long(double_to_int(d));
	if (field_num < 0)
		fatal(_("attempt to access field %ld"), field_num);

	Node **cell;
	if (field_num == 0 && field0_valid) {
		cell = &fields_arr[0];
		if (assign != nullptr)
			*assign = reset_record;
	} else {
		cell = get_field(field_num, assign);
	}

	if (do_lint() && reference && (*cell == Null_field || *cell == Nnull_string))
		lint_msg(_("reference to uninitialized field `$%ld'"), field_num);
	return cell;
}

Node **r_get_field(Node *n, HookFn *assign, bool reference)
{
	/* $0 and the fields split already, read as they are: the commonest case */
	if ((n->flags & NUMCUR) != 0 && n->num == 0 && field0_valid && !do_lint()) {
		/* $0 to read or to change, as sub and gsub do */
		if (assign != nullptr)
			*assign = reset_record;
		return &fields_arr[0];
	}
	if (assign == nullptr && (n->flags & NUMCUR) != 0 && !do_lint()) {
		double d = n->num;
		if (d >= 1 && d <= (double) parse_high_water && (double) (long) d == d)
			return &fields_arr[(long) d];
	}
	return field_cell(n, assign, reference);
}

/* ------------------------------------------------------------------ */
/* Arithmetic helpers                                                  */

double calc_exp_posint(double x, long n)
{
	double mult = 1.0;

	while (n > 1) {
		if ((n % 2) == 1)
			mult *= x;
		x *= x;
		n /= 2;
	}
	return mult * x;
}

double calc_exp(double x1, double x2)
{
	/* integral exponents by repeated squaring; the range test keeps the
	   conversion defined */
	if (x2 > -9.2e18 && x2 < 9.2e18) {
		long lx = (long) x2;
		if ((double) lx == x2) {
			if (lx == 0)
				return 1.0;
			if (lx > 0)
				return calc_exp_posint(x1, lx);
			return 1.0 / calc_exp_posint(x1, -lx);
		}
	}
	return mathlib.pow(x1, x2);
}

void op_assign(int op)
{
	Node **lhs = POP_CELL();
	Node *t1 = *lhs;
	double x = force_number(t1)->num;
	Node *t2 = TOP_SCALAR();
	double y = force_number(t2)->num;
	DEREF(t2);

	switch (op) {
	case Op_assign_times:
		x *= y;
		break;
	case Op_assign_quotient:
		if (y == 0) {
			(void) POP();
			fatal(_("division by zero attempted in `/='"));
		}
		x /= y;
		break;
	case Op_assign_mod:
		if (y == 0) {
			(void) POP();
			fatal(_("division by zero attempted in `%%='"));
		}
		x = calc_mod(x, y);
		break;
	case Op_assign_plus:
		x += y;
		break;
	case Op_assign_minus:
		x -= y;
		break;
	case Op_assign_exp:
		x = calc_exp(x, y);
		break;
	default:
		cant_happen();
	}

	Node *r;
	if (t1->refcount == 1 && t1->flags == (MALLOC | NUMCUR | NUMBER)) {
		t1->num = x;
		r = t1;
	} else {
		unref(t1);
		r = *lhs = make_number(x);
	}
	REPLACE(dupnode(r));
}

/* ------------------------------------------------------------------ */
/* Saved rule states                                                   */

void push_exec_state(Instruction *cont, int rule, char *src, Node **sp)
{
	ExecState *es = static_cast<ExecState *>(emalloc(sizeof(ExecState), "push_exec_state", "es"));
	es->resume_pc = cont;
	es->rule_kind = rule;
	es->source_name = src;
	es->stack_depth = sp - stack_bottom + 1;
	es->next = exec_state_stack.next;
	exec_state_stack.next = es;
}

Instruction *pop_exec_state(int *rule, char **src, long *sp_depth)
{
	ExecState *es = exec_state_stack.next;
	if (es == nullptr)
		return nullptr;
	Instruction *cp = es->resume_pc;
	if (rule != nullptr)
		*rule = es->rule_kind;
	if (src != nullptr)
		*src = es->source_name;
	if (sp_depth != nullptr)
		*sp_depth = es->stack_depth;
	exec_state_stack.next = es->next;
	std::free(es);
	return cp;
}

/* ------------------------------------------------------------------ */
/* Execution hooks                                                     */

int register_exec_hook(int (*preh)(Instruction **), void (*posth)(Instruction *))
{
	if (preh == nullptr || (posth != nullptr && post_execute != nullptr) ||
	    num_exec_hook == MAX_EXEC_HOOKS)
		return 0;

	/* the debugger's own hook stays first */
	int pos = (num_exec_hook > 0 && do_debug()) ? 1 : 0;
	for (int i = num_exec_hook; i > pos; i--)
		pre_execute[i] = pre_execute[i - 1];
	pre_execute[pos] = preh;
	num_exec_hook++;
	if (posth != nullptr)
		post_execute = posth;
	return 1;
}

/* A sort comparison by a user function: its four arguments, a nested run
   of its call record as a rule of no kind, the number it returns. */
double sort_compare(Instruction *code, Node *const *a, Node *const *b)
{
	Node *idx1 = a[0], *val1 = a[1];
	Node *idx2 = b[0], *val2 = b[1];

	/* a comparison that lists the array again would sort it again, without end */
	if (nested_runs >= MAX_NESTED_RUNS)
		fatal(_("sort comparison function `%s' called more than %d levels deep"),
		      func_body(code)->vname, MAX_NESTED_RUNS);
	PUSH(dupnode(idx1));
	PUSH(val1->type == Node_val ? dupnode(val1) : val1);
	PUSH(dupnode(idx2));
	PUSH(val2->type == Node_val ? dupnode(val2) : val2);

	int save_rule = currule;
	currule = 0;
	nested_runs++;
	(void) interpret(code);
	nested_runs--;
	currule = save_rule;

	Node *r = POP_SCALAR();
	double d = force_number(r)->num;
	DEREF(r);
	return d;
}

} // namespace vesk
