// Named operand roles of instructions. Each accessor names one operand of
// the record it is given; roles kept in a second or third record of a run
// are reached as (pc + 1) or (pc + 2).
#ifndef VESK_INSTR_H
#define VESK_INSTR_H

namespace vesk {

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
/* Op_concat: CSUBSEP, CONCAT_VAR_FIRST */
inline long&concat_flag(Instruction *p) { return p->operand1.dl; }
/* Op_concat, Op_in_array, print, printf, delete */
inline long&expr_count(Instruction *p) { return p->operand2.dl; }
/* Op_subscript, Op_sub_array, Op_subscript_lhs (Op_store_sub keeps it in operand2) */
inline long&sub_count(Instruction *p) { return p->operand1.dl; }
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
/* getline: 1 with a target variable */
inline long&into_var(Instruction *p) { return p->operand2.dl; }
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

} // namespace vesk

#endif
