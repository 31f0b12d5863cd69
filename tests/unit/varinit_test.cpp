// The special-variable table's answers: which names are special, which
// extensions may change, and which variable owns a hook.
#include <gtest/gtest.h>

#include "awk.h"
#include "values/values.h"
#include "interp/interp.h"
#include "frontend/frontend.h"
#include "io/io.h"
#include "startup/startup.h"

namespace {

// Asks the special-variable table about names and hook functions and checks its answers under
// different mode flags. The fixture connects the table before each test, then saves do_flags and
// clears it; TearDown puts the saved modes back for other suites.
struct Flags : ::testing::Test {
	int saved;
	void SetUp() override
	{
		vesk::connect_special_vars();	/* the table answers the queries */
		saved = vesk::do_flags;
		vesk::do_flags = 0;
	}
	void TearDown() override { vesk::do_flags = saved; }
};

TEST_F(Flags, StandardVariables)
{
	EXPECT_TRUE(vesk::is_std_var("NR"));
	EXPECT_TRUE(vesk::is_std_var("PROCINFO"));
	EXPECT_TRUE(vesk::is_std_var("ERRNO"));
	EXPECT_TRUE(vesk::is_std_var("SUBSEP"));
	EXPECT_FALSE(vesk::is_std_var("SYMTAB"));	/* not in the table */
	EXPECT_FALSE(vesk::is_std_var("nr"));
	EXPECT_FALSE(vesk::is_std_var("x"));
}

TEST_F(Flags, ExtendedVariablesInTraditionalAndPosixMode)
{
	// The extended names must vanish with the traditional bit alone and with POSIX mode added,
	// while ENVIRON and CONVFMT stay.
	for (int mode : { (int) vesk::MODE_TRADITIONAL, vesk::MODE_POSIX | vesk::MODE_TRADITIONAL }) {
		vesk::do_flags = mode;
		EXPECT_FALSE(vesk::is_std_var("PROCINFO"));
		EXPECT_FALSE(vesk::is_std_var("IGNORECASE"));
		EXPECT_FALSE(vesk::is_std_var("TEXTDOMAIN"));
		EXPECT_TRUE(vesk::is_std_var("NR"));
		EXPECT_TRUE(vesk::is_std_var("ENVIRON"));
		EXPECT_TRUE(vesk::is_std_var("CONVFMT"));
	}
}

TEST_F(Flags, OffLimitsToExtensions)
{
	EXPECT_TRUE(vesk::is_off_limits_var("NR"));
	EXPECT_TRUE(vesk::is_off_limits_var("ARGV"));
	EXPECT_TRUE(vesk::is_off_limits_var("ENVIRON"));
	// Being special does not make a variable off limits: PROCINFO is in the table, yet extensions
	// may change it.
	EXPECT_FALSE(vesk::is_off_limits_var("PROCINFO"));
	EXPECT_FALSE(vesk::is_off_limits_var("x"));
}

TEST_F(Flags, HookOwners)
{
	EXPECT_STREQ(vesk::get_spec_varname(vesk::set_FS), "FS");
	// Two different hooks lead back to NF. A null hook, or a function that no variable owns, gives
	// null.
	EXPECT_STREQ(vesk::get_spec_varname(vesk::update_NF), "NF");
	EXPECT_STREQ(vesk::get_spec_varname(vesk::set_NF), "NF");
	EXPECT_STREQ(vesk::get_spec_varname(vesk::update_FNR), "FNR");
	EXPECT_STREQ(vesk::get_spec_varname(vesk::set_SUBSEP), "SUBSEP");
	EXPECT_EQ(vesk::get_spec_varname(nullptr), nullptr);
	EXPECT_EQ(vesk::get_spec_varname(vesk::reset_record), nullptr);
}

} // namespace
