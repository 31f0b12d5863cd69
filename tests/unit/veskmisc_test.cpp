// Operating-system glue, the program-file search and the string quoting of
// the pretty-printer.
#include <gtest/gtest.h>

#include <cstdarg>
#include <fcntl.h>
#include <string>

#include "awk.h"
#include "frontend/frontend.h"
#include "io/io.h"
#include "test_env.h"
#include "values/values.h"
#include "profile/profile.h"

namespace {

// Checks string quoting by having pp_string_fp print into a string, the system glue on real
// descriptors, files and signals, and the file search in a scratch tree. The search suite makes
// that tree the working directory of the whole process and sets the path variables before its
// first lookup.
std::string captured;

// The target string is a template argument, so it must be a variable with static storage; a local
// string could not be used.
constexpr auto capture = test_env::append_printf<&captured>;

std::string pp_quote(const std::string &s, int delim, bool breaklines = false)
{
	// The print function appends, so text from the previous call has to go first.
	captured.clear();
	vesk::pp_string_fp(capture, nullptr, s.data(), s.size(), delim, breaklines);
	return captured;
}

TEST(PpString, EscapesAndOctal)
{
	// The explicit length of 11 counts the bytes rather than relying on a terminator. Bytes
	// outside printable ASCII become three octal digits: 0xe9 is 3*64 + 5*8 + 1, written \351.
	EXPECT_EQ(pp_quote(std::string("a\"b\\c\n\t\x01\xe9 ~", 11), '"'),
		  "\"a\\\"b\\\\c\\n\\t\\001\\351 ~\"");
	EXPECT_EQ(pp_quote("\a\b\f\r\v", '"'), "\"\\a\\b\\f\\r\\v\"");
	// The three digits are written out in full, so a character after the NUL cannot be read as
	// part of the escape.
	EXPECT_EQ(pp_quote(std::string("\0x", 2), '"'), "\"\\000x\"");
}

TEST(PpString, SlashDelimiterKeepsSlashesAndBackslashes)
{
	EXPECT_EQ(pp_quote("a/b\\.c\"", '/'), "/a/b\\.c\"/");
}

TEST(PpString, BreaksLinesEverySeventyCharacters)
{
	std::string s(100, 'x');
	/* the opening quote counts: the first line holds it and 68 characters */
	EXPECT_EQ(pp_quote(s, '"', true),
		  "\"" + std::string(68, 'x') + "\"\n\"" + std::string(32, 'x') + "\"");
	EXPECT_EQ(pp_quote(s, '"', false), "\"" + s + "\"");
}

TEST(OsGlue, ProgramName)
{
	EXPECT_STREQ(vesk::vesk_name("/usr/bin/vesk"), "vesk");
	EXPECT_STREQ(vesk::vesk_name("vesk"), "vesk");
	EXPECT_STREQ(vesk::vesk_name("dir/"), "");
}

TEST(OsGlue, PathPunctuation)
{
	EXPECT_TRUE(vesk::ispath("./prog"));
	EXPECT_TRUE(vesk::ispath("a/b"));
	EXPECT_FALSE(vesk::ispath("prog.awk"));
	EXPECT_TRUE(vesk::isdirpunct('/'));
	EXPECT_FALSE(vesk::isdirpunct('\\'));
}

TEST(OsGlue, BufferSizes)
{
	// A setting in the environment of whoever runs the tests must not affect the sizes.
	unsetenv("AWKBUFSIZE");
	char name[] = "/tmp/vesk-bufsize-XXXXXX";
	int fd = mkstemp(name);
	ASSERT_GE(fd, 0);
	struct stat st;

	/* empty regular file: the block size */
	size_t size = vesk::optimal_bufsize(fd, &st);
	size_t blk = st.st_blksize > 0 ? (size_t) st.st_blksize : 1024;
	EXPECT_EQ(size, blk);

	std::string data(100, 'a');
	ASSERT_EQ(write(fd, data.data(), data.size()), 100);
	// A file smaller than a block gets a buffer of just its size; the call also fills st for the
	// caller.
	EXPECT_EQ(vesk::optimal_bufsize(fd, &st), 100u);
	EXPECT_EQ(st.st_size, 100);

	std::string more(blk * 3, 'b');
	ASSERT_EQ(write(fd, more.data(), more.size()), (ssize_t) more.size());
	// The file now holds 100 bytes and three blocks, and the buffer stops at one block.
	EXPECT_EQ(vesk::optimal_bufsize(fd, &st), blk);
	close(fd);
	unlink(name);

	int p[2];
	ASSERT_EQ(pipe(p), 0);
	EXPECT_GT(vesk::optimal_bufsize(p[0], &st), 0u);
	close(p[0]);
	close(p[1]);
}

TEST(OsGlue, Readability)
{
	vesk::InputBuffer iop;
	std::memset(&iop, 0, sizeof iop);
	// Starts as true to show that a failed check resets it.
	bool isdir = true;

	iop.public_.fd = -1;
	EXPECT_FALSE(vesk::os_isreadable(iop.public_.fd, &iop.public_.file_stat, &isdir));
	EXPECT_FALSE(isdir);

	int fd = open("/tmp", O_RDONLY);
	ASSERT_GE(fd, 0);
	iop.public_.fd = fd;
	// os_isreadable judges by the stat data it is handed, so fstat has to come first.
	ASSERT_EQ(fstat(fd, &iop.public_.file_stat), 0);
	EXPECT_FALSE(vesk::os_isreadable(iop.public_.fd, &iop.public_.file_stat, &isdir));
	EXPECT_TRUE(isdir);
	EXPECT_TRUE(vesk::os_isdir(fd));
	close(fd);

	fd = open("/dev/null", O_RDONLY);
	ASSERT_GE(fd, 0);
	iop.public_.fd = fd;
	ASSERT_EQ(fstat(fd, &iop.public_.file_stat), 0);
	EXPECT_TRUE(vesk::os_isreadable(iop.public_.fd, &iop.public_.file_stat, &isdir));
	EXPECT_FALSE(isdir);
	EXPECT_FALSE(vesk::os_isdir(fd));
	close(fd);
}

TEST(OsGlue, CloseOnExec)
{
	int before = fcntl(2, F_GETFD);
	EXPECT_EQ(vesk::os_close_on_exec(2, "x", "file", ""), 2);
	// Standard error keeps its descriptor flags, so programs started later still inherit it.
	EXPECT_EQ(fcntl(2, F_GETFD), before);

	int fd = open("/dev/null", O_RDONLY);
	ASSERT_GT(fd, 2);
	EXPECT_EQ(vesk::os_close_on_exec(fd, "/dev/null", "file", "from"), fd);
	EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
	close(fd);
}

TEST(OsGlue, SignalLayerKeepsHandler)
{
	// A lambda without captures can reach only static data, and volatile sig_atomic_t is the type
	// a handler may write.
	static volatile sig_atomic_t hits = 0;
	vesk::SigHandler old = vesk::os_signal(SIGUSR2, [](int) { hits = hits + 1; });
	raise(SIGUSR2);
	raise(SIGUSR2);	/* still installed after the first delivery */
	EXPECT_EQ(hits, 2);
	vesk::SigHandler mine = vesk::os_signal(SIGUSR2, old);
	EXPECT_NE(mine, old);
}

/* The search runs in a scratch directory; the path vectors are built at
 * the first search, so the environment is set before any. */
class Search : public ::testing::Test {
protected:
	static std::string dir;
	static void SetUpTestSuite()
	{
		char tmpl[] = "/tmp/vesk-search-XXXXXX";
		dir = mkdtemp(tmpl);
		ASSERT_EQ(chdir(dir.c_str()), 0);
		ASSERT_EQ(mkdir("a", 0755), 0);
		ASSERT_EQ(mkdir("b", 0755), 0);
		ASSERT_EQ(mkdir("lib", 0755), 0);
		touch("here.awk");
		touch("a/only.awk");
		touch("b/two");
		touch("a/two.awk");
		touch("lib/ext.so");
		// The empty element between the colons stands for the current directory, so the order is
		// a, the scratch directory, b. The slash after b must not be doubled in results.
		setenv("AWKPATH", (dir + "/a::" + dir + "/b/").c_str(), 1);
		setenv("AWKLIBPATH", (dir + "/lib").c_str(), 1);
	}
	static void touch(const char *name)
	{
		FILE *f = std::fopen(name, "w");
		ASSERT_NE(f, nullptr);
		std::fclose(f);
	}
	static std::string find(const char *name, bool lib, int *err)
	{
		struct stat st;
		char *p = vesk::find_source(name, &st, err, lib);
		std::string r = p != nullptr ? p : "(null)";
		// The caller owns the returned path; freeing null is harmless.
		std::free(p);
		return r;
	}
};
std::string Search::dir;

TEST_F(Search, ProgramFiles)
{
	int err = -1;
	EXPECT_EQ(find("here", false, &err), dir + "/here.awk");
	EXPECT_EQ(find("here.awk", false, &err), dir + "/here.awk");
	EXPECT_EQ(find("only", false, &err), dir + "/a/only.awk");
	/* the name itself along the whole path before name.awk */
	EXPECT_EQ(find("two", false, &err), dir + "/b/two");
	EXPECT_EQ(find("./here.awk", false, &err), "./here.awk");
	// A name with a slash skips AWKPATH but still gets the .awk suffix when the plain name is
	// missing.
	EXPECT_EQ(find("a/two", false, &err), "a/two.awk");
	EXPECT_EQ(find("a/none", false, &err), "(null)");
	EXPECT_EQ(err, ENOENT);
	EXPECT_EQ(find("nope", false, &err), "(null)");
	EXPECT_EQ(err, ENOENT);
	EXPECT_EQ(find("", false, &err), "(null)");
	// An empty name fails without an error code, unlike a missing file.
	EXPECT_EQ(err, 0);
}

TEST_F(Search, TraditionalModeAddsNoSuffix)
{
	int err;
	int save = vesk::do_flags;
	vesk::do_flags |= vesk::MODE_TRADITIONAL;
	// Only a/only.awk exists, so without the suffix nothing is found.
	EXPECT_EQ(find("only", false, &err), "(null)");
	vesk::do_flags = save;
}

TEST_F(Search, Libraries)
{
	int err;
	EXPECT_EQ(find("ext", true, &err), dir + "/lib/ext.so");
	EXPECT_EQ(find("ext.so", true, &err), dir + "/lib/ext.so");
	/* no current-directory search for libraries */
	EXPECT_EQ(find("here.awk", true, &err), "(null)");
	EXPECT_EQ(err, ENOENT);
}

TEST_F(Search, SameFile)
{
	vesk::SourceFile s;
	std::memset(&s, 0, sizeof s);
	ASSERT_EQ(stat("here.awk", &s.stat), 0);
	// The files are matched by their stat data, so an absolute and a relative spelling agree; a
	// missing file is simply not the same.
	EXPECT_TRUE(vesk::files_are_same((dir + "/here.awk").c_str(), &s));
	EXPECT_FALSE(vesk::files_are_same("b/two", &s));
	EXPECT_FALSE(vesk::files_are_same("missing", &s));
}

} // namespace
