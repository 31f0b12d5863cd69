// DFA positions and analysis: position sets, follow sets, the epsilon
// closure that turns empty-width tokens into constraints, and the state
// index.
#include "regex/dfa_internal.h"

#include <algorithm>

namespace vesk {
namespace dfa_impl {

// Keeps capacity at least 1, so a set asked for with size 0 still owns storage that can be grown.
void alloc_position_set(DfaPositionSet *s, size_t size)
{
	s->items = static_cast<DfaPosition *>(xnmalloc(size == 0 ? 1 : size, sizeof(DfaPosition)));
	s->count = 0;
	s->capacity = size == 0 ? 1 : size;
}

// Leaves an empty set without storage, so freeing it again does nothing.
void free_position_set(DfaPositionSet *s)
{
	std::free(s->items);
	s->items = nullptr;
	s->count = s->capacity = 0;
}

// Reuses dst's storage and grows it when src needs more. An empty src may have null items, so
// memcpy is skipped and just the count changes.
void copy(const DfaPositionSet *src, DfaPositionSet *dst)
{
	if (src->count > 0)
		grow_for(dst->items, dst->capacity, src->count);
	if (src->count > 0)
		std::memcpy(dst->items, src->items, src->count * sizeof(DfaPosition));
	dst->count = src->count;
}

// Sets are kept in descending index order with one entry per index. The binary search finds the
// first entry whose index is not above p's: with 9, 5, 2 and p at 4 it stops at slot 2, giving 9,
// 5, 4, 2. For p at 5 no entry is added and the constraints are ORed, so the position holds
// wherever either one allowed it.
void insert(DfaPosition p, DfaPositionSet *s)
{
	size_t lo = 0, hi = s->count;
	while (lo < hi) {
		size_t mid = (lo + hi) / 2;
		if (s->items[mid].index > p.index)
			lo = mid + 1;
		else
			hi = mid;
	}
	if (lo < s->count && s->items[lo].index == p.index) {
		s->items[lo].constraint |= p.constraint;
		return;
	}
	grow_for(s->items, s->capacity, s->count + 1);
	std::memmove(s->items + lo + 1, s->items + lo, (s->count - lo) * sizeof(DfaPosition));
	s->items[lo] = p;
	s->count++;
}

// Both inputs must be in descending index order, and m must be a third set because it is
// overwritten while they are read.
void merge(const DfaPositionSet *s1, const DfaPositionSet *s2, DfaPositionSet *m)
{
	grow_for(m->items, m->capacity, s1->count + s2->count);
	size_t i = 0, j = 0, n = 0;
	while (i < s1->count && j < s2->count) {
		if (s1->items[i].index > s2->items[j].index)
			m->items[n++] = s1->items[i++];
		else if (s1->items[i].index < s2->items[j].index)
			m->items[n++] = s2->items[j++];
		else {
			m->items[n] = s1->items[i++];
			m->items[n++].constraint |= s2->items[j++].constraint;
		}
	}
	while (i < s1->count)
		m->items[n++] = s1->items[i++];
	while (j < s2->count)
		m->items[n++] = s2->items[j++];
	m->count = n;
}

static bool empty_width(DfaToken t)
{
	return t == TOK_EMPTY || (t >= TOK_LINE_START && t <= TOK_RPAREN) || t == TOK_WCHAR;
}

// Replaces each empty-width position by the positions that follow it, narrowing their constraint
// by what the token demands of its surroundings. What remains are positions that are not
// empty-width.
void epsclosure(DfaPositionSet *s, const DfaMatcher *d)
{
	bool *visited = static_cast<bool *>(xcalloc(d->token_count, sizeof(bool)));
	for (size_t i = 0; i < s->count;) {
		DfaPosition old = s->items[i];
		DfaToken t = d->tokens[old.index];
		if (!empty_width(t)) {
			i++;
			continue;
		}
		std::memmove(s->items + i, s->items + i + 1, (s->count - i - 1) * sizeof(DfaPosition));
		s->count--;
		// Expanding a token once makes the loop end even when empty-width tokens follow each other
		// in a cycle.
		if (visited[old.index])
			continue;
		visited[old.index] = true;
		unsigned c = old.constraint;
		switch (t) {
		case TOK_LINE_START: c &= BEGLINE_CONSTRAINT; break;
		case TOK_LINE_END: c &= ENDLINE_CONSTRAINT; break;
		case TOK_WORD_START: c &= BEGWORD_CONSTRAINT; break;
		case TOK_WORD_END: c &= ENDWORD_CONSTRAINT; break;
		case TOK_WORD_EDGE: c &= LIMWORD_CONSTRAINT; break;
		case TOK_NOT_WORD_EDGE: c &= NOTLIMWORD_CONSTRAINT; break;
		default: break;
		}
		const DfaPositionSet &f = d->follow_sets[old.index];
		for (size_t j = 0; j < f.count; j++)
			insert(DfaPosition{ f.items[j].index, c }, s);
		// The inserted positions may have higher indexes and so land before i; the scan starts
		// over to see them.
		i = 0;
	}
	std::free(visited);
}

// Tells which kinds of preceding context, line end or word character, make a difference to the
// set's constraints; 0 means neither does.
int state_separate_contexts(const DfaPositionSet *s)
{
	int sep = 0;
	for (size_t i = 0; i < s->count; i++) {
		if (prev_newline_dependent(s->items[i].constraint))
			sep |= CONTEXT_EOL;
		if (prev_letter_dependent(s->items[i].constraint))
			sep |= CONTEXT_WORD;
	}
	return sep;
}

// The size must be a power of two, since the mask keeps the low bits. Mixing in the context
// spreads states that differ in nothing else.
static size_t hash_slot(uint64_t hash, int context, size_t size)
{
	uint64_t h = (hash ^ (uint64_t(context) << 56)) * 0x9E3779B97F4A7C15ull;
	return (size_t) (h >> 20) & (size - 1);
}

static bool same_state(const DfaMatcherState &st, uint64_t hash, const DfaPositionSet *s, int context)
{
	if (st.hash != hash || st.positions.count != s->count || st.context != context)
		return false;
	for (size_t j = 0; j < s->count; j++)
		if (st.positions.items[j].index != s->items[j].index
		    || st.positions.items[j].constraint != s->items[j].constraint)
			return false;
	return true;
}

// Rebuilds the index from the states themselves, so state numbers do not change. Doubling from 64
// keeps the size a power of two, and -1 marks a free slot.
static void rehash(DfaMatcher *d)
{
	size_t size = d->state_hash_size == 0 ? 64 : d->state_hash_size * 2;
	std::free(d->state_hash);
	d->state_hash = static_cast<state_num *>(xnmalloc(size, sizeof(state_num)));
	for (size_t i = 0; i < size; i++)
		d->state_hash[i] = -1;
	d->state_hash_size = size;
	for (state_num i = 0; i < d->state_count; i++) {
		size_t k = hash_slot(d->states[i].hash, d->states[i].context, size);
		while (d->state_hash[k] >= 0)
			k = (k + 1) & (size - 1);
		d->state_hash[k] = i;
	}
}

// Returns the number of the state with exactly these positions and context, adding it when there
// is none. Equal sets must arrive in the same order, because same_state compares them entry by
// entry.
state_num state_index(DfaMatcher *d, const DfaPositionSet *s, int context)
{
	uint64_t hash = 0;
	for (size_t j = 0; j < s->count; j++)
		hash ^= s->items[j].index + s->items[j].constraint;

	// Growing comes before the probe because the free slot k found below is where the new state is
	// entered. The table stays at most half full, so probing ends: 64 slots take 32 states, and
	// the 33rd doubles the table.
	if (d->state_hash_size == 0 || (size_t) (d->state_count + 1) * 2 > d->state_hash_size)
		rehash(d);
	size_t k = hash_slot(hash, context, d->state_hash_size);
	for (; d->state_hash[k] >= 0; k = (k + 1) & (d->state_hash_size - 1))
		if (same_state(d->states[d->state_hash[k]], hash, s, context))
			return d->state_hash[k];

	size_t cap = (size_t) d->state_capacity;
	grow_for(d->states, cap, (size_t) d->state_count);
	d->state_capacity = (state_num) cap;
	DfaMatcherState &st = d->states[d->state_count];
	st.hash = hash;
	alloc_position_set(&st.positions, s->count);
	copy(s, &st.positions);
	st.context = (unsigned char) context;
	st.has_backref = 0;
	st.accept_constraint = 0;
	st.first_end_token = 0;
	st.mb_positions = DfaPositionSet{ nullptr, 0, 0 };
	for (size_t j = 0; j < s->count; j++) {
		DfaToken t = d->tokens[s->items[j].index];
		// A negative token marks the end of the pattern: the state accepts if its constraint can
		// hold in this context.
		if (t < 0) {
			if (succeeds_in_context(s->items[j].constraint, context, CONTEXT_ALL))
				st.accept_constraint |= (unsigned short) s->items[j].constraint;
			if (st.first_end_token == 0)
				st.first_end_token = t;
		} else if (t == TOK_BACKREF) {
			// A back reference makes the state accept in any context, and has_backref lets dfaexec
			// report that match as a mere "maybe".
			st.accept_constraint = NO_CONSTRAINT;
			st.has_backref = 1;
		}
	}
	d->state_hash[k] = d->state_count;
	d->state_positions += s->count;
	return d->state_count++;
}

/* A sorted set of the given (distinct) positions. */
static void sorted_set(const DfaPosition *p, size_t n, DfaPositionSet *out)
{
	grow_for(out->items, out->capacity, n);
	if (n > 0)
		std::memcpy(out->items, p, n * sizeof(DfaPosition));
	std::sort(out->items, out->items + n,
		  [](const DfaPosition &a, const DfaPosition &b) { return a.index > b.index; });
	out->count = n;
}

/* follow(p) := follow(p) merged with the set, for every p listed. */
static bool add_follows(DfaMatcher *d, const DfaPosition *ps, size_t n, const DfaPositionSet *set,
			DfaPositionSet *tmp)
{
	size_t work = 0;
	// The cost is summed before merging, so a step over the budget is refused before its work is
	// done.
	for (size_t i = 0; i < n; i++)
		work += d->follow_sets[ps[i].index].count + set->count;
	d->analysis_work += work;
	if (d->analysis_work > MAX_ANALYSIS_WORK)
		return false;
	for (size_t i = 0; i < n; i++) {
		DfaPositionSet *f = &d->follow_sets[ps[i].index];
		merge(set, f, tmp);
		d->follow_total += tmp->count - f->count;
		// The swap hands the old storage to tmp for the next round; the growth must be counted
		// before it.
		std::swap(*f, *tmp);
		if (d->follow_total > MAX_FOLLOW_POSITIONS)
			return false;
	}
	return true;
}

// Walks the postfix tokens with a stack of subexpressions. firstpos and lastpos hold their
// positions end to end, the top one's last. For a*b (a, star, b, concat at 0 to 3), star puts 0
// into follow(0), and concat adds 2; the result begins at 0 or 2 and ends at 2.
void dfaanalyze(DfaMatcher *d, int searching)
{
	d->searching = searching;
	size_t levels = d->stack_depth + 1;
	size_t leaves = d->leaf_count + 1;
	bool *nullable = static_cast<bool *>(xnmalloc(levels, sizeof(bool)));
	size_t *nfirst = static_cast<size_t *>(xnmalloc(levels, sizeof(size_t)));
	size_t *nlast = static_cast<size_t *>(xnmalloc(levels, sizeof(size_t)));
	DfaPosition *firstpos = static_cast<DfaPosition *>(xnmalloc(leaves, sizeof(DfaPosition)));
	DfaPosition *lastpos = static_cast<DfaPosition *>(xnmalloc(leaves, sizeof(DfaPosition)));
	DfaPositionSet tmp{ nullptr, 0, 0 }, set{ nullptr, 0, 0 };
	alloc_position_set(&tmp, 16);
	alloc_position_set(&set, 16);
	d->follow_sets = static_cast<DfaPositionSet *>(xcalloc(d->token_count, sizeof(DfaPositionSet)));

	size_t sp = 0, ftop = 0, ltop = 0;
	bool ok = true;
	for (size_t i = 0; i < d->token_count && ok; i++) {
		DfaToken t = d->tokens[i];
		switch (t) {
		case TOK_EMPTY:
			nullable[sp] = true;
			nfirst[sp] = nlast[sp] = 0;
			sp++;
			break;
		case TOK_STAR:
		case TOK_PLUS:
		case TOK_OPTIONAL: {
			size_t top = sp - 1;
			if (t != TOK_OPTIONAL) {
				sorted_set(firstpos + ftop - nfirst[top], nfirst[top], &set);
				ok = add_follows(d, lastpos + ltop - nlast[top], nlast[top], &set, &tmp);
			}
			if (t != TOK_PLUS)
				nullable[top] = true;
			break;
		}
		case TOK_CONCAT: {
			size_t r = sp - 1, l = sp - 2;
			sorted_set(firstpos + ftop - nfirst[r], nfirst[r], &set);
			// Must run before the left side's last positions are overwritten below.
			ok = add_follows(d, lastpos + ltop - nlast[r] - nlast[l], nlast[l], &set, &tmp);
			if (!nullable[l]) {
				ftop -= nfirst[r];
			} else
				nfirst[l] += nfirst[r];
			if (!nullable[r]) {
				std::memmove(lastpos + ltop - nlast[r] - nlast[l], lastpos + ltop - nlast[r],
					     nlast[r] * sizeof(DfaPosition));
				ltop -= nlast[l];
				nlast[l] = nlast[r];
			} else
				nlast[l] += nlast[r];
			nullable[l] = nullable[l] && nullable[r];
			sp--;
			break;
		}
		case TOK_OR: {
			size_t r = sp - 1, l = sp - 2;
			// The two sides' positions already lie next to each other, so adding the counts forms
			// the union.
			nfirst[l] += nfirst[r];
			nlast[l] += nlast[r];
			nullable[l] = nullable[l] || nullable[r];
			sp--;
			break;
		}
		default:
			// Anchors and word tests get a position too, which epsclosure later turns into a
			// constraint. A back reference may match empty text, hence nullable.
			nullable[sp] = t == TOK_BACKREF;
			nfirst[sp] = nlast[sp] = 1;
			firstpos[ftop++] = DfaPosition{ i, NO_CONSTRAINT };
			lastpos[ltop++] = DfaPosition{ i, NO_CONSTRAINT };
			alloc_position_set(&d->follow_sets[i], 1);
			sp++;
			break;
		}
	}

	// Closes the sets of these tokens in place; epsclosure reads the unclosed sets of empty-width
	// tokens while doing so.
	for (size_t i = 0; i < d->token_count && ok; i++) {
		DfaToken t = d->tokens[i];
		if (t < 256 || t >= TOK_SET || t == TOK_BACKREF || t == TOK_ANYCHAR || t == TOK_MB_SET) {
			size_t before = d->follow_sets[i].count;
			epsclosure(&d->follow_sets[i], d);
			d->follow_total += d->follow_sets[i].count;
			d->follow_total -= before;
			if (d->follow_total > MAX_FOLLOW_POSITIONS)
				ok = false;
		}
	}

	if (ok) {
		sorted_set(firstpos + ftop - nfirst[0], nfirst[0], &set);
		epsclosure(&set, d);
		d->states = nullptr;
		d->state_capacity = 0;
		d->state_count = 0;
		int sep = state_separate_contexts(&set);
		// The first state added gets number 0, where dfaexec starts. If the start set depends on a
		// preceding newline, the text's beginning counts as one.
		state_index(d, &set, (sep & CONTEXT_EOL) ? CONTEXT_EOL : (sep ^ CONTEXT_ALL));
		/* When no position of state 0 follows another, the automaton back
		   in state 0 has no match under way */
		bool *first = static_cast<bool *>(xcalloc(d->token_count + 1, sizeof(bool)));
		const DfaPositionSet &s0 = d->states[0].positions;
		for (size_t i = 0; i < s0.count; i++)
			first[s0.items[i].index] = true;
		// For ab nothing leads back to a, so this stays true; for a*b, a follows itself and it
		// becomes false.
		d->fresh_start = true;
		for (size_t i = 0; i < d->token_count && d->fresh_start; i++)
			for (size_t k = 0; k < d->follow_sets[i].count && d->fresh_start; k++)
				d->fresh_start = !first[d->follow_sets[i].items[k].index];
		std::free(first);
	} else
		d->over_budget = true;

	// Reached on success and failure alike; the follow sets stay with d until release frees them.
	free_position_set(&tmp);
	free_position_set(&set);
	std::free(nullable);
	std::free(nfirst);
	std::free(nlast);
	std::free(firstpos);
	std::free(lastpos);
}

} // namespace dfa_impl
} // namespace vesk
