// Token streams of the scanner, the keyword table and the program-source
// buffer, driven the way the grammar drives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "awkgram.hpp"
#include "frontend/frontend.h"
#include "test_env.h"
#include "values/values.h"
#include "interp/interp.h"
#include "startup/startup.h"

using namespace vesk;

namespace {

/* a small buffer for program files, so that refills happen; read once */
const int env_set = (setenv("AWKBUFSIZE", "128", 1), unsetenv("AWKREADFUNC"), 0);

// One step of a scan. rec is whatever yylval held after the call, stored for every token alike, so
// check it before use: loop keywords, for one, give a null rec unless MODE_PRETTY_PRINT is set.
struct Tok {
	int token;
	Instruction *rec;
	int line;	/* sourceline after the token */
};

// add_srcfile() gets kind unchanged and a pointer into text, which stays valid for the whole scan
// because the caller's vector outlives the call.
struct Source {
	int kind;
	std::string text;	/* program text, or a file name */
};

/* Scans the sources as the parser would: regexps after "/" when asked,
 * print mode after print/printf, @include targets, and the move to the next
 * source at each TK_EOF. The final 0 is not in the result. */
bool follow_includes = true;

// Plays the parser's part around yylex(): it sets the flags that the scanner reads back
// (want_regexp, in_print, in_parens, want_source) and moves between sources. The context pushed
// here is not popped, so a test can still read globals such as errcount, firstline and in_braces,
// and the records behind rec, after the return.
std::vector<Tok> scan(const std::vector<Source> &sources, int flags = 0, bool regexp_after_slash = false)
{
	(void) env_set;
	// Set before the first yylex(), because keyword lookup and several operators depend on the
	// dialect in do_flags.
	do_flags = flags;
	push_context(new_context());
	// srcfiles is the list head of the context just pushed, so the sources must be added after
	// push_context() to land in the right list.
	for (const Source &s : sources)
		(void) add_srcfile(s.kind, const_cast<char *>(s.text.c_str()), srcfiles, nullptr, nullptr);
	test_env::start_scanning();

	std::vector<Tok> out;
	// The bound makes a scanner that never reports its end fail a comparison instead of hanging
	// the test run.
	for (int guard = 0; guard < 100000; guard++) {
		int t = yylex();
		// A 0 ends the whole scan only when sourcefile has come round to the list head. Anywhere
		// else there is still a source to go on with.
		if (t == 0) {
			if (sourcefile == srcfiles)
				break;
			next_sourcefile();
			continue;
		}
		// sourceline is read after the call, so a string continued over two lines is recorded with
		// the number of its last line.
		out.push_back({t, yylval, sourceline});
		// The scanner cannot tell a division from the start of a regexp; the caller must raise
		// want_regexp before the next yylex(). Here that happens for every slash token, so texts
		// scanned with this option must not contain divisions.
		if (regexp_after_slash && (t == '/' || t == TK_SLASH_EQUAL))
			want_regexp = true;
		// in_print turns a later '>' into a redirection, but only outside parentheses, so the
		// depth has to start from 0 at each print.
		if (t == TK_PRINT || t == TK_PRINTF) {
			in_print = true;
			in_parens = 0;
		}
		if (t == TK_NEWLINE || t == ';')
			in_print = false;
		// The name is recorded first and then opened. The next yylex() therefore already reads
		// from the included source.
		if (t == TK_SOURCE_NAME) {
			// With the switch off the name is only recorded, so the file it names need not exist.
			if (follow_includes) {
				EXPECT_EQ(include_source(yylval), 0);
			}
			want_source = false;
		}
		// TK_EOF ends one source, not the scan. For an included file the move leads back to the
		// includer, otherwise to the next source in the list.
		if (t == TK_EOF)
			next_sourcefile();
	}
	// Restored so that a dialect chosen for one scan does not reach later lookups or tests.
	do_flags = 0;
	return out;
}

std::vector<Tok> scan_text(const char *text, int flags = 0, bool regexp_after_slash = false)
{
	return scan({{SOURCE_TEXT, text}}, flags, regexp_after_slash);
}

// Drops records and lines, so that a whole stream can be compared with a list of token codes at
// once.
std::vector<int> tokens(const std::vector<Tok> &v)
{
	std::vector<int> t;
	for (const Tok &k : v)
		t.push_back(k.token);
	return t;
}

// nth counts from 0, and nth-- runs only on a matching token because of the &&. So find(v, '>', 1)
// skips the first '>' and returns the second. The result is null when there are too few matches,
// and it points into v, so it must not outlive v.
const Tok *find(const std::vector<Tok> &v, int token, int nth = 0)
{
	for (const Tok &k : v)
		if (k.token == token && nth-- == 0)
			return &k;
	return nullptr;
}

// num() and str() read the node held by a number or string record, while text() reads the spelling
// kept for names, regexps and source names. Using the wrong one reads the wrong operand.
double num(const Tok *k) { return memory(k->rec)->num; }
std::string str(const Tok *k) { return std::string(memory(k->rec)->stptr, memory(k->rec)->stlength); }
std::string text(const Tok *k) { return lextok(k->rec); }

// The directory is made on the first call and shared by later ones, so a name used twice replaces
// the earlier file. mkdtemp() writes the final name into tmpl, which is why it is an array and not
// a literal.
std::string temp_file(const std::string &name, const std::string &body)
{
	static std::string dir;
	if (dir.empty()) {
		char tmpl[] = "/tmp/vesk-scanner-XXXXXX";
		dir = mkdtemp(tmpl);
	}
	std::string path = dir + "/" + name;
	FILE *fp = std::fopen(path.c_str(), "w");
	std::fwrite(body.data(), 1, body.size(), fp);
	std::fclose(fp);
	return path;
}

} // namespace

TEST(Scanner, SubscriptsEndWithTheirOwnToken)
{
	auto v = scan_text("a[1][2]");
	std::vector<int> want = {TK_NAME, '[', TK_NUMBER, ']', '[', TK_NUMBER, ']', TK_SUBSCRIPT_END,
				 TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);
	// The opcode tells whether another subscript follows. The first ']' has a '[' after it and
	// gets Op_sub_array; the second is the last and gets Op_subscript. Only then comes
	// TK_SUBSCRIPT_END.
	EXPECT_EQ(v[3].rec->opcode, Op_sub_array);
	EXPECT_EQ(v[6].rec->opcode, Op_subscript);
}

// The scanner inserts a TK_NEWLINE before '}', so a last statement without ';' still ends
// properly. The second TK_NEWLINE is the one supplied at the end of the text.
TEST(Scanner, NewlineBeforeClosingBrace)
{
	auto v = scan_text("{ print }");
	std::vector<int> want = {'{', TK_PRINT, TK_NEWLINE, '}', TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);
	EXPECT_EQ(v[1].rec->opcode, Op_K_print);
	EXPECT_EQ(firstline, 1);
	EXPECT_EQ(lastline, 1);
	EXPECT_EQ(in_braces, 0);
}

// "/=" may be an assignment or the start of a regexp, so it comes as TK_SLASH_EQUAL with the '='
// left unread. Without want_regexp that '=' follows as TK_ASSIGN; with it the '=' becomes the
// first character of the regexp.
TEST(Scanner, SlashEqual)
{
	auto v = scan_text("x /= 2");
	std::vector<int> want = {TK_NAME, TK_SLASH_EQUAL, TK_ASSIGN, TK_NUMBER, TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);

	v = scan_text("/=/", 0, true);
	want = {TK_SLASH_EQUAL, TK_REGEXP, TK_NEWLINE, TK_EOF};
	ASSERT_EQ(tokens(v), want);
	EXPECT_EQ(text(&v[1]), "=");
}

TEST(Scanner, RegexpTexts)
{
	// A slash inside a bracket list does not end the regexp, and a ']' standing first in the list,
	// or right after '^', is an ordinary member. An escaped slash keeps its backslash, whereas a
	// backslash before a newline disappears together with the newline.
	struct {
		const char *in, *want;
	} cases[] = {
		{"/[/]/", "[/]"},
		{"/a[]/", "a[]"},
		{"/[]/]/", "[]/]"},
		{"/[^]/]/", "[^]/]"},
		{"/[[:alpha:]/]/", "[[:alpha:]/]"},
		{"/a\\/b/", "a\\/b"},
		{"/ab\\\ncd/", "abcd"},
	};
	for (auto &c : cases) {
		auto v = scan_text(c.in, 0, true);
		const Tok *r = find(v, TK_REGEXP);
		ASSERT_NE(r, nullptr) << c.in;
		EXPECT_EQ(text(r), c.want) << c.in;
		EXPECT_EQ(errcount, 0) << c.in;
	}
}

// The text read so far still comes back as a TK_REGEXP, so scanning goes on after the one error.
// The newline is not swallowed and gives its own token.
TEST(Scanner, UnterminatedRegexpStopsAtTheNewline)
{
	auto v = scan_text("/ab\nx", 0, true);
	std::vector<int> want = {'/', TK_REGEXP, TK_NEWLINE, TK_NAME, TK_NEWLINE, TK_EOF};
	ASSERT_EQ(tokens(v), want);
	EXPECT_EQ(text(&v[1]), "ab");
	EXPECT_EQ(errcount, 1);
}

TEST(Scanner, Numbers)
{
	// integral is the expected state of NUMINT. A leading 0 means octal only if the digits allow
	// it: 011 is 8 + 1 = 9, but 018 stays 18. 0X1fe2 is 4096 + 3840 + 224 + 2 = 8162. 3000000000
	// is whole but above 2147483647, and is not flagged. In "12x" the x yields no token of its
	// own.
	struct {
		const char *in;
		double value;
		bool integral;
	} cases[] = {
		{"1e5", 1e5, true}, {"0x1F", 31, true}, {"011", 9, true}, {"018", 18, true},
		{"12x", 12, true}, {".5", 0.5, false}, {"1.5e-1", 0.15, false}, {"0X1fe2", 8162, true},
		{"3000000000", 3e9, false}, {"1.", 1, true},
	};
	for (auto &c : cases) {
		auto v = scan_text(c.in);
		// The size must be exactly 3 (number, newline, end), which proves that no part of the
		// input was split off into another token.
		ASSERT_EQ(v.size(), 3u) << c.in;
		ASSERT_EQ(v[0].token, TK_NUMBER) << c.in;
		EXPECT_EQ(v[0].rec->opcode, Op_push_i);
		EXPECT_DOUBLE_EQ(num(&v[0]), c.value) << c.in;
		EXPECT_EQ((memory(v[0].rec)->flags & NUMINT) != 0, c.integral) << c.in;
	}
}

// An 'e' without digits after it is handed back and scanned again as a name. In "1e+x" two
// characters go back, the 'e' and the '+', and the value stays 1.
TEST(Scanner, ExponentNeedsADigit)
{
	auto v = scan_text("1e x");
	std::vector<int> want = {TK_NUMBER, TK_NAME, TK_NAME, TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);

	v = scan_text("1e+x");
	want = {TK_NUMBER, TK_NAME, '+', TK_NAME, TK_NEWLINE, TK_EOF};
	ASSERT_EQ(tokens(v), want);
	EXPECT_EQ(num(&v[0]), 1);
	EXPECT_EQ(text(&v[1]), "e");
}

// Without hexadecimal, "0x1F" falls apart into the number 0 and the name x1F, and 011 keeps its
// decimal value 11.
TEST(Scanner, TraditionalNumbersAreDecimal)
{
	auto v = scan_text("0x1F 011", MODE_TRADITIONAL);
	std::vector<int> want = {TK_NUMBER, TK_NAME, TK_NUMBER, TK_NEWLINE, TK_EOF};
	ASSERT_EQ(tokens(v), want);
	EXPECT_EQ(num(&v[0]), 0);
	EXPECT_EQ(text(&v[1]), "x1F");
	EXPECT_EQ(num(&v[2]), 11);
}

TEST(Scanner, Strings)
{
	// Three rules in one text: a backslash-newline inside a string vanishes but still counts as a
	// line, a '_' directly before a quote marks the string INTLSTR and gives no token, and after
	// '$' the same '_' is a plain variable name.
	auto v = scan_text("\"a\\tb\" \"x\\\ny\" _\"hi\" $_\"z\"");
	std::vector<int> want = {TK_STRING, TK_STRING, TK_STRING, '$', TK_NAME, TK_STRING, TK_NEWLINE, TK_EOF};
	ASSERT_EQ(tokens(v), want);
	EXPECT_EQ(str(&v[0]), "a\tb");
	EXPECT_EQ(str(&v[1]), "xy");
	EXPECT_EQ(v[1].line, 2);
	EXPECT_EQ(str(&v[2]), "hi");
	EXPECT_NE(memory(v[2].rec)->flags & INTLSTR, 0u);
	EXPECT_EQ(memory(v[0].rec)->flags & INTLSTR, 0u);
	EXPECT_EQ(text(&v[4]), "_");
	EXPECT_EQ(str(&v[5]), "z");
}

// The unfinished string yields no TK_STRING and the rest of the text is dropped: y is never seen,
// and TK_EOF comes without the usual TK_NEWLINE before it.
TEST(Scanner, UnterminatedStringEndsTheSource)
{
	auto v = scan_text("x = \"abc\ny");
	std::vector<int> want = {TK_NAME, TK_ASSIGN, TK_EOF};
	EXPECT_EQ(tokens(v), want);
	EXPECT_EQ(errcount, 1);
}

TEST(Scanner, Operators)
{
	auto v = scan_text("a += b -= c *= d %= e ^= f **= g ** h ++ -- != !~ <= == >= ~ && || ! ^ %");
	std::vector<int> want = {TK_NAME, TK_ASSIGN_OP, TK_NAME, TK_ASSIGN_OP, TK_NAME, TK_ASSIGN_OP,
				 TK_NAME, TK_ASSIGN_OP, TK_NAME, TK_ASSIGN_OP, TK_NAME, TK_ASSIGN_OP,
				 TK_NAME, '^', TK_NAME, TK_INCREMENT, TK_DECREMENT, TK_RELOP, TK_MATCH_OP,
				 TK_RELOP, TK_RELOP, TK_RELOP, TK_MATCH_OP, TK_AND, TK_OR, '!', '^', '%',
				 TK_NEWLINE, TK_EOF};
	ASSERT_EQ(tokens(v), want);
	int ops[] = {Op_assign_plus, Op_assign_minus, Op_assign_times, Op_assign_mod, Op_assign_exp,
		     Op_assign_exp};
	// Names and assignment operators alternate from index 0, so the six operators sit at 1, 3, 5,
	// 7, 9 and 11. The last two, ^= and **=, share Op_assign_exp, just as ** is reported as '^'.
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(v[1 + 2 * i].rec->opcode, ops[i]);
	EXPECT_EQ(v[13].rec->opcode, Op_exp);
	EXPECT_EQ(v[17].rec->opcode, Op_notequal);
	EXPECT_EQ(v[18].rec->opcode, Op_nomatch);
	EXPECT_EQ(v[22].rec->opcode, Op_match);

	v = scan_text("a ** b", MODE_POSIX | MODE_TRADITIONAL);
	want = {TK_NAME, '*', '*', TK_NAME, TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);
}

TEST(Scanner, RedirectionsDependOnPrintAndParentheses)
{
	// The ';' after each print clears in_print in scan(), so the same characters change meaning
	// along the line: '>' redirects, then compares inside parentheses, then compares outside
	// print; '|' is an output pipe after print and an input pipe elsewhere.
	auto v = scan_text("print a > b; print (a > b); x > y; print a >> b; print a | c; c | getline; c |& getline");
	const Tok *r = find(v, TK_OUTPUT_REDIRECT, 0);
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(redir_type(r->rec), redirect_output);
	EXPECT_EQ(find(v, '>', 0)->rec->opcode, Op_greater);	/* in parentheses */
	EXPECT_NE(find(v, '>', 1), nullptr);			/* outside print */
	EXPECT_EQ(redir_type(find(v, TK_OUTPUT_REDIRECT, 1)->rec), redirect_append);
	EXPECT_EQ(redir_type(find(v, TK_OUTPUT_REDIRECT, 2)->rec), redirect_pipe);
	EXPECT_EQ(redir_type(find(v, TK_INPUT_PIPE, 0)->rec), redirect_pipein);
	EXPECT_EQ(redir_type(find(v, TK_INPUT_PIPE, 1)->rec), redirect_twoway);

	// The traditional dialect has no two-way pipe, so "|&" is read as '|' followed by a separate
	// '&'.
	v = scan_text("c |& getline", MODE_TRADITIONAL);
	std::vector<int> want = {TK_NAME, TK_INPUT_PIPE, '&', TK_GETLINE, TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);
}

TEST(Scanner, NamesCallsAndKeywords)
{
	// A name is a TK_CALL_NAME only when '(' follows without a blank. "include" is a keyword only
	// after '@', so the first one is an ordinary name.
	auto v = scan_text("f(x) f (x) length substr( func include @include");
	std::vector<int> want = {TK_CALL_NAME, '(', TK_NAME, ')', TK_NAME, '(', TK_NAME, ')', TK_LENGTH,
				 TK_BUILTIN, '(', TK_FUNCTION, TK_NAME, '@', TK_INCLUDE, TK_NEWLINE, TK_EOF};
	ASSERT_EQ(tokens(v), want);
	EXPECT_EQ(text(&v[0]), "f");
	// For built-ins operand1.dl holds the index of the keyword's row in tokentab, the same number
	// check_special() returns.
	EXPECT_EQ(v[8].rec->operand1.dl, check_special("length"));
	EXPECT_EQ(v[9].rec->opcode, Op_builtin);
	EXPECT_EQ(v[9].rec->operand1.dl, check_special("substr"));
	EXPECT_EQ(text(&v[12]), "include");
	EXPECT_TRUE(want_source);

	v = scan_text("func switch BEGINFILE", MODE_POSIX | MODE_TRADITIONAL);
	want = {TK_NAME, TK_NAME, TK_NAME, TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);
}

TEST(Scanner, LoopKeywordsRaiseBreakAndContinue)
{
	int b = break_allowed, c = continue_allowed;
	auto v = scan_text("while do for switch");
	// All four words permit break, but switch does not permit continue, hence 4 and 3.
	EXPECT_EQ(break_allowed - b, 4);
	EXPECT_EQ(continue_allowed - c, 3);
	EXPECT_EQ(v[0].rec, nullptr);	/* records only under pretty-printing */
	// The scanner only raises these counters. No grammar runs here to lower them, so they are put
	// back by hand, again after the second scan.
	break_allowed = b;
	continue_allowed = c;

	v = scan_text("while case BEGIN", MODE_PRETTY_PRINT);
	ASSERT_NE(v[0].rec, nullptr);
	EXPECT_EQ(v[0].rec->opcode, Op_K_while);
	EXPECT_EQ(v[1].rec->opcode, Op_K_case);
	EXPECT_EQ(v[2].rec->opcode, Op_rule);
	break_allowed = b;
	continue_allowed = c;
}

TEST(Scanner, NewlinesThatDoNotEndStatements)
{
	auto v = scan_text("a &&\n# c\n b ||\n c ?\n d :\n e \\\n f");
	std::vector<int> want = {TK_NAME, TK_AND, TK_NAME, TK_OR, TK_NAME, '?', TK_NAME, ':', TK_NAME,
				 TK_NAME, TK_NEWLINE, TK_EOF};
	ASSERT_EQ(tokens(v), want);
	EXPECT_EQ(v[9].line, 7);

	/* in POSIX mode only && and || skip newlines */
	v = scan_text("c ?\n d", MODE_POSIX | MODE_TRADITIONAL);
	want = {TK_NAME, '?', TK_NEWLINE, TK_NAME, TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);
}

TEST(Scanner, CommentsAndLineEnds)
{
	auto v = scan_text("x # note\ny # last");
	std::vector<int> want = {TK_NAME, TK_NEWLINE, TK_NAME, TK_NEWLINE, TK_EOF};
	ASSERT_EQ(tokens(v), want);
	EXPECT_EQ(v.back().line, 2);

	v = scan_text("x\r\n");	/* a carriage return is blank */
	want = {TK_NAME, TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);

	// A backslash not followed by a line end is an error that stops the source: y is lost and no
	// TK_NEWLINE is supplied. An unknown character, below, has the same effect, so want is reused.
	v = scan_text("x \\ y");
	want = {TK_NAME, TK_EOF};
	EXPECT_EQ(tokens(v), want);
	EXPECT_EQ(errcount, 1);

	v = scan_text("x ` y");
	EXPECT_EQ(tokens(v), want);
	EXPECT_EQ(errcount, 1);
}

TEST(Scanner, DotAlone)
{
	auto v = scan_text("a . b");
	std::vector<int> want = {TK_NAME, '.', TK_NAME, TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);
}

// Even an empty source gives a TK_NEWLINE before TK_EOF, so the grammar need not treat it
// specially.
TEST(Scanner, EmptyText)
{
	auto v = scan_text("");
	std::vector<int> want = {TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);
}

TEST(Sources, LongLineThroughASmallBuffer)
{
	// The string is far longer than the 128 bytes asked for in AWKBUFSIZE, so one token must
	// survive many refills. END then checks that line counting still works, and the final newline
	// must not push the count to 3.
	std::string prog = "BEGIN { s = \"" + std::string(5000, 'x') + "\" }\nEND { t = 1 }\n";
	std::string path = temp_file("long.awk", prog);
	auto v = scan({{SOURCE_FILE, path}});
	const Tok *s = find(v, TK_STRING);
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(str(s), std::string(5000, 'x'));
	ASSERT_NE(find(v, TK_END), nullptr);
	EXPECT_EQ(find(v, TK_END)->line, 2);
	EXPECT_EQ(v.back().token, TK_EOF);
	EXPECT_EQ(v.back().line, 2);
}

TEST(Sources, FileWithoutFinalNewline)
{
	std::string path = temp_file("noeol.awk", "x = 1");
	auto v = scan({{SOURCE_FILE, path}});
	std::vector<int> want = {TK_NAME, TK_ASSIGN, TK_NUMBER, TK_NEWLINE, TK_EOF};
	EXPECT_EQ(tokens(v), want);
}

TEST(Sources, IncludeSuspendsTheIncluder)
{
	std::string sub = temp_file("sub.awk", "s1\ns2\n");
	std::string main = temp_file("main.awk", "m1\n@include \"" + sub + "\"\nm3\n");
	auto v = scan({{SOURCE_FILE, main}, {SOURCE_TEXT, "t1"}});
	std::vector<std::string> names;
	std::vector<int> lines;
	for (const Tok &k : v)
		if (k.token == TK_NAME) {
			names.push_back(text(&k));
			lines.push_back(k.line);
		}
	std::vector<std::string> want = {"m1", "s1", "s2", "m3", "t1"};
	EXPECT_EQ(names, want);
	std::vector<int> want_lines = {1, 1, 2, 3, 1};
	EXPECT_EQ(lines, want_lines);
	EXPECT_EQ(errcount, 0);
}

// The second @include must still succeed, since scan() expects 0 from include_source(), but it
// adds no source. Reading the file twice would give a count of 3.
TEST(Sources, IncludedTwiceIsReadOnce)
{
	std::string lib = temp_file("lib.awk", "l\n");
	std::string main = temp_file("twice.awk", "@include \"" + lib + "\"\n@include \"" + lib + "\"\nm\n");
	auto v = scan({{SOURCE_FILE, main}});
	int count = 0;
	for (const Tok &k : v)
		if (k.token == TK_NAME)
			count++;
	EXPECT_EQ(count, 2);	/* l once, then m */
}

TEST(Sources, SourceNameMayHoldAQuote)
{
	follow_includes = false;
	auto v = scan_text("@include \"a\\\"b\"");
	// Switched back before the first ASSERT, which leaves the test on failure and would otherwise
	// keep includes off for later tests.
	follow_includes = true;
	ASSERT_GE(v.size(), 3u);
	EXPECT_EQ(v[2].token, TK_SOURCE_NAME);
	EXPECT_EQ(text(&v[2]), "a\"b");
}

TEST(Keywords, TableIsSortedAndFindsEveryRow)
{
	for (int i = 0; i < NUM_TOKENTAB; i++) {
		// Comparing neighbours with a strict less-than also rules out duplicate names. The order
		// is that of strcmp(), so capitals come before small letters.
		if (i > 0) {
			EXPECT_LT(std::strcmp(tokentab[i - 1].name, tokentab[i].name), 0);
		}
		EXPECT_EQ(check_special(tokentab[i].name), i) << tokentab[i].name;
	}
	EXPECT_EQ(check_special("Print"), -1);
	EXPECT_EQ(check_special("goto"), -1);
	EXPECT_EQ(check_special(""), -1);
}

// check_special() consults do_flags on every call, so a word can be in the table and yet not be
// found. The count must be changed when a word hidden in traditional mode is added or removed.
// func is hidden only once MODE_POSIX is added.
TEST(Keywords, DialectsHideWords)
{
	int hidden = 0;
	do_flags = MODE_TRADITIONAL;
	for (int i = 0; i < NUM_TOKENTAB; i++)
		if (check_special(tokentab[i].name) < 0)
			hidden++;
	EXPECT_EQ(hidden, 26);
	EXPECT_GE(check_special("function"), 0);
	EXPECT_GE(check_special("func"), 0);
	do_flags = MODE_TRADITIONAL | MODE_POSIX;
	EXPECT_EQ(check_special("func"), -1);
	EXPECT_GE(check_special("function"), 0);
	do_flags = 0;
}

TEST(Keywords, HandlersAndArgumentCounts)
{
	// builtin_handlers runs parallel to tokentab, so one index from check_special() serves both.
	// sub has no handler and is told apart by its opcode instead. getfname() goes the other way,
	// from handler to name.
	connect_builtins();
	int len = check_special("length");
	ASSERT_GE(len, 0);
	EXPECT_EQ(builtin_handlers[len], do_length);
	EXPECT_STREQ(getfname(do_length), "length");
	EXPECT_STREQ(getfname(do_sprintf), "sprintf");
	EXPECT_EQ(getfname(nullptr), nullptr);
	EXPECT_EQ(tokentab[len].flags & KW_ARGCOUNT_MASK, 0x3u);
	int sub = check_special("sub");
	EXPECT_EQ(builtin_handlers[sub], nullptr);
	EXPECT_EQ(tokentab[sub].opcode, Op_sub_builtin);
	EXPECT_EQ(tokentab[check_special("substr")].flags & KW_ARGCOUNT_MASK, 0xCu);
	EXPECT_EQ(tokentab[check_special("sprintf")].flags & KW_ARGCOUNT_MASK, 0u);
	EXPECT_NE(tokentab[check_special("do")].flags & KW_ALLOWS_CONTINUE, 0u);
	EXPECT_EQ(tokentab[check_special("switch")].flags & KW_ALLOWS_CONTINUE, 0u);
}

TEST(Scanner, MultibyteTextIsKeptWhole)
{
	if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr && std::setlocale(LC_CTYPE, "C.utf8") == nullptr)
		GTEST_SKIP() << "no UTF-8 locale";
	int save = vesk_mb_cur_max;
	// The scanner works from this copy of MB_CUR_MAX, so it must be refreshed after setlocale()
	// and put back at the end with the locale.
	vesk_mb_cur_max = static_cast<int>(MB_CUR_MAX);

	std::string s;
	// Each round adds 2 + 3 = 5 bytes, 1000 in all. 128 is not a multiple of 5, so refills can
	// fall in the middle of a character, which must still come out whole.
	for (int i = 0; i < 200; i++)
		s += "\xc3\xbc\xe2\x82\xac";	/* u-umlaut, euro sign */
	std::string path = temp_file("mb.awk", "x = \"" + s + "\"\n/" + s + "[/]/\n");
	auto v = scan({{SOURCE_FILE, path}}, 0, true);
	const Tok *t = find(v, TK_STRING);
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(str(t), s);
	t = find(v, TK_REGEXP);
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(text(t), s + "[/]");
	EXPECT_EQ(errcount, 0);

	vesk_mb_cur_max = save;
	std::setlocale(LC_CTYPE, "C");
}
