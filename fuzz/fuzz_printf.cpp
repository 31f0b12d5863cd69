// Fuzz target for the printf engine. Input: an option byte (bit 0 POSIX
// mode, bit 1 lint, bit 2 a UTF-8 locale, bit 3 a thousands separator),
// then NUL-separated fields: the format, then the arguments, each a kind
// byte followed by its text ('n' a number read by strtod, anything else a
// string). Fatal errors of the engine return here through the fatal jump,
// as they do to the debugger's command loop.
#include "awk.h"
#include "frontend/frontend.h"
#include "interp/interp.h"
#include "values/values.h"
#include "../tests/unit/test_env.h"

#include <clocale>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vesk;

extern "C" const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace {

struct lconv plain_loc;
char comma[] = ",";
char three[] = "\3";

/* Formats once; a fatal error of the engine jumps back here. */
__attribute__((noinline)) void format_once(Node **args, long n)
{
	if (sigsetjmp(fatal_tag, 1) == 0) {
		fatal_tag_valid = true;
		Node *r = format_tree(args[0]->stptr, args[0]->stlength, args, n);
		unref(r);
	}
	fatal_tag_valid = false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	/* the engine's diagnostics are of no interest; sanitizers write to fd 2 */
	FILE *quiet = std::fopen("/dev/null", "w");
	if (quiet)
		stderr = quiet;
	test_env::init_values(true);
	plain_loc = loc;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1)
		return 0;
	unsigned opts = data[0];
	std::vector<std::string> fields(1);
	for (size_t i = 1; i < size; i++) {
		if (data[i] == '\0')
			fields.emplace_back();
		else
			fields.back() += char(data[i]);
	}
	if (fields.size() > 64)
		fields.resize(64);

	do_flags = (opts & 1 ? MODE_POSIX | MODE_TRADITIONAL : 0) | (opts & 2 ? MODE_LINT : 0);
	set_loc(__FILE__, __LINE__);
	bool utf8 = (opts & 4) && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
	vesk_mb_cur_max = utf8 ? int(MB_CUR_MAX) : 1;
	init_btowc_cache();
	loc = plain_loc;
	if (opts & 8) {
		loc.thousands_sep = comma;
		loc.grouping = three;
	}

	std::vector<Node *> args;
	args.push_back(make_string(fields[0].data(), fields[0].size()));
	for (size_t i = 1; i < fields.size(); i++) {
		const std::string &a = fields[i];
		if (!a.empty() && a[0] == 'n')
			args.push_back(make_number(std::strtod(a.c_str() + 1, nullptr)));
		else
			args.push_back(make_string(a.empty() ? "" : a.data() + 1, a.empty() ? 0 : a.size() - 1));
	}

	format_once(args.data(), long(args.size()));
	for (Node *a : args)
		unref(a);
	if (utf8)
		std::setlocale(LC_CTYPE, "C");
	do_flags = 0;
	return 0;
}
