// Operating-system glue, POSIX version: program name, descriptors, input
// buffer size, close-on-exec, same-file test, and the signal layer.
#include "awk.h"
#include "values/values.h"
#include <cctype>
#include <fcntl.h>

namespace vesk {

// Wraps the POSIX calls the rest of the program needs for paths, descriptors and signals. Most
// functions stand alone and answer from one fstat, stat or fcntl call. Two keep state between
// calls: optimal_bufsize remembers the AWKBUFSIZE setting, and os_signal installs the alternate
// stack once, through ensure_altstack, before the first SIGSEGV or SIGBUS handler.
const char *vesk_name(const char *filespec)
{
	const char *p = std::strrchr(filespec, '/');
	return p != nullptr ? p + 1 : filespec;
}

size_t optimal_bufsize(int fd, struct stat *stb)
{
	static bool first = true;
	static bool exact_size = false;
	static long env_val = 0;

	std::memset(stb, 0, sizeof(struct stat));
	if (fstat(fd, stb) == -1)
		fatal(_("can't stat fd %d (%s)"), fd, os_strerror(errno));

	// The environment is read on the first call only; later calls use the remembered result. stb
	// is filled before this, so the caller has the file's status even when the size comes from
	// AWKBUFSIZE.
	if (first) {
		first = false;
		const char *val = std::getenv("AWKBUFSIZE");
		if (val != nullptr) {
			if (std::strcmp(val, "exact") == 0)
				exact_size = true;
			else if (std::isdigit((unsigned char) *val)) {
				/* huge values saturate; 0 counts as unset */
				for (; *val != '\0' && std::isdigit((unsigned char) *val); val++) {
					int d = *val - '0';
					// Tests before multiplying, so the sum cannot overflow. Parsing stops at the
					// first non-digit: "64k" gives 64.
					if (env_val > (LONG_MAX - d) / 10) {
						env_val = LONG_MAX;
						break;
					}
					env_val = env_val * 10 + d;
				}
				if (env_val > 0)
					return env_val;
			}
		}
	} else if (! exact_size && env_val > 0)
		return env_val;

	long blksize = stb->st_blksize > 0 ? (long) stb->st_blksize : 1024;
	// A regular file smaller than a block is read in one piece: 300 bytes with 4096-byte blocks
	// gives 300. With "exact", larger files get their full size too. Empty files and other file
	// types get the block size, never 0.
	if (S_ISREG(stb->st_mode) && stb->st_size > 0) {
		if (stb->st_size < blksize || exact_size)
			return (size_t) stb->st_size;
	}
	return (size_t) blksize;
}

bool ispath(const char *file)
{
	for (; *file != '\0'; file++)
		if (*file == '/')
			return true;
	return false;
}

bool isdirpunct(int c)
{
	return c == '/';
}

int os_close_on_exec(int fd, const char *name, const char *what, const char *dir)
{
	if (fd <= 2)	/* the standard descriptors stay as they are */
		return fd;

	int curflags = fcntl(fd, F_GETFD);
	if (curflags == -1) {
		warning(_("%s %s `%s': could not get fd flags: (fcntl F_GETFD: %s)"),
			what, dir, name, os_strerror(errno));
		return fd;
	}
	if (fcntl(fd, F_SETFD, curflags | FD_CLOEXEC) == -1)
		warning(_("%s %s `%s': could not set close-on-exec: (fcntl F_SETFD: %s)"),
			what, dir, name, os_strerror(errno));
	return fd;
}

bool os_isdir(int fd)
{
	struct stat sbuf;
	return fstat(fd, &sbuf) == 0 && S_ISDIR(sbuf.st_mode);
}

bool os_isreadable(int fd, const struct stat *st, bool *isdir)
{
	*isdir = false;
	if (fd == -1)
		return false;

	mode_t mode = st->st_mode;
	// Directories are reported through isdir, so the caller can tell them from the other types
	// refused here, such as block devices.
	if (S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode) || S_ISSOCK(mode))
		return true;
	if (S_ISDIR(mode))
		*isdir = true;
	return false;
}

bool os_is_setuid()
{
	uid_t uid = getuid();
	uid_t euid = geteuid();
	return euid == 0 && uid != 0;
}

int os_isatty(int fd)
{
	return isatty(fd);
}

bool files_are_same(const char *path, const SourceFile *src)
{
	struct stat st;
	// Device and inode together identify a file, so different paths or links to it match. A path
	// that can't be examined counts as different.
	return stat(path, &st) == 0
		&& st.st_dev == src->stat.st_dev
		&& st.st_ino == src->stat.st_ino;
}

/* An alternate stack lets the SIGSEGV handler report a C-stack overflow. */
alignas(16) static char altstack_mem[64 * 1024];

static void ensure_altstack()
{
	static bool done = false;
	if (done)
		return;
	done = true;

	stack_t ss;
	std::memset(&ss, 0, sizeof(ss));
	ss.ss_sp = altstack_mem;
	ss.ss_size = sizeof(altstack_mem);
	ss.ss_flags = 0;
	(void) sigaltstack(&ss, nullptr);
}

/* The handler stays installed after delivery, the signal is blocked while
 * its handler runs, and interrupted system calls are restarted. */
SigHandler os_signal(int sig, SigHandler handler)
{
	struct sigaction sa, old;
	std::memset(&sa, 0, sizeof(sa));
	std::memset(&old, 0, sizeof(old));
	sa.sa_handler = handler;
	sigemptyset(&sa.sa_mask);
	sa.sa_flags = SA_RESTART;
	if (sig == SIGSEGV || sig == SIGBUS) {
		// The stack has to exist before a handler is installed with SA_ONSTACK: after an overflow
		// the normal stack has no room for the handler's frame.
		ensure_altstack();
		sa.sa_flags |= SA_ONSTACK;
	}
	if (sigaction(sig, &sa, &old) != 0)
		return SIG_ERR;
	return old.sa_handler;
}

} // namespace vesk
