// The regexp glue's choices that no program's output shows: which ASCII
// patterns search ASCII texts of a multibyte locale byte by byte.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "test_env.h"
#include "regex_test_names.h"
#include "regex/re.h"

using namespace vesk;

namespace {

/* whether the pattern gets the byte-by-byte form */
bool byte_form(const char *pattern)
{
	CompiledRegex *rp = make_regexp(pattern, std::strlen(pattern), false, true, true);
	bool r = re_reads_ascii_bytes(rp);
	refree(rp);
	return r;
}

} // namespace

TEST(ReGlue, BracesInBracketsAreNoCountedRepetition)
{
	test_env::init_for_parsing();
	if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr && std::setlocale(LC_CTYPE, "C.utf8") == nullptr)
		GTEST_SKIP() << "no UTF-8 locale";
	int save = vesk_mb_cur_max;
	vesk_mb_cur_max = static_cast<int>(MB_CUR_MAX);

	/* a JSON tokenizer's alternation, a "]" first in the set, a class */
	EXPECT_TRUE(byte_form("\"([^\"\\\\]|\\\\.)*\"|-?[0-9]+|[][{}:,]|[ \\t]+"));
	EXPECT_TRUE(byte_form("[]{]+|x"));
	EXPECT_TRUE(byte_form("[[:alpha:]{]+|x"));
	/* counted, or a bracket read two ways */
	EXPECT_FALSE(byte_form("a{2}|b"));
	EXPECT_FALSE(byte_form("[ab]{2}|c"));
	EXPECT_FALSE(byte_form("[a\\]{]|b"));
	EXPECT_FALSE(byte_form("[[:alpha:]{]{2}|x"));

	vesk_mb_cur_max = save;
	std::setlocale(LC_CTYPE, "C");
}
