// The value model every file shares: the node and its reference counts,
// the instruction record and its opcodes, the array operations table, the
// run's mode flags and the inline value helpers. What a subsystem offers
// the others is in the door of its folder (values/values.h, interp/interp.h,
// frontend/frontend.h, io/io.h, regex/re.h, ext/ext.h, profile/profile.h,
// debug/debug.h).
#ifndef VESK_AWK_H
#define VESK_AWK_H

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cctype>
#include <cwctype>
#include <clocale>
#include <csetjmp>
#include <csignal>
#include <sys/types.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libintl.h>
#include <locale.h>

#define VESK_TEXTDOMAIN "vesk"
#ifndef VESK_LOCALEDIR	/* the build passes the installed one */
#define VESK_LOCALEDIR "/usr/local/share/locale"
#endif
#define N_(msgid) msgid	/* marked for translation; _() in values/values.h translates */

namespace vesk {

struct Node;
struct Instruction;
struct ArrayOps;
struct Bucket;
struct CompiledRegex;
struct SourceFile;
struct ParseContext;
struct InputBuffer;
struct Redirection;
struct ExecState;

/* A slot of a for-in loop's list: a listed index (a value the list holds
 * one reference to), or a key of an integer array whose value the loop
 * makes only when it reaches it (Node_arrayfor's key_slots_from) */
union ForSlot {
	Node *index;
	long key;
};
struct KeywordEntry;
struct SpecialVarEntry;

using HookFn = void (*)();
using BuiltinFn = Node *(*)(int nargs);
using ArrayFn = Node **(*)(Node *array, Node *arg);

/* ------------------------------------------------------------------ */
/* Node types and flags                                                */

enum NodeType : int32_t {
	Node_illegal = 0,
	Node_val,
	Node_regex,
	Node_dynregex,
	Node_var,
	Node_var_array,
	Node_var_new,
	Node_param_list,
	Node_func,
	Node_ext_func,
	Node_old_ext_func,
	Node_array_ref,
	Node_array_tree,
	Node_array_leaf,
	Node_dump_array,
	Node_arrayfor,
	Node_frame,
	Node_instruction,
	Node_final	/* 18 */
};

enum NodeFlags : uint32_t {
	MALLOC = 0x1,
	STRING = 0x2,
	STRCUR = 0x4,
	NUMCUR = 0x8,
	NUMBER = 0x10,
	MAYBE_NUM = 0x20,
	FIELD = 0x40,
	INTLSTR = 0x80,
	NUMINT = 0x100,
	INTIND = 0x200,
	WSTRCUR = 0x400,
	MPFN = 0x800,
	MPZN = 0x1000,
	EXT_READONLY = 0x2000,
	ARRAYMAXED = 0x4000,
	HALFHAT = 0x8000,
	XARRAY = 0x10000,
	ASCII_ONLY = 0x20000,	/* the text is known to be all ASCII; goes with the wide form */
};

/* ------------------------------------------------------------------ */
/* The Node record: eight words, then type and flags (72 bytes).       */
/* Word positions are shared across types: vname is word 4 of every    */
/* named kind, array_func word 1 of every array.                        */

struct Node {
	union {			/* word 1 */
		double num;
		Node *value;		/* Node_var */
		const ArrayOps *array_func;	/* Node_var_array */
		long base;		/* Node_array_tree, Node_array_leaf */
		long param_index;	/* Node_param_list */
		Node *original;		/* Node_array_ref */
		long param_cnt;		/* Node_func */
		Node *regex_text;	/* Node_regex, Node_dynregex */
		long depth;		/* Node_dump_array */
		long position;		/* Node_arrayfor */
		Instruction *call_instr;	/* Node_frame */
		Node *symbol;		/* symbol-list cell */
		void *word1;
	};
	union {			/* word 2 */
		char *stptr;		/* Node_val */
		HookFn update_hook;	/* Node_var */
		Bucket **chains;	/* string and integer arrays */
		Node **nodes;		/* cint arrays, tree levels */
		Node *duplicates;	/* Node_param_list */
		Node *prev_ref;		/* Node_array_ref */
		Instruction *code;	/* functions, Node_instruction */
		CompiledRegex *compiled;	/* Node_regex, Node_dynregex */
		ForSlot *for_slots;	/* Node_arrayfor */
		Node **stack;		/* Node_frame */
		Node *next_cell;	/* symbol-list cell */
		Node *free_link;	/* a free record */
		void *word2;
	};
	union {			/* word 3 */
		size_t stlength;	/* Node_val */
		HookFn assign_hook;	/* Node_var */
		Node *parent;		/* Node_var_array */
		Node *regex_expr;	/* Node_regex, Node_dynregex */
		long level;		/* Node_dump_array */
		Node *callee;		/* Node_frame */
		long key_slots_from;	/* Node_arrayfor: slots from here on hold keys */
		void *word3;
	};
	union {			/* word 4 */
		long refcount;		/* Node_val */
		char *vname;		/* every named kind */
		char *saved_source;	/* Node_frame */
		void *word4;
	};
	union {			/* word 5 */
		int32_t stfmt;		/* Node_val */
		long array_capacity;	/* Node_var_array */
		uint64_t chain_magic;	/* string arrays: finds a code's chain (str_array.cpp) */
		void *word5;
	};
	union {			/* word 6 */
		wchar_t *wstptr;	/* Node_val */
		Node *overflow;		/* Node_var_array */
		Node *params;		/* Node_func */
		Node *target_array;	/* Node_arrayfor */
		Node *next_frame;	/* a Node_frame kept for reuse */
		void *word6;
	};
	union {			/* word 7 */
		size_t wstlength;	/* Node_val */
		size_t array_size;	/* arrays and tree levels */
		size_t slot_capacity;	/* Node_arrayfor */
		void *word7;
	};
	union {			/* word 8 */
		size_t table_size;	/* arrays and tree levels */
		long regex_flags;	/* Node_regex, Node_dynregex */
		long subscript_count;	/* Node_arrayfor */
		long caller_depth;	/* Node_frame */
		void *word8;
	};
	NodeType type;
	union {
		uint32_t flags;
		uint32_t recompile_count;	/* Node_regex, Node_dynregex */
	};
};
static_assert(sizeof(Node) == 72, "Node is eight words and two 32-bit fields");

/* regex_flags bits of a regexp node */
enum : long { REGEX_CASE_FOLDED = 1, REGEX_CONSTANT = 2, REGEX_DEFAULT_FS = 4 };

/* ------------------------------------------------------------------ */
/* Instructions                                                        */

/* Every opcode, in number order, with the text the pretty-printer and the
 * messages give it (nullptr where nothing is printed). The enum and the
 * name table of optypes.cpp are both made from this list.
 *
 * The numbering is a contract with every code builder. In particular each
 * arithmetic opcode is odd and its form with a constant right operand
 * (Op_times_i ...) is the even number after it: the loop tests the low
 * bit and steps back one to share the code.
 *
 * The fused opcodes come after them, listed in VESK_FUSED_OPCODES. */
#define VESK_OPCODES(X) \
	X(illegal, nullptr)	/* 0 */ \
	X(times, " * ")	/* 1 */ \
	X(times_i, " * ")	/* 2 */ \
	X(quotient, " / ")	/* 3 */ \
	X(quotient_i, " / ")	/* 4 */ \
	X(mod, " % ")	/* 5 */ \
	X(mod_i, " % ")	/* 6 */ \
	X(plus, " + ")	/* 7 */ \
	X(plus_i, " + ")	/* 8 */ \
	X(minus, " - ")	/* 9 */ \
	X(minus_i, " - ")	/* 10 */ \
	X(exp, " ^ ")	/* 11 */ \
	X(exp_i, " ^ ")	/* 12 */ \
	X(concat, " ")	/* 13 */ \
	X(line_range, nullptr)	/* 14 */ \
	X(cond_pair, ", ")	/* 15 */ \
	X(subscript, "[]")	/* 16 */ \
	X(sub_array, "[]")	/* 17 */ \
	X(preincrement, "++")	/* 18 */ \
	X(predecrement, "--")	/* 19 */ \
	X(postincrement, "++")	/* 20 */ \
	X(postdecrement, "--")	/* 21 */ \
	X(unary_minus, "-")	/* 22 */ \
	X(field_spec, "$")	/* 23 */ \
	X(not, "! ")	/* 24 */ \
	X(assign, " = ")	/* 25 */ \
	X(store_var, " = ")	/* 26 */ \
	X(store_sub, " = ")	/* 27 */ \
	X(store_field, " = ")	/* 28 */ \
	X(assign_times, " *= ")	/* 29 */ \
	X(assign_quotient, " /= ")	/* 30 */ \
	X(assign_mod, " %= ")	/* 31 */ \
	X(assign_plus, " += ")	/* 32 */ \
	X(assign_minus, " -= ")	/* 33 */ \
	X(assign_exp, " ^= ")	/* 34 */ \
	X(assign_concat, " ")	/* 35 */ \
	X(and, " && ")	/* 36 */ \
	X(and_final, nullptr)	/* 37 */ \
	X(or, " || ")	/* 38 */ \
	X(or_final, nullptr)	/* 39 */ \
	X(equal, " == ")	/* 40 */ \
	X(notequal, " != ")	/* 41 */ \
	X(less, " < ")	/* 42 */ \
	X(greater, " > ")	/* 43 */ \
	X(leq, " <= ")	/* 44 */ \
	X(geq, " >= ")	/* 45 */ \
	X(match, " ~ ")	/* 46 */ \
	X(match_rec, nullptr)	/* 47 */ \
	X(nomatch, " !~ ")	/* 48 */ \
	X(rule, nullptr)	/* 49 */ \
	X(K_case, "case")	/* 50 */ \
	X(K_default, "default")	/* 51 */ \
	X(K_break, "break")	/* 52 */ \
	X(K_continue, "continue")	/* 53 */ \
	X(K_print, "print")	/* 54 */ \
	X(K_print_rec, "print")	/* 55 */ \
	X(K_printf, "printf")	/* 56 */ \
	X(K_next, "next")	/* 57 */ \
	X(K_exit, "exit")	/* 58 */ \
	X(K_return, "return")	/* 59 */ \
	X(K_delete, "delete")	/* 60 */ \
	X(K_delete_loop, nullptr)	/* 61 */ \
	X(K_getline_redir, "getline")	/* 62 */ \
	X(K_getline, "getline")	/* 63 */ \
	X(K_nextfile, "nextfile")	/* 64 */ \
	X(builtin, nullptr)	/* 65 */ \
	X(sub_builtin, nullptr)	/* 66 */ \
	X(ext_builtin, nullptr)	/* 67 */ \
	X(old_ext_builtin, nullptr)	/* 68 */ \
	X(in_array, " in ")	/* 69 */ \
	X(func_call, nullptr)	/* 70 */ \
	X(indirect_func_call, nullptr)	/* 71 */ \
	X(push, nullptr)	/* 72 */ \
	X(push_arg, nullptr)	/* 73 */ \
	X(push_i, nullptr)	/* 74 */ \
	X(push_re, nullptr)	/* 75 */ \
	X(push_array, nullptr)	/* 76 */ \
	X(push_param, nullptr)	/* 77 */ \
	X(push_lhs, nullptr)	/* 78 */ \
	X(subscript_lhs, "[]")	/* 79 */ \
	X(field_spec_lhs, "$")	/* 80 */ \
	X(no_op, nullptr)	/* 81 */ \
	X(pop, nullptr)	/* 82 */ \
	X(jmp, nullptr)	/* 83 */ \
	X(jmp_true, nullptr)	/* 84 */ \
	X(jmp_false, nullptr)	/* 85 */ \
	X(get_record, nullptr)	/* 86 */ \
	X(newfile, nullptr)	/* 87 */ \
	X(arrayfor_init, nullptr)	/* 88 */ \
	X(arrayfor_incr, nullptr)	/* 89 */ \
	X(arrayfor_final, nullptr)	/* 90 */ \
	X(var_update, nullptr)	/* 91 */ \
	X(var_assign, nullptr)	/* 92 */ \
	X(field_assign, nullptr)	/* 93 */ \
	X(subscript_assign, nullptr)	/* 94 */ \
	X(after_beginfile, nullptr)	/* 95 */ \
	X(after_endfile, nullptr)	/* 96 */ \
	X(func, nullptr)	/* 97 */ \
	X(exec_count, nullptr)	/* 98 */ \
	X(breakpoint, nullptr)	/* 99 */ \
	X(lint, nullptr)	/* 100 */ \
	X(atexit, nullptr)	/* 101 */ \
	X(stop, nullptr)	/* 102 */ \
	X(token, nullptr)	/* 103 */ \
	X(symbol, nullptr)	/* 104 */ \
	X(list, nullptr)	/* 105 */ \
	X(K_do, "do")	/* 106 */ \
	X(K_for, "for")	/* 107 */ \
	X(K_arrayfor, "for")	/* 108 */ \
	X(K_while, "while")	/* 109 */ \
	X(K_switch, "switch")	/* 110 */ \
	X(K_if, "if")	/* 111 */ \
	X(K_else, "else")	/* 112 */ \
	X(K_function, "function")	/* 113 */ \
	X(cond_exp, nullptr)	/* 114 */

/* Fused opcodes: never built by the code generator. Before the plain loop
 * first runs, the fusing pass (interp/fuse.cpp) turns the first record of
 * a common run into one of these, which then does the whole run. Each row
 * is X(name, base, shape): the record was an Op_<base> and keeps that
 * record's operands (plus, where instr.h says so, fused_end), and the case
 * falls back to the base opcode's case (FALL_BACK) whenever a value is not
 * the plain one the run expects; the other records of the run stay as they
 * are, so jumps into the run still work. Listings and list readers read a
 * fused record as its base (base_of). */
#define VESK_FUSED_OPCODES(X) \
	X(push_cmp, push, "v op w (w a variable or NF) deciding a jump, or (w also a number constant) the first operand of && or ||") \
	X(push_cmp_num, push, "v op c (c a number constant) deciding a jump") \
	X(push_arith, push, "v op c (c a number constant), pushed, stored, taken by s op= or compared with a constant to decide a jump") \
	X(push_sink, push, "s op= v as a statement (op +, - or *)") \
	X(push_arith2, push, "v op w, pushed, stored or joined to the value below by the next operator") \
	X(bump_jmp, push_lhs, "v++ (++v) as a statement before a loop's jump") \
	X(push_store, push, "w = v as a statement") \
	X(push_elem, push_array, "a[v] read, or s op= a[v] as a statement (also as the whole body of a loop over v)") \
	X(store_elem, push_array, "a[v] = value as a statement (also as the whole body of a loop over v)") \
	X(sink_top, push_lhs, "s op= (the value below) as a statement (op +, - or *)") \
	X(field_builtin, push_i, "$k handed to length, toupper, tolower, or to index or substr with constants for the other arguments") \
	X(push_length, push_arg, "length(v)") \
	X(push_field, push_i, "$k pushed") \
	X(getline_jmp, push_lhs, "(getline v) op c deciding a jump") \
	X(push_return, push, "return v, no-ops and jumps with no line between") \
	X(const_arith, push_i, "c op v, c a number constant") \
	X(push_streq, push, "v == \"text\" (or !=) deciding a jump, or the first operand of && or ||") \
	X(const_return, push_i, "return of a constant text (the \"\" a function that ends returns)") \
	X(field_elem, push_array, "a[$v]++ (--, ++a[$v], --a[$v], +=, -=, *=) or a[tolower($v)]++ (toupper) as a statement (also as the whole body of a loop over v)") \
	X(getline_redir_jmp, push_lhs, "(getline v < f) op c deciding a jump, f pushed before") \
	X(getline_from_jmp, push, "f pushed for (getline v < f) op c deciding a jump: f read where it lies") \
	X(getline_from_const_jmp, push_i, "as getline_from_jmp, f a constant") \
	X(field_pair, push_i, "length($k) or index($k, c) joined by + or - to another such run, both done at once") \
	X(field_sink, push_i, "s op= $k as a statement (op +, - or *)") \
	X(field_builtin_sink, push_i, "as field_builtin, the number then taken, after a + or - or none, by s op= as a statement") \
	X(field_pair_sink, push_i, "as field_pair, the sum then taken by s op= as a statement") \
	X(getline_test, K_getline, "getline or getline v, its value compared with a number constant deciding a jump") \
	X(getline_redir_test, K_getline_redir, "getline from a file, command or co-process, its value compared with a number constant deciding a jump") \
	X(sum_return, plus, "return a + b, no-ops and jumps with no line between") \
	X(length_sink, push_arg, "length(v), the number then taken, after a + or - or none, by s op= as a statement") \
	X(equal_jmp, equal, "a == b deciding a jump, or the first operand of && or ||") \
	X(notequal_jmp, notequal, "a != b deciding a jump, or the first operand of && or ||") \
	X(less_jmp, less, "a < b deciding a jump, or the first operand of && or ||") \
	X(greater_jmp, greater, "a > b deciding a jump, or the first operand of && or ||") \
	X(leq_jmp, leq, "a <= b deciding a jump, or the first operand of && or ||") \
	X(geq_jmp, geq, "a >= b deciding a jump, or the first operand of && or ||") \
	X(const_cmp, push_i, "(the value below) op c, c a constant: compared where they lie") \
	X(cmp_const, push, "v op c, c a constant: compared where they lie") \
	X(push_operand, push, "v as the right operand of + - * /, the result stored or not") \
	X(bump_stmt, push_lhs, "v++ (v--, ++v, --v) as a statement") \
	X(elem_key, push_array, "a[k] read, or a[k] = value as a statement, k a variable or a constant") \
	X(elem_stmt, subscript_lhs, "a[s]++ (--, ++a[s], --a[s], +=, -=, *=) as a statement") \
	X(concat_append, concat, "s = s a b ...: the pieces appended to s's own text") \
	X(concat_join, concat, "a b ... (at most 8 pieces, no SUBSEP) joined in one block") \
	X(concat_store, concat, "v = a b ... (at most 8 pieces, no SUBSEP): the join may go into v's own value") \
	X(field_read, field_spec, "$k pushed, shared with what reads it when nothing can change the record first") \
	X(field_subscript, field_spec, "$k as the one subscript of an element read or changed") \
	X(field_length, field_spec, "length($k)") \
	X(call_kept_frame, func_call, "a call of a user function, its parameters bound in a kept frame") \
	X(builtin_length, builtin, "length of the value below") \
	X(sprintf_run, builtin, "sprintf(...) formatted where its arguments lie") \
	X(sprintf_store, builtin, "v = sprintf(...): the text may go into v's own value") \
	X(case_elem, builtin, "a[tolower(x)]++ (toupper) as a statement") \
	X(substr_run, push, "substr(s, v, c) or substr(s, v), v a variable or a number constant, c a number constant; the piece stored (t = ...), handed to index(w, ...) and its jump, or compared with a text constant deciding a jump or && / ||") \
	X(field_substr, push_i, "substr($k, v, c) or substr($k, v), k a number constant, v a variable: as substr_run") \
	X(cmp_length, push, "v op length(w) or v op length($k), k a number constant, deciding a jump or the first operand of && or ||") \
	X(match_rec_jmp, match_rec, "a pattern's test of the record deciding a jump, or the first operand of && or ||") \
	X(drop_jmp, push_lhs, "v-- (--v) as a statement before a loop's jump") \
	X(bump_jmp_on_line, push_lhs, "as bump_jmp, the jump's target on the line already set") \
	X(drop_jmp_on_line, push_lhs, "as drop_jmp, the jump's target on the line already set") \
	X(for_in_on_line, arrayfor_incr, "a for-in loop's step into a global variable, the body's first record on the line already set") \
	X(push_math, push, "v handed to sin, cos, int, sqrt, exp or log") \
	X(math_builtin, builtin, "sin, cos, int, sqrt, exp or log of the value below")

enum Opcode : int32_t {
#define VESK_OPCODE_ENUM(name, text) Op_##name,
	VESK_OPCODES(VESK_OPCODE_ENUM)
#undef VESK_OPCODE_ENUM
	Op_first_fused,
	Op_fused_before = Op_first_fused - 1,
#define VESK_FUSED_ENUM(name, base, shape) Op_##name,
	VESK_FUSED_OPCODES(VESK_FUSED_ENUM)
#undef VESK_FUSED_ENUM
	Op_final
};
static_assert(Op_assign_times == 29 && Op_assign_exp == 34 && Op_breakpoint == 99 && Op_first_fused == 115,
	      "opcode numbering is a contract");

/* the opcode whose record a fused one was made from; any other its own */
struct FusedBases {
	Opcode of[256];	/* padded, so that a mask keeps any opcode in it */
	constexpr FusedBases() : of()
	{
		constexpr Opcode fused[] = {
#define VESK_FUSED_BASE(name, base, shape) Op_##base,
			VESK_FUSED_OPCODES(VESK_FUSED_BASE)
#undef VESK_FUSED_BASE
		};
		for (int op = 0; op < 256; op++)
			of[op] = op >= Op_first_fused && op < Op_final ? fused[op - Op_first_fused] : Opcode(op);
	}
};
inline constexpr FusedBases fused_bases;
static_assert(Op_final <= 256, "opcodes fit a byte");
constexpr Opcode base_of(int op) { return fused_bases.of[op & 255]; }
constexpr bool is_fused(int op) { return op >= Op_first_fused && op < Op_final; }
static_assert(Op_geq_jmp - Op_equal_jmp == Op_geq - Op_equal, "the fused tests in their bases' order");
static_assert([] {
	for (int op = Op_first_fused; op < Op_final; op++)
		if (is_fused(base_of(op)))
			return false;
	return true;
}(), "a fused opcode's base is an opcode of its own");

/* the even/odd rule of the arithmetic opcodes (see VESK_OPCODES) */
constexpr bool has_constant_form(int op, int op_i) { return op % 2 == 1 && op_i == op + 1; }
static_assert(has_constant_form(Op_times, Op_times_i) && has_constant_form(Op_quotient, Op_quotient_i)
	      && has_constant_form(Op_mod, Op_mod_i) && has_constant_form(Op_plus, Op_plus_i)
	      && has_constant_form(Op_minus, Op_minus_i) && has_constant_form(Op_exp, Op_exp_i),
	      "a constant-operand opcode is the even number after its odd base");

} // namespace vesk
/* extension value record: a plain C type of the extension header ext/veskapi.h */
struct ExtValue;
namespace vesk {
using ::ExtValue;
extern "C" {
typedef ExtValue *(*ExtFunc)(int nargs, ExtValue *result);
}

union Operand {
	Node *dn;
	Instruction *di;
	BuiltinFn builtin;	/* Op_builtin handler; old-style extension function */
	ExtFunc extfunc;	/* new-style extension function */
	HookFn hook;		/* update/assign hooks */
	long dl;
	char *name;
	void *ptr;
};

struct Instruction {
	Instruction *next;
	Operand operand1;
	Operand operand2;
	int32_t line;		/* 32 bits: a 16-bit line wraps in long programs */
	int32_t opcode;		/* an Opcode; 0 marks a free record */
};
static_assert(sizeof(Instruction) == 32, "Instruction stays 32 bytes");

/* RuleKind */
enum RuleKind : int { Rule_none = 0, BEGIN = 1, Rule = 2, END = 3, BEGINFILE = 4, ENDFILE = 5 };
extern const char *const ruletab[];

/* RedirectType */
enum RedirectType : int {
	redirect_none = 0,
	redirect_output = 1,	/* > */
	redirect_append = 2,	/* >> */
	redirect_pipe = 3,	/* | */
	redirect_pipein = 4,	/* cmd | getline */
	redirect_input = 5,	/* < */
	redirect_twoway = 6,	/* |& */
};

/* sub_flags of Op_sub_builtin */
enum : long { GSUB = 1, GENSUB = 2, LITERAL = 4 };
/* concat_flag of Op_concat */
enum : long { CSUBSEP = 1, CONCAT_VAR_FIRST = 2 };
/* lint_type of Op_lint */
enum : long { LINT_assign_in_cond = 1, LINT_no_effect = 2 };

} // namespace vesk

#include "instr.h"	/* named operand-role accessors */

namespace vesk {

/* ------------------------------------------------------------------ */
/* Arrays                                                               */

struct ArrayOps {
	ArrayFn op_init;
	ArrayFn op_type_of;
	ArrayFn op_length;
	ArrayFn op_lookup;
	ArrayFn op_exists;
	ArrayFn op_clear;
	ArrayFn op_remove;
	ArrayFn op_list;
	ArrayFn op_copy;
	ArrayFn op_dump;
	ArrayFn op_store;
};

inline size_t assoc_length(Node *a) { return a->table_size; }
inline bool assoc_empty(Node *a) { return a->table_size == 0; }
inline Node **assoc_lookup(Node *a, Node *s) { return a->array_func->op_lookup(a, s); }
inline void assoc_clear(Node *a) { (void) a->array_func->op_clear(a, nullptr); }
inline bool assoc_remove(Node *a, Node *s) { return a->array_func->op_remove(a, s) != nullptr; }

/* ------------------------------------------------------------------ */
/* Mode flags of the run                                               */

enum DoFlags : int {
	MODE_LINT_INVALID = 0x1,
	MODE_LINT = 0x2,
	MODE_LINT_OLD = 0x4,
	MODE_TRADITIONAL = 0x8,
	MODE_POSIX = 0x10,
	MODE_GEN_POT = 0x20,
	MODE_NON_DECIMAL_DATA = 0x40,
	MODE_RE_INTERVAL = 0x80,
	MODE_PRETTY_PRINT = 0x100,
	MODE_DUMP_VARIABLES = 0x200,
	MODE_TIDY_MEM = 0x400,
	MODE_SANDBOX = 0x800,
	MODE_PROFILE = 0x1000,
	MODE_DEBUG = 0x2000,
	MODE_BIG_NUMBERS = 0x4000,
};
extern int do_flags;
inline bool do_lint() { return (do_flags & (MODE_LINT | MODE_LINT_INVALID)) != 0; }
inline bool do_lint_old() { return (do_flags & MODE_LINT_OLD) != 0; }
inline bool do_traditional() { return (do_flags & MODE_TRADITIONAL) != 0; }
inline bool do_posix() { return (do_flags & MODE_POSIX) != 0; }
inline bool do_intervals() { return (do_flags & MODE_RE_INTERVAL) != 0; }
inline bool do_pretty_print() { return (do_flags & MODE_PRETTY_PRINT) != 0; }
inline bool do_profile() { return (do_flags & MODE_PROFILE) != 0; }
inline bool do_debug() { return (do_flags & MODE_DEBUG) != 0; }
inline bool do_sandbox() { return (do_flags & MODE_SANDBOX) != 0; }
inline bool do_mpfr() { return (do_flags & MODE_BIG_NUMBERS) != 0; }
inline bool do_non_decimal_data() { return (do_flags & MODE_NON_DECIMAL_DATA) != 0; }

/* CONVFMT and its format-cache index, kept by the assign hook; force_string
   reads them. C names, with the null string: old-style extensions, C
   libraries among them, use them by name (format_val(CONVFMT, CONVFMTidx, n)). */
extern "C" char *CONVFMT;
extern "C" int CONVFMTidx;
extern "C" Node *Nnull_string;

/* ------------------------------------------------------------------ */
/* Free lists and values                                               */

struct FreeListHead {
	size_t record_size;
	void *first_free;
};
/* the free lists of nextfree (row 0 is unused) */
enum FreeListKind : int { FREE_NODES = 1, FREE_BUCKETS = 2 };
extern FreeListHead nextfree[3];
void *more_blocks(FreeListKind kind);

enum MakeStrOption : int { SCAN_ESCAPES = 1, ADOPT_BUFFER = 2 };

#ifdef VESK_NO_FREELIST
inline Node *getnode()
{
	Node *n = static_cast<Node *>(std::malloc(sizeof(Node)));
	if (n == nullptr)
		n = static_cast<Node *>(more_blocks(FREE_NODES));	/* reports the failure */
	return n;
}
inline void freenode(Node *n) { std::free(n); }
#else
inline Node *getnode()
{
	Node *n = static_cast<Node *>(nextfree[FREE_NODES].first_free);
	if (n != nullptr) {
		nextfree[FREE_NODES].first_free = n->free_link;
		return n;
	}
	return static_cast<Node *>(more_blocks(FREE_NODES));
}
inline void freenode(Node *n)
{
	n->flags = 0;
	n->free_link = static_cast<Node *>(nextfree[FREE_NODES].first_free);
	nextfree[FREE_NODES].first_free = n;
}
#endif

/* The value makers and conversions have C names: old-style extensions,
   C libraries among them, call them by name. */
extern "C" Node *make_str_node(const char *s, size_t len, int options);
inline Node *make_string(const char *s, size_t len) { return make_str_node(s, len, 0); }
extern "C" Node *r_make_number(double x);
extern "C" Node *r_dupnode(Node *n);
extern "C" void r_unref(Node *n);
extern "C" Node *r_force_number(Node *n);
extern "C" Node *r_format_val(const char *format, int index, Node *n);
int cmp_awknums(const Node *t1, const Node *t2);

extern "C" Node *(*make_number)(double);
extern "C" Node *(*str2number)(Node *);
extern "C" Node *(*format_val)(const char *, int, Node *);
extern int (*cmp_numbers)(const Node *, const Node *);

[[gnu::always_inline]] inline Node *dupnode(Node *n)
{
	if ((n->flags & MALLOC) != 0) {
		n->refcount++;
		return n;
	}
	return r_dupnode(n);
}

/* a value whose last owner let go: a plain number has no text to free */
[[gnu::always_inline]] inline void release_value(Node *n)
{
	if ((n->flags & (STRCUR | WSTRCUR | ASCII_ONLY)) == 0)
		freenode(n);
	else
		r_unref(n);
}

[[gnu::always_inline]] inline void unref(Node *n)
{
	if (n != nullptr && --n->refcount <= 0)
		release_value(n);
}

[[gnu::always_inline]] inline void DEREF(Node *n)
{
	if (--n->refcount == 0)
		release_value(n);
}

inline Node *force_number(Node *n)
{
	return (n->flags & NUMCUR) != 0 ? n : str2number(n);
}

inline Node *force_string(Node *n)
{
	if ((n->flags & STRCUR) != 0 && (n->stfmt == -1 || n->stfmt == CONVFMTidx))
		return n;
	return format_val(CONVFMT, CONVFMTidx, n);
}

inline Node *in_array(Node *a, Node *s)
{
	Node **ret = a->array_func->op_exists(a, s);
	return ret != nullptr ? *ret : nullptr;
}

} // namespace vesk

#endif
