// Names of opcodes, node types and value flags, for messages and dumps.
#include "awk.h"

namespace vesk {

// Turns the interpreter's numeric codes into text for messages and dumps. Opcodes and node types
// index their tables directly, while value flags are matched bit by bit against a table that ends
// in a null name. opcode2str gives an opcode's own name and op2str the program text it stands for;
// both stop the run when they have no answer, whereas nodetype2str answers an unknown type with a
// text holding its number. That text and the flag lists are built in static buffers, which a later
// call overwrites.
struct OpTypeEntry {
	const char *name;
	// The blanks belong to the text, so operands can be joined around it as it stands: Op_plus
	// gives " + " but Op_unary_minus gives "-".
	const char *operator_text;	/* nullptr where nothing is printed */
};

/* indexed by Opcode: the numbering is a contract with every code builder */
static const OpTypeEntry optypes[] = {
	{ "Op_illegal", nullptr },	/* 0 */
	{ "Op_times", " * " },	/* 1 */
	{ "Op_times_i", " * " },	/* 2 */
	{ "Op_quotient", " / " },	/* 3 */
	{ "Op_quotient_i", " / " },	/* 4 */
	{ "Op_mod", " % " },	/* 5 */
	{ "Op_mod_i", " % " },	/* 6 */
	{ "Op_plus", " + " },	/* 7 */
	{ "Op_plus_i", " + " },	/* 8 */
	{ "Op_minus", " - " },	/* 9 */
	{ "Op_minus_i", " - " },	/* 10 */
	{ "Op_exp", " ^ " },	/* 11 */
	{ "Op_exp_i", " ^ " },	/* 12 */
	{ "Op_concat", " " },	/* 13 */
	{ "Op_line_range", nullptr },	/* 14 */
	{ "Op_cond_pair", ", " },	/* 15 */
	{ "Op_subscript", "[]" },	/* 16 */
	{ "Op_sub_array", "[]" },	/* 17 */
	{ "Op_preincrement", "++" },	/* 18 */
	{ "Op_predecrement", "--" },	/* 19 */
	{ "Op_postincrement", "++" },	/* 20 */
	{ "Op_postdecrement", "--" },	/* 21 */
	{ "Op_unary_minus", "-" },	/* 22 */
	{ "Op_field_spec", "$" },	/* 23 */
	{ "Op_not", "! " },	/* 24 */
	{ "Op_assign", " = " },	/* 25 */
	{ "Op_store_var", " = " },	/* 26 */
	{ "Op_store_sub", " = " },	/* 27 */
	{ "Op_store_field", " = " },	/* 28 */
	{ "Op_assign_times", " *= " },	/* 29 */
	{ "Op_assign_quotient", " /= " },	/* 30 */
	{ "Op_assign_mod", " %= " },	/* 31 */
	{ "Op_assign_plus", " += " },	/* 32 */
	{ "Op_assign_minus", " -= " },	/* 33 */
	{ "Op_assign_exp", " ^= " },	/* 34 */
	{ "Op_assign_concat", " " },	/* 35 */
	{ "Op_and", " && " },	/* 36 */
	{ "Op_and_final", nullptr },	/* 37 */
	{ "Op_or", " || " },	/* 38 */
	{ "Op_or_final", nullptr },	/* 39 */
	{ "Op_equal", " == " },	/* 40 */
	{ "Op_notequal", " != " },	/* 41 */
	{ "Op_less", " < " },	/* 42 */
	{ "Op_greater", " > " },	/* 43 */
	{ "Op_leq", " <= " },	/* 44 */
	{ "Op_geq", " >= " },	/* 45 */
	{ "Op_match", " ~ " },	/* 46 */
	{ "Op_match_rec", nullptr },	/* 47 */
	{ "Op_nomatch", " !~ " },	/* 48 */
	{ "Op_rule", nullptr },	/* 49 */
	{ "Op_K_case", "case" },	/* 50 */
	{ "Op_K_default", "default" },	/* 51 */
	{ "Op_K_break", "break" },	/* 52 */
	{ "Op_K_continue", "continue" },	/* 53 */
	{ "Op_K_print", "print" },	/* 54 */
	{ "Op_K_print_rec", "print" },	/* 55 */
	{ "Op_K_printf", "printf" },	/* 56 */
	{ "Op_K_next", "next" },	/* 57 */
	{ "Op_K_exit", "exit" },	/* 58 */
	{ "Op_K_return", "return" },	/* 59 */
	{ "Op_K_delete", "delete" },	/* 60 */
	{ "Op_K_delete_loop", nullptr },	/* 61 */
	{ "Op_K_getline_redir", "getline" },	/* 62 */
	{ "Op_K_getline", "getline" },	/* 63 */
	{ "Op_K_nextfile", "nextfile" },	/* 64 */
	{ "Op_builtin", nullptr },	/* 65 */
	{ "Op_sub_builtin", nullptr },	/* 66 */
	{ "Op_ext_builtin", nullptr },	/* 67 */
	{ "Op_old_ext_builtin", nullptr },	/* 68 */
	{ "Op_in_array", " in " },	/* 69 */
	{ "Op_func_call", nullptr },	/* 70 */
	{ "Op_indirect_func_call", nullptr },	/* 71 */
	{ "Op_push", nullptr },	/* 72 */
	{ "Op_push_arg", nullptr },	/* 73 */
	{ "Op_push_i", nullptr },	/* 74 */
	{ "Op_push_re", nullptr },	/* 75 */
	{ "Op_push_array", nullptr },	/* 76 */
	{ "Op_push_param", nullptr },	/* 77 */
	{ "Op_push_lhs", nullptr },	/* 78 */
	{ "Op_subscript_lhs", "[]" },	/* 79 */
	{ "Op_field_spec_lhs", "$" },	/* 80 */
	{ "Op_no_op", nullptr },	/* 81 */
	{ "Op_pop", nullptr },	/* 82 */
	{ "Op_jmp", nullptr },	/* 83 */
	{ "Op_jmp_true", nullptr },	/* 84 */
	{ "Op_jmp_false", nullptr },	/* 85 */
	{ "Op_get_record", nullptr },	/* 86 */
	{ "Op_newfile", nullptr },	/* 87 */
	{ "Op_arrayfor_init", nullptr },	/* 88 */
	{ "Op_arrayfor_incr", nullptr },	/* 89 */
	{ "Op_arrayfor_final", nullptr },	/* 90 */
	{ "Op_var_update", nullptr },	/* 91 */
	{ "Op_var_assign", nullptr },	/* 92 */
	{ "Op_field_assign", nullptr },	/* 93 */
	{ "Op_subscript_assign", nullptr },	/* 94 */
	{ "Op_after_beginfile", nullptr },	/* 95 */
	{ "Op_after_endfile", nullptr },	/* 96 */
	{ "Op_func", nullptr },	/* 97 */
	{ "Op_exec_count", nullptr },	/* 98 */
	{ "Op_breakpoint", nullptr },	/* 99 */
	{ "Op_lint", nullptr },	/* 100 */
	{ "Op_atexit", nullptr },	/* 101 */
	{ "Op_stop", nullptr },	/* 102 */
	{ "Op_token", nullptr },	/* 103 */
	{ "Op_symbol", nullptr },	/* 104 */
	{ "Op_list", nullptr },	/* 105 */
	{ "Op_K_do", "do" },	/* 106 */
	{ "Op_K_for", "for" },	/* 107 */
	{ "Op_K_arrayfor", "for" },	/* 108 */
	{ "Op_K_while", "while" },	/* 109 */
	{ "Op_K_switch", "switch" },	/* 110 */
	{ "Op_K_if", "if" },	/* 111 */
	{ "Op_K_else", "else" },	/* 112 */
	{ "Op_K_function", "function" },	/* 113 */
	{ "Op_cond_exp", nullptr },	/* 114 */
	{ "Op_final --- this should never appear", nullptr },
	{ nullptr, nullptr },
};
// Counts rows only: one for each opcode below Op_final, then the Op_final row and the null row,
// here 115 + 2 = 117. Two swapped rows would still compile and messages would name the wrong
// opcode, so a new row must go at its opcode's own position.
static_assert(sizeof(optypes) / sizeof(optypes[0]) == Op_final + 2, "one row per opcode");

// nodetype2str indexes this by node type, so the order must follow the enum. A name left out would
// make every later type appear under its neighbour's name.
const char *const nodetypes[] = {
	"Node_illegal",
	"Node_val",
	"Node_regex",
	"Node_dynregex",
	"Node_var",
	"Node_var_array",
	"Node_var_new",
	"Node_param_list",
	"Node_func",
	"Node_ext_func",
	"Node_old_ext_func",
	"Node_array_ref",
	"Node_array_tree",
	"Node_array_leaf",
	"Node_dump_array",
	"Node_arrayfor",
	"Node_frame",
	"Node_instruction",
	"Node_final --- this should never appear",
	nullptr
};

// Row order is the order of the names in the output. The closing row is recognised by its null
// name, not by its 0, and must stay last.
static const FlagTab values_flags[] = {
	{ MALLOC, "MALLOC" },
	{ STRING, "STRING" },
	{ STRCUR, "STRCUR" },
	{ NUMCUR, "NUMCUR" },
	{ NUMBER, "NUMBER" },
	{ MAYBE_NUM, "MAYBE_NUM" },
	{ FIELD, "FIELD" },
	{ INTLSTR, "INTLSTR" },
	{ NUMINT, "NUMINT" },
	{ INTIND, "INTIND" },
	{ WSTRCUR, "WSTRCUR" },
	{ MPFN, "MPFN" },
	{ MPZN, "MPZN" },
	{ ARRAYMAXED, "ARRAYMAXED" },
	{ HALFHAT, "HALFHAT" },
	{ XARRAY, "XARRAY" },
	{ 0, nullptr },
};

const char *opcode2str(int op)
{
	// Op_final is refused although it has a row, so the "should never appear" text is not returned
	// from here.
	if (op >= 0 && op < Op_final)
		return optypes[op].name;
	// No return follows, so this function and op2str both rely on fatal not coming back.
	fatal(_("unknown opcode %d"), op);
}

// Variants share one text: Op_times and Op_times_i both give " * ". The result therefore can't
// tell which opcode it came from; opcode2str can.
const char *op2str(int op)
{
	if (op >= 0 && op < Op_final) {
		// An opcode in range may still have no text, such as 14, Op_line_range. It ends the run
		// with its name in the message, so callers never receive a null pointer.
		if (optypes[op].operator_text != nullptr)
			return optypes[op].operator_text;
		fatal(_("opcode %s not an operator or keyword"), optypes[op].name);
	}
	fatal(_("unknown opcode %d"), op);
}

const char *nodetype2str(int type)
{
	static char buf[40];
	// Unlike the opcode tests, this one admits Node_final itself, whose row holds a printable
	// text.
	if (type >= 0 && type <= Node_final)
		return nodetypes[type];
	// A long translation is cut to 39 characters and the terminator. A second unknown type
	// overwrites the text returned for the first.
	std::snprintf(buf, sizeof(buf), _("unknown nodetype %d"), type);
	return buf;
}

// Joins with '|' the names of the rows that share a bit with flag. With just STRING and STRCUR set
// the result is "STRING|STRCUR"; 0 gives an empty string, and bits without a row are left out. Two
// calls in one message would show the same text twice unless the first result is copied.
const char *genflags2str(int flag, const FlagTab *tab)
{
	static char buffer[1024];
	size_t space_left = sizeof(buffer);
	char *sp = buffer;
	*sp = '\0';
	for (int i = 0; tab[i].name != nullptr; i++) {
		if ((flag & tab[i].val) == 0)
			continue;
		size_t len = std::strlen(tab[i].name);
		// sp has moved once a name is written, so later names need one more byte for their '|'.
		if (sp != buffer)
			len++;
		// Tested before anything is written, and equality fails too, since a byte must remain for
		// the terminator. STRING and then STRCUR take 6 and 7 bytes, so space_left goes 1024,
		// 1018, 1011.
		if (len >= space_left)
			fatal(_("buffer overflow in genflags2str"));
		if (sp != buffer)
			*sp++ = '|';
		std::strcpy(sp, tab[i].name);
		sp += std::strlen(tab[i].name);
		space_left -= len;
	}
	return buffer;
}

const char *flags2str(int flag)
{
	return genflags2str(flag, values_flags);
}

} // namespace vesk
