// The printf engine's grouping flag, which needs a locale with a thousands
// separator; the test installs the numeric conventions by hand.
#include <gtest/gtest.h>

#include <string>

#include "awk.h"
#include "interp/interp.h"
#include "frontend/frontend.h"

using namespace vesk;

namespace {

// Checks the ' flag by formatting one number through format_tree under hand-set locale data. fmt
// passes the format as the first argument and the number as the second, then copies the text out
// before the nodes are released.
std::string fmt(const char *format, double value)
{
	Node *args[2];
	args[0] = make_string(format, std::strlen(format));
	args[1] = make_number(value);
	Node *r = format_tree(format, std::strlen(format), args, 2);
	std::string s(r->stptr, r->stlength);
	unref(r);
	unref(args[0]);
	unref(args[1]);
	return s;
}

struct Grouping : testing::Test {
	struct lconv saved;
	void SetUp() override { saved = loc; }
	void TearDown() override { loc = saved; }
	// Only the pointers are stored, so both strings must outlive the test; literals do.
	void use(const char *sep, const char *grouping)
	{
		loc.thousands_sep = const_cast<char *>(sep);
		loc.grouping = const_cast<char *>(grouping);
	}
};

TEST_F(Grouping, ThreeDigitGroups)
{
	use(",", "\3");
	EXPECT_EQ(fmt("%'d", 1234567), "1,234,567");
	EXPECT_EQ(fmt("%'d", -1234567), "-1,234,567");
	EXPECT_EQ(fmt("%'d", 123), "123");
	EXPECT_EQ(fmt("%'u", 1000), "1,000");
	// Separators count towards the width: nine characters need one blank to fill ten.
	EXPECT_EQ(fmt("%'10d|", 1234567), " 1,234,567|");
}

TEST_F(Grouping, LaterGroupSizesAndStop)
{
	// The last size repeats: 789, then 56, 34 and 12.
	use(".", "\3\2");
	EXPECT_EQ(fmt("%'d", 123456789), "12.34.56.789");
	// The \177 ends grouping, so the remaining digits stay together.
	use(".", "\3\177");
	EXPECT_EQ(fmt("%'d", 123456789), "123456.789");
	use(".", "\0");
	EXPECT_EQ(fmt("%'d", 123456789), "123456789");
}

TEST_F(Grouping, OnlyDecimalIntegers)
{
	use(",", "\3");
	EXPECT_EQ(fmt("%'x", 1234567), "12d687");
	EXPECT_EQ(fmt("%'o", 1234567), "4553207");
}

TEST_F(Grouping, NoSeparatorNoEffect)
{
	use("", "\3");
	EXPECT_EQ(fmt("%'d", 1234567), "1234567");
}

} // namespace
