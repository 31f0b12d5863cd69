// Integer-keyed arrays: a hash table keyed by the 32-bit integer itself,
// two keys per bucket; other subscripts go to a private string array.
#include "awk.h"
#include "values/array.h"

#include <cctype>
#include <cmath>

namespace vesk {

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

static Node *success_node;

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

static void text_is_number(Node *subs, double v)
{
	subs->num = v;
	if ((subs->flags & MAYBE_NUM) != 0) {
		subs->flags &= ~MAYBE_NUM;
		subs->flags |= NUMBER;
	}
	subs->flags |= NUMCUR;
}

bool is_integer(Node *, Node *subs)
{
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
		if (len > 1 && (*cp == '0' || (*cp == '-' && cp[1] == '0')))
			return false;
		if (len == 1 && *cp != '-') {
			text_is_number(subs, *cp - '0');
			subs->flags |= NUMINT;
			return true;
		}
		char save = cp[len];
		cp[len] = '\0';
		errno = 0;
		char *ptr;
		long l = std::strtol(cp, &ptr, 10);
		int e = errno;
		cp[len] = save;
		if (e != 0 || ptr != cp + len) {
			errno = 0;
			return false;
		}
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

static inline unsigned long int_chain(long k, size_t size)
{
	return int_hash(static_cast<uint32_t>(k), static_cast<uint32_t>(size));
}

static Node **int_find(Node *symbol, long k, unsigned long hash1)
{
	for (Bucket *b = symbol->chains[hash1]; b != nullptr; b = b->next)
		for (size_t i = 0; i < b->ints.pair_count; i++)
			if (b->ints.keys[i] == k)
				return &b->ints.pair_values[i];
	return nullptr;
}

static Node **int_insert(Node *symbol, long k, unsigned long hash1)
{
	Bucket *b = symbol->chains[hash1];
	if (b == nullptr || b->ints.pair_count == 2) {
		b = getbucket();
		b->ints.pair_count = 0;
		b->next = symbol->chains[hash1];
		symbol->chains[hash1] = b;
	}
	size_t i = b->ints.pair_count++;
	b->ints.keys[i] = k;
	b->ints.pair_values[i] = dupnode(Nnull_string);
	return &b->ints.pair_values[i];
}

static void grow_int_table(Node *symbol)
{
	unsigned long oldsize = symbol->array_size;
	unsigned long newsize = 0;
	for (int i = 0; i < NUM_ARRAY_SIZES; i++) {
		if (array_sizes[i] > oldsize) {
			newsize = array_sizes[i];
			break;
		}
	}
	if (newsize == 0) {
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
			next = chain->next;
			for (size_t j = 0; j < chain->ints.pair_count; j++) {
				long k = chain->ints.keys[j];
				unsigned long h = int_chain(k, newsize);
				Bucket *b = symbol->chains[h];
				if (b == nullptr || b->ints.pair_count == 2) {
					b = getbucket();
					b->ints.pair_count = 0;
					b->next = symbol->chains[h];
					symbol->chains[h] = b;
				}
				size_t p = b->ints.pair_count++;
				b->ints.keys[p] = k;
				b->ints.pair_values[p] = chain->ints.pair_values[j];
			}
			freebucket(chain);
		}
	}
	std::free(old);
}

static long int_key(const Node *subs)
{
	return static_cast<long>(std::trunc(subs->num));
}

static Node **int_lookup(Node *symbol, Node *subs)
{
	if (!is_integer(symbol, subs)) {
		Node *xn = symbol->overflow;
		if (xn == nullptr) {
			xn = symbol->overflow = make_array();
			xn->vname = symbol->vname;	/* shared, not copied */
			xn->flags |= XARRAY;
		} else {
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
	size_t size = symbol->table_size - overflow_size(symbol);
	if ((symbol->flags & ARRAYMAXED) == 0 && size / symbol->array_size > INT_CHAIN_MAX) {
		grow_int_table(symbol);
		hash1 = int_chain(k, symbol->array_size);
	}
	return int_insert(symbol, k, hash1);
}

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

/* the overflow array takes the place of an array left without integer keys */
static void become_overflow(Node *symbol, Node *xn)
{
	/* an array that is itself an overflow stays one */
	uint32_t keep = symbol->flags & XARRAY;
	xn->flags &= ~XARRAY;
	xn->parent = symbol->parent;
	*symbol = *xn;
	symbol->flags |= keep;
	freenode(xn);
}

static Node **int_remove(Node *symbol, Node *subs)
{
	if (symbol->table_size == 0 || symbol->chains == nullptr)
		return nullptr;

	if (!is_integer(symbol, subs)) {
		Node *xn = symbol->overflow;
		if (xn == nullptr || xn->array_func->op_remove(xn, subs) == nullptr)
			return nullptr;
		if (xn->table_size == 0) {
			freenode(xn);
			symbol->overflow = nullptr;
		}
		symbol->table_size--;
		return &success_node;
	}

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
	if (xn == nullptr && symbol->table_size == 0) {
		std::free(symbol->chains);
		symbol->chains = nullptr;
		(void) symbol->array_func->op_init(symbol, nullptr);
	} else if (xn != nullptr && symbol->table_size == xn->table_size) {
		std::free(symbol->chains);
		become_overflow(symbol, xn);
	}
	return &success_node;
}

static void clear_value(Node *r)
{
	if (r->type == Node_var_array) {
		(void) r->array_func->op_clear(r, nullptr);
		std::free(r->vname);
		freenode(r);
	} else
		unref(r);
}

static Node **int_clear(Node *symbol, Node *)
{
	if (symbol->overflow != nullptr) {
		Node *xn = symbol->overflow;
		(void) xn->array_func->op_clear(xn, nullptr);
		freenode(xn);	/* its name is ours */
		symbol->overflow = nullptr;
	}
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
	Node *r = make_array();
	r->vname = estrdup(oldval->vname, std::strlen(oldval->vname));
	r->parent = newsymb;
	return assoc_copy(oldval, r);
}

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
			tail = b;
		}
	}
	Node *xn = symbol->overflow;
	if (xn != nullptr) {
		Node *n = make_array();
		n->vname = newsymb->vname;
		(void) xn->array_func->op_copy(xn, n);
		n->array_func = xn->array_func;
		newsymb->overflow = n;
	} else
		newsymb->overflow = nullptr;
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

Node *list_value(Node *val, uint32_t assoc_kind)
{
	if (val->type == Node_val) {
		if ((assoc_kind & VALUE_NUM) != 0)
			(void) force_number(val);
		else if ((assoc_kind & VALUE_STR) != 0)
			val = force_string(val);
	}
	return val;
}

static Node **int_list(Node *symbol, Node *t)
{
	if (symbol->table_size == 0)
		return nullptr;
	uint32_t assoc_kind = t->flags;
	size_t elem_size = (assoc_kind & LIST_VALUE) != 0 ? 2 : 1;
	size_t num_elems = symbol->table_size;
	if ((assoc_kind & (LIST_INDEX | LIST_VALUE | LIST_ONE)) == (LIST_INDEX | LIST_ONE))
		num_elems = 1;
	size_t list_size = elem_size * num_elems;

	Node **list;
	size_t k = 0;
	Node *xn = symbol->overflow;
	if (xn != nullptr) {
		list = xn->array_func->op_list(xn, t);
		if (num_elems == 1 || num_elems == xn->table_size)
			return list;
		list = static_cast<Node **>(erealloc(list, list_size * sizeof(Node *), "int_list", "list"));
		k = elem_size * xn->table_size;
	} else
		list = static_cast<Node **>(emalloc(list_size * sizeof(Node *), "int_list", "list"));

	for (unsigned long i = 0; i < symbol->array_size && k < list_size; i++) {
		for (Bucket *b = symbol->chains[i]; b != nullptr && k < list_size; b = b->next) {
			for (size_t j = 0; j < b->ints.pair_count && k < list_size; j++) {
				list[k++] = make_int_index(b->ints.keys[j], assoc_kind);
				if ((assoc_kind & LIST_VALUE) != 0)
					list[k++] = list_value(b->ints.pair_values[j], assoc_kind);
			}
		}
	}
	return list;
}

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

static Node **int_dump(Node *symbol, Node *ndump)
{
	int indent_level = static_cast<int>(ndump->level);
	Node *xn = symbol->overflow;
	size_t xsize = overflow_size(symbol);

	if ((symbol->flags & XARRAY) == 0)
		std::fprintf(output_fp, "%s `%s'\n", symbol->parent == nullptr ? "array" : "sub-array",
			     array_vname(symbol));
	indent_level++;
	indent(indent_level);
	std::fprintf(output_fp, "array_func: int_array_func\n");
	if (symbol->flags != 0) {
		indent(indent_level);
		std::fprintf(output_fp, "flags: %s\n", flags2str(symbol->flags));
	}
	indent(indent_level);
	std::fprintf(output_fp, "INT_CHAIN_MAX: %lu\n", static_cast<unsigned long>(INT_CHAIN_MAX));
	indent(indent_level);
	std::fprintf(output_fp, "array_size: %lu (int)\n", static_cast<unsigned long>(symbol->array_size));
	indent(indent_level);
	std::fprintf(output_fp, "table_size: %lu (total), %lu (int), %lu (str)\n",
		     static_cast<unsigned long>(symbol->table_size),
		     static_cast<unsigned long>(symbol->table_size - xsize), static_cast<unsigned long>(xsize));
	indent(indent_level);
	std::fprintf(output_fp, "Avg # of items per chain (int): %.2g\n",
		     static_cast<double>(symbol->table_size - xsize) / static_cast<double>(symbol->array_size));
	indent(indent_level);
	std::fprintf(output_fp, "memory: %.2g kB (total)\n", int_kilobytes(symbol));

	unsigned long hash_dist[32] = {};
	for (unsigned long i = 0; i < symbol->array_size; i++) {
		unsigned long count = 0;
		for (Bucket *b = symbol->chains[i]; b != nullptr; b = b->next)
			count += b->ints.pair_count;
		hash_dist[count >= 31 ? 31 : count]++;
	}
	indent(indent_level);
	std::fprintf(output_fp, "Hash distribution:\n");
	indent_level++;
	for (unsigned long i = 0; i < 32; i++) {
		if (hash_dist[i] == 0)
			continue;
		indent(indent_level);
		if (i == 31)
			std::fprintf(output_fp, "[>=%lu]:%lu\n", i, hash_dist[i]);
		else
			std::fprintf(output_fp, "[%lu]:%lu\n", i, hash_dist[i]);
	}

	if (ndump->depth >= 0) {
		std::fprintf(output_fp, "\n");
		const char *an = make_aname(symbol);
		char *aname = estrdup(an, std::strlen(an));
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
	if (xn != nullptr) {
		std::fprintf(output_fp, "\n");
		(void) xn->array_func->op_dump(xn, ndump);
	}
	return nullptr;
}

} // namespace vesk
