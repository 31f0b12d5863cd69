// Input/output internals that end-to-end cases cannot reach: record
// layouts handed to extensions, open modes, child reaping and the
// forked-child failure path.
#include "io/io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

using namespace vesk;

// Pins down the byte layout of the I/O records, the mapping from mode strings and special names to
// flags and descriptors, and what the parent learns about a forked child. The layout tests compare
// against literal offsets, so a moved or resized member fails here. The child tests fork real
// processes and collect them before they end, and the last test puts descriptor 0 back, because
// the tests can share one process.
TEST(IoLayout, InputHandleIsTheFirstPartOfTheBuffer)
{
	EXPECT_EQ(offsetof(InputHandle, name), 0u);
	EXPECT_EQ(offsetof(InputHandle, fd), 8u);
	EXPECT_EQ(offsetof(InputHandle, ext_private), 16u);
	EXPECT_EQ(offsetof(InputHandle, record_reader), 24u);
	EXPECT_EQ(offsetof(InputHandle, read_fn), 32u);
	EXPECT_EQ(offsetof(InputHandle, close_fn), 40u);
	EXPECT_EQ(offsetof(InputHandle, file_stat), 48u);
	EXPECT_EQ(offsetof(InputBuffer, public_), 0u);
}

TEST(IoLayout, OutputHandleOffsets)
{
	EXPECT_EQ(offsetof(OutputHandle, mode), 8u);
	EXPECT_EQ(offsetof(OutputHandle, stream), 16u);
	EXPECT_EQ(offsetof(OutputHandle, wrapped), 24u);
	EXPECT_EQ(offsetof(OutputHandle, ext_private), 32u);
	EXPECT_EQ(offsetof(OutputHandle, write_fn), 40u);
	EXPECT_EQ(offsetof(OutputHandle, close_fn), 64u);
	EXPECT_EQ(sizeof(OutputHandle), 72u);
}

TEST(IoModes, Str2mode)
{
	EXPECT_EQ(str2mode("r"), O_RDONLY);
	EXPECT_EQ(str2mode("rb"), O_RDONLY);
	// Neither "rw" nor "r+" creates or truncates the file.
	EXPECT_EQ(str2mode("rw"), O_RDWR);
	EXPECT_EQ(str2mode("r+"), O_RDWR);
	EXPECT_EQ(str2mode("w"), O_WRONLY | O_CREAT | O_TRUNC);
	EXPECT_EQ(str2mode("w+"), O_RDWR | O_CREAT | O_TRUNC);
	EXPECT_EQ(str2mode("a"), O_WRONLY | O_CREAT | O_APPEND);
	EXPECT_EQ(str2mode("ab"), O_WRONLY | O_CREAT | O_APPEND);
	EXPECT_EQ(str2mode("a+"), O_RDWR | O_CREAT | O_APPEND);
}

TEST(IoNames, InetPrefixes)
{
	size_t len = 0;
	int family = -1;
	EXPECT_TRUE(inetfile("/inet/tcp/0/h/1", &len, &family));
	// The length covers both slashes: "/inet/" is 6 characters, "/inet4/" is 7.
	EXPECT_EQ(len, 6u);
	EXPECT_TRUE(inetfile("/inet4/udp/0/h/1", &len, nullptr));
	EXPECT_EQ(len, 7u);
	EXPECT_FALSE(inetfile("/inetx/tcp", nullptr, nullptr));
	EXPECT_FALSE(inetfile("inet/tcp", nullptr, nullptr));
}

TEST(IoNames, HugeDescriptorNumberIsAFileName)
{
	/* 2^32 + 1 must not wrap to descriptor 1 */
	errno = 0;
	int fd = devopen("/dev/fd/4294967297", "r");
	EXPECT_EQ(fd, -1);
	EXPECT_NE(errno, 0);
}

TEST(IoChildren, PollingForAnyChildLeavesUnlistedChildren)
{
	pid_t pid = fork();
	ASSERT_NE(pid, -1);
	if (pid == 0)
		_exit(7);
	// Gives the child time to exit; a poll that finds it still running could not show whether
	// wait_any reaps it.
	usleep(100000);
	(void) wait_any(0);	/* no redirection lists this child */
	int status = 0;
	// Succeeds only if the poll left the child unreaped; otherwise waitpid would answer -1.
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	EXPECT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(IoChildren, WaitForOneChildGetsItsStatus)
{
	pid_t pid = fork();
	ASSERT_NE(pid, -1);
	if (pid == 0)
		_exit(3);
	int status = wait_any(pid);
	EXPECT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(IoChildren, ChildFailureDoesNotFlushTheParentsBuffers)
{
	int p[2];
	ASSERT_EQ(pipe(p), 0);
	pid_t pid = fork();
	ASSERT_NE(pid, -1);
	if (pid == 0) {
		dup2(p[1], 1);
		dup2(p[1], 2);
		close(p[0]);
		close(p[1]);
		// Full buffering keeps the text inside stdio, so it reaches the pipe only if the failure
		// path flushes.
		setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
		std::fputs("buffered", stdout);	/* must never appear */
		// Has to end the process, or the child would run on into the parent's half.
		child_fatal("close of pipe failed (%s)", EBADF);
	}
	// The read loop sees end of file only when every write end is closed, the parent's own
	// included.
	close(p[1]);
	std::string out;
	char buf[256];
	ssize_t n;
	while ((n = read(p[0], buf, sizeof(buf))) > 0)
		out.append(buf, (size_t) n);
	close(p[0]);
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	EXPECT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 2);
	EXPECT_EQ(out.find("buffered"), std::string::npos);
	EXPECT_NE(out.find("close of pipe failed (Bad file descriptor)"), std::string::npos);
}

TEST(IoStd, RemapKeepsTheDescriptorOpen)
{
	int saved = dup(0);
	ASSERT_GE(saved, 0);
	// Descriptor 0 now refers to a character device; left closed, its number would go to the next
	// open.
	EXPECT_EQ(remap_std_file(0), 0);
	struct stat sb;
	EXPECT_EQ(fstat(0, &sb), 0);
	EXPECT_TRUE(S_ISCHR(sb.st_mode));
	dup2(saved, 0);
	close(saved);
}
