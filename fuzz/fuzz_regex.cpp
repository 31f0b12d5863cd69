// Fuzz target for the matcher library. Input: an option byte (bit 0 case
// folding, bit 1 a UTF-8 locale), the pattern, a NUL byte, the subject. The
// pattern is compiled under every syntax word the program and regcomp use;
// the DFA pre-filter and the full matcher must agree on whether the subject
// matches, and the search with registers must find the same start.
#include "regex/dfa.h"
#include "regex/regex.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vesk {

/* The full matcher accepted the text, so the DFA must read it too. */
[[noreturn]] void dfaerror(const char *mesg)
{
	std::fprintf(stderr, "the DFA refused a pattern the full matcher compiled: %s\n", mesg);
	std::abort();
}

void dfawarn(const char *) {}

} // namespace vesk

using namespace vesk;

namespace {

const RegexSyntax syntax_words[] = {
	RE_SYNTAX_GNU_AWK,
	RE_SYNTAX_POSIX_AWK,
	RE_SYNTAX_AWK,
	RE_SYNTAX_AWK | RE_SYNTAX_AWK_INTERVALS,
	RE_SYNTAX_POSIX_EXTENDED,
	RE_SYNTAX_POSIX_BASIC,
};

/* the interpreter's single-byte folding: capitals to small letters */
unsigned char fold_table[256];

[[noreturn]] void disagree(const char *what, const std::vector<char> &pat, const std::vector<char> &subj,
			   RegexSyntax syn, unsigned opts)
{
	std::fprintf(stderr, "%s: syntax 0x%llx options %u pattern \"%.*s\" subject \"%.*s\"\n", what,
		     (unsigned long long) syn, opts, (int) pat.size(), pat.data(), (int) subj.size(), subj.data());
	std::abort();
}

void check(const std::vector<char> &pat, const std::vector<char> &subj, RegexSyntax syn, unsigned opts)
{
	bool fold = opts & 1;
	bool single_byte = MB_CUR_MAX == 1;
	PatternBuffer pb;
	std::memset(&pb, 0, sizeof pb);
	pb.fastmap = static_cast<char *>(std::malloc(256));
	pb.translate = fold && single_byte ? fold_table : nullptr;
	re_set_syntax(fold && !single_byte ? syn | RE_ICASE : syn);
	const char *err = re_compile_pattern(pat.data(), pat.size(), &pb);
	if (err != nullptr) {
		pb.translate = nullptr;
		regfree(&pb);
		return;
	}
	pb.flags &= ~PB_NEWLINE_IS_ANCHOR;

	dfasyntax(syn | (fold ? RE_ICASE : 0), fold, '\n');
	dfacasetable(fold && single_byte ? fold_table : nullptr);
	DfaMatcher *d = dfaalloc();
	dfacomp(pat.data(), pat.size(), d, 1);

	regoff_t len = regoff_t(subj.size());
	regoff_t plain = re_search(&pb, subj.data(), len, 0, len, nullptr);
	MatchRegisters regs = { 0, nullptr, nullptr };
	regoff_t where = re_search(&pb, subj.data(), len, 0, len, &regs);
	if (plain != -2 && where != -2) {
		if (plain != where)
			disagree("searches with and without registers differ", pat, subj, syn, opts);
		if (where >= 0 && (regs.count < 1 || regs.starts[0] != where || regs.ends[0] < where || regs.ends[0] > len))
			disagree("registers do not hold the match", pat, subj, syn, opts);
	}
	std::free(regs.starts);
	std::free(regs.ends);

	std::vector<char> text(subj);
	text.push_back('\1');
	int backref = 0;
	char *r = dfaexec(d, text.data(), text.data() + subj.size(), 1, nullptr, &backref);
	if (text.back() != '\1')
		disagree("the DFA did not restore the byte after the text", pat, subj, syn, opts);
	if (plain != -2) {
		if (r == nullptr && plain >= 0)
			disagree("the DFA finds no match where the full matcher finds one", pat, subj, syn, opts);
		if (r != nullptr && !backref && plain == -1)
			disagree("the DFA finds a match where the full matcher finds none", pat, subj, syn, opts);
	}
	dfafree(d);
	std::free(d);
	pb.translate = nullptr;
	regfree(&pb);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	for (int i = 0; i < 256; i++)
		fold_table[i] = (unsigned char) i;
	for (int i = 'A'; i <= 'Z'; i++)
		fold_table[i] = (unsigned char) (i + 32);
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
	size_t plen = nul ? size_t(nul - rest) : n;
	std::vector<char> pat(rest, rest + plen);
	/* large counts only make each input slow: the budgets for them are
	   tested on their own */
	long number = 0;
	for (char c : pat) {
		number = c >= '0' && c <= '9' ? number * 10 + (c - '0') : 0;
		if (number > 300)
			return 0;
	}
	std::vector<char> subj;
	if (nul)
		subj.assign(nul + 1, rest + n);
	if (std::setlocale(LC_ALL, (opts & 2) ? "C.UTF-8" : "C") == nullptr)
		return 0;
	for (RegexSyntax syn : syntax_words)
		check(pat, subj, syn, opts);
	std::setlocale(LC_ALL, "C");
	return 0;
}
