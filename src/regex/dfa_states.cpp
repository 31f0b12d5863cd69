// DFA states and transition tables: one state's 256 transitions are
// computed when the matcher first leaves it; all tables are thrown away
// together once MAX_TABLES have been built.
#include "regex/dfa_internal.h"

#include <algorithm>

#include <utility>

namespace vesk {
namespace dfa_impl {

struct Group {
	CharClass label;
	size_t *elems;	/* position indexes (token indexes) */
	size_t count;
	size_t capacity;
};

static void group_add(Group &g, size_t index)
{
	grow_for(g.elems, g.capacity, g.count);
	g.elems[g.count++] = index;
}

/* The state for a position set given the contexts it may be entered in. */
static void targets(DfaMatcher *d, const DfaPositionSet *set, int possible, state_num &plain,
		    state_num &nl, state_num &letter)
{
	int separate = state_separate_contexts(set);
	plain = (possible & ~separate) == 0 ? -1 : state_index(d, set, separate ^ CONTEXT_ALL);
	nl = (separate & possible & CONTEXT_EOL) ? state_index(d, set, CONTEXT_EOL) : plain;
	letter = (separate & possible & CONTEXT_WORD) ? state_index(d, set, CONTEXT_WORD) : plain;
}

static void dfastate(state_num s, DfaMatcher *d, state_num table[256])
{
	Group *groups = static_cast<Group *>(xcalloc(256, sizeof(Group)));
	size_t ngroups = 0;
	const int context = d->states[s].context;

	const DfaPositionSet &sp = d->states[s].positions;
	for (size_t i = 0; i < sp.count; i++) {
		DfaPosition pos = sp.items[i];
		DfaToken t = d->tokens[pos.index];
		CharClass matches;
		bool single = false;
		if (t >= 0 && t < 256) {
			zeroset(matches);
			setbit((unsigned) t, matches);
			single = true;
		} else if (t >= TOK_SET)
			matches = d->byte_sets[t - TOK_SET];
		else
			continue;

		if (pos.constraint != NO_CONSTRAINT) {
			if (((pos.constraint >> 8) & 0xF & (unsigned) context) == 0)
				for (int k = 0; k < 8; k++)
					matches.w[k] &= ~newline.w[k];
			if (((pos.constraint >> 4) & 0xF & (unsigned) context) == 0)
				for (int k = 0; k < 8; k++)
					matches.w[k] &= ~letters.w[k];
			if ((pos.constraint & 0xF & (unsigned) context) == 0)
				for (int k = 0; k < 8; k++)
					matches.w[k] &= letters.w[k] | newline.w[k];
			if (emptyset(matches))
				continue;
			single = false;
		}

		bool left = true;
		for (size_t j = 0; j < ngroups && left; j++) {
			if (single && !tstbit((unsigned) t, groups[j].label))
				continue;
			CharClass inter, leftovers;
			bool any = false, rest = false;
			for (int k = 0; k < 8; k++) {
				inter.w[k] = matches.w[k] & groups[j].label.w[k];
				leftovers.w[k] = groups[j].label.w[k] & ~matches.w[k];
				any |= inter.w[k] != 0;
				rest |= leftovers.w[k] != 0;
			}
			if (!any)
				continue;
			if (rest) {
				Group &ng = groups[ngroups++];
				ng.label = leftovers;
				ng.count = 0;
				ng.capacity = 0;
				ng.elems = nullptr;
				for (size_t e = 0; e < groups[j].count; e++)
					group_add(ng, groups[j].elems[e]);
				groups[j].label = inter;
			}
			group_add(groups[j], pos.index);
			bool remaining = false;
			for (int k = 0; k < 8; k++) {
				matches.w[k] &= ~groups[j].label.w[k];
				remaining |= matches.w[k] != 0;
			}
			left = remaining;
		}
		if (left) {
			Group &ng = groups[ngroups++];
			ng.label = matches;
			group_add(ng, pos.index);
		}
	}

	/* bytes no position takes: a match may start afresh */
	if (d->searching) {
		DfaPositionSet s0{ nullptr, 0, 0 };
		alloc_position_set(&s0, d->states[0].positions.count);
		copy(&d->states[0].positions, &s0);
		int m = state_separate_contexts(&s0);
		state_num plain = state_index(d, &s0, m ^ CONTEXT_ALL);
		state_num nl = (m & CONTEXT_EOL) ? state_index(d, &s0, CONTEXT_EOL) : plain;
		state_num letter = (m & CONTEXT_WORD) ? state_index(d, &s0, CONTEXT_WORD) : plain;
		for (int b = 0; b < 256; b++)
			table[b] = tstbit(b, letters) ? letter : plain;
		table[eolbyte] = nl;
		free_position_set(&s0);
	} else {
		for (int b = 0; b < 256; b++)
			table[b] = -1;
	}

	DfaPositionSet follows{ nullptr, 0, 0 }, tmp{ nullptr, 0, 0 };
	alloc_position_set(&follows, 16);
	alloc_position_set(&tmp, 16);
	for (size_t j = 0; j < ngroups; j++) {
		Group &g = groups[j];
		/* the union of the follow sets, gathered and sorted once: merging
		   them one by one is quadratic in a state of many positions */
		size_t total = 0;
		for (size_t e = 0; e < g.count; e++)
			total += d->follow_sets[g.elems[e]].count;
		grow_for(follows.items, follows.capacity, total);
		follows.count = 0;
		for (size_t e = 0; e < g.count; e++) {
			const DfaPositionSet &f = d->follow_sets[g.elems[e]];
			std::memcpy(follows.items + follows.count, f.items, f.count * sizeof(DfaPosition));
			follows.count += f.count;
		}
		std::sort(follows.items, follows.items + follows.count,
			  [](const DfaPosition &a, const DfaPosition &b) { return a.index > b.index; });
		size_t kept = 0;
		for (size_t e = 0; e < follows.count; e++) {
			if (kept > 0 && follows.items[kept - 1].index == follows.items[e].index)
				follows.items[kept - 1].constraint |= follows.items[e].constraint;
			else
				follows.items[kept++] = follows.items[e];
		}
		follows.count = kept;
		if (d->searching) {
			merge(&follows, &d->states[0].positions, &tmp);
			std::swap(follows, tmp);
		}
		state_num plain, nl, letter;
		targets(d, &follows, charclass_context(g.label), plain, nl, letter);
		for (int b = 0; b < 256; b++) {
			if (!tstbit(b, g.label))
				continue;
			if (b == eolbyte)
				table[b] = nl;
			else if (tstbit(b, letters))
				table[b] = letter;
			else
				table[b] = plain;
		}
		std::free(g.elems);
	}
	free_position_set(&follows);
	free_position_set(&tmp);
	std::free(groups);
}

void realloc_trans_if_necessary(DfaMatcher *d, state_num s)
{
	if (s < d->table_slots)
		return;
	state_num old = d->table_slots;
	state_num n = old;
	while (n <= s)
		n *= 2;
	d->transition_block = static_cast<state_num **>(xnrealloc(d->transition_block, n + 1, sizeof(state_num *)));
	d->transitions = d->transition_block + 1;
	d->accepting_transitions =
		static_cast<state_num **>(xnrealloc(d->accepting_transitions, n, sizeof(state_num *)));
	d->accept_contexts = static_cast<int *>(xnrealloc(d->accept_contexts, n, sizeof(int)));
	d->newline_targets = static_cast<state_num *>(xnrealloc(d->newline_targets, n, sizeof(state_num)));
	d->dead_states = static_cast<unsigned char *>(xnrealloc(d->dead_states, n, 1));
	d->eol_accepts = static_cast<unsigned char *>(xnrealloc(d->eol_accepts, n, 1));
	d->skip_kind = static_cast<int *>(xnrealloc(d->skip_kind, n, sizeof(int)));
	d->skip_exits = static_cast<bool **>(xnrealloc(d->skip_exits, n, sizeof(bool *)));
	for (state_num i = old; i < n; i++) {
		d->dead_states[i] = 0;
		d->eol_accepts[i] = 0;
		d->skip_kind[i] = SKIP_NONE;
		d->skip_exits[i] = nullptr;
		d->transitions[i] = nullptr;
		d->accepting_transitions[i] = nullptr;
		d->accept_contexts[i] = 0;
		d->newline_targets[i] = -1;
	}
	d->table_slots = n;
}

/* Skip data for a state most bytes keep: the matcher then looks for the
   bytes that leave it instead of stepping through the others. */
static void prepare_skip(DfaMatcher *d, state_num s, const state_num *table)
{
	int loops = 0, exits = 0, only = -1;
	for (int b = 0; b < 256; b++) {
		if (table[b] == s)
			loops++;
		else if (b != eolbyte) {
			exits++;
			only = b;
		}
	}
	if (loops < SKIP_MIN_LOOPS)
		return;
	bool *ex = static_cast<bool *>(xmalloc(256 * sizeof(bool)));
	for (int b = 0; b < 256; b++)
		ex[b] = table[b] != s;
	ex[eolbyte] = true;
	d->skip_exits[s] = ex;
	/* a search for one byte may pass newlines only where they change nothing */
	if (exits == 1 && (d->line_anchored || d->newline_targets[s] == s))
		d->skip_kind[s] = only;
	else if (exits == 0 && d->line_anchored)
		d->skip_kind[s] = eolbyte;	/* only the text's end leaves it */
	else
		d->skip_kind[s] = SKIP_SCAN;
	d->skip_any = true;
}

void build_state(state_num s, DfaMatcher *d)
{
	if (d->tables_built >= MAX_TABLES) {
		for (state_num i = 0; i < d->table_slots; i++) {
			std::free(d->transitions[i]);
			std::free(d->accepting_transitions[i]);
			d->transitions[i] = nullptr;
			d->accepting_transitions[i] = nullptr;
		}
		d->tables_built = 0;
	}
	d->tables_built++;

	const DfaMatcherState &st = d->states[s];
	int mask = 0;
	if (st.accept_constraint != 0) {
		if (succeeds_in_context(st.accept_constraint, st.context, CONTEXT_EOL))
			mask |= CONTEXT_EOL;
		if (succeeds_in_context(st.accept_constraint, st.context, CONTEXT_WORD))
			mask |= CONTEXT_WORD;
		if (succeeds_in_context(st.accept_constraint, st.context, CONTEXT_OTHER))
			mask |= CONTEXT_OTHER;
	}
	d->accept_contexts[s] = mask;

	state_num *table = static_cast<state_num *>(xnmalloc(256, sizeof(state_num)));
	dfastate(s, d, table);
	for (int b = 0; b < 256; b++)
		if (table[b] >= d->table_slots)
			realloc_trans_if_necessary(d, table[b]);

	d->newline_targets[s] = table[eolbyte];
	table[eolbyte] = -1;
	if (d->line_anchored && d->states[s].accept_constraint == 0) {
		/* The texts of an anchored pattern hold no newline: a state that
		   every other byte keeps can never accept. It gets no table, so
		   the matcher stops there. */
		bool dead = true;
		for (int b = 0; b < 256 && dead; b++)
			dead = b == eolbyte || table[b] == s;
		if (dead) {
			d->dead_states[s] = 1;
			std::free(table);
			return;
		}
	}
	/* A state that accepts only before the end of the line, in a pattern
	   whose texts hold no newline, accepts only at the text's end: its
	   table goes with the others, and the matcher, which leaves its inner
	   loop at the end anyway, looks there (/x$/ stays in the inner loop). */
	d->eol_accepts[s] = d->states[s].accept_constraint != 0 && mask == CONTEXT_EOL && d->line_anchored;
	if (d->states[s].accept_constraint != 0 && !d->eol_accepts[s]) {
		d->accepting_transitions[s] = table;
		return;
	}
	d->transitions[s] = table;
	if (d->skip_exits[s] == nullptr)
		prepare_skip(d, s, table);
}

void build_state_zero(DfaMatcher *d)
{
	d->table_slots = 1;
	d->tables_built = 0;
	d->transition_block = static_cast<state_num **>(xcalloc(2, sizeof(state_num *)));
	d->transitions = d->transition_block + 1;
	d->accepting_transitions = static_cast<state_num **>(xcalloc(1, sizeof(state_num *)));
	d->accept_contexts = static_cast<int *>(xcalloc(1, sizeof(int)));
	d->newline_targets = static_cast<state_num *>(xnmalloc(1, sizeof(state_num)));
	d->newline_targets[0] = -1;
	d->dead_states = static_cast<unsigned char *>(xcalloc(1, 1));
	d->eol_accepts = static_cast<unsigned char *>(xcalloc(1, 1));
	d->skip_kind = static_cast<int *>(xnmalloc(1, sizeof(int)));
	d->skip_kind[0] = SKIP_NONE;
	d->skip_exits = static_cast<bool **>(xcalloc(1, sizeof(bool *)));
	build_state(0, d);
}

} // namespace dfa_impl
} // namespace vesk
