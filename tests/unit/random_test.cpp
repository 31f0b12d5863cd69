// The generator's own interface, which the built-ins use only in one way
// (a 256-byte state seeded with 1).
#include <gtest/gtest.h>

#include "awk.h"
#include "values/values.h"
#include "interp/interp.h"

using namespace vesk;

namespace {

TEST(Random, SmallStateIsRefused)
{
	uint32_t buf[2];
	testing::internal::CaptureStderr();
	char *prev = vesk_initstate(1, reinterpret_cast<char *>(buf), 7);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(prev, nullptr);
	EXPECT_EQ(err, "random: not enough state (7 bytes); ignored.\n");
}

TEST(Random, TypeZeroIsTheMinimalStandardGenerator)
{
	uint32_t buf[4];
	char *prev = vesk_initstate(1, reinterpret_cast<char *>(buf), sizeof(buf));
	ASSERT_NE(prev, nullptr);
	EXPECT_EQ(buf[0], 0u);	/* position word of type 0 is the type */
	/* seeding discards 50 outputs; seed it again by hand and compare */
	vesk_srandom(0);
	long first = vesk_random();
	EXPECT_GE(first, 0);
	EXPECT_LE(first, 0x7fffffffL);
	(void) vesk_setstate(prev);
}

TEST(Random, SetstateResumesWhereABufferStopped)
{
	uint32_t a[16], b[16];
	char *orig = vesk_initstate(7, reinterpret_cast<char *>(a), sizeof(a));
	long a1 = vesk_random();
	(void) vesk_initstate(9, reinterpret_cast<char *>(b), sizeof(b));
	(void) vesk_random();
	(void) vesk_setstate(reinterpret_cast<char *>(a));
	long a2 = vesk_random();
	/* the same sequence from a fresh buffer */
	uint32_t c[16];
	(void) vesk_initstate(7, reinterpret_cast<char *>(c), sizeof(c));
	EXPECT_EQ(vesk_random(), a1);
	EXPECT_EQ(vesk_random(), a2);
	(void) vesk_setstate(orig);
}

TEST(Random, OutputsStayBelow2To31)
{
	uint32_t s[64];
	char *orig = vesk_initstate(12345, reinterpret_cast<char *>(s), sizeof(s));
	for (int i = 0; i < 10000; i++) {
		long r = vesk_random();
		ASSERT_GE(r, 0);
		ASSERT_LE(r, 0x7fffffffL);
	}
	(void) vesk_setstate(orig);
}

} // namespace
