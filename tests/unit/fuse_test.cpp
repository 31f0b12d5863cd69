// The fusing pass on compiled programs: which fused opcode each common
// shape becomes, that a fused record keeps its base, and the shapes and
// modes that must stay as compiled.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "awkgram.hpp"
#include "frontend/frontend.h"
#include "test_env.h"
#include "frontend/grammar.h"
#include "values/values.h"
#include "interp/interp.h"
#include "io/io.h"
#include "startup/startup.h"
#include "regex_test_names.h"
#include "regex/re.h"

using namespace vesk;

namespace {

// Parses small awk programs, runs fuse_program over them and compares the names of the opcodes
// that changed with the expected ones. The helper fused() marks the records already in the
// instruction pool as known, parses one text, notes the opcode of each new record, fuses, and
// reports those whose opcode is now different. The calls share two containers: known only grows,
// while before is emptied around each parse. Other tests check the opcode tables themselves and
// the modes and shapes that must give an empty result.
std::set<Instruction *> known;	/* the records of earlier programs */
std::map<Instruction *, int> before;

void remember(Instruction *p)
{
	// insert() tells whether the record is new. One already known is skipped, so it is never
	// counted again, even if its opcode has changed since.
	if (known.insert(p).second)
		before[p] = p->opcode;
}

/* The fused opcodes the pass makes of the program text, in pool order,
   parsed and fused with the mode flags given; the records of earlier
   programs are not counted. */
std::vector<std::string> fused(const char *text, int flags = 0)
{
	static std::vector<std::string> keep;	/* the text is scanned in place */
	test_env::init_for_parsing();
	// This first pass is run only for its effect on known; what it puts into before is thrown away
	// once the program is parsed.
	before.clear();
	for_each_instruction(remember);
	keep.push_back(text);
	// Linking the list head to itself empties the circular list, so the program consists of this
	// text alone.
	srcfiles->next = srcfiles->prev = srcfiles;
	(void) add_srcfile(SOURCE_TEXT, const_cast<char *>(keep.back().c_str()), srcfiles, nullptr, nullptr);
	test_env::reset_scanner_modes();
	// The flags are global and must stay set through both parse_program and fuse_program.
	do_flags = flags;
	// Parser messages are held back and shown only if the status check fails.
	testing::internal::CaptureStderr();
	Instruction *code = nullptr;
	int status = parse_program(&code);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(status, 0) << text << "\n" << err;
	// Has to run after parsing and before fusing: this pass records the original opcodes that the
	// loop below compares with.
	before.clear();
	for_each_instruction(remember);
	fuse_program();
	do_flags = 0;
	std::vector<std::string> made;
	for (auto [p, op] : before) {
		if (p->opcode == op)
			continue;
		// A change must lead to a fused opcode whose base is the one replaced, so the original
		// instruction can still be found from the record.
		EXPECT_TRUE(is_fused(p->opcode)) << opcode2str(p->opcode);
		EXPECT_EQ(base_of(p->opcode), op) << opcode2str(p->opcode) << " made from " << opcode2str(op);
		// The + 3 cuts off the first three characters of the opcode's name, so that it reads as in
		// the table below, such as push_cmp.
		made.push_back(opcode2str(p->opcode) + 3);
	}
	// The map is ordered by address, which can vary between runs; sorting makes the result depend
	// on the names alone. A name occurs once for each record that got it.
	std::sort(made.begin(), made.end());
	return made;
}

using Names = std::vector<std::string>;

} // namespace

TEST(Fuse, EveryFusedOpcodeHasABaseOfItsOwnAndAShape)
{
	for (int op = 0; op < Op_final; op++) {
		if (!is_fused(op)) {
			EXPECT_EQ(base_of(op), op);
			EXPECT_EQ(fused_shape(op), nullptr);
			continue;
		}
		// base_of must reach an unfused opcode in one step; a base that is fused itself would need
		// a second lookup.
		EXPECT_FALSE(is_fused(base_of(op))) << opcode2str(op);
		EXPECT_NE(fused_shape(op), nullptr) << opcode2str(op);
	}
}

TEST(Fuse, CommonShapes)
{
	/* the program, and the fused opcode its run's first record becomes
	   (other records of the program may fuse too) */
	struct {
		const char *text;
		const char *want;
	} cases[] = {
		{ "BEGIN { while (i < n) print i }", "push_cmp" },
		{ "BEGIN { if (i < 10 && j) print i }", "push_cmp" },
		{ "BEGIN { while (i < 10) print i++ }", "push_cmp_num" },
		{ "function down(n) { return n < 2 ? n : down(n - 1) }", "push_cmp_num" },
		{ "{ for (i = 1; i <= NF; i++) print i }", "bump_jmp_on_line" },
		{ "{ for (i = NF; i > 0; i--) print i }", "drop_jmp_on_line" },
		{ "BEGIN { while (i < n) {\nprint i\ni++ } }", "bump_jmp" },
		{ "BEGIN { while (i > 0) {\nprint i\ni-- } }", "drop_jmp" },
		{ "BEGIN { for (k in a) n++ }", "for_in_on_line" },
		{ "BEGIN { s += v }", "push_sink" },
		{ "BEGIN { s = sin(v) }", "push_math" },
		{ "function logp(p) { return log(p) }", "push_math" },
		{ "BEGIN { s = int(v / 3) }", "math_builtin" },
		{ "BEGIN { s = exp(-v) }", "math_builtin" },
		{ "BEGIN { w = v }", "push_store" },
		{ "BEGIN { w = v * 2 }", "push_arith" },
		{ "BEGIN { w = v * u }", "push_arith2" },
		{ "BEGIN { x = 2 * v }", "const_arith" },
		{ "BEGIN { print a[k] }", "push_elem" },
		{ "BEGIN { a[k] = w }", "store_elem" },
		{ "BEGIN { print a[\"k\"] }", "elem_key" },
		{ "{ c[$1]++ }", "field_elem" },
		{ "{ c[tolower($k)]++ }", "field_elem" },
		{ "BEGIN { print length(v) }", "push_length" },
		{ "{ print $3 }", "push_field" },
		{ "{ print length($1) }", "field_builtin" },
		{ "{ n += length($1) }", "field_builtin_sink" },
		{ "{ n += m + length($1) }", "field_builtin_sink" },
		{ "{ print length($1) + index($2, \"a\") }", "field_pair" },
		{ "{ n += length($1) + index($2, \"a\") }", "field_pair_sink" },
		{ "{ s += $2 }", "field_sink" },
		{ "BEGIN { n -= length(v) }", "length_sink" },
		{ "{ while ((getline line) > 0) n++ }", "getline_jmp" },
		{ "BEGIN { while ((getline line < f) > 0) n++ }", "getline_redir_jmp" },
		{ "BEGIN { while ((getline line < f) > 0) n++ }", "getline_from_jmp" },
		{ "BEGIN { while ((getline line < \"name\") > 0) n++ }", "getline_from_const_jmp" },
		{ "{ while ((getline) > 0) n++ }", "getline_test" },
		{ "BEGIN { while ((\"cmd\" | getline line) > 0) n++ }", "getline_redir_test" },
		{ "function ret_v(v) { return v }", "push_return" },
		{ "function ret_empty() { return \"\" }", "const_return" },
		{ "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }", "sum_return" },
		{ "BEGIN { if (v == \"x\") print }", "push_streq" },
		{ "BEGIN { if (a[1] < a[2]) print }", "less_jmp" },
		{ "BEGIN { x = (v < 3) }", "cmp_const" },
		{ "BEGIN { x = (a[1] < 3) }", "const_cmp" },
		{ "BEGIN { x = a[1] + v }", "push_operand" },
		{ "BEGIN { v++ }", "bump_stmt" },
		{ "BEGIN { a[1]++ }", "elem_stmt" },
		{ "BEGIN { a[1] += 2 }", "elem_stmt" },
		{ "BEGIN { s = s a \"x\" }", "concat_append" },
		{ "BEGIN { print a \"x\" b }", "concat_join" },
		{ "BEGIN { v = a \"x\" }", "concat_store" },
		{ "{ print $k }", "field_read" },
		{ "{ c[$k] = 1 }", "field_subscript" },
		{ "{ n = length($k) }", "field_length" },
		{ "function called(x) { } BEGIN { called(1) }", "call_kept_frame" },
		{ "BEGIN { n = length(a b) }", "builtin_length" },
		{ "BEGIN { print sprintf(\"%d\", 1) }", "sprintf_run" },
		{ "BEGIN { v = sprintf(\"%d\", 1) }", "sprintf_store" },
		{ "{ c[tolower(x)]++ }", "case_elem" },
		{ "BEGIN { c = substr(s, i, 1) }", "substr_run" },
		{ "BEGIN { if (substr(s, i) == \"x\") n++ }", "substr_run" },
		{ "{ if (index(\"aeiou\", substr($0, i, 1))) n++ }", "field_substr" },
		{ "BEGIN { for (i = 1; i <= length(s); i++) n++ }", "cmp_length" },
		{ "{ while (i < length($2) && x) i++ }", "cmp_length" },
		{ "/x$/ { n++ }", "match_rec_jmp" },
		{ "/x/ && NF > 2", "match_rec_jmp" },
	};
	for (auto &c : cases) {
		Names made = fused(c.text);
		// One program may make several fused opcodes, so the wanted name is searched for, not
		// compared with the whole list. The loop over (getline line < f) is listed twice, for
		// getline_redir_jmp and for getline_from_jmp.
		EXPECT_NE(std::find(made.begin(), made.end(), c.want), made.end())
			<< c.text << ": wanted " << c.want << ", made " << ::testing::PrintToString(made);
	}
}

TEST(Fuse, ModesThatReadTheListsAsWrittenFuseNothing)
{
	const char *text = "BEGIN { while (i < n) { s += v; a[k] = w; i++ } }";
	EXPECT_EQ(fused(text, MODE_LINT), Names{});
	EXPECT_EQ(fused(text, MODE_PROFILE), Names{});
	EXPECT_EQ(fused(text, MODE_PRETTY_PRINT), Names{});
	const char *chars = "{ for (i = 1; i <= length(s); i++) if (index(\"ae\", substr($0, i, 1))) c = substr(s, i, 1) }";
	// Shows that this text does fuse without a mode, so the empty result under MODE_LINT comes
	// from the flag.
	EXPECT_NE(fused(chars), Names{});
	EXPECT_EQ(fused(chars, MODE_LINT), Names{});
}

TEST(Fuse, ShapesLeftAlone)
{
	/* a translated text, a field as a subscript's only key read once, a
	   store with more than one subscript */
	EXPECT_EQ(fused("BEGIN { print _\"x\" }"), Names{});
	// Contrast a[k] = w, which gives store_elem in the table above.
	EXPECT_EQ(fused("BEGIN { a[i, j] = w }"), Names{});
}
