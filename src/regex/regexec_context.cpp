// Per-search records of the matcher: the back-reference cache, the group
// openings seen with their closings, and the sift context.
#include "regex/regex_internal.h"

namespace vesk {

// Sets up, fills and tears down the growable arrays that one search works on. match_ctx_init must
// run first; with n at zero it leaves both array pointers as they were, and the first add then
// grows from capacity 0 to 2. Cache entries are plain values, while a sub-top is a heap block that
// owns its lasts and its path. match_ctx_clean releases those blocks but keeps both arrays for
// reuse, and match_ctx_free drops the arrays too.
int match_ctx_init(RegexMatchContext *mctx, int eflags, int32_t n)
{
	mctx->eflags = eflags;
	mctx->match_last = -1;
	if (n > 0) {
		mctx->backref_cache = static_cast<RegexBackrefEntry *>(malloc(size_t(n) * sizeof(RegexBackrefEntry)));
		mctx->sub_tops = static_cast<RegexSubTop **>(malloc(size_t(n) * sizeof(RegexSubTop *)));
		if (!mctx->backref_cache || !mctx->sub_tops)
			return REG_ESPACE;
	}
	mctx->cache_count = 0;
	mctx->cache_capacity = n;
	mctx->sub_top_count = 0;
	mctx->sub_top_capacity = n;
	mctx->max_elem_len = 1;
	return REG_NOERROR;
}

void match_ctx_clean(RegexMatchContext *mctx)
{
	for (int32_t st = 0; st < mctx->sub_top_count; ++st) {
		RegexSubTop *top = mctx->sub_tops[st];
		for (int32_t sl = 0; sl < top->last_count; ++sl) {
			RegexSubLast *last = top->lasts[sl];
			free(last->path.states);
			free(last);
		}
		free(top->lasts);
		if (top->path) {
			free(top->path->states);
			free(top->path);
		}
		free(top);
	}
	mctx->sub_top_count = 0;
	mctx->cache_count = 0;
}

void match_ctx_free(RegexMatchContext *mctx)
{
	match_ctx_clean(mctx);
	free(mctx->sub_tops);
	free(mctx->backref_cache);
	mctx->sub_tops = nullptr;
	mctx->backref_cache = nullptr;
}

// Entries must arrive in non-decreasing str_idx order: search_cur_bkref_entry bisects on it, and
// entries of one position have to be neighbours for the more chain.
int match_ctx_add_entry(RegexMatchContext *mctx, int32_t node, int32_t str_idx, int32_t from, int32_t to)
{
	if (mctx->cache_count >= mctx->cache_capacity) {
		int64_t cap = int64_t(mctx->cache_capacity) * 2;
		if (cap == 0)
			cap = 2;
		if (cap > INT32_MAX / 2)
			return REG_ESPACE;
		RegexBackrefEntry *e =
		    static_cast<RegexBackrefEntry *>(realloc(mctx->backref_cache, size_t(cap) * sizeof(RegexBackrefEntry)));
		if (!e)
			return REG_ESPACE;
		mctx->backref_cache = e;
		memset(e + mctx->cache_count, 0, size_t(cap - mctx->cache_count) * sizeof(RegexBackrefEntry));
		mctx->cache_capacity = int32_t(cap);
	}
	RegexBackrefEntry *c = mctx->backref_cache;
	// Flags the previous entry as having a sibling at the same position, so a reader starts at the
	// first one and walks on until more is 0.
	if (mctx->cache_count > 0 && c[mctx->cache_count - 1].str_idx == str_idx)
		c[mctx->cache_count - 1].more = 1;
	RegexBackrefEntry &e = c[mctx->cache_count++];
	e.node = node;
	e.str_idx = str_idx;
	e.subexp_from = from;
	e.subexp_to = to;
	// An empty span consumes nothing, so at first every group counts as reachable through it; a
	// span with text starts with no bits set.
	e.reachable_groups = from == to ? ~uint64_t(0) : 0;
	e.more = 0;
	if (mctx->max_elem_len < to - from)
		mctx->max_elem_len = to - from;
	return REG_NOERROR;
}

// Lower-bound search giving the first entry at str_idx, or -1. With positions 2, 5, 5, 9 and a
// search for 5, right shrinks to 2 and then 1, left rises to 1, and index 1 is returned.
int32_t search_cur_bkref_entry(const RegexMatchContext *mctx, int32_t str_idx)
{
	int32_t left = 0, right = mctx->cache_count;
	while (left < right) {
		int32_t mid = (left + right) / 2;
		if (mctx->backref_cache[mid].str_idx < str_idx)
			left = mid + 1;
		else
			right = mid;
	}
	if (left < mctx->cache_count && mctx->backref_cache[left].str_idx == str_idx)
		return left;
	return -1;
}

int match_ctx_add_subtop(RegexMatchContext *mctx, int32_t node, int32_t str_idx)
{
	if (mctx->sub_top_count == mctx->sub_top_capacity) {
		int64_t cap = int64_t(mctx->sub_top_capacity) * 2;
		if (cap == 0)
			cap = 2;
		if (cap > INT32_MAX / 2)
			return REG_ESPACE;
		RegexSubTop **a = static_cast<RegexSubTop **>(realloc(mctx->sub_tops, size_t(cap) * sizeof(RegexSubTop *)));
		if (!a)
			return REG_ESPACE;
		mctx->sub_tops = a;
		mctx->sub_top_capacity = int32_t(cap);
	}
	// Zeroed memory leaves lasts, path and the counts empty, which match_ctx_clean relies on when
	// it frees a top that got no closings.
	RegexSubTop *top = static_cast<RegexSubTop *>(calloc(1, sizeof(RegexSubTop)));
	if (!top)
		return REG_ESPACE;
	top->node = node;
	top->str_idx = str_idx;
	mctx->sub_tops[mctx->sub_top_count++] = top;
	return REG_NOERROR;
}

// The new record belongs to top and is freed by match_ctx_clean; nullptr means no memory or too
// many entries. Capacity runs 0, 1, 3, 7.
RegexSubLast *match_ctx_add_sublast(RegexSubTop *top, int32_t node, int32_t str_idx)
{
	if (top->last_count == top->last_capacity) {
		int64_t cap = int64_t(top->last_capacity) * 2 + 1;
		if (cap > INT32_MAX / 2)
			return nullptr;
		RegexSubLast **a = static_cast<RegexSubLast **>(realloc(top->lasts, size_t(cap) * sizeof(RegexSubLast *)));
		if (!a)
			return nullptr;
		top->lasts = a;
		top->last_capacity = int32_t(cap);
	}
	RegexSubLast *last = static_cast<RegexSubLast *>(calloc(1, sizeof(RegexSubLast)));
	if (!last)
		return nullptr;
	last->node = node;
	last->str_idx = str_idx;
	top->lasts[top->last_count++] = last;
	return last;
}

// Both arrays are borrowed, not copied. limited may be null, in which case sift_states_bkref
// merges nothing.
void sift_ctx_init(RegexSiftContext *sctx, RegexState **sifted, RegexState **limited, int32_t last_node,
                   int32_t last_str_idx)
{
	sctx->sifted_states = sifted;
	sctx->limited_states = limited;
	sctx->last_node = last_node;
	sctx->last_str_idx = last_str_idx;
	memset(&sctx->limits, 0, sizeof sctx->limits);
}

} // namespace vesk
