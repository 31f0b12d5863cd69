// Code generator: the list primitives and the builders the grammar actions
// call. Every shape made here is read by the interpreter, the
// pretty-printer and the debugger: instruction order and operand meaning
// are a contract with them, written down in src/instr.h.
#include "awk.h"
#include "frontend/frontend.h"
#include "frontend/grammar.h"
#include "values/values.h"
#include "regex/re.h"

namespace vesk {

// Zero makes optimize_assignment keep every expression statement in its plain form, closed by an
// Op_pop.
int do_optimize = 1;
Instruction *code_block = nullptr;

/* ------------------------------------------------------------------ */
/* List primitives                                                     */

Instruction *list_create(Instruction *i)
{
	// The Op_list header is not part of the code itself: next holds the first instruction and
	// list_last the last. Both start at i, so i must be a single instruction, not the head of a
	// longer chain.
	Instruction *l = bcalloc(Op_list, 1, 0);
	l->next = i;
	list_last(l) = i;
	return l;
}

// Adds one instruction in constant time through list_last. i->next is left as it is, so code that
// walks until a null link must first cut the list at its end.
Instruction *list_append(Instruction *l, Instruction *i)
{
	list_last(l)->next = i;
	list_last(l) = i;
	return l;
}

// list_last is not touched, so the list must already hold an instruction. Repeated prepends come
// out in reverse: the one added last runs first.
Instruction *list_prepend(Instruction *l, Instruction *i)
{
	i->next = l->next;
	l->next = i;
	return l;
}

// Splices l2 behind l1 and frees the header of l2. Instruction pointers into l2 stay good, but l2
// itself must not be used again, so callers read l2->next beforehand if they need it as a jump
// target.
Instruction *list_merge(Instruction *l1, Instruction *l2)
{
	list_last(l1)->next = l2->next;
	list_last(l1) = list_last(l2);
	bcfree(l2);
	return l1;
}

/* ------------------------------------------------------------------ */
/* Expression lists: a chain of the expressions' own headers; the last
 * instruction of each expression points at the next header, and the
 * outer header's last is the last instruction of the last expression. */

Instruction *mk_expression_list(Instruction *list, Instruction *e)
{
	// The link out of an expression's last instruction is read as the next header, so it must be
	// null until another expression is chained on.
	list_last(e)->next = nullptr;
	if (list == nullptr) {
		list = bcalloc(Op_list, 1, 0);
		list->next = e;
	} else
		list_last(list)->next = e;
	list_last(list) = list_last(e);
	return list;
}

/* the header following expression e in list, or NULL after the last */
static Instruction *next_expression(Instruction *list, Instruction *e)
{
	// The end is found by comparing last instructions. This works only while the outer header's
	// last is current, which is why fix_list_last exists.
	if (list_last(e) == list_last(list))
		return nullptr;
	return list_last(e)->next;
}

// Flattens a chain of expressions into one ordinary instruction list, stores it back in *list and
// returns how many there were. A null list counts as 0 and stays null. Afterwards the boundaries
// between expressions are gone, so anything that needs a particular argument must be done before
// this call.
int count_expressions(Instruction **list, bool isarg)
{
	if (*list == nullptr)
		return 0;
	Instruction *r = nullptr;
	int count = 0;
	for (Instruction *e = (*list)->next; e != nullptr;) {
		// Fetched before the merge, which frees the header e that the lookup needs.
		Instruction *following = next_expression(*list, e);
		// Only an argument that is a bare variable is changed. In f(a, b + 1) the first expression
		// is a lone Op_push and becomes Op_push_param; the second has two instructions and stays
		// as it is.
		if (isarg && e->next == list_last(e) && e->next->opcode == Op_push)
			e->next->opcode = Op_push_param;
		if (++count == 1)
			r = e;
		else
			(void) list_merge(r, e);
		e = following;
	}
	list_last(r)->next = nullptr;
	// max_args keeps the largest count seen outside function arguments: with 3 recorded, a list of
	// 5 raises it to 5 and a later list of 2 leaves it there.
	if (!isarg && count > max_args)
		max_args = count;
	bcfree(*list);
	*list = r;
	return count;
}

/* ------------------------------------------------------------------ */
/* break and continue                                                  */

Instruction *fix_break_continue(Instruction *list, Instruction *b, Instruction *c)
{
	// The scan below ends at a null link, so the last instruction must not lead on into other
	// code.
	list_last(list)->next = nullptr;
	for (Instruction *ip = list->next; ip != nullptr; ip = ip->next) {
		switch (ip->opcode) {
		case Op_K_break:
			// A jump that already has a target belongs to an inner construct resolved earlier and
			// is left alone. Passing a null c leaves each open continue unresolved, to be picked
			// up by an enclosing loop.
			if (target_jmp(ip) == nullptr)
				target_jmp(ip) = b;
			break;
		case Op_K_continue:
			if (target_jmp(ip) == nullptr)
				target_jmp(ip) = c;
			break;
		default:
			break;
		}
	}
	return list;
}

/* a break or continue still without a target when its rule or function
 * is complete stands outside its construct; the keyword and statement
 * checks miss it when the lookahead has already entered another loop.
 * jump_reported marks one that was reported already. */
void check_stray_jumps(Instruction *list)
{
	if (list == nullptr)
		return;
	// The walk stops at this instruction rather than relying on a null link after it.
	Instruction *last = list_last(list);
	for (Instruction *ip = list->next; ip != nullptr; ip = ip->next) {
		if ((ip->opcode == Op_K_break || ip->opcode == Op_K_continue) &&
		    target_jmp(ip) == nullptr && jump_reported(ip) == 0)
			error_ln(ip->line, ip->opcode == Op_K_break
				 ? _("`break' is not allowed outside a loop or switch")
				 : _("`continue' is not allowed outside a loop"));
		// The mark is cleared on each jump, resolved or not, once the check has used it.
		if (ip->opcode == Op_K_break || ip->opcode == Op_K_continue)
			jump_reported(ip) = 0;
		if (ip == last)
			break;
	}
}

/* ------------------------------------------------------------------ */
/* Assignments                                                         */

Instruction *make_assignable(Instruction *ip)
{
	// Rewrites the load into its left-hand form in place, so pointers to the instruction stay
	// valid. Null means the expression cannot be stored into; nothing has been changed then and
	// the caller decides how to report it.
	switch (ip->opcode) {
	case Op_push:
		ip->opcode = Op_push_lhs;
		return ip;
	case Op_field_spec:
		ip->opcode = Op_field_spec_lhs;
		return ip;
	case Op_subscript:
		ip->opcode = Op_subscript_lhs;
		return ip;
	default:
		return nullptr;
	}
}

// The opcode is tested first because memory(tp) is read as a variable only for Op_push_lhs. The
// target must therefore have been converted to its left-hand form before this is asked.
static bool has_assign_hook(Instruction *tp)
{
	return tp->opcode == Op_push_lhs && memory(tp)->type == Node_var
		&& memory(tp)->assign_hook != nullptr;
}

// Builds the code in the order value, target, operator, follow-up. For $3 = 5 that is Op_push_i 5,
// Op_push_i 3, Op_field_spec_lhs, Op_assign, Op_field_assign. rhs is null for operators that need
// no right operand.
Instruction *mk_assignment(Instruction *lhs, Instruction *rhs, Instruction *op)
{
	Instruction *tp = list_last(lhs);

	switch (tp->opcode) {
	case Op_field_spec:
		tp->opcode = Op_field_spec_lhs;
		break;
	case Op_subscript:
		tp->opcode = Op_subscript_lhs;
		break;
	case Op_push:
	case Op_push_array:
		tp->opcode = Op_push_lhs;
		break;
	default:
		/* an incremented field used again as a target: $i++ = 1 */
		cant_happen_at("awkgram", __LINE__);
	}

	// A compound operator such as += needs the old value of the target; a plain assignment does
	// not.
	do_reference(tp) = op->opcode != Op_assign;

	Instruction *ip = rhs != nullptr ? list_merge(rhs, lhs) : lhs;
	(void) list_append(ip, op);

	if (has_assign_hook(tp)) {
		// A variable with an assign hook drops the reference request even for a compound operator,
		// and gets an Op_var_assign after the store to run the hook.
		do_reference(tp) = 0;
		Instruction *va = bcalloc(Op_var_assign, 1, 0);
		assign_ctxt(va) = 0;
		assign_var(va) = memory(tp)->assign_hook;
		(void) list_append(ip, va);
	} else if (tp->opcode == Op_field_spec_lhs) {
		Instruction *fa = bcalloc(Op_field_assign, 1, 0);
		assign_var(fa) = nullptr;
		// The target instruction also keeps a pointer to its Op_field_assign, so whoever removes
		// or replaces that instruction must deal with this link too.
		target_assign(tp) = fa;
		(void) list_append(ip, fa);
	} else if (tp->opcode == Op_subscript_lhs) {
		(void) list_append(ip, bcalloc(Op_subscript_assign, 1, 0));
	}
	return ip;
}

/* Expression statements. The three rewritten forms leave nothing on the
 * stack; everything else gets an Op_pop. */
Instruction *optimize_assignment(Instruction *exp)
{
	Instruction *last = list_last(exp);

	// A list ending in Op_var_assign or Op_subscript_assign is not shortened, because the
	// follow-up still has to run after the store.
	if (!do_optimize || (last->opcode != Op_assign && last->opcode != Op_field_assign))
		return list_append(exp, bcalloc(Op_pop, 1, 0));

	// Looks for the instruction that sits directly before the closing assignment. In a = b = 5 the
	// inner Op_push_lhs for b is passed over, since its Op_assign is not the last one; the outer
	// one for a is the match.
	for (Instruction *i1 = exp->next; i1 != last; i1 = i1->next) {
		Instruction *i2 = i1->next;
		switch (i1->opcode) {
		case Op_concat: {
			// The concatenation must feed straight into a plain store, and its first operand must
			// be a variable.
			if (i2->opcode != Op_push_lhs || i2->next != last || last->opcode != Op_assign
			    || (concat_flag(i1) & CONCAT_VAR_FIRST) == 0)
				break;
			Instruction *first = exp->next;
			if (first->opcode != Op_push || memory(first) != memory(i2))
				break;
			/* v = v ...: anything between that may change v keeps the
			 * old value read first; a call leaves a plain store, whose
			 * join appends at run time when v still holds that value */
			bool may_change = false;
			// Looks between the first read of v and the join. In v = v (v = "x") the inner store
			// has its own Op_push_lhs for v, so the statement keeps its full form. A call only
			// sets may_change; the scan then goes on and the Op_push_lhs case turns the store into
			// Op_store_var.
			for (Instruction *ip = first->next; ip != i1; ip = ip->next) {
				if (ip->opcode == Op_push_lhs && memory(ip) == memory(i2))
					return list_append(exp, bcalloc(Op_pop, 1, 0));
				if (ip->opcode == Op_func_call || ip->opcode == Op_indirect_func_call)
					may_change = true;
			}
			if (may_change)
				break;
			exp->next = first->next;
			bcfree(first);
			// One operand has been taken away with the first push. v = v "x" goes from 2 to 1, so
			// there is nothing left to join and the instruction becomes a no-op; v = v a b goes
			// from 3 to 2 and still joins a and b before the append.
			if (--expr_count(i1) == 1) {
				i1->opcode = Op_no_op;
				clear_operands(i1);
			}
			i2->opcode = Op_assign_concat;
			do_reference(i2) = 0;
			// i2 becomes the end of the list, so its link to the freed Op_assign has to go.
			i2->next = nullptr;
			bcfree(last);
			list_last(exp) = i2;
			return exp;
		}
		case Op_field_spec_lhs:
			if (i2->opcode == Op_assign && i2->next == last && last->opcode == Op_field_assign) {
				i1->opcode = Op_store_field;
				// The operands include the pointer to the Op_field_assign that is freed just
				// below, so they are cleared before it goes.
				clear_operands(i1);
				i1->next = nullptr;
				bcfree(i2);
				bcfree(last);
				list_last(exp) = i1;
				return exp;
			}
			break;
		case Op_push_lhs:
			if (i2 == last && i2->opcode == Op_assign) {
				i1->opcode = Op_store_var;
				// A null initval means the value to store comes from the stack.
				initval(i1) = nullptr;
				i1->next = nullptr;
				bcfree(i2);
				list_last(exp) = i1;
				Instruction *first = exp->next;
				// When the constant push is the whole right side, it is folded into the store: x =
				// 5 becomes one Op_store_var with initval 5. In a = b = 5 the push is not directly
				// before the store, so it stays. Constants flagged INTLSTR keep their push as
				// well.
				if (first->opcode == Op_push_i && first->next == i1
				    && (memory(first)->flags & INTLSTR) == 0) {
					initval(i1) = memory(first);
					bcfree(first);
					exp->next = i1;
				}
				return exp;
			}
			break;
		default:
			break;
		}
	}
	return list_append(exp, bcalloc(Op_pop, 1, 0));
}

/* ------------------------------------------------------------------ */
/* Operators                                                           */

Instruction *mk_binary(Instruction *l, Instruction *r, Instruction *op)
{
	// Only a right operand that is exactly one constant push can be folded. a + 1 becomes Op_push
	// a and the constant form of plus holding 1; a + b keeps both pushes.
	Instruction *ip = r->next;
	if (ip == list_last(r) && ip->opcode == Op_push_i) {
		switch (op->opcode) {
		case Op_exp:
		case Op_times:
		case Op_quotient:
		case Op_mod:
		case Op_plus:
		case Op_minus:
			// This depends on the opcode order: each of the six operators above must be followed
			// at once by its constant form.
			op->opcode++;	/* the constant form follows each operator */
			// The constant's node moves to the operator, and only the push instruction and its
			// header are given back.
			memory(op) = memory(ip);
			bcfree(ip);
			bcfree(r);
			return list_append(l, op);
		default:
			break;
		}
	}
	return list_append(list_merge(l, r), op);
}

/* A chain of one operator shares one final instruction; chain_prev links
 * each operator to the one before it (the first to itself) and the final
 * to the last operator. */
Instruction *mk_boolean(Instruction *left, Instruction *right, Instruction *op)
{
	const int opc = op->opcode;
	const int final_opc = opc == Op_and ? Op_and_final : Op_or_final;

	(void) add_lint(right, LINT_assign_in_cond);

	// A left side that ends in the final of the same operator is a chain to extend. With a
	// different operator, as in a && b || c, the left side is an ordinary operand and a new chain
	// begins.
	Instruction *tp = list_last(left);
	if (tp->opcode != final_opc) {
		Instruction *fin = bcalloc(final_opc, 1, 0);
		(void) list_append(right, fin);
		(void) add_lint(left, LINT_assign_in_cond);
		(void) list_append(left, op);
		target_jmp(op) = fin;
		chain_prev(op) = op;
		chain_prev(fin) = op;
		return list_merge(left, right);
	}

	/* left is a chain ending in its final tp: op is the new final */
	op->opcode = final_opc;
	target_jmp(op) = nullptr;
	chain_prev(op) = tp;
	(void) list_append(right, op);
	tp->opcode = opc;
	target_jmp(tp) = op;
	// Earlier operators still point at the old final, so each is redirected to the new one. The
	// walk goes backwards through chain_prev and ends at the first operator, which links to
	// itself.
	for (Instruction *lp = chain_prev(tp); lp != nullptr; lp = chain_prev(lp)) {
		target_jmp(lp) = op;
		if (chain_prev(lp) == lp)
			break;
	}
	return list_merge(left, right);
}

static Instruction *exec_count_instr()
{
	return bcalloc(Op_exec_count, 1, 0);
}

Instruction *mk_condition(Instruction *cond, Instruction *ifp, Instruction *thenp,
			  Instruction *elsep, Instruction *elsepart)
{
	// The result is laid out as condition, Op_jmp_false, then part, Op_jmp, else part, closing
	// no-op. The pretty-printer additionally needs the keyword instructions and execution
	// counters; without it the keywords are freed.
	const bool pp = do_pretty_print();

	if (elsepart != nullptr) {
		Instruction *tail = list_last(elsepart);
		// Both branches leave through one no-op at the end. An else part that already ends in one,
		// such as a nested if, lends its own.
		if (tail->opcode != Op_no_op) {
			tail = bcalloc(Op_no_op, 1, 0);
			(void) list_append(elsepart, tail);
		}
		if (elsep != nullptr) {
			if (pp) {
				else_end(elsep) = tail;
				(void) list_prepend(elsepart, elsep);
				(void) list_prepend(elsepart, exec_count_instr());
			} else
				bcfree(elsep);
		}
	} else {
		elsepart = list_create(bcalloc(Op_no_op, 1, 0));
		if (elsep != nullptr) {
			if (pp)
				(void) list_prepend(elsepart, elsep);
			else
				bcfree(elsep);
		}
	}

	Instruction *jmp = bcalloc(Op_jmp, 1, 0);
	target_jmp(jmp) = list_last(elsepart);
	(void) list_prepend(elsepart, jmp);

	(void) add_lint(cond, LINT_assign_in_cond);
	Instruction *jf = bcalloc(Op_jmp_false, 1, 0);
	// Read after the Op_jmp was put in front, so it names the first instruction of the else part:
	// its counter when pretty-printing, or just the closing no-op when there is no else.
	target_jmp(jf) = jmp->next;
	(void) list_append(cond, jf);

	Instruction *ip = cond;
	if (ifp != nullptr) {
		if (pp) {
			Instruction *ec = exec_count_instr();
			(void) list_prepend(ip, ifp);
			(void) list_append(ip, ec);
			// These links give a reader of the if keyword the start and the end of the then part.
			then_count(ifp) = ec;
			then_jmp(ifp) = jmp;
		} else
			bcfree(ifp);
	}

	if (thenp != nullptr)
		ip = list_merge(ip, thenp);
	return list_merge(ip, elsepart);
}

Instruction *mk_for_loop(Instruction *forp, Instruction *init, Instruction *cond,
			 Instruction *incr, Instruction *body)
{
	// The loop is laid out as init, condition, Op_jmp_false to end, body, increment, Op_jmp back
	// to the condition, end. A loop without init or increment passes null for them.
	Instruction *end = bcalloc(Op_no_op, 1, 0);
	Instruction *cond_start;
	Instruction *ip;

	if (cond != nullptr) {
		(void) add_lint(cond, LINT_assign_in_cond);
		// The first instruction is saved here because merging into init frees the header of cond.
		cond_start = cond->next;
		Instruction *jf = bcalloc(Op_jmp_false, 1, 0);
		target_jmp(jf) = end;
		(void) list_append(cond, jf);
		ip = cond;
	} else {
		// Without a condition the backward jump still needs a place to land that does not run init
		// again.
		cond_start = bcalloc(Op_no_op, 1, 0);
		ip = list_create(cond_start);
	}

	if (init != nullptr)
		ip = list_merge(init, ip);

	if (do_pretty_print()) {
		// The counter stands after the condition test, so it counts passes through the body rather
		// than tests.
		Instruction *ec = exec_count_instr();
		(void) list_append(ip, ec);
		if (forp != nullptr) {
			for_cond(forp) = cond_start;
			for_body_count(forp) = ec;
		}
	}

	if (body != nullptr)
		ip = list_merge(ip, body);

	Instruction *jmp = bcalloc(Op_jmp, 1, 0);
	target_jmp(jmp) = cond_start;
	// continue goes to the increment, or to the backward jump when there is none. It is read
	// before the merge, which frees the header of incr.
	Instruction *cont = incr != nullptr ? incr->next : jmp;
	if (incr != nullptr)
		ip = list_merge(ip, incr);
	(void) list_append(ip, jmp);
	(void) list_append(ip, end);

	(void) fix_break_continue(ip, end, cont);

	if (forp != nullptr) {
		if (do_pretty_print()) {
			loop_continue(forp) = cont;
			loop_break(forp) = end;
			(void) list_prepend(ip, forp);
		} else
			bcfree(forp);
	}
	return ip;
}

/* the assign-context instruction for a target that built-ins or getline
 * store into, or NULL */
static Instruction *assign_context(Instruction *tp, int ctxt)
{
	// Expects tp already in its left-hand form. ctxt records the opcode doing the store, where
	// mk_assignment leaves 0. A plain variable without a hook needs no follow-up and gives null.
	Instruction *asgn = nullptr;
	if (has_assign_hook(tp)) {
		asgn = bcalloc(Op_var_assign, 1, 0);
		assign_ctxt(asgn) = ctxt;
		assign_var(asgn) = memory(tp)->assign_hook;
	} else if (tp->opcode == Op_field_spec_lhs) {
		asgn = bcalloc(Op_field_assign, 1, 0);
		assign_ctxt(asgn) = ctxt;
		assign_var(asgn) = nullptr;
		target_assign(tp) = asgn;
	} else if (tp->opcode == Op_subscript_lhs) {
		asgn = bcalloc(Op_subscript_assign, 1, 0);
		assign_ctxt(asgn) = ctxt;
	}
	return asgn;
}

Instruction *mk_getline(Instruction *op, Instruction *var, Instruction *redir, int redirtype)
{
	if (redir == nullptr) {
		// Plain getline needs a second cell for the two file-change targets, so the keyword's
		// instruction is replaced by a two-cell one. Its line is saved before it is freed.
		int sline = op->line;
		bcfree(op);
		op = bcalloc(Op_K_getline, 2, sline);
		target_beginfile(op + 1) = ip_beginfile;
		target_endfile(op + 1) = ip_endfile;
	}

	Instruction *asgn = nullptr;
	long into = var != nullptr;
	if (var != nullptr) {
		Instruction *tp = make_assignable(list_last(var));
		if (tp == nullptr)
			cant_happen_at("awkgram", __LINE__);
		// This must come before the opcode change below: assign_context recognises an element by
		// Op_subscript_lhs and would return null for Op_sub_array.
		asgn = assign_context(tp, op->opcode);
		if (redir == nullptr && tp->opcode == Op_subscript_lhs) {
			tp->opcode = Op_sub_array;	/* the element is found after the read */
			into = GETLINE_INTO_ELEMENT;
		}
	}

	Instruction *ip;
	if (redir != nullptr) {
		ip = var != nullptr ? list_merge(redir, var) : redir;
		(void) list_append(ip, op);
	} else if (var != nullptr)
		ip = list_append(var, op);
	else
		ip = list_create(op);

	// 0 means no variable, 1 a variable or field, and GETLINE_INTO_ELEMENT an array element read
	// without redirection.
	into_var(op) = into;
	redir_type(op) = redir != nullptr ? redirtype : 0;
	if (asgn != nullptr)
		(void) list_append(ip, asgn);
	return ip;
}

/* ------------------------------------------------------------------ */
/* Rules                                                               */

Instruction *append_rule(Instruction *pattern, Instruction *action)
{
	const bool pp = do_pretty_print();
	Instruction *rp, *ip;

	check_stray_jumps(action);

	// For the special rules, pattern is not an expression but the three-cell rule instruction
	// itself, already made by the caller.
	if (rule != Rule) {
		rp = pattern;
		if (pp)
			(void) list_append(action, bcalloc(Op_no_op, 1, 0));
		// The bounds are taken before rp is put in front, so they cover the action and not the
		// rule instruction.
		firsti(rp + 1) = action->next;
		lasti(rp + 1) = list_last(action);
		(rp + 2)->line = rp->line;
		first_line(rp + 2) = rp->line;
		last_line(rp + 2) = lastline;
		ip = list_prepend(action, rp);
	} else {
		rp = bcalloc(Op_rule, 3, 0);
		in_rule(rp) = Rule;
		source_file(rp) = source;
		// The rule ends in this no-op; a pattern that is false jumps to it and so skips the
		// action.
		Instruction *tp = bcalloc(Op_no_op, 1, 0);
		int fl, ll;

		if (pattern != nullptr) {
			Instruction *jf = bcalloc(Op_jmp_false, 1, 0);
			target_jmp(jf) = tp;
			(void) list_append(pattern, jf);
			// The rule's first line is the lowest one in the pattern. Without an action its last
			// line also comes from the pattern; otherwise it is lastline.
			fl = find_line(pattern, 0);
			if (action == nullptr) {
				ll = find_line(pattern, 1);
				// A pattern without an action prints the record.
				action = list_create(bcalloc(Op_K_print_rec, 1, 0));
				if (pp)
					(void) list_prepend(action, exec_count_instr());
			} else
				ll = lastline;
			if (pp) {
				(void) list_prepend(pattern, exec_count_instr());
				(void) list_prepend(action, exec_count_instr());
			}
			firsti(rp + 1) = action->next;
			lasti(rp + 1) = tp;
			(void) list_append(action, tp);
			ip = list_merge(pattern, action);
		} else {
			if (pp)
				(void) list_prepend(action, exec_count_instr());
			firsti(rp + 1) = action->next;
			lasti(rp + 1) = tp;
			(void) list_append(action, tp);
			fl = firstline;
			ll = lastline;
			ip = action;
		}
		(void) list_prepend(ip, rp);
		rp->line = fl;
		(rp + 2)->line = fl;
		first_line(rp + 2) = fl;
		last_line(rp + 2) = ll;
	}

	(void) list_append(rule_list, rp + 1);
	// Rules of one kind are joined in source order into a single block. The second cell, rp + 1,
	// is linked into rule_list separately, using its own next field and not that of rp.
	if (rule_block[rule] == nullptr)
		rule_block[rule] = ip;
	else
		(void) list_merge(rule_block[rule], ip);
	return rule_block[rule];
}

int find_line(Instruction *l, int which)
{
	int lineno = 0;
	for (Instruction *ip = l->next; ip != nullptr; ip = ip->next) {
		if (which == 0) {
			if (ip->line > 0 && (lineno == 0 || ip->line < lineno))
				lineno = ip->line;
		} else if (ip->line > lineno)
			lineno = ip->line;
		if (ip == list_last(l))
			break;
	}
	return lineno;
}

/* ------------------------------------------------------------------ */
/* Run-time lint checks                                                */

/* the instruction before the last of l, or NULL */
static Instruction *before_last(Instruction *l)
{
	// Lists are linked forwards only, so this walks from the start. A list of one instruction
	// gives null.
	Instruction *prev = nullptr;
	for (Instruction *ip = l->next; ip != nullptr && ip != list_last(l); ip = ip->next)
		prev = ip;
	return prev;
}

static Instruction *lint_instr(long type)
{
	Instruction *ip = bcalloc(Op_lint, 1, 0);
	lint_type(ip) = type;
	return ip;
}

Instruction *add_lint(Instruction *list, int linttype)
{
	if (list == nullptr)
		return list;

	Instruction *ip;
	switch (linttype) {
	case LINT_assign_in_cond:
		ip = list_last(list);
		// The store's follow-up hides the assignment, so the check looks one instruction further
		// back: a condition $1 = x ends in Op_assign, Op_field_assign.
		if (ip->opcode == Op_var_assign || ip->opcode == Op_field_assign)
			ip = before_last(list);
		if (ip != nullptr && (ip->opcode == Op_assign || ip->opcode == Op_assign_concat))
			(void) list_append(list, lint_instr(LINT_assign_in_cond));
		break;
	case LINT_no_effect:
		// Only an expression statement that still ends in its Op_pop, with something before it, is
		// of interest; the rewritten stores have none.
		if (list_last(list)->opcode != Op_pop || list->next == list_last(list))
			break;
		ip = before_last(list);
		if (ip == nullptr)
			break;
		if (do_lint() && isnoeffect(ip->opcode))
			lintwarn_ln(ip->line, "%s", "statement may have no effect");
		// A bare variable as a statement gets an Op_lint after the pop, so the check is made when
		// the program runs.
		if (ip->opcode == Op_push)
			(void) list_append(list, lint_instr(LINT_no_effect));
		break;
	default:
		break;
	}
	return list;
}

bool isnoeffect(int opcode)
{
	// A range test on opcode numbers: an opcode placed between Op_times and Op_concat is counted
	// as having no effect.
	if (opcode >= Op_times && opcode <= Op_concat)
		return true;
	switch (opcode) {
	case Op_subscript:
	case Op_unary_minus:
	case Op_field_spec:
	case Op_not:
	case Op_and_final:
	case Op_or_final:
	case Op_equal:
	case Op_notequal:
	case Op_less:
	case Op_greater:
	case Op_leq:
	case Op_geq:
	case Op_match:
	case Op_match_rec:
	case Op_nomatch:
	case Op_in_array:
		return true;
	default:
		return false;
	}
}

/* ------------------------------------------------------------------ */
/* Regexp operands                                                     */

Node *make_regnode(int type, Node *exp)
{
	Node *n = getnode();
	std::memset(n, 0, sizeof(Node));
	n->type = static_cast<NodeType>(type);
	n->recompile_count = 1;

	// Only a constant regexp is compiled here and takes over exp. On failure the node is freed and
	// null returned, while exp is left to the caller. A dynamic one starts with no pattern, and
	// exp is not looked at.
	if (type == Node_regex) {
		n->compiled = make_regexp(exp->stptr, exp->stlength, false, true, false);
		if (n->compiled == nullptr) {
			freenode(n);
			return nullptr;
		}
		n->regex_expr = exp;
		n->regex_flags = REGEX_CONSTANT;
	}
	return n;
}

/* arg is one expression of a chain; a new push keeps its link */
Node *mk_rexp(Instruction *arg)
{
	Instruction *ip = arg->next;
	// A regexp constant standing alone was built as a match against the record. As an operand it
	// must be the regexp itself, so the same instruction is turned into a push of it.
	if (ip == list_last(arg) && ip->opcode == Op_match_rec) {
		ip->opcode = Op_push_re;
		return memory(ip);
	}
	Instruction *re = bcalloc(Op_push_re, 1, 0);
	memory(re) = make_regnode(Node_dynregex, nullptr);
	// The new push takes over the link to the next header. If arg was the last expression, the
	// outer header's last is now out of date until fix_list_last is called.
	re->next = list_last(arg)->next;
	list_last(arg)->next = re;
	list_last(arg) = re;
	return memory(re);
}

/* ------------------------------------------------------------------ */
/* Built-in calls                                                      */

/* expression n (0-based) of a chain */
static Instruction *nth_expression(Instruction *list, int n)
{
	Instruction *e = list->next;
	while (n-- > 0 && e != nullptr)
		e = next_expression(list, e);
	return e;
}

/* after an expression of the chain changed its last instruction */
static void fix_list_last(Instruction *list)
{
	// Follows the links from header to header without using the outer last, which is the value
	// being repaired.
	Instruction *e = list->next;
	for (;;) {
		Instruction *following = list_last(e)->next;
		if (following == nullptr || following->opcode != Op_list)
			break;
		e = following;
	}
	list_last(list) = list_last(e);
}

static Instruction *field0_list()
{
	Instruction *ip = bcalloc(Op_push_i, 1, 0);
	memory(ip) = make_number(0.0);
	Instruction *l = list_create(ip);
	return list_append(l, bcalloc(Op_field_spec, 1, 0));
}

static void push_to_array(Instruction *e)
{
	// A bare variable is the case handled here; an expression ending in anything else is left
	// unchanged.
	if (e != nullptr && list_last(e)->opcode == Op_push)
		list_last(e)->opcode = Op_push_array;
}

static void push_to_arg(Instruction *e)
{
	if (e != nullptr && e->next == list_last(e) && e->next->opcode == Op_push)
		e->next->opcode = Op_push_arg;
}

/* a string constant pushed last by e, or NULL */
static Node *string_constant(Instruction *e)
{
	Instruction *ip = list_last(e);
	if (ip->opcode == Op_push_i && (memory(ip)->flags & STRCUR) != 0)
		return memory(ip);
	return nullptr;
}

// Turns a built-in's name and argument chain into a call. Arguments are first adapted to what the
// built-in expects, while they can still be told apart, then flattened by count_expressions with r
// placed behind them. Null is returned after some reported errors, so callers must check for it.
Instruction *snode(Instruction *subn, Instruction *r)
{
	static bool warned_match = false;
	static bool warned_close = false;

	const long row = keyword_row(r);
	const KeywordEntry &kw = tokentab[row];
	const char *name = kw.name;

	int nexp = 0;
	if (subn != nullptr)
		for (Instruction *e = subn->next; e != nullptr; e = next_expression(subn, e))
			nexp++;

	const uint32_t mask = kw.flags & KW_ARGCOUNT_MASK;
	// Bit n of the mask allows n arguments, and a zero mask skips the check. With mask 6, bits 1
	// and 2 are set: two arguments pass, but 6 >> 3 is 0, so three are refused. More than 7 is
	// refused whatever the bits say.
	if (mask != 0 && (nexp > 7 || ((mask >> nexp) & 1) == 0)) {
		yyerror(_("%d is invalid as number of arguments for %s"), nexp, name);
		return nullptr;
	}

	if (r->opcode == Op_sub_builtin) {
		long flags = 0;
		(void) mk_rexp(subn->next);
		if (std::strcmp(name, "gensub") == 0) {
			flags |= GENSUB;
			// The target is optional and defaults to $0. gensub does not store into it, so it
			// needs no assignable target and goes on to the common ending.
			if (nexp == 3) {
				subn = mk_expression_list(subn, field0_list());
				nexp++;
			}
			fix_list_last(subn);
			sub_flags(r) = flags;
		} else {
			if (std::strcmp(name, "gsub") == 0)
				flags |= GSUB;
			// sub(/a/, "b") becomes Op_push_re, Op_push_i "b", Op_push_i 0, Op_field_spec_lhs, the
			// call with 3 arguments, and Op_field_assign.
			if (nexp == 2) {
				subn = mk_expression_list(subn, field0_list());
				nexp++;
			}
			fix_list_last(subn);
			Instruction *target = nth_expression(subn, 2);
			Instruction *tp = list_last(target);
			// A constant is accepted as target although nothing can be stored back; LITERAL tells
			// the call so.
			if (tp->opcode == Op_push_i) {
				flags |= LITERAL;
				if (do_lint()) {
					set_loc(__FILE__, __LINE__);
					lintfunc(_("%s: string literal as last arg of substitute has no effect"), name);
				}
			} else if (make_assignable(tp) != nullptr) {
				// The substitution edits the old text, so the target's current value is needed as
				// well as its place.
				do_reference(tp) = 1;
			} else {
				yyerror(_("%s third parameter is not a changeable object"), name);
			}
			sub_flags(r) = flags;
			int n = count_expressions(&subn, false);
			arg_count(r) = n;
			Instruction *ip = list_append(subn, r);
			// tp is still valid after flattening, which frees only headers. The follow-up goes
			// behind the call because it must run after the store.
			Instruction *asgn = assign_context(tp, Op_sub_builtin);
			if (asgn != nullptr)
				(void) list_append(ip, asgn);
			return ip;
		}
	} else {
		// builtin_handlers is indexed by the same row as tokentab, so the two tables must keep the
		// same order.
		builtin(r) = builtin_handlers[row];

		if (std::strcmp(name, "length") == 0) {
			if (nexp == 0) {
				Instruction *ip = field0_list();
				arg_count(r) = 1;
				return list_append(ip, r);
			}
			// A bare variable may turn out to be an array, so it is passed as an argument and not
			// read as a value.
			push_to_arg(subn->next);
		} else if (std::strcmp(name, "isarray") == 0) {
			push_to_arg(subn->next);
		} else if (std::strcmp(name, "match") == 0) {
			(void) mk_rexp(nth_expression(subn, 1));
			if (nexp == 3) {
				if (do_lint() && !warned_match) {
					warned_match = true;
					set_loc(__FILE__, __LINE__);
					lintfunc(_("match: third argument is a vesk extension"));
				}
				if (do_traditional()) {
					yyerror(_("match: third argument is a vesk extension"));
					return nullptr;
				}
				push_to_array(nth_expression(subn, 2));
			}
			// The regexp push may have become the last instruction of the whole chain.
			fix_list_last(subn);
		} else if (std::strcmp(name, "split") == 0 || std::strcmp(name, "patsplit") == 0) {
			const bool is_split = name[0] == 's';
			push_to_array(nth_expression(subn, 1));
			bool dflt = false;
			// Without a separator, split uses the variable FS and patsplit FPAT. The variable
			// itself is pushed, so its value at the time of the call counts.
			if (nexp == 2) {
				Instruction *ip = bcalloc(Op_push, 1, 0);
				memory(ip) = is_split ? FS_node : FPAT_node;
				subn = mk_expression_list(subn, list_create(ip));
				nexp++;
				dflt = true;
			}
			Node *re = mk_rexp(nth_expression(subn, 2));
			// Set only when the argument was left out; an explicit split(s, a, FS) does not get
			// the flag.
			if (dflt && is_split)
				re->regex_flags |= REGEX_DEFAULT_FS;
			if (nexp == 4)
				push_to_array(nth_expression(subn, 3));
			fix_list_last(subn);
		} else if (std::strcmp(name, "close") == 0) {
			if (nexp == 2) {
				if (do_lint() && !warned_close) {
					warned_close = true;
					set_loc(__FILE__, __LINE__);
					lintfunc(_("close: second argument is a vesk extension"));
				}
				if (do_traditional()) {
					yyerror(_("close: second argument is a vesk extension"));
					return nullptr;
				}
			}
		} else if (std::strcmp(name, "dcgettext") == 0) {
			if ((do_flags & MODE_GEN_POT) != 0) {
				// Only a string constant can go into the template; a computed message is skipped
				// without notice.
				Node *s = string_constant(subn->next);
				if (s != nullptr) {
					if ((s->flags & INTLSTR) != 0)
						warning(_("use of dcgettext(_\"...\") is incorrect: remove leading underscore"));
					else
						dumpintlstr(s->stptr, s->stlength);
				}
			}
		} else if (std::strcmp(name, "dcngettext") == 0) {
			if ((do_flags & MODE_GEN_POT) != 0) {
				Node *s1 = string_constant(subn->next);
				Node *s2 = string_constant(nth_expression(subn, 1));
				if (s1 != nullptr && s2 != nullptr) {
					if (((s1->flags | s2->flags) & INTLSTR) != 0)
						warning(_("use of dcngettext(_\"...\") is incorrect: remove leading underscore"));
					else
						dumpintlstr2(s1->stptr, s1->stlength, s2->stptr, s2->stlength);
				}
			}
		} else if (std::strcmp(name, "asort") == 0 || std::strcmp(name, "asorti") == 0) {
			push_to_array(subn->next);
			if (nexp >= 2)
				push_to_array(nth_expression(subn, 1));
		} else if (std::strcmp(name, "index") == 0) {
			Instruction *e = nth_expression(subn, 1);
			// The constant would be evaluated as a match against the record and not as text to
			// look for.
			if (e != nullptr && list_last(e)->opcode == Op_match_rec)
				fatal(_("index: regexp constant as second argument is not allowed"));
		}
	}

	// A call without arguments has no list to extend, so the call itself becomes the list.
	if (subn == nullptr) {
		arg_count(r) = 0;
		return list_create(r);
	}
	int n = count_expressions(&subn, false);
	arg_count(r) = n;
	return list_append(subn, r);
}

/* ------------------------------------------------------------------ */
/* Message template (--gen-pot)                                        */

static void pot_position()
{
	// Without a source name the entry is still written, only without its position line.
	if (source == nullptr)
		return;
	const char *cp = source;
	// Removes each leading "./", so "././lib.awk" is shown as "lib.awk".
	while (cp[0] == '.' && cp[1] == '/')
		cp += 2;
	std::printf("#: %s:%d\n", cp, sourceline);
}

void dumpintlstr(const char *str, size_t len)
{
	// Writes one entry with an empty translation; the blank line at the end separates it from the
	// next.
	pot_position();
	std::printf("msgid ");
	pp_string_fp(std::fprintf, stdout, str, len, '"', true);
	std::putc('\n', stdout);
	std::printf("msgstr \"\"\n\n");
	std::fflush(stdout);
}

void dumpintlstr2(const char *str1, size_t len1, const char *str2, size_t len2)
{
	pot_position();
	std::printf("msgid ");
	pp_string_fp(std::fprintf, stdout, str1, len1, '"', true);
	std::putc('\n', stdout);
	std::printf("msgid_plural ");
	pp_string_fp(std::fprintf, stdout, str2, len2, '"', true);
	std::putc('\n', stdout);
	// A plural entry has two empty translations, one for each of the two forms given.
	std::printf("msgstr[0] \"\"\nmsgstr[1] \"\"\n\n");
	std::fflush(stdout);
}

} // namespace vesk
