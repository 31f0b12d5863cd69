// Fuzz target for program text. Input: an option byte, the program, and
// optionally a NUL byte followed by the standard input of the run.
//
// The interpreter keeps its state in globals and leaves by longjmp and
// exit(), so each input runs in children forked from the pristine fuzzer:
// nothing carries over between inputs and every way out is an ordinary
// process end. A child runs "vesk --sandbox" (no files, commands, sockets
// or extensions), may open no file at all (not even one named in ARGV or
// by @include), and stops quietly at its budget or when it holds too much
// memory. Each input runs twice: as users run it, fused in the plain loop;
// and unfused in the general loop (an execution hook, which also counts
// its instructions); each has a few tenths of a second of processor time.
// The parent reads both children's output and fails on a signal, a
// sanitizer report, an internal error, a run beyond the CPU limit, or,
// when both runs ended within their budgets, on any difference between
// their standard output, standard error and status. A child copies its
// coverage counters back to the parent through shared memory, so the
// fuzzer still sees what it reached.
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
#include <sys/time.h>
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
constexpr long TICK_USEC = 10000;	/* the fused run's clock: processor time */
constexpr long TICK_BUDGET = 10;
constexpr long RSS_LIMIT_KB = 512 * 1024;
constexpr int CPU_SECONDS = 10;

uint8_t *counters;
uint8_t *shared_counters;
size_t counter_bytes;
long steps;
volatile sig_atomic_t ticks;
bool in_child;
/* set by a child that stopped at its budget: its output is cut short */
volatile uint8_t *budget_hit;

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

[[noreturn]] void quiet_end()
{
	*budget_hit = 1;
	child_exit(0);
}

int step_hook(vesk::Instruction **)
{
	if (++steps > STEP_BUDGET)
		quiet_end();
	if ((steps & 1023) == 0) {
		struct rusage ru;
		if (getrusage(RUSAGE_SELF, &ru) == 0 && ru.ru_maxrss > RSS_LIMIT_KB)
			quiet_end();
	}
	return 1;	/* on with the instruction; 0 would ask for the hooks again */
}

/* A run's budget of processor time, kept by a profiling clock (the plain
   loop calls no hook). The output of a run cut short is thrown away, so
   nothing is flushed. */
void tick(int)
{
	struct rusage ru;
	ticks = ticks + 1;
	if (ticks > TICK_BUDGET || (getrusage(RUSAGE_SELF, &ru) == 0 && ru.ru_maxrss > RSS_LIMIT_KB)) {
		*budget_hit = 1;
		copy_coverage_out();
		_exit(0);
	}
}

const char *const mode_options[8] = { nullptr, "--posix", "--traditional", "--lint", "--re-interval",
				       "--pretty-print", "--profile", "--non-decimal-data" };

[[noreturn]] void run_child(const std::string &program, unsigned opts, bool fused, int in_fd, int out_fd, int err_fd)
{
	dup2(in_fd, 0);
	dup2(out_fd, 1);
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
	/* both runs stop by the clock (an instruction may take long); the
	   unfused one also by its count of instructions */
	struct sigaction sa;
	std::memset(&sa, 0, sizeof sa);
	sa.sa_handler = tick;
	sigaction(SIGPROF, &sa, nullptr);
	struct itimerval it = { { 0, TICK_USEC }, { 0, TICK_USEC } };
	setitimer(ITIMER_PROF, &it, nullptr);
	if (!fused)
		vesk::register_exec_hook(step_hook, nullptr);	/* the general loop, unfused */
	std::vector<char *> argv;
	argv.push_back(const_cast<char *>("vesk"));
	if (mode_options[opts & 7])
		argv.push_back(const_cast<char *>(mode_options[opts & 7]));
	argv.push_back(const_cast<char *>("--sandbox"));
	argv.push_back(const_cast<char *>("-e"));
	argv.push_back(const_cast<char *>(program.c_str()));
	argv.push_back(nullptr);
	child_exit(vesk::vesk_main(int(argv.size()) - 1, argv.data()));
}

[[noreturn]] void report(const char *what, const std::string &err)
{
	std::fprintf(stderr, "%s\n--- standard error of the run ---\n%s\n", what, err.c_str());
	std::abort();
}

struct Outcome {
	std::string out, err;
	int status = 0;
	bool budget = false;	/* stopped at its budget: cut short */
};

/* Reads what fd gives, the first MB kept; false at its end */
bool drain(int fd, std::string &into)
{
	char buf[4096];
	ssize_t k = read(fd, buf, sizeof buf);
	if (k <= 0)
		return false;
	if (into.size() < 1 << 20)
		into.append(buf, size_t(k));
	return true;
}

Outcome run_once(const std::string &program, const std::string &input, unsigned opts, bool fused)
{
	int in_pipe[2], out_pipe[2], err_pipe[2];
	if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
		std::abort();
	/* the input fits in the pipe: inputs are far below its 64 KiB */
	if (!input.empty() && write(in_pipe[1], input.data(), input.size()) != ssize_t(input.size()))
		std::abort();
	close(in_pipe[1]);
	if (shared_counters)
		std::memcpy(shared_counters, counters, counter_bytes);
	*budget_hit = 0;
	fflush(nullptr);
	pid_t pid = fork();
	if (pid < 0)
		std::abort();
	if (pid == 0) {
		close(out_pipe[0]);
		close(err_pipe[0]);
		run_child(program, opts, fused, in_pipe[0], out_pipe[1], err_pipe[1]);
	}
	close(in_pipe[0]);
	close(out_pipe[1]);
	close(err_pipe[1]);

	Outcome o;
	bool hung = false;
	struct pollfd p[2] = { { out_pipe[0], POLLIN, 0 }, { err_pipe[0], POLLIN, 0 } };
	int open_fds = 2;
	while (open_fds > 0) {
		int r = poll(p, 2, (CPU_SECONDS + 10) * 1000);
		if (r == 0) {
			hung = true;
			kill(pid, SIGKILL);
			break;
		}
		for (int i = 0; i < 2; i++) {
			if (p[i].fd < 0 || p[i].revents == 0)
				continue;
			if (!drain(p[i].fd, i == 0 ? o.out : o.err)) {
				close(p[i].fd);
				p[i].fd = -1;
				open_fds--;
			}
		}
	}
	for (auto &q : p)
		if (q.fd >= 0)
			close(q.fd);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0)
		;
	if (shared_counters)
		std::memcpy(counters, shared_counters, counter_bytes);

	if (hung)
		report("the run hung", o.err);
	if (WIFSIGNALED(status)) {
		if (WTERMSIG(status) == SIGXCPU)
			report("the run went beyond its CPU time", o.err);
		report(strsignal(WTERMSIG(status)), o.err);
	}
	o.status = WEXITSTATUS(status);
	o.budget = *budget_hit != 0;
	if (fuzz_bad_report(o.err))
		report("the run reported an internal error", o.err);
	return o;
}

/* Programs whose output depends on the moment or the process: two runs may
   differ without a fault */
bool depends_on_the_run(const std::string &program)
{
	for (const char *w : { "srand", "systime", "strftime", "PROCINFO", "SYMTAB" })
		if (program.find(w) != std::string::npos)
			return true;
	return false;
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
	void *b = mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	if (b == MAP_FAILED)
		std::abort();
	budget_hit = static_cast<volatile uint8_t *>(b);
	signal(SIGPIPE, SIG_IGN);
	return 0;
}

/* The text without the sanitizer's notes of an allocation it refused
   (the run then reports the failure itself): they carry the process id */
static std::string without_refusals(const std::string &err)
{
	std::string kept;
	size_t at = 0;
	while (at < err.size()) {
		size_t nl = err.find('\n', at);
		size_t end = nl == std::string::npos ? err.size() : nl + 1;
		std::string line = err.substr(at, end - at);
		if (!(line.compare(0, 2, "==") == 0 &&
		      line.find("==WARNING: AddressSanitizer failed to allocate ") != std::string::npos))
			kept += line;
		at = end;
	}
	return kept;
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

	Outcome fused = run_once(program, input, opts, true);
	Outcome plain = run_once(program, input, opts, false);
	/* a profile's or a pretty-printed program's heading holds the time it
	   was made */
	if (fused.budget || plain.budget || depends_on_the_run(program) || (opts & 7) == 5 || (opts & 7) == 6)
		return 0;
	if (fused.out != plain.out || without_refusals(fused.err) != without_refusals(plain.err) ||
	    fused.status != plain.status) {
		std::string both = "--- fused: status " + std::to_string(fused.status) + "\n" + fused.out + "\n--- stderr\n" +
				   fused.err + "\n--- unfused: status " + std::to_string(plain.status) + "\n" + plain.out +
				   "\n--- stderr\n" + plain.err;
		report("the fused and the unfused run differ", both);
	}
	return 0;
}
