// Compiling patterns: error codes and messages under every syntax word,
// brackets, intervals, the fastmap, and hostile patterns.
#include <gtest/gtest.h>

#include "regex_test_names.h"

#include "regex/regex.h"
#include "regex/regex_internal.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>

// Inside the namespace so that our names win over the C library's regex
// functions, which the test framework's headers declare.
namespace vesk {

namespace {

// Compiles patterns through both interfaces, regcomp and re_compile_pattern, and checks the error
// codes, the fastmap, the shape of the compiled program and the matches it gives. For
// re_compile_pattern the order matters: zero the buffer, call re_set_syntax, compile, use the
// result, then regfree. The syntax is global state, so each helper sets it again before compiling.
// Some tests look straight into the node tables, so a change to how the compiler numbers or copies
// nodes shows up here even when matching stays the same.
constexpr RegexSyntax BASIC = RE_SYNTAX_POSIX_BASIC;
constexpr RegexSyntax EXTENDED = RE_SYNTAX_POSIX_EXTENDED;
constexpr RegexSyntax AWK = RE_SYNTAX_GNU_AWK;     /* 0x23B24D */
constexpr RegexSyntax TRAD = RE_SYNTAX_AWK;        /* 0xBE0CD */
constexpr RegexSyntax POSIX_AWK = RE_SYNTAX_POSIX_AWK; /* 0x2BB2FD */

std::string message(int code)
{
	// Has to be larger than the longest message, because regerror cuts the text to the buffer
	// size.
	char buf[128];
	regerror(code, nullptr, buf, sizeof buf);
	return buf;
}

/* Compiles through re_compile_pattern; answers the code whose message came back. */
int compile_code(const std::string &pat, RegexSyntax syntax)
{
	PatternBuffer pb;
	// The compiler uses what the caller left in the buffer, such as a fastmap pointer, so stray
	// bytes here would be taken for real memory.
	memset(&pb, 0, sizeof pb);
	re_set_syntax(syntax);
	const char *err = re_compile_pattern(pat.data(), pat.size(), &pb);
	int code = 0;
	if (err) {
		// Stays -1 if the text belongs to none of the codes, so an unknown message cannot pass for
		// success.
		code = -1;
		// re_compile_pattern answers only with a text, so the code is recovered by comparing it
		// with each message. Code 0 is left out because it means success.
		for (int c = 1; c <= 16; c++)
			if (message(c) == err) {
				code = c;
				break;
			}
		// A failed compilation must not leave a half-built program in the buffer.
		EXPECT_EQ(pb.program, nullptr);
		EXPECT_EQ(pb.program_allocated, 0u);
	}
	regfree(&pb);
	return code;
}

// Switches the locale for one scope. The destructor goes back to "C", not to whatever was set
// before, and ok is false when the locale is not installed, so that the test can skip itself.
struct Locale {
	explicit Locale(const char *name) { ok = setlocale(LC_ALL, name) != nullptr; }
	~Locale() { setlocale(LC_ALL, "C"); }
	bool ok;
};

} // namespace

TEST(RegexCompile, UnmatchedCloseParen)
{
	regex_t re;
	memset(&re, 0, sizeof re);
	// regcomp reports the stray close as REG_EPAREN, the code it also uses for a missing close;
	// only the pattern interface tells the two apart.
	EXPECT_EQ(regcomp(&re, "a\\)", 0), REG_EPAREN);
	EXPECT_EQ(re.fastmap, nullptr);
	regfree(&re);
	// In the extended syntax a lone close paren is an ordinary character, so "a)" is found at 1 to
	// 3 in "xa)".
	EXPECT_EQ(regcomp(&re, "a)", REG_EXTENDED), 0);
	regmatch_t m[1];
	EXPECT_EQ(regexec(&re, "xa)", 1, m, 0), 0);
	EXPECT_EQ(m[0].rm_so, 1);
	EXPECT_EQ(m[0].rm_eo, 3);
	regfree(&re);
	/* the pattern interface reports the close itself */
	EXPECT_EQ(compile_code("a\\)", BASIC), REG_UNMATCHED_RPAREN);
	EXPECT_EQ(message(REG_UNMATCHED_RPAREN), "Unmatched ) or \\)");
}

TEST(RegexCompile, Messages)
{
	// The index is the error code, so the order of these texts is part of the check.
	const char *expected[17] = {"Success",
	                            "No match",
	                            "Invalid regular expression",
	                            "Invalid collation character",
	                            "Invalid character class name",
	                            "Trailing backslash",
	                            "Invalid back reference",
	                            "Unmatched [ or [^",
	                            "Unmatched ( or \\(",
	                            "Unmatched \\{",
	                            "Invalid content of \\{\\}",
	                            "Invalid range end",
	                            "Memory exhausted",
	                            "Invalid preceding regular expression",
	                            "Premature end of regular expression",
	                            "Regular expression too big",
	                            "Unmatched ) or \\)"};
	for (int c = 0; c <= 16; c++) {
		EXPECT_EQ(message(c), expected[c]) << c;
		// The messages lie in one block of characters, and the index table gives the offset at
		// which each begins.
		EXPECT_STREQ(__re_error_msgid + __re_error_msgid_idx[c], expected[c]);
	}
}

TEST(RegexCompile, RegerrorTruncation)
{
	char buf[32];
	memset(buf, 'x', sizeof buf);
	// The result is the size needed with the terminator, 8 + 1 for "No match", whatever the buffer
	// holds. Size 0 writes nothing.
	EXPECT_EQ(regerror(REG_NOMATCH, nullptr, buf, 0), 9u);
	EXPECT_EQ(buf[0], 'x');
	// Room for 5 leaves four characters and the terminator.
	EXPECT_EQ(regerror(REG_NOMATCH, nullptr, buf, 5), 9u);
	EXPECT_STREQ(buf, "No m");
	EXPECT_EQ(regerror(REG_ESPACE, nullptr, buf, sizeof buf), 17u);
	EXPECT_STREQ(buf, "Memory exhausted");
}

TEST(RegexCompile, EmptyPatternFastmap)
{
	PatternBuffer pb;
	memset(&pb, 0, sizeof pb);
	// Comes from malloc because regfree releases it; it has one entry for each byte value.
	pb.fastmap = static_cast<char *>(malloc(256));
	re_set_syntax(AWK);
	ASSERT_EQ(re_compile_pattern("", 0, &pb), nullptr);
	// With this interface compiling does not fill the fastmap; that is a separate call, which also
	// sets the valid flag.
	EXPECT_FALSE(pb_flag(&pb, PB_FASTMAP_VALID));
	EXPECT_EQ(re_compile_fastmap(&pb), 0);
	EXPECT_TRUE(pb_flag(&pb, PB_FASTMAP_VALID));
	EXPECT_TRUE(pb_flag(&pb, PB_MAY_MATCH_EMPTY));
	// An empty match can begin in front of any byte, so no byte may be ruled out as a starting
	// point.
	for (int b = 0; b < 256; b++)
		EXPECT_EQ(pb.fastmap[b], 1) << b;
	/* the pattern buffer is compiled with the newline anchor set */
	EXPECT_TRUE(pb_flag(&pb, PB_NEWLINE_IS_ANCHOR));
	EXPECT_EQ(pb.re_nsub, 0u);
	regfree(&pb);
	// regfree also clears the pointers, so nothing in the buffer refers to released memory.
	EXPECT_EQ(pb.fastmap, nullptr);
	EXPECT_EQ(pb.program, nullptr);
}

TEST(RegexCompile, FastmapFoldsCase)
{
	PatternBuffer pb;
	memset(&pb, 0, sizeof pb);
	pb.fastmap = static_cast<char *>(malloc(256));
	re_set_syntax(AWK | RE_ICASE);
	ASSERT_EQ(re_compile_pattern("a|[x-y]", 7, &pb), nullptr);
	re_compile_fastmap(&pb);
	// A search may skip bytes whose entry is 0, so under RE_ICASE both cases of each letter have
	// to be marked.
	EXPECT_EQ(pb.fastmap[int('A')], 1);
	EXPECT_EQ(pb.fastmap[int('a')], 1);
	EXPECT_EQ(pb.fastmap[int('X')], 1);
	EXPECT_EQ(pb.fastmap[int('y')], 1);
	EXPECT_EQ(pb.fastmap[int('b')], 0);
	EXPECT_FALSE(pb_flag(&pb, PB_MAY_MATCH_EMPTY));
	regfree(&pb);
}

TEST(RegexCompile, FastmapUnionOfStartStates)
{
	regex_t re;
	// An anchored branch can start only after a newline or at the beginning. The fastmap knows
	// nothing of the position, so it has to join the first bytes of every context. Unlike
	// re_compile_pattern, regcomp supplies and fills the fastmap itself.
	ASSERT_EQ(regcomp(&re, "^a|b", REG_EXTENDED | REG_NEWLINE), 0);
	EXPECT_EQ(re.fastmap[int('a')], 1);
	EXPECT_EQ(re.fastmap[int('b')], 1);
	EXPECT_EQ(re.fastmap[int('c')], 0);
	regfree(&re);
}

// One pattern under one syntax with the code it must give; code 0 means that it has to compile.
struct ErrorCase {
	const char *pattern;
	RegexSyntax syntax;
	int code;
};

TEST(RegexCompile, ErrorCodesBySyntax)
{
	// The same mistake can have different codes: "[" with nothing after it is REG_BADPAT, but "[a"
	// is REG_EBRACK. In "a{2,1}" the lower bound exceeds the upper, and 32768 is one more than the
	// largest count. In "[a-c-e]" the end of one range would have to start another.
	const ErrorCase cases[] = {
	    /* REG_BADPAT: a bracket opened at the end */
	    {"[", BASIC, REG_BADPAT}, {"[", EXTENDED, REG_BADPAT}, {"[", AWK, REG_BADPAT}, {"[^", TRAD, REG_BADPAT},
	    {"a[", POSIX_AWK, REG_BADPAT},
	    /* REG_ECOLLATE */
	    {"[[.ab.]]", BASIC, REG_ECOLLATE}, {"[[=ab=]]", EXTENDED, REG_ECOLLATE}, {"[[.ab.]]", AWK, REG_ECOLLATE},
	    {"[[.ab.]]", TRAD, REG_ECOLLATE}, {"[[=ab=]]", POSIX_AWK, REG_ECOLLATE},
	    /* REG_ECTYPE */
	    {"[[:foo:]]", BASIC, REG_ECTYPE}, {"[[:foo:]]", EXTENDED, REG_ECTYPE}, {"[[:foo:]]", AWK, REG_ECTYPE},
	    {"[[:Alpha:]]", TRAD, REG_ECTYPE}, {"x[[:foo:]]", POSIX_AWK, REG_ECTYPE},
	    /* REG_EESCAPE */
	    {"\\", BASIC, REG_EESCAPE}, {"a\\", EXTENDED, REG_EESCAPE}, {"ab\\", AWK, REG_EESCAPE},
	    {"(a)\\", TRAD, REG_EESCAPE}, {"\\", POSIX_AWK, REG_EESCAPE},
	    /* REG_ESUBREG (traditional has no back references) */
	    {"\\(a\\)\\2", BASIC, REG_ESUBREG}, {"(a)\\2", EXTENDED, REG_ESUBREG}, {"(a\\1)", AWK, REG_ESUBREG},
	    {"\\1", POSIX_AWK, REG_ESUBREG},
	    /* REG_EBRACK */
	    {"[a", BASIC, REG_EBRACK}, {"[a", EXTENDED, REG_EBRACK}, {"[]a", AWK, REG_EBRACK}, {"[^]a", TRAD, REG_EBRACK},
	    {"[a-", POSIX_AWK, REG_EBRACK}, {"[[:alpha:", AWK, REG_EBRACK}, {"[abc", AWK, REG_EBRACK},
	    /* REG_EPAREN */
	    {"\\(a", BASIC, REG_EPAREN}, {"(a", EXTENDED, REG_EPAREN}, {"((a)", AWK, REG_EPAREN},
	    {"(a|b", TRAD, REG_EPAREN}, {"(", POSIX_AWK, REG_EPAREN},
	    /* REG_EBRACE: only where an invalid interval is not ordinary */
	    {"a\\{1", BASIC, REG_EBRACE}, {"a{1", EXTENDED, REG_EBRACE}, {"a{1,", EXTENDED, REG_EBRACE},
	    /* REG_BADBR */
	    {"a\\{2,1\\}", BASIC, REG_BADBR}, {"a{2,1}", EXTENDED, REG_BADBR}, {"a{2,1}", AWK, REG_BADBR},
	    {"a{}", AWK, REG_BADBR}, {"a{2,1}", POSIX_AWK, REG_BADBR}, {"a{32768}", EXTENDED, REG_BADBR},
	    {"a{1x}", EXTENDED, REG_BADBR}, {"a{1,2", AWK | RE_INVALID_INTERVAL_ORD, 0},
	    /* REG_ERANGE */
	    {"[z-a]", BASIC, REG_ERANGE}, {"[z-a]", EXTENDED, REG_ERANGE}, {"[z-a]", AWK, REG_ERANGE},
	    {"[z-a]", TRAD, REG_ERANGE}, {"[z-a]", POSIX_AWK, REG_ERANGE}, {"[a-c-e]", AWK, REG_ERANGE},
	    {"[[:alpha:]-z]", AWK, REG_ERANGE},
	    /* REG_BADRPT */
	    {"a**", BASIC, REG_BADRPT}, {"\\{1\\}", BASIC, REG_BADRPT}, {"*a", EXTENDED, REG_BADRPT},
	    {"a|+b", POSIX_AWK, REG_BADRPT}, {"(?a)", EXTENDED, REG_BADRPT},
	    /* REG_UNMATCHED_RPAREN */
	    {"a\\)", BASIC, REG_UNMATCHED_RPAREN},
	};
	for (const auto &c : cases)
		EXPECT_EQ(compile_code(c.pattern, c.syntax), c.code) << c.pattern << " syntax 0x" << std::hex << c.syntax;
}

TEST(RegexCompile, ContextDependentOperators)
{
	/* an empty range is allowed without RE_NO_EMPTY_RANGES */
	EXPECT_EQ(compile_code("[z-a]", AWK & ~RE_NO_EMPTY_RANGES), 0);
	/* a close paren is ordinary where RE_UNMATCHED_RIGHT_PAREN_ORD is set */
	EXPECT_EQ(compile_code("a)", AWK), 0);
	EXPECT_EQ(compile_code("a)", TRAD), 0);
	/* a leading star: dropped, literal or an error */
	EXPECT_EQ(compile_code("*a", AWK), 0);
	// The star has nothing to repeat, but this syntax word does not include the flag that would
	// make it an error.
	EXPECT_EQ(compile_code("*a", RE_CONTEXT_INDEP_OPS), 0);
	EXPECT_EQ(compile_code("^*", AWK), 0);
	/* back references exist only up to \9 and only after the group closed */
	EXPECT_EQ(compile_code("\\(a\\)\\1", BASIC), 0);
	// Empty groups and empty alternatives are valid and match the empty string.
	EXPECT_EQ(compile_code("()", AWK), 0);
	EXPECT_EQ(compile_code("a|", AWK), 0);
	EXPECT_EQ(compile_code("|a", AWK), 0);
	// A close bracket directly after "[" or "[^" is a member of the set, so the second one ends
	// it.
	EXPECT_EQ(compile_code("[]a]", AWK), 0);
	EXPECT_EQ(compile_code("[^]a]", AWK), 0);
	// A hyphen at either end of the set stands for itself and forms no range.
	EXPECT_EQ(compile_code("[a-]", AWK), 0);
	EXPECT_EQ(compile_code("[-a]", AWK), 0);
	EXPECT_EQ(compile_code("[[.a.]]", AWK), 0);
	EXPECT_EQ(compile_code("[[=a=]]", AWK), 0);
	EXPECT_EQ(compile_code("a{32767}", EXTENDED), 0);
	// A missing lower bound counts as 0.
	EXPECT_EQ(compile_code("a{,3}", EXTENDED), 0);
	// A name of 40 letters is too long to be read as a class name, so the answer is REG_EBRACK and
	// not the REG_ECTYPE that a short unknown name such as "foo" gets.
	std::string long_class = "[[:" + std::string(40, 'a') + ":]]";
	EXPECT_EQ(compile_code(long_class, AWK), REG_EBRACK);
}

TEST(RegexCompile, BracketMessages)
{
	// regcomp sets up the buffer itself, so re needs no zeroing and can go through several failing
	// calls in a row.
	regex_t re;
	EXPECT_EQ(regcomp(&re, "[z-a]", REG_EXTENDED), REG_ERANGE);
	EXPECT_EQ(message(REG_ERANGE), "Invalid range end");
	EXPECT_EQ(regcomp(&re, "[[:foo:]]", REG_EXTENDED), REG_ECTYPE);
	EXPECT_EQ(message(REG_ECTYPE), "Invalid character class name");
	for (const char *p : {"[a", "[]a", "[^]a", "[a-"})
		EXPECT_EQ(regcomp(&re, p, REG_EXTENDED), REG_EBRACK) << p;
	EXPECT_EQ(message(REG_EBRACK), "Unmatched [ or [^");
}

TEST(RegexCompile, GroupsAndMerging)
{
	regex_t re;
	ASSERT_EQ(regcomp(&re, "((a))", REG_EXTENDED), 0);
	EXPECT_EQ(re.re_nsub, 2u);
	RegexProgram *p = re.program;
	// Both groups always span the same text, so the inner one gets no nodes of its own. Its map
	// entry points to group 0, whose positions it shares, while re_nsub still counts 2.
	ASSERT_NE(p->group_map, nullptr);
	EXPECT_EQ(p->group_map[0], 0);
	EXPECT_EQ(p->group_map[1], 0);
	int opens = 0;
	for (uint64_t i = 0; i < p->node_count; i++)
		opens += p->node_table[i].type == RT_GROUP_OPEN;
	EXPECT_EQ(opens, 1);
	regfree(&re);

	ASSERT_EQ(regcomp(&re, "ab", REG_EXTENDED), 0);
	p = re.program;
	ASSERT_EQ(p->node_count, 3u);
	EXPECT_EQ(p->node_table[0].type, RT_CHAR);
	EXPECT_EQ(p->node_table[1].type, RT_CHAR);
	EXPECT_EQ(p->node_table[2].type, RT_END);
	// next_node links the nodes in matching order: "a" at 0, "b" at 1, the end at 2.
	EXPECT_EQ(p->next_node[0], 1);
	EXPECT_EQ(p->next_node[1], 2);
	regfree(&re);

	ASSERT_EQ(regcomp(&re, "a*", REG_EXTENDED), 0);
	p = re.program;
	EXPECT_TRUE(p->has_branching);
	ASSERT_EQ(p->node_table[1].type, RT_STAR);
	// From the star, matching either goes back to "a" at node 0 or leaves the loop to node 2.
	ASSERT_EQ(p->epsilon_dests[1].count, 2);
	EXPECT_EQ(p->epsilon_dests[1].elements[0], 0);
	EXPECT_EQ(p->epsilon_dests[1].elements[1], 2);
	regfree(&re);
}

TEST(RegexCompile, AnchorDuplicatesNodes)
{
	regex_t re;
	ASSERT_EQ(regcomp(&re, "^a", REG_EXTENDED), 0);
	RegexProgram *p = re.program;
	// What "^" allows depends on the character before the start, so the program needs separate
	// start states, one of them for the beginning of the buffer.
	EXPECT_TRUE(p->start_state->flags & ST_HAS_CONSTRAINT);
	EXPECT_NE(p->start_state, p->start_state_buf);
	bool constrained_copy = false;
	// The node after an anchor is copied, and the copy carries the anchor's condition; the plain
	// "a" stays free of it. The loop looks for such a copy.
	for (uint64_t i = 0; i < p->node_count; i++)
		if (p->node_table[i].type == RT_CHAR && (p->node_table[i].bits & TK_DUPLICATE) &&
		    (p->node_table[i].constraint & C_PREV_NEWLINE))
			constrained_copy = true;
	EXPECT_TRUE(constrained_copy);
	regfree(&re);
}

TEST(RegexCompile, IntervalsBySyntax)
{
	PatternBuffer pb;
	// Compiles afresh and answers the position of the first match, or -1. The buffer is freed
	// before returning, so each call starts clean under its own syntax.
	auto search = [&](const char *pat, RegexSyntax syn, const char *s) {
		memset(&pb, 0, sizeof pb);
		re_set_syntax(syn);
		EXPECT_EQ(re_compile_pattern(pat, strlen(pat), &pb), nullptr) << pat;
		regoff_t r = re_search(&pb, s, strlen(s), 0, regoff_t(strlen(s)), nullptr);
		regfree(&pb);
		return r;
	};
	EXPECT_EQ(search("a{2}", AWK, "xaa"), 1);
	EXPECT_EQ(search("a{2}", AWK, "a{2}"), -1);
	EXPECT_EQ(search("a{2}", POSIX_AWK, "xaa"), 1);
	// Here the braces are ordinary characters, so the pattern finds the literal text "a{2}" and
	// not two letters; adding the interval flags below reverses that.
	EXPECT_EQ(search("a{2}", TRAD, "xaa"), -1);
	EXPECT_EQ(search("a{2}", TRAD, "xa{2}"), 1);
	EXPECT_EQ(search("a{2}", TRAD | RE_SYNTAX_AWK_INTERVALS, "xaa"), 1);
	/* an invalid interval is ordinary under RE_INVALID_INTERVAL_ORD */
	EXPECT_EQ(search("a{1,x", AWK, "a{1,x"), 0);
	// A count over the limit makes the interval invalid and therefore ordinary, but reversed
	// bounds remain an error even under this syntax.
	EXPECT_EQ(search("a{32768}", AWK, "a{32768}"), 0);
	EXPECT_EQ(compile_code("a{2,1}", AWK), REG_BADBR);
}

TEST(RegexCompile, WideClassHandleKeepsFullWidth)
{
	// wctype_t can be wider than an int, and a narrower element would cut off part of the handle.
	static_assert(sizeof(*RegexCharset{}.classes) == sizeof(wctype_t), "class handles are wctype_t");
	Locale loc("C.UTF-8");
	if (!loc.ok)
		GTEST_SKIP() << "no C.UTF-8 locale";
	regex_t re;
	ASSERT_EQ(regcomp(&re, "[[:alpha:]]", REG_EXTENDED), 0);
	RegexProgram *p = re.program;
	bool found = false;
	for (uint64_t i = 0; i < p->node_count; i++)
		if (p->node_table[i].type == RT_CHARSET) {
			// Only a node of type RT_CHARSET has mbcset as its operand, so the type is tested
			// before it is read.
			const RegexCharset *cs = p->node_table[i].opr.mbcset;
			ASSERT_EQ(cs->class_count, 1);
			EXPECT_EQ(cs->classes[0], wctype("alpha"));
			found = true;
		}
	EXPECT_TRUE(found);
	regfree(&re);
}

TEST(RegexCompile, Utf8ByteWiseRewrite)
{
	Locale loc("C.UTF-8");
	if (!loc.ok)
		GTEST_SKIP() << "no C.UTF-8 locale";
	regex_t re;
	ASSERT_EQ(regcomp(&re, "\xc3\xa9.", REG_EXTENDED), 0);
	// The literal can be compared byte by byte in UTF-8, so the program runs with a character
	// width of 1, and the dot becomes a node that accepts a whole UTF-8 sequence.
	EXPECT_EQ(re.program->mb_max, 1);
	bool utf8_any = false;
	for (uint64_t i = 0; i < re.program->node_count; i++)
		utf8_any |= re.program->node_table[i].type == RT_UTF8_ANY;
	EXPECT_TRUE(utf8_any);
	regfree(&re);
	ASSERT_EQ(regcomp(&re, "[\xc3\xa9]", REG_EXTENDED), 0);
	// A set with a non-ASCII member cannot be tested one byte at a time, so this program keeps
	// working on whole characters.
	EXPECT_GT(re.program->mb_max, 1);
	regfree(&re);
}

TEST(RegexCompile, HostilePatterns)
{
	/* deep nesting is refused, not a stack overflow */
	std::string opens(100000, '(');
	EXPECT_EQ(compile_code(opens, AWK), REG_ESPACE);
	EXPECT_EQ(compile_code(opens, EXTENDED), REG_ESPACE);
	// The basic syntax spells its group "\(", so the same depth is reached with two bytes per
	// level.
	std::string bk_opens;
	for (int i = 0; i < 100000; i++)
		bk_opens += "\\(";
	EXPECT_EQ(compile_code(bk_opens, BASIC), REG_ESPACE);
	regex_t re;
	EXPECT_EQ(regcomp(&re, opens.c_str(), REG_EXTENDED), REG_ESPACE);
	EXPECT_EQ(re.fastmap, nullptr);
	/* a moderate nesting still compiles */
	std::string nest = std::string(500, '(') + "a" + std::string(500, ')');
	EXPECT_EQ(compile_code(nest, AWK), 0);
	/* interval expansion has a budget */
	EXPECT_EQ(compile_code("((a{1000}){1000}){1000}", EXTENDED), REG_ESPACE);
	// Optional copies count as well: three levels of up to 100 make 100 * 100 * 100, a million
	// copies of "a".
	EXPECT_EQ(compile_code("(((a{0,100}){0,100}){0,100})", EXTENDED), REG_ESPACE);
	/* long chains of repetitions do not overflow the closure walk */
	std::string stars = "a" + std::string(100000, '*');
	int code = compile_code(stars, AWK);
	// Either answer will do; the point is that the call returns at all instead of exhausting the
	// stack.
	EXPECT_TRUE(code == 0 || code == REG_ESPACE);
	std::string opts;
	for (int i = 0; i < 60000; i++)
		opts += "a?";
	code = compile_code(opts, AWK);
	EXPECT_TRUE(code == 0 || code == REG_ESPACE);
	/* a trailing backslash never reads past the pattern */
	char *buf = static_cast<char *>(malloc(2));
	// The block holds exactly the two pattern bytes and no terminator, so a memory checker notices
	// a read of a third.
	memcpy(buf, "a\\", 2);
	PatternBuffer pb;
	memset(&pb, 0, sizeof pb);
	re_set_syntax(AWK);
	EXPECT_STREQ(re_compile_pattern(buf, 2, &pb), "Trailing backslash");
	regfree(&pb);
	free(buf);
}

/* Nodes of the compiled program, or -1 when the pattern does not compile. */
long node_count(const std::string &pat, RegexSyntax syntax)
{
	PatternBuffer pb;
	memset(&pb, 0, sizeof pb);
	re_set_syntax(syntax);
	// The program is read only after success, when re_compile_pattern answers null.
	long n = re_compile_pattern(pat.data(), pat.size(), &pb) ? -1 : long(pb.program->node_count);
	regfree(&pb);
	return n;
}

TEST(RegexCompile, RepeatedNullableRepetitionsStaySmall)
{
	/* a repetition of a star is the star: no copy per operator */
	EXPECT_EQ(node_count("a*+++++++++++++++++++++++++++++", AWK), node_count("a*", AWK));
	// The first three operators already allow any number of "a", including none, so the rest adds
	// nothing and the whole reduces to "a*".
	EXPECT_EQ(node_count("a?+*?{3}{2,}", AWK), node_count("a*", AWK));
	EXPECT_EQ(node_count("a+++++++++++++++++++++++++++++", AWK), node_count("a+", AWK));
	EXPECT_EQ(node_count("a??????????????????????????????", AWK), node_count("a?", AWK));
	/* each anchored path is copied once per constraint, not once per way
	   of reaching it */
	long n = node_count("(^)*{40}", AWK);
	EXPECT_GT(n, 0);
	// Leaves room for some copies per repetition, yet fails if the nodes multiply from one
	// repetition to the next.
	EXPECT_LT(n, 40 * 20);
	n = node_count("(^|\\<)*{30}x", AWK);
	EXPECT_GT(n, 0);
	EXPECT_LT(n, 30 * 40);
	/* groups keep their copies: positions depend on them */
	EXPECT_GT(node_count("(a*)++", AWK), node_count("(a*)+", AWK));
}

TEST(RegexCompile, NullableRepetitionsEndWithinTheBudget)
{
	/* found by fuzzing: the merges of a large component once ran for
	   minutes, and a tree beyond its budget kept the payloads of its
	   leaves (a leak under LeakSanitizer) */
	for (const char *pat : { "a?{20}?{20}+{20}+aa", "(a?){20}{20}+{20}", "(a|)+++++++++++++",
				 "(\\w){1,20}{1,20}{1,20}{1,20}" }) {
		// time counts whole seconds, so the limit below is coarse and meant to catch only a
		// compilation that runs away.
		time_t start = time(nullptr);
		int code = compile_code(pat, AWK);
		EXPECT_TRUE(code == 0 || code == REG_ESPACE) << pat;
		EXPECT_LT(time(nullptr) - start, 5) << pat;
	}
}

TEST(RegexCompile, RepeatedRepetitionsMatchAsWritten)
{
	PatternBuffer pb;
	// Answers the length of the first match, or -1. Length 0 would be an empty match, so the two
	// stay distinct.
	auto match_len = [&](const char *pat, const char *s) {
		memset(&pb, 0, sizeof pb);
		re_set_syntax(AWK);
		EXPECT_EQ(re_compile_pattern(pat, strlen(pat), &pb), nullptr) << pat;
		// With no arrays supplied, re_search allocates them for the caller, who frees them below;
		// free accepts null if there are none.
		MatchRegisters regs = {0, nullptr, nullptr};
		regoff_t r = re_search(&pb, s, regoff_t(strlen(s)), 0, regoff_t(strlen(s)), &regs);
		int len = r >= 0 ? regs.ends[0] - regs.starts[0] : -1;
		free(regs.starts);
		free(regs.ends);
		regfree(&pb);
		return len;
	};
	EXPECT_EQ(match_len("ba*+c", "baaac"), 5);
	EXPECT_EQ(match_len("ba+*c", "bc"), 2);
	EXPECT_EQ(match_len("ba+?c", "bc"), 2);
	EXPECT_EQ(match_len("ba?+c", "baac"), 4);
	// Two rounds of "a+" need at least two letters, so "bac" fails and "baac" matches.
	EXPECT_EQ(match_len("ba+{2}c", "bac"), -1);
	EXPECT_EQ(match_len("ba+{2}c", "baac"), 4);
	// Two rounds of "a?" take at most two letters, one too few for "baaac".
	EXPECT_EQ(match_len("ba?{2}c", "baaac"), -1);
	EXPECT_EQ(match_len("ba?{2}c", "baac"), 4);
	// A count of 0 removes the operand altogether, which leaves "bc".
	EXPECT_EQ(match_len("b[xy]*+{0}c", "bc"), 2);
	EXPECT_EQ(match_len("(^)*{30}b", "b"), 1);
	EXPECT_EQ(match_len("x(^)*{30}b", "xb"), 2);
	// The anchor cannot hold after "x". The star above may use it zero times and still match, but
	// here at least one round is required.
	EXPECT_EQ(match_len("x(^){1,30}b", "xb"), -1);
}

TEST(RegexCompile, NulBytesInPattern)
{
	PatternBuffer pb;
	memset(&pb, 0, sizeof pb);
	re_set_syntax(AWK);
	// Length 3 is passed explicitly because the NUL is an ordinary pattern character and does not
	// end the pattern; the subject below needs its length for the same reason.
	ASSERT_EQ(re_compile_pattern("a\0b", 3, &pb), nullptr);
	EXPECT_EQ(re_search(&pb, "xa\0b", 4, 0, 4, nullptr), 1);
	EXPECT_EQ(re_search(&pb, "xab", 3, 0, 3, nullptr), -1);
	regfree(&pb);
}

TEST(RegexCompile, RegcompNewlineClearsDotNewline)
{
	regex_t re;
	ASSERT_EQ(regcomp(&re, "a.b", REG_EXTENDED | REG_NEWLINE), 0);
	// REG_NEWLINE does three things: the dot stops matching a newline, negated sets stop matching
	// it, and the anchors match around it.
	EXPECT_EQ(re.syntax & RE_DOT_NEWLINE, 0u);
	EXPECT_NE(re.syntax & RE_HAT_LISTS_NOT_NEWLINE, 0u);
	EXPECT_TRUE(pb_flag(&re, PB_NEWLINE_IS_ANCHOR));
	regfree(&re);
	ASSERT_EQ(regcomp(&re, "a.b", REG_EXTENDED), 0);
	EXPECT_FALSE(pb_flag(&re, PB_NEWLINE_IS_ANCHOR));
	regfree(&re);
	/* freeing an empty buffer is harmless */
	PatternBuffer pb;
	memset(&pb, 0, sizeof pb);
	regfree(&pb);
}

} // namespace vesk
