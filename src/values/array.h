// The array module's own door: hash buckets, their free list, and the
// helpers shared by the string, integer and power-of-two array types.
#ifndef VESK_VALUES_ARRAY_H
#define VESK_VALUES_ARRAY_H

#include "awk.h"
#include "values/values.h"

namespace vesk {

/* One element of a string array, or up to two of an integer array.
 * 48 bytes; a free bucket keeps its list link in word 2, as a free Node does. */
struct Bucket {
	Bucket *next;
	union {
		struct {
			char *key_text;		/* the key node's stptr */
			size_t key_length;
			size_t hash_code;	/* full code; the chain is code % array_size */
			Node *key;		/* a string value holding one reference */
			Node *value;		/* scalar (one reference) or owned subarray */
		} str;
		struct {
			long keys[2];
			Node *pair_values[2];
			size_t pair_count;	/* 1 or 2; pair 0 is used first */
		} ints;
		Bucket *free_link;
	};
};
static_assert(sizeof(Bucket) == 48, "a bucket is six words");

#ifdef VESK_NO_FREELIST
inline Bucket *getbucket()
{
	Bucket *b = static_cast<Bucket *>(std::malloc(sizeof(Bucket)));
	if (b == nullptr)
		b = static_cast<Bucket *>(more_blocks(FREE_BUCKETS));	/* reports the failure */
	return b;
}
inline void freebucket(Bucket *b) { std::free(b); }
#else
inline Bucket *getbucket()
{
	Bucket *b = static_cast<Bucket *>(nextfree[FREE_BUCKETS].first_free);
	if (b != nullptr) {
		nextfree[FREE_BUCKETS].first_free = b->free_link;
		return b;
	}
	return static_cast<Bucket *>(more_blocks(FREE_BUCKETS));
}
inline void freebucket(Bucket *b)
{
	b->free_link = static_cast<Bucket *>(nextfree[FREE_BUCKETS].first_free);
	nextfree[FREE_BUCKETS].first_free = b;
}
#endif

/* the 21 chain counts shared by the string and integer types */
extern const unsigned long array_sizes[];
constexpr int NUM_ARRAY_SIZES = 21;

/* the chain count after oldsize; 0 when oldsize is the last */
static inline unsigned long next_array_size(unsigned long oldsize)
{
	for (int i = 0; i < NUM_ARRAY_SIZES; i++)
		if (array_sizes[i] > oldsize)
			return array_sizes[i];
	return 0;
}

extern size_t STR_CHAIN_MAX;
extern size_t INT_CHAIN_MAX;
extern int NHAT;
extern long THRESHOLD;

/* a zeroed node of the given type from the node free list */
inline Node *make_node(NodeType type)
{
	Node *n = getnode();
	std::memset(n, 0, sizeof(Node));
	n->type = type;
	return n;
}

/* ------------------------------------------------------------------ */
/* String arrays' hashing and finding, inline where lookups are hot    */

/* the usual hash: h = h * 65599 + c over the bytes */
[[gnu::always_inline]] static inline unsigned long awk_hash_body(const char *s, size_t len, unsigned long hsize, size_t *code)
{
	uint32_t h = 0;
	/* h = h * 65599 + c, bytes taken as signed chars, eight per pass */
#define HASHC h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*s++)))
	size_t n = len / 8;
	switch (len % 8) {
	case 7: HASHC; [[fallthrough]];
	case 6: HASHC; [[fallthrough]];
	case 5: HASHC; [[fallthrough]];
	case 4: HASHC; [[fallthrough]];
	case 3: HASHC; [[fallthrough]];
	case 2: HASHC; [[fallthrough]];
	case 1: HASHC; [[fallthrough]];
	default: break;
	}
	while (n-- > 0) {
		HASHC; HASHC; HASHC; HASHC;
		HASHC; HASHC; HASHC; HASHC;
	}
#undef HASHC
	if (code != nullptr)
		*code = h;
	return h < hsize ? h : h % hsize;
}

/* The chain of a full hash code. The chain counts are a fixed list, so each
 * gets a constant divisor: a division by a variable costs tens of cycles on
 * every lookup, a constant one a multiplication. */
static inline unsigned long chain_of(size_t code, unsigned long hsize)
{
	switch (hsize) {
	case 13: return code % 13;
	case 127: return code % 127;
	case 1021: return code % 1021;
	case 8191: return code % 8191;
	case 16381: return code % 16381;
	case 32749: return code % 32749;
	case 65497: return code % 65497;
	case 131101: return code % 131101;
	case 262147: return code % 262147;
	case 524309: return code % 524309;
	case 1048583: return code % 1048583;
	case 2097169: return code % 2097169;
	default: return code % hsize;
	}
}

/* 2^64 / size rounded up: with it the chain of a code of 32 bits is two
 * multiplications, always code % size (Lemire's direct remainder). Kept in
 * the array beside its chain count. */
static inline uint64_t chain_magic_of(unsigned long size)
{
	return UINT64_MAX / size + 1;
}

static inline unsigned long chain_in(const Node *symbol, size_t code)
{
	if (code > UINT32_MAX)
		return chain_of(code, symbol->array_size);
	uint64_t low = symbol->chain_magic * static_cast<uint64_t>(code);
	return static_cast<unsigned long>((static_cast<unsigned __int128>(low) * symbol->array_size) >> 64);
}

/* whether two texts of len bytes are the same; short ones by words that
 * may overlap, with no call */
static inline bool same_text(const char *a, const char *b, size_t len)
{
	if (len >= 4 && len <= 16) {
		if (len <= 8) {
			uint32_t a0, a1, b0, b1;
			std::memcpy(&a0, a, 4);
			std::memcpy(&b0, b, 4);
			std::memcpy(&a1, a + len - 4, 4);
			std::memcpy(&b1, b + len - 4, 4);
			return ((a0 ^ b0) | (a1 ^ b1)) == 0;
		}
		uint64_t a0, a1, b0, b1;
		std::memcpy(&a0, a, 8);
		std::memcpy(&b0, b, 8);
		std::memcpy(&a1, a + len - 8, 8);
		std::memcpy(&b1, b + len - 8, 8);
		return ((a0 ^ b0) | (a1 ^ b1)) == 0;
	}
	if (len < 4) {
		if (len >= 2) {	/* two and three bytes as two halves that may overlap */
			uint16_t a0, a1, b0, b1;
			std::memcpy(&a0, a, 2);
			std::memcpy(&b0, b, 2);
			std::memcpy(&a1, a + len - 2, 2);
			std::memcpy(&b1, b + len - 2, 2);
			return ((a0 ^ b0) | (a1 ^ b1)) == 0;
		}
		return len == 0 || a[0] == b[0];
	}
	return std::memcmp(a, b, len) == 0;
}

[[gnu::always_inline]] static inline Node **str_find(Node *symbol, Node *s1, size_t code1, unsigned long hash1)
{
	for (Bucket *b = symbol->chains[hash1]; b != nullptr; b = b->next) {
		if (b->str.hash_code != code1 || b->str.key_length != s1->stlength)
			continue;
		if (same_text(b->str.key_text, s1->stptr, s1->stlength))
			return &b->str.value;
	}
	return nullptr;
}

/* A key that is a text already found in a string array with the usual
 * hash, where it is and with no call; nullptr when it is not there or
 * another hash is in use: the array's own lookup then decides. */
[[gnu::always_inline]] static inline Node **str_find_inline(Node *symbol, Node *subs)
{
	if (symbol->chains == nullptr || hash != awk_hash)
		return nullptr;
	size_t code;
	(void) awk_hash_body(subs->stptr, subs->stlength, 1, &code);
	return str_find(symbol, subs, code, chain_in(symbol, code));
}

/* str_lookup of any key, the common case inline */
[[gnu::always_inline]] static inline Node **str_lookup_inline(Node *symbol, Node *subs)
{
	if ((subs->flags & STRCUR) != 0 && (subs->stfmt == -1 || subs->stfmt == CONVFMTidx))
		if (Node **lhs = str_find_inline(symbol, subs))
			return lhs;
	return symbol->array_func->op_lookup(symbol, subs);
}

bool is_integer(Node *array, Node *subs);
unsigned long int_hash(uint32_t k, uint32_t hsize);	/* the chain of an integer key */
double str_kilobytes(Node *array);
double int_kilobytes(Node *array);
void dump_indent(int indent_level);
void assoc_info(Node *subs, Node *val, Node *ndump, const char *aname);
void value_info(Node *n);
/* index entry of a listing for an integer key (INDEX_STR: a "%ld" string) */
Node *make_int_index(long k, uint32_t assoc_kind);
/* the index entry of an integer key when the listing wants a number:
 * make_int_index's, inline */
[[gnu::always_inline]] static inline Node *int_index_node(long k)
{
	Node *r = new_number(static_cast<double>(k));
	r->flags |= INTIND | NUMINT;
	return r;
}
/* The loop variable's value *lhs becomes the listed integer key k: the
 * value itself, when only the variable holds it and it is such an index,
 * else a new one */
[[gnu::always_inline]] static inline bool own_int_index(const Node *v)
{
	return v->refcount == 1 && v->flags == (MALLOC | NUMCUR | NUMBER | INTIND | NUMINT);
}
[[gnu::always_inline]] static inline void store_int_index(Node **lhs, long k)
{
	Node *v = *lhs;
	if (own_int_index(v)) {
		v->num = static_cast<double>(k);
		return;
	}
	unref(v);
	*lhs = int_index_node(k);
}
/* The string array whose listing for-in keeps (array.cpp); any change of
 * a string array's keys forgets it */
extern const Node *for_in_kept;
static inline void keys_changed(const Node *symbol)
{
	if (symbol == for_in_kept)
		for_in_kept = nullptr;
}
/* Loops over string arrays whose lists hold the keys without a
 * reference (Node_arrayfor flag FOR_UNCOUNTED): the step takes one. Any
 * key about to leave any string array first makes every such list count
 * the keys its loop has not reached (count_for_in_walks), so no listed key
 * goes while listed. */
constexpr uint32_t FOR_UNCOUNTED = 1;
constexpr size_t FOR_AHEAD = 8;	/* steps: how far ahead the step fetches a key */
extern int uncounted_walks;
void count_for_in_walks();
static inline void keys_leaving()
{
	if (uncounted_walks != 0)
		count_for_in_walks();
}
/* for-in's keys of an integer array, its own part alone (the overflow
 * comes first), and a string array's keys, not counted */
size_t cint_for_keys(const Node *symbol, ForSlot *slots, size_t limit);
size_t int_for_keys(const Node *symbol, ForSlot *slots, size_t limit);
size_t str_for_slots(const Node *symbol, ForSlot *slots, size_t limit);
/* a value entry of a listing, forced by VALUE_NUM or VALUE_STR */
static inline Node *list_value(Node *val, uint32_t assoc_kind)
{
	if (val->type == Node_val) {
		if ((assoc_kind & VALUE_NUM) != 0)
			(void) force_number(val);
		else if ((assoc_kind & VALUE_STR) != 0)
			val = force_string(val);
	}
	return val;
}

/* The size of a listing: a value entry always follows its index, and a
 * request for one index alone gets one. */
struct ListShape {
	size_t elem_size;	/* entries per element: 1 or 2 */
	size_t num_elems;
	size_t list_size;	/* entries in all */
};

static inline ListShape list_shape(const Node *array, uint32_t assoc_kind)
{
	ListShape sh;
	sh.elem_size = (assoc_kind & LIST_VALUE) != 0 ? 2 : 1;
	sh.num_elems = array->table_size;
	if ((assoc_kind & (LIST_INDEX | LIST_VALUE | LIST_ONE)) == (LIST_INDEX | LIST_ONE))
		sh.num_elems = 1;
	sh.list_size = sh.elem_size * sh.num_elems;
	return sh;
}

/* Starts the listing of an integer-type array: its overflow part comes
 * first. Sets list and k (the entries filled); true when the overflow part
 * is the whole listing. who names the caller for allocation failures. */
static inline bool list_overflow_first(Node *array, Node *t, const ListShape &sh, Node **&list, size_t &k,
				       const char *who)
{
	k = 0;
	Node *xn = array->overflow;
	if (xn == nullptr) {
		list = static_cast<Node **>(emalloc(sh.list_size * sizeof(Node *), who, "list"));
		return false;
	}
	list = xn->array_func->op_list(xn, t);
	if (sh.num_elems == 1 || sh.num_elems == xn->table_size)
		return true;
	list = static_cast<Node **>(erealloc(list, sh.list_size * sizeof(Node *), who, "list"));
	k = sh.elem_size * xn->table_size;
	return false;
}

/* The first lines of a dump: the array's name (unless it is an overflow
 * array), then its type and flags at indent_level. */
void dump_heading(Node *array, int indent_level, const char *func_name);
/* The "Hash distribution" lines of a chained table, from chain-length counts
 * (the last counts the longer chains too) */
void dump_hash_dist(const unsigned long hash_dist[32], int indent_level);
/* The dump of an overflow array after its owner's, when there is one */
void dump_overflow(Node *array, Node *ndump);
/* a deep copy of a subarray, named like it, to live inside newsymb */
Node *copy_subarray(Node *oldval, Node *newsymb);

/* free an element that is a subarray, with all it holds */
void free_subarray(Node *r);

/* The subarrays among the values of a list being sorted by a user
 * comparison function stay allocated while it runs: freeing one of them
 * then only clears it, and release_subarrays frees it. Holds nest. */
struct HeldArray {
	Node *array;
	bool freed;
};
struct SubarrayHold {
	HeldArray *held;	/* sorted by address */
	size_t count;
	SubarrayHold *outer;
};
/* hold the subarrays among the n value entries list[1], list[3], ... */
SubarrayHold *hold_subarrays(Node **list, size_t n);
void release_subarrays(SubarrayHold *hold);

/* ---- the overflow array of the integer types: the subscripts their
 * own table cannot hold; it shares its owner's name ---- */

static inline void clear_overflow(Node *array)
{
	Node *xn = array->overflow;
	if (xn != nullptr) {
		(void) xn->array_func->op_clear(xn, nullptr);
		freenode(xn);	/* its name is the owner's */
		array->overflow = nullptr;
	}
}

static inline void copy_overflow(Node *array, Node *newsymb)
{
	Node *xn = array->overflow;
	if (xn != nullptr) {
		Node *n = make_array();
		n->vname = newsymb->vname;
		(void) xn->array_func->op_copy(xn, n);
		n->array_func = xn->array_func;
		newsymb->overflow = n;
	} else
		newsymb->overflow = nullptr;
}

/* subs out of the overflow array, which goes when emptied; false when it
 * was not there */
static inline bool overflow_remove(Node *array, Node *subs)
{
	Node *xn = array->overflow;
	if (xn == nullptr || xn->array_func->op_remove(xn, subs) == nullptr)
		return false;
	if (xn->table_size == 0) {
		freenode(xn);
		array->overflow = nullptr;
	}
	array->table_size--;
	return true;
}

/* the overflow array xn takes the place of an array left without keys of
 * its own; an array that is itself an overflow stays one */
static inline void become_overflow(Node *array, Node *xn)
{
	uint32_t keep = array->flags & XARRAY;
	xn->flags &= ~XARRAY;
	xn->parent = array->parent;
	*array = *xn;
	array->flags |= keep;
	freenode(xn);
}

/* true only while release_all_vars empties SYMTAB and FUNCTAB */
extern bool clearing_symbol_tables;

/* element counts of an overflow array (0 when there is none) */
inline size_t overflow_size(const Node *array)
{
	return array->overflow != nullptr ? array->overflow->table_size : 0;
}

} // namespace vesk

#endif
