// The array module's own door: hash buckets, their free list, and the
// helpers shared by the string, integer and power-of-two array types.
#ifndef VESK_VALUES_ARRAY_H
#define VESK_VALUES_ARRAY_H

#include "awk.h"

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
		b = static_cast<Bucket *>(more_blocks(2));	/* reports the failure */
	return b;
}
inline void freebucket(Bucket *b) { std::free(b); }
#else
inline Bucket *getbucket()
{
	Bucket *b = static_cast<Bucket *>(nextfree[2].first_free);
	if (b != nullptr) {
		nextfree[2].first_free = b->free_link;
		return b;
	}
	return static_cast<Bucket *>(more_blocks(2));
}
inline void freebucket(Bucket *b)
{
	b->free_link = static_cast<Bucket *>(nextfree[2].first_free);
	nextfree[2].first_free = b;
}
#endif

/* the 21 chain counts shared by the string and integer types */
extern const unsigned long array_sizes[];
constexpr int NUM_ARRAY_SIZES = 21;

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

bool is_integer(Node *array, Node *subs);
unsigned long int_hash(uint32_t k, uint32_t hsize);	/* the chain of an integer key */
double str_kilobytes(Node *array);
double int_kilobytes(Node *array);
void indent(int indent_level);
void assoc_info(Node *subs, Node *val, Node *ndump, const char *aname);
void value_info(Node *n);
/* index entry of a listing for an integer key (INDEX_STR: a "%ld" string) */
Node *make_int_index(long k, uint32_t assoc_kind);
/* a value entry of a listing, forced by VALUE_NUM or VALUE_STR */
Node *list_value(Node *val, uint32_t assoc_kind);
/* a deep copy of a subarray, named like it, to live inside newsymb */
Node *copy_subarray(Node *oldval, Node *newsymb);

/* true only while release_all_vars empties SYMTAB and FUNCTAB */
extern bool clearing_symbol_tables;

/* element counts of an overflow array (0 when there is none) */
inline size_t overflow_size(const Node *array)
{
	return array->overflow != nullptr ? array->overflow->table_size : 0;
}

} // namespace vesk

#endif
