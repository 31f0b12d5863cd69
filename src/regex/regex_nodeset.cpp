// Sorted sets of NFA node indices, the node store, and the interned DFA
// states built from node sets.
#include "regex/regex_internal.h"

namespace vesk {

// Keeps NFA node indices in sorted arrays, stores the nodes themselves, and turns node sets into
// cached DFA states. The set operations rely on ascending, duplicate-free input and keep it so,
// which lets a state be found by hash and plain comparison. Nodes must be in the store before a
// state refers to them, because building a state reads their types and constraints. A state is
// built at its first request and then shared through the program's buckets. Failures come back as
// codes, -1 or null. The map here holds bytes 0 to 127.
RegexByteSet utf8_sb_map = {{~uint64_t(0), ~uint64_t(0), 0, 0}};

// cap counts elements. On failure the set is unchanged and still owns its old array.
static bool grow_elements(RegexNodeSet *set, int64_t cap)
{
	if (cap > INT32_MAX / 2)
		return false;
	int32_t *e = static_cast<int32_t *>(realloc(set->elements, size_t(cap) * sizeof(int32_t)));
	if (!e)
		return false;
	set->elements = e;
	set->capacity = int32_t(cap);
	return true;
}

int re_node_set_alloc(RegexNodeSet *set, int32_t size)
{
	set->count = 0;
	set->capacity = size;
	// Handled apart because malloc(0) may return null, which would look like exhausted memory.
	if (size == 0) {
		set->elements = nullptr;
		return REG_NOERROR;
	}
	set->elements = static_cast<int32_t *>(malloc(size_t(size) * sizeof(int32_t)));
	if (!set->elements) {
		set->capacity = 0;
		return REG_ESPACE;
	}
	return REG_NOERROR;
}

int re_node_set_init_1(RegexNodeSet *set, int32_t elem)
{
	set->elements = static_cast<int32_t *>(malloc(sizeof(int32_t)));
	if (!set->elements) {
		set->count = set->capacity = 0;
		return REG_ESPACE;
	}
	set->capacity = 1;
	set->count = 1;
	set->elements[0] = elem;
	return REG_NOERROR;
}

int re_node_set_init_2(RegexNodeSet *set, int32_t a, int32_t b)
{
	set->elements = static_cast<int32_t *>(malloc(2 * sizeof(int32_t)));
	if (!set->elements) {
		set->count = set->capacity = 0;
		return REG_ESPACE;
	}
	set->capacity = 2;
	// Equal arguments collapse to one member to keep the set free of duplicates; otherwise they
	// are ordered, so 7 and 3 give {3, 7}.
	if (a == b) {
		set->count = 1;
		set->elements[0] = a;
	} else {
		set->count = 2;
		set->elements[0] = a < b ? a : b;
		set->elements[1] = a < b ? b : a;
	}
	return REG_NOERROR;
}

// Allocates just enough for the members, not the source's capacity. An empty source gives a null
// array and still succeeds.
int re_node_set_init_copy(RegexNodeSet *to, const RegexNodeSet *from)
{
	to->count = from->count;
	if (from->count > 0) {
		to->capacity = from->count;
		to->elements = static_cast<int32_t *>(malloc(size_t(from->count) * sizeof(int32_t)));
		if (!to->elements) {
			to->count = to->capacity = 0;
			return REG_ESPACE;
		}
		memcpy(to->elements, from->elements, size_t(from->count) * sizeof(int32_t));
	} else {
		to->capacity = 0;
		to->count = 0;
		to->elements = nullptr;
	}
	return REG_NOERROR;
}

// Either input may be null or empty; the result is then a copy of the other, or an empty set.
int re_node_set_init_union(RegexNodeSet *to, const RegexNodeSet *a, const RegexNodeSet *b)
{
	if (a && a->count > 0 && b && b->count > 0) {
		// Room for the case without common members; {1, 4} and {4, 9} fill three of the four
		// slots.
		to->capacity = a->count + b->count;
		to->elements = static_cast<int32_t *>(malloc(size_t(to->capacity) * sizeof(int32_t)));
		if (!to->elements) {
			to->count = to->capacity = 0;
			return REG_ESPACE;
		}
	} else if (a && a->count > 0)
		return re_node_set_init_copy(to, a);
	else if (b && b->count > 0)
		return re_node_set_init_copy(to, b);
	else {
		to->capacity = to->count = 0;
		to->elements = nullptr;
		return REG_NOERROR;
	}
	int32_t i = 0, j = 0, n = 0;
	while (i < a->count && j < b->count) {
		int32_t x = a->elements[i], y = b->elements[j];
		if (x < y) {
			to->elements[n++] = x;
			i++;
		} else if (y < x) {
			to->elements[n++] = y;
			j++;
		} else {
			to->elements[n++] = x;
			i++;
			j++;
		}
	}
	// At most one of these two loops runs, since the main loop ends when one input is used up.
	while (i < a->count)
		to->elements[n++] = a->elements[i++];
	while (j < b->count)
		to->elements[n++] = b->elements[j++];
	to->count = n;
	return REG_NOERROR;
}

/* Places the delta members stacked at [sbase, sbase + delta) among the
   count old members, merging from the top. */
static void merge_stacked(RegexNodeSet *dest, int32_t old_count, int32_t sbase, int32_t top, int32_t delta)
{
	int32_t *e = dest->elements;
	int32_t id = old_count - 1;
	int32_t is = top;
	if (delta == 0)
		return;
	// id + delta is the final slot of the larger of the two tops. Old {2, 5} with {3, 9} stacked:
	// 9 goes to slot 3, 5 to slot 2, 3 to slot 1, and 2 stays. Working from the top overwrites no
	// old member before it has moved.
	if (id >= 0) {
		for (;;) {
			if (e[is] > e[id]) {
				e[id + delta--] = e[is--];
				if (delta == 0)
					return;
			} else {
				e[id + delta] = e[id];
				if (--id < 0)
					break;
			}
		}
	}
	// The old members have all moved up, so whatever is still stacked is smaller than each of them
	// and fills the front.
	memcpy(e, e + sbase, size_t(delta) * sizeof(int32_t));
}

int re_node_set_merge(RegexNodeSet *dest, const RegexNodeSet *src)
{
	if (!src || src->count == 0)
		return REG_NOERROR;
	// Room for the old members plus twice the source: one share for the result, one for the stack
	// above it, so the final merge cannot overwrite stacked members still to be read.
	if (dest->capacity < int64_t(2) * src->count + dest->count) {
		if (!grow_elements(dest, int64_t(2) * (src->count + int64_t(dest->capacity))))
			return REG_ESPACE;
	}
	if (dest->count == 0) {
		dest->count = src->count;
		memcpy(dest->elements, src->elements, size_t(src->count) * sizeof(int32_t));
		return REG_NOERROR;
	}
	int32_t *e = dest->elements;
	int32_t sbase = dest->count + 2 * src->count;
	int32_t is = src->count - 1, id = dest->count - 1;
	while (is >= 0 && id >= 0) {
		// A member of both sets is skipped, so only new ones get stacked. Dest {2, 5} and source
		// {5, 9}: 9 goes to slot 5, 5 is dropped, and delta becomes 1.
		if (e[id] == src->elements[is]) {
			is--;
			id--;
		} else if (e[id] < src->elements[is])
			e[--sbase] = src->elements[is--];
		else
			--id;
	}
	// Dest ran out first, so these source members are below all of its members and can be stacked
	// in one block.
	if (is >= 0) {
		sbase -= is + 1;
		memcpy(e + sbase, src->elements, size_t(is + 1) * sizeof(int32_t));
	}
	int32_t top = dest->count + 2 * src->count - 1;
	int32_t delta = top - sbase + 1;
	int32_t old = dest->count;
	dest->count += delta;
	merge_stacked(dest, old, sbase, top, delta);
	return REG_NOERROR;
}

// Adds the common members of a and b to dest, keeping what dest already has. They are stacked
// above dest in descending order, then merged in.
int re_node_set_add_intersect(RegexNodeSet *dest, const RegexNodeSet *a, const RegexNodeSet *b)
{
	if (a->count == 0 || b->count == 0)
		return REG_NOERROR;
	if (int64_t(a->count) + b->count + dest->count > dest->capacity) {
		if (!grow_elements(dest, int64_t(a->count) + b->count + dest->capacity))
			return REG_ESPACE;
	}
	int32_t *e = dest->elements;
	int32_t i1 = a->count - 1, i2 = b->count - 1, id = dest->count - 1;
	int32_t sbase = dest->count + a->count + b->count;
	for (;;) {
		int32_t x = a->elements[i1], y = b->elements[i2];
		if (x == y) {
			// id only moves down, because common members are found in descending order. One that
			// dest already holds is not stacked again.
			while (id >= 0 && e[id] > x)
				--id;
			if (id < 0 || e[id] != x)
				e[--sbase] = x;
			if (--i1 < 0 || --i2 < 0)
				break;
		} else if (x < y) {
			if (--i2 < 0)
				break;
		} else if (--i1 < 0)
			break;
	}
	int32_t top = dest->count + a->count + b->count - 1;
	int32_t delta = top - sbase + 1;
	int32_t old = dest->count;
	dest->count += delta;
	merge_stacked(dest, old, sbase, top, delta);
	return REG_NOERROR;
}

// Does not look for elem first: a value already present would be stored twice, so the caller must
// know it is absent.
int re_node_set_insert(RegexNodeSet *set, int32_t elem)
{
	if (set->capacity == 0)
		return re_node_set_init_1(set, elem) == REG_NOERROR ? 1 : -1;
	if (set->count == 0) {
		set->elements[0] = elem;
		set->count = 1;
		return 1;
	}
	if (set->count == set->capacity && !grow_elements(set, int64_t(set->capacity) * 2))
		return -1;
	int32_t *e = set->elements;
	// Handling a new smallest member here lets the loop below run without a bounds check, since
	// e[0] <= elem stops it.
	if (elem < e[0]) {
		memmove(e + 1, e, size_t(set->count) * sizeof(int32_t));
		e[0] = elem;
	} else {
		int32_t k = set->count;
		while (e[k - 1] > elem) {
			e[k] = e[k - 1];
			k--;
		}
		e[k] = elem;
	}
	set->count++;
	return 1;
}

// Appends without looking at the order, so elem must be greater than the last member. The + 2 lets
// a set of capacity 0 grow.
int re_node_set_insert_last(RegexNodeSet *set, int32_t elem)
{
	if (set->count == set->capacity && !grow_elements(set, int64_t(set->capacity) * 2 + 2))
		return -1;
	set->elements[set->count++] = elem;
	return 1;
}

// Returns 1 for equal and 0 otherwise, not an ordering as memcmp does. A null set equals nothing,
// not even another null.
int re_node_set_compare(const RegexNodeSet *a, const RegexNodeSet *b)
{
	if (!a || !b || a->count != b->count)
		return 0;
	for (int32_t i = a->count - 1; i >= 0; i--)
		if (a->elements[i] != b->elements[i])
			return 0;
	return 1;
}

int32_t re_node_set_contains(const RegexNodeSet *set, int32_t elem)
{
	if (set->count <= 0)
		return 0;
	int32_t lo = 0, hi = set->count - 1;
	// Narrows to the first member not below elem. For 7 in {3, 7, 9} lo ends at 1 and the result
	// is 2; for 10 it ends at the last member, which differs, giving 0.
	while (lo < hi) {
		int32_t mid = (lo + hi) / 2;
		if (set->elements[mid] < elem)
			lo = mid + 1;
		else
			hi = mid;
	}
	return set->elements[lo] == elem ? lo + 1 : 0;
}

void re_node_set_remove_at(RegexNodeSet *set, int32_t idx)
{
	// An index out of range is ignored, so passing re_node_set_contains minus 1 does nothing for
	// an absent member.
	if (idx < 0 || idx >= set->count)
		return;
	--set->count;
	memmove(set->elements + idx, set->elements + idx + 1, size_t(set->count - idx) * sizeof(int32_t));
}

/* ---- node store ---- */

template <typename T> static bool grow_array(T *&arr, uint64_t n)
{
	T *p = static_cast<T *>(realloc(arr, size_t(n) * sizeof(T)));
	if (!p)
		return false;
	arr = p;
	return true;
}

int32_t re_dfa_add_node(RegexProgram *p, const RegexToken &tok)
{
	if (int64_t(p->node_count) >= RE_MAX_NODES)
		return -1;
	if (p->node_count >= p->node_capacity) {
		uint64_t cap = p->node_capacity * 2;
		if (cap == 0)
			cap = 4;
		// Keeps the byte counts below from wrapping; tokens and node sets take 16 bytes each with
		// 64-bit pointers.
		if (cap > SIZE_MAX / 16)
			return -1;
		if (!grow_array(p->node_table, cap))
			return -1;
		if (p->next_node && !grow_array(p->next_node, cap))
			return -1;
		if (p->origin_node && !grow_array(p->origin_node, cap))
			return -1;
		if (p->epsilon_dests && !grow_array(p->epsilon_dests, cap))
			return -1;
		if (p->closures && !grow_array(p->closures, cap))
			return -1;
		// Set only after every array has grown. If one fails midway, those already enlarged just
		// have spare room, and the old capacity still holds for all.
		p->node_capacity = cap;
	}
	int32_t n = int32_t(p->node_count);
	RegexToken &t = p->node_table[n];
	t = tok;
	// The copied token may carry a constraint from another node; a new node starts without one.
	t.constraint = 0;
	// RT_ANY can take several bytes only where characters can, so a single-byte program leaves the
	// bit off.
	bool mb = tok.type == RT_CHARSET || (tok.type == RT_ANY && p->mb_max > 1);
	t.bits = static_cast<uint8_t>(mb ? (t.bits | TK_ACCEPTS_MB) : (t.bits & ~TK_ACCEPTS_MB));
	// realloc leaves the new slots undefined, so each array gets its empty value here: -1 for no
	// successor, zero bytes for an empty set.
	if (p->next_node)
		p->next_node[n] = -1;
	if (p->epsilon_dests)
		memset(&p->epsilon_dests[n], 0, sizeof(RegexNodeSet));
	if (p->closures)
		memset(&p->closures[n], 0, sizeof(RegexNodeSet));
	p->node_count++;
	return n;
}

/* ---- state cache ---- */

static uint32_t calc_state_hash(const RegexNodeSet *set, unsigned context)
{
	// A plain sum, so different sets can collide: {1, 4} and {2, 3} both give 7 in context 0.
	// Lookups therefore compare the members as well.
	uint32_t h = uint32_t(set->count) + context;
	for (int32_t i = 0; i < set->count; i++)
		h += uint32_t(set->elements[i]);
	return h;
}

// Does not take the state out of its bucket, so a registered state may be freed only when the
// bucket is discarded too.
void free_state(RegexState *s)
{
	free(s->consuming_nodes.elements);
	free(s->inverse_closure.elements);
	// entrance_nodes may be an alias of the embedded nodes, which must not be passed to free and
	// whose elements are released below.
	if (s->entrance_nodes != &s->nodes) {
		free(s->entrance_nodes->elements);
		free(s->entrance_nodes);
	}
	free(s->nodes.elements);
	free(s->word_transitions);
	free(s->transitions);
	free(s);
}

static int register_state(RegexProgram *p, RegexState *s, uint32_t hash)
{
	s->hash = hash;
	// Sized for all nodes, so the appends below never reallocate. They come in ascending order, as
	// insert_last requires.
	if (re_node_set_alloc(&s->consuming_nodes, s->nodes.count) != REG_NOERROR)
		return REG_ESPACE;
	for (int32_t i = 0; i < s->nodes.count; i++) {
		int32_t n = s->nodes.elements[i];
		if (!is_epsilon_type(p->node_table[n].type))
			if (re_node_set_insert_last(&s->consuming_nodes, n) < 0)
				return REG_ESPACE;
	}
	RegexStateBucket *b = &p->state_buckets[hash & p->state_hash_mask];
	if (b->count >= b->capacity) {
		// Capacity goes 0, 2, 6, 14.
		int32_t cap = 2 * b->count + 2;
		RegexState **a = static_cast<RegexState **>(realloc(b->array, size_t(cap) * sizeof(RegexState *)));
		if (!a)
			return REG_ESPACE;
		b->array = a;
		b->capacity = cap;
	}
	// Storing the state is the last step: after any earlier failure no bucket refers to it, and
	// the caller can free it.
	b->array[b->count++] = s;
	return REG_NOERROR;
}

// Builds a state without resolving constraints: ST_HAS_CONSTRAINT only notes that some node has
// one or is an anchor, and nodes stays complete.
static RegexState *create_ci_newstate(RegexProgram *p, const RegexNodeSet *set, uint32_t hash)
{
	RegexState *s = static_cast<RegexState *>(calloc(1, sizeof(RegexState)));
	if (!s)
		return nullptr;
	if (re_node_set_init_copy(&s->nodes, set) != REG_NOERROR) {
		free(s);
		return nullptr;
	}
	s->entrance_nodes = &s->nodes;
	for (int32_t i = 0; i < set->count; i++) {
		const RegexToken &t = p->node_table[set->elements[i]];
		// An unconstrained character node contributes no flag, so it is passed over early.
		if (t.type == RT_CHAR && !t.constraint)
			continue;
		if (t.bits & TK_ACCEPTS_MB)
			s->flags |= ST_ACCEPTS_MB;
		if (t.type == RT_END)
			s->flags |= ST_HALT;
		else if (t.type == RT_BACKREF)
			s->flags |= ST_HAS_BACKREF;
		else if (t.type == RT_ANCHOR || t.constraint)
			s->flags |= ST_HAS_CONSTRAINT;
	}
	if (register_state(p, s, hash) != REG_NOERROR) {
		free_state(s);
		return nullptr;
	}
	return s;
}

// Builds the state for one context: nodes whose preceding-side constraint fails there are dropped,
// while following-side constraints are left for later checks.
static RegexState *create_cd_newstate(RegexProgram *p, const RegexNodeSet *set, unsigned context, uint32_t hash)
{
	RegexState *s = static_cast<RegexState *>(calloc(1, sizeof(RegexState)));
	if (!s)
		return nullptr;
	if (re_node_set_init_copy(&s->nodes, set) != REG_NOERROR) {
		free(s);
		return nullptr;
	}
	s->context = static_cast<uint8_t>(context);
	s->entrance_nodes = &s->nodes;
	int32_t removed = 0;
	for (int32_t i = 0; i < set->count; i++) {
		const RegexToken &t = p->node_table[set->elements[i]];
		if (t.type == RT_CHAR && !t.constraint)
			continue;
		if (t.bits & TK_ACCEPTS_MB)
			s->flags |= ST_ACCEPTS_MB;
		// Set before the constraint is tested, so ST_HALT means an end node was requested, not
		// that it is still in nodes.
		if (t.type == RT_END)
			s->flags |= ST_HALT;
		else if (t.type == RT_BACKREF)
			s->flags |= ST_HAS_BACKREF;
		if (t.constraint) {
			// The first constrained node makes a separate copy of the full set. Lookups compare
			// against that copy, so it has to stay complete while nodes shrinks.
			if (s->entrance_nodes == &s->nodes) {
				RegexNodeSet *en = static_cast<RegexNodeSet *>(malloc(sizeof(RegexNodeSet)));
				if (!en || re_node_set_init_copy(en, set) != REG_NOERROR) {
					free(en);
					free_state(s);
					return nullptr;
				}
				s->entrance_nodes = en;
				s->flags |= ST_HAS_CONSTRAINT;
				removed = 0;
			}
			if (prev_context_fails(t.constraint, context)) {
				// i runs over the unchanged set, while nodes has lost removed members, hence the
				// shift. If 2 and 8 fail in {2, 5, 8}, indices 0 and then 2 - 1 = 1 are removed,
				// leaving {5}.
				re_node_set_remove_at(&s->nodes, i - removed);
				++removed;
			}
		}
	}
	if (register_state(p, s, hash) != REG_NOERROR) {
		free_state(s);
		return nullptr;
	}
	return s;
}

RegexState *re_acquire_state(int *err, RegexProgram *p, const RegexNodeSet *set)
{
	if (set->count == 0) {
		*err = REG_NOERROR;
		return nullptr;
	}
	uint32_t hash = calc_state_hash(set, 0);
	const RegexStateBucket *b = &p->state_buckets[hash & p->state_hash_mask];
	for (int32_t i = 0; i < b->count; i++) {
		RegexState *s = b->array[i];
		// The hash is compared first because a bucket mixes hashes that share only their low bits.
		if (s->hash == hash && re_node_set_compare(&s->nodes, set))
			return s;
	}
	RegexState *s = create_ci_newstate(p, set, hash);
	*err = s ? REG_NOERROR : REG_ESPACE;
	return s;
}

RegexState *re_acquire_state_context(int *err, RegexProgram *p, const RegexNodeSet *set, unsigned context)
{
	if (set->count == 0) {
		*err = REG_NOERROR;
		return nullptr;
	}
	uint32_t hash = calc_state_hash(set, context);
	const RegexStateBucket *b = &p->state_buckets[hash & p->state_hash_mask];
	for (int32_t i = 0; i < b->count; i++) {
		RegexState *s = b->array[i];
		// Compares the requested set, not the reduced nodes, and the context too: the same request
		// may keep different nodes elsewhere, so each context needs its own state.
		if (s->hash == hash && s->context == context && re_node_set_compare(s->entrance_nodes, set))
			return s;
	}
	RegexState *s = create_cd_newstate(p, set, context, hash);
	*err = s ? REG_NOERROR : REG_ESPACE;
	return s;
}

} // namespace vesk
