// The POSIX regular-expression matcher: compile a pattern into a program
// (an NFA run as a lazily built DFA), then search subjects for the
// leftmost-longest match with sub-expression registers and back references.
// Standalone: nothing here knows the interpreter. Failures are codes
// (REG_ESPACE for every allocation failure); the library never prints.
#ifndef VESK_REGEX_H
#define VESK_REGEX_H

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace vesk {

/* ---- bytes that form no character ----
   In a multibyte locale a byte that starts no valid character is still data:
   it counts as one character of its own. Its wide value is a lone low
   surrogate, which no locale's decoder yields, so it never equals a real
   character and converts back to the very same byte. */
constexpr uint32_t RAW_BYTE_WIDE_BASE = 0xDC00;
inline uint32_t raw_byte_wide(unsigned char b) { return RAW_BYTE_WIDE_BASE + b; }
inline bool is_raw_byte_wide(uint32_t w) { return (w & ~uint32_t(0xFF)) == RAW_BYTE_WIDE_BASE; }
/* wcrtomb that also writes such a byte back */
inline size_t wide_char_to_bytes(char *out, wchar_t wc, mbstate_t *mbs)
{
	if (is_raw_byte_wide(uint32_t(wc))) {
		*out = char(wc & 0xFF);
		return 1;
	}
	return wcrtomb(out, wc, mbs);
}

/* ---- syntax word ---- */

typedef uint64_t RegexSyntax;
typedef RegexSyntax reg_syntax_t;

constexpr RegexSyntax RE_BACKSLASH_ESCAPE_IN_LISTS = 0x1;
constexpr RegexSyntax RE_BK_PLUS_QM = 0x2;
constexpr RegexSyntax RE_CHAR_CLASSES = 0x4;
constexpr RegexSyntax RE_CONTEXT_INDEP_ANCHORS = 0x8;
constexpr RegexSyntax RE_CONTEXT_INDEP_OPS = 0x10;
constexpr RegexSyntax RE_CONTEXT_INVALID_OPS = 0x20;
constexpr RegexSyntax RE_DOT_NEWLINE = 0x40;
constexpr RegexSyntax RE_DOT_NOT_NULL = 0x80;
constexpr RegexSyntax RE_HAT_LISTS_NOT_NEWLINE = 0x100;
constexpr RegexSyntax RE_INTERVALS = 0x200;
constexpr RegexSyntax RE_LIMITED_OPS = 0x400;
constexpr RegexSyntax RE_NEWLINE_ALT = 0x800;
constexpr RegexSyntax RE_NO_BK_BRACES = 0x1000;
constexpr RegexSyntax RE_NO_BK_PARENS = 0x2000;
constexpr RegexSyntax RE_NO_BK_REFS = 0x4000;
constexpr RegexSyntax RE_NO_BK_VBAR = 0x8000;
constexpr RegexSyntax RE_NO_EMPTY_RANGES = 0x10000;
constexpr RegexSyntax RE_UNMATCHED_RIGHT_PAREN_ORD = 0x20000;
constexpr RegexSyntax RE_NO_POSIX_BACKTRACKING = 0x40000;
constexpr RegexSyntax RE_NO_TOV_OPS = 0x80000;
constexpr RegexSyntax RE_NO_GNU_OPS = RE_NO_TOV_OPS;
constexpr RegexSyntax RE_DEBUG = 0x100000;
constexpr RegexSyntax RE_INVALID_INTERVAL_ORD = 0x200000;
constexpr RegexSyntax RE_ICASE = 0x400000;
constexpr RegexSyntax RE_CARET_ANCHORS_HERE = 0x800000;
constexpr RegexSyntax RE_CONTEXT_INVALID_DUP = 0x1000000;
constexpr RegexSyntax RE_NO_SUB = 0x2000000;
/* Compile as in a single-byte locale, each byte a character: for an ASCII
   pattern that is to search ASCII texts, where both read the same. */
constexpr RegexSyntax RE_BYTE_CHARS = 0x100000000ull;

/* Fixed words: regcomp's two, and the interpreter's run modes. */
constexpr RegexSyntax RE_SYNTAX_POSIX_EXTENDED = 0x3B2FC;
constexpr RegexSyntax RE_SYNTAX_POSIX_BASIC = 0x10102C6;
constexpr RegexSyntax RE_SYNTAX_GNU_AWK = 0x23B24D;      /* default mode */
constexpr RegexSyntax RE_SYNTAX_POSIX_AWK = 0x2BB2FD;    /* --posix */
constexpr RegexSyntax RE_SYNTAX_AWK = 0xBE0CD;           /* --traditional */
constexpr RegexSyntax RE_SYNTAX_AWK_INTERVALS = 0x201200; /* added by --re-interval */

/* Compiles use this word (re_compile_pattern); initially 0. */
extern RegexSyntax re_syntax_options;

/* ---- result codes ---- */

enum RegexErrorCode : int {
	REG_SUCCESS = 0,
	REG_NOERROR = 0,
	REG_NOMATCH = 1,
	REG_BADPAT = 2,
	REG_ECOLLATE = 3,
	REG_ECTYPE = 4,
	REG_EESCAPE = 5,
	REG_ESUBREG = 6,
	REG_EBRACK = 7,
	REG_EPAREN = 8,
	REG_EBRACE = 9,
	REG_BADBR = 10,
	REG_ERANGE = 11,
	REG_ESPACE = 12,
	REG_BADRPT = 13,
	REG_PREMATURE_END = 14,
	REG_EEND = 14,
	REG_TOO_BIG = 15,
	REG_ESIZE = 15,
	REG_UNMATCHED_RPAREN = 16,
	REG_ERPAREN = 16,
};

/* The messages, NUL-separated, "Success" first; the offsets index by code. */
extern const char __re_error_msgid[];
extern const uint64_t __re_error_msgid_idx[17];

/* regcomp flags */
constexpr int REG_EXTENDED = 1;
constexpr int REG_ICASE = 2;
constexpr int REG_NEWLINE = 4;
constexpr int REG_NOSUB = 8;

/* regexec flags (also the eflags of the internal search) */
constexpr int REG_NOTBOL = 1;
constexpr int REG_NOTEOL = 2;
constexpr int REG_STARTEND = 4;

/* ---- pattern buffer ---- */

struct RegexProgram;

/* The 64-byte pattern buffer (regex_t). Flag bits live in `flags` and are
   reached through the PB_* masks below. */
struct PatternBuffer {
	RegexProgram *program;      /* NULL before a compile and after a failed one */
	uint64_t program_allocated; /* bytes allocated for *program */
	uint64_t program_used;
	RegexSyntax syntax;         /* word the pattern was compiled with */
	char *fastmap;              /* caller's 256-byte first-byte map, or NULL */
	unsigned char *translate;   /* caller's 256-byte byte map, or NULL */
	uint64_t re_nsub;           /* number of groups */
	uint32_t flags;             /* PB_* bits */
	uint32_t unused;
};
typedef PatternBuffer regex_t;

constexpr uint32_t PB_MAY_MATCH_EMPTY = 0x80000000u;   /* can_be_null */
constexpr uint32_t PB_REGISTER_POLICY = 0x60000000u;   /* 2-bit field */
constexpr int PB_REGISTER_POLICY_SHIFT = 29;
constexpr uint32_t PB_FASTMAP_VALID = 0x10000000u;     /* fastmap_accurate */
constexpr uint32_t PB_NO_POSITIONS = 0x08000000u;      /* no_sub */
constexpr uint32_t PB_NOT_AT_LINE_START = 0x04000000u; /* not_bol */
constexpr uint32_t PB_NOT_AT_LINE_END = 0x02000000u;   /* not_eol */
constexpr uint32_t PB_NEWLINE_IS_ANCHOR = 0x01000000u; /* newline_anchor */

/* register_policy values */
constexpr unsigned REGS_UNALLOCATED = 0;
constexpr unsigned REGS_REALLOCATE = 1;
constexpr unsigned REGS_FIXED = 2;

inline bool pb_flag(const PatternBuffer *b, uint32_t mask) { return (b->flags & mask) != 0; }
inline void pb_set_flag(PatternBuffer *b, uint32_t mask, bool on)
{
	if (on)
		b->flags |= mask;
	else
		b->flags &= ~mask;
}
inline unsigned pb_register_policy(const PatternBuffer *b)
{
	return (b->flags & PB_REGISTER_POLICY) >> PB_REGISTER_POLICY_SHIFT;
}
inline void pb_set_register_policy(PatternBuffer *b, unsigned policy)
{
	b->flags = (b->flags & ~PB_REGISTER_POLICY) | ((uint32_t(policy) << PB_REGISTER_POLICY_SHIFT) & PB_REGISTER_POLICY);
}

/* ---- match results ---- */

typedef int32_t regoff_t;

/* Caller-owned register block: entry 0 the whole match, entry i group i;
   -1 in both arrays for a group that did not take part. */
struct MatchRegisters {
	uint32_t count;
	regoff_t *starts;
	regoff_t *ends;
};

struct regmatch_t {
	regoff_t rm_so;
	regoff_t rm_eo;
};

/* ---- compiling ---- */

/* Stores the word in re_syntax_options; returns the previous one. */
RegexSyntax re_set_syntax(RegexSyntax syntax);
/* Compiles length bytes (NULs allowed) with re_syntax_options. The caller
   sets translate and fastmap (or NULL) on a zeroed or regfree'd buffer.
   NULL on success, else the error message (not to be freed). */
const char *re_compile_pattern(const char *pattern, size_t length, PatternBuffer *buffer);
/* Fills buffer->fastmap (must not be NULL); returns 0. */
int re_compile_fastmap(PatternBuffer *buffer);

int regcomp(PatternBuffer *buffer, const char *pattern, int cflags);
size_t regerror(int errcode, const PatternBuffer *buffer, char *errbuf, size_t errbuf_size);
/* Frees the program, fastmap and translate. */
void regfree(PatternBuffer *buffer);
/* The compiled program (buffer->program set) reads UTF-8 or single bytes:
   every ASCII byte of a text is a character of its own. */
bool regex_ascii_bytes_are_chars(const PatternBuffer *buffer);

/* ---- matching ---- */

/* Searches start positions from start towards start + range (backwards
   when range < 0). Result: start of the match, -1 no match, -2 internal
   error (memory exhausted, or a subject too long for 32-bit offsets). */
regoff_t re_search(PatternBuffer *buffer, const char *string, size_t length, regoff_t start,
                   regoff_t range, MatchRegisters *regs);
/* re_search that finds only the whole match's place: the groups' registers
   are set to -1, and the work of placing them is not done. */
regoff_t re_search_whole(PatternBuffer *buffer, const char *string, size_t length, regoff_t start,
                         regoff_t range, MatchRegisters *regs);
/* Whether a match can start only at the text's start (every branch
   begins with a start anchor): a search tries nothing else. */
bool re_only_at_start(const PatternBuffer *buffer);
/* Whether a match starts between start and start + range: 1 yes, -1 no,
   -2 as above. Each try stops where its first match ends. */
int re_search_exists(PatternBuffer *buffer, const char *string, size_t length, regoff_t start, regoff_t range);
/* Length of the longest match anchored at start; -1, -2 as above. */
regoff_t re_match(PatternBuffer *buffer, const char *string, size_t length, regoff_t start,
                  MatchRegisters *regs);
regoff_t re_search_2(PatternBuffer *buffer, const char *string1, regoff_t length1, const char *string2,
                     regoff_t length2, regoff_t start, regoff_t range, MatchRegisters *regs, regoff_t stop);
void re_set_registers(PatternBuffer *buffer, MatchRegisters *regs, uint32_t count, regoff_t *starts,
                      regoff_t *ends);

/* 0 match, REG_NOMATCH, REG_BADPAT (unknown eflags), REG_ESPACE (memory
   exhausted or subject too long). */
int regexec(const PatternBuffer *buffer, const char *string, size_t nmatch, regmatch_t pmatch[], int eflags);

} // namespace vesk

#endif
