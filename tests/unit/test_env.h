// Set-up shared by the unit tests that work on values, arrays and symbols
// without a parsed program: the globals a running interpreter would hold.
#pragma once

#include "awk.h"
#include "frontend/frontend.h"
#include "values/values.h"
#include "interp/interp.h"
#include "io/io.h"
#include "startup/startup.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

/* regex/re.h's; that header itself must come after the test framework's,
   whose regex macros would replace its names (regex_test_names.h). */
namespace vesk { void resetup(); }

namespace test_env {

/* The null string, one-byte characters and CONVFMT "%.6g"; with_ofmt makes
   OFMT the same format. */
inline void init_values(bool with_ofmt)
{
	using namespace vesk;
	output_fp = stdout;
	myname = "vesk";
	format_hook = format_tree;
	sort_compare_hook = sort_compare;
	Nnull_string = make_str_node("", 0, 0);
	Nnull_string->num = 0;
	Nnull_string->flags = MALLOC | STRING | STRCUR | NUMCUR | NUMBER;
	init_btowc_cache();
	vesk_mb_cur_max = 1;
	Node *f = make_string("%.6g", 4);
	CONVFMTidx = fmt_index(f);	/* the list keeps a copy of the text */
	unref(f);
	CONVFMT = fmt_list[CONVFMTidx].text;
	if (with_ofmt) {
		OFMTidx = CONVFMTidx;
		OFMT = CONVFMT;
	}
}

/* Arrays, the symbol table and an outermost parse context. */
inline void init_symbols()
{
	using namespace vesk;
	array_init();
	init_symbol_table();
	if (curr_ctxt == nullptr)
		push_context(new_context());
}

/* An evaluation stack of size cells, as init_interpret would make it;
   made once. */
inline void init_stack(long size)
{
	using namespace vesk;
	if (stack_bottom != nullptr)
		return;
	STACK_SIZE = size;
	stack_bottom = static_cast<Node **>(std::calloc(STACK_SIZE, sizeof(Node *)));
	stack_ptr = stack_bottom - 1;
	stack_top = stack_bottom + STACK_SIZE - 1;
}

/* What parsing a program needs, as start-up makes it: the null string,
   symbols, a context, the regexp syntax, the special variables, the
   built-ins' handlers and the fields; made once. */
inline void init_for_parsing()
{
	using namespace vesk;
	static bool done = false;
	if (done)
		return;
	done = true;
	myname = "vesk";
	Nnull_string = make_string("", 0);
	array_init();
	init_symbol_table();
	output_fp = stdout;
	(void) push_context(new_context());
	Nnull_string->num = 0.0;
	Nnull_string->flags = MALLOC | STRING | STRCUR | NUMCUR | NUMBER;
	resetup();
	init_vars();
	connect_builtins();
	init_fields();
}

/* The scanner's modes and depth counters as at the start of a program. */
inline void reset_scanner_modes()
{
	using namespace vesk;
	in_parens = in_braces = 0;
	break_allowed = continue_allowed = 0;
	want_regexp = want_source = in_print = false;
}

/* The scanner at the start of the current context's first source. */
inline void start_scanning()
{
	using namespace vesk;
	sourcefile = srcfiles->next;
	lexptr = nullptr;
	lexeof = false;
	eof_warned = false;
	lasttok = 0;
	sourceline = 0;
	source = nullptr;
	errcount = 0;
	reset_scanner_modes();
	if (tokstart == nullptr)
		tokexpand();
}

inline char *name(const char *s)
{
	return vesk::estrdup(s, std::strlen(s));
}

/* NR, FNR and NF as zero: the counters a variable listing brings up to
   date first. */
inline void install_counters()
{
	using namespace vesk;
	NR = FNR = NF = 0;
	NR_node = install_symbol(name("NR"), Node_var);
	FNR_node = install_symbol(name("FNR"), Node_var);
	NF_node = install_symbol(name("NF"), Node_var);
	for (Node *v : { NR_node, FNR_node, NF_node }) {
		unref(v->value);
		v->value = make_number(0);
	}
}

/* The text of n, a number converted with CONVFMT. */
inline std::string text(vesk::Node *n)
{
	n = vesk::force_string(n);
	return std::string(n->stptr, n->stlength);
}

/* A print function of the pretty-printer's kind that appends to *Out. */
template <std::string *Out>
int append_printf(FILE *, const char *format, ...)
{
	va_list ap, again;
	va_start(ap, format);
	va_copy(again, ap);
	int n = std::vsnprintf(nullptr, 0, format, ap);
	va_end(ap);
	if (n > 0) {
		size_t had = Out->size();
		Out->resize(had + size_t(n) + 1);
		std::vsnprintf(Out->data() + had, size_t(n) + 1, format, again);
		Out->resize(had + size_t(n));
	}
	va_end(again);
	return n;
}

/* Once per program: values with OFMT, as the value tests want them. */
inline void values_env()
{
	static bool done;
	if (done)
		return;
	done = true;
	init_values(true);
}

/* Once per program: values, symbols and the record counters. */
inline void symbols_env()
{
	static bool done;
	if (done)
		return;
	done = true;
	init_values(false);
	init_symbols();
	install_counters();
}

} // namespace test_env
