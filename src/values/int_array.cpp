// Integer-keyed arrays: a hash table keyed by the 32-bit integer itself,
// two keys per bucket; other subscripts go to a private string array.
#include "awk.h"
#include "values/array.h"
#include "values/values.h"

#include <cctype>
#include <cmath>

namespace vesk {

// Upper bound on the average number of integer pairs per chain; int_lookup grows the table when
// the whole-number quotient of pairs and chains exceeds it. int_array_init may replace the default
// from the environment.
size_t INT_CHAIN_MAX = 2;

static Node **int_array_init(Node *symbol, Node *subs);
static Node **is_integer_slot(Node *symbol, Node *subs);
static Node **int_lookup(Node *symbol, Node *subs);
static Node **int_exists(Node *symbol, Node *subs);
static Node **int_clear(Node *symbol, Node *subs);
static Node **int_remove(Node *symbol, Node *subs);
static Node **int_list(Node *symbol, Node *t);
static Node **int_copy(Node *symbol, Node *newsymb);
static Node **int_dump(Node *symbol, Node *ndump);

// The entries are positional, so their order must match the members of ArrayOps.
const ArrayOps int_array_func = {
	int_array_init,
	is_integer_slot,
	null_length,
	int_lookup,
	int_exists,
	int_clear,
	int_remove,
	int_list,
	int_copy,
	int_dump,
	nullptr,	/* op_store */
};

// Only the address of this pointer matters: methods return &success_node as a non-null "yes" when
// there is no value slot to hand back.
static Node *success_node;

// A null symbol asks for the global setup, which reads the environment; otherwise the given array
// is reset. A zero or negative setting leaves the default in place.
static Node **int_array_init(Node *symbol, Node *)
{
	if (symbol == nullptr) {
		long newval = getenv_long("INT_CHAIN_MAX");
		if (newval > 0)
			INT_CHAIN_MAX = static_cast<size_t>(newval);
	} else
		null_array(symbol);
	return &success_node;
}

// Caches v as the numeric value of a subscript read from its text. Input that only might be a
// number becomes a NUMBER; a string without MAYBE_NUM stays a string and merely gains a current
// num.
static void text_is_number(Node *subs, double v)
{
	subs->num = v;
	if ((subs->flags & MAYBE_NUM) != 0) {
		subs->flags &= ~MAYBE_NUM;
		subs->flags |= NUMBER;
	}
	subs->flags |= NUMCUR;
}

// Decides whether a subscript belongs in the integer table or in the overflow array. A yes is
// cached as NUMINT and leaves the value in subs->num, which int_key relies on.
bool is_integer(Node *, Node *subs)
{
	// The null string is turned away by identity, before its flags could make it look like the
	// number 0.
	if (subs == Nnull_string || do_mpfr())
		return false;
	if ((subs->flags & NUMINT) != 0)
		return true;

	/* A value with a text of its own (input, constants, integers
	 * rendered without a format) is judged by that text, so that "01"
	 * from input stays the string "01" even after a numeric test. */
	bool has_text = (subs->flags & STRCUR) != 0 && subs->stfmt == -1;

	if ((subs->flags & NUMBER) != 0 && !has_text) {
		double d = subs->num;
		// The range test comes first because casting an out-of-range double to int32_t is
		// undefined. 3.5 fails since it truncates to 3, and NaN fails the comparisons.
		if (d >= INT32_MIN && d <= INT32_MAX && d == static_cast<double>(static_cast<int32_t>(d))) {
			subs->flags |= NUMINT;
			return true;
		}
		return false;
	}

	if ((subs->flags & STRCUR) != 0 && subs->stptr != nullptr) {
		char *cp = subs->stptr;
		size_t len = subs->stlength;
		if (len == 0 || (!std::isdigit(static_cast<unsigned char>(*cp)) && *cp != '-'))
			return false;
		// Only the canonical spelling of an integer may match: "01" and "-0" must remain distinct
		// string subscripts, while "0" passes because its length is 1.
		if (len > 1 && (*cp == '0' || (*cp == '-' && cp[1] == '0')))
			return false;
		// Shortcut for a single digit, so "7" gives 7. A lone "-" falls through and is refused
		// below, where no digits are left.
		if (len == 1 && *cp != '-') {
			text_is_number(subs, *cp - '0');
			subs->flags |= NUMINT;
			return true;
		}
		long l;
		if (len <= 18) {	/* digits after an optional minus, read with no call: no overflow */
			const char *p = cp + (*cp == '-' ? 1 : 0);
			const char *end = cp + len;
			if (p == end)
				return false;
			unsigned long u = 0;
			for (; p < end; p++) {
				// Characters below '0' wrap to a large unsigned value, so the single test against
				// 9 rejects them too.
				unsigned dg = static_cast<unsigned char>(*p) - '0';
				if (dg > 9)
					return false;
				u = u * 10 + dg;
			}
			l = *cp == '-' ? -static_cast<long>(u) : static_cast<long>(u);
		} else {
			// strtol needs a terminator at the end of the counted text. The overwritten byte is
			// put back before any return, and errno is saved first.
			char save = cp[len];
			cp[len] = '\0';
			errno = 0;
			char *ptr;
			l = std::strtol(cp, &ptr, 10);
			int e = errno;
			cp[len] = save;
			// Overflow or an unread tail means the text is not an integer; errno is cleared so
			// that the failed attempt leaves no trace.
			if (e != 0 || ptr != cp + len) {
				errno = 0;
				return false;
			}
		}
		// The number is recorded even when it does not fit the table: "4294967296" gains its
		// numeric value but still returns false and is stored as a string subscript.
		text_is_number(subs, static_cast<double>(l));
		if (l >= INT32_MIN && l <= INT32_MAX) {
			subs->flags |= NUMINT;
			return true;
		}
		return false;
	}
	return false;
}

static Node **is_integer_slot(Node *symbol, Node *subs)
{
	return is_integer(symbol, subs) ? &success_node : nullptr;
}

// Mixes the key's bits and reduces the result to a chain number below hsize, which must not be 0.
// For k = 1 the mixing gives 851968155, so with 16 chains the key lands in chain 11.
unsigned long int_hash(uint32_t k, uint32_t hsize)
{
	uint32_t h = k;
	h ^= h << 3;
	h += h >> 5;
	h ^= h << 4;
	h += h >> 17;
	h ^= h << 25;
	h += h >> 6;
	return h < hsize ? h : h % hsize;
}

// A negative key wraps modulo 2^32 before hashing, so -1 is hashed as 4294967295; the bucket still
// stores the signed key.
static inline unsigned long int_chain(long k, size_t size)
{
	return int_hash(static_cast<uint32_t>(k), static_cast<uint32_t>(size));
}

// Needs an allocated table and a hash1 computed for its current size. The returned slot lies
// inside a bucket, so a later growth or removal can make it stale.
static Node **int_find(Node *symbol, long k, unsigned long hash1)
{
	for (Bucket *b = symbol->chains[hash1]; b != nullptr; b = b->next)
		for (size_t i = 0; i < b->ints.pair_count; i++)
			if (b->ints.keys[i] == k)
				return &b->ints.pair_values[i];
	return nullptr;
}

/* the value slot of a new pair for k, in the head bucket of chain h or a
 * new one when the head is full */
static inline Node **new_pair(Node *symbol, long k, unsigned long h)
{
	// Looking at the head alone is enough, because the buckets behind it are kept full.
	Bucket *b = symbol->chains[h];
	if (b == nullptr || b->ints.pair_count == 2) {
		b = getbucket();
		b->ints.pair_count = 0;
		b->next = symbol->chains[h];
		symbol->chains[h] = b;
	}
	size_t i = b->ints.pair_count++;
	b->ints.keys[i] = k;
	return &b->ints.pair_values[i];
}

// The caller must already know that k is absent, since no duplicate check is made here. The new
// element starts out as the null string.
static Node **int_insert(Node *symbol, long k, unsigned long hash1)
{
	Node **slot = new_pair(symbol, k, hash1);
	*slot = dupnode(Nnull_string);
	return slot;
}

// Creates the first table or moves the pairs into a larger one. Values are moved by pointer, so
// their reference counts do not change.
static void grow_int_table(Node *symbol)
{
	unsigned long oldsize = symbol->array_size;
	unsigned long newsize = next_array_size(oldsize);
	if (newsize == 0) {
		// No larger size exists: the old table stays in use, and the flag stops int_lookup from
		// trying again.
		symbol->flags |= ARRAYMAXED;
		return;
	}
	Bucket **old = symbol->chains;
	symbol->chains = static_cast<Bucket **>(ezalloc(newsize * sizeof(Bucket *), "grow_int_table", "new"));
	symbol->array_size = newsize;
	if (old == nullptr)
		return;
	for (unsigned long i = 0; i < oldsize; i++) {
		Bucket *next;
		for (Bucket *chain = old[i]; chain != nullptr; chain = next) {
			// The link is read before freebucket gives the bucket up.
			next = chain->next;
			for (size_t j = 0; j < chain->ints.pair_count; j++) {
				long k = chain->ints.keys[j];
				*new_pair(symbol, k, int_chain(k, newsize)) = chain->ints.pair_values[j];
			}
			freebucket(chain);
		}
	}
	std::free(old);
}

// Valid only after is_integer has accepted subs, which guarantees a current num within the 32-bit
// range.
static long int_key(const Node *subs)
{
	return static_cast<long>(std::trunc(subs->num));
}

// Returns the value slot for subs, creating the element when it is absent. table_size counts
// integer and overflow elements together, so it goes up in both branches.
static Node **int_lookup(Node *symbol, Node *subs)
{
	if (!is_integer(symbol, subs)) {
		Node *xn = symbol->overflow;
		if (xn == nullptr) {
			xn = symbol->overflow = make_array();
			xn->vname = symbol->vname;	/* shared, not copied */
			xn->flags |= XARRAY;
		} else {
			// An existing element must be found first; otherwise op_lookup would return it after
			// table_size had already been raised for it.
			Node **lhs = xn->array_func->op_exists(xn, subs);
			if (lhs != nullptr)
				return lhs;
		}
		symbol->table_size++;
		return xn->array_func->op_lookup(xn, subs);
	}

	long k = int_key(subs);
	if (symbol->chains == nullptr)
		grow_int_table(symbol);
	unsigned long hash1 = int_chain(k, symbol->array_size);
	Node **lhs = int_find(symbol, k, hash1);
	if (lhs != nullptr)
		return lhs;

	symbol->table_size++;
	// The new pair is already counted here. With 16 chains and a limit of 2, 47 / 16 = 2 leaves
	// the table alone, and the 48th pair gives 3 and grows it.
	size_t size = symbol->table_size - overflow_size(symbol);
	if ((symbol->flags & ARRAYMAXED) == 0 && size / symbol->array_size > INT_CHAIN_MAX) {
		grow_int_table(symbol);
		// The chain number depends on the table size, so the one computed before the growth no
		// longer applies.
		hash1 = int_chain(k, symbol->array_size);
	}
	return int_insert(symbol, k, hash1);
}

// Unlike int_lookup, this creates neither an element nor an overflow array nor a table.
static Node **int_exists(Node *symbol, Node *subs)
{
	if (!is_integer(symbol, subs)) {
		Node *xn = symbol->overflow;
		return xn != nullptr ? xn->array_func->op_exists(xn, subs) : nullptr;
	}
	if (symbol->chains == nullptr)
		return nullptr;
	long k = int_key(subs);
	return int_find(symbol, k, int_chain(k, symbol->array_size));
}

// Unlinks the pair without releasing its value. Returns a non-null marker when something was
// removed and null when subs was absent.
static Node **int_remove(Node *symbol, Node *subs)
{
	if (symbol->table_size == 0 || symbol->chains == nullptr)
		return nullptr;

	if (!is_integer(symbol, subs))
		return overflow_remove(symbol, subs) ? &success_node : nullptr;

	long k = int_key(subs);
	unsigned long hash1 = int_chain(k, symbol->array_size);
	Bucket *prev = nullptr;
	Bucket *b;
	size_t i = 0;
	for (b = symbol->chains[hash1]; b != nullptr; prev = b, b = b->next) {
		for (i = 0; i < b->ints.pair_count; i++)
			if (b->ints.keys[i] == k)
				goto removed;
	}
	return nullptr;

removed:
	// The surviving pair must sit in slot 0, because the pair loops read slots from 0 up to
	// pair_count.
	if (i == 0 && b->ints.pair_count == 2) {
		b->ints.keys[0] = b->ints.keys[1];
		b->ints.pair_values[0] = b->ints.pair_values[1];
	}
	b->ints.pair_count--;
	if (b->ints.pair_count == 0) {
		if (prev == nullptr)
			symbol->chains[hash1] = b->next;
		else
			prev->next = b->next;
		freebucket(b);
	} else if (b != symbol->chains[hash1]) {
		/* only the chain head may hold a single pair */
		Bucket *head = symbol->chains[hash1];
		// Refills the hole from the head. With head {9} and a later bucket {5,6}, removing 5
		// leaves {6}, which takes 9 and becomes {6,9}; the emptied head is then freed. new_pair
		// depends on this.
		size_t last = head->ints.pair_count - 1;
		b->ints.keys[1] = head->ints.keys[last];
		b->ints.pair_values[1] = head->ints.pair_values[last];
		b->ints.pair_count++;
		if (--head->ints.pair_count == 0) {
			symbol->chains[hash1] = head->next;
			freebucket(head);
		}
	}

	symbol->table_size--;
	Node *xn = symbol->overflow;
	// The last element is gone, so the table is freed and the array goes back through op_init.
	if (xn == nullptr && symbol->table_size == 0) {
		std::free(symbol->chains);
		symbol->chains = nullptr;
		(void) symbol->array_func->op_init(symbol, nullptr);
	} else if (xn != nullptr && symbol->table_size == xn->table_size) {
		// Equal counts mean that only overflow elements are left. All chains are empty by now, so
		// freeing the chain table alone loses no bucket, and the symbol takes on the string array.
		std::free(symbol->chains);
		become_overflow(symbol, xn);
	}
	return &success_node;
}

// Elements can be subarrays, which need their own teardown instead of a plain unref.
static void clear_value(Node *r)
{
	if (r->type == Node_var_array)
		free_subarray(r);
	else
		unref(r);
}

// Empties the overflow array first, then releases each value and bucket, and finally resets the
// symbol through op_init.
static Node **int_clear(Node *symbol, Node *)
{
	clear_overflow(symbol);
	for (unsigned long i = 0; i < symbol->array_size; i++) {
		Bucket *next;
		for (Bucket *b = symbol->chains[i]; b != nullptr; b = next) {
			next = b->next;
			for (size_t j = 0; j < b->ints.pair_count; j++)
				clear_value(b->ints.pair_values[j]);
			freebucket(b);
		}
		symbol->chains[i] = nullptr;
	}
	std::free(symbol->chains);
	symbol->chains = nullptr;
	(void) symbol->array_func->op_init(symbol, nullptr);
	return nullptr;
}

/* a deep copy of a subarray, named like it, inside newsymb */
Node *copy_subarray(Node *oldval, Node *newsymb)
{
	// The copy gets its own name string and has newsymb as its parent, not the array it was copied
	// from.
	Node *r = make_array();
	r->vname = estrdup(oldval->vname, std::strlen(oldval->vname));
	r->parent = newsymb;
	return assoc_copy(oldval, r);
}

// Keeps the same number of chains and the same bucket layout, so nothing is rehashed and the rule
// about full buckets carries over. Scalars go through dupnode; subarrays are copied in depth.
static Node **int_copy(Node *symbol, Node *newsymb)
{
	unsigned long cursize = symbol->array_size;
	Bucket **newtab = static_cast<Bucket **>(ezalloc(cursize * sizeof(Bucket *), "int_copy", "new"));
	for (unsigned long i = 0; i < cursize; i++) {
		Bucket *tail = nullptr;
		for (Bucket *chain = symbol->chains[i]; chain != nullptr; chain = chain->next) {
			Bucket *b = getbucket();
			b->next = nullptr;
			b->ints.pair_count = chain->ints.pair_count;
			for (size_t j = 0; j < chain->ints.pair_count; j++) {
				b->ints.keys[j] = chain->ints.keys[j];
				Node *oldval = chain->ints.pair_values[j];
				b->ints.pair_values[j] = oldval->type == Node_val
					? dupnode(oldval) : copy_subarray(oldval, newsymb);
			}
			if (tail == nullptr)
				newtab[i] = b;
			else
				tail->next = b;
			// Appending at the tail keeps each chain in its original order.
			tail = b;
		}
	}
	copy_overflow(symbol, newsymb);
	newsymb->table_size = symbol->table_size;
	newsymb->chains = newtab;
	newsymb->array_size = cursize;
	newsymb->flags = symbol->flags;
	return nullptr;
}

/* an index entry for the integer k */
Node *make_int_index(long k, uint32_t assoc_kind)
{
	Node *subs;
	// For string indices the text is built here, and the number is stored alongside it so that
	// is_integer can later answer from NUMINT without parsing.
	if ((assoc_kind & INDEX_STR) != 0) {
		char buf[32];
		int len = std::snprintf(buf, sizeof(buf), "%ld", k);
		subs = make_string(buf, static_cast<size_t>(len));
		subs->num = static_cast<double>(k);
		subs->flags |= NUMCUR | NUMINT;
	} else {
		subs = make_number(static_cast<double>(k));
		subs->flags |= INTIND | NUMINT;
	}
	return subs;
}

// Writes at most limit integer keys into slots and returns how many were written. Subscripts held
// in the overflow array are not included.
size_t int_for_keys(const Node *symbol, ForSlot *slots, size_t limit)
{
	size_t k = 0;
	for (unsigned long i = 0; i < symbol->array_size && k < limit; i++)
		for (const Bucket *b = symbol->chains[i]; b != nullptr && k < limit; b = b->next) {
			slots[k++].key = b->ints.keys[0];
			// The limit is tested again because the first key of this bucket may have filled the
			// last slot.
			if (b->ints.pair_count > 1 && k < limit)
				slots[k++].key = b->ints.keys[1];
		}
	return k;
}

// Builds the list of indices, values or both, as the flags in t ask; an empty array yields null.
static Node **int_list(Node *symbol, Node *t)
{
	if (symbol->table_size == 0)
		return nullptr;
	uint32_t assoc_kind = t->flags;
	const ListShape sh = list_shape(symbol, assoc_kind);
	const size_t list_size = sh.list_size;

	Node **list;
	size_t k;
	// This call sets list and k, so the loops below append after whatever it has stored. A true
	// result means the list is already complete.
	if (list_overflow_first(symbol, t, sh, list, k, "int_list"))
		return list;

	// The shortcut applies only while make_number still points to r_make_number, since
	// int_index_node bypasses that pointer.
	if ((assoc_kind & (INDEX_STR | LIST_VALUE)) == 0 && make_number == r_make_number) {
		/* the indices alone, as for-in wants them: no call per key */
		for (unsigned long i = 0; i < symbol->array_size && k < list_size; i++)
			for (Bucket *b = symbol->chains[i]; b != nullptr && k < list_size; b = b->next) {
				list[k++] = int_index_node(b->ints.keys[0]);
				if (b->ints.pair_count > 1 && k < list_size)
					list[k++] = int_index_node(b->ints.keys[1]);
			}
		return list;
	}
	for (unsigned long i = 0; i < symbol->array_size && k < list_size; i++) {
		for (Bucket *b = symbol->chains[i]; b != nullptr && k < list_size; b = b->next) {
			// When values are wanted, each pair takes two entries, the index followed by its
			// value, and k counts both.
			for (size_t j = 0; j < b->ints.pair_count && k < list_size; j++) {
				list[k++] = make_int_index(b->ints.keys[j], assoc_kind);
				if ((assoc_kind & LIST_VALUE) != 0)
					list[k++] = list_value(b->ints.pair_values[j], assoc_kind);
			}
		}
	}
	return list;
}

// Counts the buckets and the chain table, plus the overflow array's own figure; the value nodes
// are not included.
double int_kilobytes(Node *symbol)
{
	double kb = 0;
	for (unsigned long i = 0; i < symbol->array_size; i++)
		for (Bucket *b = symbol->chains[i]; b != nullptr; b = b->next)
			kb += sizeof(Bucket);
	kb += static_cast<double>(symbol->array_size) * sizeof(Bucket *);
	kb /= 1024.0;
	if (symbol->overflow != nullptr)
		kb += str_kilobytes(symbol->overflow);
	return kb;
}

// Prints the statistics of the integer part, then the elements if ndump->depth is not negative,
// and last the overflow array.
static Node **int_dump(Node *symbol, Node *ndump)
{
	int indent_level = static_cast<int>(ndump->level) + 1;
	size_t xsize = overflow_size(symbol);

	dump_heading(symbol, indent_level, "int_array_func");
	dump_indent(indent_level);
	std::fprintf(output_fp, "INT_CHAIN_MAX: %lu\n", static_cast<unsigned long>(INT_CHAIN_MAX));
	dump_indent(indent_level);
	std::fprintf(output_fp, "array_size: %lu (int)\n", static_cast<unsigned long>(symbol->array_size));
	dump_indent(indent_level);
	std::fprintf(output_fp, "table_size: %lu (total), %lu (int), %lu (str)\n",
		     static_cast<unsigned long>(symbol->table_size),
		     static_cast<unsigned long>(symbol->table_size - xsize), static_cast<unsigned long>(xsize));
	dump_indent(indent_level);
	std::fprintf(output_fp, "Avg # of items per chain (int): %.2g\n",
		     static_cast<double>(symbol->table_size - xsize) / static_cast<double>(symbol->array_size));
	dump_indent(indent_level);
	std::fprintf(output_fp, "memory: %.2g kB (total)\n", int_kilobytes(symbol));

	unsigned long hash_dist[32] = {};
	for (unsigned long i = 0; i < symbol->array_size; i++) {
		unsigned long count = 0;
		for (Bucket *b = symbol->chains[i]; b != nullptr; b = b->next)
			count += b->ints.pair_count;
		// hash_dist[n] counts the chains holding n pairs; the last entry gathers all chains with
		// 31 or more.
		hash_dist[count >= 31 ? 31 : count]++;
	}
	dump_hash_dist(hash_dist, indent_level);

	if (ndump->depth >= 0) {
		std::fprintf(output_fp, "\n");
		const char *an = make_aname(symbol);
		char *aname = estrdup(an, std::strlen(an));
		// One index node serves the whole walk: only its num changes from key to key, and it is
		// released after the loop.
		Node *subs = make_number(0);
		subs->flags |= INTIND | NUMINT;
		for (unsigned long i = 0; i < symbol->array_size; i++) {
			for (Bucket *b = symbol->chains[i]; b != nullptr; b = b->next) {
				for (size_t j = 0; j < b->ints.pair_count; j++) {
					subs->num = static_cast<double>(b->ints.keys[j]);
					assoc_info(subs, b->ints.pair_values[j], ndump, aname);
				}
			}
		}
		unref(subs);
		std::free(aname);
	}
	dump_overflow(symbol, ndump);
	return nullptr;
}

} // namespace vesk
