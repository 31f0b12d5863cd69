// The keyword and built-in table: every word the language reserves, the
// token and opcode the scanner makes for it, the argument counts a built-in
// accepts and the dialects that reserve it; the built-ins' handlers are
// start-up's to give (builtin_handlers).
#include "awkgram.hpp"
#include "frontend/frontend.h"
#include "values/values.h"

namespace vesk {

/* accepted argument counts (bit n: n arguments) */
constexpr uint32_t A0 = 1u << 0, A1 = 1u << 1, A2 = 1u << 2, A3 = 1u << 3, A4 = 1u << 4,
		   A5 = 1u << 5;

/* Sorted in byte order: check_special searches it, and a row's position is
 * its identity until the code generator swaps in the handler. */
const KeywordEntry tokentab[NUM_TOKENTAB] = {
	{ "BEGIN", Op_rule, TK_BEGIN, 0 },	/* 0 */
	{ "BEGINFILE", Op_rule, TK_BEGINFILE, KW_EXTENSION },	/* 1 */
	{ "END", Op_rule, TK_END, 0 },	/* 2 */
	{ "ENDFILE", Op_rule, TK_ENDFILE, KW_EXTENSION },	/* 3 */
	{ "and", Op_builtin, TK_BUILTIN, KW_EXTENSION },	/* 4 */
	{ "asort", Op_builtin, TK_BUILTIN, A1 | A2 | A3 | KW_EXTENSION },	/* 5 */
	{ "asorti", Op_builtin, TK_BUILTIN, A1 | A2 | A3 | KW_EXTENSION },	/* 6 */
	{ "atan2", Op_builtin, TK_BUILTIN, A2 | KW_NOT_IN_OLD_AWK },	/* 7 */
	{ "bindtextdomain", Op_builtin, TK_BUILTIN, A1 | A2 | KW_EXTENSION },	/* 8 */
	{ "break", Op_K_break, TK_BREAK, 0 },	/* 9 */
	{ "case", Op_K_case, TK_CASE, KW_EXTENSION },	/* 10 */
	{ "close", Op_builtin, TK_BUILTIN, A1 | A2 | KW_NOT_IN_OLD_AWK },	/* 11 */
	{ "compl", Op_builtin, TK_BUILTIN, A1 | KW_EXTENSION },	/* 12 */
	{ "continue", Op_K_continue, TK_CONTINUE, 0 },	/* 13 */
	{ "cos", Op_builtin, TK_BUILTIN, A1 | KW_NOT_IN_OLD_AWK },	/* 14 */
	{ "dcgettext", Op_builtin, TK_BUILTIN, A1 | A2 | A3 | KW_EXTENSION },	/* 15 */
	{ "dcngettext", Op_builtin, TK_BUILTIN, A3 | A4 | A5 | KW_EXTENSION },	/* 16 */
	{ "default", Op_K_default, TK_DEFAULT, KW_EXTENSION },	/* 17 */
	{ "delete", Op_K_delete, TK_DELETE, KW_NOT_IN_OLD_AWK },	/* 18 */
	{ "do", Op_K_do, TK_DO, KW_NOT_IN_OLD_AWK | KW_ALLOWS_BREAK | KW_ALLOWS_CONTINUE },	/* 19 */
	{ "else", Op_K_else, TK_ELSE, 0 },	/* 20 */
	{ "eval", Op_symbol, TK_EVAL, 0 },	/* 21 */
	{ "exit", Op_K_exit, TK_EXIT, 0 },	/* 22 */
	{ "exp", Op_builtin, TK_BUILTIN, A1 },	/* 23 */
	{ "extension", Op_builtin, TK_BUILTIN, A1 | A2 | A3 | KW_EXTENSION },	/* 24 */
	{ "fflush", Op_builtin, TK_BUILTIN, A0 | A1 },	/* 25 */
	{ "for", Op_K_for, TK_FOR, KW_ALLOWS_BREAK | KW_ALLOWS_CONTINUE },	/* 26 */
	{ "func", Op_func, TK_FUNCTION, KW_NOT_IN_POSIX | KW_NOT_IN_OLD_AWK },	/* 27 */
	{ "function", Op_func, TK_FUNCTION, KW_NOT_IN_OLD_AWK },	/* 28 */
	{ "gensub", Op_sub_builtin, TK_BUILTIN, A3 | A4 | KW_EXTENSION },	/* 29 */
	{ "getline", Op_K_getline_redir, TK_GETLINE, KW_NOT_IN_OLD_AWK },	/* 30 */
	{ "gsub", Op_sub_builtin, TK_BUILTIN, A2 | A3 | KW_NOT_IN_OLD_AWK },	/* 31 */
	{ "if", Op_K_if, TK_IF, 0 },	/* 32 */
	{ "in", Op_symbol, TK_IN, 0 },	/* 33 */
	{ "include", Op_symbol, TK_INCLUDE, KW_EXTENSION },	/* 34 */
	{ "index", Op_builtin, TK_BUILTIN, A2 },	/* 35 */
	{ "int", Op_builtin, TK_BUILTIN, A1 },	/* 36 */
	{ "isarray", Op_builtin, TK_BUILTIN, A1 | KW_EXTENSION },	/* 37 */
	{ "length", Op_builtin, TK_LENGTH, A0 | A1 },	/* 38 */
	{ "load", Op_symbol, TK_LOAD, KW_EXTENSION },	/* 39 */
	{ "log", Op_builtin, TK_BUILTIN, A1 },	/* 40 */
	{ "lshift", Op_builtin, TK_BUILTIN, A2 | KW_EXTENSION },	/* 41 */
	{ "match", Op_builtin, TK_BUILTIN, A2 | A3 | KW_NOT_IN_OLD_AWK },	/* 42 */
	{ "mktime", Op_builtin, TK_BUILTIN, A1 | KW_EXTENSION },	/* 43 */
	{ "next", Op_K_next, TK_NEXT, 0 },	/* 44 */
	{ "nextfile", Op_K_nextfile, TK_NEXTFILE, 0 },	/* 45 */
	{ "or", Op_builtin, TK_BUILTIN, KW_EXTENSION },	/* 46 */
	{ "patsplit", Op_builtin, TK_BUILTIN, A2 | A3 | A4 | KW_EXTENSION },	/* 47 */
	{ "print", Op_K_print, TK_PRINT, 0 },	/* 48 */
	{ "printf", Op_K_printf, TK_PRINTF, 0 },	/* 49 */
	{ "rand", Op_builtin, TK_BUILTIN, A0 | KW_NOT_IN_OLD_AWK },	/* 50 */
	{ "return", Op_K_return, TK_RETURN, KW_NOT_IN_OLD_AWK },	/* 51 */
	{ "rshift", Op_builtin, TK_BUILTIN, A2 | KW_EXTENSION },	/* 52 */
	{ "sin", Op_builtin, TK_BUILTIN, A1 | KW_NOT_IN_OLD_AWK },	/* 53 */
	{ "split", Op_builtin, TK_BUILTIN, A2 | A3 | A4 },	/* 54 */
	{ "sprintf", Op_builtin, TK_BUILTIN, 0 },	/* 55 */
	{ "sqrt", Op_builtin, TK_BUILTIN, A1 },	/* 56 */
	{ "srand", Op_builtin, TK_BUILTIN, A0 | A1 | KW_NOT_IN_OLD_AWK },	/* 57 */
	{ "strftime", Op_builtin, TK_BUILTIN, A0 | A1 | A2 | A3 | KW_EXTENSION },	/* 58 */
	{ "strtonum", Op_builtin, TK_BUILTIN, A1 | KW_EXTENSION },	/* 59 */
	{ "sub", Op_sub_builtin, TK_BUILTIN, A2 | A3 | KW_NOT_IN_OLD_AWK },	/* 60 */
	{ "substr", Op_builtin, TK_BUILTIN, A2 | A3 },	/* 61 */
	{ "switch", Op_K_switch, TK_SWITCH, KW_EXTENSION | KW_ALLOWS_BREAK },	/* 62 */
	{ "system", Op_builtin, TK_BUILTIN, A1 | KW_NOT_IN_OLD_AWK },	/* 63 */
	{ "systime", Op_builtin, TK_BUILTIN, A0 | KW_EXTENSION },	/* 64 */
	{ "tolower", Op_builtin, TK_BUILTIN, A1 | KW_NOT_IN_OLD_AWK },	/* 65 */
	{ "toupper", Op_builtin, TK_BUILTIN, A1 | KW_NOT_IN_OLD_AWK },	/* 66 */
	{ "while", Op_K_while, TK_WHILE, KW_ALLOWS_BREAK | KW_ALLOWS_CONTINUE },	/* 67 */
	{ "xor", Op_builtin, TK_BUILTIN, KW_EXTENSION },	/* 68 */
};

// As many slots as tokentab has rows, all zero when the program starts. The table is const, so
// anything that changes per row at run time has to live in an array beside it.
int32_t tokentab_warned[NUM_TOKENTAB];
// Runs parallel to tokentab: slot i holds the handler for the word in row i, which is how getfname
// gets from a handler back to a name. Slots are null until filled, and moving a row in the table
// moves the slot its handler belongs in.
BuiltinFn builtin_handlers[NUM_TOKENTAB];

// Binary search by exact, case-sensitive spelling. The result is a row index, or -1 if the word is
// not reserved in the current dialect. Row 0 ("BEGIN") is a valid hit, so callers must test for a
// negative result, not for zero. The name must not be null; an empty one sorts before every row
// and gives -1.
int check_special(const char *name)
{
	int low = 0, high = NUM_TOKENTAB - 1;

	// If the name is in the table, its row lies within low..high. Each miss drops mid as well as
	// the half beyond it, so the range shrinks until it is empty. With rows 0 to 68, "in" probes
	// 34, 16, 25, 29, 31, 32 and then 33, where it matches.
	while (low <= high) {
		int mid = (low + high) / 2;
		// The first characters settle most probes without a call: "while" against "include" gives
		// 119 - 105 = 14, so the search moves up. Only a tie needs strcmp, whose sign then steers
		// the search in the same way.
		int i = static_cast<signed char>(*name) - static_cast<signed char>(*tokentab[mid].name);
		if (i == 0)
			i = std::strcmp(name, tokentab[mid].name);
		if (i < 0)
			high = mid - 1;
		else if (i > 0)
			low = mid + 1;
		else {
			// A word the dialect does not reserve is reported as not found, just like an ordinary
			// name. In POSIX mode "func" gives -1 while "function" is still found; in traditional
			// mode "gensub" gives -1. Names are unique, so there is no other row to try.
			// KW_NOT_IN_OLD_AWK has no effect here.
			if ((do_traditional() && (tokentab[mid].flags & KW_EXTENSION) != 0)
			    || (do_posix() && (tokentab[mid].flags & KW_NOT_IN_POSIX) != 0))
				return -1;
			return mid;
		}
	}
	return -1;
}

// Reverse lookup by linear scan, since the handlers are in no searchable order. If several rows
// share a handler, the lowest row gives the name. The string belongs to the table and must not be
// freed.
const char *getfname(BuiltinFn fptr)
{
	// Without the null test, a null fptr would match the first row that has no handler and return
	// that unrelated word.
	for (int i = 0; i < NUM_TOKENTAB; i++)
		if (builtin_handlers[i] == fptr && fptr != nullptr)
			return tokentab[i].name;
	// Reached for a null pointer or a handler in no slot, including any lookup made before the
	// slots are filled, so the result needs checking before it is printed.
	return nullptr;
}

} // namespace vesk
