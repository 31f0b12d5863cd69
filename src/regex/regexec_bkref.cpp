// Forward transitions that do not fit a byte-wise DFA: multibyte elements
// and back references write states ahead into the state log; the log is
// merged with what the transition tables give.
#include "regex/regex_internal.h"

namespace vesk {

// Carries a match across steps that one byte of table lookup cannot cover, by writing destination
// states into mctx->state_log at later positions. transit_state takes the single-byte step, and
// merge_state_with_log joins its result with what the log already holds at the cursor. Back
// references go through get_subexp, which pairs recorded group openings with closings, compares
// the text and confirms each pairing by replaying the program in check_arrival. That replay
// installs a path's own log and cursor in the shared context, so code running below it reads and
// writes the path's log, not the main one.
static int get_subexp(RegexMatchContext *mctx, int32_t bkref_node, int32_t bkref_str_idx);
static int check_arrival(RegexMatchContext *mctx, RegexStatePath *path, int32_t top_node, int32_t top_str,
                         int32_t last_node, int32_t last_str, int type);

// Tries each multibyte-capable node of pstate at the cursor and merges its successors into the log
// at the position where the element ends. The cursor itself does not move; the byte-wise step
// still follows in transit_state.
static int transit_state_mb(RegexMatchContext *mctx, RegexState *pstate)
{
	RegexProgram *p = mctx->program;
	int err = REG_NOERROR;
	for (int32_t i = 0; i < pstate->nodes.count; ++i) {
		int32_t cur = pstate->nodes.elements[i];
		const RegexToken &t = p->node_table[cur];
		if (!(t.bits & TK_ACCEPTS_MB))
			continue;
		if (t.constraint) {
			unsigned ctx = re_string_context_at(&mctx->input, mctx->input.cursor, mctx->eflags);
			if (next_context_fails(t.constraint, ctx))
				continue;
		}
		int32_t naccepted = check_node_accept_bytes(p, cur, &mctx->input, mctx->input.cursor);
		if (naccepted == 0)
			continue;
		int32_t dest_idx = mctx->input.cursor + naccepted;
		// Keeps the longest element seen so far; check_arrival sizes its logs by it and
		// check_arrival_1 uses it to decide when to give up.
		if (mctx->max_elem_len < naccepted)
			mctx->max_elem_len = naccepted;
		// Must come before the log is read or written at dest_idx, which can lie beyond the part
		// used so far. With the cursor at 4 and a 3-byte element, the slot is 7.
		err = clean_state_log_if_needed(mctx, dest_idx);
		if (err)
			return err;
		const RegexNodeSet *new_nodes = &p->closures[p->next_node[cur]];
		RegexState *dest_state = mctx->state_log[dest_idx];
		RegexNodeSet dest_nodes;
		// With an empty slot, dest_nodes is a shallow copy that borrows the closure's storage from
		// the program. Only the union built in the other branch is owned here, hence the
		// conditional free below.
		if (!dest_state)
			dest_nodes = *new_nodes;
		else {
			err = re_node_set_init_union(&dest_nodes, dest_state->entrance_nodes, new_nodes);
			if (err)
				return err;
		}
		// The context of a state comes from the character just before it, here the last byte of
		// the element.
		unsigned ctx = re_string_context_at(&mctx->input, dest_idx - 1, mctx->eflags);
		mctx->state_log[dest_idx] = re_acquire_state_context(&err, p, &dest_nodes, ctx);
		if (dest_state)
			re_node_set_free(&dest_nodes);
		// A null state alone is not a failure; err has to be set as well. The same test follows
		// the other state lookups in this code.
		if (!mctx->state_log[dest_idx] && err)
			return err;
	}
	return REG_NOERROR;
}

RegexState *transit_state(int *err, RegexMatchContext *mctx, RegexState *state)
{
	// Runs before the byte is fetched, because transit_state_mb measures elements from the current
	// cursor.
	if (state->flags & ST_ACCEPTS_MB) {
		*err = transit_state_mb(mctx, state);
		if (*err)
			return nullptr;
	}
	unsigned char ch = re_string_fetch_byte(&mctx->input);
	// Tables are built on first use: when the state has neither kind, build_trtable runs and the
	// loop looks again. A null entry in a table means no transition, and leaves *err alone.
	for (;;) {
		if (state->transitions)
			return state->transitions[ch];
		if (state->word_transitions) {
			// This table has two halves of 256 entries, the upper one for a word context. For byte
			// 97 the entry is 353 in a word context and 97 otherwise.
			unsigned ctx = re_string_context_at(&mctx->input, mctx->input.cursor - 1, mctx->eflags);
			return (ctx & CTX_WORD) ? state->word_transitions[ch + 256] : state->word_transitions[ch];
		}
		if (!build_trtable(mctx->program, state)) {
			*err = REG_ESPACE;
			return nullptr;
		}
	}
}

// Settles the state at the cursor from two sources: the byte-wise result in next_state, which may
// be null, and states written ahead by longer elements or back references. The log slot and the
// return value end up the same.
RegexState *merge_state_with_log(int *err, RegexMatchContext *mctx, RegexState *next_state)
{
	RegexProgram *p = mctx->program;
	int32_t cur_idx = mctx->input.cursor;
	// Beyond state_log_top nothing has been written ahead, so the slot is simply filled and the
	// top raised.
	if (cur_idx > mctx->state_log_top) {
		mctx->state_log[cur_idx] = next_state;
		mctx->state_log_top = cur_idx;
	} else if (!mctx->state_log[cur_idx])
		mctx->state_log[cur_idx] = next_state;
	else {
		RegexState *pstate = mctx->state_log[cur_idx];
		const RegexNodeSet *log_nodes = pstate->entrance_nodes;
		RegexNodeSet next_nodes;
		bool owned = false;
		// When the byte-wise step died, the nodes written ahead are used alone. They are borrowed
		// from pstate, so owned stays false and they are not freed.
		if (next_state) {
			*err = re_node_set_init_union(&next_nodes, next_state->entrance_nodes, log_nodes);
			if (*err)
				return nullptr;
			owned = true;
		} else
			next_nodes = *log_nodes;
		unsigned ctx = re_string_context_at(&mctx->input, cur_idx - 1, mctx->eflags);
		next_state = mctx->state_log[cur_idx] = re_acquire_state_context(err, p, &next_nodes, ctx);
		if (owned)
			re_node_set_free(&next_nodes);
	}
	// Group openings are recorded before back references are followed, since get_subexp searches
	// only the recorded ones.
	if (p->backref_count && next_state) {
		*err = check_subexp_matching_top(mctx, &next_state->nodes, cur_idx);
		if (*err)
			return nullptr;
		if (next_state->flags & ST_HAS_BACKREF) {
			*err = transit_state_bkref(mctx, &next_state->nodes);
			if (*err)
				return nullptr;
			// A back reference that matched empty text writes into this very slot, so the state
			// has to be read again.
			next_state = mctx->state_log[cur_idx];
		}
	}
	return next_state;
}

// Moves the cursor forward to the next position with a logged state and merges there, repeating
// while the merge yields null without an error. With the cursor at 3, the top at 6 and slots 4 and
// 5 empty, it stops at 6. Passing the top returns null with *err unchanged.
RegexState *find_recover_state(int *err, RegexMatchContext *mctx)
{
	RegexState *cur_state;
	do {
		int32_t max = mctx->state_log_top;
		int32_t cur = mctx->input.cursor;
		do {
			if (++cur > max)
				return nullptr;
			mctx->input.cursor++;
		} while (!mctx->state_log[cur]);
		cur_state = merge_state_with_log(err, mctx, nullptr);
	} while (*err == REG_NOERROR && !cur_state);
	return cur_state;
}

// Records each opening of a group that some back reference names, together with its position, as a
// starting point for get_subexp.
int check_subexp_matching_top(RegexMatchContext *mctx, const RegexNodeSet *set, int32_t str_idx)
{
	const RegexProgram *p = mctx->program;
	for (int32_t i = 0; i < set->count; ++i) {
		int32_t node = set->elements[i];
		const RegexToken &t = p->node_table[node];
		// backref_groups is a 64-bit mask and a shift by 64 or more is undefined, so the index is
		// tested first.
		if (t.type == RT_GROUP_OPEN && t.opr.idx < 64 && (p->backref_groups & (uint64_t(1) << t.opr.idx))) {
			int err = match_ctx_add_subtop(mctx, node, str_idx);
			if (err)
				return err;
		}
	}
	return REG_NOERROR;
}

// For each back reference in nodes, finds the texts it can match at the cursor and merges the
// successors into the log where each text ends.
static int transit_state_bkref_1(RegexMatchContext *mctx, const RegexNodeSet *nodes)
{
	RegexProgram *p = mctx->program;
	int err;
	int32_t cur_str_idx = mctx->input.cursor;
	for (int32_t i = 0; i < nodes->count; ++i) {
		int32_t node_idx = nodes->elements[i];
		const RegexToken &node = p->node_table[node_idx];
		if (node.type != RT_BACKREF)
			continue;
		if (node.constraint) {
			unsigned ctx = re_string_context_at(&mctx->input, cur_str_idx, mctx->eflags);
			if (next_context_fails(node.constraint, ctx))
				continue;
		}
		// Remembers where new cache entries will start. If get_subexp finds this reference already
		// resolved at this position it adds nothing, and the loop below does not follow the old
		// entries again.
		int32_t bkc_idx = mctx->cache_count;
		err = get_subexp(mctx, node_idx, cur_str_idx);
		if (err)
			return err;
		for (; bkc_idx < mctx->cache_count; ++bkc_idx) {
			const RegexBackrefEntry *ent = &mctx->backref_cache[bkc_idx];
			// Nested calls can append entries for other nodes or positions while this loop runs,
			// so each entry is checked.
			if (ent->node != node_idx || ent->str_idx != cur_str_idx)
				continue;
			int32_t subexp_len = ent->subexp_to - ent->subexp_from;
			// An empty match consumes nothing and leaves through the epsilon edge; a non-empty one
			// continues at the node's ordinary successor.
			const RegexNodeSet *new_dest_nodes = subexp_len == 0 ? &p->closures[p->epsilon_dests[node_idx].elements[0]]
			                                                     : &p->closures[p->next_node[node_idx]];
			int32_t dest_str_idx = cur_str_idx + subexp_len;
			unsigned ctx = re_string_context_at(&mctx->input, dest_str_idx - 1, mctx->eflags);
			RegexState *dest_state = mctx->state_log[dest_str_idx];
			// Taken before the slot is rewritten, because for an empty match the destination is
			// the current slot and growth can only be seen by comparing counts.
			int32_t prev_count = mctx->state_log[cur_str_idx] ? mctx->state_log[cur_str_idx]->nodes.count : 0;
			if (!dest_state) {
				mctx->state_log[dest_str_idx] = re_acquire_state_context(&err, p, new_dest_nodes, ctx);
				if (!mctx->state_log[dest_str_idx] && err)
					return err;
			} else {
				RegexNodeSet dest_nodes;
				err = re_node_set_init_union(&dest_nodes, dest_state->entrance_nodes, new_dest_nodes);
				if (err) {
					re_node_set_free(&dest_nodes);
					return err;
				}
				mctx->state_log[dest_str_idx] = re_acquire_state_context(&err, p, &dest_nodes, ctx);
				re_node_set_free(&dest_nodes);
				if (!mctx->state_log[dest_str_idx] && err)
					return err;
			}
			// An empty match that brought new nodes into the current position may have brought
			// openings or further back references. They must be handled now, as the cursor will
			// not come back here.
			if (subexp_len == 0 && mctx->state_log[cur_str_idx] &&
			    mctx->state_log[cur_str_idx]->nodes.count > prev_count) {
				err = check_subexp_matching_top(mctx, new_dest_nodes, cur_str_idx);
				if (err)
					return err;
				err = transit_state_bkref(mctx, new_dest_nodes);
				if (err)
					return err;
			}
		}
	}
	return REG_NOERROR;
}

// Wraps transit_state_bkref_1 with a depth limit, since empty matches make the two call each
// other. The counter is restored on every return, and going too deep is reported as REG_ESPACE.
int transit_state_bkref(RegexMatchContext *mctx, const RegexNodeSet *nodes)
{
	if (++mctx->recursion_depth > RE_MAX_MATCH_RECURSION) {
		--mctx->recursion_depth;
		return REG_ESPACE;
	}
	int err = transit_state_bkref_1(mctx, nodes);
	--mctx->recursion_depth;
	return err;
}

// Returns the first node in the set that opens or closes the given group, as type selects, or -1.
static int32_t find_subexp_node(const RegexProgram *p, const RegexNodeSet *nodes, int32_t subexp_idx, int type)
{
	for (int32_t i = 0; i < nodes->count; ++i) {
		int32_t n = nodes->elements[i];
		const RegexToken &t = p->node_table[n];
		if (t.type == type && t.opr.idx == subexp_idx)
			return n;
	}
	return -1;
}

// Checks that the program can get from this closing to the back reference, then caches the
// pairing. REG_NOMATCH means only that this pairing fails, and callers go on to the next one.
static int get_subexp_sub(RegexMatchContext *mctx, const RegexSubTop *top, RegexSubLast *last, int32_t bkref_node,
                          int32_t bkref_str)
{
	int err = check_arrival(mctx, &last->path, last->node, last->str_idx, bkref_node, bkref_str, RT_GROUP_OPEN);
	if (err)
		return err;
	err = match_ctx_add_entry(mctx, bkref_node, bkref_str, top->str_idx, last->str_idx);
	if (err)
		return err;
	// Makes the log reach the end of the referenced text. For a group over 0 to 2 and a reference
	// at 3, that is 3 + 2 - 0 = 5.
	return clean_state_log_if_needed(mctx, bkref_str + last->str_idx - top->str_idx);
}

// Finds every earlier capture that the back reference can repeat at bkref_str_idx and caches each
// one. For (a*)b\1 on "aabaa" with the reference at 3, the opening at 0 pairs with the closing at
// 2: bytes 3 and 4 equal bytes 0 and 1, and the entry covers 0 to 2.
static int get_subexp(RegexMatchContext *mctx, int32_t bkref_node, int32_t bkref_str_idx)
{
	RegexProgram *p = mctx->program;
	int32_t cache_idx = search_cur_bkref_entry(mctx, bkref_str_idx);
	if (cache_idx != -1) {
		// Entries for one position sit next to each other, linked by the more flag. One for this
		// node means the search was already done here.
		for (int32_t k = cache_idx;; ++k) {
			if (mctx->backref_cache[k].node == bkref_node)
				return REG_NOERROR;
			if (!mctx->backref_cache[k].more)
				break;
		}
	}
	int32_t subexp_num = p->node_table[bkref_node].opr.idx;
	for (int32_t st = 0; st < mctx->sub_top_count; ++st) {
		int err;
		RegexSubTop *top = mctx->sub_tops[st];
		if (p->node_table[top->node].opr.idx != subexp_num)
			continue;
		int32_t sl_str = top->str_idx;
		int32_t bkref_str_off = bkref_str_idx;
		int32_t sl;
		// First retries closings found by earlier calls. Text is compared piece by piece: with
		// closings at 2 and 5 after an opening at 0, the second compares only bytes 2 to 4.
		for (sl = 0; sl < top->last_count; ++sl) {
			RegexSubLast *last = top->lasts[sl];
			int32_t diff = last->str_idx - sl_str;
			if (diff > 0) {
				if (bkref_str_off + diff > mctx->input.valid_length) {
					if (bkref_str_off + diff > mctx->input.length)
						break;
					err = clean_state_log_if_needed(mctx, bkref_str_off + diff);
					if (err)
						return err;
				}
				const unsigned char *buf = mctx->input.bytes;
				// Later closings extend this same text, so one mismatch rules them out too.
				if (memcmp(buf + bkref_str_off, buf + sl_str, size_t(diff)) != 0)
					break;
			}
			bkref_str_off += diff;
			sl_str += diff;
			err = get_subexp_sub(mctx, top, last, bkref_node, bkref_str_idx);
			if (err == REG_NOMATCH)
				continue;
			if (err)
				return err;
		}
		// Stopping early means the text differs or runs past the input, so no longer capture from
		// this opening can fit either.
		if (sl < top->last_count)
			continue;
		// The position of the last known closing has been scanned already; the search for new ones
		// starts just after it.
		if (sl > 0)
			++sl_str;
		// Extends the candidate capture one byte at a time, up to the reference's own position,
		// comparing each added byte before looking for closings there.
		for (; sl_str <= bkref_str_idx; ++sl_str) {
			int32_t sl_str_off = sl_str - top->str_idx;
			if (sl_str_off > 0) {
				if (bkref_str_off >= mctx->input.valid_length) {
					if (bkref_str_off >= mctx->input.length)
						break;
					err = extend_buffers(mctx, bkref_str_off + 1);
					if (err)
						return err;
				}
				// Read only after extend_buffers, which may have moved the buffer.
				const unsigned char *buf = mctx->input.bytes;
				if (buf[bkref_str_off++] != buf[sl_str - 1])
					break;
			}
			if (!mctx->state_log[sl_str])
				continue;
			/* every closing of the group here, not only the first: a repeated
			   group has several, and only some may pair with this opening */
			const RegexNodeSet *nodes = &mctx->state_log[sl_str]->nodes;
			for (int32_t k = 0; k < nodes->count; ++k) {
				int32_t cls_node = nodes->elements[k];
				const RegexToken &ct = p->node_table[cls_node];
				if (ct.type != RT_GROUP_CLOSE || ct.opr.idx != subexp_num)
					continue;
				// One path is shared by all closings tried from this opening. Zeroed memory gives
				// it no capacity and next_idx 0, which makes check_arrival begin at the opening.
				if (!top->path) {
					top->path = static_cast<RegexStatePath *>(calloc(1, sizeof(RegexStatePath)));
					if (!top->path)
						return REG_ESPACE;
				}
				err = check_arrival(mctx, top->path, top->node, top->str_idx, cls_node, sl_str, RT_GROUP_CLOSE);
				if (err == REG_NOMATCH)
					continue;
				if (err)
					return err;
				RegexSubLast *last = match_ctx_add_sublast(top, cls_node, sl_str);
				if (!last)
					return REG_ESPACE;
				err = get_subexp_sub(mctx, top, last, bkref_node, bkref_str_idx);
				if (err == REG_NOMATCH)
					continue;
				if (err)
					return err;
				/* the state log may have moved: read the set again */
				nodes = &mctx->state_log[sl_str]->nodes;
			}
		}
	}
	return REG_NOERROR;
}

/* ---- arrival checks ---- */

static int check_arrival_expand_ecl_sub(const RegexProgram *p, RegexNodeSet *dst, int32_t target, int32_t ex_subexp,
                                        int type, int depth)
{
	// Adds what target reaches over epsilon edges without passing the named group's boundary. A
	// closing is added but not followed; an opening is left out altogether, so a path after the
	// capture cannot enter the group again.
	if (depth > RE_MAX_RECURSION)
		return REG_ESPACE;
	// Stopping at nodes already in dst also ends the walk on epsilon cycles.
	for (int32_t cur = target; !re_node_set_contains(dst, cur);) {
		const RegexToken &t = p->node_table[cur];
		if (t.type == type && t.opr.idx == ex_subexp) {
			if (type == RT_GROUP_CLOSE && re_node_set_insert(dst, cur) < 0)
				return REG_ESPACE;
			break;
		}
		if (re_node_set_insert(dst, cur) < 0)
			return REG_ESPACE;
		if (p->epsilon_dests[cur].count == 0)
			break;
		// Only the second branch of a fork recurses and the first continues in the loop, so depth
		// grows with forks, not with the length of the chain.
		if (p->epsilon_dests[cur].count == 2) {
			int err = check_arrival_expand_ecl_sub(p, dst, p->epsilon_dests[cur].elements[1], ex_subexp, type,
			                                       depth + 1);
			if (err)
				return err;
		}
		cur = p->epsilon_dests[cur].elements[0];
	}
	return REG_NOERROR;
}

// Replaces cur_nodes by its epsilon closure, cut at the boundary of group ex_subexp. On failure
// cur_nodes is untouched and still belongs to the caller.
static int check_arrival_expand_ecl(const RegexProgram *p, RegexNodeSet *cur_nodes, int32_t ex_subexp, int type)
{
	RegexNodeSet new_nodes;
	int err = re_node_set_alloc(&new_nodes, cur_nodes->count);
	if (err)
		return err;
	for (int32_t i = 0; i < cur_nodes->count; ++i) {
		int32_t cur = cur_nodes->elements[i];
		const RegexNodeSet *ecl = &p->closures[cur];
		// A closure without the boundary node can be merged whole from the precomputed set; only
		// the others need the careful walk.
		if (find_subexp_node(p, ecl, ex_subexp, type) == -1)
			err = re_node_set_merge(&new_nodes, ecl);
		else
			err = check_arrival_expand_ecl_sub(p, &new_nodes, cur, ex_subexp, type, 0);
		if (err) {
			re_node_set_free(&new_nodes);
			return err;
		}
	}
	re_node_set_free(cur_nodes);
	*cur_nodes = new_nodes;
	return REG_NOERROR;
}

// Applies the back reference matches cached at cur_str to the replay. Empty ones add their
// successors to cur_nodes, longer ones write the successor into the log where the text ends.
static int expand_bkref_cache(RegexMatchContext *mctx, RegexNodeSet *cur_nodes, int32_t cur_str, int32_t subexp_num,
                              int type)
{
	RegexProgram *p = mctx->program;
	int err;
	int32_t start = search_cur_bkref_entry(mctx, cur_str);
	if (start == -1)
		return REG_NOERROR;
restart:
	for (int32_t k = start;; ++k) {
		const RegexBackrefEntry ent = mctx->backref_cache[k];
		if (re_node_set_contains(cur_nodes, ent.node)) {
			int32_t to_idx = cur_str + ent.subexp_to - ent.subexp_from;
			if (to_idx == cur_str) {
				int32_t next = p->epsilon_dests[ent.node].elements[0];
				if (!re_node_set_contains(cur_nodes, next)) {
					RegexNodeSet new_dests;
					err = re_node_set_init_1(&new_dests, next);
					if (err)
						return err;
					err = check_arrival_expand_ecl(p, &new_dests, subexp_num, type);
					if (!err)
						err = re_node_set_merge(cur_nodes, &new_dests);
					re_node_set_free(&new_dests);
					if (err)
						return err;
					// The added nodes may include a back reference whose entry was passed already,
					// so the entries are scanned again from the start.
					goto restart;
				}
			} else {
				int32_t next = p->next_node[ent.node];
				RegexNodeSet union_set;
				RegexState *st = mctx->state_log[to_idx];
				if (st && re_node_set_contains(&st->nodes, next)) {
					/* already there */
				} else {
					if (st) {
						err = re_node_set_init_copy(&union_set, &st->nodes);
						if (!err && re_node_set_insert(&union_set, next) < 0)
							err = REG_ESPACE;
					} else
						err = re_node_set_init_1(&union_set, next);
					if (err) {
						re_node_set_free(&union_set);
						return err;
					}
					mctx->state_log[to_idx] = re_acquire_state(&err, p, &union_set);
					re_node_set_free(&union_set);
					if (!mctx->state_log[to_idx] && err)
						return err;
				}
			}
		}
		if (!ent.more)
			break;
	}
	return REG_NOERROR;
}

static int check_arrival_add_next_nodes(RegexMatchContext *mctx, int32_t str_idx, const RegexNodeSet *cur_nodes,
                                        RegexNodeSet *next_nodes)
{
	RegexProgram *p = mctx->program;
	int err = REG_NOERROR;
	RegexNodeSet union_set;
	memset(&union_set, 0, sizeof union_set);
	for (int32_t i = 0; i < cur_nodes->count; ++i) {
		int32_t naccepted = 0;
		int32_t cur = cur_nodes->elements[i];
		if (p->node_table[cur].bits & TK_ACCEPTS_MB) {
			naccepted = check_node_accept_bytes(p, cur, &mctx->input, str_idx);
			// A longer element ends beyond the next position, so its successor joins whatever the
			// log holds there: 3 bytes from position 4 go to slot 7.
			if (naccepted > 1) {
				int32_t next_node = p->next_node[cur];
				int32_t next_idx = str_idx + naccepted;
				RegexState *dest = mctx->state_log[next_idx];
				re_node_set_empty(&union_set);
				if (dest) {
					err = re_node_set_merge(&union_set, &dest->nodes);
					if (err)
						break;
				}
				if (re_node_set_insert(&union_set, next_node) < 0) {
					err = REG_ESPACE;
					break;
				}
				mctx->state_log[next_idx] = re_acquire_state(&err, p, &union_set);
				if (!mctx->state_log[next_idx] && err)
					break;
			}
		}
		if (naccepted || check_node_accept(mctx, &p->node_table[cur], str_idx)) {
			if (re_node_set_insert(next_nodes, p->next_node[cur]) < 0) {
				err = REG_ESPACE;
				break;
			}
		}
	}
	re_node_set_free(&union_set);
	return err;
}

// Replays the program from top_node at top_str, position by position, and reports whether
// last_node is in the state at last_str. It works on the log and cursor that check_arrival has put
// in place.
static int check_arrival_1(RegexMatchContext *mctx, RegexStatePath *path, int32_t top_node, int32_t top_str,
                           int32_t last_node, int32_t last_str, int type)
{
	RegexProgram *p = mctx->program;
	int err = REG_NOERROR;
	int32_t subexp_num = p->node_table[top_node].opr.idx;
	int32_t str_idx = mctx->input.cursor;
	RegexState *cur_state = nullptr;
	RegexNodeSet next_nodes;
	memset(&next_nodes, 0, sizeof next_nodes);

	unsigned ctx = re_string_context_at(&mctx->input, str_idx - 1, mctx->eflags);
	// A fresh start expands from top_node. A resumed one takes the state stored in the path and,
	// if it has back references, expands it again, because the cache may have gained entries
	// since.
	if (str_idx == top_str) {
		err = re_node_set_init_1(&next_nodes, top_node);
		if (err)
			return err;
		err = check_arrival_expand_ecl(p, &next_nodes, subexp_num, type);
		if (err) {
			re_node_set_free(&next_nodes);
			return err;
		}
	} else {
		cur_state = mctx->state_log[str_idx];
		if (cur_state && (cur_state->flags & ST_HAS_BACKREF)) {
			err = re_node_set_init_copy(&next_nodes, &cur_state->nodes);
			if (err)
				return err;
		}
	}
	if (str_idx == top_str || (cur_state && (cur_state->flags & ST_HAS_BACKREF))) {
		if (next_nodes.count) {
			err = expand_bkref_cache(mctx, &next_nodes, str_idx, subexp_num, type);
			if (err) {
				re_node_set_free(&next_nodes);
				return err;
			}
		}
		cur_state = re_acquire_state_context(&err, p, &next_nodes, ctx);
		if (!cur_state && err) {
			re_node_set_free(&next_nodes);
			return err;
		}
		mctx->state_log[str_idx] = cur_state;
	}

	// Ends early after more than max_elem_len positions in a row without a state; with a value of
	// 2, at the third.
	for (int32_t null_cnt = 0; str_idx < last_str && null_cnt <= mctx->max_elem_len;) {
		re_node_set_empty(&next_nodes);
		// Nodes written ahead to this position must be joined with those stepping into it, or the
		// assignment below would lose them.
		if (mctx->state_log[str_idx + 1]) {
			err = re_node_set_merge(&next_nodes, &mctx->state_log[str_idx + 1]->nodes);
			if (err)
				break;
		}
		if (cur_state) {
			err = check_arrival_add_next_nodes(mctx, str_idx, &cur_state->consuming_nodes, &next_nodes);
			if (err)
				break;
		}
		++str_idx;
		if (next_nodes.count) {
			err = check_arrival_expand_ecl(p, &next_nodes, subexp_num, type);
			if (err)
				break;
			err = expand_bkref_cache(mctx, &next_nodes, str_idx, subexp_num, type);
			if (err)
				break;
		}
		ctx = re_string_context_at(&mctx->input, str_idx - 1, mctx->eflags);
		cur_state = re_acquire_state_context(&err, p, &next_nodes, ctx);
		if (!cur_state && err)
			break;
		mctx->state_log[str_idx] = cur_state;
		null_cnt = cur_state ? 0 : null_cnt + 1;
	}
	re_node_set_free(&next_nodes);
	if (err)
		return err;
	// Stored for a mismatch as well as a match, so the next call on this path resumes here instead
	// of replaying from the top.
	path->next_idx = str_idx;
	const RegexState *last = mctx->state_log[last_str];
	if (last && re_node_set_contains(&last->nodes, last_node))
		return REG_NOERROR;
	return REG_NOMATCH;
}

// Runs check_arrival_1 on the path's own log, growing it first if needed. The main log and cursor
// are put back whatever the result.
static int check_arrival(RegexMatchContext *mctx, RegexStatePath *path, int32_t top_node, int32_t top_str,
                         int32_t last_node, int32_t last_str, int type)
{
	/* room for the longest element written ahead of the last position */
	int32_t reach = MAX(MAX(mctx->max_elem_len, mctx->program->mb_max), int32_t(6));
	// Computed in 64 bits so that the sum cannot overflow. With last_str 10 and no element longer
	// than 4, reach is 6 and need is 17.
	int64_t need = int64_t(last_str) + reach + 1;
	if (path->capacity < need) {
		// Adding the old capacity keeps repeated growth rare: from 17 slots with a need of 27 it
		// goes to 44.
		int64_t cap = int64_t(path->capacity) + need;
		if (cap > INT32_MAX / 2)
			return REG_ESPACE;
		RegexState **a = static_cast<RegexState **>(realloc(path->states, size_t(cap) * sizeof(RegexState *)));
		if (!a)
			return REG_ESPACE;
		// realloc leaves the new slots undefined, and the replay takes a non-null slot for a
		// state.
		memset(a + path->capacity, 0, size_t(cap - path->capacity) * sizeof(RegexState *));
		path->states = a;
		path->capacity = int32_t(cap);
	}
	// A next_idx of 0 marks a path with no stored progress, which starts at top_str.
	int32_t str_idx = path->next_idx ? path->next_idx : top_str;
	RegexState **backup_log = mctx->state_log;
	int32_t backup_cur = mctx->input.cursor;
	mctx->state_log = path->states;
	mctx->input.cursor = str_idx;
	int err = check_arrival_1(mctx, path, top_node, top_str, last_node, last_str, type);
	mctx->state_log = backup_log;
	mctx->input.cursor = backup_cur;
	return err;
}

} // namespace vesk
