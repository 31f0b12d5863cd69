// Non-negative-integer arrays: one tree of direct-indexed tables per
// power-of-two range of keys; other subscripts go to an overflow array.
#include "awk.h"
#include "values/array.h"
#include "values/values.h"

#include <cmath>

namespace vesk {

int NHAT = 10;
long THRESHOLD = 2048;

static Node **cint_array_init(Node *symbol, Node *subs);
static Node **is_uinteger(Node *symbol, Node *subs);
static Node **cint_lookup(Node *symbol, Node *subs);
static Node **cint_exists(Node *symbol, Node *subs);
static Node **cint_clear(Node *symbol, Node *subs);
static Node **cint_remove(Node *symbol, Node *subs);
static Node **cint_list(Node *symbol, Node *t);
static Node **cint_copy(Node *symbol, Node *newsymb);
static Node **cint_dump(Node *symbol, Node *ndump);

const ArrayOps cint_array_func = {
	cint_array_init,
	is_uinteger,
	null_length,
	cint_lookup,
	cint_exists,
	cint_clear,
	cint_remove,
	cint_list,
	cint_copy,
	cint_dump,
	nullptr,	/* op_store */
};

static Node *success_node;
constexpr int NUM_ROOTS = 32;

static Node **cint_array_init(Node *symbol, Node *)
{
	if (symbol == nullptr) {
		long newval = getenv_long("NHAT");
		if (newval >= 2 && newval <= 31)
			NHAT = static_cast<int>(newval);
		THRESHOLD = 1L << (NHAT + 1);
	} else
		null_array(symbol);
	return &success_node;
}

static long text_key(Node *symbol, Node *subs)
{
	if (is_integer(symbol, subs)) {
		double d = std::trunc(subs->num);
		if (d >= 0)
			return static_cast<long>(d);
	}
	return -1;
}

/* the tree key of a subscript, or -1 when it is none */
[[gnu::always_inline]] static inline long tree_key(Node *symbol, Node *subs)
{
	if ((subs->flags & NUMINT) != 0) {
		long v = static_cast<long>(subs->num);	/* a whole number in int range */
		return v >= 0 ? v : -1;
	}
	if ((subs->flags & (NUMBER | STRCUR)) == NUMBER && !do_mpfr()) {
		/* a number with no text: what is_integer would decide, inline */
		double d = subs->num;
		if (d >= 0 && d <= INT32_MAX && d == static_cast<double>(static_cast<int32_t>(d))) {
			subs->flags |= NUMINT;
			return static_cast<long>(d);
		}
		if (!(d >= INT32_MIN && d <= INT32_MAX))
			return -1;
	}
	return text_key(symbol, subs);
}

static Node **is_uinteger(Node *symbol, Node *subs)
{
	return (is_integer(symbol, subs) && subs->num >= 0) ? &success_node : nullptr;
}

static inline int cint_hash(long k)
{
	uint32_t num = static_cast<uint32_t>(k);
	if (num == 0)
		return NHAT;
	int j = 31 - __builtin_clz(num);	/* the highest bit set */
	return j >= NHAT ? j + 1 : NHAT;
}

/* the child slot of key k: a level's size is a power of two */
static inline unsigned long tree_slot(const Node *tree, long k)
{
	return static_cast<unsigned long>(k - tree->base) >> __builtin_ctzl(tree->array_size);
}

/* number of child entries of a tree level */
static inline long tree_entries(const Node *tree)
{
	long size = static_cast<long>(tree->array_size);
	return (tree->flags & HALFHAT) != 0 ? size / 2 : size;
}

static Node **leaf_exists(Node *array, long k)
{
	Node **lhs = array->nodes + (k - array->base);
	return *lhs != nullptr ? lhs : nullptr;
}

static Node **tree_exists(Node *tree, long k)
{
	if (tree->nodes == nullptr || tree->array_size == 0)
		return nullptr;
	unsigned long i = tree_slot(tree, k);
	Node *tn = tree->nodes[i];
	if (tn == nullptr)
		return nullptr;
	return tn->type == Node_array_tree ? tree_exists(tn, k) : leaf_exists(tn, k);
}

/* The leaf that held the last key found in a few arrays, and the one
   before it: a key in either is reached with no walk down the tree (a
   loop that reads a[i] beside a[j] far away, as a sort's, keeps to two
   leaves). Removals and clears free leaves: they make every hint stale. */
struct LeafHint {
	const Node *symbol;
	Node *leaf;
	Node *before;	/* the leaf found before leaf, or nullptr */
	unsigned long epoch;
	/* the tree levels above the leaf, from its root (depth 0: not known),
	   and the room a new leaf of its root would take: a new key of the
	   leaf goes in with no walk when the walk would put it there */
	int depth;
	long capacity;
	Node *levels[6];
};
constexpr int HINT_LEVELS = 6;
constexpr int HINTS = 8;
static LeafHint leaf_hints[HINTS];
static unsigned long hint_epoch = 1;

/* Nodes lie 72 bytes apart in their blocks, 9 words: by words, the next
 * node takes the next hint, with no division */
static inline LeafHint &hint_of(const Node *symbol)
{
	return leaf_hints[(reinterpret_cast<uintptr_t>(symbol) >> 3) % HINTS];
}

/* A new key in the empty slot i of the hinted leaf (h of symbol), put
   there as cint_walk would: when no overflow part could hold it and the
   room rule sends it to the tree. */
static inline Node **hinted_insert(Node *symbol, const LeafHint &h, Node *leaf, unsigned long i)
{
	if (h.depth <= 0 || symbol->overflow != nullptr)
		return nullptr;
	if (symbol->array_capacity + h.capacity - static_cast<long>(symbol->table_size) > THRESHOLD)
		return nullptr;
	symbol->table_size++;
	for (int d = 0; d < h.depth; d++)
		h.levels[d]->table_size++;
	leaf->table_size++;
	Node **lhs = leaf->nodes + i;
	*lhs = dupnode(Nnull_string);
	return lhs;
}

/* the element k of an existing leaf, by the hint of symbol, or a new key
   of the hinted leaf (hinted_insert; the leaf before holds none of its
   keys) */
static inline Node **hinted(Node *symbol, long k)
{
	const LeafHint &h = hint_of(symbol);
	if (h.symbol != symbol || h.epoch != hint_epoch)
		return nullptr;
	Node *leaf = h.leaf;
	unsigned long i = static_cast<unsigned long>(k - leaf->base);
	if (i < leaf->array_size)
		return leaf->nodes[i] != nullptr ? leaf->nodes + i : hinted_insert(symbol, h, leaf, i);
	if ((leaf = h.before) == nullptr)
		return nullptr;
	i = static_cast<unsigned long>(k - leaf->base);
	return i < leaf->array_size && leaf->nodes[i] != nullptr ? leaf->nodes + i : nullptr;
}

/* leaf becomes the hint of symbol, the leaf it held before kept too */
static inline void hint_leaf(LeafHint &h, const Node *symbol, Node *leaf)
{
	if (h.symbol == symbol && h.epoch == hint_epoch) {
		if (h.leaf != leaf)
			h.before = h.leaf;
	} else {
		h.before = nullptr;
	}
	h.symbol = symbol;
	h.leaf = leaf;
	h.epoch = hint_epoch;
}

/* the room cint_walk reckons a new leaf below root h1 takes */
static inline long leaf_room(int h1)
{
	int e = h1 - 1 > NHAT ? h1 - 1 : NHAT;
	do
		e = (e + 1) / 2;
	while (e >= NHAT);
	return 1L << e;
}

/* remember leaf, reached through depth levels, for the keys of root h1 */
static inline void set_hint(const Node *symbol, Node *leaf, Node *const *levels, int depth, int h1)
{
	LeafHint &h = hint_of(symbol);
	hint_leaf(h, symbol, leaf);
	h.depth = depth;
	h.capacity = leaf_room(h1);
	for (int i = 0; i < depth; i++)
		h.levels[i] = levels[i];
}

static Node **cint_find(Node *symbol, long k, int h1)
{
	if (symbol->nodes == nullptr)
		return nullptr;
	Node *tn = symbol->nodes[h1];
	return tn != nullptr ? tree_exists(tn, k) : nullptr;
}

static Node **leaf_lookup(Node *symbol, Node *array, long k, long size, long base)
{
	if (array->nodes == nullptr) {
		array->table_size = 0;
		array->array_size = static_cast<size_t>(size);
		array->base = base;
		array->nodes = static_cast<Node **>(ezalloc(size * sizeof(Node *), "leaf_lookup", "array->nodes"));
		symbol->array_capacity += size;
	}
	Node **lhs = array->nodes + (k - base);
	if (*lhs == nullptr) {
		array->table_size++;
		*lhs = dupnode(Nnull_string);
	}
	return lhs;
}

/* A key known to be new put below tree, a level of m bits from base: the
   levels and the leaf it needs made on the way down, each level counting
   it */
static Node **tree_insert(Node *symbol, Node *tree, long k, int m, long base, int h1)
{
	Node *levels[HINT_LEVELS];
	int depth = 0;
	for (;;) {
		if (depth >= 0 && depth < HINT_LEVELS)
			levels[depth++] = tree;
		else
			depth = -1;
		int n = (m + 1) / 2;
		long size;
		if (tree->table_size == 0) {
			tree->base = base;
			size = 1L << n;
			tree->array_size = static_cast<size_t>(size);
			long actual_size = size;
			if (m / 2 < n) {
				actual_size /= 2;
				tree->flags |= HALFHAT;
			}
			tree->nodes = static_cast<Node **>(ezalloc(actual_size * sizeof(Node *), "tree_lookup", "table"));
		} else {
			size = static_cast<long>(tree->array_size);
		}
		unsigned long i = tree_slot(tree, k);
		tree->table_size++;
		base = tree->base + size * static_cast<long>(i);
		Node *tn = tree->nodes[i];
		if (n <= NHAT) {
			if (tn == nullptr)
				tn = tree->nodes[i] = make_node(Node_array_leaf);
			Node **lhs = leaf_lookup(symbol, tn, k, size, base);
			set_hint(symbol, tn, levels, depth > 0 ? depth : 0, h1);
			return lhs;
		}
		if (tn == nullptr)
			tn = tree->nodes[i] = make_node(Node_array_tree);
		tree = tn;
		m = n;
	}
}

static Node **cint_walk(Node *symbol, Node *subs, long k);

/* The element k where it is in the tree, straight down with nothing
 * recorded but its leaf (no levels: a new key of that leaf still walks);
 * nullptr when k is not in the tree. Keys read in random order miss the
 * hint; this is their way. */
static inline Node **tree_fetch(Node *symbol, long k)
{
	Node *const *roots = symbol->nodes;
	if (roots == nullptr)
		return nullptr;
	Node *tn = roots[cint_hash(k)];
	if (tn == nullptr)
		return nullptr;
	while (tn->type == Node_array_tree) {
		if (tn->nodes == nullptr || tn->array_size == 0)
			return nullptr;
		tn = tn->nodes[tree_slot(tn, k)];
		if (tn == nullptr)
			return nullptr;
	}
	if (tn->nodes == nullptr)
		return nullptr;
	Node **lhs = tn->nodes + (k - tn->base);
	if (*lhs == nullptr)
		return nullptr;
	LeafHint &h = hint_of(symbol);
	hint_leaf(h, symbol, tn);
	h.depth = 0;
	return lhs;
}

static Node **cint_lookup(Node *symbol, Node *subs)
{
	long k = tree_key(symbol, subs);
	if (k < 0)
		return cint_walk(symbol, subs, k);
	Node **lhs = hinted(symbol, k);
	if (lhs != nullptr)
		return lhs;
	if ((lhs = tree_fetch(symbol, k)) != nullptr)
		return lhs;
	return cint_walk(symbol, subs, k);
}

/* a lookup neither the hint nor the tree answered: the overflow, else a new element */
[[gnu::noinline]] static Node **cint_walk(Node *symbol, Node *subs, long k)
{
	/* a tree key is not in the tree: tree_fetch looked */
	int h1 = k >= 0 ? cint_hash(k) : -1;
	Node *xn = symbol->overflow;
	if (xn != nullptr) {
		Node **lhs = xn->array_func->op_exists(xn, subs);
		if (lhs != nullptr)
			return lhs;
	}

	if (k >= 0) {
		/* estimate the leaf a new key would need, and keep the empty
		 * leaf slots near THRESHOLD */
		int e = h1 - 1 > NHAT ? h1 - 1 : NHAT;
		do
			e = (e + 1) / 2;
		while (e >= NHAT);
		long capacity = 1L << e;
		long c = static_cast<long>(symbol->table_size - overflow_size(symbol));
		if (symbol->array_capacity + capacity - c <= THRESHOLD) {
			if (symbol->nodes == nullptr) {
				symbol->array_capacity = 0;
				symbol->nodes = static_cast<Node **>(
					ezalloc(NUM_ROOTS * sizeof(Node *), "cint_lookup", "symbol->nodes"));
			}
			symbol->table_size++;
			Node *tn = symbol->nodes[h1];
			if (tn == nullptr)
				tn = symbol->nodes[h1] = make_node(Node_array_tree);
			/* not in the tree (tree_fetch) nor in the overflow: new */
			if (h1 - 1 < NHAT)
				return tree_insert(symbol, tn, k, NHAT, 0, h1);
			return tree_insert(symbol, tn, k, h1 - 1, 1L << (h1 - 1), h1);
		}
	}

	symbol->table_size++;
	if (xn == nullptr) {
		xn = symbol->overflow = make_array();
		xn->vname = symbol->vname;	/* shared, not copied */
		xn->array_func = is_integer(xn, subs) ? &int_array_func : &str_array_func;
		xn->flags |= XARRAY;
	}
	return xn->array_func->op_lookup(xn, subs);
}

static Node **cint_exists(Node *symbol, Node *subs)
{
	long k = tree_key(symbol, subs);
	if (k >= 0) {
		Node **lhs = cint_find(symbol, k, cint_hash(k));
		if (lhs != nullptr)
			return lhs;
	}
	Node *xn = symbol->overflow;
	return xn != nullptr ? xn->array_func->op_exists(xn, subs) : nullptr;
}

static bool leaf_remove(Node *symbol, Node *array, long k)
{
	Node **lhs = array->nodes + (k - array->base);
	if (*lhs == nullptr)
		return false;
	*lhs = nullptr;
	if (--array->table_size == 0) {
		std::free(array->nodes);
		array->nodes = nullptr;
		symbol->array_capacity -= static_cast<long>(array->array_size);
		array->array_size = 0;
	}
	return true;
}

static bool tree_remove(Node *symbol, Node *tree, long k)
{
	if (tree->nodes == nullptr || tree->array_size == 0)
		return false;
	unsigned long i = tree_slot(tree, k);
	Node *tn = tree->nodes[i];
	if (tn == nullptr)
		return false;
	bool removed = tn->type == Node_array_tree ? tree_remove(symbol, tn, k) : leaf_remove(symbol, tn, k);
	if (!removed)
		return false;
	if (tn->table_size == 0) {
		freenode(tn);
		tree->nodes[i] = nullptr;
	}
	if (--tree->table_size == 0) {
		std::free(tree->nodes);
		std::memset(tree, 0, sizeof(Node));
		tree->type = Node_array_tree;
	}
	return true;
}

static Node **cint_remove(Node *symbol, Node *subs)
{
	hint_epoch++;
	if (symbol->table_size == 0)
		return nullptr;
	Node *xn = symbol->overflow;
	long k = tree_key(symbol, subs);
	if (k >= 0 && symbol->nodes != nullptr) {
		int h1 = cint_hash(k);
		Node *tn = symbol->nodes[h1];
		if (tn != nullptr && tree_remove(symbol, tn, k)) {
			if (tn->table_size == 0) {
				freenode(tn);
				symbol->nodes[h1] = nullptr;
			}
			symbol->table_size--;
			if (xn == nullptr && symbol->table_size == 0) {
				std::free(symbol->nodes);
				symbol->nodes = nullptr;
				(void) symbol->array_func->op_init(symbol, nullptr);
			} else if (xn != nullptr && symbol->table_size == xn->table_size) {
				/* no tree element left: the overflow takes our node */
				std::free(symbol->nodes);
				become_overflow(symbol, xn);
			}
			return &success_node;
		}
	}
	return overflow_remove(symbol, subs) ? &success_node : nullptr;
}

static void leaf_clear(Node *array)
{
	/* table_size counts the elements: the walk stops after the last */
	size_t left = array->table_size;
	for (size_t i = 0; i < array->array_size && left > 0; i++) {
		Node *r = array->nodes[i];
		if (r == nullptr)
			continue;
		left--;
		if (r->type == Node_var_array)
			free_subarray(r);
		else
			unref(r);
	}
	std::free(array->nodes);
	array->nodes = nullptr;
	array->array_size = array->table_size = 0;
}

static void tree_clear(Node *tree)
{
	long entries = tree_entries(tree);
	size_t left = tree->table_size;	/* the elements below this level */
	for (long j = 0; j < entries && tree->nodes != nullptr && left > 0; j++) {
		Node *tn = tree->nodes[j];
		if (tn == nullptr)
			continue;
		left -= tn->table_size < left ? tn->table_size : left;
		if (tn->type == Node_array_tree)
			tree_clear(tn);
		else
			leaf_clear(tn);
		freenode(tn);
	}
	std::free(tree->nodes);
	std::memset(tree, 0, sizeof(Node));
	tree->type = Node_array_tree;
}

static Node **cint_clear(Node *symbol, Node *)
{
	hint_epoch++;
	clear_overflow(symbol);
	if (symbol->nodes != nullptr) {
		for (int i = NHAT; i < NUM_ROOTS; i++) {
			Node *tn = symbol->nodes[i];
			if (tn == nullptr)
				continue;
			tree_clear(tn);
			freenode(tn);
		}
		std::free(symbol->nodes);
		symbol->nodes = nullptr;
	}
	(void) symbol->array_func->op_init(symbol, nullptr);
	return nullptr;
}

/*
 * split fills an array with the keys 1..n again and again. When those keys
 * are all an array holds, they lie in the first tree (keys below 2^NHAT
 * never go to the overflow, whatever came before), and its layout is the
 * one any way of reaching that key set gives: their values can be replaced
 * in place, and keys added or dropped at the end, with the same result as
 * a clear followed by the inserts.
 */
static Node ***dense_slots;	/* what cint_dense_slots lists, kept from call to call */
static long dense_room;
/* The array whose keys 1..dense_known dense_slots holds, as they were at
 * hint_epoch dense_epoch: while no remove or clear has happened since and
 * the array holds as many keys, it holds those keys and no other, in the
 * same leaves (a value may have changed, never its kind). */
static const Node *dense_symbol;
static const Node *dense_tree;
static unsigned long dense_epoch;
static long dense_known;

long cint_dense_slots(Node *symbol, Node ****slots)
{
	if (symbol->array_func != &cint_array_func || symbol->overflow != nullptr || symbol->nodes == nullptr)
		return 0;
	long n = static_cast<long>(symbol->table_size);
	if (n <= 0 || n >= (1L << NHAT))
		return 0;
	Node *tree = symbol->nodes[NHAT];
	if (tree == nullptr || static_cast<long>(tree->table_size) != n)
		return 0;
	if (symbol == dense_symbol && tree == dense_tree && dense_epoch == hint_epoch && n == dense_known) {
		*slots = dense_slots;
		return n;
	}
	dense_symbol = nullptr;
	if (n > dense_room) {
		long room = n < 64 ? 64 : n;
		dense_slots = static_cast<Node ***>(
			erealloc(dense_slots, room * sizeof(Node **), "cint_dense_slots", "dense_slots"));
		dense_room = room;
	}
	/* the first tree's children are leaves of array_size keys each; every
	 * leaf that may hold 1..n holds those keys and no other */
	long size = static_cast<long>(tree->array_size);
	int shift = __builtin_ctzl(tree->array_size);
	for (long i = 0; i <= (n >> shift); i++) {
		Node *leaf = tree->nodes[i];
		if (leaf == nullptr || leaf->type != Node_array_leaf || leaf->nodes == nullptr)
			return 0;
		long lo = i == 0 ? 1 : 0;
		long hi = n - i * size < size - 1 ? n - i * size : size - 1;
		if (static_cast<long>(leaf->table_size) != hi - lo + 1)
			return 0;
		for (long j = lo; j <= hi; j++) {
			Node *v = leaf->nodes[j];
			if (v == nullptr || v->type != Node_val)
				return 0;
			dense_slots[i * size + j - 1] = &leaf->nodes[j];
		}
	}
	dense_symbol = symbol;
	dense_tree = tree;
	dense_epoch = hint_epoch;
	dense_known = n;
	*slots = dense_slots;
	return n;
}

/* the leaf for key k of the first tree, made when it is missing */
[[gnu::noinline]] static Node *new_dense_leaf(Node *symbol, Node *tree, unsigned long i)
{
	long size = static_cast<long>(tree->array_size);
	Node **nodes = static_cast<Node **>(ezalloc(size * sizeof(Node *), "leaf_lookup", "array->nodes"));
	Node *leaf = tree->nodes[i] = make_node(Node_array_leaf);
	leaf->array_size = static_cast<size_t>(size);
	leaf->base = tree->base + size * static_cast<long>(i);
	leaf->nodes = nodes;
	symbol->array_capacity += size;
	return leaf;
}

/* Key k = n + 1 of such an array gets the value v, as cint_lookup would place
 * it (keys below 2^NHAT always pass its capacity test); false, and nothing
 * done, for a key beyond the first tree. */
bool cint_dense_append(Node *symbol, long k, Node *v)
{
	if (k >= (1L << NHAT) || k != static_cast<long>(symbol->table_size) + 1)
		return false;
	Node *tree = symbol->nodes[NHAT];
	unsigned long i = tree_slot(tree, k);
	Node *leaf = tree->nodes[i];
	if (leaf == nullptr)
		leaf = new_dense_leaf(symbol, tree, i);
	Node **lhs = leaf->nodes + (k - leaf->base);
	*lhs = v;
	leaf->table_size++;
	tree->table_size++;
	symbol->table_size++;
	if (symbol == dense_symbol && k == dense_known + 1) {
		/* the list grows with the array; never moved while a split
		 * may still read it */
		if (k <= dense_room) {
			dense_slots[k - 1] = lhs;
			dense_known = k;
		} else
			dense_symbol = nullptr;
	}
	return true;
}

void array_record_moved()
{
	hint_epoch++;	/* the leaf hints and the dense list name arrays by address */
	for_in_kept = nullptr;	/* so does for-in's kept listing */
}

/* a leaf the last key left; a hint may name it */
[[gnu::noinline]] static void drop_dense_leaf(Node *symbol, Node *tree, unsigned long i)
{
	/* the keys listed stay where they are: the list stays good */
	bool listed = symbol == dense_symbol && dense_epoch == hint_epoch;
	hint_epoch++;
	if (listed)
		dense_epoch = hint_epoch;
	Node *leaf = tree->nodes[i];
	std::free(leaf->nodes);
	symbol->array_capacity -= static_cast<long>(leaf->array_size);
	freenode(leaf);
	tree->nodes[i] = nullptr;
}

Node *cint_dense_pop(Node *symbol)
{
	Node *tree = symbol->nodes[NHAT];
	long k = static_cast<long>(symbol->table_size);
	unsigned long i = tree_slot(tree, k);
	Node *leaf = tree->nodes[i];
	Node **lhs = leaf->nodes + (k - leaf->base);
	Node *v = *lhs;
	*lhs = nullptr;
	if (--leaf->table_size == 0)
		drop_dense_leaf(symbol, tree, i);
	tree->table_size--;
	symbol->table_size--;
	if (symbol == dense_symbol && dense_known > k - 1)
		dense_known = k - 1;
	return v;
}

static void leaf_copy(Node *newsymb, Node *array, Node *newarray)
{
	size_t size = array->array_size;
	Node **nodes = static_cast<Node **>(ezalloc(size * sizeof(Node *), "leaf_copy", "new"));
	newarray->nodes = nodes;
	newarray->array_size = size;
	newarray->base = array->base;
	newarray->flags = array->flags;
	newarray->table_size = array->table_size;
	for (size_t i = 0; i < size; i++) {
		Node *r = array->nodes[i];
		if (r == nullptr)
			continue;
		nodes[i] = r->type == Node_val ? dupnode(r) : copy_subarray(r, newsymb);
	}
}

static void tree_copy(Node *newsymb, Node *tree, Node *newtree)
{
	long entries = tree_entries(tree);
	Node **nodes = static_cast<Node **>(ezalloc(entries * sizeof(Node *), "tree_copy", "new"));
	newtree->nodes = nodes;
	newtree->array_size = tree->array_size;
	newtree->table_size = tree->table_size;
	newtree->base = tree->base;
	newtree->flags = tree->flags;
	for (long j = 0; j < entries; j++) {
		Node *tn = tree->nodes[j];
		if (tn == nullptr)
			continue;
		Node *tj = make_node(tn->type);
		if (tn->type == Node_array_tree)
			tree_copy(newsymb, tn, tj);
		else
			leaf_copy(newsymb, tn, tj);
		nodes[j] = tj;
	}
}

static Node **cint_copy(Node *symbol, Node *newsymb)
{
	Node **nodes = static_cast<Node **>(ezalloc(NUM_ROOTS * sizeof(Node *), "cint_copy", "new"));
	if (symbol->nodes != nullptr) {
		for (int i = NHAT; i < NUM_ROOTS; i++) {
			Node *tn = symbol->nodes[i];
			if (tn == nullptr)
				continue;
			Node *tj = make_node(Node_array_tree);
			tree_copy(newsymb, tn, tj);
			nodes[i] = tj;
		}
	}
	copy_overflow(symbol, newsymb);
	newsymb->nodes = nodes;
	newsymb->table_size = symbol->table_size;
	newsymb->array_capacity = symbol->array_capacity;
	newsymb->flags = symbol->flags;
	return nullptr;
}

static size_t leaf_list(Node *array, Node **list, uint32_t assoc_kind, size_t limit)
{
	size_t k = 0;
	long size = static_cast<long>(array->array_size);
	bool desc = (assoc_kind & ORDER_DESC) != 0;
	if ((assoc_kind & (INDEX_STR | LIST_VALUE | LIST_ONE)) == 0 && make_number == r_make_number) {
		/* the indices alone, as for-in wants them: no call per key */
		Node *const *slot = array->nodes;
		const long base = array->base;
		if (!desc) {
			for (long i = 0; i < size && k < limit; i++)
				if (slot[i] != nullptr)
					list[k++] = int_index_node(base + i);
		} else {
			for (long i = size - 1; i >= 0 && k < limit; i--)
				if (slot[i] != nullptr)
					list[k++] = int_index_node(base + i);
		}
		return k;
	}
	for (long i = 0; i < size && k < limit; i++) {
		long ci = desc ? size - 1 - i : i;
		Node *r = array->nodes[ci];
		if (r == nullptr)
			continue;
		list[k++] = make_int_index(array->base + ci, assoc_kind);
		if ((assoc_kind & LIST_VALUE) != 0 && k < limit)
			list[k++] = list_value(r, assoc_kind);
		if ((assoc_kind & LIST_ONE) != 0)
			break;
	}
	return k;
}

static size_t tree_list(Node *tree, Node **list, uint32_t assoc_kind, size_t limit)
{
	size_t k = 0;
	long entries = tree_entries(tree);
	bool desc = (assoc_kind & ORDER_DESC) != 0;
	for (long j = 0; j < entries && k < limit; j++) {
		long cj = desc ? entries - 1 - j : j;
		Node *tn = tree->nodes[cj];
		if (tn == nullptr)
			continue;
		if (tn->type == Node_array_tree)
			k += tree_list(tn, list + k, assoc_kind, limit - k);
		else
			k += leaf_list(tn, list + k, assoc_kind, limit - k);
		if ((assoc_kind & LIST_ONE) != 0 && k > 0)
			break;
	}
	return k;
}

/* for-in's keys of a leaf and of a tree, in cint_list's order */
static size_t leaf_keys(const Node *leaf, ForSlot *slots, size_t limit)
{
	Node *const *slot = leaf->nodes;
	const long base = leaf->base;
	const long size = static_cast<long>(leaf->array_size);
	size_t k = 0;
	if (leaf->table_size == leaf->array_size) {	/* every slot holds one */
		k = std::min(static_cast<size_t>(size), limit);
		for (size_t i = 0; i < k; i++)
			slots[i].key = base + static_cast<long>(i);
		return k;
	}
	for (long i = 0; i < size && k < limit; i++)
		if (slot[i] != nullptr)
			slots[k++].key = base + i;
	return k;
}

static size_t tree_keys(const Node *tree, ForSlot *slots, size_t limit)
{
	size_t k = 0;
	long entries = tree_entries(tree);
	for (long j = 0; j < entries && k < limit; j++) {
		const Node *tn = tree->nodes[j];
		if (tn == nullptr)
			continue;
		if (tn->type == Node_array_tree)
			k += tree_keys(tn, slots + k, limit - k);
		else
			k += leaf_keys(tn, slots + k, limit - k);
	}
	return k;
}

size_t cint_for_keys(const Node *symbol, ForSlot *slots, size_t limit)
{
	size_t k = 0;
	if (symbol->nodes != nullptr)
		for (int i = NHAT; i < NUM_ROOTS && k < limit; i++) {
			const Node *tn = symbol->nodes[i];
			if (tn != nullptr)
				k += tree_keys(tn, slots + k, limit - k);
		}
	return k;
}

static Node **cint_list(Node *symbol, Node *t)
{
	if (symbol->table_size == 0)
		return nullptr;
	uint32_t assoc_kind = t->flags;
	const ListShape sh = list_shape(symbol, assoc_kind);
	const size_t list_size = sh.list_size;

	Node **list;
	size_t k;
	const bool done = list_overflow_first(symbol, t, sh, list, k, "cint_list");
	/* the overflow's part is not in numeric order */
	if (symbol->overflow != nullptr)
		t->flags &= ~(ORDER_ASC | ORDER_DESC);
	if (done)
		return list;

	if ((t->flags & INDEX_NUM) == 0)
		t->flags &= ~(ORDER_ASC | ORDER_DESC);
	assoc_kind = t->flags;

	if (symbol->nodes != nullptr) {
		bool desc = (assoc_kind & ORDER_DESC) != 0;
		for (int i = 0; i < NUM_ROOTS - NHAT && k < list_size; i++) {
			int ja = desc ? NUM_ROOTS - 1 - i : NHAT + i;
			Node *tn = symbol->nodes[ja];
			if (tn == nullptr)
				continue;
			k += tree_list(tn, list + k, assoc_kind, list_size - k);
		}
	}
	return list;
}

static double tree_kilobytes(Node *tree)
{
	double bytes = 0;
	long entries = tree_entries(tree);
	bytes += entries * sizeof(Node *);
	for (long j = 0; j < entries; j++) {
		Node *tn = tree->nodes[j];
		if (tn == nullptr)
			continue;
		bytes += sizeof(Node);
		if (tn->type == Node_array_tree)
			bytes += tree_kilobytes(tn);
	}
	return bytes;
}

static void leaf_info(Node *array, Node *ndump, const char *aname)
{
	Node *subs = make_number(0);
	subs->flags |= INTIND | NUMINT;
	for (size_t i = 0; i < array->array_size; i++) {
		Node *r = array->nodes[i];
		if (r == nullptr)
			continue;
		subs->num = static_cast<double>(array->base + static_cast<long>(i));
		assoc_info(subs, r, ndump, aname);
	}
	unref(subs);
}

static void tree_info(Node *tree, Node *ndump, const char *aname)
{
	long entries = tree_entries(tree);
	for (long j = 0; j < entries; j++) {
		Node *tn = tree->nodes[j];
		if (tn == nullptr)
			continue;
		if (tn->type == Node_array_tree)
			tree_info(tn, ndump, aname);
		else
			leaf_info(tn, ndump, aname);
	}
}

static Node **cint_dump(Node *symbol, Node *ndump)
{
	int indent_level = static_cast<int>(ndump->level) + 1;
	Node *xn = symbol->overflow;
	long xsize = static_cast<long>(overflow_size(symbol));
	long csize = static_cast<long>(symbol->table_size) - xsize;

	dump_heading(symbol, indent_level, "cint_array_func");
	dump_indent(indent_level);
	std::fprintf(output_fp, "NHAT: %d\n", NHAT);
	dump_indent(indent_level);
	std::fprintf(output_fp, "THRESHOLD: %ld\n", THRESHOLD);
	dump_indent(indent_level);
	std::fprintf(output_fp, "table_size: %ld (total), %ld (cint), %ld (int + str)\n",
		     static_cast<long>(symbol->table_size), csize, xsize);
	dump_indent(indent_level);
	std::fprintf(output_fp, "array_capacity: %lu\n", static_cast<unsigned long>(symbol->array_capacity));
	dump_indent(indent_level);
	std::fprintf(output_fp, "Load Factor: %.2g\n",
		     symbol->array_capacity != 0 ? static_cast<double>(csize) / symbol->array_capacity : 0.0);

	double kb = 0;
	if (symbol->nodes != nullptr) {
		for (int i = NHAT; i < NUM_ROOTS; i++) {
			Node *tn = symbol->nodes[i];
			if (tn != nullptr)
				kb += (tree_kilobytes(tn) + sizeof(Node)) / 1024.0;
		}
	}
	kb += NUM_ROOTS * sizeof(Node *) / 1024.0;
	kb += symbol->array_capacity * sizeof(Node *) / 1024.0;
	if (xn != nullptr)
		kb += xn->array_func == &int_array_func ? int_kilobytes(xn) : str_kilobytes(xn);
	dump_indent(indent_level);
	std::fprintf(output_fp, "memory: %.2g kB (total)\n", kb);

	if (ndump->depth >= 0 && symbol->nodes != nullptr) {
		std::fprintf(output_fp, "\n");
		const char *an = make_aname(symbol);
		char *aname = estrdup(an, std::strlen(an));
		for (int i = NHAT; i < NUM_ROOTS; i++) {
			Node *tn = symbol->nodes[i];
			if (tn != nullptr)
				tree_info(tn, ndump, aname);
		}
		std::free(aname);
	}
	dump_overflow(symbol, ndump);
	return nullptr;
}

} // namespace vesk
