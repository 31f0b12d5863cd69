// Fuzz target for program text. Input: an option byte, the program, and
// optionally a NUL byte followed by the standard input of the run.
//
// The interpreter keeps its state in globals and leaves by longjmp and
// exit(), so each input runs in a child forked from the pristine fuzzer:
// nothing carries over between inputs and every way out is an ordinary
// process end. The child runs "vesk --sandbox" (no files, commands,
// sockets or extensions), may open no file at all (not even one named in
// ARGV or by @include), writes standard output to /dev/null, and stops
// quietly after a small number of instructions (an execution hook) or when
// it holds too much memory. The parent reads the child's standard error
// and fails on a signal, a sanitizer report, an internal error or a run
// beyond the CPU limit. The child copies its coverage counters back to the
// parent through shared memory, so the fuzzer still sees what it reached.
#include "awk.h"
#include "frontend/frontend.h"
#include "interp/interp.h"
#include "startup/startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/* the coverage counters of the program (fuzz_counters.cpp); empty without libFuzzer */
uint8_t *fuzz_counters(size_t *bytes);
bool fuzz_bad_report(const std::string &err);

extern "C" {
const char *__asan_default_options()
{
	return "allocator_may_return_null=1:max_allocation_size_mb=256:detect_leaks=0:exitcode=99";
}
const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1:exitcode=99"; }
}

namespace {

constexpr long STEP_BUDGET = 20000;
constexpr long RSS_LIMIT_KB = 512 * 1024;
constexpr int CPU_SECONDS = 10;

uint8_t *counters;
uint8_t *shared_counters;
size_t counter_bytes;
long steps;
bool in_child;

void copy_coverage_out()
{
	if (shared_counters)
		std::memcpy(shared_counters, counters, counter_bytes);
}

[[noreturn]] void child_exit(int status)
{
	std::fflush(nullptr);
	copy_coverage_out();
	_exit(status);
}

[[noreturn]] void quiet_end() { child_exit(0); }

int step_hook(vesk::Instruction **)
{
	if (++steps > STEP_BUDGET)
		quiet_end();
	if ((steps & 1023) == 0) {
		struct rusage ru;
		if (getrusage(RUSAGE_SELF, &ru) == 0 && ru.ru_maxrss > RSS_LIMIT_KB)
			quiet_end();
	}
	return 0;
}

const char *const mode_options[8] = { nullptr, "--posix", "--traditional", "--lint", "--re-interval",
				       "--pretty-print", "--profile", "--non-decimal-data" };

[[noreturn]] void run_child(const std::string &program, unsigned opts, int in_fd, int err_fd)
{
	dup2(in_fd, 0);
	int null_fd = open("/dev/null", O_WRONLY);
	dup2(null_fd, 1);
	dup2(err_fd, 2);
	for (int fd = 3; fd < 1024; fd++)
		close(fd);
	struct rlimit lim = { 3, 3 };
	setrlimit(RLIMIT_NOFILE, &lim);
	lim = { 0, 0 };
	setrlimit(RLIMIT_FSIZE, &lim);
	lim = { CPU_SECONDS, CPU_SECONDS + 1 };
	setrlimit(RLIMIT_CPU, &lim);
	clearenv();
	setenv("LC_ALL", (opts & 8) ? "C.UTF-8" : "C", 1);
	setenv("TZ", "UTC", 1);
	in_child = true;
	vesk::register_exec_hook(step_hook, nullptr);
	std::vector<char *> argv;
	argv.push_back(const_cast<char *>("vesk"));
	if (mode_options[opts & 7])
		argv.push_back(const_cast<char *>(mode_options[opts & 7]));
	argv.push_back(const_cast<char *>("--sandbox"));
	argv.push_back(const_cast<char *>("-e"));
	argv.push_back(const_cast<char *>(program.c_str()));
	argv.push_back(nullptr);
	vesk::vesk_main(int(argv.size()) - 1, argv.data());
	quiet_end();
}

[[noreturn]] void report(const char *what, const std::string &err)
{
	std::fprintf(stderr, "%s\n--- standard error of the run ---\n%s\n", what, err.c_str());
	std::abort();
}

} // namespace

/* The program's exit() (linked with --wrap=exit): a child ends here, before
   the fuzzer's own exit handler, which would take any exit for a failure. */
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status)
{
	if (in_child)
		child_exit(status);
	__real_exit(status);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	counters = fuzz_counters(&counter_bytes);
	if (counters && counter_bytes > 0) {
		void *m = mmap(nullptr, counter_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
		if (m != MAP_FAILED)
			shared_counters = static_cast<uint8_t *>(m);
	}
	signal(SIGPIPE, SIG_IGN);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1)
		return 0;
	unsigned opts = data[0];
	const char *rest = reinterpret_cast<const char *>(data + 1);
	size_t n = size - 1;
	const char *nul = static_cast<const char *>(std::memchr(rest, '\0', n));
	std::string program(rest, nul ? size_t(nul - rest) : n);
	std::string input = nul ? std::string(nul + 1, rest + n) : std::string();

	int in_pipe[2], err_pipe[2];
	if (pipe(in_pipe) != 0 || pipe(err_pipe) != 0)
		std::abort();
	/* the input fits in the pipe: inputs are far below its 64 KiB */
	if (!input.empty() && write(in_pipe[1], input.data(), input.size()) != ssize_t(input.size()))
		std::abort();
	close(in_pipe[1]);
	if (shared_counters)
		std::memcpy(shared_counters, counters, counter_bytes);
	fflush(nullptr);
	pid_t pid = fork();
	if (pid < 0)
		std::abort();
	if (pid == 0) {
		close(err_pipe[0]);
		run_child(program, opts, in_pipe[0], err_pipe[1]);
	}
	close(in_pipe[0]);
	close(err_pipe[1]);

	std::string err;
	char buf[4096];
	bool hung = false;
	for (;;) {
		struct pollfd p = { err_pipe[0], POLLIN, 0 };
		int r = poll(&p, 1, (CPU_SECONDS + 10) * 1000);
		if (r == 0) {
			hung = true;
			kill(pid, SIGKILL);
			break;
		}
		ssize_t k = read(err_pipe[0], buf, sizeof buf);
		if (k <= 0)
			break;
		if (err.size() < 1 << 20)
			err.append(buf, size_t(k));
	}
	close(err_pipe[0]);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0)
		;
	if (shared_counters)
		std::memcpy(counters, shared_counters, counter_bytes);

	if (hung)
		report("the run hung", err);
	if (WIFSIGNALED(status)) {
		if (WTERMSIG(status) == SIGXCPU)
			report("the run went beyond its CPU time", err);
		report(strsignal(WTERMSIG(status)), err);
	}
	int code = WEXITSTATUS(status);
	if (code != 0 && code != 1 && code != 2)
		report("the run ended with an unexpected status", err);
	if (fuzz_bad_report(err))
		report("the run reported an internal error", err);
	return 0;
}
