// What the files of the execution loop share: the small primitives its
// cases are made of, kept inline, and the element runs kept out of it
// (elem_runs.cpp). The loop is interpret.cpp; the fusing pass fuse.cpp.
#ifndef VESK_INTERP_LOOP_H
#define VESK_INTERP_LOOP_H

#include "awk.h"
#include "interp/interp.h"
#include "values/values.h"
#include "values/array.h"	/* a string array's lookup inline */
#include "io/io.h"
#include "regex/re.h"

#include <cctype>

namespace vesk {


[[noreturn]] static inline void fatal_array_elem_scalar(Node *array, Node *subs)
{
	subs = force_string(subs);
	fatal(_("attempt to use array `%s[\"%.*s\"]' in a scalar context"), array_vname(array),
	      (int) subs->stlength, subs->stptr);
}

/* Subscript of an element reference: one value, or several joined by SUBSEP. */
static inline Node *pop_subscript(long count)
{
	return count == 1 ? POP_SCALAR() : concat_exp((int) count, true);
}


/* What a numeric conversion caches on a value. A fast path that hands an
   input field on uncopied (a subscript, a summand) gives the field these
   back afterwards: the general path converts a copy, so a number cached on
   the field would follow it into a store and a rebuilt record. A field the
   program assigned (MALLOC) is shared, not copied, by the general path's
   dupnode, so the number it caches there stays, as it does here. */
constexpr uint32_t NUMBER_CACHE = MAYBE_NUM | NUMCUR | NUMBER | NUMINT;
struct NumberCache {
	uint32_t flags;
	double num;
};
static inline NumberCache number_cache(const Node *f)
{
	return {f->flags & (NUMBER_CACHE | MALLOC), f->num};
}
static inline void restore_number_cache(Node *f, NumberCache c)
{
	if ((c.flags & MALLOC) != 0)
		return;
	f->flags = (f->flags & ~NUMBER_CACHE) | c.flags;
	f->num = c.num;
}

/* A number value that only its cell holds may be changed in place. */
static inline bool plain_number(const Node *n)
{
	return n->refcount == 1 && (n->flags & ~NUMINT) == (MALLOC | NUMCUR | NUMBER);
}

/* A new value in a plain number's node: flagged as a new number would be. */
static inline void put_number(Node *n, double v)
{
	n->num = v;
	n->flags = MALLOC | NUMCUR | NUMBER;
}

/* A number with no text, whoever else holds it */
static inline bool bare_number(const Node *x)
{
	return x->type == Node_val && (x->flags & ~NUMINT) == (MALLOC | NUMCUR | NUMBER);
}

/* An element store of a bare number x into the plain number the cell holds:
   the number goes into the element's own node and x's reference is
   dropped. The node stays where the element's neighbours lie, so a swap of
   elements does not scatter them in memory. */
static inline bool store_number_in_place(Node **lhs, Node *x)
{
	Node *n = *lhs;
	if (!plain_number(n) || !bare_number(x))
		return false;
	n->num = x->num;
	n->flags = x->flags;
	DEREF(x);
	return true;
}

/* d added to the number a cell holds: in place when only the cell holds
   it; false when the value is no number yet. */
[[gnu::always_inline]] static inline bool step_cell(Node **cell, double d)
{
	Node *x = *cell;
	if (plain_number(x)) {
		put_number(x, x->num + d);
		return true;
	}
	if (x->type != Node_val || (x->flags & NUMCUR) == 0)
		return false;
	/* shared, say with the element a[v] = v made: a new node */
	*cell = new_number(x->num + d);
	unref(x);
	return true;
}

/* x++, ++x, x--, --x as a statement of its own on a variable whose number
   is known: done with no cell pushed, in place when nobody shares the
   node.  nx follows the push. */
static inline bool bump_in_place(Node **cell, const Instruction *nx)
{
	long op = nx->opcode;
	if ((op != Op_postincrement && op != Op_preincrement && op != Op_postdecrement &&
	     op != Op_predecrement) || nx->next->opcode != Op_pop)
		return false;
	return step_cell(cell, (op == Op_postincrement || op == Op_preincrement) ? 1.0 : -1.0);
}

/* What an element reference is for, when it is a statement of its own: the
   Op_subscript_lhs of one subscript at lp, then ++ or -- (1), or +=, -=,
   *= (2), then the element store and the pop; 0 for anything else. */
static inline int element_statement(Instruction *lp)
{
	Instruction *inc = lp->next;
	long op = inc->opcode;
	if (inc->next->opcode != Op_subscript_assign || inc->next->next->opcode != Op_pop || sub_count(lp) != 1)
		return 0;
	if (op == Op_postincrement || op == Op_preincrement || op == Op_postdecrement || op == Op_predecrement)
		return 1;
	return op == Op_assign_plus || op == Op_assign_minus || op == Op_assign_times ? 2 : 0;
}

/* the element's number moved by one, in place when nobody shares it */
static inline void bump_element(Node **lhs, long op)
{
	double incr = (op == Op_postincrement || op == Op_preincrement) ? 1.0 : -1.0;
	Node *x = force_number(*lhs);
	if (plain_number(x)) {
		put_number(x, x->num + incr);
	} else {
		*lhs = new_number(x->num + incr);
		unref(x);
	}
}

/* The element statement of op done on the element at lhs: ++ or --, or
   with the value on top of the stack, +=, -=, *= (that value popped). */
[[gnu::noinline]] static inline void change_element_at(Node **lhs, long op)
{
	if (op == Op_postincrement || op == Op_preincrement || op == Op_postdecrement || op == Op_predecrement) {
		bump_element(lhs, op);
		return;
	}
	Node *t1 = *lhs;
	double x = force_number(t1)->num;
	Node *t2 = POP();
	double y = force_number(t2)->num;
	DEREF(t2);
	x = op == Op_assign_plus ? x + y : op == Op_assign_minus ? x - y : x * y;
	if (plain_number(t1)) {
		put_number(t1, x);
	} else {
		*lhs = new_number(x);
		unref(t1);
	}
}

/* the commonest, a count bumped in its own node, done with no call */
static inline void change_element(Node **lhs, long op)
{
	Node *x = *lhs;
	if ((op == Op_postincrement || op == Op_preincrement) && plain_number(x))
		put_number(x, x->num + 1);
	else
		change_element_at(lhs, op);
}

/* Both operands plain numbers: compared as numbers with no conversion. */
static inline bool both_numbers(const Node *t1, const Node *t2)
{
	constexpr uint32_t mask = NUMCUR | NUMBER | MAYBE_NUM | INTIND;
	return t1->type == Node_val && t2->type == Node_val && (t1->flags & mask) == (NUMCUR | NUMBER) &&
	       (t2->flags & mask) == (NUMCUR | NUMBER);
}

/* -1, 0 or 1 as a is below, equal to or above b; a NaN sorts after every
   number */
static inline int cmp_doubles(double a, double b)
{
	if (a == b)
		return 0;
	if (a < b)
		return -1;
	if (a > b)
		return 1;
	/* a NaN: it sorts after every number, and equals another NaN */
	if (std::isnan(a))
		return std::isnan(b) ? 0 : 1;
	return -1;
}

/* l op r for the binary arithmetic opcodes, op in its odd form */
[[gnu::always_inline]] static inline double arith(int op, double l, double r)
{
	if (op == Op_times)
		return l * r;
	if (op == Op_plus)
		return l + r;
	if (op == Op_minus)
		return l - r;
	if (op == Op_quotient) {
		if (r == 0)
			fatal(_("division by zero attempted"));
		return l / r;
	}
	if (op == Op_mod) {
		if (r == 0)
			fatal(_("division by zero attempted in `%%'"));
		return calc_mod(l, r);
	}
	return calc_exp(l, r);
}

/* For each comparison opcode, plain or fused, its truth when the first
   operand is below, equal to or above the second: bits 0, 1 and 2. Read
   by the record's own opcode, so the fused forms need no base_of first. */
struct CompareTruths {
	uint8_t of[256];
	constexpr CompareTruths() : of()
	{
		static_assert(Op_notequal == Op_equal + 1 && Op_less == Op_equal + 2 && Op_greater == Op_equal + 3 &&
				      Op_leq == Op_equal + 4 && Op_geq == Op_equal + 5,
			      "comparison opcodes in a row");
		constexpr uint8_t row[6] = {2, 5, 1, 4, 3, 6};	/* == != < > <= >= */
		for (int op = 0; op < 256; op++) {
			int b = base_of(op);
			of[op] = b >= Op_equal && b <= Op_geq ? row[b - Op_equal] : 0;
		}
	}
};
inline constexpr CompareTruths compare_truths;

/* c is -1, 0 or 1 (what cmp_doubles gives) */
static inline bool order_truth(int op, int c)
{
	return (compare_truths.of[op & 255] >> (c + 1)) & 1;
}

static inline bool compare_truth(int op, int c)
{
	return order_truth(op, (c > 0) - (c < 0));
}

/* force_string, kept inline in the loop */
[[gnu::always_inline]] static inline Node *text_of(Node *n)
{
	if ((n->flags & STRCUR) != 0 && (n->stfmt == -1 || n->stfmt == CONVFMTidx))
		return n;
	return format_val(CONVFMT, CONVFMTidx, n);
}

/* Where a comparison's truth sends the run when a conditional jump takes
   it at once; nullptr when the truth is a value. */
static inline Instruction *decided_jump(Instruction *cmp, bool truth)
{
	Instruction *j = cmp->next;
	if ((uint32_t) (j->opcode - Op_jmp_true) > 1)
		return nullptr;
	if (j->line > 0)
		sourceline = j->line;
	return truth == (j->opcode == Op_jmp_true) ? target_jmp(j) : j->next;
}

/* getline's value as the loop pushes it */
static inline Node *getline_value(int r)
{
	return r == 1 ? dupnode(node_Boolean[1]) : make_number((double) r);
}

/* The same bytes: one-character strings are told apart without a call. */
[[gnu::always_inline]] static inline bool same_text(const Node *a, const Node *b)
{
	size_t n = a->stlength;
	if (n != b->stlength)
		return false;
	if (n == 0)
		return true;
	if (a->stptr[0] != b->stptr[0])
		return false;
	return n == 1 || std::memcmp(a->stptr + 1, b->stptr + 1, n - 1) == 0;
}

/* Before the bytes alone decide a comparison: a text that may be a number
   is tested, as the general comparison tests it, where the value is shared
   (a copy's finding goes with it). What it finds stays with the value and
   shows later, as when a record is rebuilt from fields that hold it. */
[[gnu::always_inline]] static inline void settle_maybe_num(Node *v)
{
	if ((v->flags & (MAYBE_NUM | MALLOC | NUMCUR)) != (MAYBE_NUM | MALLOC))
		return;
	/* force_number leaves an empty text, and outside POSIX mode one
	   that starts with a letter, as it was ("true", a name): no call */
	if (v->stlength == 0 || (!do_posix() && std::isalpha(static_cast<unsigned char>(v->stptr[0]))))
		return;
	(void) force_number(v);
}

/* A value compared by op with the constant m. */
[[gnu::always_inline]] static inline int cmp_with_constant(Node *t1, Node *m, int op)
{
	if ((m->flags & (NUMBER | STRCUR)) == STRCUR) {
		/* equal or not to a string constant: the bytes decide */
		if (op <= Op_notequal && !IGNORECASE && !do_posix()) {
			settle_maybe_num(t1);
			return same_text(text_of(t1), text_of(m)) ? 0 : 1;
		}
	} else if (t1 == m) {
		return 0;
	} else if (both_numbers(t1, m)) {
		return cmp_doubles(t1->num, m->num);
	}
	return cmp_nodes(t1, m);
}

/* The target of a plain store: a scalar variable needs no checks (a store
   is no reference, so even an unset one's "" takes no lint warning). */
[[gnu::always_inline]] static inline Node **store_target(Node *m)
{
	if (m->type == Node_var)
		return &m->value;
	if (m->type == Node_param_list) {	/* a parameter already holding a value */
		Node *p = frame_ptr->stack[m->param_index];
		if (p->type == Node_var)
			return &p->value;
		if (p->type == Node_var_new) {	/* a local's first value */
			p->type = Node_var;
			p->value = dupnode(Nnull_string);
			return &p->value;
		}
	}
	return r_get_lhs(m, false);
}

/* A special variable brought up to date before it is read */
static inline void run_var_update(Instruction *pc)
{
	HookFn f = update_var(pc);
	if (f == update_NF) {	/* NF read again in a loop over the fields */
		Node *v = NF_node->value;
		if (NF != -1 && (v->flags & NUMCUR) != 0 && v->num == (double) NF)
			return;
	}
	f();
}

/* f(d) for sin, cos, int, sqrt, exp or log where the call would print
   nothing (lint is off): false for another function, or an argument or a
   result the function warns of, which its own case then reports */
[[gnu::always_inline]] static inline bool math_value(BuiltinFn f, double d, double *r)
{
	if (f == do_sin)
		*r = mathlib.sin(d);
	else if (f == do_cos)
		*r = mathlib.cos(d);
	else if (f == do_int)
		*r = double_to_int(d);
	else if (f == do_sqrt && d >= 0.0)
		*r = sqrt_value(d);
	else if (f == do_exp)
		return std::isnormal(*r = mathlib.exp(d));	/* no range error */
	else if (f == do_log && d >= 0.0)
		*r = mathlib.log(d);
	else
		return false;
	return true;
}

/* The variable a push or store names when it is a scalar one. */
[[gnu::always_inline]] static inline Node *scalar_var(Node *m)
{
	if (m->type == Node_var)
		return m;
	if (m->type == Node_param_list)
		m = frame_ptr->stack[m->param_index];
	return m->type == Node_var ? m : nullptr;
}

/* A for-in step's listed subscript: the list's reference moves to the
   variable (a string array's list takes it now), and its slot empties. */
[[gnu::always_inline]] static inline Node *take_listed(Node *it, ForSlot *slot)
{
	Node *sub = slot->index;
	slot->index = nullptr;
	if ((it->flags & FOR_UNCOUNTED) != 0) {
		/* keys lie apart: the one a few steps on is asked for now
		   (such a list has FOR_AHEAD slots more) */
		__builtin_prefetch(&slot[FOR_AHEAD].index->refcount, 1);
		sub->refcount++;
	}
	return sub;
}

/* The array a fused element run reads: the array itself, or the one an
   array parameter stands for (a local array, or the caller's by
   reference); nullptr for anything else, FUNCTAB and SYMTAB too. */
[[gnu::always_inline]] static inline Node *plain_array(Node *m)
{
	if (m->type == Node_param_list) {
		m = frame_ptr->stack[m->param_index];
		if (m->type == Node_array_ref)
			m = m->original;
	}
	return m->type == Node_var_array && m != func_table && m != symbol_table ? m : nullptr;
}

/* The value an Op_push of a scalar variable or an Op_push_i would leave,
   when nothing but reading it is needed; else nullptr. */
static inline Node *simple_operand(Instruction *q)
{
	if (base_of(q->opcode) == Op_push_i)
		return (memory(q)->flags & INTLSTR) == 0 ? memory(q) : nullptr;
	if (base_of(q->opcode) != Op_push)
		return nullptr;
	Node *m = memory(q);
	if (m->type == Node_param_list)
		m = frame_ptr->stack[m->param_index];
	return m->type == Node_var ? m->value : nullptr;
}

/* Where control goes on from p: no-ops and jumps with no line passed over */
static inline Instruction *skip_trivial(Instruction *p)
{
	for (int n = 0; p != nullptr && n < 8 && p->line == 0; n++) {
		if (p->opcode == Op_no_op)
			p = p->next;
		else if (p->opcode == Op_jmp)
			p = target_jmp(p);
		else
			break;
	}
	return p;
}

static inline bool is_bump(const Instruction *p)
{
	return p->opcode == Op_postincrement || p->opcode == Op_preincrement || p->opcode == Op_postdecrement ||
	       p->opcode == Op_predecrement;
}

static inline bool is_compare(const Instruction *p)
{
	return p != nullptr && base_of(p->opcode) >= Op_equal && base_of(p->opcode) <= Op_geq;
}

static inline bool is_cond_jump(const Instruction *p)
{
	return p != nullptr && (p->opcode == Op_jmp_true || p->opcode == Op_jmp_false);
}

/* a number constant that compares and computes with no conversion */
static inline bool plain_constant(const Instruction *p)
{
	constexpr uint32_t mask = NUMCUR | NUMBER | MAYBE_NUM | INTIND | INTLSTR;
	if (p == nullptr || base_of(p->opcode) != Op_push_i)
		return false;
	const Node *c = memory(const_cast<Instruction *>(p));
	return c->type == Node_val && (c->flags & mask) == (NUMCUR | NUMBER);
}

/* v op= x as a statement: push_lhs, op=, pop; its last record or nullptr */
static inline Instruction *op_assign_stmt(Instruction *p)
{
	if (p == nullptr || base_of(p->opcode) != Op_push_lhs)
		return nullptr;	/* either order of fusing: the push_lhs may be fused already */
	Instruction *as = p->next;
	if (as == nullptr || (as->opcode != Op_assign_plus && as->opcode != Op_assign_minus &&
			      as->opcode != Op_assign_times))
		return nullptr;
	Instruction *pop = as->next;
	return pop != nullptr && pop->opcode == Op_pop ? pop : nullptr;
}

/* The runs of the element records (elem_runs.cpp), kept out of the loop,
   whose registers they would crowd: each returns where the run goes on, or
   nullptr for the records to be done one by one from the array's push. */
Instruction *push_elem_run(Instruction *pc);
Instruction *store_elem_run(Instruction *pc);
Instruction *field_elem_run(Instruction *pc);
/* and those of substr and length (text_runs.cpp): substr(s, v, c) with
   what takes the piece, s the variable pc pushes or (field) the field $k
   of the number it pushes; v op length(w) deciding a jump */
Instruction *substr_run(Instruction *pc, bool field);
Instruction *length_cmp_run(Instruction *pc);

} // namespace vesk

#endif
