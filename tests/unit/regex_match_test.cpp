// Matching: leftmost-longest, registers, back references, the search
// range, execution flags, multibyte text and case folding.

#include <gtest/gtest.h>

#include "regex_test_names.h"

#include "regex/regex.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Inside the namespace so that our names win over the C library's regex
// functions, which the test framework's headers declare.
namespace vesk {

namespace {

constexpr RegexSyntax AWK = RE_SYNTAX_GNU_AWK;

struct Locale {
	explicit Locale(const char *name) { ok = setlocale(LC_ALL, name) != nullptr; }
	~Locale() { setlocale(LC_ALL, "C"); }
	bool ok;
};

/* regexec over a whole string: "" when nothing matched, else "so,eo so,eo ..." */
std::string exec(const char *pat, const std::string &s, int cflags = REG_EXTENDED, int eflags = 0)
{
	regex_t re;
	memset(&re, 0, sizeof re);
	int e = regcomp(&re, pat, cflags);
	if (e)
		return "compile error " + std::to_string(e);
	std::vector<regmatch_t> m(re.re_nsub + 1);
	std::string out;
	if (regexec(&re, s.c_str(), m.size(), m.data(), eflags) == 0)
		for (size_t i = 0; i < m.size(); i++) {
			if (i)
				out += ' ';
			out += std::to_string(m[i].rm_so) + "," + std::to_string(m[i].rm_eo);
		}
	regfree(&re);
	return out;
}

/* The pattern-buffer interface as the interpreter's glue uses it. */
struct Compiled {
	PatternBuffer pb;
	MatchRegisters regs;
	Compiled(const std::string &pat, RegexSyntax syntax, bool with_fastmap = true)
	{
		memset(&pb, 0, sizeof pb);
		memset(&regs, 0, sizeof regs);
		if (with_fastmap)
			pb.fastmap = static_cast<char *>(malloc(256));
		re_set_syntax(syntax);
		err = re_compile_pattern(pat.data(), pat.size(), &pb);
		pb_set_flag(&pb, PB_NEWLINE_IS_ANCHOR, false);
	}
	~Compiled()
	{
		regfree(&pb);
		free(regs.starts);
		free(regs.ends);
	}
	regoff_t search(const std::string &s, regoff_t start, regoff_t range, bool want_regs = true)
	{
		return re_search(&pb, s.data(), s.size(), start, range, want_regs ? &regs : nullptr);
	}
	std::string group(const std::string &s, unsigned i) const
	{
		if (i >= regs.count || regs.starts[i] < 0)
			return "<unset>";
		return s.substr(size_t(regs.starts[i]), size_t(regs.ends[i] - regs.starts[i]));
	}
	const char *err;
};

struct MatchCase {
	const char *pattern;
	const char *subject;
	const char *expected;
};

} // namespace

TEST(RegexMatch, LeftmostLongest)
{
	const MatchCase cases[] = {
	    {"b|bc|bcd", "xabcd", "2,5"},
	    {"(a|ab)(c|bcd)", "abcd", "0,4 0,1 1,4"},
	    {"(a*)*", "b", "0,0 0,0"},
	    {"a|ab", "xab", "1,3"},
	    {"b|ab", "xab", "1,3"},
	    {"x*", "xxxy", "0,3"},
	    {"a*", "baaa", "0,0"},
	    {"b+", "aaab", "3,4"},
	    {"x*(x)", "xx", "0,2 1,2"},
	    {"(a|ab)(bc|c)", "abc", "0,3 0,1 1,3"},
	    {"((a)|b)+", "ab", "0,2 1,2 0,1"},
	    {"(a?)*", "aa", "0,2 1,2"},
	    {"((a))", "xa", "1,2 1,2 1,2"},
	    {"(wee|week)(knights|night)", "weeknights", "0,10 0,3 3,10"},
	    {"a{2,3}", "aaaa", "0,3"},
	    {"a{,2}b", "aaab", "1,4"},
	    {"[[:digit:]]+", "ab123c", "2,5"},
	    {"[]a]+", "x]a]", "1,4"},
	    {"[^]a]", "]ab", "2,3"},
	    {"[a-]+", "x-a-", "1,4"},
	    {"q", "abc", ""},
	    {"()", "ab", "0,0 0,0"},
	    {"(a)|b", "b", "0,1 -1,-1"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(exec(c.pattern, c.subject), c.expected) << c.pattern << " on " << c.subject;
}

TEST(RegexMatch, BackReferences)
{
	EXPECT_EQ(exec("\\(a*\\)b\\1", "aabaa", 0), "0,5 0,2");
	EXPECT_EQ(exec("\\(a*\\)b\\1", "aaba", 0), "1,4 1,2");
	EXPECT_EQ(exec("(a*)\\1", "aaaa"), "0,4 0,2");
	EXPECT_EQ(exec("(a|ab)\\1", "abab"), "0,4 0,2");
	EXPECT_EQ(exec("()\\1", "x"), "0,0 0,0");
	EXPECT_EQ(exec("()\\1*", "x"), "0,0 0,0");
	EXPECT_EQ(exec("(a)(b)\\2\\1", "xabba"), "1,5 1,2 2,3");
	EXPECT_EQ(exec("(.)\\1", "abccd"), "2,4 2,3");
	EXPECT_EQ(exec("(a)\\1", "ab"), "");
	EXPECT_EQ(exec("\\(a\\)*\\1", "aaa", 0), "0,3 1,2");
}

TEST(RegexMatch, Anchors)
{
	EXPECT_EQ(exec("^a", "ba"), "");
	EXPECT_EQ(exec("a$", "ba"), "1,2");
	EXPECT_EQ(exec("^$", ""), "0,0");
	EXPECT_EQ(exec("\\<foo\\>", "a foo b"), "2,5");
	EXPECT_EQ(exec("\\bfoo\\b", "afoo foo"), "5,8");
	EXPECT_EQ(exec("\\Boo", "foo"), "1,3");
	EXPECT_EQ(exec("a\\>", "ab a"), "3,4");
	EXPECT_EQ(exec("\\`a", "aa"), "0,1");
	EXPECT_EQ(exec("a\\'", "aa"), "1,2");
	EXPECT_EQ(exec("\\w+", "!ab_1!"), "1,5");
	EXPECT_EQ(exec("\\W+", "ab!?c"), "2,4");
	EXPECT_EQ(exec("\\s", "a b"), "1,2");
	EXPECT_EQ(exec("\\S+", "  ab "), "2,4");
}

TEST(RegexMatch, SearchRange)
{
	Compiled c("abc", AWK);
	ASSERT_EQ(c.err, nullptr);
	EXPECT_EQ(c.search("abcabc", 5, -5), 3);
	EXPECT_EQ(c.search("abcabc", 2, -2), 0);
	EXPECT_EQ(c.search("abcabc", 0, 6), 0);
	EXPECT_EQ(c.search("abcabc", 1, 100), 3);
	EXPECT_EQ(c.search("abcabc", -1, 3), -1);
	EXPECT_EQ(c.search("abcabc", 7, 0), -1);
	EXPECT_EQ(c.search("xabc", 0, 0), -1);
	EXPECT_EQ(re_match(&c.pb, "abcd", 4, 0, nullptr), 3);
	EXPECT_EQ(re_match(&c.pb, "xabc", 4, 0, nullptr), -1);

	Compiled e("x*", AWK);
	EXPECT_EQ(e.search("ab", 2, 0), 2);
	EXPECT_EQ(re_match(&e.pb, "xxy", 3, 0, nullptr), 2);
	EXPECT_EQ(re_match(&e.pb, "y", 1, 0, nullptr), 0);

	Compiled b("b+", AWK);
	EXPECT_EQ(b.search("aaab", 0, 4), 3);
	EXPECT_EQ(b.search("baaab", 4, -4), 4);

	Compiled two("bc", AWK);
	EXPECT_EQ(re_search_2(&two.pb, "ab", 2, "cd", 2, 0, 4, nullptr, 4), 1);
	EXPECT_EQ(re_search_2(&two.pb, "ab", -1, "cd", 2, 0, 4, nullptr, 4), -2);
}

TEST(RegexMatch, Registers)
{
	Compiled c("(a)(b)?", AWK);
	ASSERT_EQ(c.err, nullptr);
	std::string s = "xa";
	EXPECT_EQ(c.search(s, 0, 2), 1);
	EXPECT_EQ(pb_register_policy(&c.pb), REGS_REALLOCATE);
	ASSERT_EQ(c.regs.count, 4u);
	EXPECT_EQ(c.regs.starts[0], 1);
	EXPECT_EQ(c.regs.ends[0], 2);
	EXPECT_EQ(c.group(s, 1), "a");
	EXPECT_EQ(c.regs.starts[2], -1);
	EXPECT_EQ(c.regs.starts[3], -1);
	EXPECT_EQ(c.regs.ends[3], -1);
	/* a later search reuses the arrays */
	regoff_t *old = c.regs.starts;
	s = "ab";
	EXPECT_EQ(c.search(s, 0, 2), 0);
	EXPECT_EQ(c.regs.starts, old);
	EXPECT_EQ(c.group(s, 2), "b");

	Compiled g("(a|ab)(c|bcd)", AWK);
	s = "abcd";
	EXPECT_EQ(g.search(s, 0, 4), 0);
	EXPECT_EQ(g.group(s, 1), "a");
	EXPECT_EQ(g.group(s, 2), "bcd");

	/* fixed registers smaller than the groups */
	Compiled f("(a)(b)", AWK);
	regoff_t st[2], en[2];
	re_set_registers(&f.pb, &f.regs, 2, st, en);
	pb_set_register_policy(&f.pb, REGS_FIXED);
	EXPECT_EQ(re_search(&f.pb, "ab", 2, 0, 2, &f.regs), 0);
	EXPECT_EQ(st[1], 0);
	EXPECT_EQ(en[1], 1);
	f.regs.starts = f.regs.ends = nullptr;
}

TEST(RegexMatch, RegexecFlags)
{
	regex_t re;
	ASSERT_EQ(regcomp(&re, "abc", REG_EXTENDED), 0);
	regmatch_t m[2];
	EXPECT_EQ(regexec(&re, "abc", 1, m, 8), REG_BADPAT);
	m[0].rm_so = 2;
	m[0].rm_eo = 5;
	EXPECT_EQ(regexec(&re, "xxabcxx", 1, m, REG_STARTEND), 0);
	EXPECT_EQ(m[0].rm_so, 2);
	EXPECT_EQ(m[0].rm_eo, 5);
	m[0].rm_so = 3;
	m[0].rm_eo = 7;
	EXPECT_EQ(regexec(&re, "xxabcxx", 1, m, REG_STARTEND), REG_NOMATCH);
	/* reversed or negative spans never read outside the string */
	m[0].rm_so = 5;
	m[0].rm_eo = 2;
	EXPECT_EQ(regexec(&re, "xxabcxx", 1, m, REG_STARTEND), REG_NOMATCH);
	m[0].rm_so = -3;
	m[0].rm_eo = 5;
	EXPECT_EQ(regexec(&re, "xxabcxx", 1, m, REG_STARTEND), REG_NOMATCH);
	/* extra entries are unset */
	EXPECT_EQ(regexec(&re, "abc", 2, m, 0), 0);
	EXPECT_EQ(m[1].rm_so, -1);
	EXPECT_EQ(m[1].rm_eo, -1);
	regfree(&re);

	ASSERT_EQ(regcomp(&re, "^a", REG_EXTENDED), 0);
	EXPECT_EQ(regexec(&re, "a", 0, nullptr, 0), 0);
	EXPECT_EQ(regexec(&re, "a", 0, nullptr, REG_NOTBOL), REG_NOMATCH);
	regfree(&re);
	ASSERT_EQ(regcomp(&re, "a$", REG_EXTENDED), 0);
	EXPECT_EQ(regexec(&re, "a", 0, nullptr, 0), 0);
	EXPECT_EQ(regexec(&re, "a", 0, nullptr, REG_NOTEOL), REG_NOMATCH);
	regfree(&re);

	ASSERT_EQ(regcomp(&re, "a", REG_EXTENDED | REG_NOSUB), 0);
	m[0].rm_so = m[0].rm_eo = 77;
	EXPECT_EQ(regexec(&re, "xa", 1, m, 0), 0);
	EXPECT_EQ(m[0].rm_so, 77);
	regfree(&re);
}

TEST(RegexMatch, NewlineHandling)
{
	EXPECT_EQ(exec("^b", "a\nb", REG_EXTENDED | REG_NEWLINE), "2,3");
	EXPECT_EQ(exec("^b", "a\nb", REG_EXTENDED), "");
	EXPECT_EQ(exec("a$", "a\nb", REG_EXTENDED | REG_NEWLINE), "0,1");
	EXPECT_EQ(exec("a$", "a\nb", REG_EXTENDED), "");
	EXPECT_EQ(exec("a.b", "a\nb", REG_EXTENDED | REG_NEWLINE), "");
	EXPECT_EQ(exec("a.b", "a\nb", REG_EXTENDED), "0,3");
	EXPECT_EQ(exec("a[^x]b", "a\nb", REG_EXTENDED | REG_NEWLINE), "");
	EXPECT_EQ(exec("a[^x]b", "a\nb", REG_EXTENDED), "0,3");

	/* the glue's pattern buffers: no newline anchor, not-at-line-start flag */
	Compiled c("^b", AWK);
	EXPECT_EQ(c.search("a\nb", 0, 3), -1);
	EXPECT_EQ(c.search("b", 0, 1), 0);
	pb_set_flag(&c.pb, PB_NOT_AT_LINE_START, true);
	EXPECT_EQ(c.search("b", 0, 1), -1);
}

TEST(RegexMatch, CaseFoldingSingleByte)
{
	Compiled c("AbC", AWK | RE_ICASE);
	ASSERT_EQ(c.err, nullptr);
	std::string s = "xxaBc";
	EXPECT_EQ(c.search(s, 0, 5), 2);
	EXPECT_EQ(c.group(s, 0), "aBc");

	/* a translate table, as the interpreter builds for IGNORECASE */
	unsigned char *table = static_cast<unsigned char *>(malloc(256));
	for (int i = 0; i < 256; i++)
		table[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
	PatternBuffer pb;
	memset(&pb, 0, sizeof pb);
	pb.fastmap = static_cast<char *>(malloc(256));
	pb.translate = table;
	re_set_syntax(AWK);
	ASSERT_EQ(re_compile_pattern("[A-C]+x", 7, &pb), nullptr);
	EXPECT_EQ(re_search(&pb, "zzaBcX", 6, 0, 6, nullptr), 2);
	EXPECT_EQ(re_search(&pb, "zzaBcX", 6, 5, -5, nullptr), 4); /* backwards: the latest start wins */
	regfree(&pb); /* frees the table too */
}

TEST(RegexMatch, Utf8)
{
	Locale loc("C.UTF-8");
	if (!loc.ok)
		GTEST_SKIP() << "no C.UTF-8 locale";
	/* é is C3 A9, É is C3 89 */
	Compiled plain("\xc3\xa9", AWK);
	EXPECT_EQ(plain.search("x\xc3\x89\xc3\xa9", 0, 5), 3);
	Compiled fold("\xc3\xa9", AWK | RE_ICASE);
	EXPECT_EQ(fold.search("x\xc3\x89\xc3\xa9", 0, 5), 1);
	Compiled fold2("\xc3\x89+", AWK | RE_ICASE);
	std::string s = "a\xc3\xa9\xc3\x89\xc3\xa9!";
	EXPECT_EQ(fold2.search(s, 0, int(s.size())), 1);
	EXPECT_EQ(fold2.group(s, 0), "\xc3\xa9\xc3\x89\xc3\xa9");

	Compiled dot("a.c", AWK);
	s = "a\xc3\xa9" "c";
	EXPECT_EQ(dot.search(s, 0, int(s.size())), 0);
	EXPECT_EQ(dot.regs.ends[0], 4);
	Compiled br("[\xc3\xa9x]+", AWK);
	s = "a\xc3\xa9x\xc3\xa9" "b";
	EXPECT_EQ(br.search(s, 0, int(s.size())), 1);
	EXPECT_EQ(br.group(s, 0), "\xc3\xa9x\xc3\xa9");
	Compiled neg("[^a]", AWK);
	s = "a\xc3\xa9";
	EXPECT_EQ(neg.search(s, 0, int(s.size())), 1);
	EXPECT_EQ(neg.regs.ends[0], 3);
	Compiled cls("[[:alpha:]]+", AWK);
	s = "1\xc3\xa9" "a2";
	EXPECT_EQ(cls.search(s, 0, int(s.size())), 1);
	EXPECT_EQ(cls.regs.ends[0], 4);
	Compiled bk("(\xc3\xa9)\\1", AWK);
	s = "\xc3\xa9\xc3\xa9x";
	EXPECT_EQ(bk.search(s, 0, int(s.size())), 0);
	EXPECT_EQ(bk.regs.ends[0], 4);
	EXPECT_EQ(bk.regs.ends[1], 2);
	/* a start inside a character is skipped */
	Compiled any(".", AWK);
	s = "\xc3\xa9z";
	EXPECT_EQ(any.search(s, 1, 2), 2);
}

TEST(RegexMatch, Utf8CaseFoldChangesLength)
{
	Locale loc("C.UTF-8");
	if (!loc.ok)
		GTEST_SKIP() << "no C.UTF-8 locale";
	/* ſ (C5 BF) upper-cases to S: one byte shorter */
	Compiled s1("s", AWK | RE_ICASE);
	std::string s = "\xc5\xbf";
	EXPECT_EQ(s1.search(s, 0, int(s.size())), 0);
	EXPECT_EQ(s1.regs.ends[0], 2);
	Compiled s2("xs+y", AWK | RE_ICASE);
	s = "aX\xc5\xbf\xc5\xbfSY";
	EXPECT_EQ(s2.search(s, 0, int(s.size())), 1);
	EXPECT_EQ(s2.regs.ends[0], 8);
	Compiled s3("(s)(b)", AWK | RE_ICASE);
	s = "a\xc5\xbf" "b";
	EXPECT_EQ(s3.search(s, 0, int(s.size())), 1);
	EXPECT_EQ(s3.group(s, 1), "\xc5\xbf");
	EXPECT_EQ(s3.group(s, 2), "b");
	/* ı (C4 B1) upper-cases to I */
	Compiled i1("i", AWK | RE_ICASE);
	s = "a\xc4\xb1" "b";
	EXPECT_EQ(i1.search(s, 0, int(s.size())), 1);
	EXPECT_EQ(i1.regs.ends[0], 3);
	/* ɐ (C9 90) upper-cases to Ɐ (E2 B1 AF): one byte longer */
	Compiled a1("(\xc9\x90)(b)", AWK | RE_ICASE);
	s = "a\xc9\x90" "b";
	EXPECT_EQ(a1.search(s, 0, int(s.size())), 1);
	EXPECT_EQ(a1.group(s, 1), "\xc9\x90");
	EXPECT_EQ(a1.group(s, 2), "b");
	s = "a\xe2\xb1\xaf" "b";
	EXPECT_EQ(a1.search(s, 0, int(s.size())), 1);
	EXPECT_EQ(a1.group(s, 1), "\xe2\xb1\xaf");
	/* searching from a later start after a shifted character */
	s = "\xc5\xbf-\xc5\xbf";
	EXPECT_EQ(s1.search(s, 1, int(s.size()) - 1), 3);
	EXPECT_EQ(s1.regs.ends[0], 5);
}

TEST(RegexMatch, LongSubjects)
{
	/* longer than the first buffer: the buffers and the log grow */
	std::string s(20000, 'a');
	s += "b";
	Compiled c("(a+)b", AWK);
	EXPECT_EQ(c.search(s, 0, int(s.size())), 0);
	EXPECT_EQ(c.regs.ends[1], 20000);
	Compiled f("A+B", AWK | RE_ICASE);
	EXPECT_EQ(f.search(s, 0, int(s.size())), 0);
	EXPECT_EQ(f.regs.ends[0], 20001);
	{
		Locale loc("C.UTF-8");
		if (loc.ok) {
			std::string u;
			for (int i = 0; i < 5000; i++)
				u += "\xc3\xa9";
			u += "z";
			Compiled m("(\xc3\x89+)Z", AWK | RE_ICASE);
			EXPECT_EQ(m.search(u, 0, int(u.size())), 0);
			EXPECT_EQ(m.regs.ends[1], 10000);
			Compiled d("(.+)z", AWK);
			EXPECT_EQ(d.search(u, 0, int(u.size())), 0);
			EXPECT_EQ(d.regs.ends[1], 10000);
		}
	}
	/* offsets are 32-bit: longer subjects are refused, never read */
	Compiled x("a", AWK);
	EXPECT_EQ(re_search(&x.pb, "a", size_t(INT32_MAX) + 10, 0, 1, nullptr), -2);
	EXPECT_EQ(re_match(&x.pb, "a", size_t(INT32_MAX) + 10, 0, nullptr), -2);
}

TEST(RegexMatch, StateCacheSurvivesSearches)
{
	Compiled c("[a-c]+x|yz", AWK);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(c.search("zzabcx", 0, 6), 2);
		EXPECT_EQ(c.search("qyz", 0, 3), 1);
		EXPECT_EQ(c.search("qqq", 0, 3), -1);
	}
}

TEST(RegexMatch, RegistersAgreeWithPlainSearch)
{
	/* a greedy register walk can run into a dead end in nested repetitions
	   of groups that can be empty; the match must still be reported */
	EXPECT_EQ(exec("b(b*|(.?)?a|b?)+", "baa"), "0,3 1,3 1,2");
	EXPECT_EQ(exec("(a?|b+)+b", "bab"), "0,3 1,2");
	/* an anchor inside a repeated group holds only where it holds */
	EXPECT_EQ(exec("(^a)+", "aa"), "0,1 0,1");
	EXPECT_EQ(exec("(x^a)*", "xa"), "0,0 -1,-1");
	/* a repeated group has several closings; any may pair with a back reference */
	EXPECT_EQ(exec("(^a?)+\\1", "ba\n"), "0,0 0,0");
	EXPECT_EQ(exec("b*(a?)+\\1", "ba\nbab\nb"), "0,2 2,2");
	/* "$" is a line end only when newlines anchor */
	EXPECT_EQ(exec("$.", "\n"), "");
	EXPECT_EQ(exec("b$.", "b\n"), "");
	EXPECT_EQ(exec("b$\n", "b\n", REG_EXTENDED | REG_NEWLINE), "0,2");
	Compiled c("a$.", AWK);
	EXPECT_EQ(c.search("a\nb", 0, 3), -1);
	/* the tables follow the buffer's newline flag when it changes */
	pb_set_flag(&c.pb, PB_NEWLINE_IS_ANCHOR, true);
	EXPECT_EQ(c.search("a\nb", 0, 3), 0);
	pb_set_flag(&c.pb, PB_NEWLINE_IS_ANCHOR, false);
	EXPECT_EQ(c.search("a\nb", 0, 3), -1);
}

TEST(RegexMatch, HostileBackReferencesEndInTime)
{
	/* pathological back references either match or fail with an error,
	   in bounded time; never a hang */
	regex_t re;
	ASSERT_EQ(regcomp(&re, "(b?)+(b*bb+)*([ab]*((\\1b|\\1)*)+a?)+", REG_EXTENDED), 0);
	regmatch_t m[6];
	int r = regexec(&re, "bba", 6, m, 0);
	EXPECT_TRUE(r == 0 || r == REG_ESPACE) << r;
	regfree(&re);
	Compiled e("()\\1*", AWK);
	std::string s(5000, 'x');
	EXPECT_EQ(e.search(s, 0, int(s.size())), 0);
}

TEST(RegexMatch, Utf8FoldingScansShiftedText)
{
	Locale loc("C.UTF-8");
	if (!loc.ok)
		GTEST_SKIP() << "no C.UTF-8 locale";
	/* after a character whose upper case is longer (ɐ), the start scan must
	   still find the later match */
	Compiled x("x", AWK | RE_ICASE);
	std::string s = "\xc9\x90x";
	EXPECT_EQ(x.search(s, 0, int(s.size()), false), 2);
	EXPECT_EQ(x.search(s, 0, int(s.size())), 2);
	Compiled big("S", AWK | RE_ICASE);
	s = "X\xc9\x90\xc5\xbf\xc4\xb1";
	EXPECT_EQ(big.search(s, 0, int(s.size()), false), 3);
	EXPECT_EQ(big.regs.count, 0u); /* not asked for registers */
	EXPECT_EQ(big.search(s, 0, int(s.size())), 3);
	EXPECT_EQ(big.regs.ends[0], 5);
	/* consecutive lengthening characters outgrow the first buffer */
	Compiled two("..", AWK | RE_ICASE);
	s = "\xc9\x90\xc9\x90";
	EXPECT_EQ(two.search(s, 0, int(s.size())), 0);
	EXPECT_EQ(two.regs.ends[0], 4);
	Compiled many("(\xc9\x90+)x", AWK | RE_ICASE);
	s.clear();
	for (int i = 0; i < 40; i++)
		s += "\xc9\x90";
	s += "X";
	EXPECT_EQ(many.search(s, 0, int(s.size())), 0);
	EXPECT_EQ(many.regs.ends[1], 80);
	EXPECT_EQ(many.regs.ends[0], 81);
	/* moving the window into the middle of a shortened character */
	Compiled ss("SS*", AWK | RE_ICASE);
	s = "\xc9\x90\xe2\xb1\xaf-I\xc4\xb1";
	EXPECT_EQ(ss.search(s, 0, int(s.size()), false), -1);
	EXPECT_EQ(ss.search(s, int(s.size()), -int(s.size()), false), -1);
	Compiled ii("II", AWK | RE_ICASE);
	EXPECT_EQ(ii.search(s, 0, int(s.size())), 6);
	EXPECT_EQ(ii.regs.ends[0], 9);
}

} // namespace vesk
