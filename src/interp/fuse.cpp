// The fusing pass: before the plain loop first runs, the first record of
// each common run becomes the fused opcode that does the whole run (the
// table VESK_FUSED_OPCODES in awk.h lists them with their shapes).
#include "awk.h"
#include "interp/interp.h"
#include "interp/loop.h"

namespace vesk {

/* messages name the first record's line: every record of the run has it or none */
static bool one_line(Instruction *first, Instruction *last)
{
	for (Instruction *p = first->next;; p = p->next) {
		if (p->line != 0 && p->line != first->line)
			return false;
		if (p == last)
			return true;
	}
}

/* A jump from pc to target needs no line set: target names none, or the
   one pc's dispatch has set already */
static bool on_line_set(const Instruction *pc, const Instruction *target)
{
	return target->line <= 0 || (pc->line > 0 && target->line == pc->line);
}

/* $k handed to length, toupper, tolower, or to index or substr with
   constants for the other arguments: the Op_builtin record, or nullptr */
static Instruction *field_builtin_run(Instruction *pc)
{
	Instruction *fs = pc->next;
	if (!plain_constant(pc) || base_of(fs->opcode) != Op_field_spec)
		return nullptr;
	Instruction *q = fs->next;
	long consts = 0;
	for (; q != nullptr && base_of(q->opcode) == Op_push_i && consts < 2; q = q->next, consts++)
		if ((memory(q)->flags & INTLSTR) != 0)
			return nullptr;
	if (q == nullptr || base_of(q->opcode) != Op_builtin || arg_count(q) != consts + 1)
		return nullptr;
	BuiltinFn f = builtin(q);
	bool fits = ((f == do_length || f == do_toupper || f == do_tolower) && consts == 0) ||
		    (f == do_index && consts == 1) || (f == do_substr && consts >= 1);
	return fits && one_line(pc, q) ? q : nullptr;
}

/* length($k) or index($k, c) of the run at pc ending at bi, then another
   such run on the same line and a + or - joining the two */
static bool pair_run(Instruction *pc, Instruction *bi)
{
	auto counts = [](Instruction *b) { return builtin(b) == do_length || builtin(b) == do_index; };
	Instruction *nx = bi->next;
	Instruction *bi2 = nx != nullptr && nx->line == pc->line ? field_builtin_run(nx) : nullptr;
	if (bi2 == nullptr || !counts(bi) || !counts(bi2) || bi2->next == nullptr)
		return false;
	int op = base_of(bi2->next->opcode);
	return op == Op_plus || op == Op_minus;
}

/* A text constant that compares by its bytes */
static bool text_constant(const Instruction *p)
{
	if (p == nullptr || base_of(p->opcode) != Op_push_i)
		return false;
	const Node *m = memory(const_cast<Instruction *>(p));
	return m->type == Node_val && (m->flags & (MALLOC | NUMBER | STRCUR | INTLSTR)) == (MALLOC | STRCUR);
}

/* Whether n, after a comparison, decides a jump or is the first operand
   of && or || */
static bool takes_truth(const Instruction *n)
{
	return is_cond_jump(n) || (n != nullptr && (n->opcode == Op_and || n->opcode == Op_or));
}

/* substr(s, v, c) or substr(s, v), the pushes of s ending at at: v a
   variable or a number constant, c a number constant, then the call. The
   run's last record: what takes the piece when the run does that too (a
   plain store; index(w, piece) and the jump it decides; a comparison with
   a text constant deciding a jump or && / ||), else the call; nullptr for
   any other shape */
static Instruction *substr_run_end(Instruction *pc, Instruction *at)
{
	Instruction *v = at->next;
	if (v == nullptr || (base_of(v->opcode) != Op_push && !plain_constant(v)))
		return nullptr;
	Instruction *bi = v->next;
	long args = 2;
	if (plain_constant(bi)) {
		bi = bi->next;
		args = 3;
	}
	if (bi == nullptr || base_of(bi->opcode) != Op_builtin || builtin(bi) != do_substr || arg_count(bi) != args ||
	    !one_line(pc, bi))
		return nullptr;
	Instruction *nx = bi->next;
	Instruction *end = nullptr;
	if (nx == nullptr)
		return bi;
	if (nx->opcode == Op_store_var && initval(nx) == nullptr)
		end = nx;
	else if (base_of(nx->opcode) == Op_builtin && builtin(nx) == do_index && arg_count(nx) == 2)
		end = is_cond_jump(nx->next) ? nx->next : nx;
	else if (text_constant(nx) && nx->next != nullptr &&
		 (base_of(nx->next->opcode) == Op_equal || base_of(nx->next->opcode) == Op_notequal) &&
		 takes_truth(nx->next->next))
		end = nx->next->next;
	return end != nullptr && one_line(pc, end) ? end : bi;
}

/* v op length(w) or v op length($k) deciding a jump, or the first operand
   of && or ||: the record that takes the truth, else nullptr */
static Instruction *length_test(Instruction *pc)
{
	Instruction *n1 = pc->next;
	Instruction *lb = nullptr;
	if (base_of(n1->opcode) == Op_push_arg)
		lb = n1->next;
	else if (plain_constant(n1) && n1->next != nullptr && base_of(n1->next->opcode) == Op_field_spec)
		lb = n1->next->next;
	if (lb == nullptr || base_of(lb->opcode) != Op_builtin || builtin(lb) != do_length || arg_count(lb) != 1 ||
	    !is_compare(lb->next) || !takes_truth(lb->next->next) || !one_line(pc, lb->next->next))
		return nullptr;
	return lb->next->next;
}

/* s op= (the value below) as a statement at t, on one line */
static bool sink_stmt(Instruction *t)
{
	Instruction *pop = op_assign_stmt(t);
	return pop != nullptr && one_line(t, pop);
}

/* A number a fused run makes is taken at t, after a + or - or none, by
   s op= as a statement: the run may add it to s itself (take_number) */
static bool sinks(Instruction *t)
{
	if (t != nullptr && (base_of(t->opcode) == Op_plus || base_of(t->opcode) == Op_minus))
		t = t->next;
	return sink_stmt(t);
}

/* what takes the sum of the pair whose first run ends at bi */
static Instruction *pair_taker(Instruction *bi)
{
	return field_builtin_run(bi->next)->next->next;
}

/* c, a number constant, compared with the value below to decide a jump:
   the record of the jump, else nullptr */
static Instruction *number_test(Instruction *c)
{
	if (!plain_constant(c) || !is_compare(c->next) || !is_cond_jump(c->next->next))
		return nullptr;
	return c->next->next;
}

/* g, a getline into a variable, has its value compared with a number
   constant to decide a jump: the record of the jump, else nullptr */
static Instruction *getline_test(Instruction *g)
{
	return into_var(g) != 0 ? number_test(g->next) : nullptr;
}

/* pc pushes f for (getline v < f) op c deciding a jump: the jump, else
   nullptr */
static Instruction *getline_from_test(Instruction *pc)
{
	Instruction *lp = pc->next;
	Instruction *g = lp->next;
	if (base_of(lp->opcode) != Op_push_lhs || g == nullptr || base_of(g->opcode) != Op_K_getline_redir ||
	    redir_type(g) != redirect_input)
		return nullptr;
	Instruction *j = getline_test(g);
	return j != nullptr && one_line(pc, j) ? j : nullptr;
}

/* a[$v]++ (--, ++a[$v], --a[$v], +=, -=, *=) or a[tolower($v)]++ (toupper)
   as a statement, v a variable or a constant: its Op_subscript_lhs, or
   nullptr for anything else */
static Instruction *field_elem_stmt(Instruction *pc)
{
	Instruction *q = pc->next;
	if (fused_end(pc) != nullptr)
		return nullptr;
	if (base_of(q->opcode) != Op_push) {	/* a constant, its push fused or not */
		constexpr uint32_t mask = NUMCUR | NUMBER | MAYBE_NUM | INTIND | INTLSTR;
		const Node *c = memory(q);
		if (base_of(q->opcode) != Op_push_i ||
		    c->type != Node_val || (c->flags & mask) != (NUMCUR | NUMBER))
			return nullptr;
	}
	Instruction *f = q->next;
	if (f == nullptr || base_of(f->opcode) != Op_field_spec)
		return nullptr;
	Instruction *lp = f->next;
	if (lp != nullptr && base_of(lp->opcode) == Op_builtin && (builtin(lp) == do_tolower || builtin(lp) == do_toupper) &&
	    arg_count(lp) == 1)
		lp = lp->next;
	if (lp == nullptr || base_of(lp->opcode) != Op_subscript_lhs || element_statement(lp) == 0 ||
	    !one_line(pc, lp->next->next->next))
		return nullptr;
	return lp;
}

/* A call of sin, cos, int, sqrt, exp or log */
static bool is_math(Instruction *bi)
{
	BuiltinFn f = builtin(bi);
	return arg_count(bi) == 1 &&
	       (f == do_sin || f == do_cos || f == do_int || f == do_sqrt || f == do_exp || f == do_log);
}

static void fuse_run(Instruction *pc)
{
	Instruction *n1 = pc->next;
	if (n1 == nullptr)
		return;
	if (pc->opcode == Op_push_i) {
		Instruction *ret;
		if (Instruction *bi = field_builtin_run(pc)) {
			if (pair_run(pc, bi))
				pc->opcode = sinks(pair_taker(bi)) ? Op_field_pair_sink : Op_field_pair;
			else
				pc->opcode = sinks(bi->next) ? Op_field_builtin_sink : Op_field_builtin;
			fused_end(pc) = bi;
		} else if (plain_constant(pc) && base_of(n1->opcode) == Op_field_spec &&
			   (ret = substr_run_end(pc, n1)) != nullptr) {
			pc->opcode = Op_field_substr;	/* substr($k, v, c) */
			fused_end(pc) = ret;
		} else if (plain_constant(pc) && base_of(n1->opcode) == Op_field_spec && n1->next != nullptr &&
			   n1->next->opcode != Op_subscript && base_of(n1->next->opcode) != Op_subscript_lhs && one_line(pc, n1)) {
			/* $k; a field as a subscript keeps its own case */
			pc->opcode = sink_stmt(n1->next) ? Op_field_sink : Op_push_field;
		} else if (plain_constant(pc) && base_of(n1->opcode) == Op_push && fused_end(n1) == nullptr && n1->next != nullptr &&
			   n1->next->opcode >= Op_times && n1->next->opcode <= Op_exp && (base_of(n1->next->opcode) & 1) != 0 &&
			   one_line(pc, n1->next)) {
			pc->opcode = Op_const_arith;	/* c op v: a number constant, a variable, an operator */
		} else if ((memory(pc)->flags & INTLSTR) == 0 && getline_from_test(pc) != nullptr) {
			pc->opcode = Op_getline_from_const_jmp;	/* (getline v < "name") > 0 */
		} else if ((memory(pc)->flags & (MALLOC | INTLSTR)) == MALLOC && (ret = skip_trivial(n1)) != nullptr &&
			   ret->opcode == Op_K_return && (ret->line == 0 || ret->line == pc->line)) {
			pc->opcode = Op_const_return;	/* return "", as a function that ends returns */
			fused_end(pc) = ret;
		}
		return;
	}
	if (pc->opcode == Op_push_arg) {
		/* length(v) */
		if (base_of(n1->opcode) == Op_builtin && builtin(n1) == do_length && arg_count(n1) == 1 && one_line(pc, n1))
			pc->opcode = sinks(n1->next) ? Op_length_sink : Op_push_length;
		return;
	}
	if (pc->opcode == Op_push_lhs) {
		/* (getline v) > 0, (getline v < f) > 0 */
		Instruction *j;
		if (base_of(n1->opcode) == Op_K_getline && (j = getline_test(n1)) != nullptr && one_line(pc, j)) {
			pc->opcode = Op_getline_jmp;
			return;
		}
		if (base_of(n1->opcode) == Op_K_getline_redir && redir_type(n1) == redirect_input &&
		    (j = getline_test(n1)) != nullptr && one_line(pc, j)) {
			pc->opcode = Op_getline_redir_jmp;
			return;
		}
		/* v++ (v--, ++v, --v) ending a loop body: in place, then the jump */
		Instruction *pop = n1->next;
		if ((n1->opcode == Op_postincrement || n1->opcode == Op_preincrement || n1->opcode == Op_postdecrement ||
		     n1->opcode == Op_predecrement) &&
		    pop != nullptr && pop->opcode == Op_pop && pop->next != nullptr && pop->next->opcode == Op_jmp &&
		    one_line(pc, pop->next)) {
			bool up = n1->opcode == Op_postincrement || n1->opcode == Op_preincrement;
			Instruction *to = target_jmp(pop->next);
			/* the usual for loop: its test on the line of its step */
			if (on_line_set(pc, to))
				pc->opcode = up ? Op_bump_jmp_on_line : Op_drop_jmp_on_line;
			else
				pc->opcode = up ? Op_bump_jmp : Op_drop_jmp;
			bump_target(n1) = to;
		}
		else if ((pop = op_assign_stmt(pc)) != nullptr && one_line(pc, pop))
			pc->opcode = Op_sink_top;	/* s += the value below, as a statement */
		return;
	}
	if (pc->opcode == Op_push_array) {
		if (Instruction *lp = field_elem_stmt(pc)) {
			pc->opcode = Op_field_elem;
			fused_end(pc) = lp;
			return;
		}
		/* a[v] read, or a[v] = value as a statement */
		Instruction *n2 = n1->next;
		if (base_of(n1->opcode) != Op_push || fused_end(pc) != nullptr || n2 == nullptr || sub_count(n2) != 1)
			return;
		if (n2->opcode == Op_subscript && one_line(pc, n2)) {
			pc->opcode = Op_push_elem;
			Instruction *pop = op_assign_stmt(n2->next);	/* s += a[v] */
			if (pop != nullptr && one_line(pc, pop))
				fused_end(pc) = skip_trivial(pop->next);
			return;
		}
		Instruction *as = n2->next;
		if (base_of(n2->opcode) == Op_subscript_lhs && as != nullptr && as->opcode == Op_assign && as->next != nullptr &&
		    as->next->opcode == Op_subscript_assign && assign_ctxt(as->next) == 0 && as->next->next != nullptr &&
		    as->next->next->opcode == Op_pop && one_line(pc, as->next->next) &&
		    (fused_end(pc) = skip_trivial(as->next->next->next)) != nullptr)
			pc->opcode = Op_store_elem;
		return;
	}
	if (pc->opcode != Op_push || fused_end(pc) != nullptr)
		return;
	if (base_of(n1->opcode) == Op_builtin && is_math(n1) && one_line(pc, n1)) {
		pc->opcode = Op_push_math;	/* sin(v) */
		return;
	}
	Instruction *n2 = n1->next;
	Instruction *end = nullptr;
	int op = Op_illegal;
	if (getline_from_test(pc) != nullptr) {
		pc->opcode = Op_getline_from_jmp;	/* (getline v < f) > 0 */
		return;
	}
	if ((end = substr_run_end(pc, pc)) != nullptr) {
		pc->opcode = Op_substr_run;	/* substr(s, v, c) */
		fused_end(pc) = end;
		return;
	}
	if ((end = length_test(pc)) != nullptr) {
		pc->opcode = Op_cmp_length;	/* v <= length(s): the jump decided */
		fused_end(pc) = end;
		return;
	}
	if (base_of(n1->opcode) == Op_push_i && (memory(n1)->flags & (MALLOC | NUMBER | STRCUR | INTLSTR)) == (MALLOC | STRCUR) &&
	    n2 != nullptr && (base_of(n2->opcode) == Op_equal || base_of(n2->opcode) == Op_notequal) &&
	    (is_cond_jump(n2->next) || (n2->next != nullptr && (n2->next->opcode == Op_and || n2->next->opcode == Op_or))) &&
	    one_line(pc, n2->next)) {
		pc->opcode = Op_push_streq;	/* v == "text": the jump decided */
		fused_end(pc) = n2->next;
		return;
	}
	Instruction *w = n1->opcode == Op_var_update ? n2 : n1;	/* i <= NF: NF brought up to date */
	Instruction *wc = w != nullptr ? w->next : nullptr;
	if (w != nullptr && (base_of(w->opcode) == Op_push || (w == n1 && plain_constant(n1))) && is_compare(wc) &&
	    (is_cond_jump(wc->next) || (wc->next != nullptr && (wc->next->opcode == Op_and || wc->next->opcode == Op_or)))) {
		n2 = wc;
		/* v < w, v < 10: the jump decided; a constant's test has a form of its own */
		op = w == n1 && plain_constant(n1) && is_cond_jump(wc->next) ? Op_push_cmp_num : Op_push_cmp;
		end = n2->next;
	} else if (n1->opcode >= Op_times && n1->opcode <= Op_exp_i && (base_of(n1->opcode) & 1) == 0 &&
		   memory(n1)->type == Node_val && (memory(n1)->flags & NUMCUR) != 0) {
		op = Op_push_arith;	/* v op constant, then what takes it */
		end = n1;
		if (Instruction *pop = op_assign_stmt(n2))
			end = pop;
		else if (n2 != nullptr && n2->opcode == Op_store_var && initval(n2) == nullptr)
			end = n2;
		else if (plain_constant(n2) && is_compare(n2->next) && is_cond_jump(n2->next->next))
			end = n2->next->next;
	} else if (Instruction *pop = op_assign_stmt(n1)) {
		op = Op_push_sink;	/* w += v */
		end = pop;
	} else if (n1->opcode == Op_store_var && initval(n1) == nullptr) {
		op = Op_push_store;	/* w = v */
		end = n1;
	} else if (base_of(n1->opcode) == Op_push && n2 != nullptr && n2->opcode >= Op_times && n2->opcode <= Op_exp &&
		   (base_of(n2->opcode) & 1) != 0) {
		op = Op_push_arith2;	/* v op w, stored, joined to the value below or pushed */
		end = n2;
		Instruction *n3 = n2->next;
		if (n3 != nullptr && n3->opcode == Op_store_var && initval(n3) == nullptr)
			end = n3;
		else if (n3 != nullptr && n3->opcode >= Op_times && n3->opcode <= Op_exp && (base_of(n3->opcode) & 1) != 0)
			end = n3;
	} else if ((end = skip_trivial(n1)) != nullptr && end->opcode == Op_K_return &&
		   (end->line == 0 || end->line == pc->line)) {
		/* return v, or v as the last branch of return ... ? ... : v: what
		   lies between are no-ops and jumps with no line */
		pc->opcode = Op_push_return;
		fused_end(pc) = end;
		return;
	}
	if (op == Op_illegal)
		return;
	if (!one_line(pc, end)) {
		if (op != Op_push_arith && op != Op_push_arith2)
			return;
		end = op == Op_push_arith ? n1 : n2;	/* the computation alone */
		if (!one_line(pc, end))
			return;
	}
	/* a statement's run goes straight on to what follows it */
	if (op == Op_push_sink || op == Op_push_store ||
	    (op == Op_push_arith && end != n1 && !is_cond_jump(end))) {
		end = skip_trivial(end->next);
		if (end == nullptr)
			return;
	}
	pc->opcode = op;
	fused_end(pc) = end;
}

/* Whether the record after a comparison decides a jump on its truth, or
   is the first operand of && or || */
static bool decides(const Instruction *n)
{
	int op = base_of(n->opcode);
	if (op == Op_and || op == Op_or)
		return true;
	if ((op == Op_and_final || op == Op_or_final) && n->next != nullptr)
		n = n->next;
	return is_cond_jump(n);
}

/* A record that starts no longer run: the shapes its case would otherwise
   look for in the records after it */
static void fuse_one(Instruction *pc)
{
	Instruction *n1 = pc->next;
	int op = pc->opcode;
	if (op == Op_arrayfor_incr) {
		/* the body on the line of the loop's "in" (a loop on one line) */
		if (on_line_set(pc, n1))
			pc->opcode = Op_for_in_on_line;
		return;
	}
	if (op >= Op_equal && op <= Op_geq) {
		if (decides(n1))
			pc->opcode = Op_equal_jmp + (op - Op_equal);
		return;
	}
	if (op == Op_match_rec) {
		if (decides(n1))
			pc->opcode = Op_match_rec_jmp;
		return;
	}
	Instruction *n2 = n1->next;
	switch (op) {
	case Op_push_i: {
		const Node *m = memory(pc);
		if (m->type == Node_val && (m->flags & (MALLOC | INTLSTR)) == MALLOC && is_compare(n1))
			pc->opcode = Op_const_cmp;
		break;
	}
	case Op_push:
		if (fused_end(pc) != nullptr)
			break;
		if (base_of(n1->opcode) == Op_push_i && (memory(n1)->flags & (MALLOC | INTLSTR)) == MALLOC && is_compare(n2))
			pc->opcode = Op_cmp_const;
		else if (int o = base_of(n1->opcode); o == Op_plus || o == Op_minus || o == Op_times || o == Op_quotient)
			pc->opcode = Op_push_operand;
		break;
	case Op_push_lhs:
		if (is_bump(n1) && n2 != nullptr && n2->opcode == Op_pop)
			pc->opcode = Op_bump_stmt;
		break;
	case Op_push_array: {
		int kop = base_of(n1->opcode);
		if ((kop != Op_push && kop != Op_push_i) || (kop == Op_push_i && (memory(n1)->flags & INTLSTR) != 0) ||
		    n2 == nullptr || sub_count(n2) != 1)
			break;
		Instruction *as = n2->next;
		if (n2->opcode == Op_subscript ||
		    (base_of(n2->opcode) == Op_subscript_lhs && as->opcode == Op_assign &&
		     as->next->opcode == Op_subscript_assign && as->next->next->opcode == Op_pop))
			pc->opcode = Op_elem_key;
		break;
	}
	case Op_subscript_lhs:
		if (element_statement(pc) != 0)
			pc->opcode = Op_elem_stmt;
		break;
	case Op_concat:
		if (n1->opcode == Op_assign_concat)
			pc->opcode = Op_concat_append;
		else if (expr_count(pc) <= 8 && (concat_flag(pc) & CSUBSEP) == 0)
			pc->opcode = n1->opcode == Op_store_var && initval(n1) == nullptr ? Op_concat_store
												     : Op_concat_join;
		break;
	case Op_field_spec:
		if ((n1->opcode == Op_subscript || base_of(n1->opcode) == Op_subscript_lhs) && sub_count(n1) == 1)
			pc->opcode = Op_field_subscript;
		else if (base_of(n1->opcode) == Op_builtin && builtin(n1) == do_length && arg_count(n1) == 1)
			pc->opcode = Op_field_length;
		else
			pc->opcode = Op_field_read;
		break;
	case Op_func_call:
		pc->opcode = Op_call_kept_frame;
		break;
	case Op_plus:
		if (Instruction *ret = skip_trivial(n1);
		    ret != nullptr && ret->opcode == Op_K_return && (ret->line == 0 || ret->line == pc->line)) {
			pc->opcode = Op_sum_return;
			fused_end(pc) = ret;
		}
		break;
	case Op_K_getline:
	case Op_K_getline_redir:
		if (Instruction *j = number_test(n1); j != nullptr && one_line(pc, j))
			pc->opcode = op == Op_K_getline ? Op_getline_test : Op_getline_redir_test;
		break;
	case Op_builtin: {
		BuiltinFn f = builtin(pc);
		if (f == do_length && arg_count(pc) == 1)
			pc->opcode = Op_builtin_length;
		else if (f == do_sprintf && arg_count(pc) > 0)
			pc->opcode = n1->opcode == Op_store_var && initval(n1) == nullptr ? Op_sprintf_store
												     : Op_sprintf_run;
		else if ((f == do_tolower || f == do_toupper) && base_of(n1->opcode) == Op_subscript_lhs &&
			 element_statement(n1) == 1)
			pc->opcode = Op_case_elem;
		else if (is_math(pc))
			pc->opcode = Op_math_builtin;
		break;
	}
	default:
		break;
	}
}

static void fuse_record(Instruction *pc)
{
	int op = pc->opcode;
	if (pc->next == nullptr || is_fused(op))
		return;
	fuse_run(pc);
	if (pc->opcode == op)
		fuse_one(pc);
}

/* Once, before the plain loop first runs: not where the lists are read as
   written (pretty-printer, profiler, debugger) or lint is wanted. */
void fuse_program()
{
	if (do_lint() || do_profile() || do_pretty_print() || do_debug() || num_exec_hook > 0)
		return;
	for_each_instruction(fuse_record);
}

} // namespace vesk
