// The option scanner: orderings, clusters, arguments, abbreviations, -W,
// and its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/getopt.h"

namespace {

using vesk::optind;
using vesk::opterr;
using vesk::optopt;
using vesk::optarg;
using vesk::LongOption;
using vesk::GetoptState;
using vesk::getopt_long;
using vesk::_getopt_long_r;
using vesk::no_argument;
using vesk::required_argument;
using vesk::optional_argument;

// Feeds made-up command lines to getopt_long one call at a time and checks each returned code
// together with the globals optind, optarg and optopt. Args supplies the argv and next() makes one
// call with the shared option table. The scan position is kept between calls, so a test that turns
// to a second argv must first set optind to 0. Messages are off unless a test sets opterr to 1 and
// captures stderr.
int nostalgia_flag;
int version_flag;

// With a null third field the scanner returns the fourth; otherwise it stores the fourth through
// the pointer and returns 0. The all-null entry ends the table.
const LongOption table[] = {
	{ "traditional", no_argument, nullptr, 'c' },
	{ "lint", optional_argument, nullptr, 'L' },
	{ "lint-old", no_argument, nullptr, 't' },
	{ "posix", no_argument, nullptr, 'P' },
	{ "nostalgia", no_argument, &nostalgia_flag, 1 },
	{ "pretty-print", optional_argument, nullptr, 'o' },
	{ "profile", optional_argument, nullptr, 'p' },
	{ "file", required_argument, nullptr, 'f' },
	{ "version", no_argument, &version_flag, 'V' },
	{ "help", no_argument, nullptr, 'h' },
	{ nullptr, 0, nullptr, 0 },
};

// The leading + stops the scan at the first operand. One colon means a required argument, two an
// optional one that must be attached, and W; makes -W name behave like --name.
const char opts[] = "+F:f:v:W;bcCd::D::e:E:ghi:l:L:nNo::Op::MPrStVY";

/* A writable argv that outlives the scan. */
struct Args {
	std::vector<std::string> store;
	std::vector<char *> ptrs;
	explicit Args(std::initializer_list<const char *> list)
	{
		for (const char *s : list)
			store.emplace_back(s);
		// Pointers are taken only once store is complete, because growing it can move the strings.
		// An Args must not be copied either: the copy's ptrs would point into the original.
		for (auto &s : store)
			ptrs.push_back(s.data());
		ptrs.push_back(nullptr);
	}
	int argc() const { return (int) store.size(); }
	char **argv() { return ptrs.data(); }
};

struct Scan : ::testing::Test {
	void SetUp() override
	{
		optind = 0;	/* restart */
		opterr = 0;
		optopt = 0;
		nostalgia_flag = 0;
		version_flag = 0;
	}
	int next(Args &a, const char *o = opts)
	{
		return getopt_long(a.argc(), a.argv(), o, table, nullptr);
	}
};

TEST_F(Scan, StopsAtFirstOperandInRequireOrder)
{
	Args a{ "prog", "a", "-b" };
	EXPECT_EQ(next(a), -1);
	EXPECT_EQ(optind, 1);
}

TEST_F(Scan, DoubleDashIsConsumed)
{
	Args a{ "prog", "--", "-b" };
	EXPECT_EQ(next(a), -1);
	EXPECT_EQ(optind, 2);
}

TEST_F(Scan, LoneDashIsAnOperand)
{
	Args a{ "prog", "-", "x" };
	EXPECT_EQ(next(a), -1);
	EXPECT_EQ(optind, 1);
}

TEST_F(Scan, ClusterAdvancesAfterLastLetter)
{
	Args a{ "prog", "-bcP", "x" };
	EXPECT_EQ(next(a), 'b');
	// optind stays on the cluster's word until its last letter is taken.
	EXPECT_EQ(optind, 1);
	EXPECT_EQ(next(a), 'c');
	EXPECT_EQ(optind, 1);
	EXPECT_EQ(next(a), 'P');
	EXPECT_EQ(optind, 2);
	EXPECT_EQ(next(a), -1);
}

TEST_F(Scan, LongNamesAndAbbreviations)
{
	Args a{ "prog", "--posix", "--pos", "--lint", "--he" };
	EXPECT_EQ(next(a), 'P');
	EXPECT_EQ(next(a), 'P');
	EXPECT_EQ(next(a), 'L');	/* exact although lint-old also matches */
	EXPECT_EQ(optarg, nullptr);
	EXPECT_EQ(next(a), 'h');
	EXPECT_EQ(next(a), -1);
	EXPECT_EQ(optind, 5);
}

TEST_F(Scan, AmbiguousAbbreviation)
{
	Args a{ "prog", "--li", "x" };
	// --li fits both lint and lint-old. The word is used up, but no option was chosen, so optopt
	// is 0.
	EXPECT_EQ(next(a), '?');
	EXPECT_EQ(optopt, 0);
	EXPECT_EQ(optind, 2);
}

TEST_F(Scan, AmbiguityMessageListsCandidates)
{
	opterr = 1;
	Args a{ "prog", "--p" };
	testing::internal::CaptureStderr();
	EXPECT_EQ(next(a), '?');
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		  "prog: option '--p' is ambiguous; possibilities: '--posix' '--pretty-print' '--profile'\n");
}

TEST_F(Scan, OptionalArgumentOnlyAttached)
{
	Args a{ "prog", "-ofile", "-o", "file" };
	EXPECT_EQ(next(a), 'o');
	EXPECT_STREQ(optarg, "file");
	EXPECT_EQ(next(a), 'o');
	EXPECT_EQ(optarg, nullptr);
	EXPECT_EQ(next(a), -1);
	// The separate "file" is left as an operand at index 3.
	EXPECT_EQ(optind, 3);
}

TEST_F(Scan, RequiredArgumentAttachedOrNext)
{
	Args a{ "prog", "-fone", "-f", "two", "--file=three", "--file", "four" };
	const char *want[] = { "one", "two", "three", "four" };
	for (const char *w : want) {
		EXPECT_EQ(next(a), 'f');
		EXPECT_STREQ(optarg, w);
	}
	EXPECT_EQ(next(a), -1);
}

TEST_F(Scan, MissingRequiredArgument)
{
	Args a{ "prog", "--file" };
	EXPECT_EQ(next(a), '?');
	EXPECT_EQ(optopt, 'f');

	// Starts over for b; otherwise the scan would continue from its position in a. The letter L
	// requires an argument, though the long name lint takes an optional one.
	optind = 0;
	Args b{ "prog", "-L" };
	EXPECT_EQ(next(b), '?');
	EXPECT_EQ(optopt, 'L');
	EXPECT_EQ(optind, 2);
}

TEST_F(Scan, MissingArgumentWithColonOptionString)
{
	Args a{ "prog", "-f" };
	// A colon after the + makes a missing argument return ':' instead of '?'.
	EXPECT_EQ(next(a, "+:f:"), ':');
	EXPECT_EQ(optopt, 'f');
}

TEST_F(Scan, InvalidLetter)
{
	opterr = 1;
	Args a{ "prog", "-x" };
	testing::internal::CaptureStderr();
	EXPECT_EQ(next(a), '?');
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: invalid option -- 'x'\n");
	EXPECT_EQ(optopt, 'x');
}

TEST_F(Scan, UnrecognizedLongOption)
{
	opterr = 1;
	Args a{ "prog", "--include=lib.awk" };
	testing::internal::CaptureStderr();
	EXPECT_EQ(next(a), '?');
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		  "prog: unrecognized option '--include=lib.awk'\n");
	EXPECT_EQ(optopt, 0);
	EXPECT_EQ(optind, 2);
}

TEST_F(Scan, ArgumentToOptionWithoutOne)
{
	opterr = 1;
	Args a{ "prog", "--posix=1", "--nostalgia=1" };
	testing::internal::CaptureStderr();
	EXPECT_EQ(next(a), '?');
	EXPECT_EQ(optopt, 'P');
	EXPECT_EQ(next(a), '?');
	// optopt gets the entry's fourth field, here 1, and the flag variable is not set.
	EXPECT_EQ(optopt, 1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		  "prog: option '--posix' doesn't allow an argument\n"
		  "prog: option '--nostalgia' doesn't allow an argument\n");
	EXPECT_EQ(nostalgia_flag, 0);
}

TEST_F(Scan, FlagOptionStoresValue)
{
	Args a{ "prog", "--nostalgia", "--version" };
	EXPECT_EQ(next(a), 0);
	EXPECT_EQ(nostalgia_flag, 1);
	EXPECT_EQ(next(a), 0);
	EXPECT_EQ(version_flag, 'V');
}

TEST_F(Scan, WAsLongOption)
{
	Args a{ "prog", "-W", "posix", "-Wposix", "-W", "nostalgia", "-Wlint=fatal" };
	EXPECT_EQ(next(a), 'P');
	EXPECT_EQ(next(a), 'P');
	EXPECT_EQ(next(a), 0);
	EXPECT_EQ(nostalgia_flag, 1);
	EXPECT_EQ(next(a), 'L');
	EXPECT_STREQ(optarg, "fatal");
	EXPECT_EQ(next(a), -1);
	// With prog counted, the words add up to 1 + 2 + 1 + 2 + 1 = 7: -W posix takes two, -Wposix
	// one.
	EXPECT_EQ(optind, 7);
}

TEST_F(Scan, WWithUnknownName)
{
	Args a{ "prog", "-W", "foo", "-c" };
	// An unknown name is not reported as an error: 'W' itself comes back, with the name in optarg.
	EXPECT_EQ(next(a), 'W');
	EXPECT_STREQ(optarg, "foo");
	EXPECT_EQ(next(a), 'c');
	EXPECT_EQ(next(a), -1);
}

TEST_F(Scan, OptopptKeepsLastError)
{
	Args a{ "prog", "-x", "-c" };
	EXPECT_EQ(next(a), '?');
	// The scanner keeps its own copy and writes it back on the next call, so this zero does not
	// last.
	optopt = 0;
	EXPECT_EQ(next(a), 'c');
	EXPECT_EQ(optopt, 'x');	/* only errors change it */
}

TEST_F(Scan, PermuteMovesOperandsBehind)
{
	Args a{ "prog", "a", "-b", "c", "-f", "x", "d" };
	EXPECT_EQ(next(a, "bf:"), 'b');
	EXPECT_EQ(next(a, "bf:"), 'f');
	EXPECT_STREQ(optarg, "x");
	EXPECT_EQ(next(a, "bf:"), -1);
	// Without a leading + the operands a, c and d move behind the three option words in their old
	// order, so optind is 1 + 3 = 4.
	EXPECT_EQ(optind, 4);
	char **v = a.argv();
	EXPECT_STREQ(v[1], "-b");
	EXPECT_STREQ(v[2], "-f");
	EXPECT_STREQ(v[3], "x");
	EXPECT_STREQ(v[4], "a");
	EXPECT_STREQ(v[5], "c");
	EXPECT_STREQ(v[6], "d");
}

TEST_F(Scan, ReturnInOrderGivesOperandsAsOne)
{
	Args a{ "prog", "a", "-b" };
	// A leading - returns each operand as if it were the argument of an option with code 1.
	EXPECT_EQ(next(a, "-b"), 1);
	EXPECT_STREQ(optarg, "a");
	EXPECT_EQ(next(a, "-b"), 'b');
	EXPECT_EQ(next(a, "-b"), -1);
}

TEST_F(Scan, ReentrantStateIsSeparate)
{
	GetoptState st{};
	// Index 1 is the first word after the program name; position and results are kept in st from
	// here on.
	st.optind = 1;
	Args a{ "prog", "-c", "x" };
	EXPECT_EQ(_getopt_long_r(a.argc(), a.argv(), opts, table, nullptr, &st), 'c');
	EXPECT_EQ(_getopt_long_r(a.argc(), a.argv(), opts, table, nullptr, &st), -1);
	EXPECT_EQ(st.optind, 2);
	EXPECT_EQ(optind, 0);	/* the globals are untouched */
}

} // namespace
