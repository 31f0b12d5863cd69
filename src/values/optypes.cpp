// Names of opcodes, node types and value flags, for messages and dumps.
#include "awk.h"
#include "values/values.h"

namespace vesk {

// Turns opcodes, node types and flag words into text by table lookup. The opcode rows are
// generated from the VESK_OPCODES and VESK_FUSED_OPCODES lists, so their order has to follow the
// Opcode values that index them. opcode2str and op2str read that table and end in fatal for a
// number out of range, while nodetype2str falls back to a formatted message. flags2str passes the
// table of value flags to genflags2str, which joins the names of the set bits.
struct OpTypeEntry {
	const char *name;
	const char *operator_text;	/* nullptr where nothing is printed */
};

/* indexed by Opcode */
static const OpTypeEntry optypes[] = {
#define VESK_OPCODE_ROW(name, text) { "Op_" #name, text },
	VESK_OPCODES(VESK_OPCODE_ROW)
#undef VESK_OPCODE_ROW
#define VESK_FUSED_ROW(name, base, shape) { "Op_" #name, nullptr },
	VESK_FUSED_OPCODES(VESK_FUSED_ROW)
#undef VESK_FUSED_ROW
	{ "Op_final --- this should never appear", nullptr },
	{ nullptr, nullptr },
};
// The two rows beyond Op_final real opcodes are the one for Op_final itself and the null
// terminator.
static_assert(sizeof(optypes) / sizeof(optypes[0]) == Op_final + 2, "one row per opcode");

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
	if (op >= 0 && op < Op_final)
		return optypes[op].name;
	fatal(_("unknown opcode %d"), op);
}

/* the run a fused opcode does, for listings; nullptr for the others */
const char *fused_shape(int op)
{
	static const char *const shapes[] = {
#define VESK_FUSED_SHAPE(name, base, shape) shape,
		VESK_FUSED_OPCODES(VESK_FUSED_SHAPE)
#undef VESK_FUSED_SHAPE
	};
	// shapes has rows for the fused opcodes alone, so the first of them maps to index 0.
	return is_fused(op) ? shapes[op - Op_first_fused] : nullptr;
}

const char *op2str(int op)
{
	if (op >= 0 && op < Op_final) {
		if (optypes[op].operator_text != nullptr)
			return optypes[op].operator_text;
		fatal(_("opcode %s not an operator or keyword"), optypes[op].name);
	}
	fatal(_("unknown opcode %d"), op);
}

const char *nodetype2str(int type)
{
	// One buffer for all calls: the text for an unknown type lasts until the next unknown type.
	static char buf[40];
	if (type >= 0 && type <= Node_final)
		return nodetypes[type];
	std::snprintf(buf, sizeof(buf), _("unknown nodetype %d"), type);
	return buf;
}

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
		if (sp != buffer)
			len++;
		// The test is >= so that a byte remains for the NUL. MALLOC and then STRING take 6 and 7
		// bytes, the bar included, leaving 1018 and then 1011.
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
