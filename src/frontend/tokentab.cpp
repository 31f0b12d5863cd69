// The keyword and built-in table: every word the language reserves, the
// token and opcode the scanner makes for it, the argument counts a built-in
// accepts, the dialects that reserve it and the built-in's handler.
#include "awkgram.hpp"
#include "frontend/frontend.h"
#include "values/values.h"
#include "interp/interp.h"
#include "io/io.h"
#include "ext/ext.h"

namespace vesk {

/* accepted argument counts (bit n: n arguments) */
constexpr uint32_t A0 = 1u << 0, A1 = 1u << 1, A2 = 1u << 2, A3 = 1u << 3, A4 = 1u << 4,
		   A5 = 1u << 5;

/* Sorted in byte order: check_special searches it, and a row's position is
 * its identity until the code generator swaps in the handler. */
const KeywordEntry tokentab[NUM_TOKENTAB] = {
	{ "BEGIN", Op_rule, TK_BEGIN, 0, nullptr, nullptr },	/* 0 */
	{ "BEGINFILE", Op_rule, TK_BEGINFILE, KW_EXTENSION, nullptr, nullptr },	/* 1 */
	{ "END", Op_rule, TK_END, 0, nullptr, nullptr },	/* 2 */
	{ "ENDFILE", Op_rule, TK_ENDFILE, KW_EXTENSION, nullptr, nullptr },	/* 3 */
	{ "and", Op_builtin, TK_BUILTIN, KW_EXTENSION, do_and, nullptr },	/* 4 */
	{ "asort", Op_builtin, TK_BUILTIN, A1 | A2 | A3 | KW_EXTENSION, do_asort, nullptr },	/* 5 */
	{ "asorti", Op_builtin, TK_BUILTIN, A1 | A2 | A3 | KW_EXTENSION, do_asorti, nullptr },	/* 6 */
	{ "atan2", Op_builtin, TK_BUILTIN, A2 | KW_NOT_IN_OLD_AWK, do_atan2, nullptr },	/* 7 */
	{ "bindtextdomain", Op_builtin, TK_BUILTIN, A1 | A2 | KW_EXTENSION, do_bindtextdomain, nullptr },	/* 8 */
	{ "break", Op_K_break, TK_BREAK, 0, nullptr, nullptr },	/* 9 */
	{ "case", Op_K_case, TK_CASE, KW_EXTENSION, nullptr, nullptr },	/* 10 */
	{ "close", Op_builtin, TK_BUILTIN, A1 | A2 | KW_NOT_IN_OLD_AWK, do_close, nullptr },	/* 11 */
	{ "compl", Op_builtin, TK_BUILTIN, A1 | KW_EXTENSION, do_compl, nullptr },	/* 12 */
	{ "continue", Op_K_continue, TK_CONTINUE, 0, nullptr, nullptr },	/* 13 */
	{ "cos", Op_builtin, TK_BUILTIN, A1 | KW_NOT_IN_OLD_AWK, do_cos, nullptr },	/* 14 */
	{ "dcgettext", Op_builtin, TK_BUILTIN, A1 | A2 | A3 | KW_EXTENSION, do_dcgettext, nullptr },	/* 15 */
	{ "dcngettext", Op_builtin, TK_BUILTIN, A3 | A4 | A5 | KW_EXTENSION, do_dcngettext, nullptr },	/* 16 */
	{ "default", Op_K_default, TK_DEFAULT, KW_EXTENSION, nullptr, nullptr },	/* 17 */
	{ "delete", Op_K_delete, TK_DELETE, KW_NOT_IN_OLD_AWK, nullptr, nullptr },	/* 18 */
	{ "do", Op_K_do, TK_DO, KW_NOT_IN_OLD_AWK | KW_ALLOWS_BREAK | KW_ALLOWS_CONTINUE, nullptr, nullptr },	/* 19 */
	{ "else", Op_K_else, TK_ELSE, 0, nullptr, nullptr },	/* 20 */
	{ "eval", Op_symbol, TK_EVAL, 0, nullptr, nullptr },	/* 21 */
	{ "exit", Op_K_exit, TK_EXIT, 0, nullptr, nullptr },	/* 22 */
	{ "exp", Op_builtin, TK_BUILTIN, A1, do_exp, nullptr },	/* 23 */
	{ "extension", Op_builtin, TK_BUILTIN, A1 | A2 | A3 | KW_EXTENSION, do_ext, nullptr },	/* 24 */
	{ "fflush", Op_builtin, TK_BUILTIN, A0 | A1, do_fflush, nullptr },	/* 25 */
	{ "for", Op_K_for, TK_FOR, KW_ALLOWS_BREAK | KW_ALLOWS_CONTINUE, nullptr, nullptr },	/* 26 */
	{ "func", Op_func, TK_FUNCTION, KW_NOT_IN_POSIX | KW_NOT_IN_OLD_AWK, nullptr, nullptr },	/* 27 */
	{ "function", Op_func, TK_FUNCTION, KW_NOT_IN_OLD_AWK, nullptr, nullptr },	/* 28 */
	{ "gensub", Op_sub_builtin, TK_BUILTIN, A3 | A4 | KW_EXTENSION, nullptr, nullptr },	/* 29 */
	{ "getline", Op_K_getline_redir, TK_GETLINE, KW_NOT_IN_OLD_AWK, nullptr, nullptr },	/* 30 */
	{ "gsub", Op_sub_builtin, TK_BUILTIN, A2 | A3 | KW_NOT_IN_OLD_AWK, nullptr, nullptr },	/* 31 */
	{ "if", Op_K_if, TK_IF, 0, nullptr, nullptr },	/* 32 */
	{ "in", Op_symbol, TK_IN, 0, nullptr, nullptr },	/* 33 */
	{ "include", Op_symbol, TK_INCLUDE, KW_EXTENSION, nullptr, nullptr },	/* 34 */
	{ "index", Op_builtin, TK_BUILTIN, A2, do_index, nullptr },	/* 35 */
	{ "int", Op_builtin, TK_BUILTIN, A1, do_int, nullptr },	/* 36 */
	{ "isarray", Op_builtin, TK_BUILTIN, A1 | KW_EXTENSION, do_isarray, nullptr },	/* 37 */
	{ "length", Op_builtin, TK_LENGTH, A0 | A1, do_length, nullptr },	/* 38 */
	{ "load", Op_symbol, TK_LOAD, KW_EXTENSION, nullptr, nullptr },	/* 39 */
	{ "log", Op_builtin, TK_BUILTIN, A1, do_log, nullptr },	/* 40 */
	{ "lshift", Op_builtin, TK_BUILTIN, A2 | KW_EXTENSION, do_lshift, nullptr },	/* 41 */
	{ "match", Op_builtin, TK_BUILTIN, A2 | A3 | KW_NOT_IN_OLD_AWK, do_match, nullptr },	/* 42 */
	{ "mktime", Op_builtin, TK_BUILTIN, A1 | KW_EXTENSION, do_mktime, nullptr },	/* 43 */
	{ "next", Op_K_next, TK_NEXT, 0, nullptr, nullptr },	/* 44 */
	{ "nextfile", Op_K_nextfile, TK_NEXTFILE, 0, nullptr, nullptr },	/* 45 */
	{ "or", Op_builtin, TK_BUILTIN, KW_EXTENSION, do_or, nullptr },	/* 46 */
	{ "patsplit", Op_builtin, TK_BUILTIN, A2 | A3 | A4 | KW_EXTENSION, do_patsplit, nullptr },	/* 47 */
	{ "print", Op_K_print, TK_PRINT, 0, nullptr, nullptr },	/* 48 */
	{ "printf", Op_K_printf, TK_PRINTF, 0, nullptr, nullptr },	/* 49 */
	{ "rand", Op_builtin, TK_BUILTIN, A0 | KW_NOT_IN_OLD_AWK, do_rand, nullptr },	/* 50 */
	{ "return", Op_K_return, TK_RETURN, KW_NOT_IN_OLD_AWK, nullptr, nullptr },	/* 51 */
	{ "rshift", Op_builtin, TK_BUILTIN, A2 | KW_EXTENSION, do_rshift, nullptr },	/* 52 */
	{ "sin", Op_builtin, TK_BUILTIN, A1 | KW_NOT_IN_OLD_AWK, do_sin, nullptr },	/* 53 */
	{ "split", Op_builtin, TK_BUILTIN, A2 | A3 | A4, do_split, nullptr },	/* 54 */
	{ "sprintf", Op_builtin, TK_BUILTIN, 0, do_sprintf, nullptr },	/* 55 */
	{ "sqrt", Op_builtin, TK_BUILTIN, A1, do_sqrt, nullptr },	/* 56 */
	{ "srand", Op_builtin, TK_BUILTIN, A0 | A1 | KW_NOT_IN_OLD_AWK, do_srand, nullptr },	/* 57 */
	{ "strftime", Op_builtin, TK_BUILTIN, A0 | A1 | A2 | A3 | KW_EXTENSION, do_strftime, nullptr },	/* 58 */
	{ "strtonum", Op_builtin, TK_BUILTIN, A1 | KW_EXTENSION, do_strtonum, nullptr },	/* 59 */
	{ "sub", Op_sub_builtin, TK_BUILTIN, A2 | A3 | KW_NOT_IN_OLD_AWK, nullptr, nullptr },	/* 60 */
	{ "substr", Op_builtin, TK_BUILTIN, A2 | A3, do_substr, nullptr },	/* 61 */
	{ "switch", Op_K_switch, TK_SWITCH, KW_EXTENSION | KW_ALLOWS_BREAK, nullptr, nullptr },	/* 62 */
	{ "system", Op_builtin, TK_BUILTIN, A1 | KW_NOT_IN_OLD_AWK, do_system, nullptr },	/* 63 */
	{ "systime", Op_builtin, TK_BUILTIN, A0 | KW_EXTENSION, do_systime, nullptr },	/* 64 */
	{ "tolower", Op_builtin, TK_BUILTIN, A1 | KW_NOT_IN_OLD_AWK, do_tolower, nullptr },	/* 65 */
	{ "toupper", Op_builtin, TK_BUILTIN, A1 | KW_NOT_IN_OLD_AWK, do_toupper, nullptr },	/* 66 */
	{ "while", Op_K_while, TK_WHILE, KW_ALLOWS_BREAK | KW_ALLOWS_CONTINUE, nullptr, nullptr },	/* 67 */
	{ "xor", Op_builtin, TK_BUILTIN, KW_EXTENSION, do_xor, nullptr },	/* 68 */
};

int32_t tokentab_warned[NUM_TOKENTAB];

int check_special(const char *name)
{
	int low = 0, high = NUM_TOKENTAB - 1;

	while (low <= high) {
		int mid = (low + high) / 2;
		int i = static_cast<signed char>(*name) - static_cast<signed char>(*tokentab[mid].name);
		if (i == 0)
			i = std::strcmp(name, tokentab[mid].name);
		if (i < 0)
			high = mid - 1;
		else if (i > 0)
			low = mid + 1;
		else {
			if ((do_traditional() && (tokentab[mid].flags & KW_EXTENSION) != 0)
			    || (do_posix() && (tokentab[mid].flags & KW_NOT_IN_POSIX) != 0))
				return -1;
			return mid;
		}
	}
	return -1;
}

const char *getfname(BuiltinFn fptr)
{
	for (const KeywordEntry &kw : tokentab)
		if (kw.handler == fptr && fptr != nullptr)
			return kw.name;
	return nullptr;
}

} // namespace vesk
