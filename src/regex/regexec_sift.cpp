// Backward sifting of the state log: keep at each position only the nodes
// that lie on a path from the start to the accepting node at the match
// end, honouring the group spans that back references impose.
#include "regex/regex_internal.h"

namespace vesk {

// Walks the positions of a match from its end back towards 0 and writes into sifted_states the
// nodes from which that end can still be reached. sift_states_backward_1 drives the loop:
// build_sifted_states picks consuming nodes whose target survived at a later position, then
// update_cur_sifted_state adds epsilon sources, applies the limits and stores the state. Where the
// log holds a back reference, sift_states_bkref starts a nested sift that ends at it, with one
// more cache entry as a limit. Nested sifts write to the same sifted_states array, so the order of
// saving, merging and restoring slots matters.
static inline bool state_node_contains(const RegexState *s, int32_t node)
{
	return s && re_node_set_contains(&s->nodes, node);
}

static void node_set_remove(RegexNodeSet *set, int32_t elem)
{
	// The lookup yields the position plus one, with 0 for absent, hence the idx - 1 below.
	int32_t idx = re_node_set_contains(set, elem);
	if (idx)
		re_node_set_remove_at(set, idx - 1);
}

int clean_state_log_if_needed(RegexMatchContext *mctx, int32_t next)
{
	int32_t top = mctx->state_log_top;
	RegexInput *in = &mctx->input;
	if ((next >= in->buffer_length && in->buffer_length < in->length) ||
	    (next >= in->valid_length && in->valid_length < in->length)) {
		int err = extend_buffers(mctx, next + 1);
		if (err)
			return err;
	}
	// Slots between the old top and next may hold stale pointers, so they are cleared: top 3 and
	// next 6 wipes slots 4, 5 and 6.
	if (top < next) {
		memset(mctx->state_log + top + 1, 0, sizeof(RegexState *) * size_t(next - top));
		mctx->state_log_top = next;
	}
	return REG_NOERROR;
}

// Each slot of dst ends up with the union of both node sets; where one side is null the other is
// taken as it is. On an error the slots before i stay merged.
int merge_state_array(RegexProgram *p, RegexState **dst, RegexState **src, int32_t n)
{
	for (int32_t i = 0; i < n; ++i) {
		if (!dst[i])
			dst[i] = src[i];
		else if (src[i]) {
			RegexNodeSet merged;
			int err = re_node_set_init_union(&merged, &dst[i]->nodes, &src[i]->nodes);
			if (err)
				return err;
			dst[i] = re_acquire_state(&err, p, &merged);
			re_node_set_free(&merged);
			if (err)
				return err;
		}
	}
	return REG_NOERROR;
}

/* ---- limits of back references ---- */

static int check_dst_limits_calc_pos_1(RegexMatchContext *mctx, int boundaries, int32_t subexp_idx,
                                       int32_t from_node, int32_t bkref_idx, int depth)
{
	// Gives -1 for before the group, 0 for inside and 1 for after, for a position on a border of
	// its span. In boundaries, value 1 means the span's start and value 2 its end. An opening
	// still ahead in the epsilon closure puts the node before the group; a closing still ahead
	// puts it inside.
	const RegexProgram *p = mctx->program;
	if (depth > RE_MAX_MATCH_RECURSION) {
		// The 0 returned here carries no meaning; callers of check_dst_limits test failed before
		// acting on its answer.
		mctx->failed = true;
		return 0;
	}
	const RegexNodeSet *ecl = &p->closures[from_node];
	for (int32_t i = 0; i < ecl->count; ++i) {
		int32_t node = ecl->elements[i];
		const RegexToken &t = p->node_table[node];
		switch (t.type) {
		case RT_BACKREF:
			if (bkref_idx != -1) {
				for (int32_t k = bkref_idx;; ++k) {
					RegexBackrefEntry *ent = &mctx->backref_cache[k];
					if (ent->node == node &&
					    (subexp_idx >= 64 || (ent->reachable_groups & (uint64_t(1) << subexp_idx)))) {
						int32_t dst = p->epsilon_dests[node].elements[0];
						// Following a destination equal to from_node would walk the same closure
						// again without end, so the loop is answered on the spot.
						if (dst == from_node)
							return (boundaries & 1) ? -1 : 0;
						int cpos = check_dst_limits_calc_pos_1(mctx, boundaries, subexp_idx, dst, bkref_idx,
						                                       depth + 1);
						if (cpos == -1)
							return -1;
						if (cpos == 0 && (boundaries & 2))
							return 0;
						// The path through this entry settled nothing for the group, so its bit is
						// cleared and later walks skip it. Groups from 64 up have no bit and are
						// walked again each time.
						if (subexp_idx < 64)
							mctx->backref_cache[k].reachable_groups &= ~(uint64_t(1) << subexp_idx);
					}
					if (!mctx->backref_cache[k].more)
						break;
				}
			}
			break;
		case RT_GROUP_OPEN:
			if ((boundaries & 1) && subexp_idx == t.opr.idx)
				return -1;
			break;
		case RT_GROUP_CLOSE:
			if ((boundaries & 2) && subexp_idx == t.opr.idx)
				return 0;
			break;
		default:
			break;
		}
	}
	return (boundaries & 2) ? 1 : 0;
}

static int check_dst_limits_calc_pos(RegexMatchContext *mctx, int32_t limit, int32_t subexp_idx, int32_t from_node,
                                     int32_t str_idx, int32_t bkref_idx)
{
	const RegexBackrefEntry *lim = &mctx->backref_cache[limit];
	// For a span 3 to 5, position 2 gives -1, 4 gives 0 and 6 gives 1 without any walk. Position 3
	// sets boundaries to 1, position 5 to 2, and both borders of an empty span coincide, which
	// gives 3.
	if (str_idx < lim->subexp_from)
		return -1;
	if (lim->subexp_to < str_idx)
		return 1;
	int boundaries = (str_idx == lim->subexp_from) ? 1 : 0;
	boundaries |= (str_idx == lim->subexp_to) ? 2 : 0;
	if (boundaries == 0)
		return 0;
	return check_dst_limits_calc_pos_1(mctx, boundaries, subexp_idx, from_node, bkref_idx, 0);
}

int check_dst_limits(RegexMatchContext *mctx, const RegexNodeSet *limits, int32_t dst_node, int32_t dst_idx,
                     int32_t src_node, int32_t src_idx)
{
	const RegexProgram *p = mctx->program;
	int32_t dst_bkref = search_cur_bkref_entry(mctx, dst_idx);
	int32_t src_bkref = search_cur_bkref_entry(mctx, src_idx);
	// Elements of limits are indexes into backref_cache, not node numbers. A step whose two ends
	// lie on different sides of a limited group contradicts the span the back reference was
	// matched against, so one mismatch is enough to reject it.
	for (int32_t i = 0; i < limits->count; ++i) {
		int32_t lim = limits->elements[i];
		int32_t subexp_idx = p->node_table[mctx->backref_cache[lim].node].opr.idx;
		int dst_pos = check_dst_limits_calc_pos(mctx, lim, subexp_idx, dst_node, dst_idx, dst_bkref);
		int src_pos = check_dst_limits_calc_pos(mctx, lim, subexp_idx, src_node, src_idx, src_bkref);
		if (src_pos != dst_pos)
			return 1;
	}
	return 0;
}

/* ---- sets of epsilon sources ---- */

static int add_epsilon_src_nodes(RegexProgram *p, RegexNodeSet *dest, const RegexNodeSet *candidates)
{
	int err = REG_NOERROR;
	// Turning dest into a state lets the merged inverse closure be kept on that state, with
	// capacity 0 marking it as not built yet. dest must not be empty; update_cur_sifted_state
	// deals with that case before the call.
	RegexState *state = re_acquire_state(&err, p, dest);
	if (!state)
		return err ? err : REG_ESPACE;
	if (state->inverse_closure.capacity == 0) {
		err = re_node_set_alloc(&state->inverse_closure, dest->count);
		if (err)
			return REG_ESPACE;
		for (int32_t i = 0; i < dest->count; ++i) {
			err = re_node_set_merge(&state->inverse_closure, &p->inverse_closures[dest->elements[i]]);
			if (err) {
				/* never leave a half-built set behind for later searches */
				re_node_set_free(&state->inverse_closure);
				return REG_ESPACE;
			}
		}
	}
	return re_node_set_add_intersect(dest, candidates, &state->inverse_closure);
}

static int sub_epsilon_src_nodes(const RegexProgram *p, int32_t node, RegexNodeSet *dest,
                                 const RegexNodeSet *candidates)
{
	// Drops node and its epsilon sources from dest, except sources that also lead, by another
	// branch, to a member of dest outside this closure. Those are gathered in except first, along
	// with their own sources, since the removal loop changes dest and would spoil the test.
	const RegexNodeSet *inv = &p->inverse_closures[node];
	RegexNodeSet except;
	memset(&except, 0, sizeof except);
	for (int32_t i = 0; i < inv->count; ++i) {
		int32_t cur = inv->elements[i];
		if (cur == node)
			continue;
		if (is_epsilon_type(p->node_table[cur].type) && p->epsilon_dests[cur].count > 0) {
			int32_t e1 = p->epsilon_dests[cur].elements[0];
			int32_t e2 = p->epsilon_dests[cur].count > 1 ? p->epsilon_dests[cur].elements[1] : -1;
			if ((!re_node_set_contains(inv, e1) && re_node_set_contains(dest, e1)) ||
			    (e2 > 0 && !re_node_set_contains(inv, e2) && re_node_set_contains(dest, e2))) {
				int err = re_node_set_add_intersect(&except, candidates, &p->inverse_closures[cur]);
				if (err) {
					re_node_set_free(&except);
					return err;
				}
			}
		}
	}
	for (int32_t i = 0; i < inv->count; ++i) {
		int32_t cur = inv->elements[i];
		if (!re_node_set_contains(&except, cur)) {
			int32_t idx = re_node_set_contains(dest, cur) - 1;
			re_node_set_remove_at(dest, idx);
		}
	}
	re_node_set_free(&except);
	return REG_NOERROR;
}

static int check_subexp_limits(const RegexMatchContext *mctx, RegexNodeSet *dest, const RegexNodeSet *candidates,
                               const RegexNodeSet *limits, int32_t str_idx)
{
	const RegexProgram *p = mctx->program;
	int err;
	for (int32_t l = 0; l < limits->count; ++l) {
		const RegexBackrefEntry *ent = &mctx->backref_cache[limits->elements[l]];
		// Only positions after the span's start and up to the back reference itself are
		// restricted. For a span 2 to 4 used at 6, positions 3 to 6 are checked: 4 takes the first
		// branch, and 3, 5 and 6 take the second.
		if (str_idx <= ent->subexp_from || ent->str_idx < str_idx)
			continue;
		int32_t subexp_idx = p->node_table[ent->node].opr.idx;
		if (ent->subexp_to == str_idx) {
			int32_t ops = -1, cls = -1;
			for (int32_t i = 0; i < dest->count; ++i) {
				int32_t n = dest->elements[i];
				const RegexToken &t = p->node_table[n];
				if (t.type == RT_GROUP_OPEN && t.opr.idx == subexp_idx)
					ops = n;
				else if (t.type == RT_GROUP_CLOSE && t.opr.idx == subexp_idx)
					cls = n;
			}
			// str_idx is past subexp_from here, so the span has text in it and its opening cannot
			// lie at its end; the opening goes, with its sources.
			if (ops >= 0) {
				err = sub_epsilon_src_nodes(p, ops, dest, candidates);
				if (err)
					return err;
			}
			// Members stay only if an epsilon path joins them to the closing, in either direction.
			if (cls >= 0)
				for (int32_t i = 0; i < dest->count; ++i) {
					int32_t n = dest->elements[i];
					if (!re_node_set_contains(&p->inverse_closures[n], cls) &&
					    !re_node_set_contains(&p->closures[n], cls)) {
						int32_t before = dest->count;
						err = sub_epsilon_src_nodes(p, n, dest, candidates);
						if (err)
							return err;
						if (dest->count < before)
							--i; /* look at the member that moved here */
					}
				}
		} else {
			// Elsewhere in the range, opening or closing the group again would alter the captured
			// span, so both kinds of node are targets for removal.
			for (int32_t i = 0; i < dest->count; ++i) {
				int32_t n = dest->elements[i];
				const RegexToken &t = p->node_table[n];
				if ((t.type == RT_GROUP_CLOSE || t.type == RT_GROUP_OPEN) && t.opr.idx == subexp_idx) {
					err = sub_epsilon_src_nodes(p, n, dest, candidates);
					if (err)
						return err;
				}
			}
		}
	}
	return REG_NOERROR;
}

/* ---- the sift ---- */

static int sift_states_bkref(RegexMatchContext *mctx, RegexSiftContext *sctx, int32_t str_idx,
                             const RegexNodeSet *candidates);

static int update_cur_sifted_state(RegexMatchContext *mctx, RegexSiftContext *sctx, int32_t str_idx,
                                   RegexNodeSet *dest)
{
	RegexProgram *p = mctx->program;
	int err = REG_NOERROR;
	const RegexNodeSet *candidates = mctx->state_log[str_idx] ? &mctx->state_log[str_idx]->nodes : nullptr;
	if (dest->count == 0)
		sctx->sifted_states[str_idx] = nullptr;
	else {
		if (candidates) {
			// Epsilon sources go in before the limits are applied, because the limits take out
			// sources as well.
			err = add_epsilon_src_nodes(p, dest, candidates);
			if (err)
				return err;
			if (sctx->limits.count) {
				err = check_subexp_limits(mctx, dest, candidates, &sctx->limits, str_idx);
				if (err)
					return err;
			}
		}
		sctx->sifted_states[str_idx] = re_acquire_state(&err, p, dest);
		if (err)
			return err;
	}
	// This runs even when dest was empty, as a back reference can jump over several positions to a
	// surviving node. The slot must be stored first, since an empty span looks up this same
	// position.
	if (candidates && (mctx->state_log[str_idx]->flags & ST_HAS_BACKREF)) {
		err = sift_states_bkref(mctx, sctx, str_idx, candidates);
		if (err)
			return err;
	}
	return REG_NOERROR;
}

static int32_t sift_states_iter_mb(const RegexMatchContext *mctx, const RegexSiftContext *sctx, int32_t node,
                                   int32_t str_idx, int32_t max_str_idx)
{
	const RegexProgram *p = mctx->program;
	int32_t n = check_node_accept_bytes(p, node, &mctx->input, str_idx);
	// The range test comes first so that sifted_states is not read past max_str_idx.
	if (n > 0 && str_idx + n <= max_str_idx && !state_node_contains(sctx->sifted_states[str_idx + n], p->next_node[node]))
		n = 0;
	return n;
}

// Needs a non-null log slot at str_idx and the later sifted slots already filled. A node that
// takes 3 bytes at position 4 survives only if its successor is in slot 7; the single-character
// test is tried when the multibyte one gives 0.
static int build_sifted_states(RegexMatchContext *mctx, RegexSiftContext *sctx, int32_t str_idx, RegexNodeSet *dest)
{
	const RegexProgram *p = mctx->program;
	const RegexNodeSet *src = &mctx->state_log[str_idx]->consuming_nodes;
	for (int32_t i = 0; i < src->count; ++i) {
		int32_t prev = src->elements[i];
		int32_t n = 0;
		if (p->node_table[prev].bits & TK_ACCEPTS_MB)
			n = sift_states_iter_mb(mctx, sctx, prev, str_idx, sctx->last_str_idx);
		if (!n && check_node_accept(mctx, &p->node_table[prev], str_idx) &&
		    state_node_contains(sctx->sifted_states[str_idx + 1], p->next_node[prev]))
			n = 1;
		if (n == 0)
			continue;
		if (sctx->limits.count) {
			int lim = check_dst_limits(mctx, &sctx->limits, p->next_node[prev], str_idx + n, prev, str_idx);
			if (mctx->failed)
				return REG_ESPACE;
			if (lim)
				continue;
		}
		if (re_node_set_insert(dest, prev) < 0)
			return REG_ESPACE;
	}
	return REG_NOERROR;
}

static int sift_states_backward_1(RegexMatchContext *mctx, RegexSiftContext *sctx)
{
	int32_t null_cnt = 0;
	int32_t str_idx = sctx->last_str_idx;
	RegexNodeSet cur_dest;
	int err = re_node_set_init_1(&cur_dest, sctx->last_node);
	if (err)
		return err;
	err = update_cur_sifted_state(mctx, sctx, str_idx, &cur_dest);
	while (!err && str_idx > 0) {
		null_cnt = sctx->sifted_states[str_idx] == nullptr ? null_cnt + 1 : 0;
		// Once more slots in a row are null than the longest element can span, nothing earlier can
		// reach the end. With max_elem_len 3 and slots 10 to 7 null, a step from 6 lands on 9 at
		// most, so slots 0 to 6 are cleared.
		if (null_cnt > mctx->max_elem_len) {
			memset(sctx->sifted_states, 0, sizeof(RegexState *) * size_t(str_idx));
			break;
		}
		re_node_set_empty(&cur_dest);
		--str_idx;
		// An empty log slot leaves cur_dest empty, and the update below then stores null.
		if (mctx->state_log[str_idx]) {
			err = build_sifted_states(mctx, sctx, str_idx, &cur_dest);
			if (err)
				break;
		}
		err = update_cur_sifted_state(mctx, sctx, str_idx, &cur_dest);
	}
	re_node_set_free(&cur_dest);
	return err;
}

// sift_count keeps growing across calls and so caps the total number of passes, while
// recursion_depth caps how deeply back references nest. Going over either is reported as
// REG_ESPACE, just like running out of memory.
int sift_states_backward(RegexMatchContext *mctx, RegexSiftContext *sctx)
{
	if (++mctx->sift_count > RE_MAX_SIFTS || ++mctx->recursion_depth > RE_MAX_MATCH_RECURSION) {
		--mctx->recursion_depth;
		return REG_ESPACE;
	}
	int err = sift_states_backward_1(mctx, sctx);
	--mctx->recursion_depth;
	return err;
}

static int sift_states_bkref(RegexMatchContext *mctx, RegexSiftContext *sctx, int32_t str_idx,
                             const RegexNodeSet *candidates)
{
	RegexProgram *p = mctx->program;
	int err = REG_NOERROR;
	int32_t first_idx = search_cur_bkref_entry(mctx, str_idx);
	if (first_idx == -1)
		return REG_NOERROR;
	RegexSiftContext local;
	local.sifted_states = nullptr;
	for (int32_t ni = 0; ni < candidates->count && !err; ++ni) {
		int32_t node = candidates->elements[ni];
		// The current sift started from this very node and position, so going through it again
		// would only restart the same work.
		if (node == sctx->last_node && str_idx == sctx->last_str_idx)
			continue;
		if (p->node_table[node].type != RT_BACKREF)
			continue;
		for (int32_t k = first_idx;; ++k) {
			const RegexBackrefEntry ent = mctx->backref_cache[k];
			if (ent.node == node) {
				// A span 2 to 4 used at 6 leads to next_node at position 8; an empty span stays at
				// 6 and takes the epsilon destination instead.
				int32_t len = ent.subexp_to - ent.subexp_from;
				int32_t to_idx = str_idx + len;
				int32_t dst_node = len ? p->next_node[node] : p->epsilon_dests[node].elements[0];
				/* an entry that already limits this sift adds nothing: sifting
				   again under it would only repeat (or cycle through) this sift */
				bool skip = to_idx > sctx->last_str_idx || !sctx->sifted_states[to_idx] ||
				            !state_node_contains(sctx->sifted_states[to_idx], dst_node) ||
				            re_node_set_contains(&sctx->limits, k);
				if (!skip) {
					// Only the equality of the two sides is tested, so it does not matter which
					// end is passed as the destination.
					skip = check_dst_limits(mctx, &sctx->limits, node, str_idx, dst_node, to_idx) != 0;
					if (mctx->failed) {
						err = REG_ESPACE;
						break;
					}
				}
				if (!skip) {
					if (!local.sifted_states) {
						// The struct copy shares the limits storage with sctx, so local gets a
						// copy of its own. If that fails, a null sifted_states keeps the cleanup
						// at the end from freeing the set that sctx owns.
						local = *sctx;
						err = re_node_set_init_copy(&local.limits, &sctx->limits);
						if (err) {
							local.sifted_states = nullptr;
							break;
						}
					}
					local.last_node = node;
					local.last_str_idx = str_idx;
					if (re_node_set_insert(&local.limits, k) < 0) {
						err = REG_ESPACE;
						break;
					}
					// The nested sift overwrites slots 0 to str_idx of the shared array. The slot
					// at str_idx is put back afterwards because the outer sift has already
					// finished it; the lower ones are rewritten as that sift moves on.
					RegexState *cur_state = local.sifted_states[str_idx];
					err = sift_states_backward(mctx, &local);
					if (err)
						break;
					if (sctx->limited_states) {
						// Merging has to come before the restore, while slot str_idx still holds
						// the nested result.
						err = merge_state_array(p, sctx->limited_states, local.sifted_states, str_idx + 1);
						if (err)
							break;
					}
					local.sifted_states[str_idx] = cur_state;
					// k was not an inherited limit, since the skip test ruled that out, so
					// removing it leaves exactly the outer limits for the next entry.
					node_set_remove(&local.limits, k);
				}
			}
			if (!mctx->backref_cache[k].more)
				break;
		}
	}
	if (local.sifted_states)
		re_node_set_free(&local.limits);
	return err;
}

} // namespace vesk
