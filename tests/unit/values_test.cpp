// Values: making, sharing and releasing; number <-> string conversion;
// escape sequences; wide strings; diagnostics and the fatal exit.
#include "awk.h"
#include "test_env.h"
#include "values/values.h"
#include "interp/interp.h"
#include "frontend/frontend.h"
#include "io/io.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using namespace vesk;

namespace {

// Builds values by hand or with make_string and make_number, puts them through conversion, copying
// and decoding, and reads back flags, text and reference counts. The fixture makes the
// process-wide values once and, before each test, clears the mode flags and the source and input
// positions that diagnostics print. The conversion format, the locale and the warn-once state
// outlive a test, so a test that changes CONVFMT or the locale puts it back at its end. The death
// tests belong to a suite without the fixture and call values_env themselves.
class Values : public ::testing::Test {
protected:
	void SetUp() override
	{
		test_env::values_env();
		do_flags = 0;
		sourceline = 0;
		source = nullptr;
		FNR = 0;
	}
	// This runs even when an ASSERT has ended the test early, so lint or POSIX mode does not leak
	// into the suites that follow.
	void TearDown() override { do_flags = 0; }
};

std::string text(const Node *n)
{
	return std::string(n->stptr, n->stlength);
}

Node *input_value(const char *s)
{
	/* text read as input: it may turn out numeric */
	Node *n = make_string(s, std::strlen(s));
	// Without this flag text that looks numeric still converts but stays a string; the two "7"
	// rows of ForceNumberTable differ in just this.
	n->flags |= MAYBE_NUM;
	return n;
}

// Selects a format by its place in fmt_list and points CONVFMT at the list's own copy of the text,
// so f can be released. Index and text have to change together, because a converted value records
// the index in stfmt. The setting lasts beyond the test, so callers finish by setting "%.6g"
// again.
void set_convfmt(const char *fmt)
{
	Node *f = make_string(fmt, std::strlen(fmt));
	CONVFMTidx = fmt_index(f);
	CONVFMT = fmt_list[CONVFMTidx].text;
	unref(f);
}

/* ------------------------------------------------------------------ */

TEST_F(Values, EmptyStringHasItsOwnNul)
{
	Node *n = make_str_node("", 0, 0);
	ASSERT_NE(n->stptr, nullptr);
	EXPECT_EQ(n->stptr[0], '\0');
	EXPECT_EQ(n->stlength, 0u);
	EXPECT_EQ(n->flags, static_cast<uint32_t>(MALLOC | STRING | STRCUR));
	EXPECT_EQ(n->refcount, 1);
	// An stfmt of -1 says that no conversion format took part in making the text.
	EXPECT_EQ(n->stfmt, -1);
	unref(n);
}

TEST_F(Values, SharingAndRelease)
{
	Node *n = make_string("abc", 3);
	// A counted node is shared, not copied: dupnode returns the same pointer and raises the count
	// from 1 to 2. Each holder then releases once, here DEREF for one share and unref for the
	// last.
	Node *m = dupnode(n);
	EXPECT_EQ(m, n);
	EXPECT_EQ(n->refcount, 2);
	DEREF(n);
	EXPECT_EQ(n->refcount, 1);
	unref(nullptr);	/* does nothing */
	unref(n);

	Node *x = make_number(4.5);
	// NUMCUR says that num is valid and NUMBER that the value is a number; with no STRCUR there is
	// no text yet, hence the null stptr.
	EXPECT_EQ(x->flags, static_cast<uint32_t>(MALLOC | NUMCUR | NUMBER));
	EXPECT_EQ(x->stptr, nullptr);
	EXPECT_EQ(x->num, 4.5);
	unref(x);
}

TEST_F(Values, CopyOfUnsharedNodeIsPrivate)
{
	/* a field-like node: not reference counted, text owned elsewhere */
	char buf[] = "field text";
	Node field;
	std::memset(&field, 0, sizeof(field));
	field.type = Node_val;
	field.stptr = buf;
	// Only the first five bytes belong to the value, so the copy must read "field" and bring its
	// own NUL at index 5, where buf has a space.
	field.stlength = 5;
	field.flags = FIELD | STRING | STRCUR;
	field.stfmt = -1;
	field.refcount = 1;

	// The node lacks MALLOC, so dupnode cannot share it by counting and has to make a counted copy
	// with text of its own.
	Node *c = dupnode(&field);
	EXPECT_NE(c, &field);
	EXPECT_TRUE((c->flags & MALLOC) != 0);
	EXPECT_TRUE((c->flags & FIELD) == 0);
	EXPECT_NE(c->stptr, buf);
	EXPECT_EQ(text(c), "field");
	EXPECT_EQ(c->stptr[5], '\0');
	// Writing through the copy and finding buf unchanged shows that the two texts do not overlap.
	c->stptr[0] = 'F';
	EXPECT_EQ(buf[0], 'f');
	unref(c);
}

TEST_F(Values, DupKeepsWideForm)
{
	Node *n = make_string("wide", 4);
	str2wstr(n, nullptr);
	ASSERT_TRUE((n->flags & WSTRCUR) != 0);
	// r_dupnode copies even a counted node; dupnode would hand back n itself and the copying of
	// the wide buffer would go untested.
	Node *c = r_dupnode(n);
	EXPECT_TRUE((c->flags & WSTRCUR) != 0);
	EXPECT_NE(c->wstptr, n->wstptr);
	EXPECT_EQ(c->wstlength, 4u);
	EXPECT_EQ(c->wstptr[4], L'\0');
	unref(c);
	unref(n);
}

/* ------------------------------------------------------------------ */
/* force_number                                                        */

struct NumCase {
	const char *text;
	bool maybe_num;
	// The value of the leading numeric part, or 0 if there is none: "12abc" gives 12 and "abc"
	// gives 0.
	double num;
	// True in the rows where the whole text, apart from blanks around it, is a decimal number in
	// range. "12abc" and "1e400" fill num but do not make it current.
	bool numcur;
	// Needs both a current number and maybe_num: a string constant "7" has a usable num but does
	// not become a number.
	bool number;
	// True just for the bare "7". The texts "011", " 7", "+1" and "1e3" have whole values too, but
	// are not spelt as the integer itself would be printed.
	bool numint;
};

TEST_F(Values, ForceNumberTable)
{
	// "inf", " +inf" and "+infinity" all give 0, because a special value must be exactly a sign
	// and three letters, as in the next test. Hexadecimal texts give 0 as long as
	// MODE_NON_DECIMAL_DATA is off.
	const NumCase cases[] = {
		{ " 12 ", true, 12, true, true, false },
		{ "12abc", true, 12, false, false, false },
		{ "", true, 0, false, false, false },
		{ "   ", true, 0, false, false, false },
		{ "abc", true, 0, false, false, false },
		{ "inf", true, 0, false, false, false },
		{ " +inf", true, 0, false, false, false },
		{ "+infinity", true, 0, false, false, false },
		{ "0x1A", true, 0, false, false, false },
		{ " 0x1A", true, 0, false, false, false },
		{ "-0x1A", true, 0, false, false, false },
		{ "0x1p3", true, 0, false, false, false },
		{ "011", true, 11, true, true, false },
		{ "7", true, 7, true, true, true },
		{ " 7", true, 7, true, true, false },
		{ "7", false, 7, true, false, true },
		{ "+", true, 0, false, false, false },
		{ ".", true, 0, false, false, false },
		{ "1e3", true, 1000, true, true, false },
		{ ".5", true, 0.5, true, true, false },
		{ "-2.5e-1", true, -0.25, true, true, false },
		{ "+1", true, 1, true, true, false },
		{ "1e", true, 1, false, false, false },
		{ " 12\n", true, 12, true, true, false },
		{ "12 abc", true, 12, false, false, false },
		{ "1e400", true, HUGE_VAL, false, false, false },
		{ "-nan(123)", true, 0, false, false, false },
	};
	for (const NumCase &c : cases) {
		SCOPED_TRACE(c.text);
		Node *n = make_string(c.text, std::strlen(c.text));
		if (c.maybe_num)
			n->flags |= MAYBE_NUM;
		force_number(n);
		EXPECT_EQ(n->num, c.num);
		EXPECT_EQ((n->flags & NUMCUR) != 0, c.numcur);
		EXPECT_EQ((n->flags & NUMBER) != 0, c.number);
		EXPECT_EQ((n->flags & NUMINT) != 0, c.numint);
		if (c.numcur) {
			// A settled number is no longer in doubt. Rows without NUMCUR are left unchecked here.
			EXPECT_TRUE((n->flags & MAYBE_NUM) == 0);
		}
		// This holds for the overflowing "1e400" as well, a case in which the C library's strtod
		// sets ERANGE.
		EXPECT_EQ(errno, 0);
		unref(n);
	}
}

TEST_F(Values, SignedInfinityAndNanTexts)
{
	Node *a = input_value("+inf");
	Node *b = input_value("-INF");
	Node *c = input_value("+nan");
	Node *d = input_value("-NaN");
	for (Node *n : { a, b, c, d }) {
		force_number(n);
		// The letters match in either case, and the result counts as a true number, unlike the
		// unsigned "inf" of the table.
		EXPECT_TRUE((n->flags & (NUMCUR | NUMBER)) == (NUMCUR | NUMBER));
		EXPECT_TRUE((n->flags & MAYBE_NUM) == 0);
	}
	EXPECT_TRUE(std::isinf(a->num) && a->num > 0);
	EXPECT_TRUE(std::isinf(b->num) && b->num < 0);
	EXPECT_TRUE(std::isnan(c->num));
	// A NaN compares unequal even to itself, so its sign can only be seen through signbit.
	EXPECT_FALSE(std::signbit(c->num));
	EXPECT_TRUE(std::isnan(d->num));
	EXPECT_TRUE(std::signbit(d->num));
	for (Node *n : { a, b, c, d })
		unref(n);

	/* in POSIX mode the texts are left to the C library */
	do_flags = MODE_POSIX | MODE_TRADITIONAL;
	Node *e = input_value("abc");
	force_number(e);
	EXPECT_FALSE((e->flags & NUMCUR) != 0);
	unref(e);
}

TEST_F(Values, NonDecimalData)
{
	do_flags = MODE_NON_DECIMAL_DATA;
	Node *a = input_value("0x1A");
	Node *b = input_value("011");
	Node *c = input_value("011.5");
	force_number(a);
	force_number(b);
	force_number(c);
	// With this mode on, 0x1A is 1*16 + 10 = 26 and 011 is 8 + 1 = 9, while the point in 011.5
	// keeps it decimal.
	EXPECT_EQ(a->num, 26);
	EXPECT_TRUE((a->flags & NUMCUR) != 0);
	EXPECT_EQ(b->num, 9);
	EXPECT_EQ(c->num, 11.5);
	unref(a);
	unref(b);
	unref(c);

	// A leading 0 means octal only if an octal digit comes next and no point or exponent follows.
	// So "018" still reports 8, as its second digit is 1, but "09" reports 10, and so does a lone
	// "0".
	EXPECT_EQ(get_numbase("011.5", false), 10);
	EXPECT_EQ(get_numbase("011e2", false), 10);
	EXPECT_EQ(get_numbase("018", false), 8);
	EXPECT_EQ(get_numbase("0x1", false), 16);
	EXPECT_EQ(get_numbase("0X1", false), 16);
	EXPECT_EQ(get_numbase("11", false), 10);
	EXPECT_EQ(get_numbase("0", false), 10);
	EXPECT_EQ(get_numbase("09", false), 10);
}

TEST_F(Values, ForceNumberLeavesNeighbouringBytes)
{
	/* a value whose text lies inside a larger buffer */
	char buf[] = "42xyz";
	Node n;
	std::memset(&n, 0, sizeof(n));
	n.type = Node_val;
	n.stptr = buf;
	// The value is "42" although the buffer goes on with "xyz". The conversion must not read into
	// those bytes, and if it ends the text with a NUL for a while it must put the old byte back.
	n.stlength = 2;
	n.flags = FIELD | STRING | STRCUR | MAYBE_NUM;
	force_number(&n);
	EXPECT_EQ(n.num, 42);
	EXPECT_TRUE((n.flags & NUMCUR) != 0);
	EXPECT_STREQ(buf, "42xyz");
}

TEST_F(Values, DecimalOnlyStrtod)
{
	char *end;
	const char *s = "0x10";
	EXPECT_EQ(vesk_strtod(s, &end), 0);
	// The scan takes the 0 and stops at the x, so hexadecimal is never read here.
	EXPECT_EQ(end, s + 1);
	s = "1.5e3xyz";
	EXPECT_EQ(vesk_strtod(s, &end), 1500);
	EXPECT_EQ(end, s + 5);
	s = "infinity";
	EXPECT_EQ(vesk_strtod(s, &end), 0);
	// When nothing converts, end stays at the start, which is how a caller tells this 0 from a
	// real one.
	EXPECT_EQ(end, s);
	s = "  -7";
	EXPECT_EQ(vesk_strtod(s, &end), -7);
	// The skipped blanks count as consumed: two blanks, the sign and the digit make 4.
	EXPECT_EQ(end, s + 4);
	s = "1e+";
	EXPECT_EQ(vesk_strtod(s, &end), 1);
	// An exponent without digits is given back, so end points at the e and not behind the plus
	// sign.
	EXPECT_EQ(end, s + 1);
}

/* ------------------------------------------------------------------ */
/* format_val                                                          */

TEST_F(Values, IntegersIgnoreConvfmt)
{
	set_convfmt("%.2f");
	// The format would add two decimals, yet whole values must come out bare, and only 0.1 becomes
	// "0.10". The value 9223372036854775808 is 2^63, one more than a 64-bit long holds, so
	// converting through a long alone would not do. Negative zero loses its sign.
	const struct { double v; const char *s; } cases[] = {
		{ 3, "3" },
		{ -3, "-3" },
		{ 12345, "12345" },
		{ 9007199254740992.0, "9007199254740992" },
		{ 9223372036854775808.0, "9223372036854775808" },
		{ -9223372036854775808.0, "-9223372036854775808" },
		{ -0.0, "0" },
		{ 0.1, "0.10" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.s);
		Node *n = make_number(c.v);
		force_string(n);
		EXPECT_EQ(text(n), c.s);
		EXPECT_EQ(n->stptr[n->stlength], '\0');
		EXPECT_TRUE((n->flags & STRCUR) != 0);
		unref(n);
	}
	set_convfmt("%.6g");
}

TEST_F(Values, FormatRecordsItsFormat)
{
	set_convfmt("%.6g");
	int six = CONVFMTidx;
	Node *n = make_number(0.1);
	force_string(n);
	EXPECT_EQ(text(n), "0.1");
	// The recorded index lets a later force_string see whether the text still fits the current
	// CONVFMT.
	EXPECT_EQ(n->stfmt, six);

	Node *i = make_number(3);
	force_string(i);
	EXPECT_EQ(i->stfmt, -1);

	/* a later CONVFMT formats the fraction again, never the integer */
	set_convfmt("%.3f");
	// The address is kept because equal text would not show a rebuild: a whole number's text must
	// stay in place when CONVFMT changes.
	char *before = i->stptr;
	force_string(n);
	force_string(i);
	EXPECT_EQ(text(n), "0.100");
	EXPECT_EQ(i->stptr, before);
	EXPECT_EQ(text(i), "3");
	unref(n);
	unref(i);

	/* print uses OFMT through the same conversion */
	Node *o = make_number(2.5);
	// CONVFMT is "%.3f" at this point and would give "2.500"; OFMT is still the "%.6g" of
	// values_env, hence "2.5".
	format_val(OFMT, OFMTidx, o);
	EXPECT_EQ(text(o), "2.5");
	unref(o);
	set_convfmt("%.6g");
}

TEST_F(Values, HugeIntegralFormatsAllDigits)
{
	set_convfmt("%.2g");
	Node *n = make_number(1e300);
	force_string(n);
	// 1e300 is a 1 and 300 more digits. "%.2g" would have given "1e+300", but the value is whole,
	// so the format is not used and stfmt stays -1.
	EXPECT_EQ(n->stlength, 301u);
	EXPECT_EQ(n->stptr[0], '1');
	EXPECT_EQ(n->stfmt, -1);
	unref(n);
	set_convfmt("%.6g");
}

TEST_F(Values, StringConvfmtDoesNotRecurse)
{
	// A "%s" in CONVFMT asks for the number's string while that very string is being made, which
	// would go round without end unless the conversion turns to another format.
	set_convfmt("%s");
	Node *n = make_number(0.1);
	force_string(n);
	EXPECT_EQ(text(n), "0.1");
	unref(n);
	set_convfmt("%d%s");
	n = make_number(2.5);
	force_string(n);
	// The fallback covers a "%s" anywhere in the format: the leading "%d" alone would have put a 2
	// in front.
	EXPECT_EQ(text(n), "2.5");
	unref(n);
	set_convfmt("%.6g");
}

TEST_F(Values, IntegerIndexBecomesString)
{
	Node *n = make_number(17);
	// INTIND marks a number that stands as an integer index. Converting it clears INTIND and
	// NUMBER and sets STRING, so the index ends up as a plain string.
	n->flags |= INTIND | NUMINT;
	force_string(n);
	EXPECT_EQ(text(n), "17");
	EXPECT_TRUE((n->flags & INTIND) == 0);
	EXPECT_TRUE((n->flags & NUMBER) == 0);
	EXPECT_TRUE((n->flags & STRING) != 0);
	unref(n);
}

TEST_F(Values, FormatDropsWideForm)
{
	Node *n = make_number(2.5);
	force_string(n);
	str2wstr(n, nullptr);
	ASSERT_TRUE((n->flags & WSTRCUR) != 0);
	set_convfmt("%.3f");
	// The text changes from "2.5" to "2.500", so a wide form made from the old text would be
	// stale. It has to be freed and its flag cleared along with the change.
	force_string(n);
	EXPECT_TRUE((n->flags & WSTRCUR) == 0);
	EXPECT_EQ(n->wstptr, nullptr);
	unref(n);
	set_convfmt("%.6g");
}

TEST_F(Values, NumberHelpers)
{
	double nan = std::numeric_limits<double>::quiet_NaN();
	// Values outside the range of long are clamped to its ends, and NaN goes to the top, as a
	// plain cast of these is undefined in C++. With a 64-bit long, 2^63 is one too many and is
	// clamped, while -2^63 fits exactly. Fractions are cut toward zero.
	EXPECT_EQ(double_to_long(nan), LONG_MAX);
	EXPECT_EQ(double_to_long(1e19), LONG_MAX);
	EXPECT_EQ(double_to_long(9223372036854775808.0), LONG_MAX);
	EXPECT_EQ(double_to_long(-9223372036854775808.0), LONG_MIN);
	EXPECT_EQ(double_to_long(-1e300), LONG_MIN);
	EXPECT_EQ(double_to_long(3.9), 3);
	EXPECT_EQ(double_to_long(-3.9), -3);
	EXPECT_EQ(double_to_long(HUGE_VAL), LONG_MAX);

	char buf[16];
	EXPECT_EQ(format_nonfinite(HUGE_VAL, buf, sizeof(buf)), 4u);
	EXPECT_STREQ(buf, "+inf");
	format_nonfinite(-HUGE_VAL, buf, sizeof(buf));
	EXPECT_STREQ(buf, "-inf");
	format_nonfinite(nan, buf, sizeof(buf));
	EXPECT_STREQ(buf, "+nan");
	format_nonfinite(std::copysign(nan, -1.0), buf, sizeof(buf));
	EXPECT_STREQ(buf, "-nan");

	EXPECT_TRUE(is_ieee_magic_val("+iNf"));
	EXPECT_TRUE(is_ieee_magic_val("-nan"));
	// Four characters are not enough: "inf1" has no sign and "+inx" has the wrong letters.
	EXPECT_FALSE(is_ieee_magic_val("inf1"));
	EXPECT_FALSE(is_ieee_magic_val("+inx"));
}

TEST_F(Values, NumericComparison)
{
	Node *nan = make_number(std::numeric_limits<double>::quiet_NaN());
	Node *nan2 = make_number(-std::numeric_limits<double>::quiet_NaN());
	Node *one = make_number(1);
	Node *big = make_number(HUGE_VAL);
	// NaNs are equal to each other and rank above every other number, infinity included. The plain
	// C operators call each such comparison false, which would give sorting no consistent order.
	EXPECT_EQ(cmp_numbers(nan, nan2), 0);
	EXPECT_EQ(cmp_numbers(nan, one), 1);
	EXPECT_EQ(cmp_numbers(nan, big), 1);
	EXPECT_EQ(cmp_numbers(one, nan), -1);
	EXPECT_EQ(cmp_numbers(one, one), 0);
	EXPECT_EQ(cmp_numbers(one, big), -1);
	EXPECT_EQ(cmp_numbers(big, one), 1);
	for (Node *n : { nan, nan2, one, big })
		unref(n);
}

/* ------------------------------------------------------------------ */
/* Escapes                                                             */

std::string decoded(const char *s)
{
	// SCAN_ESCAPES makes make_str_node decode backslashes while copying. The result can be shorter
	// than s, so the NUL is looked for at the new stlength.
	Node *n = make_str_node(s, std::strlen(s), SCAN_ESCAPES);
	std::string r = text(n);
	EXPECT_EQ(n->stptr[n->stlength], '\0');
	unref(n);
	return r;
}

TEST_F(Values, EscapeTable)
{
	// Octal escapes take at most three digits, so \1011 is A and a plain 1, while \x goes on
	// through all four digits of 4142. Just the low eight bits are kept: 0x4142 becomes 0x42, B,
	// and \777 becomes 0xff. The expected text is a std::string so that the NUL from \0 counts in
	// the comparison.
	const struct { const char *in; std::string out; } cases[] = {
		{ "\\101", "A" },
		{ "\\1011", "A1" },
		{ "\\x41", "A" },
		{ "\\x4142", "B" },
		{ "\\x4g", std::string("\x04", 1) + "g" },
		{ "\\n\\t\\a\\b\\f\\r\\v", "\n\t\a\b\f\r\v" },
		{ "\\\"\\\\", "\"\\" },
		{ "\\0", std::string(1, '\0') },
		{ "\\777", std::string(1, '\xff') },
		{ "a\\", "a\\" },
		{ "a\\\nb", "a\\b" },
		{ "plain", "plain" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.in);
		EXPECT_EQ(decoded(c.in), c.out);
	}
}

TEST_F(Values, PlainEscapeWarnsOnce)
{
	testing::internal::CaptureStderr();
	EXPECT_EQ(decoded("\\8"), "8");
	// The second \8 must decode the same way but silently. What has been warned about is
	// remembered between calls, so a test that decoded \8 earlier in the process would leave err
	// empty.
	EXPECT_EQ(decoded("x\\8y"), "x8y");
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "vesk: warning: escape sequence `\\8' treated as plain `8'\n");
}

TEST_F(Values, HexEscapeWithoutDigits)
{
	testing::internal::CaptureStderr();
	// With no digits to use, the backslash is dropped and the x stands for itself.
	EXPECT_EQ(decoded("\\xq"), "xq");
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "vesk: warning: no hex digits in `\\x' escape sequence\n");
}

TEST_F(Values, HexEscapeLint)
{
	do_flags = MODE_LINT;
	testing::internal::CaptureStderr();
	EXPECT_EQ(decoded("\\x4142"), "B");
	// The second escape adds no output: the POSIX notice comes once, and the length warning is for
	// more than two digits.
	EXPECT_EQ(decoded("\\x41"), "A");
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "vesk: warning: POSIX does not allow `\\x' escapes\n"
		       "vesk: warning: hex escape \\x4142 of 4 characters probably not interpreted the way you expect\n");
}

TEST_F(Values, PosixHexEscapeIsPlainX)
{
	do_flags = MODE_POSIX | MODE_TRADITIONAL;
	EXPECT_EQ(decoded("\\x41"), "x41");
}

TEST_F(Values, BackslashAtEndLint)
{
	do_flags = MODE_LINT;
	testing::internal::CaptureStderr();
	EXPECT_EQ(decoded("ab\\"), "ab\\");
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "vesk: warning: backslash at end of string\n");
}

TEST_F(Values, ParseEscapeResults)
{
	// parse_escape gets the text after the backslash and moves p past what it used. The end of the
	// text gives -1 and moves nothing, an escaped newline gives -2 and is skipped, and "12x" uses
	// two octal digits for the value 10 and stops at the x.
	const char *s = "";
	const char *p = s;
	EXPECT_EQ(parse_escape(&p), -1);
	EXPECT_EQ(p, s);
	s = "\nrest";
	p = s;
	EXPECT_EQ(parse_escape(&p), -2);
	EXPECT_EQ(p, s + 1);
	s = "12x";
	p = s;
	EXPECT_EQ(parse_escape(&p), 012);
	EXPECT_EQ(p, s + 2);
}

/* ------------------------------------------------------------------ */
/* Wide strings                                                        */

TEST_F(Values, WideFormInUtf8)
{
	ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
	// The character width and the cache follow the locale, so both must be renewed after each
	// setlocale, here and at the end of the test.
	vesk_mb_cur_max = MB_CUR_MAX;
	init_btowc_cache();

	Node *n = make_string("a\xc3\xa9", 3);
	size_t *map = nullptr;
	str2wstr(n, &map);
	EXPECT_EQ(n->wstlength, 2u);
	EXPECT_EQ(n->wstptr[0], L'a');
	EXPECT_EQ(n->wstptr[1], static_cast<wchar_t>(0xe9));
	// The map gives the character index for each byte: both bytes of the two-byte character at
	// index 1 map to 1. str2wstr allocates it when asked, and the caller frees it.
	EXPECT_EQ(map[0], 0u);
	EXPECT_EQ(map[1], 1u);
	EXPECT_EQ(map[2], 1u);
	std::free(map);
	unref(n);

	/* an invalid byte is kept as one character of its own */
	do_flags = MODE_LINT;
	testing::internal::CaptureStderr();
	n = make_string("a\xff\xc3\xa9", 4);
	str2wstr(n, &map);
	// A second value with a bad byte checks that the mismatch warning is given once, not per
	// value.
	Node *m = make_string("\xfe", 1);
	str2wstr(m, nullptr);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(n->wstlength, 3u);
	EXPECT_EQ(n->wstptr[2], static_cast<wchar_t>(0xe9));
	EXPECT_NE(n->wstptr[1], static_cast<wchar_t>(0xff));	/* not the letter U+00FF */
	EXPECT_EQ(map[0], 0u);
	EXPECT_EQ(map[1], 1u);
	EXPECT_EQ(map[2], 2u);
	EXPECT_EQ(map[3], 2u);
	EXPECT_EQ(m->wstlength, 1u);
	EXPECT_EQ(err, "vesk: warning: Invalid multibyte data detected. There may be a mismatch "
		       "between your data and your locale.\n");
	std::free(map);
	/* and it converts back to the same byte */
	n->wstptr[0] = L'b';
	wstr2str(n);
	EXPECT_EQ(text(n), "b\xff\xc3\xa9");

	/* back to bytes */
	Node *w = make_string("x\xc3\xa9y", 4);
	str2wstr(w, nullptr);
	// The edit touches only the wide form; wstr2str then rebuilds the bytes from it, and the
	// two-byte character must survive the round trip.
	w->wstptr[0] = L'z';
	wstr2str(w);
	EXPECT_EQ(text(w), "z\xc3\xa9y");

	/* escapes leave multibyte characters alone */
	Node *e = make_str_node("\xc3\xa9\\n", 4, SCAN_ESCAPES);
	EXPECT_EQ(text(e), "\xc3\xa9\n");

	unref(n);
	unref(m);
	unref(w);
	unref(e);
	// Later tests expect one byte per character, so locale, width and cache go back together.
	std::setlocale(LC_CTYPE, "C");
	vesk_mb_cur_max = 1;
	init_btowc_cache();
}

TEST_F(Values, SingleByteLocaleEveryByteIsACharacter)
{
	// In the "C" locale the library's btowc may refuse bytes above 0x7f; the cache must hold the
	// byte's own value so that no byte is lost.
	EXPECT_EQ(btowc_cache[0xff], 0xffu);
	EXPECT_EQ(btowc_cache[static_cast<unsigned char>('a')], static_cast<wint_t>('a'));
	Node *n = make_string("\x80\xff", 2);
	str2wstr(n, nullptr);
	EXPECT_EQ(n->wstlength, 2u);
	unref(n);

	// The null string is shared by everything that uses it, and str2wstr leaves it without a wide
	// form.
	str2wstr(Nnull_string, nullptr);
	EXPECT_TRUE((Nnull_string->flags & WSTRCUR) == 0);

	Node *c = make_string("abc", 3);
	str2wstr(c, nullptr);
	wchar_t *first = c->wstptr;
	str2wstr(c, nullptr);
	// A wide form that is still current is kept, so pointers into it survive a second call.
	EXPECT_EQ(c->wstptr, first);
	unref(c);
}

TEST_F(Values, WideSearch)
{
	const wchar_t *h = L"hello World";
	EXPECT_EQ(wstrstr(h, 11, L"lo", 2), h + 3);
	EXPECT_EQ(wstrstr(h, 11, L"world", 5), nullptr);
	EXPECT_EQ(wcasestrstr(h, 11, L"world", 5), h + 6);
	// A needle of 12 characters cannot fit in 11; the length check must come before any comparison
	// could run past the end. A null text of length 0 is accepted too.
	EXPECT_EQ(wstrstr(h, 11, L"hello World!", 12), nullptr);
	EXPECT_EQ(wstrstr(nullptr, 0, L"x", 1), nullptr);
}

/* ------------------------------------------------------------------ */
/* Diagnostics                                                         */

TEST_F(Values, DiagnosticForms)
{
	testing::internal::CaptureStderr();
	msg("plain %d", 1);
	warning("careful %s", "now");
	error("bad");
	// The position appears once sourceline is nonzero: "cmd. line" while source is null, the
	// file's name after that.
	sourceline = 3;
	warning("in text");
	source = const_cast<char *>("prog.awk");
	warning("in file");
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "vesk: plain 1\n"
		       "vesk: warning: careful now\n"
		       "vesk: error: bad\n"
		       "vesk: cmd. line:3: warning: in text\n"
		       "vesk: prog.awk:3: warning: in file\n");
}

TEST_F(Values, DiagnosticInputPosition)
{
	Node var;
	std::memset(&var, 0, sizeof(var));
	var.type = Node_var;
	var.value = make_string("data", 4);
	Node *save = FILENAME_node;
	FILENAME_node = &var;
	FNR = 7;
	testing::internal::CaptureStderr();
	warning("w");
	FILENAME_node = nullptr;
	warning("x");
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "vesk: (FILENAME=data FNR=7) warning: w\n"
		       "vesk: (FNR=7) warning: x\n");
	// var lives on this function's stack, so FILENAME_node must not go on pointing at it.
	FILENAME_node = save;
	FNR = 0;
	unref(var.value);
}

TEST_F(Values, LintGoesThroughLintfunc)
{
	testing::internal::CaptureStderr();
	lintwarn("finding %d", 5);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "vesk: warning: finding 5\n");
}

TEST(ValuesDeathTest, FatalExitsWithStatus2)
{
	test_env::values_env();
	// The body runs in a child process, so its changes to the globals never reach the other tests.
	// Both positions are set to fix their order: source first, then input.
	EXPECT_EXIT({
		Node var;
		std::memset(&var, 0, sizeof(var));
		var.type = Node_var;
		var.value = make_string("data", 4);
		FILENAME_node = &var;
		FNR = 7;
		sourceline = 3;
		source = const_cast<char *>("prog.awk");
		r_fatal("boom %d", 1);
	}, ::testing::ExitedWithCode(2), "^vesk: prog.awk:3: \\(FILENAME=data FNR=7\\) fatal: boom 1\n$");
}

TEST(ValuesDeathTest, FatalLintIsFatal)
{
	test_env::values_env();
	EXPECT_EXIT({
		lintfunc = r_fatal;
		lintwarn("stop");
	}, ::testing::ExitedWithCode(2), "fatal: stop");
}

TEST(ValuesDeathTest, ImpossibleStateIsFatal)
{
	test_env::values_env();
	// The line is matched by a pattern so that edits to this file do not break the test.
	EXPECT_EXIT(cant_happen(), ::testing::ExitedWithCode(2),
		    "fatal: internal error line [0-9]+, file: tests/unit/values_test.cpp\n$");
}

/* the file is named as within the project, however the compiler spelled it */
TEST(ValuesDeathTest, ImpossibleStateNamesProjectFile)
{
	test_env::values_env();
	// The path is cut to start at the project's src/ directory; a path with no such part, as in
	// the second call, shrinks to its last name.
	EXPECT_EXIT(cant_happen_at("/home/builder/vesk-4.1/src/interp/interpret.h", 12),
		    ::testing::ExitedWithCode(2), "fatal: internal error line 12, file: src/interp/interpret.h\n$");
	EXPECT_EXIT(cant_happen_at("/elsewhere/awkgram.cpp", 3),
		    ::testing::ExitedWithCode(2), "fatal: internal error line 3, file: awkgram.cpp\n$");
}

TEST_F(Values, SmallHelpers)
{
	char *s = estrdup("abcdef", 3);
	EXPECT_STREQ(s, "abc");
	std::free(s);

	setenv("VESK_TEST_LONG", "12abc", 1);
	// The leading digits count and the rest is ignored. Text without digits and an unset variable
	// both give -1, and a value too large stops at LONG_MAX.
	EXPECT_EQ(getenv_long("VESK_TEST_LONG"), 12);
	setenv("VESK_TEST_LONG", "abc", 1);
	EXPECT_EQ(getenv_long("VESK_TEST_LONG"), -1);
	setenv("VESK_TEST_LONG", "99999999999999999999999", 1);
	EXPECT_EQ(getenv_long("VESK_TEST_LONG"), LONG_MAX);
	unsetenv("VESK_TEST_LONG");
	EXPECT_EQ(getenv_long("VESK_TEST_LONG"), -1);
}

TEST_F(Values, SignalMessageUsesTheOneForm)
{
	testing::internal::CaptureStderr();
	sourceline = 2;
	signal_msg("fatal error: internal error");
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "vesk: cmd. line:2: fatal error: internal error\n");
}

TEST_F(Values, FlagAndOpcodeNames)
{
	EXPECT_STREQ(flags2str(MALLOC | STRING | STRCUR), "MALLOC|STRING|STRCUR");
	EXPECT_STREQ(flags2str(0), "");
	// A flag without a name in the table is left out rather than shown as a number.
	EXPECT_STREQ(flags2str(EXT_READONLY), "");
	// The names come in the table's order; the order in which the flags were combined cannot
	// matter.
	EXPECT_STREQ(flags2str(XARRAY | NUMINT), "NUMINT|XARRAY");
	EXPECT_STREQ(op2str(Op_plus), " + ");
	EXPECT_STREQ(op2str(Op_K_function), "function");
	EXPECT_STREQ(opcode2str(Op_push), "Op_push");
	EXPECT_STREQ(opcode2str(Op_cond_exp), "Op_cond_exp");
	EXPECT_STREQ(nodetype2str(Node_final), "Node_final --- this should never appear");
	// An unknown node type still yields a printable text, whereas a bad opcode ends the program,
	// as the next test shows.
	EXPECT_STREQ(nodetype2str(19), "unknown nodetype 19");
	EXPECT_STREQ(nodetype2str(Node_var_array), "Node_var_array");
}

TEST(ValuesDeathTest, BadOpcodeNames)
{
	test_env::values_env();
	// op2str serves only opcodes that have a spelling in the language, and Op_push has none.
	EXPECT_EXIT(op2str(Op_push), ::testing::ExitedWithCode(2), "fatal: opcode Op_push not an operator or keyword");
	EXPECT_EXIT(opcode2str(Op_final), ::testing::ExitedWithCode(2),
		    "fatal: unknown opcode " + std::to_string(Op_final));
}

} // namespace
