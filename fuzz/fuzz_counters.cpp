// Helpers of the program target compiled without coverage: where the
// coverage counters lie (an instrumented file that names the section's
// bounds loses its own counters), and the scan of a run's standard error,
// whose texts the fuzzer must not learn and then put into programs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" {
__attribute__((weak)) extern uint8_t __start___sancov_cntrs[];
__attribute__((weak)) extern uint8_t __stop___sancov_cntrs[];
}

uint8_t *fuzz_counters(size_t *bytes)
{
	if (!__start___sancov_cntrs || uintptr_t(__stop___sancov_cntrs) <= uintptr_t(__start___sancov_cntrs)) {
		*bytes = 0;
		return nullptr;
	}
	*bytes = size_t(uintptr_t(__stop___sancov_cntrs) - uintptr_t(__start___sancov_cntrs));
	return __start___sancov_cntrs;
}

/* Whether text holds mark, compared byte by byte: the C library's
   comparisons report their operands to the fuzzer, which would learn the
   marks and write them into programs. */
static bool holds(const std::string &text, const char *mark)
{
	size_t n = std::strlen(mark);
	for (size_t i = 0; i + n <= text.size(); i++) {
		size_t k = 0;
		while (k < n && static_cast<volatile const char *>(text.data())[i + k] == mark[k])
			k++;
		if (k == n)
			return true;
	}
	return false;
}

/* Whether a run's standard error holds an internal error or a sanitizer
   report. */
bool fuzz_bad_report(const std::string &err)
{
	static const char *const marks[] = { ": fatal: internal error line ", "fatal error: internal error",
					     "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: " };
	for (const char *m : marks)
		if (holds(err, m))
			return true;
	return false;
}
