// Records and module state shared by the pieces of the DFA pre-filter.
// Nothing outside src/regex/dfa_*.cpp uses this header.
#ifndef VESK_DFA_INTERNAL_H
#define VESK_DFA_INTERNAL_H

#include "regex/dfa.h"
#include "regex/regex.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace vesk {

/* Internal names live apart so that they never meet the interpreter's. */
namespace dfa_impl {

typedef int64_t DfaToken;
typedef int64_t state_num;

enum : DfaToken {
	TOK_END = -1,
	TOK_EMPTY = 256,
	TOK_BACKREF,
	TOK_LINE_START,
	TOK_LINE_END,
	TOK_WORD_START,
	TOK_WORD_END,
	TOK_WORD_EDGE,
	TOK_NOT_WORD_EDGE,
	TOK_OPTIONAL,
	TOK_STAR,
	TOK_PLUS,
	TOK_REPEAT,
	TOK_CONCAT,
	TOK_OR,
	TOK_LPAREN,
	TOK_RPAREN,
	TOK_ANYCHAR,
	TOK_MB_SET,
	TOK_WCHAR,
	TOK_SET
};

/* ---- byte sets ---- */

struct CharClass {
	uint32_t w[8];
};

inline bool tstbit(unsigned b, const CharClass &c) { return (c.w[b >> 5] >> (b & 31)) & 1; }
inline void setbit(unsigned b, CharClass &c) { c.w[b >> 5] |= uint32_t(1) << (b & 31); }
inline void clrbit(unsigned b, CharClass &c) { c.w[b >> 5] &= ~(uint32_t(1) << (b & 31)); }
inline void zeroset(CharClass &c) { std::memset(&c, 0, sizeof c); }
inline void notset(CharClass &c)
{
	for (auto &x : c.w)
		x = ~x;
}
inline bool equal(const CharClass &a, const CharClass &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool emptyset(const CharClass &c)
{
	uint32_t u = 0;
	for (auto x : c.w)
		u |= x;
	return u == 0;
}

/* ---- contexts and constraints ---- */

constexpr int CONTEXT_OTHER = 1;
constexpr int CONTEXT_WORD = 2;
constexpr int CONTEXT_EOL = 4;
constexpr int CONTEXT_ALL = 7;

constexpr unsigned NO_CONSTRAINT = 0x777;
constexpr unsigned BEGLINE_CONSTRAINT = 0x444;
constexpr unsigned ENDLINE_CONSTRAINT = 0x700;
constexpr unsigned BEGWORD_CONSTRAINT = 0x050;
constexpr unsigned ENDWORD_CONSTRAINT = 0x202;
constexpr unsigned LIMWORD_CONSTRAINT = 0x252;
constexpr unsigned NOTLIMWORD_CONSTRAINT = 0x525;

inline bool succeeds_in_context(unsigned constraint, int prev, int next)
{
	unsigned sel = 0;
	if (next & CONTEXT_EOL)
		sel |= constraint >> 8;
	if (next & CONTEXT_WORD)
		sel |= constraint >> 4;
	if (next & CONTEXT_OTHER)
		sel |= constraint;
	return (sel & 0xF & unsigned(prev)) != 0;
}
inline bool prev_newline_dependent(unsigned c) { return ((c >> 2) & 0x111) != (c & 0x111); }
inline bool prev_letter_dependent(unsigned c) { return ((c >> 1) & 0x111) != (c & 0x111); }

/* ---- positions and states ---- */

struct DfaPosition {
	size_t index;
	unsigned constraint;
};

struct DfaPositionSet {
	DfaPosition *items;
	size_t count;
	size_t capacity;
};

struct DfaMatcherState {
	uint64_t hash;
	DfaPositionSet positions;
	unsigned char context;
	unsigned char has_backref;
	unsigned short accept_constraint;
	DfaToken first_end_token;
	DfaPositionSet mb_positions;
};

struct DfaMustNode {
	int is_exact;
	char *text;
	DfaMustNode *next;
};

} // namespace dfa_impl
using namespace dfa_impl;

struct DfaMatcher {
	CharClass *byte_sets;
	size_t byte_set_count;
	size_t byte_set_capacity;
	DfaToken *tokens;
	size_t token_count;
	size_t token_capacity;
	size_t stack_depth;
	size_t leaf_count;
	size_t pattern_count;
	unsigned char_max_bytes;
	DfaMatcherState *states;
	state_num state_count;
	state_num state_capacity;
	DfaPositionSet *follow_sets;
	int searching;
	state_num table_slots;
	int tables_built;
	state_num **transitions;
	state_num **transition_block;
	state_num **accepting_transitions;
	int *accept_contexts;
	state_num *newline_targets;
	unsigned char *dead_states;	/* per state: no match can follow without a newline */
	bool tail_only;		/* every match ends at the text's end and is at most */
	size_t tail_max;	/* tail_max bytes long, with no other anchor: only the
				   text's last tail_max bytes are read */
	unsigned char *eol_accepts;	/* per state: accepts at the text's end only, and its
					   table is in transitions (the inner loop keeps it) */
	DfaMustNode *must_list;

	/* Safety and speed, beyond the automaton itself. */
	bool unsupported;	/* no automaton: the caller uses the full matcher */
	bool over_budget;	/* a size budget was hit while compiling */
	bool exhausted;		/* the state budget was hit while running: always defer */
	bool line_anchored;	/* has ^ or $: a newline in the subject defers */
	bool mb_sensitive;	/* UTF-8: a byte >= 0x80 in the subject defers */
	size_t follow_total;	/* positions held by follow sets */
	size_t analysis_work;	/* positions visited while computing them */
	size_t state_positions;	/* positions held by states */
	bool has_constraints;	/* anchors or word operators: contexts matter */
	bool start_anchored;	/* a match can begin only at the start of the text */
	bool skip_any;		/* some state has skip data */
	int *skip_kind;		/* per state: SKIP_NONE, SKIP_SCAN, or the one byte that leaves it */
	bool **skip_exits;	/* per state with skip data: the bytes that leave it */
	/* State 0's pair filter (searching, no contexts): the few bytes that
	   leave it, then the few that do not lead back to it after one of
	   them, each sixteen times; a place whose two bytes are not one of
	   each (nor a newline) leaves the automaton in state 0. pair_state 0
	   while unknown, 1 ready, -1 none; pair_tries counts the looks. */
	unsigned char pair_vectors[8][16];
	bool fresh_start;	/* in state 0 no match is under way (no position of it follows another) */
	const char *match_floor;	/* the last exec's place before which no match begins */
	int pair_state;
	int pair_tries;
	int first_byte;		/* dfa_leftmost: the one byte a match begins with, -1 none, -2 unknown */
	bool lead[2][256];	/* dfa_leftmost: the bytes a match can begin with; [1] adds those >= 0x80 */
	int lead_count;		/* 2 or 3 when so few bytes can begin a match (else 0): */
	unsigned char lead_vectors[3][16];	/* each sixteen times */
	char *prefix;		/* a string every match begins with, or null */
	size_t prefix_len;
	const char *must;	/* longest must string, or null */
	size_t must_len;
	state_num *state_hash;	/* open-addressed index of states by hash */
	size_t state_hash_size;	/* a power of two, or 0 */
};

namespace dfa_impl {

/* ---- budgets: beyond these the pattern gets no automaton ---- */

constexpr size_t MAX_TOKENS = 20000;
constexpr size_t MAX_FOLLOW_POSITIONS = 4000000;
constexpr size_t MAX_ANALYSIS_WORK = 10000000;
constexpr state_num MAX_STATES = 20000;
constexpr size_t MAX_STATE_POSITIONS = 4000000;
constexpr int MAX_TABLES = 1024;

/* A state that most bytes lead back to is left by scanning for the others. */
constexpr int SKIP_NONE = -2;
constexpr int SKIP_SCAN = -1;
constexpr int SKIP_MIN_LOOPS = 192;

/* dfa_leftmost's steps past the places it tries, per place */
constexpr long LEFTMOST_BUDGET = 6;

/* ---- module state ---- */

extern uint64_t syntax_bits;
extern bool syntax_bits_set;
extern bool case_fold;
extern unsigned char eolbyte;
extern int sbit[256];
extern CharClass letters;
extern CharClass newline;

/* Folding, set up by dfa_setup_locale at each compile. The full matcher
   compares subject bytes after mapping them through subject_map; the sets
   it builds hold pattern bytes mapped the same way, and class members
   mapped through class_map. */
extern unsigned char subject_map[256];
extern unsigned char class_map[256];
extern bool fold_active;	/* a non-identity subject_map */
extern bool icase_names;	/* "upper"/"lower" classes mean "alpha" */
extern bool locale_utf8;	/* UTF-8 locale at this compile */
extern bool locale_multibyte;	/* MB_CUR_MAX > 1 at this compile */

extern DfaMatcher *dfa;		/* the matcher being compiled */

/* ---- support ---- */

[[noreturn]] void xalloc_die();
void *xmalloc(size_t n);
void *xnmalloc(size_t n, size_t size);
void *xcalloc(size_t n, size_t size);
void *xzalloc(size_t size);
void *xrealloc(void *p, size_t size);
void *xnrealloc(void *p, size_t n, size_t size);
void *x2nrealloc(void *p, size_t *pn, size_t size);
void *xmemdup(const void *p, size_t size);

/* Makes room for index i in an array of capacity cap (growth by half). */
template <typename T> inline void grow_for(T *&arr, size_t &cap, size_t i)
{
	if (i < cap)
		return;
	size_t n = arr == nullptr ? i + 1 : i;
	if (arr == nullptr)
		cap = 0;
	if (n <= cap)
		n = cap;
	arr = static_cast<T *>(x2nrealloc(arr, &n, sizeof(T)));
	cap = n;
}

int char_context(unsigned char b);
int charclass_context(const CharClass &c);
size_t charclass_index(const CharClass &c);
bool using_utf8();
void dfa_setup_locale();
/* The set the full matcher accepts for a set s of mapped bytes. */
void unmap_set(const CharClass &s, CharClass &out);

typedef int (*CharPred)(int);
struct PredName {
	const char *name;
	CharPred pred;
	bool single_byte_only;
};
const PredName *find_pred(const char *name);

/* ---- compiler ---- */

DfaToken lex();
void dfaparse(const char *s, size_t len, DfaMatcher *d);
extern DfaToken lasttok;
extern bool laststart;
extern int minrep, maxrep;
extern const char *lexptr;
extern size_t lexleft;
extern size_t parens;
extern wchar_t wctok;
extern int cur_mb_len;
extern mbstate_t mbs;
/* Multibyte members of the last bracket expression (UTF-8 only), handed
   to the parser with TOK_MB_SET. */
struct WideMember {
	unsigned char bytes[8];
	int len;
};
extern WideMember *bracket_wides;
extern size_t bracket_wide_count;
extern DfaToken bracket_byte_token;	/* TOK_SET + i for the one-byte part, or -1 */
/* For TOK_WCHAR: the bytes of the character as written in the pattern. */
extern unsigned char wc_bytes[8];
extern int wc_len;

void dfamust(DfaMatcher *d);

/* ---- analysis ---- */

void alloc_position_set(DfaPositionSet *s, size_t size);
void free_position_set(DfaPositionSet *s);
void copy(const DfaPositionSet *src, DfaPositionSet *dst);
void insert(DfaPosition p, DfaPositionSet *s);
void merge(const DfaPositionSet *s1, const DfaPositionSet *s2, DfaPositionSet *m);
void epsclosure(DfaPositionSet *s, const DfaMatcher *d);
int state_separate_contexts(const DfaPositionSet *s);
state_num state_index(DfaMatcher *d, const DfaPositionSet *s, int context);
void dfaanalyze(DfaMatcher *d, int searching);

/* ---- states and tables ---- */

void build_state_zero(DfaMatcher *d);
void build_state(state_num s, DfaMatcher *d);
void realloc_trans_if_necessary(DfaMatcher *d, state_num s);

} // namespace dfa_impl
} // namespace vesk

#endif
