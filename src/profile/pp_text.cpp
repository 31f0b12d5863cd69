// Text functions of the pretty-printer: quoting of string and regexp
// literals, numbers, the precedence table, joining of stacked texts,
// redirection operators, and the printing of one user function.
#include "profile/profile.h"
#include "values/values.h"
#include "interp/interp.h"

#include <cmath>

namespace vesk {

Node *func_params = nullptr;

static bool functions_heading_pending = true;	/* cleared by the first pp_func */

static Node **pp_args = nullptr;	/* scratch for pp_list; only grows */
static int npp_args = 0;

/* A number reads back as the same value: integers in full, others in the
 * fewest significant digits that convert back exactly, infinities as a
 * constant too large to hold. */
char *pp_number(const Node *n)
{
	constexpr size_t size = 32;
	char *buf = static_cast<char *>(emalloc(size, "pp_number", "str"));
	const double d = n->num;
	if (std::isinf(d))
		std::snprintf(buf, size, "%s", d < 0 ? "-1e+999" : "1e+999");
	else if (d == std::trunc(d) && std::fabs(d) < 1e16)
		std::snprintf(buf, size, "%.0f", d);
	else {
		for (int prec = 1; prec <= 17; prec++) {
			std::snprintf(buf, size, "%.*g", prec, d);
			if (std::strtod(buf, nullptr) == d)
				break;
		}
	}
	return buf;
}

char *pp_node(Node *n)
{
	if ((n->flags & NUMBER) != 0)
		return pp_number(n);
	n = force_string(n);
	return pp_string(n->stptr, n->stlength, '"');
}

int prec_level(int opcode)
{
	switch (opcode) {
	case Op_subscript:
	case Op_match_rec:
	case Op_K_delete_loop:
	case Op_builtin:
	case Op_func_call:
	case Op_push:
	case Op_push_i:
	case Op_push_re:
	case Op_push_array:
	case Op_push_param:
	case Op_push_lhs:
	case Op_subscript_lhs:
		return 15;
	case Op_field_spec:
	case Op_field_spec_lhs:
		return 14;
	case Op_exp:
	case Op_exp_i:
		return 13;
	case Op_preincrement:
	case Op_predecrement:
	case Op_postincrement:
	case Op_postdecrement:
		return 12;
	case Op_unary_minus:
	case Op_not:
		return 11;
	case Op_times:
	case Op_times_i:
	case Op_quotient:
	case Op_quotient_i:
	case Op_mod:
	case Op_mod_i:
		return 10;
	case Op_plus:
	case Op_plus_i:
	case Op_minus:
	case Op_minus_i:
		return 9;
	case Op_concat:
	case Op_assign_concat:
		return 8;
	case Op_equal:
	case Op_notequal:
	case Op_less:
	case Op_greater:
	case Op_leq:
	case Op_geq:
		return 7;
	case Op_K_getline_redir:
	case Op_K_getline:
	case Op_match:
	case Op_nomatch:
		return 6;
	case Op_in_array:
		return 5;
	case Op_and:
		return 4;
	case Op_or:
		return 3;
	case Op_cond_exp:
		return 2;
	case Op_assign:
	case Op_assign_times:
	case Op_assign_quotient:
	case Op_assign_mod:
	case Op_assign_plus:
	case Op_assign_minus:
	case Op_assign_exp:
		return 1;
	default:
		return 0;
	}
}

bool is_binary(int opcode)
{
	if (opcode >= Op_times && opcode <= Op_concat)
		return true;
	if (opcode >= Op_assign_times && opcode <= Op_and)
		return true;
	if (opcode >= Op_equal && opcode <= Op_match)
		return true;
	switch (opcode) {
	case Op_assign:
	case Op_or:
	case Op_nomatch:
	case Op_K_getline_redir:
	case Op_K_getline:
	case Op_in_array:
		return true;
	default:
		return false;	/* Op_cond_exp too: its text carries its own parentheses */
	}
}

void pp_parenthesize(Node *entry)
{
	size_t len = pp_len(entry);
	char *p = static_cast<char *>(emalloc(len + 3, "pp_parenthesize", "p"));
	p[0] = '(';
	std::memcpy(p + 1, pp_text(entry), len);
	p[len + 1] = ')';
	p[len + 2] = '\0';
	if ((entry->flags & PP_OWNED) != 0)
		std::free(pp_text(entry));
	pp_text(entry) = p;
	pp_len(entry) = len + 2;
	entry->flags = PP_OWNED;
}

static bool is_comparison(int opcode)
{
	return opcode >= Op_equal && opcode <= Op_geq;
}

/* Operators group to the left, so an equal level needs parentheses on the
 * right; exponentiation groups to the right, so it needs them on the left;
 * comparisons do not group at all, so they need them on both sides. A text
 * that starts with a prefix "-" or "!" would take a "^" after it into its
 * operand. right is null for an operator with a constant operand. */
void parenthesize(int opcode, Node *left, Node *right)
{
	const int level = prec_level(opcode);
	const bool right_assoc = opcode == Op_exp || opcode == Op_exp_i;
	const bool non_assoc = is_comparison(opcode);
	const int llevel = prec_level(pp_op(left));

	if (is_binary(pp_op(left)) && (llevel < level || ((right_assoc || non_assoc) && llevel == level)))
		pp_parenthesize(left);
	else if (right_assoc && (left->flags & PP_UNARY) != 0)
		pp_parenthesize(left);
	if (right == nullptr)
		return;
	const int rlevel = prec_level(pp_op(right));
	if (is_binary(pp_op(right)) && (rlevel < level || (!right_assoc && rlevel == level)))
		pp_parenthesize(right);
}

/* exposed, when given, receives PP_EXPOSED when a text holds a bare ">" or
 * pipe that the delimiters do not enclose */
char *pp_list(int count, const char *delims, const char *separator, uint32_t *exposed)
{
	if (count > npp_args) {
		int n = count + 8;
		pp_args = static_cast<Node **>(erealloc(pp_args, n * sizeof(Node *), "pp_list", "pp_args"));
		npp_args = n;
	}

	const size_t dlen = delims != nullptr ? 2 : 0;
	const size_t slen = std::strlen(separator);
	size_t len = dlen;
	for (int i = count; i > 0; i--) {
		Node *e = pp_pop();
		pp_args[i - 1] = e;
		len += pp_len(e);
	}
	if (count > 1)
		len += (count - 1) * slen;

	char *str = static_cast<char *>(emalloc(len + 1, "pp_list", "str"));
	char *s = str;
	uint32_t flags = 0;
	if (delims != nullptr)
		*s++ = delims[0];
	for (int i = 0; i < count; i++) {
		Node *e = pp_args[i];
		if (i > 0) {
			std::memcpy(s, separator, slen);
			s += slen;
		}
		std::memcpy(s, pp_text(e), pp_len(e));
		s += pp_len(e);
		flags |= e->flags & PP_EXPOSED;
		pp_free(e);
		pp_args[i] = nullptr;
	}
	if (delims != nullptr)
		*s++ = delims[1];
	*s = '\0';
	if (exposed != nullptr)
		*exposed = delims != nullptr && delims[0] == '(' ? 0 : flags;
	return str;
}

char *pp_concat(const char *a, const char *b, const char *c)
{
	size_t la = std::strlen(a), lb = std::strlen(b), lc = std::strlen(c);
	char *str = static_cast<char *>(emalloc(la + lb + lc + 1, "pp_concat", "str"));
	std::memcpy(str, a, la);
	std::memcpy(str + la, b, lb);
	std::memcpy(str + la + lb, c, lc);
	str[la + lb + lc] = '\0';
	return str;
}

const char *redir2str(int redirtype)
{
	static const char *const redirtab[] = {
		"",	/* none */
		" > ",
		" >> ",
		" | ",
		" | ",	/* command | getline */
		" < ",
		" |& ",
	};
	if (redirtype < 0 || redirtype > redirect_twoway)
		fatal(_("redir2str: unknown redirection type %d"), redirtype);
	return redirtab[redirtype];
}

int pp_func(Node *f, void *data)
{
	(void) data;
	if (f == nullptr || f->type != Node_func)
		return 0;

	if (functions_heading_pending) {
		functions_heading_pending = false;
		std::fprintf(prof_fp, "%s", _("\n\t# Functions, listed alphabetically\n"));
	}

	Instruction *fi = f->code;
	Instruction *ec = firsti(fi + 1);	/* the body's Op_exec_count: the calls */
	source = source_file(fi);

	std::fprintf(prof_fp, "\n");
	indent(ec->opcode == Op_exec_count ? exec_count(ec) : 0);
	std::fprintf(prof_fp, "%s %s(", op2str(Op_K_function), f->vname);
	func_params = f->params;
	for (long i = 0; i < f->param_cnt; i++)
		std::fprintf(prof_fp, i == 0 ? "%s" : ", %s", func_params[i].vname);
	std::fprintf(prof_fp, ")\n\t{\n");

	indent_in();
	pprint(ec->opcode == Op_exec_count ? ec->next : ec, nullptr, false);
	indent_out();
	std::fprintf(prof_fp, "\t}\n");
	return 0;
}

void dump_funcs()
{
	Node **funcs = function_list(true);
	(void) foreach_func(funcs, pp_func, nullptr);
	std::free(funcs);
}

} // namespace vesk
