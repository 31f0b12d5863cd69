// The program printer: one walk over an instruction list that works like a
// small evaluator. Value producers push their text, operators pop their
// operands and push the whole expression, statements pop and write lines;
// compound statements are laid out by the marker instructions that the
// code generator keeps under pretty-printing.
#include "profile/profile.h"
#include "interp/interp.h"
#include "values/values.h"
#include "frontend/frontend.h"

namespace vesk {

// Rebuilds source text from instructions by running them against a stack of texts in place of
// values. pprint is the driver: it calls itself on the stretches inside compound expressions and
// statements, and print_rule calls it for patterns and bodies. Each stack entry carries the opcode
// that made it and flags, and from these the helpers decide where parentheses are needed. Operands
// must be popped in the reverse of the order in which they were pushed, and a statement must take
// off what its expressions left. The rule counters persist between calls so that a heading appears
// once per dump, until Op_stop clears them.
static int rule_count[6];	/* rules of each kind printed in this dump */
static char empty_text[1];

void reset_rule_headings()
{
	for (int &c : rule_count)
		c = 0;
}

// The returned name still belongs to the node or parameter table, so callers must not free it.
// Parameters are stored as an index and can be named only while func_params points at the current
// function's table, which pp_func sets.
static const char *var_name(const Node *m)
{
	switch (m->type) {
	case Node_var:
	case Node_var_array:
	case Node_var_new:
		if (m->vname == nullptr)
			fatal(_("internal error: %s with null vname"), nodetype2str(m->type));
		return m->vname;
	case Node_param_list:
		if (func_params == nullptr)
			cant_happen();
		return func_params[m->param_index].vname;
	default:
		cant_happen();
	}
}

// PP_BORROWED marks the text as not ours to free; the cast away from const is only to fit the
// stack entry.
static void push_name(int opcode, const Node *m)
{
	pp_push(opcode, const_cast<char *>(var_name(m)), PP_BORROWED);
}

static void paren_if_binary(Node *e)
{
	if (is_binary(pp_op(e)))
		pp_parenthesize(e);
}

// Used where an operand is wrapped whenever it is binary, without comparing levels. That can add
// parentheses that are not strictly needed, but it cannot change the grouping.
static Node *pop_paren()
{
	Node *e = pp_pop();
	paren_if_binary(e);
	return e;
}

// text must come from the heap, and ownership passes to the stack entry.
static void push_owned(int opcode, char *text, uint32_t flags = 0)
{
	pp_push(opcode, text, PP_OWNED | flags);
}

// PP_EXPOSED travels upward with the text until parentheses enclose it; pp_parenthesize resets the
// flags, which drops this mark and PP_UNARY.
static uint32_t exposure(const Node *e)
{
	return e->flags & PP_EXPOSED;
}

/* Pushes the texts of left, mid and right joined; left and right are released. */
static void push_joined(int opcode, Node *left, const char *mid, Node *right)
{
	char *s = pp_concat(pp_text(left), mid, pp_text(right));
	// The flags are read before the operands are released. Of the operators joined here, ">" is
	// the one that adds exposure of its own; the others pass on what their operands had.
	uint32_t flags = exposure(left) | exposure(right);
	if (opcode == Op_greater)
		flags |= PP_EXPOSED;
	pp_free(left);
	pp_free(right);
	push_owned(opcode, s, flags);
}

/* Pushes before, the text of e and after joined; e is released. */
static void push_around(int opcode, const char *before, Node *e, const char *after, uint32_t flags = 0)
{
	char *s = pp_concat(before, pp_text(e), after);
	flags |= exposure(e);
	pp_free(e);
	push_owned(opcode, s, flags);
}

/* "$" takes a primary: an increment after the name or a binary operator
 * would otherwise apply to the field. */
static void paren_field_operand(Node *e)
{
	// $(i++) increments i, while $i++ would increment the field; likewise $(a + b) differs from $a
	// + b.
	const int op = pp_op(e);
	if (is_binary(op) || op == Op_postincrement || op == Op_postdecrement)
		pp_parenthesize(e);
}

/* An operand that binds looser than concatenation, or a later one with a
 * leading sign (read as a binary operator) or slash (read as division),
 * keeps its meaning only inside parentheses. */
static void paren_concat_operand(Node *x, bool is_first)
{
	const char c = pp_text(x)[0];
	if (is_binary(pp_op(x)) && prec_level(pp_op(x)) < prec_level(Op_concat))
		pp_parenthesize(x);
	else if (!is_first && (c == '-' || c == '+' || c == '/'))
		pp_parenthesize(x);
}

// The caller owns the returned text. It is built from the pattern's source string, not from its
// compiled form.
static char *regexp_text(const Node *re)
{
	const Node *t = re->regex_expr;
	return pp_string(t->stptr, t->stlength, '/');
}

/* the counter of an Op_exec_count, 0 for anything else */
static long count_of(const Instruction *ip)
{
	return ip != nullptr && ip->opcode == Op_exec_count ? exec_count(const_cast<Instruction *>(ip)) : 0;
}

static void end_line(bool in_header)
{
	if (!in_header)
		std::fputc('\n', prof_fp);
}

/* The n entries on top of the stack, topmost first, through fn; its second
 * argument is true for the deepest of them (the first operand). */
template <typename Fn>
static void for_top_entries(Node *top, int n, Fn fn)
{
	// top->free_link is read after fn returns, so fn may rewrite an entry's text but must not pop
	// or release it.
	for (int i = 0; i < n && top != nullptr; i++, top = top->free_link)
		fn(top, i == n - 1);
}

/* Prints the expression on top of the stack and then after; the entry is released. */
static void print_popped(const char *after)
{
	Node *t = pp_pop();
	std::fputs(pp_text(t), prof_fp);
	std::fputs(after, prof_fp);
	pp_free(t);
}

/* The statements from start to end, one level in, and the closing brace. */
static void print_block(Instruction *start, Instruction *end)
{
	indent_in();
	pprint(start, end, false);
	indent_out();
	indent(0);
	std::fprintf(prof_fp, "}\n");
}

static void print_rule(Instruction *pc)
{
	source = source_file(pc);
	long kind = in_rule(pc);
	// kind indexes both rule_count and ruletab, so it is checked before either is used.
	if (kind < 0 || kind > ENDFILE)
		cant_happen();

	if (rule_count[kind]++ == 0) {
		if (kind == Rule)
			std::fprintf(prof_fp, "%s", _("\t# Rule(s)\n\n"));
		else
			std::fprintf(prof_fp, _("\t# %s block(s)\n\n"), ruletab[kind]);
	}

	Instruction *first = firsti(pc + 1);
	Instruction *last = lasti(pc + 1);
	Instruction *body;

	if (kind == Rule) {
		// A rule without a pattern has its first body instruction right after the rule, so ec
		// equals first. Otherwise the code between ec and first is the pattern, and first counts
		// the matches.
		Instruction *ec = pc->next;	/* times the pattern was tried */
		indent(count_of(ec));
		if (ec == first) {
			std::fprintf(prof_fp, "{\n");
		} else {
			// Leaves the pattern's text on the stack for print_popped; nothing is written in
			// between.
			pprint(ec->next, first, false);
			print_popped(" {");
			if (do_profile() && count_of(first) > 0)
				std::fprintf(prof_fp, " # %ld", count_of(first));
			std::fprintf(prof_fp, "\n");
		}
		body = first->opcode == Op_exec_count ? first->next : first;
	} else {
		std::fprintf(prof_fp, "\t%s {\n", ruletab[kind]);
		body = first;
	}

	indent_in();
	pprint(body, last, false);
	indent_out();
	std::fprintf(prof_fp, "\t}\n\n");
}

// Handles start up to, but not including, end; a null end means the rest of the list. in_header
// suppresses line breaks and indentation for the parts of a for header.
void pprint(Instruction *start, Instruction *end, bool in_header)
{
	for (Instruction *pc = start; pc != nullptr && pc != end; pc = pc->next) {
		if (pc->line > 0)
			sourceline = pc->line;

		const int op = pc->opcode;
		switch (op) {
		/* ---- value producers ---- */
		case Op_push_i: {
			Node *m = memory(pc);
			// These two nodes stand for a value that was not given, so they print as nothing
			// instead of 0 or "". empty_text is static and must not be freed.
			if (m == Nnull_string || m == bare_exit_value())
				pp_push(op, empty_text, PP_BORROWED);
			else if ((m->flags & NUMBER) != 0) {
				char *s = pp_number(m);
				// A negative constant starts with a sign just like a negated expression. Marked
				// PP_UNARY, -2 raised to a power becomes (-2) before the operator instead of
				// negating the result.
				push_owned(op, s, s[0] == '-' ? static_cast<uint32_t>(PP_UNARY) : 0);
			} else {
				m = force_string(m);
				char *s = pp_string(m->stptr, m->stlength, '"');
				// A translatable string gets its leading underscore back; pp_concat made a new
				// text, so the old one is freed.
				if ((m->flags & INTLSTR) != 0) {
					char *t = pp_concat("_", s, "");
					std::free(s);
					s = t;
				}
				push_owned(op, s);
			}
			break;
		}

		case Op_push:
		case Op_push_arg:
		case Op_push_array:
		case Op_push_param:
		case Op_push_lhs:
			push_name(op, memory(pc));
			break;

		case Op_push_re:
			/* a dynamic pattern's text is already on the stack */
			if (memory(pc)->type == Node_regex)
				push_owned(op, regexp_text(memory(pc)));
			break;

		case Op_match_rec:
			push_owned(op, regexp_text(memory(pc)));
			break;

		/* ---- operators ---- */
		case Op_times:
		case Op_quotient:
		case Op_mod:
		case Op_plus:
		case Op_minus:
		case Op_exp:
		case Op_equal:
		case Op_notequal:
		case Op_less:
		case Op_greater:
		case Op_leq:
		case Op_geq: {
			// The right operand was pushed last and comes off first. For a - (b - c) the right
			// text has the same level, 9, as this operator, so parenthesize wraps it; (a - b) - c
			// needs nothing.
			Node *right = pp_pop();
			Node *left = pp_pop();
			parenthesize(op, left, right);
			push_joined(op, left, op2str(op), right);
			break;
		}

		case Op_times_i:
		case Op_quotient_i:
		case Op_mod_i:
		case Op_plus_i:
		case Op_minus_i:
		case Op_exp_i: {
			// The right operand is a constant held in the instruction, so only one entry is
			// popped.
			Node *left = pp_pop();
			parenthesize(op, left, nullptr);
			Node *m = memory(pc);
			char *r;
			if ((m->flags & NUMBER) != 0)
				r = pp_number(m);
			else {
				m = force_string(m);
				r = pp_string(m->stptr, m->stlength, '"');
			}
			char *s = pp_concat(pp_text(left), op2str(op), r);
			const uint32_t flags = exposure(left);
			std::free(r);
			pp_free(left);
			push_owned(op, s, flags);
			break;
		}

		case Op_assign:
		case Op_assign_times:
		case Op_assign_quotient:
		case Op_assign_mod:
		case Op_assign_plus:
		case Op_assign_minus:
		case Op_assign_exp: {
			// Unlike the binary operators, an assignment has its target on top and the value
			// below, so the first pop is the left side of the text.
			Node *target = pp_pop();
			Node *value = pp_pop();
			push_joined(op, target, op2str(op), value);
			break;
		}

		case Op_and:
		case Op_or: {
			// The left operand is already on the stack. The code up to final computes the right
			// one, so the nested walk adds exactly that text.
			Instruction *final = target_jmp(pc);
			pprint(pc->next, final, in_header);
			Node *right = pp_pop();
			Node *left = pp_pop();
			parenthesize(op, left, right);
			push_joined(op, left, op2str(op), right);
			pc = final;
			// pc has jumped to the last instruction of the construct. If that is end, the loop's
			// step would move past it and the comparison would never stop the walk, so the other
			// jumps below make the same test.
			if (pc == end)
				return;
			break;
		}

		case Op_concat: {
			const bool subsep = (concat_flag(pc) & CSUBSEP) != 0;
			const int n = static_cast<int>(expr_count(pc));
			// With CSUBSEP the pieces are a comma-separated subscript list, where no operand can
			// be misread, so only real concatenation checks for parentheses. This must precede
			// pp_list, which pops the entries.
			if (!subsep)
				for_top_entries(pp_top(), n, paren_concat_operand);
			uint32_t flags;
			char *s = pp_list(n, nullptr, subsep ? ", " : " ", &flags);
			push_owned(op, s, flags);
			break;
		}

		case Op_subscript:
		case Op_sub_array:
		case Op_subscript_lhs: {
			uint32_t flags;
			// The subscripts lie above the array name, so they are collected before pp_pop fetches
			// it. Square brackets do not hide a bare ">", hence the flags are passed on.
			char *subs = pp_list(static_cast<int>(sub_count(pc)), "[]", ", ", &flags);
			push_around(op, "", pp_pop(), subs, flags);
			std::free(subs);
			break;
		}

		case Op_preincrement:
		case Op_predecrement: {
			Node *t = pp_pop();
			// In ++$-x the prefix minus could still take in a following "^", so the operand's
			// PP_UNARY is kept.
			push_around(op, op2str(op), t, "", t->flags & PP_UNARY);
			break;
		}

		case Op_postincrement:
		case Op_postdecrement: {
			Node *t = pp_pop();
			/* $-x++ would increment x: the field's operand goes in parentheses */
			if (pp_op(t) == Op_field_spec_lhs && (t->flags & PP_UNARY) != 0) {
				// Skips the "$" and rebuilds the text: "$-x" becomes "$(-x)", and the increment
				// then gives "$(-x)++". Pushing and popping turns the string into an entry that
				// push_around can release.
				char *s = pp_concat("$(", pp_text(t) + 1, ")");
				const uint32_t flags = exposure(t);
				pp_free(t);
				push_owned(Op_field_spec_lhs, s, flags);
				t = pp_pop();
			}
			push_around(op, "", t, op2str(op));
			break;
		}

		case Op_unary_minus:
		case Op_field_spec:
		case Op_not:
		case Op_field_spec_lhs: {
			Node *t = pp_pop();
			uint32_t flags = PP_UNARY;
			if (op == Op_field_spec || op == Op_field_spec_lhs) {
				paren_field_operand(t);
				// Read after paren_field_operand, because added parentheses clear the flag: $-x
				// stays unary, $(a + b) does not.
				flags = t->flags & PP_UNARY;
			} else {
				paren_if_binary(t);
				/* - -x must not read as a decrement */
				if (op == Op_unary_minus && pp_text(t)[0] == '-')
					pp_parenthesize(t);
			}
			push_around(op, op2str(op), t, "", flags);
			break;
		}

		case Op_in_array: {
			Node *array = pp_pop();
			char *subs;
			uint32_t flags = 0;
			// Several subscripts print as a parenthesized list, as in (i, j) in a; flags stays 0
			// because the parentheses enclose them.
			if (expr_count(pc) > 1)
				subs = pp_list(static_cast<int>(expr_count(pc)), "()", ", ");
			else {
				/* a looser operand needs parentheses, and so does
				 * another in: (a in b) in c does not group */
				Node *t = pp_pop();
				if (is_binary(pp_op(t)) && prec_level(pp_op(t)) <= prec_level(op))
					pp_parenthesize(t);
				// Makes a heap copy, so that subs can be freed the same way on both paths.
				subs = pp_concat(pp_text(t), "", "");
				flags = exposure(t);
				pp_free(t);
			}
			char *s = pp_concat(subs, op2str(op), pp_text(array));
			std::free(subs);
			pp_free(array);
			push_owned(op, s, flags);
			break;
		}

		case Op_match:
		case Op_nomatch: {
			Node *re = memory(pc);
			// A constant regexp comes from the instruction, so only the subject is on the stack. A
			// dynamic pattern was pushed after the subject and is popped first.
			if (re->type == Node_regex) {
				Node *subject = pop_paren();
				char *r = regexp_text(re);
				char *s = pp_concat(pp_text(subject), op2str(op), r);
				const uint32_t flags = exposure(subject);
				std::free(r);
				pp_free(subject);
				push_owned(op, s, flags);
			} else {
				Node *pattern = pop_paren();
				Node *subject = pop_paren();
				push_joined(op, subject, op2str(op), pattern);
			}
			break;
		}

		case Op_K_getline_redir:
		case Op_K_getline: {
			char *base;
			uint32_t flags = 0;
			// The variable lies above the command or file, so it has to be taken off first.
			if (into_var(pc) != 0) {
				Node *v = pp_pop();
				base = pp_concat(op2str(op), " ", pp_text(v));
				flags = exposure(v);
				pp_free(v);
			} else
				base = pp_concat(op2str(op), "", "");

			char *s;
			const int rtype = static_cast<int>(redir_type(pc));
			if (rtype == redirect_pipein || rtype == redirect_twoway) {
				Node *cmd = pop_paren();
				// A command goes before the getline text and an input file after it. Without
				// redirection s takes over base, so base is freed only in the other two branches.
				s = pp_concat(pp_text(cmd), redir2str(rtype), base);
				flags |= PP_EXPOSED;
				pp_free(cmd);
				std::free(base);
			} else if (rtype == redirect_input) {
				Node *file = pop_paren();
				s = pp_concat(base, redir2str(rtype), pp_text(file));
				flags |= exposure(file);
				pp_free(file);
				std::free(base);
			} else
				s = base;
			push_owned(op, s, flags);
			break;
		}

		case Op_builtin:
		case Op_ext_builtin:
		case Op_old_ext_builtin: {
			const char *fname = op == Op_builtin ? getfname(builtin(pc)) : func_name(pc + 1);
			if (fname == nullptr)
				fatal(_("internal error: builtin with null fname"));
			const int n = static_cast<int>(arg_count(pc));
			char *args = n > 0 ? pp_list(n, "()", ", ") : pp_concat("()", "", "");
			char *s = pp_concat(fname, args, "");
			std::free(args);
			// Pushed as Op_builtin for extension functions too, so that they get the precedence of
			// a call.
			push_owned(Op_builtin, s);
			break;
		}

		case Op_sub_builtin: {
			const long flags = sub_flags(pc);
			const char *fname = (flags & GSUB) != 0 ? "gsub" : (flags & GENSUB) != 0 ? "gensub" : "sub";
			char *args = pp_list(static_cast<int>(arg_count(pc)), "()", ", ");
			char *s = pp_concat(fname, args, "");
			std::free(args);
			push_owned(op, s);
			break;
		}

		case Op_func_call:
		case Op_indirect_func_call: {
			const char *fname = func_name(pc);
			const int n = static_cast<int>(arg_count(pc + 1));
			char *args = n > 0 ? pp_list(n, "()", ", ") : pp_concat("()", "", "");
			// The variable was pushed before the arguments and surfaces only once pp_list has
			// removed them. Its text is dropped because fname already supplies the name.
			if (op == Op_indirect_func_call)
				pp_free(pp_pop());	/* the variable that names the function */
			char *s = pp_concat(op == Op_indirect_func_call ? "@" : "", fname, args);
			std::free(args);
			push_owned(op, s);
			break;
		}

		case Op_cond_exp: {
			Instruction *tcount = then_count(pc);
			Instruction *tjmp = then_jmp(pc);
			Instruction *colon = tjmp->next->next;	/* after the else part's Op_exec_count */
			Instruction *cend = else_end(colon);
			// Condition, then part and else part are walked one after another, each leaving one
			// text; they come off in reverse order.
			pprint(pc->next, tcount, in_header);
			pprint(tcount->next, tjmp, in_header);
			pprint(colon->next, cend, in_header);
			Node *third = pp_pop();
			Node *second = pp_pop();
			Node *first = pp_pop();
			/* (a = 1) ? 2 : 5 is not a = (1 ? 2 : 5) */
			if (is_binary(pp_op(first)) && prec_level(pp_op(first)) <= prec_level(op))
				pp_parenthesize(first);
			// The punctuation takes 8 bytes, so 9 is a sufficient allowance: three one-letter
			// operands give len 12 for an 11-character text. The outer parentheses enclose the
			// whole, so no exposure is passed on.
			size_t len = pp_len(first) + pp_len(second) + pp_len(third) + 9;
			char *s = static_cast<char *>(emalloc(len + 1, "pprint", "str"));
			std::snprintf(s, len + 1, "(%s ? %s : %s)", pp_text(first), pp_text(second), pp_text(third));
			pp_free(first);
			pp_free(second);
			pp_free(third);
			push_owned(op, s);
			pc = cend;
			if (pc == end)
				return;
			break;
		}

		case Op_line_range: {
			Instruction *pair1 = range_first_pair(pc);
			Instruction *pair2 = range_second_pair(pc);
			// Each half ends at its own pair instruction, so two walks leave the start and end
			// patterns on the stack.
			pprint(pc->next, pair1, in_header);
			pprint(pair1->next, pair2, in_header);
			Node *second = pp_pop();
			Node *first = pp_pop();
			push_joined(op, first, ", ", second);
			pc = pair2;
			if (pc == end)
				return;
			break;
		}

		/* ---- simple statements ---- */
		case Op_exec_count:
			if (!in_header)
				indent(exec_count(pc));
			break;

		case Op_pop:
			print_popped("");
			end_line(in_header);
			break;

		case Op_store_var: {
			// When the instruction carries the value itself, pushing it here lets the code below
			// pop a name and a value in either case.
			if (initval(pc) != nullptr)
				push_owned(Op_push_i, pp_node(initval(pc)));
			push_name(Op_push, memory(pc));
			Node *name = pp_pop();
			Node *value = pp_pop();
			std::fprintf(prof_fp, "%s%s%s", pp_text(name), op2str(Op_assign), pp_text(value));
			pp_free(name);
			pp_free(value);
			end_line(in_header);
			break;
		}

		case Op_store_sub: {
			push_name(Op_push, memory(pc));
			// The name is taken off at once; left on top, it would be collected by pp_list as a
			// subscript.
			Node *name = pp_pop();
			char *subs = pp_list(static_cast<int>(store_sub_count(pc)), "[]", ", ");
			Node *value = pp_pop();
			std::fprintf(prof_fp, "%s%s%s%s", pp_text(name), subs, op2str(Op_assign), pp_text(value));
			std::free(subs);
			pp_free(name);
			pp_free(value);
			end_line(in_header);
			break;
		}

		case Op_assign_concat: {
			push_name(Op_push, memory(pc));
			Node *name = pp_pop();
			Node *value = pp_pop();
			// The value follows the name in a concatenation, so it is checked as a later operand:
			// appending -1 to s prints s = s (-1), not a subtraction.
			paren_concat_operand(value, false);
			std::fprintf(prof_fp, "%s%s%s%s%s", pp_text(name), op2str(Op_assign),
				     pp_text(name), op2str(Op_concat), pp_text(value));
			pp_free(name);
			pp_free(value);
			end_line(in_header);
			break;
		}

		case Op_store_field: {
			// The field number is on top and the assigned value below it.
			Node *field = pp_pop();
			paren_field_operand(field);
			Node *value = pp_pop();
			std::fprintf(prof_fp, "$%s%s%s", pp_text(field), op2str(Op_assign), pp_text(value));
			pp_free(field);
			pp_free(value);
			end_line(in_header);
			break;
		}

		case Op_K_print:
		case Op_K_printf:
		case Op_K_print_rec: {
			const int rtype = static_cast<int>(redir_type(pc));
			const int n = static_cast<int>(expr_count(pc));
			char *items;
			if (op == Op_K_print_rec)
				items = pp_concat(" ", "$", "0");
			else if (rtype != 0 && n == 0)
				items = pp_concat("", "", "");	/* printf > "f": "()" would be no list */
			else if (rtype != 0)
				items = pp_list(n, "()", ", ");
			else {
				/* without parentheses a > or a pipe into getline
				 * would read as a redirection */
				for_top_entries(pp_top(), n, [](Node *x, bool) {
					if ((x->flags & PP_EXPOSED) != 0 || pp_op(x) == Op_K_getline_redir)
						pp_parenthesize(x);
				});
				// The two blanks serve as delimiters: a and b give " a, b ", and cutting the last
				// character leaves the space after the keyword.
				items = pp_list(n, "  ", ", ");
				items[std::strlen(items) - 1] = '\0';
			}
			if (rtype != 0) {
				// The target was pushed before the items, so it can be popped only after they have
				// been collected.
				Node *target = pop_paren();
				std::fprintf(prof_fp, "%s%s%s%s", op2str(op), items, redir2str(rtype), pp_text(target));
				pp_free(target);
			} else
				std::fprintf(prof_fp, "%s%s", op2str(op), items);
			std::free(items);
			end_line(in_header);
			break;
		}

		case Op_K_delete: {
			Node *array = pp_pop();
			const int n = static_cast<int>(expr_count(pc));
			if (n > 0) {
				/* one bracketed list per dimension: a[i][j] stays two */
				char *subs = pp_list(n, nullptr, "][");
				// The separator supplies the inner brackets and the format the outer pair: i and j
				// join to "i][j" and print as a[i][j].
				std::fprintf(prof_fp, "%s %s[%s]", op2str(op), pp_text(array), subs);
				std::free(subs);
			} else
				std::fprintf(prof_fp, "%s %s", op2str(op), pp_text(array));
			pp_free(array);
			end_line(in_header);
			break;
		}

		case Op_K_break:
		case Op_K_continue:
		case Op_K_next:
		case Op_K_nextfile:
			std::fprintf(prof_fp, "%s\n", op2str(op));
			break;

		case Op_K_exit:
		case Op_K_return: {
			// Popped even when nothing is printed, because the implicit return also has a value on
			// the stack.
			Node *t = pop_paren();
			/* the implicit return that ends every function has line 0 */
			if (pc->line > 0)
				std::fprintf(prof_fp, "%s %s\n", op2str(op), pp_text(t));
			pp_free(t);
			break;
		}

		/* ---- rules and control statements ---- */
		case Op_rule:
			print_rule(pc);
			// print_rule has walked the whole body, so the loop resumes after its last
			// instruction.
			pc = lasti(pc + 1);
			if (pc == end)
				return;
			break;

		case Op_K_if: {
			Instruction *tcount = then_count(pc);
			Instruction *tjmp = then_jmp(pc);
			std::fprintf(prof_fp, "%s (", op2str(op));
			pprint(pc->next, tcount, false);
			print_popped(") {");
			if (count_of(tcount) > 0)
				std::fprintf(prof_fp, " # %ld", count_of(tcount));
			std::fprintf(prof_fp, "\n");
			indent_in();
			pprint(tcount->next, tjmp, false);
			indent_out();
			Instruction *after = tjmp->next;
			// Without an else part the brace closes here. Otherwise Op_K_else writes it as part of
			// its own line, and the step in between, if there is one, does the indenting.
			if (after->opcode == Op_no_op) {
				indent(0);
				std::fprintf(prof_fp, "}\n");
			} else if (after->opcode == Op_K_else) {
				indent(0);	/* an empty else part has no count of its own */
			}
			pc = tjmp;
			if (pc == end)
				return;
			break;
		}

		case Op_K_else: {
			/* an empty else part keeps no end: its Op_no_op follows */
			Instruction *eend = else_end(pc) != nullptr ? else_end(pc) : pc->next;
			std::fprintf(prof_fp, "} %s {\n", op2str(op));
			print_block(pc->next, eend);
			pc = eend;
			if (pc == end)
				return;
			break;
		}

		case Op_K_while: {
			Instruction *body_count = while_body_count(pc);
			Instruction *wend = loop_break(pc);
			// Loops indent their own heading line, using the count of the body.
			indent(count_of(body_count));
			std::fprintf(prof_fp, "%s (", op2str(op));
			pprint(pc->next, body_count, false);
			print_popped(") {\n");
			print_block(body_count->next, wend);
			pc = wend;
			if (pc == end)
				return;
			break;
		}

		case Op_K_do: {
			Instruction *body_count = pc->next;
			Instruction *cond = do_cond(pc);
			Instruction *dend = loop_break(pc);
			indent(count_of(body_count));
			std::fprintf(prof_fp, "%s {\n", op2str(op));
			indent_in();
			// The condition follows the body in the list as it does in the text, but its string
			// must wait on the stack until the closing brace has been written.
			pprint(body_count->next, cond, false);
			indent_out();
			pprint(cond, dend, false);
			Node *t = pp_pop();
			indent(0);
			std::fprintf(prof_fp, "} %s (%s)\n", op2str(Op_K_while), pp_text(t));
			pp_free(t);
			pc = dend;
			if (pc == end)
				return;
			break;
		}

		case Op_K_for: {
			Instruction *cond = for_cond(pc);
			Instruction *body_count = for_body_count(pc);
			Instruction *incr = loop_continue(pc);
			Instruction *fend = loop_break(pc);
			indent(count_of(body_count));
			std::fprintf(prof_fp, "%s (", op2str(op));
			pprint(pc->next, cond, true);
			std::fprintf(prof_fp, "; ");
			// A missing condition is a lone Op_no_op before the body. It pushes no text, so
			// popping here would take an entry that belongs to someone else.
			if (cond->opcode == Op_no_op && cond->next == body_count)
				std::fprintf(prof_fp, "; ");
			else {
				pprint(cond, body_count, true);
				print_popped("; ");
			}
			// The increment comes after the body in the list but before it in the text, so it is
			// walked first and the body then stops at incr.
			pprint(incr, fend, true);
			std::fprintf(prof_fp, ") {\n");
			print_block(body_count->next, incr);
			pc = fend;
			if (pc == end)
				return;
			break;
		}

		case Op_K_arrayfor: {
			Node *array = pp_pop();
			Instruction *incr = for_incr(pc);
			Instruction *body_count = for_body_count(pc);
			Instruction *final = loop_break(pc);
			// The loop variable is recorded in the increment instruction, not on the stack;
			// var_name also resolves it when it is a parameter.
			const char *vname = var_name(array_var(incr));
			indent(count_of(body_count));
			std::fprintf(prof_fp, "%s (%s%s%s) {\n", op2str(op), vname, op2str(Op_in_array),
				     pp_text(array));
			pp_free(array);
			print_block(body_count->next, final);
			pc = final;
			if (pc == end)
				return;
			break;
		}

		case Op_K_switch: {
			Instruction *first_test = switch_first_test(pc);
			Instruction *last_test = switch_last_test(pc);
			Instruction *send = loop_break(pc);
			std::fprintf(prof_fp, "%s (", op2str(op));
			pprint(pc->next, first_test, false);
			print_popped(") {\n");
			// Walks the tests, where the Op_K_case and Op_K_default instructions print their own
			// bodies; afterwards pc jumps to the end of the switch.
			pprint(first_test, last_test, false);
			indent(0);
			std::fprintf(prof_fp, "}\n");
			pc = send;
			if (pc == end)
				return;
			break;
		}

		case Op_K_case:
		case Op_K_default: {
			Instruction *body_count = case_first(pc);
			Instruction *last = case_last(pc);
			indent(count_of(body_count));
			if (op == Op_K_case) {
				Node *t = pp_pop();
				std::fprintf(prof_fp, "%s %s:\n", op2str(op), pp_text(t));
				pp_free(t);
			} else
				std::fprintf(prof_fp, "%s:\n", op2str(op));
			indent_in();
			Instruction *body = body_count->opcode == Op_exec_count ? body_count->next : body_count;
			// The end is exclusive, so last->next keeps last itself in the walk. pc is not moved,
			// and the loop goes on with whatever follows this label.
			pprint(body, last->next, false);
			indent_out();
			break;
		}

		/* ---- printed as nothing ---- */
		case Op_cond_pair:
		case Op_and_final:
		case Op_or_final:
		case Op_no_op:
		case Op_jmp:
		case Op_jmp_true:
		case Op_jmp_false:
		case Op_get_record:
		case Op_newfile:
		case Op_arrayfor_init:
		case Op_arrayfor_incr:
		case Op_arrayfor_final:
		case Op_var_update:
		case Op_var_assign:
		case Op_field_assign:
		case Op_subscript_assign:
		case Op_after_beginfile:
		case Op_after_endfile:
		case Op_lint:
		case Op_atexit:
			break;

		case Op_stop:
			// The program ends here, so a later dump prints its rule headings again.
			reset_rule_headings();
			break;

		default:
			/* Op_K_delete_loop, Op_func, Op_breakpoint, Op_token,
			 * Op_symbol, Op_list, Op_K_function: never in printed code */
			cant_happen();
		}
	}
}

} // namespace vesk
