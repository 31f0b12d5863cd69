// The matcher core (forward DFA run, pruning, register walk) and the match
// entry points re_search, re_match, their two-string forms and regexec.
#include "regex/regex_internal.h"

namespace vesk {

/* ---- halting ---- */

static bool check_halt_node_context(const RegexProgram *p, int32_t node, unsigned context)
{
	const RegexToken &t = p->node_table[node];
	// Only an end node can halt. One with a constraint also needs the context after the match to
	// satisfy it.
	if (t.type != RT_END)
		return false;
	if (!t.constraint)
		return true;
	return !next_context_fails(t.constraint, context);
}

// Returns the first node of the state that may halt at idx, or 0 if there is none, so callers can
// use the result as a truth value. The search passes it on as the node where the register walk
// must end.
static int32_t check_halt_state_context(const RegexMatchContext *mctx, const RegexState *state, int32_t idx)
{
	unsigned context = re_string_context_at(&mctx->input, idx, mctx->eflags);
	for (int32_t i = 0; i < state->nodes.count; ++i)
		if (check_halt_node_context(mctx->program, state->nodes.elements[i], context))
			return state->nodes.elements[i];
	return 0;
}

// Chooses the start state by the context just before idx. The prepared states cover a word
// character, no context, text start with newline, and newline alone. Text start without newline,
// which REG_NOTBOL produces, is looked up on demand and is the one case that can fail and set err.
static RegexState *acquire_init_state_context(int *err, const RegexMatchContext *mctx, int32_t idx)
{
	RegexProgram *p = mctx->program;
	if (!(p->start_state->flags & ST_HAS_CONSTRAINT))
		return p->start_state;
	unsigned context = re_string_context_at(&mctx->input, idx - 1, mctx->eflags);
	if (context & CTX_WORD)
		return p->start_state_word;
	if (context == 0)
		return p->start_state;
	// Both bits must be tested together before the newline test below, which would otherwise catch
	// the start of the text too.
	if ((context & CTX_BUF_START) && (context & CTX_NEWLINE))
		return p->start_state_buf;
	if (context & CTX_NEWLINE)
		return p->start_state_newline;
	if (context & CTX_BUF_START)
		return re_acquire_state_context(err, p, p->start_state->entrance_nodes, context);
	return p->start_state;
}

/* ---- the forward run ---- */

static int32_t check_matching(RegexMatchContext *mctx, bool longest, int32_t *p_match_first)
{
	RegexProgram *p = mctx->program;
	int err = REG_NOERROR;
	bool match = false;
	// The result is the end position of the match, -1 for no match or -2 for an error.
	int32_t match_last = -1;
	int32_t cur_str_idx = mctx->input.cursor;
	// While reading characters leaves the run in its start state, a later start would repeat the
	// same run. On failure the caller's start is therefore moved past them: after 3 such
	// characters, a start of 10 becomes 13 and the search loop goes on at 14.
	bool at_init_state = p_match_first != nullptr;
	int32_t next_start_idx = cur_str_idx;

	RegexState *cur_state = acquire_init_state_context(&err, mctx, cur_str_idx);
	if (!cur_state)
		return -2;

	if (mctx->state_log) {
		mctx->state_log[cur_str_idx] = cur_state;
		if (p->backref_count) {
			// With back references the outcome depends on more than the current state, so equal
			// states do not justify skipping starts.
			at_init_state = false;
			if (check_subexp_matching_top(mctx, &cur_state->nodes, 0) != REG_NOERROR)
				return -2;
			if ((cur_state->flags & ST_HAS_BACKREF) && transit_state_bkref(mctx, &cur_state->nodes) != REG_NOERROR)
				return -2;
		}
	}

	// An empty match is possible before any character is read. It ends the run if any match will
	// do; otherwise it is the fallback while a longer one is sought.
	if (cur_state->flags & ST_HALT) {
		if (!(cur_state->flags & ST_HAS_CONSTRAINT) || check_halt_state_context(mctx, cur_state, cur_str_idx)) {
			if (!longest)
				return cur_str_idx;
			match_last = cur_str_idx;
			match = true;
		}
	}

	while (!re_string_eoi(&mctx->input)) {
		RegexState *old_state = cur_state;
		int32_t next_char_idx = mctx->input.cursor + 1;
		RegexInput *in = &mctx->input;
		// The character after the next one must be converted before the transition, since checking
		// a halt looks at the context there. Growing is pointless once the whole text is covered.
		if ((next_char_idx >= in->buffer_length && in->buffer_length < in->length) ||
		    (next_char_idx >= in->valid_length && in->valid_length < in->length)) {
			if (extend_buffers(mctx, next_char_idx + 1) != REG_NOERROR)
				return -2;
		}
		cur_state = transit_state(&err, mctx, cur_state);
		if (mctx->state_log)
			cur_state = merge_state_with_log(&err, mctx, cur_state);
		// A null state with err set is a failure. Without err the run has died: it ends if there
		// is no log or a sufficient match is in hand, else find_recover_state is asked for a state
		// to continue from.
		if (!cur_state) {
			if (err)
				return -2;
			if (!mctx->state_log || (match && !longest))
				break;
			cur_state = find_recover_state(&err, mctx);
			if (!cur_state) {
				if (err)
					return -2;
				break;
			}
		}
		if (at_init_state) {
			if (old_state == cur_state)
				next_start_idx = next_char_idx;
			else
				at_init_state = false;
		}
		if (cur_state->flags & ST_HALT) {
			if (!(cur_state->flags & ST_HAS_CONSTRAINT) ||
			    check_halt_state_context(mctx, cur_state, mctx->input.cursor)) {
				// Later halts overwrite earlier ones, so when longest is set the last one recorded
				// is the longest match.
				match_last = mctx->input.cursor;
				match = true;
				// Once a match is found its start must not be moved, so the skip at the end is
				// disabled.
				p_match_first = nullptr;
				if (!longest)
					break;
			}
		}
	}
	if (p_match_first)
		*p_match_first += next_start_idx;
	return match_last;
}

/* ---- pruning ---- */

static int prune_impossible_nodes(RegexMatchContext *mctx)
{
	// Replaces the state log of the forward run with one sifted backward from the halt node, so
	// the register walk can rely on it. mctx is changed at the very end, so a failure leaves log,
	// last_node and match_last as they were.
	RegexProgram *p = mctx->program;
	int32_t match_last = mctx->match_last;
	int32_t halt_node = mctx->last_node;
	RegexSiftContext sctx;
	int ret;
	RegexState **lim_states = nullptr;
	RegexState **sifted = static_cast<RegexState **>(malloc((size_t(match_last) + 1) * sizeof(RegexState *)));
	if (!sifted)
		return REG_ESPACE;
	if (p->backref_count) {
		lim_states = static_cast<RegexState **>(malloc((size_t(match_last) + 1) * sizeof(RegexState *)));
		if (!lim_states) {
			ret = REG_ESPACE;
			goto out;
		}
		// A back reference can refute an end that the forward run accepted. Each round sifts from
		// one candidate end and falls back to an earlier one if nothing survives at position 0.
		for (;;) {
			memset(lim_states, 0, (size_t(match_last) + 1) * sizeof(RegexState *));
			sift_ctx_init(&sctx, sifted, lim_states, halt_node, match_last);
			ret = sift_states_backward(mctx, &sctx);
			re_node_set_free(&sctx.limits);
			if (ret)
				goto out;
			if (sifted[0] || lim_states[0])
				break;
			// Steps back to the nearest earlier position whose logged state can halt. If position
			// 7 was refuted and the log next halts at 4, the sift is repeated with 4.
			do {
				--match_last;
				if (match_last < 0) {
					ret = REG_NOMATCH;
					goto out;
				}
			} while (!mctx->state_log[match_last] || !(mctx->state_log[match_last]->flags & ST_HALT));
			halt_node = check_halt_state_context(mctx, mctx->state_log[match_last], match_last);
		}
		ret = merge_state_array(p, sifted, lim_states, match_last + 1);
		if (ret)
			goto out;
	} else {
		sift_ctx_init(&sctx, sifted, nullptr, halt_node, match_last);
		ret = sift_states_backward(mctx, &sctx);
		re_node_set_free(&sctx.limits);
		if (ret)
			goto out;
		// Without back references there is a single candidate end, so an empty result at position
		// 0 means no match from this start.
		if (!sifted[0]) {
			ret = REG_NOMATCH;
			goto out;
		}
	}
	// The context takes over the sifted array. Clearing sifted keeps the shared cleanup below from
	// freeing it.
	free(mctx->state_log);
	mctx->state_log = sifted;
	sifted = nullptr;
	mctx->last_node = halt_node;
	mctx->match_last = match_last;
	ret = REG_NOERROR;
out:
	free(sifted);
	free(lim_states);
	return ret;
}

/* ---- the register walk ---- */

struct RegexFailEntry {
	// A postponed branch of the register walk: where in the text to resume, at which node, and
	// with what registers and visited nodes.
	int32_t str_idx;
	int32_t node;
	// A private copy owned by the entry, because the walk goes on changing its own registers.
	regmatch_t *regs;
	RegexNodeSet eps_via_nodes;
};

struct RegexFailStack {
	int32_t count;
	int32_t capacity;
	RegexFailEntry *entries;
};

// Saves a branch with deep copies of the registers and the visited set. count rises after every
// allocation has succeeded, so a failed push leaves no half-filled entry for the cleanup to free.
static int push_fail_stack(RegexFailStack *fs, int32_t str_idx, int32_t dest_node, size_t nregs,
                           const regmatch_t *regs, const RegexNodeSet *eps_via_nodes)
{
	// Grows one entry early: with a capacity of 2, the second push already enlarges the stack to
	// 4.
	if (fs->count + 1 >= fs->capacity) {
		if (fs->capacity > INT32_MAX / 4)
			return REG_ESPACE;
		RegexFailEntry *a =
		    static_cast<RegexFailEntry *>(realloc(fs->entries, size_t(fs->capacity) * 2 * sizeof(RegexFailEntry)));
		if (!a)
			return REG_ESPACE;
		fs->entries = a;
		fs->capacity *= 2;
	}
	RegexFailEntry *e = &fs->entries[fs->count];
	e->regs = static_cast<regmatch_t *>(malloc(nregs * sizeof(regmatch_t)));
	if (!e->regs)
		return REG_ESPACE;
	memcpy(e->regs, regs, nregs * sizeof(regmatch_t));
	if (re_node_set_init_copy(&e->eps_via_nodes, eps_via_nodes) != REG_NOERROR) {
		free(e->regs);
		return REG_ESPACE;
	}
	e->str_idx = str_idx;
	e->node = dest_node;
	fs->count++;
	return REG_NOERROR;
}

// Restores the latest saved branch into the walk and returns its node, or -1 if there is no stack
// or nothing is left on it.
static int32_t pop_fail_stack(RegexFailStack *fs, int32_t *pidx, size_t nregs, regmatch_t *regs,
                              RegexNodeSet *eps_via_nodes)
{
	if (!fs || fs->count == 0)
		return -1;
	RegexFailEntry *e = &fs->entries[--fs->count];
	*pidx = e->str_idx;
	memcpy(regs, e->regs, nregs * sizeof(regmatch_t));
	// The walk's current set is released first, because the entry's set is then handed over by
	// plain assignment, and ownership passes with it.
	re_node_set_free(eps_via_nodes);
	free(e->regs);
	*eps_via_nodes = e->eps_via_nodes;
	return e->node;
}

// Releases branches that were never resumed, along with the array. A null stack, as in a walk
// without backtracking, is accepted.
static int free_fail_stack_return(RegexFailStack *fs)
{
	if (fs) {
		for (int32_t i = 0; i < fs->count; ++i) {
			re_node_set_free(&fs->entries[i].eps_via_nodes);
			free(fs->entries[i].regs);
		}
		free(fs->entries);
		fs->entries = nullptr;
		fs->count = 0;
	}
	return REG_NOERROR;
}

// Marks a node as passed at the current text position. It returns false only if the insertion
// fails, and callers report that as out of memory.
static bool visit(RegexNodeSet *set, int32_t node)
{
	if (re_node_set_contains(set, node))
		return true;
	return re_node_set_insert(set, node) >= 0;
}

// Takes one step of the register walk and returns the next node, -1 for a dead end or -2 when
// memory runs out. The text position advances when the node consumes something. Without a fail
// stack, alternatives are not remembered.
static int32_t proceed_next_node(const RegexMatchContext *mctx, size_t nregs, regmatch_t *regs, int32_t *pidx,
                                 int32_t node, RegexNodeSet *eps_via_nodes, RegexFailStack *fs)
{
	const RegexProgram *p = mctx->program;
	const RegexToken &t = p->node_table[node];
	const RegexState *here = mctx->state_log[*pidx];
	if (is_epsilon_type(t.type)) {
		if (!here)
			return -1;
		const RegexNodeSet *cur_nodes = &here->nodes;
		const RegexNodeSet *edests = &p->epsilon_dests[node];
		if (!visit(eps_via_nodes, node))
			return -2;
		int32_t dest_node = -1;
		for (int32_t i = 0; i < edests->count; ++i) {
			int32_t candidate = edests->elements[i];
			// A branch is usable only if the state logged at this position contains its target.
			if (!re_node_set_contains(cur_nodes, candidate))
				continue;
			if (dest_node == -1)
				dest_node = candidate;
			else {
				// Two branches are open. If the first was already passed at this position, taking
				// it again would loop without progress, so the second is taken. Otherwise the
				// second is saved and the first followed: for targets 5 and 9, 9 is pushed and 5
				// returned.
				if (re_node_set_contains(eps_via_nodes, dest_node))
					return candidate;
				if (fs && push_fail_stack(fs, *pidx, candidate, nregs, regs, eps_via_nodes) != REG_NOERROR)
					return -2;
				break;
			}
		}
		return dest_node;
	}

	// Number of bytes consumed by a multibyte node or a back reference. It stays 0 for an ordinary
	// node, which is tested against one byte further down.
	int32_t naccepted = 0;
	if (t.bits & TK_ACCEPTS_MB)
		naccepted = check_node_accept_bytes(p, node, &mctx->input, *pidx);
	else if (t.type == RT_BACKREF) {
		size_t subexp_idx = size_t(t.opr.idx) + 1;
		if (subexp_idx < nregs)
			naccepted = regs[subexp_idx].rm_eo - regs[subexp_idx].rm_so;
		// A reference to an unset group is a dead end when backtracking. In the greedy walk it
		// counts as empty.
		if (subexp_idx < nregs && (regs[subexp_idx].rm_so == -1 || regs[subexp_idx].rm_eo == -1))
			naccepted = fs ? -1 : 0;
		if (fs && subexp_idx >= nregs)
			return -1;
		if (naccepted < 0)
			return -1;
		if (naccepted) {
			// The length check comes first, so memcmp does not read beyond the converted bytes. A
			// group spanning 2 to 5 needs 3 bytes at the current position.
			if (mctx->input.valid_length - *pidx < naccepted ||
			    memcmp(mctx->input.bytes + regs[subexp_idx].rm_so, mctx->input.bytes + *pidx, size_t(naccepted)) != 0)
				return -1;
		}
		// An empty back reference consumes nothing, so it is marked as visited and followed like
		// an epsilon node.
		if (naccepted == 0) {
			if (!visit(eps_via_nodes, node))
				return -2;
			int32_t dest = p->epsilon_dests[node].elements[0];
			if (here && re_node_set_contains(&here->nodes, dest))
				return dest;
		}
	}

	if (naccepted != 0 || check_node_accept(mctx, &t, *pidx)) {
		int32_t dest = p->next_node[node];
		*pidx = naccepted == 0 ? *pidx + 1 : *pidx + naccepted;
		// Consuming text beyond the end of the match cannot belong to the path sought.
		if (*pidx > mctx->match_last)
			return -1;
		if (fs && (!mctx->state_log[*pidx] || !re_node_set_contains(&mctx->state_log[*pidx]->nodes, dest)))
			return -1;
		// Progress was made, so nodes may be visited again. The set guards against loops at one
		// text position only.
		re_node_set_empty(eps_via_nodes);
		return dest;
	}
	return -1;
}

// Records group boundaries as the walk passes a node. Opening sets the start and clears the end;
// closing with a non-empty span sets the end and saves all registers in prev.
static void update_regs(const RegexProgram *p, regmatch_t *pmatch, regmatch_t *prev, int32_t node, int32_t idx,
                        size_t nmatch, bool undo_empty)
{
	const RegexToken &t = p->node_table[node];
	if (t.type == RT_GROUP_OPEN) {
		size_t r = size_t(t.opr.idx) + 1;
		if (r < nmatch) {
			pmatch[r].rm_so = idx;
			pmatch[r].rm_eo = -1;
		}
	} else if (t.type == RT_GROUP_CLOSE) {
		size_t r = size_t(t.opr.idx) + 1;
		if (r < nmatch) {
			if (pmatch[r].rm_so < idx) {
				pmatch[r].rm_eo = idx;
				// An optional group closed after an empty pass gives back the registers of its
				// last non-empty pass. If the group held 0 to 3 and then opened and closed at 3,
				// it returns to 0 to 3 instead of reporting 3 to 3.
				memcpy(prev, pmatch, sizeof(regmatch_t) * nmatch);
			} else if (undo_empty && (t.bits & TK_OPT_GROUP) && prev[r].rm_so != -1)
				memcpy(pmatch, prev, sizeof(regmatch_t) * nmatch);
			else
				pmatch[r].rm_eo = idx;
		}
	}
}

// Walks the program from its start node to last_node along the state log, filling the group
// registers on the way. pmatch[0] must already hold the bounds and the other entries -1. Returns
// REG_NOMATCH when no path is left.
static int set_regs(RegexMatchContext *mctx, size_t nmatch, regmatch_t *pmatch, bool backtrack, bool undo_empty)
{
	const RegexProgram *p = mctx->program;
	RegexFailStack fs_body = {0, 2, nullptr};
	RegexFailStack *fs = nullptr;
	regmatch_t prev_small[16];
	regmatch_t *prev = prev_small;
	int ret = REG_NOERROR;
	RegexNodeSet eps_via_nodes;
	memset(&eps_via_nodes, 0, sizeof eps_via_nodes);
	/* an epsilon walk that does not advance cannot take more steps than this */
	const int64_t eps_limit = int64_t(p->node_count) * 2 + 8;
	int64_t eps_steps = 0;

	if (backtrack) {
		fs = &fs_body;
		fs->entries = static_cast<RegexFailEntry *>(malloc(size_t(fs->capacity) * sizeof(RegexFailEntry)));
		if (!fs->entries)
			return REG_ESPACE;
	}
	if (nmatch > 16) {
		prev = static_cast<regmatch_t *>(malloc(nmatch * sizeof(regmatch_t)));
		if (!prev) {
			free_fail_stack_return(fs);
			return REG_ESPACE;
		}
	}
	memcpy(prev, pmatch, sizeof(regmatch_t) * nmatch);

	int32_t cur_node = p->start_node;
	int64_t steps = 0;
	// There is no increment here: proceed_next_node moves idx when text is consumed, and
	// pop_fail_stack can move it back.
	for (int32_t idx = pmatch[0].rm_so; idx <= pmatch[0].rm_eo;) {
		if (fs && ++steps > RE_MAX_WALK_STEPS) {
			ret = REG_NOMATCH; /* backtracking without end in sight: give up the walk */
			break;
		}
		update_regs(p, pmatch, prev, cur_node, idx, nmatch, undo_empty);

		if (idx == pmatch[0].rm_eo && cur_node == mctx->last_node) {
			if (!fs)
				break;
			size_t r;
			// A group that was opened but not closed makes this path unacceptable, so the walk
			// resumes at a saved branch.
			for (r = 0; r < nmatch; ++r)
				if (pmatch[r].rm_so > -1 && pmatch[r].rm_eo == -1)
					break;
			if (r == nmatch)
				break;
			cur_node = pop_fail_stack(fs, &idx, nmatch, pmatch, &eps_via_nodes);
			if (cur_node < 0) {
				ret = REG_NOMATCH;
				break;
			}
			eps_steps = 0;
			continue;
		}
		int32_t before = idx;
		cur_node = proceed_next_node(mctx, nmatch, pmatch, &idx, cur_node, &eps_via_nodes, fs);
		if (cur_node >= 0) {
			eps_steps = idx == before ? eps_steps + 1 : 0;
			if (eps_steps > eps_limit)
				cur_node = -1; /* an epsilon loop: a dead end */
		}
		if (cur_node < 0) {
			if (cur_node == -2) {
				ret = REG_ESPACE;
				break;
			}
			// Without a fail stack this returns -1, so the first dead end finishes a greedy walk.
			cur_node = pop_fail_stack(fs, &idx, nmatch, pmatch, &eps_via_nodes);
			eps_steps = 0;
			if (cur_node < 0) {
				ret = REG_NOMATCH;
				break;
			}
		}
	}
	re_node_set_free(&eps_via_nodes);
	if (prev != prev_small)
		free(prev);
	free_fail_stack_return(fs);
	return ret;
}

/* ---- the search ---- */

static int re_search_internal(const PatternBuffer *buf, const char *string, int32_t length, int32_t start,
                              int32_t range, int32_t stop, size_t nmatch, regmatch_t pmatch[], int eflags)
{
	RegexProgram *p = buf->program;
	int err = REG_NOERROR;
	int32_t match_first;
	int32_t match_last = -1;
	size_t extra_nmatch;
	bool longest;
	int match_kind;
	int32_t left_lim, right_lim, incr;
	const unsigned char *t = buf->translate;
	const char *fastmap = nullptr;
	bool sb;
	RegexMatchContext mctx;

	// The fastmap tells which bytes can begin a match. It is no use for a pattern that can match
	// empty, since such a match may begin before any byte, nor for a single try with range 0.
	if (buf->fastmap && pb_flag(buf, PB_FASTMAP_VALID) && range != 0 && !pb_flag(buf, PB_MAY_MATCH_EMPTY))
		fastmap = buf->fastmap;

	// Registers beyond the pattern's groups are split off and later set to -1. With 2 groups and
	// room for 10 registers, 3 are worked out and 7 are extra.
	extra_nmatch = nmatch > buf->re_nsub ? nmatch - (buf->re_nsub + 1) : 0;
	nmatch -= extra_nmatch;

	if (buf->program_used == 0 || !p || !p->start_state || !p->start_state_word || !p->start_state_newline ||
	    !p->start_state_buf)
		return REG_NOMATCH;

	// None of the start states away from the beginning of the text has nodes, so a match can begin
	// only at 0. The search fails unless its range starts or ends there, and is then reduced to
	// that single try.
	if (p->start_state->nodes.count == 0 && p->start_state_word->nodes.count == 0 &&
	    (p->start_state_newline->nodes.count == 0 || !pb_flag(buf, PB_NEWLINE_IS_ANCHOR))) {
		if (start != 0 && start + range != 0)
			return REG_NOMATCH;
		start = range = 0;
	}

	// Without registers the first end found is enough. Back references still require the longest
	// run, since pruning may reject an end and needs earlier candidates.
	longest = nmatch != 0 || p->backref_count;

	/* the tables depend on whether a newline anchors; rebuild them when the
	   buffer's flag changed since they were made */
	if (p->table_newline_anchor != int32_t(pb_flag(buf, PB_NEWLINE_IS_ANCHOR))) {
		// The value -1 means the tables have not been tied to a setting yet, so there is nothing
		// to drop.
		if (p->table_newline_anchor != -1)
			drop_transition_tables(p);
		p->table_newline_anchor = pb_flag(buf, PB_NEWLINE_IS_ANCHOR);
	}

	// The zeroed pointers are required by re_string_allocate and let free_return run after a
	// failure at any later step.
	memset(&mctx, 0, sizeof mctx);
	mctx.program = p;
	err = re_string_allocate(&mctx.input, string, length, int32_t(MIN(p->node_count + 1, uint64_t(INT32_MAX / 2))),
	                         buf->translate, (buf->syntax & RE_ICASE) != 0, p);
	if (err)
		goto free_return;
	// re_string_allocate sets both stops to the full length, so the caller's limit has to be
	// applied afterwards.
	mctx.input.stop = stop;
	mctx.input.raw_stop = stop;
	mctx.input.newline_anchor = pb_flag(buf, PB_NEWLINE_IS_ANCHOR);

	err = match_ctx_init(&mctx, eflags, p->backref_count * 2);
	if (err)
		goto free_return;

	if (nmatch > 1 || p->has_multibyte_nodes) {
		// One slot more than the buffer has positions, because the position after the last
		// character also has a state.
		mctx.state_log =
		    static_cast<RegexState **>(malloc((size_t(mctx.input.buffer_length) + 1) * sizeof(RegexState *)));
		if (!mctx.state_log) {
			err = REG_ESPACE;
			goto free_return;
		}
	}

	mctx.input.preceding_context = (eflags & REG_NOTBOL) ? CTX_BUF_START : CTX_NEWLINE | CTX_BUF_START;

	// A negative range searches backward: start 10 with range -4 tries 10 down to 6.
	incr = range < 0 ? -1 : 1;
	left_lim = range < 0 ? start + range : start;
	right_lim = range < 0 ? start : start + range;
	sb = p->mb_max == 1;
	// Adds 4 if raw bytes can be tested directly, 2 for a forward search and 1 for a translation;
	// 8 means there is no fastmap. A forward search in a single-byte locale without translation
	// gives 6. Values below 4 must test converted bytes through the window.
	match_kind = fastmap ? (((sb || !((buf->syntax & RE_ICASE) || t)) ? 4 : 0) | (range >= 0 ? 2 : 0) | (t ? 1 : 0))
	                     : 8;

	for (match_first = start;; match_first += incr) {
		err = REG_NOMATCH;
		if (match_first < left_lim || right_lim < match_first)
			goto free_return;

		switch (match_kind) {
		case 8:
			break;
		case 7:
			while (match_first < right_lim && !fastmap[t[static_cast<unsigned char>(string[match_first])]])
				++match_first;
			goto forward_found;
		case 6:
			while (match_first < right_lim && !fastmap[static_cast<unsigned char>(string[match_first])])
				++match_first;
		forward_found:
			// The loops above stop at the limit without testing it. That position still counts as
			// a start, and past the end of the text byte 0 stands in for the missing character.
			if (match_first == right_lim) {
				unsigned ch = match_first >= length ? 0 : static_cast<unsigned char>(string[match_first]);
				if (!fastmap[t ? t[ch] : ch])
					goto free_return;
			}
			break;
		case 4:
		case 5:
			while (match_first >= left_lim) {
				unsigned ch = match_first >= length ? 0 : static_cast<unsigned char>(string[match_first]);
				if (fastmap[t ? t[ch] : ch])
					break;
				--match_first;
			}
			if (match_first < left_lim)
				goto free_return;
			break;
		default:
			for (;;) {
				// As an unsigned value, a start before the window becomes very large, so one
				// comparison catches positions on either side of the converted part.
				uint32_t offset = uint32_t(match_first - mctx.input.raw_start);
				/* once upper-casing changed a length, working positions are no
				   longer raw offsets: move the window to the position itself */
				if (offset >= uint32_t(mctx.input.valid_raw_length) || (mctx.input.positions_shifted && offset != 0)) {
					err = re_string_reconstruct(&mctx.input, match_first, eflags);
					if (err)
						goto free_return;
					offset = uint32_t(match_first - mctx.input.raw_start);
				}
				unsigned ch = offset < uint32_t(mctx.input.valid_length) ? re_string_byte_at(&mctx.input, int32_t(offset)) : 0;
				if (fastmap[ch])
					break;
				match_first += incr;
				if (match_first < left_lim || match_first > right_lim) {
					// re_string_reconstruct has overwritten err with success, so it must be set
					// again before leaving.
					err = REG_NOMATCH;
					goto free_return;
				}
			}
			break;
		}

		err = re_string_reconstruct(&mctx.input, match_first, eflags);
		if (err)
			goto free_return;

		// A match must not begin in the middle of a multibyte character.
		if (!sb && !re_string_first_byte(&mctx.input, 0))
			continue;

		mctx.state_log_top = mctx.cache_count = mctx.max_elem_len = 0;
		mctx.recursion_depth = 0;
		mctx.sift_count = 0;
		// In a forward search this call may move match_first past starts that cannot succeed. A
		// backward search passes null to prevent that.
		match_last = check_matching(&mctx, longest, range >= 0 ? &match_first : nullptr);
		if (match_last != -1) {
			if (match_last == -2) {
				err = REG_ESPACE;
				goto free_return;
			}
			mctx.match_last = match_last;
			if ((!pb_flag(buf, PB_NO_POSITIONS) && nmatch > 1) || p->backref_count) {
				RegexState *pstate = mctx.state_log[match_last];
				mctx.last_node = check_halt_state_context(&mctx, pstate, match_last);
			}
			if ((!pb_flag(buf, PB_NO_POSITIONS) && nmatch > 1 && p->has_branching) || p->backref_count) {
				// REG_NOMATCH here means the end found by the forward run was refuted, and the
				// search goes on with the next start. Other errors end it.
				err = prune_impossible_nodes(&mctx);
				if (err == REG_NOERROR)
					break;
				if (err != REG_NOMATCH)
					goto free_return;
				match_last = -1;
			} else
				break;
		}
		match_ctx_clean(&mctx);
	}

	if (nmatch > 0) {
		for (size_t r = 1; r < nmatch; ++r)
			pmatch[r].rm_so = pmatch[r].rm_eo = -1;
		// Registers are relative to the window at this stage, whose position 0 is match_first.
		pmatch[0].rm_so = 0;
		pmatch[0].rm_eo = mctx.match_last;
		if (!pb_flag(buf, PB_NO_POSITIONS) && nmatch > 1) {
			bool backtrack = p->has_branching && p->backref_count > 0;
			// If this first walk already backtracked, the retries begin at attempt 1, because
			// attempt 0 would repeat the same walk.
			err = set_regs(&mctx, nmatch, pmatch, backtrack, true);
			/* The match exists (the forward run and the pruning found it);
			   a walk that finds no path must not turn it into "no match".
			   Walk again with backtracking (a greedy walk can run into the
			   dead end of nested repetitions of groups that can be empty),
			   then without undoing empty passes of optional groups (which a
			   back reference may have relied on); as a last resort report
			   the whole match with no groups. */
			for (int attempt = backtrack ? 1 : 0; err == REG_NOMATCH && attempt < 3; attempt++) {
				// A failed walk leaves partly filled groups behind, which must not leak into the
				// next attempt.
				for (size_t r = 1; r < nmatch; ++r)
					pmatch[r].rm_so = pmatch[r].rm_eo = -1;
				if (attempt < 2)
					err = set_regs(&mctx, nmatch, pmatch, true, attempt == 0);
				else
					err = REG_NOERROR;
			}
			if (err)
				goto free_return;
		}
		for (size_t r = 0; r < nmatch; ++r)
			if (pmatch[r].rm_so != -1) {
				if (mctx.input.positions_shifted) {
					// Turns working positions into raw offsets. The position just past the
					// converted part has no entry in raw_index, so the raw length stands in for
					// it.
					pmatch[r].rm_so = pmatch[r].rm_so == mctx.input.valid_length ? mctx.input.valid_raw_length
					                                                             : mctx.input.raw_index[pmatch[r].rm_so];
					pmatch[r].rm_eo = pmatch[r].rm_eo == mctx.input.valid_length ? mctx.input.valid_raw_length
					                                                             : mctx.input.raw_index[pmatch[r].rm_eo];
				}
				// Makes the offsets relative to the whole text: 2 to 5 in a window at 10 becomes
				// 12 to 15.
				pmatch[r].rm_so += match_first;
				pmatch[r].rm_eo += match_first;
			}
		for (size_t r = 0; r < extra_nmatch; ++r) {
			pmatch[nmatch + r].rm_so = -1;
			pmatch[nmatch + r].rm_eo = -1;
		}
		if (p->group_map)
			for (size_t r = 0; r + 1 < nmatch; ++r)
				if (p->group_map[r] != int32_t(r)) {
					// A group that is mapped to another reports the registers of that group.
					pmatch[r + 1].rm_so = pmatch[p->group_map[r] + 1].rm_so;
					pmatch[r + 1].rm_eo = pmatch[p->group_map[r] + 1].rm_eo;
				}
	}
	err = REG_NOERROR;

free_return:
	// Reached by success and failure alike, so every exit after the context is set up must come
	// through here.
	free(mctx.state_log);
	if (p->backref_count)
		match_ctx_free(&mctx);
	re_string_destruct(&mctx.input);
	return err;
}

/* ---- register blocks ---- */

static unsigned re_copy_regs(MatchRegisters *regs, const regmatch_t *pmatch, size_t nregs, unsigned policy)
{
	// The returned policy tells the next search how to treat the block. REGS_UNALLOCATED is
	// returned when an allocation fails.
	unsigned rval = REGS_REALLOCATE;
	// One slot beyond the registers is reserved and filled with -1 below, so 3 registers need 4
	// entries.
	size_t need = nregs + 1;
	if (policy == REGS_UNALLOCATED) {
		regs->starts = static_cast<regoff_t *>(malloc(need * sizeof(regoff_t)));
		if (!regs->starts) {
			regs->ends = nullptr;
			regs->count = 0;
			return REGS_UNALLOCATED;
		}
		regs->ends = static_cast<regoff_t *>(malloc(need * sizeof(regoff_t)));
		if (!regs->ends) {
			free(regs->starts);
			regs->starts = nullptr;
			regs->count = 0;
			return REGS_UNALLOCATED;
		}
		regs->count = uint32_t(need);
	} else if (policy == REGS_REALLOCATE) {
		// The block grows but does not shrink, so repeated searches reuse it.
		if (need > regs->count) {
			regoff_t *ns = static_cast<regoff_t *>(realloc(regs->starts, need * sizeof(regoff_t)));
			if (!ns)
				return REGS_UNALLOCATED;
			regs->starts = ns; /* keep the block releasable on the next failure */
			regoff_t *ne = static_cast<regoff_t *>(realloc(regs->ends, need * sizeof(regoff_t)));
			if (!ne)
				return REGS_UNALLOCATED;
			regs->ends = ne;
			regs->count = uint32_t(need);
		}
	} else
		rval = REGS_FIXED;

	size_t i;
	// A fixed block may have fewer slots than the pattern has groups; re_search_stub has already
	// limited nregs to its size.
	for (i = 0; i < nregs; ++i) {
		regs->starts[i] = pmatch[i].rm_so;
		regs->ends[i] = pmatch[i].rm_eo;
	}
	for (; i < regs->count; ++i)
		regs->starts[i] = regs->ends[i] = -1;
	return rval;
}

// Hands the caller's arrays to later searches under REGS_REALLOCATE. They may be passed to
// realloc, so they must come from malloc. A count of 0 detaches any arrays without freeing them
// and lets the next search allocate its own.
void re_set_registers(PatternBuffer *buf, MatchRegisters *regs, uint32_t count, regoff_t *starts, regoff_t *ends)
{
	if (count) {
		pb_set_register_policy(buf, REGS_REALLOCATE);
		regs->count = count;
		regs->starts = starts;
		regs->ends = ends;
	} else {
		pb_set_register_policy(buf, REGS_UNALLOCATED);
		regs->count = 0;
		regs->starts = regs->ends = nullptr;
	}
}

/* What every search does first: the range kept inside the text, the
   line-end flags, the fastmap built; -1 for a start outside the text, else
   the flags for the matcher. */
static int search_setup(PatternBuffer *buf, int64_t length, int64_t start, int64_t *range)
{
	if (start < 0 || start > length)
		return -1;
	// With length 10 and start 4, a range of 20 becomes 6 and a range of -9 becomes -4. The 64-bit
	// sum cannot overflow for the 32-bit values passed in.
	if (start + *range > length)
		*range = length - start;
	else if (start + *range < 0)
		*range = -start;
	int eflags = 0;
	if (pb_flag(buf, PB_NOT_AT_LINE_START))
		eflags |= REG_NOTBOL;
	if (pb_flag(buf, PB_NOT_AT_LINE_END))
		eflags |= REG_NOTEOL;
	if (*range > 0 && buf->fastmap && !pb_flag(buf, PB_FASTMAP_VALID) && buf->program)
		re_compile_fastmap(buf);
	return eflags;
}

static regoff_t re_search_stub(PatternBuffer *buf, const char *string, int64_t length, int64_t start, int64_t range,
                               int64_t stop, MatchRegisters *regs, bool ret_len, bool whole_only = false)
{
	if (length > INT32_MAX || stop > INT32_MAX)
		return -2; /* offsets are 32-bit */
	int eflags = search_setup(buf, length, start, &range);
	if (eflags < 0)
		return -1;

	if (pb_flag(buf, PB_NO_POSITIONS))
		regs = nullptr;

	size_t nregs;
	// One register, for the whole match, is always requested, because the return value is taken
	// from it.
	if (!regs || whole_only)
		nregs = 1;
	else if (pb_register_policy(buf) == REGS_FIXED && uint64_t(regs->count) < buf->re_nsub + 1) {
		nregs = regs->count;
		// A fixed block without slots cannot take results, so it is treated as if none had been
		// given.
		if (nregs < 1) {
			regs = nullptr;
			nregs = 1;
		}
	} else
		nregs = size_t(buf->re_nsub) + 1;

	regmatch_t small[16];
	regmatch_t *pmatch = small;
	if (nregs > 16) {
		pmatch = static_cast<regmatch_t *>(malloc(nregs * sizeof(regmatch_t)));
		if (!pmatch)
			return -2;
	}

	regoff_t rval = 0;
	int result = re_search_internal(buf, string, int32_t(length), int32_t(start), int32_t(range), int32_t(stop), nregs,
	                                pmatch, eflags);
	if (result != REG_NOERROR)
		rval = result == REG_NOMATCH ? -1 : -2;
	else if (regs) {
		unsigned policy = re_copy_regs(regs, pmatch, nregs, pb_register_policy(buf));
		// Storing the policy makes the next search reuse a block allocated by this one.
		pb_set_register_policy(buf, policy);
		if (policy == REGS_UNALLOCATED)
			rval = -2;
	}
	// A match from 5 to 9 with start 5 gives 4 if the length is wanted and 5 if the position is.
	if (rval == 0)
		rval = ret_len ? pmatch[0].rm_eo - regoff_t(start) : pmatch[0].rm_so;
	if (pmatch != small)
		free(pmatch);
	return rval;
}

// Returns the offset where the match begins, -1 for no match or -2 for an error.
regoff_t re_search(PatternBuffer *buf, const char *string, size_t length, regoff_t start, regoff_t range,
                   MatchRegisters *regs)
{
	if (length > size_t(INT32_MAX))
		return -2;
	return re_search_stub(buf, string, int64_t(length), start, range, int64_t(length), regs, false);
}

// Like re_search, but works out the whole match alone and sets the remaining registers to -1. This
// skips the pruning and register walk that groups would need in a pattern without back references.
regoff_t re_search_whole(PatternBuffer *buf, const char *string, size_t length, regoff_t start, regoff_t range,
                         MatchRegisters *regs)
{
	if (length > size_t(INT32_MAX))
		return -2;
	return re_search_stub(buf, string, int64_t(length), start, range, int64_t(length), regs, false, true);
}

// Applies the test with which re_search_internal reduces a search to offset 0, so a caller can
// learn beforehand that later starts are useless. The answer depends on the buffer's newline flag.
bool re_only_at_start(const PatternBuffer *buf)
{
	const RegexProgram *p = buf->program;
	return p != nullptr && p->start_state != nullptr && p->start_state_word != nullptr
	       && p->start_state_newline != nullptr && p->start_state->nodes.count == 0
	       && p->start_state_word->nodes.count == 0
	       && (p->start_state_newline->nodes.count == 0 || !pb_flag(buf, PB_NEWLINE_IS_ANCHOR));
}

// Returns 1 if there is a match, -1 if not and -2 for an error, without telling where it is.
int re_search_exists(PatternBuffer *buf, const char *string, size_t length, regoff_t start, regoff_t range)
{
	if (length > size_t(INT32_MAX))
		return -2;
	int64_t span = range;
	int eflags = search_setup(buf, int64_t(length), start, &span);
	if (eflags < 0)
		return -1;
	/* no registers: the run stops at the first place a match ends */
	int err = re_search_internal(buf, string, int32_t(length), int32_t(start), int32_t(span), int32_t(length), 0,
	                             nullptr, eflags);
	if (err == REG_NOERROR)
		return 1;
	return err == REG_NOMATCH ? -1 : -2;
}

// With a range of 0 the match must begin exactly at start. The result is its length, which can be
// 0, and not its position.
regoff_t re_match(PatternBuffer *buf, const char *string, size_t length, regoff_t start, MatchRegisters *regs)
{
	if (length > size_t(INT32_MAX))
		return -2;
	return re_search_stub(buf, string, int64_t(length), start, 0, int64_t(length), regs, true);
}

static regoff_t re_search_2_stub(PatternBuffer *buf, const char *string1, regoff_t length1, const char *string2,
                                 regoff_t length2, regoff_t start, regoff_t range, MatchRegisters *regs, regoff_t stop,
                                 bool ret_len)
{
	if (length1 < 0 || length2 < 0 || stop < 0)
		return -2;
	int64_t len = int64_t(length1) + length2;
	if (len > INT32_MAX)
		return -2;
	const char *str;
	char *s = nullptr;
	// The strings are joined in a temporary copy only if both are non-empty. Otherwise the
	// non-empty one is searched in place and s stays null, so the free below does nothing. Offsets
	// count through the joined text either way.
	if (length2 > 0) {
		if (length1 > 0) {
			s = static_cast<char *>(malloc(size_t(len)));
			if (!s)
				return -2;
			memcpy(s, string1, size_t(length1));
			memcpy(s + length1, string2, size_t(length2));
			str = s;
		} else
			str = string2;
	} else
		str = string1;
	regoff_t rval = re_search_stub(buf, str, len, start, range, stop, regs, ret_len);
	free(s);
	return rval;
}

// The stop argument limits how far a match may reach, separately from where it may begin.
regoff_t re_search_2(PatternBuffer *buf, const char *string1, regoff_t length1, const char *string2, regoff_t length2,
                     regoff_t start, regoff_t range, MatchRegisters *regs, regoff_t stop)
{
	return re_search_2_stub(buf, string1, length1, string2, length2, start, range, regs, stop, false);
}

int regexec(const PatternBuffer *buf, const char *string, size_t nmatch, regmatch_t pmatch[], int eflags)
{
	int64_t start, length;
	if (eflags & ~(REG_NOTBOL | REG_NOTEOL | REG_STARTEND))
		return REG_BADPAT;
	// pmatch[0] supplies the bounds on entry, so it must be valid even if nmatch is 0, and the
	// string needs no terminator. Reported offsets still count from string, not from the given
	// start.
	if (eflags & REG_STARTEND) {
		start = pmatch[0].rm_so;
		length = pmatch[0].rm_eo;
		if (start < 0 || length < start)
			return REG_NOMATCH;
	} else {
		start = 0;
		size_t n = strlen(string);
		if (n > size_t(INT32_MAX))
			return REG_ESPACE;
		length = int64_t(n);
	}
	int err;
	// A buffer compiled without positions leaves pmatch untouched.
	if (pb_flag(buf, PB_NO_POSITIONS))
		err = re_search_internal(buf, string, int32_t(length), int32_t(start), int32_t(length - start),
		                         int32_t(length), 0, nullptr, eflags);
	else
		err = re_search_internal(buf, string, int32_t(length), int32_t(start), int32_t(length - start),
		                         int32_t(length), nmatch, pmatch, eflags);
	if (err == REG_NOERROR)
		return 0;
	return err == REG_ESPACE ? REG_ESPACE : REG_NOMATCH;
}

} // namespace vesk
