// The DFA pre-filter alone against known answers, and against the full
// matcher on a table of patterns x subjects x locales x case folding.
#include "regex/dfa.h"
#include "regex/dfa_internal.h"
#include "regex/regex.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace vesk {

// The matcher reports a fatal pattern error through this hook. It ends the whole test process with
// status 2, so a caller must not hand over a bad pattern except inside a death test, which looks
// for that status and for the message on stderr.
[[noreturn]] void dfaerror(const char *mesg)
{
	std::fprintf(stderr, "%s\n", mesg);
	std::fflush(stderr);
	// _Exit runs no atexit handlers or static destructors and need not flush streams, hence the
	// explicit flush before it.
	std::_Exit(2);
}

// Unlike dfaerror this returns, so a pattern that draws a warning is still compiled and tested.
void dfawarn(const char *) {}

} // namespace vesk

using namespace vesk;

namespace {

// Syntax bit masks passed to both matchers. The tests below rely on two differences: SYN_DEFAULT
// reads \< as a word anchor where SYN_POSIX reads a plain '<', and SYN_TRAD reads \1 as the
// character '1' instead of a back reference.
constexpr uint64_t SYN_DEFAULT = 0x23B24D;
constexpr uint64_t SYN_POSIX = 0x2BB2FD;
constexpr uint64_t SYN_TRAD = 0xBE0CD;

/* The interpreter's case table: A-Z and the Latin-1 capitals fold down. */
unsigned char casetable[256];

void init_casetable()
{
	for (int i = 0; i < 256; i++)
		casetable[i] = (unsigned char) i;
	for (int i = 'A'; i <= 'Z'; i++)
		casetable[i] = (unsigned char) (i + 32);
	// 192..222 map to 224..254, so 0xC0 becomes 0xE0. 215 is the Latin-1 multiplication sign,
	// which has no lower case; adding 32 would turn it into the division sign.
	for (int i = 192; i <= 222; i++)
		if (i != 215)
			casetable[i] = (unsigned char) (i + 32);
}

// NO and YES have the values 0 and 1 so that check_known can compare them with Known::expect
// directly. ASK means that the DFA could not decide and the full matcher has to.
enum Answer { NO = 0, YES = 1, ASK = 2 };

// Owns one compiled matcher. The locale must be set before construction, because MB_CUR_MAX is
// read there, and an object must not be copied, because the destructor frees d.
struct Dfa {
	DfaMatcher *d = nullptr;
	Dfa(const std::string &pat, uint64_t syn, bool fold)
	{
		// The syntax and the case table are set by calls that do not take the matcher, so both
		// have to come before dfacomp reads the pattern.
		dfasyntax(syn | (fold ? RE_ICASE : 0), fold, '\n');
		// The byte table is used for folding only when characters are single bytes. In a multibyte
		// locale it would translate the separate bytes of a character, so folding is left to
		// RE_ICASE and the fold argument.
		dfacasetable(fold && MB_CUR_MAX == 1 ? casetable : nullptr);
		d = dfaalloc();
		dfacomp(pat.data(), pat.size(), d, 1);
	}
	~Dfa()
	{
		dfafree(d);
		std::free(d);
	}
	// Runs the matcher over a private, writable copy of the subject. A null result is NO whatever
	// backref holds; a non-null one is YES only if backref stayed 0.
	Answer run(const std::string &subject) const
	{
		std::vector<char> buf(subject.begin(), subject.end());
		// One extra byte sits where the end pointer points, so the matcher may overwrite it during
		// the scan. The check after the call makes sure it was put back. It also keeps the buffer
		// non-empty for an empty subject.
		buf.push_back('#');
		int backref = 0;
		char *r = dfaexec(d, buf.data(), buf.data() + subject.size(), 1, nullptr, &backref);
		EXPECT_EQ(buf.back(), '#') << "byte after the text not restored";
		if (r == nullptr)
			return NO;
		return backref ? ASK : YES;
	}
};

Answer dfa_answer(const std::string &pat, const std::string &subj, uint64_t syn = SYN_DEFAULT, bool fold = false)
{
	Dfa d(pat, syn, fold);
	return d.run(subj);
}

// Switches the process locale for a scope and goes back to "C", not to whatever was set before. If
// the name is unknown, setlocale changes nothing and ok is false. Declare it before any Dfa in the
// same scope.
struct Locale {
	explicit Locale(const char *name) { ok = std::setlocale(LC_ALL, name) != nullptr; }
	~Locale() { std::setlocale(LC_ALL, "C"); }
	bool ok;
};

struct Known {
	const char *pat;
	// A std::string, so that a subject can contain NUL bytes; the pattern is a C string and ends
	// at the first one.
	std::string subj;
	int expect;
};

void check_known(const std::vector<Known> &rows, uint64_t syn, bool fold)
{
	for (const auto &r : rows) {
		Answer a = dfa_answer(r.pat, r.subj, syn, fold);
		// ASK is not a failure, so a passing row does not prove that the DFA decided it. Set
		// DFA_TEST_VERBOSE to list the rows it passed on.
		if (a == ASK) {
			if (std::getenv("DFA_TEST_VERBOSE"))
				std::printf("asks: /%s/ on \"%s\"\n", r.pat, r.subj.c_str());
			continue;
		}
		EXPECT_EQ((int) a, r.expect) << "/" << r.pat << "/ on \"" << r.subj << "\" fold " << fold;
	}
}

TEST(RegexDfa, KnownAnswersC)
{
	init_casetable();
	Locale loc("C");
	using namespace std::string_literals;
	// Some rows pin less obvious readings: '^' inside "a^b" is still an anchor, so the text "a^b"
	// does not match, while the reversed interval in "a{2,1}" is ordinary text and matches itself.
	// The s suffix keeps the bytes after a NUL, which is neither a line start nor a line end.
	std::vector<Known> rows = {
		{ "abc", "xxabcxx", 1 }, { "abc", "ab c", 0 }, { "a*", "", 1 }, { "a", "", 0 },
		{ "$", "", 1 }, { "^$", "", 1 }, { "^$", "x", 0 }, { "^a", "ba", 0 }, { "^a", "ab", 1 },
		{ "a$", "ba", 1 }, { "a$", "ab", 0 }, { "a^b", "a^b", 0 }, { "th[aeiou]+n", "then", 1 },
		{ "th[aeiou]+n", "thn", 0 }, { "[RD].*ION[0-2]", "xRxxION1", 1 }, { "[RD].*ION[0-2]", "xxION1R", 0 },
		{ "x{2,3}", "axxb", 1 }, { "x{2,3}", "axb", 0 }, { "a{0}b", "b", 1 }, { "(ab){1}", "xab", 1 },
		{ "a{,2}c", "c", 1 }, { "a{2,}", "aa", 1 }, { "a{2,}", "a", 0 }, { "a{2,1}", "a{2,1}", 1 },
		{ "a{x}", "a{x}", 1 }, { "[]a]", "]", 1 }, { "[^]a]", "]a", 0 }, { "[a-]", "-", 1 },
		{ "[[:digit:]]+", "ab", 0 }, { "[[:digit:]]+", "a1", 1 }, { "\\<ab", "cab", 0 },
		{ "\\<ab", "c ab", 1 }, { "ab\\>", "abc", 0 }, { "ab\\>", "ab.", 1 }, { "\\bx\\b", "a x b", 1 },
		{ "\\Bx", " x", 0 }, { "\\Bx", "ax", 1 }, { "a|b", "b", 1 }, { "a||b", "zzz", 1 },
		{ "()", "", 1 }, { "\\w+", "  ", 0 }, { "\\W", "abc_", 0 }, { "\\s", "a b", 1 },
		{ "[[=a=]]", "a", 1 }, { "[[.a.]]", "b", 0 }, { "[[.-.]a]", "-", 1 }, { "x.y", "x\ny", 1 },
		{ "^b", "a\0b"s, 0 }, { "a$", "a\0"s, 0 }, { "\\`b", "ab", 0 }, { "a\\'", "ba", 1 },
		{ "\\.", "a", 0 }, { "a\\*", "a*", 1 }, { "*a", "*a", 1 }, { "\xc0", "\xe0", 0 },
	};
	check_known(rows, SYN_DEFAULT, false);
	// Folding goes through casetable here: 0xC0 and 0xE0 match each other in both directions,
	// unlike in the last row of the unfolded table.
	std::vector<Known> folded = {
		{ "abc", "xABCx", 1 }, { "[A-C]+", "b", 1 }, { "[[:upper:]]", "q", 1 }, { "\xc0", "\xe0", 1 },
		{ "\xe0", "\xc0", 1 }, { "[^a]", "A", 0 }, { "k", "K", 1 }, { "k", "x", 0 },
	};
	check_known(folded, SYN_DEFAULT, true);
}

TEST(RegexDfa, KnownAnswersUtf8)
{
	Locale loc("C.UTF-8");
	if (!loc.ok)
		GTEST_SKIP() << "no UTF-8 locale";
	// é is two bytes, yet "^.$" must take it as one character. It also counts as a letter, so
	// there is no word boundary between é and x.
	std::vector<Known> rows = {
		{ "é", "café", 1 }, { "é", "cafe", 0 }, { "[é]", "é", 1 }, { "[aé]x", "éx", 1 },
		{ "caf.", "café", 1 }, { "^.$", "é", 1 }, { "[^a]", "é", 1 }, { "ab", "xaby", 1 },
		{ "\\bx", "éx", 0 }, { "[[:alpha:]]", "é", 1 },
	};
	check_known(rows, SYN_DEFAULT, false);
	check_known({ { "abc", "ABC", 1 }, { "é", "É", 1 } }, SYN_DEFAULT, true);
}

// Spells out the token array of a compiled pattern, separated by spaces. Literal bytes print as
// themselves, all sets as SET without their number, and the negative end token as END.
std::string postfix(const char *pat, uint64_t syn = SYN_DEFAULT)
{
	Dfa d(pat, syn, false);
	std::string out;
	for (size_t i = 0; i < d.d->token_count; i++) {
		DfaToken t = d.d->tokens[i];
		if (!out.empty())
			out += ' ';
		if (t >= 0 && t < 256)
			out += (char) t;
		else if (t >= TOK_SET)
			out += "SET";
		else if (t < 0)
			out += "END";
		else {
			// Indexed by distance from TOK_EMPTY, so the order must follow the token enumeration,
			// and a token added between TOK_EMPTY and TOK_SET needs its name here.
			static const char *names[] = { "EMPTY", "BACKREF", "BEGLINE", "ENDLINE", "BEGWORD", "ENDWORD",
						       "LIMWORD", "NOTLIMWORD", "QMARK", "STAR", "PLUS", "REPMN",
						       "CAT", "OR", "LPAREN", "RPAREN" };
			out += names[t - TOK_EMPTY];
		}
	}
	return out;
}

TEST(RegexDfa, PostfixForms)
{
	Locale loc("C");
	// Operands come before their operator: a and b are joined, c is starred, OR combines the two,
	// and the end token is joined to the whole pattern last.
	EXPECT_EQ(postfix("ab|c*"), "a b CAT c STAR OR END CAT");
	EXPECT_EQ(postfix("a"), "a END CAT");
	// Intervals are expanded into copies: two required x, then 4 - 2 = 2 optional ones, each with
	// its own QMARK and CAT.
	EXPECT_EQ(postfix("x{2,4}"), "x x CAT x QMARK CAT x QMARK CAT END CAT");
	// An open upper bound puts PLUS on the first copy and adds the remaining 2 - 1 = 1 plain copy.
	EXPECT_EQ(postfix("a{2,}"), "a PLUS a CAT END CAT");
	EXPECT_EQ(postfix("a{,2}"), "a QMARK a QMARK CAT END CAT");
	// A zero count removes the operand together with its CAT; when nothing else is left, as in the
	// next case, EMPTY takes its place.
	EXPECT_EQ(postfix("a{0}b"), "b END CAT");
	EXPECT_EQ(postfix("a{0}"), "EMPTY END CAT");
	EXPECT_EQ(postfix("(ab){1}"), "a b CAT END CAT");
	EXPECT_EQ(postfix("()"), "EMPTY END CAT");
	EXPECT_EQ(postfix("a||b"), "a EMPTY OR b OR END CAT");
	EXPECT_EQ(postfix("^a$"), "BEGLINE a CAT ENDLINE CAT END CAT");
	/* a repetition operator after an anchor is an ordinary character */
	EXPECT_EQ(postfix("^*"), "BEGLINE * CAT END CAT");
	EXPECT_EQ(postfix("a$*"), "a ENDLINE CAT * CAT END CAT");
	EXPECT_EQ(postfix("*a"), "* a CAT END CAT");
	// A reversed interval is no operator, so each of its characters becomes a literal joined by
	// CAT.
	EXPECT_EQ(postfix("a{2,1}"), "a { CAT 2 CAT , CAT 1 CAT } CAT END CAT");
	EXPECT_EQ(postfix("[ab]\\1"), "SET BACKREF CAT END CAT");
	EXPECT_EQ(postfix("\\<a\\b"), "BEGWORD a CAT LIMWORD CAT END CAT");
	EXPECT_EQ(postfix("\\<a", SYN_POSIX), "< a CAT END CAT");
}

TEST(RegexDfa, BracketSets)
{
	Locale loc("C");
	// Lists the bytes accepted by the first token, in ascending byte order, which is why "[a-]"
	// gives "-a". It looks at tokens[0] alone, so the pattern must be a single character or
	// bracket expression.
	auto members = [](const char *pat, bool fold) {
		Dfa d(pat, SYN_DEFAULT, fold);
		std::string out;
		DfaToken t = d.d->tokens[0];
		for (int b = 0; b < 256; b++)
			if (t >= TOK_SET ? tstbit(b, d.d->byte_sets[t - TOK_SET]) : b == t)
				out += (char) b;
		return out;
	};
	init_casetable();
	EXPECT_EQ(members("[]a]", false), "]a");
	EXPECT_EQ(members("[a-]", false), "-a");
	// A backslash escapes inside brackets in this syntax, so \- is a plain '-' and not the range
	// from a to c.
	EXPECT_EQ(members("[a\\-c]", false), "-ac");
	EXPECT_EQ(members("[[:digit:]x]", false), "0123456789x");
	EXPECT_EQ(members("[[=a=][.b.]]", false), "ab");
	EXPECT_EQ(members("[[.a.]-c]", false), "abc");
	EXPECT_EQ(members("[A-C]", true), "ABCabc");
	// Folding adds the lower-case partners: 26 letters in two cases make 52.
	EXPECT_EQ(members("[[:upper:]]", true).size(), 52u);
	// The word characters are 26 + 26 letters, 10 digits and the underscore, 63 in all.
	EXPECT_EQ(members("\\W", false).size(), 256u - 63u);
	EXPECT_EQ(members("[^]a]", false).size(), 254u);
	/* the case table folds Latin-1 capitals even in the C locale */
	EXPECT_EQ(members("\xc0", true), "\xc0\xe0");
	/* an escaped letter is not folded, as the full matcher reads it */
	EXPECT_EQ(members("\\Q", true), "");
	EXPECT_EQ(members("\\q", true), "Qq");
}

TEST(RegexDfa, BackReferenceAsksTheFullMatcher)
{
	Locale loc("C");
	EXPECT_EQ(dfa_answer("(a)\\1", "aa"), ASK);
	// A back reference does not stop the DFA from rejecting: the group needs an 'a' and the text
	// has none.
	EXPECT_EQ(dfa_answer("(a)\\1", "bb"), NO);
	/* traditional syntax has no back references */
	EXPECT_EQ(dfa_answer("(a)\\1", "a1", SYN_TRAD), YES);
}

TEST(RegexDfa, NewlineWithAnchorsAsksTheFullMatcher)
{
	Locale loc("C");
	// The full matcher is run in this file with newline not acting as an anchor, so a hit that may
	// depend on one cannot be final. Without an anchor in the pattern, as in the last case, a
	// newline is harmless and the answer is YES.
	EXPECT_EQ(dfa_answer("^b", "a\nb"), ASK);
	EXPECT_EQ(dfa_answer("\\`b", "a\nb"), ASK);
	EXPECT_EQ(dfa_answer("a.b", "a\nb"), YES);
}

TEST(RegexDfa, MustStrings)
{
	Locale loc("C");
	// must is the literal text that every match has to contain, or null if there is none. exact is
	// 1 when that text is the whole pattern.
	struct Row {
		const char *pat;
		const char *must;
		int exact;
	} rows[] = {
		{ "abc", "abc", 1 }, { "xabcy|zabcw", "abc", 0 }, { "a*bc", "bc", 0 }, { "ab+c", "ab", 0 },
		{ "[ab]c", "c", 0 }, { "a|b", nullptr, 0 }, { "th[aeiou]+n", "th", 0 }, { "[RD].*ION[0-2]", "ION", 0 },
	};
	for (const auto &r : rows) {
		Dfa d(r.pat, SYN_DEFAULT, false);
		// Starts at a value that no row expects, so a call that leaves it unset is caught.
		int exact = -1;
		const char *m = dfamusts(d.d, &exact);
		if (r.must == nullptr) {
			EXPECT_EQ(m, nullptr) << r.pat;
			continue;
		}
		ASSERT_NE(m, nullptr) << r.pat;
		EXPECT_STREQ(m, r.must) << r.pat;
		EXPECT_EQ(exact, r.exact) << r.pat;
	}
	// With folding, a match may spell the letters in either case, so no fixed byte string is
	// required.
	Dfa folded("abc", SYN_DEFAULT, true);
	EXPECT_EQ(dfamusts(folded.d, nullptr), nullptr);
}

TEST(RegexDfa, BudgetsGiveNoAutomaton)
{
	Locale loc("C");
	// Expansion multiplies nested counts: the second pattern needs 100 * 100 * 100 = 1,000,000
	// copies and the third up to 200 * 200 = 40,000.
	for (const char *pat : { "x{1,30000}", "((a{100}){100}){100}", "(a{1,200}){1,200}" }) {
		Dfa d(pat, SYN_DEFAULT, false);
		EXPECT_FALSE(dfa_supported(d.d)) << pat;
		// Without an automaton the answer must be ASK for any text, even for one like "xxx" that
		// has no 'a' at all.
		EXPECT_EQ(d.run("xxx"), ASK) << pat;
	}
	Dfa small("x{1,300}", SYN_DEFAULT, false);
	EXPECT_TRUE(dfa_supported(small.d));
	EXPECT_EQ(small.run("ax"), YES);
}

TEST(RegexDfa, IntervalAboveTheLargestCountIsInvalid)
{
	/* as in the full matcher: ordinary text under RE_INVALID_INTERVAL_ORD,
	   else "Invalid content of \{\}" */
	EXPECT_EQ(dfa_answer("a{32768}", "aaa"), NO);
	// 32768 is one above the largest count, so the braces are literal and only the spelled-out
	// text matches. The next two cases show the same for an upper bound and for an open interval.
	EXPECT_EQ(dfa_answer("a{32768}", "xa{32768}"), YES);
	EXPECT_EQ(dfa_answer("a{1,40000}", "a{1,40000}"), YES);
	EXPECT_EQ(dfa_answer("a{99999,}", "a{99999,}"), YES);
	// With the bit cleared the same pattern reaches dfaerror, so this runs as a death test and
	// expects its status 2 and message.
	EXPECT_EXIT(dfa_answer("a{32768}", "x", SYN_DEFAULT & ~RE_INVALID_INTERVAL_ORD), testing::ExitedWithCode(2),
		    "Invalid content of");
	EXPECT_EQ(dfa_answer("a{32767}", "x"), ASK);	/* beyond the budget: no automaton */
}

TEST(RegexDfa, ManyTablesStillAnswerCorrectly)
{
	Locale loc("C");
	/* the automaton remembers the last 13 bytes: thousands of states */
	const char *pat = "a[ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab]c";
	Dfa d(pat, SYN_DEFAULT, false);
	// A matcher that gave up would answer ASK below, so make sure first that there is an automaton
	// to test.
	ASSERT_TRUE(dfa_supported(d.d));
	// The generator's output is fixed by the standard, so this seed gives the same text on every
	// platform.
	std::mt19937 rng(12345);
	std::string subject;
	for (int i = 0; i < 100000; i++)
		subject += (rng() & 1) ? 'a' : 'b';
	// The subject holds only a and b, and the pattern needs a final c.
	EXPECT_EQ(d.run(subject), NO);
	// The 13 bytes before the c begin with 'a', followed by 12 bytes from [ab], so this matches
	// exactly at the end.
	std::string yes = subject + "aabababababab" + "c";
	EXPECT_EQ(d.run(yes), YES);
	std::string no = subject + "babababababab" + "c";
	// With the c at size - 1, the byte that has to be 'a' is at size - 14. A 'b' there must make
	// the match fail, however many states were built on the way.
	no[no.size() - 14] = 'b';
	EXPECT_EQ(d.run(no), NO);
	EXPECT_GT(d.d->state_count, 1024);
	/* a second pass over the same text after the flushes */
	EXPECT_EQ(d.run(yes), YES);
}

/* ---- differential table ---- */

const char *const patterns[] = {
	"a", "abc", "a*", "a+b", "ab?c", "a|b", "(a|b)*c", "^a", "a$", "^$", "^", "$", "a^b", "a$b",
	"^a|b$", "x.y", ".", "..", "[abc]", "[^abc]", "[a-c]+", "[^a-c]", "[]a]", "[^]a]", "[a-]",
	"[-a]", "[[:alpha:]]+", "[[:upper:]]", "[[:lower:]]", "[[:digit:]]", "[[:space:]]",
	"[[:punct:]]", "[^[:alnum:]]", "[[=a=]]", "[[.a.]]", "[[.-.]]", "\\w", "\\W", "\\s", "\\S",
	"\\<a", "a\\>", "\\ba", "a\\b", "\\Ba", "\\`a", "a\\'", "\\`", "\\'", "x{2}", "x{2,}", "x{,2}y",
	"x{1,3}", "(ab){2}", "a{0}b", "a{2,1}", "a{x}", "*a", "a**", "+a", "a|*b", "(*a)", "()",
	"(|a)", "a||b", "(a)\\1", "(a*)\\1b", "\\(a\\)", "a\\|b", "a\\{2\\}", "\\.", "\\*", "\\\\",
	"[\\]]", "[\\n]", "a.c", "th[aeiou]+n", "[RD].*ION[0-2]", "k", "K", "[k-m]", "[K-M]", "s",
	"\xc0", "\xe0", "[\xc0-\xde]", "\xe9", "é", "[é]", "[aé]", "[^é]", "caf.", "É", "[[:alpha:]]é",
	"\xc3", "\xa9", "[\xa9]", "a\nb", "\n", "[\n]", "[^\n]", "x\\y", "_", "\\w+\\b", "^[^:]*:",
	"(^a)", "(a$)", "a(^b)", "(a|^)b", "b(c|$)", "[0-9]+\\.[0-9]*", "^ *$", "(a|ab)(c|bcd)(d*)",
	"\\<\\>", "\\b", "\\B", "^\\B", "[[:blank:]]", "[[:xdigit:]]+", "[[:cntrl:]]", "[[:print:]]",
	"[[:graph:]]", "[^ ]", "a\\{1", "[z-a]", "[a-z]", "[A-z]", "[0-z]",
};

// Includes the Kelvin sign (E2 84 AA) and the long s (C5 BF), which fold to k and s, and stray
// bytes that are not valid UTF-8. The literal in parentheses is split because a following 'a'
// would be read as part of the hex escape.
const char *const subjects[] = {
	"", "a", "b", "c", "ab", "abc", "ba", "aab", "xay", "x\ny", "a\nb", "b\na", "xxy", "xy",
	"aa", "abab", "abcbcd", "ABC", "Abc", "aBc", "k", "K", "\xe2\x84\xaa", "s", "\xc5\xbf",
	"\xc0", "\xe0", "\xc3\xa9", "caf\xc3\xa9", "\xc3\x89", "\xc3", "\xa9", "\xc3\xa9x", "x\xc3\xa9",
	"-", "]", ":", "a:b", " ", "\t", "_", "1", "3.14", "then", "thin", "thn", "RION1", "DxxION2",
	"ION1", "{", "a{2,1}", "a{x}", "*a", "+a", "a*b", "\\", "n", "\n", "a b", "ab cd", "x_y",
	"ax\xc3\xa9", ("\xc3\xa9" "a"), "aaaaa", "xxxx", "xx", "y", "a\\y", "()", "|", "a|b",
};

std::string str(const char *s)
{
	return std::string(s);
}

// Totals over all runs of differential. rejected is a part of patterns; full_yes and definite are
// parts of rows.
struct Stats {
	long rows = 0, definite = 0, full_yes = 0, patterns = 0, rejected = 0;
};

void differential(const char *locale, bool fold, uint64_t syn, Stats &st)
{
	Locale loc(locale);
	// A missing locale fails this test, while KnownAnswersUtf8 merely skips.
	ASSERT_TRUE(loc.ok) << locale;
	bool mb = MB_CUR_MAX > 1;
	for (const char *pat : patterns) {
		std::string p = str(pat);
		PatternBuffer pb;
		std::memset(&pb, 0, sizeof pb);
		pb.fastmap = static_cast<char *>(std::malloc(256));
		// The full matcher has to fold the same way as Dfa does: through the table in a
		// single-byte locale, through RE_ICASE in a multibyte one, and never through both.
		pb.translate = fold && !mb ? casetable : nullptr;
		uint64_t fsyn = (fold && mb) ? (syn | RE_ICASE) : (syn & ~RE_ICASE);
		vesk::re_set_syntax(fsyn);
		const char *err = vesk::re_compile_pattern(p.data(), p.size(), &pb);
		st.patterns++;
		// No Dfa is built for a pattern the full matcher rejects, because an error there would go
		// to dfaerror and end the whole run.
		if (err != nullptr) {
			st.rejected++;
			if (std::getenv("DFA_TEST_VERBOSE"))
				std::printf("rejected /%s/: %s\n", pat, err);
			pb.translate = nullptr;
			vesk::regfree(&pb);
			continue;
		}
		// Set after compiling and before the first search. With newline as an anchor, the full
		// matcher would find matches at inner lines that the DFA is not expected to report.
		pb_set_flag(&pb, PB_NEWLINE_IS_ANCHOR, false);
		Dfa d(p, syn, fold);
		for (const char *s : subjects) {
			std::string subj = str(s);
			Answer a = d.run(subj);
			// The result is the start offset of the match, -1 for none or -2 for an internal
			// error, so any value from 0 up counts as a match.
			vesk::regoff_t full = vesk::re_search(&pb, subj.data(), subj.size(), 0, (vesk::regoff_t) subj.size(), nullptr);
			ASSERT_NE(full, -2) << "/" << p << "/";
			st.rows++;
			if (full >= 0)
				st.full_yes++;
			if (a == ASK)
				continue;
			st.definite++;
			EXPECT_EQ(a == YES, full >= 0)
				<< "/" << p << "/ on \"" << subj << "\" locale " << locale << " fold " << fold
				<< " syntax " << std::hex << syn;
		}
		// regfree also frees the translate table, and casetable is a static array, so it must be
		// detached first. The rejected path above does the same.
		pb.translate = nullptr;
		vesk::regfree(&pb);
	}
}

TEST(RegexDfa, AgreesWithTheFullMatcher)
{
	init_casetable();
	Stats st;
	// Two locales, two fold settings and three syntaxes make 12 runs over the full table.
	for (const char *locale : { "C", "C.UTF-8" })
		for (bool fold : { false, true })
			for (uint64_t syn : { SYN_DEFAULT, SYN_POSIX, SYN_TRAD })
				differential(locale, fold, syn, st);
	std::printf("differential: %ld patterns (%ld rejected), %ld rows, %ld matched, %ld decided by the DFA\n",
		    st.patterns, st.rejected, st.rows, st.full_yes, st.definite);
	// ASK rows are never compared, so a DFA that always asked would agree with everything. These
	// bounds keep the table meaningful: over a tenth of the rows must match and over half must be
	// decided.
	EXPECT_GT(st.full_yes, st.rows / 10);
	EXPECT_GT(st.definite, st.rows / 2);
}

} // namespace

namespace {

// Makes random bytes readable in failure messages: a newline becomes \x0a. The loop variable is
// unsigned so that bytes from 0x80 up are not sign-extended.
std::string shown(const std::string &s)
{
	std::string out;
	for (unsigned char c : s) {
		if (c >= 0x20 && c < 0x7f)
			out += (char) c;
		else {
			char b[8];
			std::snprintf(b, sizeof b, "\\x%02x", c);
			out += b;
		}
	}
	return out;
}

/* Random patterns over random subjects: the DFA never contradicts the full matcher. */
void fuzz(const char *locale, bool fold, uint64_t syn, unsigned seed, long &rows, long &definite)
{
	Locale loc(locale);
	ASSERT_TRUE(loc.ok);
	bool mb = MB_CUR_MAX > 1;
	// Pieces are joined blindly, so quantifiers, parentheses and braces may form constructs no one
	// listed, and the separate bytes C3 and A9 may meet to form é.
	static const char *const pieces[] = {
		"a", "b", "A", "B", ".", "*", "+", "?", "|", "(", ")", "[ab]", "[^a]", "[A-b]", "^", "$",
		"\\<", "\\>", "\\b", "\\B", "{1,2}", "{2}", "{0,1}", "\\w", "\\W", "\\s", "é", "[é]", "\\`",
		"\\'", "_", " ", "[[:upper:]]", "[[:alpha:]_]", "\\1", "\xc3", "\xa9", "\n", "x*", "[^ ]",
		"\\.", "[]a]", "[a-]", "{,2}", "(a|)", "[[=a=]]", "[[.a.]-c]", "\\(", "\\{1\\}", "{", "}",
		"[[:punct:]]", "\\S", "\xe9", "\\A", "\\a", "[\\]]", "[^[:lower:]]", "\\?", "()", "\\|",
	};
	static const char *const chars[] = { "a", "b", "A", "B", " ", "\n", "é", "É", "_", "x", "\xc3", "\xe9",
					     "{", "}", ".", "-", "]", "\\", "c", "(", "|", "?" };
	std::mt19937 rng(seed);
	// DFA_FUZZ_PATTERNS sets the number of patterns per combination. Text that is not a number
	// gives 0, and then nothing is tested.
	const char *env = std::getenv("DFA_FUZZ_PATTERNS");
	int count = env != nullptr ? std::atoi(env) : 600;
	for (int n = 0; n < count; n++) {
		std::string p;
		int len = 1 + (int) (rng() % 6);
		for (int i = 0; i < len; i++)
			p += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
		PatternBuffer pb;
		std::memset(&pb, 0, sizeof pb);
		pb.fastmap = static_cast<char *>(std::malloc(256));
		pb.translate = fold && !mb ? casetable : nullptr;
		vesk::re_set_syntax((fold && mb) ? (syn | RE_ICASE) : (syn & ~RE_ICASE));
		if (vesk::re_compile_pattern(p.data(), p.size(), &pb) != nullptr) {
			pb.translate = nullptr;
			vesk::regfree(&pb);
			continue;
		}
		pb_set_flag(&pb, PB_NEWLINE_IS_ANCHOR, false);
		Dfa d(p, syn, fold);
		for (int k = 0; k < 25; k++) {
			std::string subj;
			int sl = (int) (rng() % 8);
			for (int i = 0; i < sl; i++)
				subj += chars[rng() % (sizeof chars / sizeof chars[0])];
			Answer a = d.run(subj);
			vesk::regoff_t full =
				vesk::re_search(&pb, subj.data(), subj.size(), 0, (vesk::regoff_t) subj.size(), nullptr);
			rows++;
			// Unlike in the fixed table, an internal error of the full matcher is tolerated here,
			// since a random pattern may be too costly for it; there is then nothing to compare
			// with.
			if (a == ASK || full == -2)
				continue;
			definite++;
			EXPECT_EQ(a == YES, full >= 0) << "/" << shown(p) << "/ on \"" << shown(subj) << "\" locale "
						       << locale << " fold " << fold << " syntax " << std::hex << syn;
		}
		pb.translate = nullptr;
		vesk::regfree(&pb);
	}
}

TEST(RegexDfa, RandomPatternsAgreeWithTheFullMatcher)
{
	init_casetable();
	long rows = 0, definite = 0;
	// Each combination gets its own seed, 1 to 12, so the runs differ from one another but repeat
	// exactly.
	unsigned seed = 1;
	for (const char *locale : { "C", "C.UTF-8" })
		for (bool fold : { false, true })
			for (uint64_t syn : { SYN_DEFAULT, SYN_POSIX, SYN_TRAD })
				fuzz(locale, fold, syn, seed++, rows, definite);
	std::printf("random rows %ld, decided by the DFA %ld\n", rows, definite);
}

} // namespace

namespace {

/* Long texts: the searches that skip ahead to the next candidate. */
TEST(RegexDfa, LongTextsAgreeWithTheFullMatcher)
{
	Locale loc("C");
	std::mt19937 rng(99);
	// Built from the letters of the patterns below, so that near misses are frequent and a skip
	// ahead often lands on a false candidate.
	const char alphabet[] = "thenab \nxy";
	for (const char *pat : { "th[aeiou]+n", "ab+c", "xy", "the", "t.n", "(th|ab)e", "[tx]y", "e$", "^th" }) {
		std::string p = pat;
		PatternBuffer pb;
		std::memset(&pb, 0, sizeof pb);
		pb.fastmap = static_cast<char *>(std::malloc(256));
		vesk::re_set_syntax(SYN_DEFAULT);
		ASSERT_EQ(vesk::re_compile_pattern(p.data(), p.size(), &pb), nullptr) << pat;
		pb_set_flag(&pb, PB_NEWLINE_IS_ANCHOR, false);
		Dfa d(p, SYN_DEFAULT, false);
		for (int k = 0; k < 400; k++) {
			std::string subj;
			int len = (int) (rng() % 90);
			// The - 1 leaves out the terminating NUL of the array.
			for (int i = 0; i < len; i++)
				subj += alphabet[rng() % (sizeof alphabet - 1)];
			Answer a = d.run(subj);
			vesk::regoff_t full =
				vesk::re_search(&pb, subj.data(), subj.size(), 0, (vesk::regoff_t) subj.size(), nullptr);
			if (a != ASK) {
				EXPECT_EQ(a == YES, full >= 0) << "/" << pat << "/ on \"" << shown(subj) << "\"";
			}
		}
		// translate was never set, so unlike in the folding tests there is no table to detach.
		vesk::regfree(&pb);
	}
}

} // namespace
