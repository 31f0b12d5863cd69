// Internal records of the POSIX matcher, shared by its compile and match
// halves. Nothing outside src/regex/regex*.cpp and regcomp/regexec uses it.
#ifndef VESK_REGEX_INTERNAL_H
#define VESK_REGEX_INTERNAL_H

#include "regex/regex.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace vesk {

/* ---- byte sets ---- */

struct RegexByteSet {
	// Byte b is bit b & 63 of word b >> 6, so four words cover 0 to 255. Byte 97 is bit 33 of
	// w[1].
	uint64_t w[4];
};

// b must be below 256 here and in the two helpers below: b >> 6 indexes the four words without a
// check.
inline bool bitset_contains(const RegexByteSet *s, unsigned b) { return (s->w[b >> 6] >> (b & 63)) & 1; }
inline void bitset_set(RegexByteSet *s, unsigned b) { s->w[b >> 6] |= uint64_t(1) << (b & 63); }
inline void bitset_clear(RegexByteSet *s, unsigned b) { s->w[b >> 6] &= ~(uint64_t(1) << (b & 63)); }
inline void bitset_empty(RegexByteSet *s) { s->w[0] = s->w[1] = s->w[2] = s->w[3] = 0; }
inline void bitset_set_all(RegexByteSet *s) { s->w[0] = s->w[1] = s->w[2] = s->w[3] = ~uint64_t(0); }
// Flips all 256 bits, so bytes from 0x80 up enter the set too; a caller that wants only
// single-byte characters has to mask the result afterwards.
inline void bitset_not(RegexByteSet *s)
{
	for (auto &x : s->w)
		x = ~x;
}
inline void bitset_merge(RegexByteSet *to, const RegexByteSet *from)
{
	for (int i = 0; i < 4; i++)
		to->w[i] |= from->w[i];
}
// Intersects in place, where bitset_merge unites. Neither touches its second argument.
inline void bitset_mask(RegexByteSet *to, const RegexByteSet *from)
{
	for (int i = 0; i < 4; i++)
		to->w[i] &= from->w[i];
}
inline bool bitset_is_empty(const RegexByteSet *s) { return (s->w[0] | s->w[1] | s->w[2] | s->w[3]) == 0; }

inline bool is_blank(int c) { return c == ' ' || c == '\t'; }
// Both arguments must have the same type, or T cannot be deduced; mixed widths need a cast at the
// call.
template <typename T> inline T MAX(T a, T b) { return a > b ? a : b; }
template <typename T> inline T MIN(T a, T b) { return a < b ? a : b; }

/* ---- context bits ---- */

constexpr unsigned CTX_WORD = 1;
// Context bits describe one position and may be combined. The same bits serve for the position
// before a node and the one after it; the constraint says which side is meant.
constexpr unsigned CTX_NEWLINE = 2;
constexpr unsigned CTX_BUF_START = 4;
constexpr unsigned CTX_BUF_END = 8;

/* ---- constraints and anchor kinds ---- */

constexpr unsigned C_PREV_WORD = 0x1;
// Constraint bits are requirements that must all hold. The PREV ones are tested by
// prev_context_fails and the NEXT ones by next_context_fails.
constexpr unsigned C_PREV_NOT_WORD = 0x2;
constexpr unsigned C_NEXT_WORD = 0x4;
constexpr unsigned C_NEXT_NOT_WORD = 0x8;
constexpr unsigned C_PREV_NEWLINE = 0x10;
constexpr unsigned C_NEXT_NEWLINE = 0x20;
constexpr unsigned C_PREV_BUF_START = 0x40;
constexpr unsigned C_NEXT_BUF_END = 0x80;
// Neither context test reads this bit or the next one. An edge is a word start or a word end, and
// bits that must all hold cannot express such a choice.
constexpr unsigned C_WORD_EDGE = 0x100;
constexpr unsigned C_NOT_WORD_EDGE = 0x200;

// The anchor kinds are built from the C_ bits above, so an anchor's value can serve directly as a
// constraint. This one equals C_PREV_NEWLINE.
constexpr unsigned ANCHOR_LINE_START = 0x10;
constexpr unsigned ANCHOR_LINE_END = 0x20;
constexpr unsigned ANCHOR_BUF_START = 0x40;
constexpr unsigned ANCHOR_BUF_END = 0x80;
// 0x6 is C_PREV_NOT_WORD | C_NEXT_WORD: no word character before, one after.
constexpr unsigned ANCHOR_WORD_START = 0x6;
// 0x9 is C_PREV_WORD | C_NEXT_NOT_WORD, the mirror image of a word start.
constexpr unsigned ANCHOR_WORD_END = 0x9;
// 0x5 asks for a word character on both sides; 0xA below asks for none on either side.
constexpr unsigned ANCHOR_INSIDE_WORD = 0x5;
constexpr unsigned ANCHOR_OUTSIDE_WORD = 0xA;
constexpr unsigned ANCHOR_WORD_EDGE = 0x100;
constexpr unsigned ANCHOR_NOT_WORD_EDGE = 0x200;

// True as soon as one requirement on the preceding side is unmet, so a constraint of 0 never
// fails. With constraint 0x6 and ctx CTX_WORD it fails, because C_PREV_NOT_WORD is asked for.
inline bool prev_context_fails(unsigned constraint, unsigned ctx)
{
	// The start of the buffer does not count as a newline by itself: C_PREV_NEWLINE passes only if
	// ctx carries CTX_NEWLINE, whatever CTX_BUF_START says.
	return ((constraint & C_PREV_WORD) && !(ctx & CTX_WORD)) || ((constraint & C_PREV_NOT_WORD) && (ctx & CTX_WORD)) ||
	       ((constraint & C_PREV_NEWLINE) && !(ctx & CTX_NEWLINE)) ||
	       ((constraint & C_PREV_BUF_START) && !(ctx & CTX_BUF_START));
}
// The counterpart for the following side; PREV bits are ignored here, so a full check of an anchor
// needs both functions.
inline bool next_context_fails(unsigned constraint, unsigned ctx)
{
	return ((constraint & C_NEXT_WORD) && !(ctx & CTX_WORD)) || ((constraint & C_NEXT_NOT_WORD) && (ctx & CTX_WORD)) ||
	       ((constraint & C_NEXT_NEWLINE) && !(ctx & CTX_NEWLINE)) ||
	       ((constraint & C_NEXT_BUF_END) && !(ctx & CTX_BUF_END));
}

/* ---- tokens and NFA nodes ---- */

enum RegexTokenType : int32_t {
	RT_NONE = 0,
	RT_CHAR = 1,
	RT_END = 2,
	RT_BYTE_SET = 3,
	RT_BACKREF = 4,
	RT_ANY = 5,
	RT_CHARSET = 6,
	RT_UTF8_ANY = 7,
	// The numbers matter: 8 to 12 are the types that consume no input, and is_epsilon_type finds
	// them by bit 3. A new type placed in that range would be treated as one of them.
	RT_GROUP_OPEN = 8,
	RT_GROUP_CLOSE = 9,
	RT_ALT = 10,
	RT_STAR = 11,
	RT_ANCHOR = 12,
	RT_CONCAT = 16,
	RT_GROUP = 17,
	RT_PLUS = 18,
	RT_OPTIONAL = 19,
	RT_BRACKET_OPEN = 20,
	RT_BRACKET_CLOSE = 21,
	RT_RANGE_DASH = 22,
	RT_INTERVAL_OPEN = 23,
	RT_INTERVAL_CLOSE = 24,
	RT_NON_MATCH = 25,
	RT_COLL_OPEN = 26,
	RT_COLL_CLOSE = 27,
	RT_EQUIV_OPEN = 28,
	RT_EQUIV_CLOSE = 29,
	RT_CLASS_OPEN = 30,
	RT_CLASS_CLOSE = 31,
	RT_WORD = 32,
	RT_NOT_WORD = 33,
	RT_SPACE = 34,
	RT_NOT_SPACE = 35,
	RT_BACKSLASH = 36,
};

// The upper bound is needed because later types carry bit 3 too: RT_NON_MATCH is 25, and 25 & 8 is
// nonzero, but 25 exceeds RT_ANCHOR (12).
inline bool is_epsilon_type(int t) { return (t & 8) != 0 && t <= RT_ANCHOR; }

struct RegexCharset;

/* token bits */
constexpr uint8_t TK_DUPLICATE = 0x1;
constexpr uint8_t TK_OPT_GROUP = 0x2;
// re_dfa_add_node derives this bit from the node's type and mb_max, replacing whatever the
// incoming token carried.
constexpr uint8_t TK_ACCEPTS_MB = 0x4;
constexpr uint8_t TK_PARTIAL_MB = 0x8;
constexpr uint8_t TK_WORD_CHAR = 0x10;

struct RegexToken {
	// The members share storage, and only type tells which one holds the value. Check it before
	// reading, above all before following one of the pointers.
	union {
		unsigned char c;
		RegexByteSet *sbcset;
		RegexCharset *mbcset;
		int32_t idx;
		int32_t anchor;
	} opr;
	int32_t type;
	// A mask of C_ bits, cleared when a node is added and therefore set afterwards. The highest
	// bit, 0x200, fits in 16 bits.
	uint16_t constraint;
	uint8_t bits;
	uint8_t pad;
};

/* ---- node sets ---- */

struct RegexNodeSet {
	// Counted in elements, not bytes. Capacity 0 goes with a null elements pointer, which
	// re_node_set_insert relies on to pick a fresh allocation.
	int32_t capacity;
	int32_t count;
	// Kept ascending and without duplicates. Binary search, union, merge and comparison all depend
	// on that order.
	int32_t *elements;
};

// The init functions overwrite the set without freeing it, so they suit a raw or freed set; one
// that still owns storage would lose it.
int re_node_set_alloc(RegexNodeSet *set, int32_t size);
int re_node_set_init_1(RegexNodeSet *set, int32_t elem);
int re_node_set_init_2(RegexNodeSet *set, int32_t a, int32_t b);
int re_node_set_init_copy(RegexNodeSet *to, const RegexNodeSet *from);
int re_node_set_init_union(RegexNodeSet *to, const RegexNodeSet *a, const RegexNodeSet *b);
int re_node_set_merge(RegexNodeSet *to, const RegexNodeSet *from);
int re_node_set_add_intersect(RegexNodeSet *to, const RegexNodeSet *a, const RegexNodeSet *b);
// This and re_node_set_insert_last return 1 on success and -1 on failure, not a REG_ code.
int re_node_set_insert(RegexNodeSet *set, int32_t elem);
int re_node_set_insert_last(RegexNodeSet *set, int32_t elem);
int re_node_set_compare(const RegexNodeSet *a, const RegexNodeSet *b);
// Returns the position plus one, or 0 if absent, so the result works as a truth value; subtract 1
// before using it as an index.
int32_t re_node_set_contains(const RegexNodeSet *set, int32_t elem);
void re_node_set_remove_at(RegexNodeSet *set, int32_t idx);
// Keeps the allocation, so the set can be refilled without a new malloc.
inline void re_node_set_empty(RegexNodeSet *s) { s->count = 0; }
// Resets all fields, so freeing the set twice is harmless and it can be inserted into again.
inline void re_node_set_free(RegexNodeSet *s)
{
	free(s->elements);
	s->elements = nullptr;
	s->count = s->capacity = 0;
}

/* ---- states ---- */

constexpr uint8_t ST_HALT = 0x1;
constexpr uint8_t ST_ACCEPTS_MB = 0x2;
constexpr uint8_t ST_HAS_BACKREF = 0x4;
// Marks a state that holds an anchor or a constrained node, so which of its nodes apply depends on
// the context.
constexpr uint8_t ST_HAS_CONSTRAINT = 0x8;

// States are interned: the program's buckets own them, and the transition tables point to them.
// Equal requests give the same pointer, so a state's nodes must not change once it is registered.
struct RegexState {
	uint32_t hash;
	// With a context, only the nodes whose preceding-side constraints hold in it.
	RegexNodeSet nodes;
	// The members of nodes that are not epsilon types, filled in by register_state.
	RegexNodeSet consuming_nodes;
	RegexNodeSet inverse_closure;
	// The full set the state was requested with. It points at nodes unless a constrained node
	// forced a separate copy, which the state then owns.
	RegexNodeSet *entrance_nodes;
	// The table is owned by the state, but the states it points to are not: free_state releases
	// only the array.
	RegexState **transitions;
	RegexState **word_transitions;
	uint8_t context;
	uint8_t flags;
};

// The states whose hash has the same low bits. A lookup scans the array, and growth moves only the
// pointers, never the states.
struct RegexStateBucket {
	int32_t count;
	int32_t capacity;
	RegexState **array;
};

/* ---- bracket charsets and the parse tree ---- */

struct RegexCharset {
	wchar_t *wide_chars;
	int32_t wide_char_count;
	// Parallel to range_ends: entry i of both arrays bounds one range, and range_count gives the
	// length of each.
	wchar_t *range_starts;
	wchar_t *range_ends;
	int32_t range_count;
	wctype_t *classes; /* full width: wctype_t is pointer-sized here */
	int32_t class_count;
	bool non_match;
};

struct RegexTreeNode {
	RegexTreeNode *parent;
	RegexTreeNode *left;
	RegexTreeNode *right;
	RegexTreeNode *first;
	RegexTreeNode *next;
	RegexToken token;
	int32_t node_index;
};

// Nodes are embedded in their block, so a tree node cannot be freed alone and its address stays
// good as long as the block lives.
constexpr int TREE_BLOCK_NODES = 15;
struct RegexTreeBlock {
	RegexTreeBlock *next;
	RegexTreeNode nodes[TREE_BLOCK_NODES];
};

/* ---- the compiled program ---- */

struct RegexProgram {
	// Indexed by node number, as are next_node, origin_node, epsilon_dests and closures.
	// re_dfa_add_node may move these arrays, so pointers into them do not survive adding a node.
	RegexToken *node_table;
	uint64_t node_capacity;
	uint64_t node_count;
	// This and the next three may be null while nodes are being made; re_dfa_add_node grows and
	// initialises only those already allocated.
	int32_t *next_node;
	int32_t *origin_node;
	RegexNodeSet *epsilon_dests;
	RegexNodeSet *closures;
	// Not grown by re_dfa_add_node, so a node added after its allocation has no slot here.
	RegexNodeSet *inverse_closures;
	RegexStateBucket *state_buckets;
	RegexState *start_state;
	RegexState *start_state_word;
	RegexState *start_state_newline;
	RegexState *start_state_buf;
	RegexTreeNode *parse_tree;
	RegexTreeBlock *tree_blocks;
	RegexByteSet *single_byte_chars;
	int32_t tree_block_used;
	// ANDed with a hash to pick a bucket, so it must be the bucket count less one, with that count
	// a power of two.
	uint32_t state_hash_mask;
	int32_t start_node;
	int32_t backref_count;
	uint64_t backref_groups;
	uint64_t completed_groups;
	bool has_branching;
	bool has_multibyte_nodes;
	bool utf8;
	bool maps_non_ascii;
	bool word_ops_used;
	int32_t mb_max;
	RegexByteSet word_chars;
	RegexSyntax syntax;
	int32_t *group_map;
	/* whether the transition tables treat a newline as an anchoring one
	   (the pattern buffer's flag at search time); -1 before any search */
	int32_t table_newline_anchor;
	/* budgets against hostile patterns (compile only) */
	int64_t tree_nodes_made;
	int64_t closure_elements;
	int32_t recursion_depth;
	/* copies made by constraint propagation, by origin and constraint
	   (open addressing; compile only) */
	int32_t *dup_index;
	uint32_t dup_index_mask;
	uint32_t dup_index_used;
};

extern RegexByteSet utf8_sb_map;

/* Budgets: past them compilation or matching fails with REG_ESPACE. */
constexpr int RE_MAX_PARSE_DEPTH = 2000;
constexpr int RE_MAX_RECURSION = 20000;
// 1,048,576 nodes: re_dfa_add_node refuses the next one, so indices stay far inside int32_t.
constexpr int64_t RE_MAX_NODES = 1 << 20;
constexpr int64_t RE_MAX_TREE_NODES = 1 << 20;
constexpr int64_t RE_MAX_CLOSURE_ELEMENTS = int64_t(1) << 24;

// Returns the new node's index, or -1 when a limit is reached or memory runs out. tok must not
// refer into node_table, which may move before the token is copied.
int32_t re_dfa_add_node(RegexProgram *p, const RegexToken &tok);
// A null result has two meanings: an empty set, with *err REG_NOERROR, or failure, with
// REG_ESPACE. A cache hit leaves *err untouched, so read it only when the result is null.
RegexState *re_acquire_state(int *err, RegexProgram *p, const RegexNodeSet *set);
RegexState *re_acquire_state_context(int *err, RegexProgram *p, const RegexNodeSet *set, unsigned context);
void free_state(RegexState *s);
void free_dfa_content(RegexProgram *p);
void free_token(RegexToken *t);

/* ---- input strings ---- */

struct RegexInput {
	const unsigned char *raw;
	unsigned char *bytes;
	// One entry per byte position when mb_max exceeds 1: the first byte of a character has its
	// wide value and the following ones WEOF. The helpers below do not read it when mb_max is 1.
	wint_t *wide;
	int32_t *raw_index;
	mbstate_t shift_state;
	int32_t raw_start;
	int32_t valid_length;
	int32_t valid_raw_length;
	int32_t buffer_length;
	int32_t cursor;
	int32_t raw_length;
	int32_t length;
	int32_t raw_stop;
	int32_t stop;
	unsigned preceding_context;
	const unsigned char *translate;
	const RegexByteSet *word_chars;
	bool case_fold;
	bool utf8;
	bool maps_non_ascii;
	bool owns_bytes;
	bool positions_shifted;
	bool newline_anchor;
	bool word_ops_used;
	int32_t mb_max;
};

int re_string_construct(RegexInput *in, const char *str, int32_t len, const unsigned char *trans, bool icase,
                        const RegexProgram *p);
int re_string_allocate(RegexInput *in, const char *str, int32_t len, int32_t init_len, const unsigned char *trans,
                       bool icase, const RegexProgram *p);
int re_string_realloc_buffers(RegexInput *in, int32_t count);
void re_string_destruct(RegexInput *in);
int build_wcs_buffer(RegexInput *in);
int build_wcs_upper_buffer(RegexInput *in);
void build_upper_buffer(RegexInput *in);
void re_string_translate_buffer(RegexInput *in);
int re_string_reconstruct(RegexInput *in, int32_t idx, int eflags);
unsigned re_string_context_at(const RegexInput *in, int32_t idx, int eflags);
unsigned char re_string_peek_byte_case(const RegexInput *in, int32_t k);
unsigned char re_string_fetch_byte_case(RegexInput *in);

// The position at valid_length counts as a boundary, and it is tested before wide[i] because
// nothing is decoded there yet. For a two-byte character at 0, position 1 holds WEOF and gives
// false.
inline bool re_string_first_byte(const RegexInput *in, int32_t i)
{
	return in->mb_max == 1 || i == in->valid_length || in->wide[i] != WEOF;
}
// The character at i is one byte long if the next position starts another character or is the end
// of the decoded part.
inline bool re_string_is_single_byte_char(const RegexInput *in, int32_t i)
{
	return in->mb_max == 1 ||
	       (in->wide[i] != WEOF && (i + 1 == in->valid_length || in->wide[i + 1] != WEOF));
}
// The limit is stop, not length, so input may go on behind it. The byte readers below check
// nothing; test this first.
inline bool re_string_eoi(const RegexInput *in) { return in->cursor >= in->stop; }
inline unsigned char re_string_peek_byte(const RegexInput *in, int32_t k) { return in->bytes[in->cursor + k]; }
inline unsigned char re_string_fetch_byte(RegexInput *in) { return in->bytes[in->cursor++]; }
inline unsigned char re_string_byte_at(const RegexInput *in, int32_t i) { return in->bytes[i]; }
// Counts the WEOF entries after i: a three-byte character at i gives 3. The count ends at
// valid_length, so i should be the first byte of a fully decoded character.
inline int32_t re_string_char_size_at(const RegexInput *in, int32_t i)
{
	if (in->mb_max == 1)
		return 1;
	int32_t n = 1;
	while (i + n < in->valid_length && in->wide[i + n] == WEOF)
		n++;
	return n;
}
// In the middle of a multibyte character this gives WEOF, so callers should be at a first byte.
inline wint_t re_string_wchar_at(const RegexInput *in, int32_t i)
{
	return in->mb_max == 1 ? wint_t(in->bytes[i]) : in->wide[i];
}
inline int32_t re_string_elem_size_at(const RegexInput *, int32_t) { return 1; }

// iswalnum follows the current locale. WEOF is no word character, so a continuation position gives
// false.
inline bool is_word_wchar(wint_t wc) { return wc == L'_' || iswalnum(wc); }

/* ---- compiler (tree, brackets, parser, analysis) ---- */

typedef int (*RegexTreeVisitor)(void *extra, RegexTreeNode *node);

RegexTreeNode *create_token_tree(RegexProgram *p, RegexTreeNode *left, RegexTreeNode *right, const RegexToken *tok);
RegexTreeNode *create_tree(RegexProgram *p, RegexTreeNode *left, RegexTreeNode *right, int type);
RegexTreeNode *duplicate_tree(const RegexTreeNode *root, RegexProgram *p);
// Has the RegexTreeVisitor signature, as does free_tree, so both can be handed to preorder or
// postorder.
int mark_opt_subexp(void *extra, RegexTreeNode *node);
int free_tree(void *extra, RegexTreeNode *node);
void free_charset(RegexCharset *cs);
int preorder(RegexTreeNode *root, RegexTreeVisitor fn, void *extra);
int postorder(RegexTreeNode *root, RegexTreeVisitor fn, void *extra);
int fetch_number(RegexInput *in, RegexToken *tok, RegexSyntax syntax);
RegexTreeNode *parse_bracket_exp(RegexInput *in, RegexProgram *p, RegexToken *tok, RegexSyntax syntax, int *err);
RegexTreeNode *build_raw_byte_op(RegexProgram *p, unsigned char byte, int *err);
RegexTreeNode *build_charclass_op(RegexProgram *p, const unsigned char *trans, const char *class_name,
                                  const char *extra, bool negate, int *err);
int peek_token(RegexToken *tok, RegexInput *in, RegexSyntax syntax);
int peek_token_bracket(RegexToken *tok, RegexInput *in, RegexSyntax syntax);
void fetch_token(RegexToken *tok, RegexInput *in, RegexSyntax syntax);
RegexTreeNode *parse(RegexInput *in, PatternBuffer *buf, RegexSyntax syntax, int *err);
void init_word_char(RegexProgram *p);
int re_compile_internal(PatternBuffer *buf, const char *pattern, size_t length, RegexSyntax syntax);

/* ---- match context ---- */

struct RegexStatePath {
	int32_t next_idx;
	int32_t capacity;
	RegexState **states;
};

struct RegexSubLast {
	int32_t str_idx;
	int32_t node;
	RegexStatePath path;
};

struct RegexSubTop {
	int32_t str_idx;
	int32_t node;
	RegexStatePath *path;
	int32_t last_capacity;
	int32_t last_count;
	// Pointers rather than records, so a RegexSubLast keeps its address when this array is
	// reallocated.
	RegexSubLast **lasts;
};

struct RegexBackrefEntry {
	int32_t node;
	int32_t str_idx;
	int32_t subexp_from;
	int32_t subexp_to;
	int8_t more;
	uint64_t reachable_groups;
};

struct RegexMatchContext {
	RegexInput input;
	RegexProgram *program;
	int32_t eflags;
	int32_t match_last;
	int32_t last_node;
	RegexState **state_log;
	int32_t state_log_top;
	int32_t cache_count;
	int32_t cache_capacity;
	// Entries are stored by value and may move when the array grows, so hold an index across
	// additions rather than a pointer.
	RegexBackrefEntry *backref_cache;
	int32_t max_elem_len;
	int32_t sub_top_count;
	int32_t sub_top_capacity;
	RegexSubTop **sub_tops;
	int32_t recursion_depth; /* guards the recursive back-reference walks */
	bool failed;             /* a walk ran out of depth: the search fails */
	int64_t sift_count;      /* sifts run for this search (bounded) */
};

struct RegexSiftContext {
	RegexState **sifted_states;
	RegexState **limited_states;
	int32_t last_node;
	int32_t last_str_idx;
	RegexNodeSet limits;
};

constexpr int RE_MAX_MATCH_RECURSION = 4000;
constexpr int64_t RE_MAX_SIFTS = 200000;
constexpr int64_t RE_MAX_WALK_STEPS = int64_t(1) << 18;

int match_ctx_init(RegexMatchContext *mctx, int eflags, int32_t n);
void match_ctx_clean(RegexMatchContext *mctx);
void match_ctx_free(RegexMatchContext *mctx);
int match_ctx_add_entry(RegexMatchContext *mctx, int32_t node, int32_t str_idx, int32_t from, int32_t to);
int32_t search_cur_bkref_entry(const RegexMatchContext *mctx, int32_t str_idx);
int match_ctx_add_subtop(RegexMatchContext *mctx, int32_t node, int32_t str_idx);
RegexSubLast *match_ctx_add_sublast(RegexSubTop *top, int32_t node, int32_t str_idx);
void sift_ctx_init(RegexSiftContext *sctx, RegexState **sifted, RegexState **limited, int32_t last_node,
                   int32_t last_str_idx);

/* ---- transition tables and node acceptance ---- */

int build_trtable(RegexProgram *p, RegexState *state);
void drop_transition_tables(RegexProgram *p);
int check_node_accept(const RegexMatchContext *mctx, const RegexToken *node, int32_t idx);
int check_node_accept_bytes(const RegexProgram *p, int32_t node_idx, const RegexInput *in, int32_t idx);
int extend_buffers(RegexMatchContext *mctx, int32_t min_len);

/* ---- sifting ---- */

int sift_states_backward(RegexMatchContext *mctx, RegexSiftContext *sctx);
int merge_state_array(RegexProgram *p, RegexState **dst, RegexState **src, int32_t n);
int clean_state_log_if_needed(RegexMatchContext *mctx, int32_t next_state_log_idx);
int check_dst_limits(RegexMatchContext *mctx, const RegexNodeSet *limits, int32_t dst_node, int32_t dst_idx,
                     int32_t src_node, int32_t src_idx);

/* ---- transitions and back references ---- */

RegexState *transit_state(int *err, RegexMatchContext *mctx, RegexState *state);
RegexState *merge_state_with_log(int *err, RegexMatchContext *mctx, RegexState *next_state);
RegexState *find_recover_state(int *err, RegexMatchContext *mctx);
int check_subexp_matching_top(RegexMatchContext *mctx, const RegexNodeSet *set, int32_t str_idx);
int transit_state_bkref(RegexMatchContext *mctx, const RegexNodeSet *nodes);

// Meaningful only for a token whose union holds idx; for other types it reads part of another
// member.
inline int32_t token_group(const RegexToken &t) { return t.opr.idx; }

} // namespace vesk

#endif
