// String-keyed arrays: a chained hash table from subscript text to value.
#include "awk.h"
#include "values/array.h"
#include "values/values.h"

namespace vesk {

// Keeps an array's elements in buckets chained per hash slot, each bucket holding its key, the
// key's full hash code and its value. A lookup hashes the key, searches one chain and, on a miss,
// adds a bucket with the null string, so the caller gets an address to store through. The chains
// are allocated by the first lookup, and growth relinks the same buckets, so value addresses
// already handed out stay good. Clearing, or removing the last element, frees the chains and runs
// the array's op_init again. Code that adds or drops keys must report it through keys_changed.
size_t STR_CHAIN_MAX = 2;

static Node **str_array_init(Node *symbol, Node *subs);
static Node **str_lookup(Node *symbol, Node *subs);
static Node **str_exists(Node *symbol, Node *subs);
static Node **str_clear(Node *symbol, Node *subs);
static Node **str_remove(Node *symbol, Node *subs);
static Node **str_list(Node *symbol, Node *t);
static Node **str_copy(Node *symbol, Node *newsymb);
static Node **str_dump(Node *symbol, Node *ndump);

// The initialisers are positional, so their order has to follow the fields of ArrayOps.
const ArrayOps str_array_func = {
	str_array_init,
	nullptr,	/* op_type_of: accepts everything */
	null_length,
	str_lookup,
	str_exists,
	str_clear,
	str_remove,
	str_list,
	str_copy,
	str_dump,
	nullptr,	/* op_store */
};

static Node *success_node;	/* any non-NULL address will do */

// Has two uses: without a symbol it reads the settings from the environment, with one it resets
// that array through null_array. str_clear and str_remove come here through op_init once they have
// freed the chains.
static Node **str_array_init(Node *symbol, Node *)
{
	if (symbol == nullptr) {
		long newval = getenv_long("STR_CHAIN_MAX");
		if (newval > 0)
			STR_CHAIN_MAX = static_cast<size_t>(newval);
		// Buckets store the code of the hash that placed them, so a switch of hash while tables
		// hold keys would make those keys unfindable.
		const char *val = std::getenv("AWK_HASH");
		if (val != nullptr && std::strcmp(val, "gst") == 0)
			hash = gst_hash_string;
	} else
		null_array(symbol);
	return &success_node;
}

unsigned long awk_hash(const char *s, size_t len, unsigned long hsize, size_t *code)
{
	return awk_hash_body(s, len, hsize, code);
}

/* the table's hash, called directly when it is the usual one */
[[gnu::always_inline]] static inline unsigned long hash_of(const char *s, size_t len, const Node *symbol, size_t *code)
{
	// A replacement hash reduces the code to a chain itself. Its result must equal chain_in of the
	// same code, because grow_table and str_lookup place keys with chain_in alone.
	if (hash != awk_hash)
		return hash(s, len, symbol->array_size, code);
	size_t full;
	(void) awk_hash_body(s, len, 1, &full);
	if (code != nullptr)
		*code = full;
	return chain_in(symbol, full);
}

// Mixes the 64-bit sum, wrapping modulo 2^64. The steps and their order decide which chain a key
// lands in, and so the order of unsorted listings.
static uint64_t scramble(uint64_t x)
{
	x ^= (~x) >> 31;
	x += (x << 21) | (x >> 11);
	x += (x << 5) | (x >> 27);
	x += (x << 27) | (x >> 5);
	x += x << 31;
	return x;
}

// Hashes byte by byte and returns the chain, with the unreduced value in code if that is wanted.
// hsize must not be 0.
unsigned long gst_hash_string(const char *str, size_t len, unsigned long hsize, size_t *code)
{
	uint64_t h = 1497032417;
	for (size_t i = 0; i < len; i++) {
		// Bytes count as signed on every platform: 0xFF adds -1, which wraps to 2^64 - 1, so codes
		// do not depend on whether plain char is signed.
		h += static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(str[i])));
		h += h << 10;
		h ^= h >> 6;
	}
	uint64_t ret = scramble(h);
	if (code != nullptr)
		*code = ret;
	return ret < hsize ? ret : ret % hsize;
}

// Moves the table to the next size, or allocates the first one. Buckets are relinked by their
// stored codes, so no key is hashed again and no bucket changes its address.
static void grow_table(Node *symbol)
{
	unsigned long oldsize = symbol->array_size;
	unsigned long newsize = next_array_size(oldsize);
	// No larger size exists: the table stays as it is, and the flag keeps str_lookup from trying
	// again at each insertion.
	if (newsize == 0) {
		symbol->flags |= ARRAYMAXED;
		return;
	}
	Bucket **newtab = static_cast<Bucket **>(ezalloc(newsize * sizeof(Bucket *), "grow_table", "new"));
	Bucket **old = symbol->chains;
	symbol->chains = newtab;
	symbol->array_size = newsize;
	// chain_in works from these fields, so they must describe the new table before the relinking
	// below starts.
	symbol->chain_magic = chain_magic_of(newsize);
	if (old == nullptr) {
		symbol->table_size = 0;
		return;
	}
	for (unsigned long i = 0; i < oldsize; i++) {
		Bucket *next;
		for (Bucket *chain = old[i]; chain != nullptr; chain = next) {
			// Read first, since linking the bucket into its new chain overwrites next.
			next = chain->next;
			unsigned long h = chain_in(symbol, chain->str.hash_code);
			chain->next = newtab[h];
			newtab[h] = chain;
		}
	}
	std::free(old);
}

// Returns the address of the element's value and creates the element when the key is new. The
// address holds until that element is removed or the array cleared.
static Node **str_lookup(Node *symbol, Node *subs)
{
	subs = force_string(subs);
	if (symbol->chains == nullptr)
		grow_table(symbol);

	size_t code1;
	unsigned long hash1 = hash_of(subs->stptr, subs->stlength, symbol, &code1);
	Node **lhs = str_find(symbol, subs, code1, hash1);
	if (lhs != nullptr)
		return lhs;

	// Counted before the test so that the new key is included. The division drops the remainder:
	// at a limit of 2, a table of 16 chains takes 47 keys (47 / 16 = 2) and grows at the 48th.
	symbol->table_size++;
	if ((symbol->flags & ARRAYMAXED) == 0 && symbol->table_size / symbol->array_size > STR_CHAIN_MAX) {
		grow_table(symbol);
		// The chain computed above belonged to the old size.
		hash1 = chain_in(symbol, code1);
	}

	/* A key keeps its text when CONVFMT changes later. It shares only a
	   string's node, whose text nothing formats anew; a number's text
	   is copied. */
	if (subs->stfmt != -1) {
		// Only a plain double is carried over to the copy, which spares a later conversion of the
		// key; MPFN and MPZN numbers leave just their text.
		Node *tmp = make_string(subs->stptr, subs->stlength);
		if ((subs->flags & (MPFN | MPZN | NUMCUR)) == NUMCUR) {
			tmp->num = subs->num;
			tmp->flags |= NUMCUR;
		}
		subs = tmp;
	} else if ((subs->flags & STRING) == 0) {
		subs = r_dupnode(subs);
	} else {
		subs = dupnode(subs);
	}

	Bucket *b = getbucket();
	b->next = symbol->chains[hash1];
	symbol->chains[hash1] = b;
	b->str.key = subs;
	// Points into the key's own text, so it is valid as long as the bucket holds its reference to
	// the key.
	b->str.key_text = subs->stptr;
	b->str.key_length = subs->stlength;
	b->str.hash_code = code1;
	b->str.value = dupnode(Nnull_string);
	keys_changed(symbol);
	return &b->str.value;
}

/* A lookup with a key that is only lent (its text may not be kept): found
 * in place, and copied only when the key is new. */
Node **str_lookup_lent(Node *symbol, Node *subs)
{
	if (symbol->chains != nullptr) {
		size_t code1;
		unsigned long hash1 = hash_of(subs->stptr, subs->stlength, symbol, &code1);
		Node **lhs = str_find(symbol, subs, code1, hash1);
		if (lhs != nullptr)
			return lhs;
	}
	Node *key = make_string(subs->stptr, subs->stlength);
	key->flags |= subs->flags & ASCII_ONLY;
	Node **lhs = str_lookup(symbol, key);
	// The bucket has taken its own reference by now, so this drops only the local one.
	unref(key);
	return lhs;
}

// Finds without creating, unlike str_lookup. The count is tested first because an empty array may
// have no chains to search.
static Node **str_exists(Node *symbol, Node *subs)
{
	if (symbol->table_size == 0)
		return nullptr;
	subs = force_string(subs);
	size_t code1;
	unsigned long hash1 = hash_of(subs->stptr, subs->stlength, symbol, &code1);
	return str_find(symbol, subs, code1, hash1);
}

/* release one element value of a table, whatever kind of record it is */
static void release_element(Node *r)
{
	switch (r->type) {
	case Node_var_array:
		free_subarray(r);
		break;
	case Node_val:
		unref(r);
		break;
	case Node_var:
		/* a symbol record (symbol tables only) */
		unref(r->value);
		std::free(r->vname);
		freenode(r);
		break;
	case Node_var_new:
		std::free(r->vname);
		freenode(r);
		break;
	default:
		/* functions and parameters stay: code still points at them */
		break;
	}
}

static Node **str_clear(Node *symbol, Node *)
{
	/* split(), match() and the like must not wipe the symbol tables */
	if (is_symbol_table(symbol) && !clearing_symbol_tables)
		fatal(_("clearing is not allowed with %s"), symbol == symbol_table ? "SYMTAB" : "FUNCTAB");
	// Must come before the loop, while the keys still exist.
	keys_leaving();
	for (unsigned long i = 0; i < symbol->array_size; i++) {
		Bucket *next;
		for (Bucket *b = symbol->chains[i]; b != nullptr; b = next) {
			next = b->next;
			release_element(b->str.value);
			unref(b->str.key);
			freebucket(b);
		}
		symbol->chains[i] = nullptr;
	}
	std::free(symbol->chains);
	symbol->chains = nullptr;
	keys_changed(symbol);
	(void) symbol->array_func->op_init(symbol, nullptr);
	return nullptr;
}

// Unlinks the element and releases its key but not its value, which remains the caller's concern.
// A non-null result means the key was found.
static Node **str_remove(Node *symbol, Node *subs)
{
	if (symbol->table_size == 0)
		return nullptr;
	subs = force_string(subs);
	unsigned long hash1 = hash_of(subs->stptr, subs->stlength, symbol, nullptr);

	Bucket *prev = nullptr;
	for (Bucket *b = symbol->chains[hash1]; b != nullptr; prev = b, b = b->next) {
		if (b->str.key_length != subs->stlength)
			continue;
		// Lengths are equal here, so two empty keys match without a comparison.
		if (subs->stlength != 0 && std::memcmp(b->str.key_text, subs->stptr, subs->stlength) != 0)
			continue;
		keys_leaving();
		if (prev == nullptr)
			symbol->chains[hash1] = b->next;
		else
			prev->next = b->next;
		unref(b->str.key);
		freebucket(b);
		keys_changed(symbol);
		// An emptied array gives up its chains and starts over, which is why the other operations
		// test table_size first.
		if (--symbol->table_size == 0) {
			std::free(symbol->chains);
			symbol->chains = nullptr;
			(void) symbol->array_func->op_init(symbol, nullptr);
		}
		return &success_node;
	}
	return nullptr;
}

// Duplicates the table at the same size and with the stored codes, so nothing is hashed. Appending
// at the tail keeps each chain's order, and both arrays list their elements alike.
static Node **str_copy(Node *symbol, Node *newsymb)
{
	unsigned long cursize = symbol->array_size;
	Bucket **newtab = static_cast<Bucket **>(ezalloc(cursize * sizeof(Bucket *), "str_copy", "new"));
	for (unsigned long i = 0; i < cursize; i++) {
		Bucket *tail = nullptr;
		for (Bucket *chain = symbol->chains[i]; chain != nullptr; chain = chain->next) {
			Bucket *b = getbucket();
			b->next = nullptr;
			b->str.key = dupnode(chain->str.key);
			// Taken from the node dupnode returned, not from the source bucket, so the text
			// belongs to the key this bucket holds.
			b->str.key_text = b->str.key->stptr;
			b->str.key_length = b->str.key->stlength;
			b->str.hash_code = chain->str.hash_code;
			Node *oldval = chain->str.value;
			b->str.value = oldval->type == Node_val ? dupnode(oldval) : copy_subarray(oldval, newsymb);
			if (tail == nullptr)
				newtab[i] = b;
			else
				tail->next = b;
			tail = b;
		}
	}
	newsymb->table_size = symbol->table_size;
	newsymb->chains = newtab;
	newsymb->array_size = cursize;
	newsymb->chain_magic = chain_magic_of(cursize);
	newsymb->flags = symbol->flags;
	keys_changed(newsymb);
	return nullptr;
}

// Fills at most limit slots and returns how many. The keys are lent: no reference is taken, so
// they last only while their elements do.
size_t str_for_slots(const Node *symbol, ForSlot *slots, size_t limit)
{
	size_t k = 0;
	Bucket *const *chains = symbol->chains;
	for (unsigned long i = 0; i < symbol->array_size && k < limit; i++)
		for (const Bucket *b = chains[i]; b != nullptr && k < limit; b = b->next) {
			slots[k++].index = b->str.key;	/* always MALLOC */
		}
	return k;
}

// Builds a block that the caller frees, with a reference to each key. When values are wanted too,
// key and value alternate: three elements fill list[0] to list[5], the keys at the even places.
static Node **str_list(Node *symbol, Node *t)
{
	if (symbol->table_size == 0)
		return nullptr;
	uint32_t assoc_kind = t->flags;
	const size_t list_size = list_shape(symbol, assoc_kind).list_size;
	Node **list = static_cast<Node **>(emalloc(list_size * sizeof(Node *), "str_list", "list"));

	size_t k = 0;
	if ((assoc_kind & (INDEX_NUM | LIST_VALUE)) == 0) {
		/* the keys alone, as for-in wants them */
		Bucket *const *chains = symbol->chains;
		for (unsigned long i = 0; i < symbol->array_size; i++)
			for (Bucket *b = chains[i]; b != nullptr; b = b->next) {
				list[k++] = dupnode(b->str.key);
				if (k >= list_size)
					return list;
			}
		return list;
	}
	for (unsigned long i = 0; i < symbol->array_size; i++) {
		for (Bucket *b = symbol->chains[i]; b != nullptr; b = b->next) {
			Node *subs = b->str.key;
			// Converts the key itself, so the listed reference already has its number.
			if ((assoc_kind & INDEX_NUM) != 0)
				(void) force_number(subs);
			list[k++] = dupnode(subs);
			if ((assoc_kind & LIST_VALUE) != 0)
				list[k++] = list_value(b->str.value, assoc_kind);
			if (k >= list_size)
				return list;
		}
	}
	return list;
}

// Counts buckets and chain heads only; the memory of keys, values and subarrays is left out.
double str_kilobytes(Node *symbol)
{
	double kb = static_cast<double>(symbol->table_size) * sizeof(Bucket);
	kb += static_cast<double>(symbol->array_size) * sizeof(Bucket *);
	return kb / 1024.0;
}

static Node **str_dump(Node *symbol, Node *ndump)
{
	int indent_level = static_cast<int>(ndump->level) + 1;

	dump_heading(symbol, indent_level, "str_array_func");
	dump_indent(indent_level);
	std::fprintf(output_fp, "STR_CHAIN_MAX: %lu\n", static_cast<unsigned long>(STR_CHAIN_MAX));
	dump_indent(indent_level);
	std::fprintf(output_fp, "array_size: %lu\n", static_cast<unsigned long>(symbol->array_size));
	dump_indent(indent_level);
	std::fprintf(output_fp, "table_size: %lu\n", static_cast<unsigned long>(symbol->table_size));
	dump_indent(indent_level);
	std::fprintf(output_fp, "Avg # of items per chain: %.2g\n",
		     static_cast<double>(symbol->table_size) / static_cast<double>(symbol->array_size));
	dump_indent(indent_level);
	std::fprintf(output_fp, "memory: %.2g kB\n", str_kilobytes(symbol));

	unsigned long hash_dist[32] = {};
	for (unsigned long i = 0; i < symbol->array_size; i++) {
		unsigned long count = 0;
		for (Bucket *b = symbol->chains[i]; b != nullptr; b = b->next)
			count++;
		// The last entry gathers all longer chains: one of 40 buckets is counted under 31.
		hash_dist[count >= 31 ? 31 : count]++;
	}
	dump_hash_dist(hash_dist, indent_level);

	if (ndump->depth >= 0) {
		std::fprintf(output_fp, "\n");
		const char *an = make_aname(symbol);
		char *aname = estrdup(an, std::strlen(an));
		for (unsigned long i = 0; i < symbol->array_size; i++)
			for (Bucket *b = symbol->chains[i]; b != nullptr; b = b->next)
				assoc_info(b->str.key, b->str.value, ndump, aname);
		std::free(aname);
	}
	return nullptr;
}

} // namespace vesk
