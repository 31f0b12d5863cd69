// Named operand roles of instructions. Each accessor names one operand of
// the record it is given; roles kept in a second or third record of a run
// are reached as (pc + 1) or (pc + 2).
#ifndef VESK_INSTR_H
#define VESK_INSTR_H

namespace vesk {

/* Op_list header of an instruction list: its last instruction */
inline Instruction *&list_last(Instruction *l) { return l->operand1.di; }
/* variable, parameter, array, constant or regexp node */
inline Node *&memory(Instruction *p) { return p->operand1.dn; }
/* Op_store_var: folded constant or NULL */
inline Node *&initval(Instruction *p) { return p->operand2.dn; }
/* jump target */
inline Instruction *&target_jmp(Instruction *p) { return p->operand1.di; }
/* Op_K_exit: ip_end */
inline Instruction *&target_end(Instruction *p) { return p->operand1.di; }
/* Op_K_exit: ip_atexit */
inline Instruction *&target_atexit(Instruction *p) { return p->operand2.di; }
/* Op_K_nextfile, Op_get_record: ip_newfile */
inline Instruction *&target_newfile(Instruction *p) { return p->operand1.di; }
/* Op_K_nextfile, Op_newfile; second record of Op_K_getline */
inline Instruction *&target_endfile(Instruction *p) { return p->operand2.di; }
/* second record of Op_K_getline */
inline Instruction *&target_beginfile(Instruction *p) { return p->operand1.di; }
/* second record of Op_newfile */
inline Instruction *&target_get_record(Instruction *p) { return p->operand2.di; }
/* Op_field_spec_lhs: its Op_field_assign */
inline Instruction *&target_assign(Instruction *p) { return p->operand1.di; }
/* Op_cond_pair: its Op_line_range */
inline Instruction *&line_range(Instruction *p) { return p->operand2.di; }
/* Op_line_range: 1 while the range is active */
inline long&triggered(Instruction *p) { return p->operand2.dl; }
/* Op_push_lhs, Op_subscript_lhs, Op_field_spec_lhs */
inline long&do_reference(Instruction *p) { return p->operand2.dl; }
/* Op_field_spec: whether the plain loop may push the field itself, not a
 * copy, decided when it first runs (0 not yet, 1 shared, 2 copied) */
inline long&field_share(Instruction *p) { return p->operand2.dl; }
/* Op_concat: CSUBSEP, CONCAT_VAR_FIRST */
inline long&concat_flag(Instruction *p) { return p->operand1.dl; }
/* Op_concat, Op_in_array, print, printf, delete */
inline long&expr_count(Instruction *p) { return p->operand2.dl; }
/* Op_subscript, Op_sub_array, Op_subscript_lhs (Op_store_sub: store_sub_count) */
inline long&sub_count(Instruction *p) { return p->operand1.dl; }
/* Op_postincrement (and the other three) ending a statement an Op_bump_jmp
 * or Op_drop_jmp does: the loop's jump target */
inline Instruction *&bump_target(Instruction *p) { return p->operand1.di; }
/* Op_arrayfor_incr: the loop variable */
inline Node *&array_var(Instruction *p) { return p->operand2.dn; }
/* Op_var_assign, Op_field_assign, Op_subscript_assign */
inline long&assign_ctxt(Instruction *p) { return p->operand1.dl; }
/* Op_var_update: update hook */
inline HookFn&update_var(Instruction *p) { return p->operand2.hook; }
/* Op_var_assign, Op_field_assign: assign hook */
inline HookFn&assign_var(Instruction *p) { return p->operand2.hook; }
/* second record of Op_K_case: 1 for a regexp case */
inline long&match_exp(Instruction *p) { return p->operand2.dl; }
/* Op_rule, Op_func: source name */
inline char *&source_file(Instruction *p) { return p->operand1.name; }
/* Op_rule: RuleKind */
inline long&in_rule(Instruction *p) { return p->operand2.dl; }
/* Op_func: the Node_func; Op_func_call: the function node */
inline Node *&func_body(Instruction *p) { return p->operand2.dn; }
/* print, printf, getline: RedirectType */
inline long&redir_type(Instruction *p) { return p->operand1.dl; }
/* getline: 1 with a target variable; a plain getline into an element has
 * GETLINE_INTO_ELEMENT, its element's Op_subscript_lhs made an Op_sub_array:
 * the array and the subscript wait on the stack, and the element is found
 * once the record is read, since the rules a new file runs first may delete
 * it (the hook record after the getline is the element's as before) */
inline long&into_var(Instruction *p) { return p->operand2.dl; }
constexpr long GETLINE_INTO_ELEMENT = 2;
/* Op_get_record: 1 when ENDFILE rules exist */
inline long&has_endfile(Instruction *p) { return p->operand2.dl; }
/* Op_exec_count */
inline long&exec_count(Instruction *p) { return p->operand1.dl; }
/* Op_lint */
inline long&lint_type(Instruction *p) { return p->operand1.dl; }
/* Op_func_call, Op_indirect_func_call; second record of extension calls */
inline char *&func_name(Instruction *p) { return p->operand1.name; }
/* calls: argument count */
inline long&arg_count(Instruction *p) { return p->operand2.dl; }
/* Op_builtin handler, Op_old_ext_builtin function */
inline BuiltinFn&builtin(Instruction *p) { return p->operand1.builtin; }
/* Op_ext_builtin function */
inline ExtFunc&extfunc(Instruction *p) { return p->operand1.extfunc; }
/* Op_sub_builtin: GSUB, GENSUB, LITERAL */
inline long&sub_flags(Instruction *p) { return p->operand1.dl; }
/* scanner tokens: name text */
inline char *&lextok(Instruction *p) { return p->operand1.name; }
/* regexp tokens: text length, as the text may hold NUL bytes */
inline long&lextok_len(Instruction *p) { return p->operand2.dl; }
/* rule and function records: first line */
inline long&first_line(Instruction *p) { return p->operand1.dl; }
/* rule and function records: last line */
inline long&last_line(Instruction *p) { return p->operand2.dl; }
/* rule and function records: first body instruction */
inline Instruction *&firsti(Instruction *p) { return p->operand1.di; }
/* rule and function records: last body instruction */
inline Instruction *&lasti(Instruction *p) { return p->operand2.di; }

/* Op_store_sub: subscript count */
inline long&store_sub_count(Instruction *p) { return p->operand2.dl; }
/* Op_K_print_rec: argument count (always 0) */
inline long&print_rec_count(Instruction *p) { return p->operand2.dl; }
/* Op_K_break, Op_K_continue while parsing: 1 once reported as misplaced */
inline long&jump_reported(Instruction *p) { return p->operand2.dl; }
/* Op_and, Op_or: the operator before it in its chain (the first: itself);
 * Op_and_final, Op_or_final: the last operator of the chain */
inline Instruction *&chain_prev(Instruction *p) { return p->operand2.di; }
/* built-in and length tokens: row of the keyword table */
inline long&keyword_row(Instruction *p) { return p->operand1.dl; }
/* parameter-name tokens: position in the parameter list */
inline long&param_pos(Instruction *p) { return p->operand2.dl; }
/* Op_symbol of an extension function: the most arguments it takes */
inline long&max_arg_count(Instruction *p) { return p->operand2.dl; }
/* Op_breakpoint: the debugger's Breakpoint record */
inline void *&breakpoint_of(Instruction *p) { return p->operand2.ptr; }
/* Op_ext_builtin, Op_old_ext_builtin: name and most arguments, in the second record */
inline char *&ext_name(Instruction *p) { return func_name(p + 1); }
inline long&ext_max_args(Instruction *p) { return max_arg_count(p + 1); }
/* a record turned into Op_no_op keeps nothing */
inline void clear_operands(Instruction *p) { p->operand1.dl = 0; p->operand2.dl = 0; }

/* Extension calls. Op_func_call naming an extension function is rewritten
 * in place: the function (and its most arguments) from the function's
 * Op_symbol record, the call's own argument count and name. */
inline void make_ext_call(Instruction *pc, const Instruction *sym, long argc, char *name)
{
	pc->operand1 = sym->operand1;
	arg_count(pc) = argc;
	func_name(pc + 1) = name;
	(pc + 1)->operand2 = sym->operand2;
}

/* ------------------------------------------------------------------ */
/* Compound statements                                                 */
/*
 * The code generator, the loop, the pretty-printer and the debugger agree
 * on these shapes. The keyword records (Op_K_if ... Op_cond_exp) and the
 * [ec] records (Op_exec_count) are kept only when pretty-printing or
 * profiling; the loop passes over them. "second" is the record allocated
 * right after the keyword's (the scanner makes them two long).
 *
 * if (c) s1 else s2:
 *	Op_K_if c... Op_jmp_false [ec] s1... Op_jmp [ec] Op_K_else s2... Op_no_op
 *	then_count(if) = the [ec] after Op_jmp_false, then_jmp(if) = the Op_jmp;
 *	Op_jmp_false goes to the record after Op_jmp, Op_jmp to the Op_no_op;
 *	else_end(else) = the Op_no_op (NULL for an empty else part: its
 *	Op_no_op follows). Without else: Op_jmp Op_no_op.
 * c ? e1 : e2: the same, with Op_cond_exp records for '?' (as Op_K_if)
 *	and ':' (as Op_K_else); the ':' record is then_jmp->next->next.
 * while (c) s:
 *	Op_K_while c... Op_jmp_false [ec] s... Op_jmp Op_no_op
 *	loop_continue = start of c, loop_break = the Op_no_op;
 *	while_body_count = the [ec].
 * do s while (c):
 *	Op_K_do [ec] s... c... Op_jmp_true Op_no_op
 *	loop_continue = start of c, loop_break = the Op_no_op; do_cond = start of c.
 * for (init; c; incr) s:
 *	Op_K_for init... c... Op_jmp_false [ec] s... incr... Op_jmp Op_no_op
 *	(no c: an Op_no_op stands for it)
 *	loop_continue = start of incr (the Op_jmp without one), loop_break = the
 *	Op_no_op; for_cond = start of c, for_body_count = the [ec].
 * for (k in a) s:
 *	a... Op_arrayfor_init Op_K_arrayfor [Op_var_update] Op_arrayfor_incr
 *	[Op_var_assign] [ec] s... Op_jmp Op_arrayfor_final
 *	loop_continue = for_incr = the Op_arrayfor_incr, loop_break = the
 *	Op_arrayfor_final; for_body_count = the [ec].
 * switch (e) { case v: s ... default: s }:
 *	[ec] Op_K_switch e... v1 Op_K_case v2 Op_K_case ... Op_pop Op_jmp
 *	s... Op_no_op (an Op_K_default stands among the tests where it was
 *	written)
 *	loop_break(switch) = the Op_no_op; switch_first_test = the first case
 *	value, switch_last_test = the Op_pop. The Op_jmp goes to the default
 *	body (or the end). Each case body is [ec] s...: target_jmp(case) and
 *	case_first(default) = its first record, case_last = its last;
 *	match_exp(second of case) = 1 for a regexp value. While parsing,
 *	case_value(case) = the value and case_body = the body list.
 * range pattern p1, p2:
 *	Op_line_range p1... Op_cond_pair p2... Op_cond_pair Op_no_op
 *	target_jmp(Op_line_range) = start of p2, triggered while the range is
 *	on; each Op_cond_pair: line_range = the Op_line_range, target_jmp = the
 *	Op_no_op; range_first_pair, range_second_pair (second record) = the two
 *	Op_cond_pair.
 */
inline Instruction *&then_count(Instruction *p) { return p->operand1.di; }
inline Instruction *&then_jmp(Instruction *p) { return p->operand2.di; }
inline Instruction *&else_end(Instruction *p) { return p->operand2.di; }
inline Instruction *&loop_continue(Instruction *p) { return p->operand1.di; }
inline Instruction *&loop_break(Instruction *p) { return p->operand2.di; }
inline Instruction *&while_body_count(Instruction *p) { return (p + 1)->operand1.di; }
inline Instruction *&do_cond(Instruction *p) { return (p + 1)->operand1.di; }
inline Instruction *&for_cond(Instruction *p) { return (p + 1)->operand1.di; }
inline Instruction *&for_incr(Instruction *p) { return (p + 1)->operand1.di; }
inline Instruction *&for_body_count(Instruction *p) { return (p + 1)->operand2.di; }
inline Instruction *&switch_first_test(Instruction *p) { return (p + 1)->operand1.di; }
inline Instruction *&switch_last_test(Instruction *p) { return (p + 1)->operand2.di; }
inline Instruction *&case_value(Instruction *p) { return p->operand1.di; }
inline Instruction *&case_body(Instruction *p) { return p->operand2.di; }
inline Instruction *&case_first(Instruction *p) { return p->operand1.di; }
inline Instruction *&case_last(Instruction *p) { return p->operand2.di; }
inline Instruction *&range_first_pair(Instruction *p) { return (p + 1)->operand1.di; }
inline Instruction *&range_second_pair(Instruction *p) { return (p + 1)->operand2.di; }

/* Fused records (VESK_FUSED_OPCODES) keep their base record's operands.
 * Op_push_cmp, Op_push_cmp_num, Op_push_arith, Op_push_sink, Op_push_arith2, Op_push_store,
 * Op_push_elem, Op_store_elem, Op_push_return, Op_push_streq and
 * Op_const_return (made from an Op_push, Op_push_array or Op_push_i, whose
 * second operand is free) and Op_sum_return (from an Op_plus) also keep the last record of the run the first
 * one does, or for a whole statement the record where control goes on;
 * Op_field_elem the run's Op_subscript_lhs; Op_field_builtin, Op_field_pair
 * and their _sink forms the Op_builtin record that ends the run;
 * Op_substr_run and Op_field_substr the last record they do (the call, or
 * the store, index or test that takes the piece); Op_cmp_length the record
 * that takes the truth. The others keep no end: their runs are read
 * through the records after them. */
inline Instruction *&fused_end(Instruction *p) { return p->operand2.di; }

/* ------------------------------------------------------------------ */
/* The pool's block headers (values/context.cpp): the records after the
 * header, and the block before it in the pool */
inline long&block_records(Instruction *p) { return p->operand1.dl; }
inline Instruction *&block_prev(Instruction *p) { return p->operand2.di; }

} // namespace vesk

#endif
