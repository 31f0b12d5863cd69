// Text functions of the pretty-printer that the end-to-end tables cannot
// reach directly: the quoting buffer, line breaking with the debugger's
// kind of print function, the precedence rule and bad redirection types.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "profile/profile.h"
#include "test_env.h"

using namespace vesk;

namespace {

// Checks how the pretty-printer builds its text: quoting and breaking strings, writing numbers,
// adding parentheses and joining lists. Operands pass through a shared stack, where pp_push adds a
// text with its opcode, pp_pop takes the newest first, and parenthesize changes the popped nodes
// in place. The caller releases returned strings with std::free and popped nodes with pp_free.
// Output of the print callback is appended to one shared string, which has to be cleared before
// each run.
std::string quote_of(const std::string &in, int delim)
{
	char *s = pp_string(in.data(), in.size(), delim);
	std::string r(s);
	std::free(s);
	return r;
}

std::string printed;

constexpr auto collect = test_env::append_printf<&printed>;

TEST(PpString, EscapesForStrings)
{
	EXPECT_EQ(quote_of("a\"b\\c\n", '"'), "\"a\\\"b\\\\c\\n\"");
	// The explicit length keeps the embedded NUL. Bytes without a letter escape become three octal
	// digits, so 0xE9 turns into \351.
	EXPECT_EQ(quote_of(std::string("\xE9\0\x7F", 3), '"'), "\"\\351\\000\\177\"");
	EXPECT_EQ(quote_of("\a\b\f\r\t\v", '"'), "\"\\a\\b\\f\\r\\t\\v\"");
	EXPECT_EQ(quote_of("", '"'), "\"\"");
}

TEST(PpString, SlashDelimiterKeepsSlashesAndBackslashes)
{
	// The existing backslash is not doubled and the double quote is left alone, since it is not
	// the delimiter here.
	EXPECT_EQ(quote_of("a\\/b\"", '/'), "/a\\/b\"/");
	EXPECT_EQ(quote_of("x\ny", '/'), "/x\\ny/");
}

TEST(PpString, BufferGrowsForEveryByteEscaped)
{
	std::string in(1000, '\x01');
	std::string out = quote_of(in, '"');
	// Each byte 1 becomes the four characters \001, so 1000 bytes give 4000 plus the two
	// delimiters.
	ASSERT_EQ(out.size(), 4 * in.size() + 2);
	EXPECT_EQ(out.substr(0, 5), "\"\\001");
}

TEST(PpStringFp, BreaksAfter69ThenEvery70)
{
	printed.clear();
	pp_string_fp(collect, nullptr, std::string(150, 'x').c_str(), 150, '"', true);
	// The opening quote counts towards the first 69 columns, which leaves 68 characters; then come
	// 70, and 150 - 68 - 70 = 12 remain.
	std::string want = "\"" + std::string(68, 'x') + "\"\n\"" + std::string(70, 'x') + "\"\n\""
		+ std::string(12, 'x') + "\"";
	EXPECT_EQ(printed, want);

	printed.clear();
	pp_string_fp(collect, nullptr, std::string(150, 'x').c_str(), 150, '"', false);
	EXPECT_EQ(printed, "\"" + std::string(150, 'x') + "\"");
}

TEST(PpNumber, ReadsBackAsTheSameValue)
{
	Node n{};
	n.flags = NUMBER;
	// The sum 0.1 + 0.2 needs 17 digits to differ from 0.3. Infinity is written as 1e+999, which
	// overflows back to infinity when read, and negative zero keeps its sign.
	const struct { double v; const char *text; } cases[] = {
		{ 0.1, "0.1" }, { 1e6, "1000000" }, { 123456789, "123456789" },
		{ 100000, "100000" }, { -2.5, "-2.5" }, { -1.5e-300, "-1.5e-300" },
		{ 1.0 / 3, "0.3333333333333333" }, { 0.1 + 0.2, "0.30000000000000004" },
		{ 1e16, "1e+16" }, { 1e300, "1e+300" }, { -0.0, "-0" },
		{ HUGE_VAL, "1e+999" }, { -HUGE_VAL, "-1e+999" },
	};
	for (const auto &c : cases) {
		n.num = c.v;
		char *s = pp_number(&n);
		EXPECT_STREQ(s, c.text);
		std::free(s);
	}
}

TEST(Precedence, LevelsOfTheGrammar)
{
	EXPECT_EQ(prec_level(Op_less), prec_level(Op_greater));
	// A higher level binds tighter: "in" is below "~", which is below "<".
	EXPECT_LT(prec_level(Op_match), prec_level(Op_less));
	EXPECT_LT(prec_level(Op_in_array), prec_level(Op_match));
	EXPECT_TRUE(is_binary(Op_assign_concat));
	EXPECT_FALSE(is_binary(Op_cond_exp));	/* printed inside its own parentheses */
	EXPECT_FALSE(is_binary(Op_and_final));
	EXPECT_FALSE(is_binary(Op_push));
}

/* texts a, b pushed with opcodes lop, rop; parenthesize(op) on them */
std::pair<std::string, std::string> grouped(int op, int lop, const char *a, int rop, const char *b,
					    uint32_t lflags = 0)
{
	pp_push(lop, const_cast<char *>(a), PP_BORROWED | lflags);
	pp_push(rop, const_cast<char *>(b), PP_BORROWED);
	// The right operand was pushed last, so it comes off first.
	Node *right = pp_pop();
	Node *left = pp_pop();
	parenthesize(op, left, right);
	// Copies both texts before the nodes that hold them are freed.
	std::pair<std::string, std::string> r(pp_text(left), pp_text(right));
	pp_free(left);
	pp_free(right);
	return r;
}

TEST(Precedence, ComparisonsDoNotGroup)
{
	auto r = grouped(Op_less, Op_less, "a < b", Op_equal, "c == d");
	EXPECT_EQ(r.first, "(a < b)");
	EXPECT_EQ(r.second, "(c == d)");
	r = grouped(Op_equal, Op_match, "x ~ y", Op_push, "z");
	EXPECT_EQ(r.first, "(x ~ y)");
}

TEST(Precedence, ExponentGroupsToTheRight)
{
	// Exponentiation is right-associative, so "c ^ d" on the right already reads correctly, while
	// "a ^ b" on the left needs its parentheses.
	auto r = grouped(Op_exp, Op_exp, "a ^ b", Op_exp, "c ^ d");
	EXPECT_EQ(r.first, "(a ^ b)");
	EXPECT_EQ(r.second, "c ^ d");
	// Without parentheses, -a ^ b would read as -(a ^ b).
	r = grouped(Op_exp, Op_unary_minus, "-a", Op_push, "b", PP_UNARY);
	EXPECT_EQ(r.first, "(-a)");
}

TEST(Precedence, EqualLevelOnTheRightOnly)
{
	pp_push(Op_minus, const_cast<char *>("a - b"), PP_BORROWED);
	pp_push(Op_minus, const_cast<char *>("c - d"), PP_BORROWED);
	Node *right = pp_pop();
	Node *left = pp_pop();
	// Subtraction groups to the left, so only the right side changes meaning without parentheses:
	// 8 - (5 - 2) is 5, but 8 - 5 - 2 is 1.
	parenthesize(Op_minus, left, right);
	EXPECT_STREQ(pp_text(left), "a - b");
	EXPECT_STREQ(pp_text(right), "(c - d)");
	// The stored length has to follow the new text: 5 characters plus 2 parentheses.
	EXPECT_EQ(pp_len(right), 7u);
	pp_free(left);
	pp_free(right);
}

TEST(PpList, JoinsInPushOrder)
{
	pp_push(Op_push, const_cast<char *>("a"), PP_BORROWED);
	pp_push(Op_push, const_cast<char *>("b"), PP_BORROWED);
	pp_push(Op_push, const_cast<char *>("c"), PP_BORROWED);
	char *s = pp_list(3, "()", ", ");
	EXPECT_STREQ(s, "(a, b, c)");
	std::free(s);
	// pp_list took all three operands off the stack.
	EXPECT_EQ(pp_top(), nullptr);
}

TEST(Redir2str, Texts)
{
	EXPECT_STREQ(redir2str(0), "");
	EXPECT_STREQ(redir2str(redirect_append), " >> ");
	EXPECT_STREQ(redir2str(redirect_pipein), " | ");
	EXPECT_STREQ(redir2str(redirect_twoway), " |& ");
}

TEST(Redir2strDeathTest, UnknownTypeIsFatal)
{
	// The call exits, so the death test runs it in a child process and checks status and message
	// there.
	EXPECT_EXIT(redir2str(7), testing::ExitedWithCode(2), "redir2str: unknown redirection type 7");
}

} // namespace
