// Lazily built transition tables of the matcher's DFA, the per-node
// acceptance tests, and the growth of the subject's buffers.
#include "regex/regex_internal.h"

namespace vesk {

// Fills, on demand, the table that maps a DFA state and the next byte to the following state, and
// tests nodes one at a time against the input. build_trtable has group_nodes_into_DFAstates split
// the state's nodes into disjoint byte sets, held here as parallel arrays where nodes[i] may
// consume the bytes in bytes[i], then turns each group's successors into a destination state.
// drop_transition_tables undoes this for the whole program. check_node_accept covers nodes that
// take one byte, check_node_accept_bytes those that may take several, and extend_buffers enlarges
// the input and the state log together.
struct TransGroups {
	RegexNodeSet nodes[256];
	RegexByteSet bytes[256];
};

// Returns the number of groups, 0 when no node can consume a byte, or -1 when memory runs out,
// with the node sets already freed.
static int32_t group_nodes_into_DFAstates(const RegexProgram *p, const RegexState *state, TransGroups *g)
{
	const RegexNodeSet *cur = &state->nodes;
	int32_t ndests = 0;
	RegexByteSet accepts;
	for (int32_t i = 0; i < cur->count; ++i) {
		const RegexToken *node = &p->node_table[cur->elements[i]];
		int type = node->type;
		unsigned constraint = node->constraint;
		bitset_empty(&accepts);
		if (type == RT_CHAR)
			bitset_set(&accepts, node->opr.c);
		else if (type == RT_BYTE_SET)
			bitset_merge(&accepts, node->opr.sbcset);
		else if (type == RT_ANY || type == RT_UTF8_ANY) {
			if (type == RT_UTF8_ANY)
				bitset_merge(&accepts, &utf8_sb_map);
			else if (p->mb_max > 1)
				bitset_merge(&accepts, p->single_byte_chars);
			else
				bitset_set_all(&accepts);
			if (!(p->syntax & RE_DOT_NEWLINE))
				bitset_clear(&accepts, '\n');
			if (p->syntax & RE_DOT_NOT_NULL)
				bitset_clear(&accepts, '\0');
		} else
			continue;

		if (constraint) {
			/* without an anchoring newline only the text end satisfies "$" */
			if ((constraint & C_NEXT_NEWLINE) && p->table_newline_anchor != 1)
				continue;
			// The constraint concerns the byte about to be consumed, so the set shrinks to the
			// newline alone, or the node drops out if it did not accept one.
			if (constraint & C_NEXT_NEWLINE) {
				bool nl = bitset_contains(&accepts, '\n');
				bitset_empty(&accepts);
				if (!nl)
					continue;
				bitset_set(&accepts, '\n');
			}
			if (constraint & C_NEXT_BUF_END)
				continue;
			if (constraint & C_NEXT_WORD) {
				if (type == RT_CHAR && !(node->bits & TK_WORD_CHAR))
					continue;
				uint64_t any = 0;
				for (int j = 0; j < 4; ++j) {
					uint64_t m = p->word_chars.w[j];
					// In a multibyte locale a byte that is no character by itself says nothing
					// about word membership, so it stays in the set rather than being filtered
					// out.
					if (p->mb_max > 1)
						m |= ~p->single_byte_chars->w[j];
					any |= (accepts.w[j] &= m);
				}
				if (!any)
					continue;
			}
			if (constraint & C_NEXT_NOT_WORD) {
				if (type == RT_CHAR && (node->bits & TK_WORD_CHAR))
					continue;
				uint64_t any = 0;
				for (int j = 0; j < 4; ++j) {
					uint64_t m = p->word_chars.w[j];
					if (p->mb_max > 1)
						m &= p->single_byte_chars->w[j];
					any |= (accepts.w[j] &= ~m);
				}
				if (!any)
					continue;
			}
		}

		int32_t j;
		for (j = 0; j < ndests; ++j) {
			if (type == RT_CHAR && !bitset_contains(&g->bytes[j], node->opr.c))
				continue;
			RegexByteSet intersec, remains;
			uint64_t has_intersec = 0, not_subset = 0, not_consumed = 0;
			for (int k = 0; k < 4; ++k)
				has_intersec |= intersec.w[k] = accepts.w[k] & g->bytes[j].w[k];
			if (!has_intersec)
				continue;
			// Split the overlap. If group j is {a,b} and the node accepts {b,c}, intersec is {b},
			// remains {a} and accepts shrinks to {c}. Group j becomes {b} with the new node added,
			// {a} becomes a new group with the old nodes, and {c} goes on to the later groups.
			for (int k = 0; k < 4; ++k) {
				not_subset |= remains.w[k] = ~accepts.w[k] & g->bytes[j].w[k];
				not_consumed |= accepts.w[k] = accepts.w[k] & ~g->bytes[j].w[k];
			}
			if (not_subset) {
				g->bytes[ndests] = remains;
				g->bytes[j] = intersec;
				// Copied before the current node is inserted into group j, so the split-off bytes
				// keep the old node list.
				if (re_node_set_init_copy(&g->nodes[ndests], &g->nodes[j]) != REG_NOERROR)
					goto error;
				// Counted once its node set exists, so the error path frees initialized sets and
				// no others.
				++ndests;
			}
			if (re_node_set_insert(&g->nodes[j], cur->elements[i]) < 0)
				goto error;
			if (!not_consumed)
				break;
		}
		if (j == ndests) {
			g->bytes[ndests] = accepts;
			if (re_node_set_init_1(&g->nodes[ndests], cur->elements[i]) != REG_NOERROR)
				goto error;
			++ndests;
		}
	}
	return ndests;

error:
	for (int32_t j = 0; j < ndests; ++j)
		re_node_set_free(&g->nodes[j]);
	return -1;
}

int build_trtable(RegexProgram *p, RegexState *state)
{
	// Both pointers are overwritten without being freed, so the state must hold no tables on
	// entry.
	state->transitions = nullptr;
	state->word_transitions = nullptr;
	TransGroups *g = static_cast<TransGroups *>(malloc(sizeof(TransGroups)));
	if (!g)
		return 0;
	int32_t ndests = group_nodes_into_DFAstates(p, state, g);
	if (ndests <= 0) {
		free(g);
		if (ndests == 0) {
			state->transitions = static_cast<RegexState **>(calloc(256, sizeof(RegexState *)));
			return state->transitions != nullptr;
		}
		return 0;
	}

	RegexState *dest[256], *dest_word[256], *dest_nl[256];
	bool need_word = false;
	bool ok = false;
	RegexByteSet acceptable;
	bitset_empty(&acceptable);
	RegexNodeSet follows;
	if (re_node_set_alloc(&follows, ndests + 1) != REG_NOERROR)
		goto out;

	for (int32_t i = 0; i < ndests; ++i) {
		int err = REG_NOERROR;
		re_node_set_empty(&follows);
		for (int32_t j = 0; j < g->nodes[i].count; ++j) {
			int32_t next = p->next_node[g->nodes[i].elements[j]];
			if (next != -1 && re_node_set_merge(&follows, &p->closures[next]) != REG_NOERROR)
				goto out;
		}
		// A null state with err clear is no failure: it means there is no successor, and the table
		// entry stays null.
		dest[i] = re_acquire_state_context(&err, p, &follows, 0);
		if (!dest[i] && err)
			goto out;
		// The successor differs with the context left by the consumed byte, so variants for a word
		// character and for a newline are acquired too.
		if (dest[i] && (dest[i]->flags & ST_HAS_CONSTRAINT)) {
			dest_word[i] = re_acquire_state_context(&err, p, &follows, CTX_WORD);
			if (!dest_word[i] && err)
				goto out;
			// In a single-byte locale each byte is known to be a word character or not, so one
			// variant per byte is enough; with multibyte characters both have to be kept.
			if (dest[i] != dest_word[i] && p->mb_max > 1)
				need_word = true;
			dest_nl[i] = re_acquire_state_context(&err, p, &follows, CTX_NEWLINE);
			if (!dest_nl[i] && err)
				goto out;
		} else {
			dest_word[i] = dest[i];
			dest_nl[i] = dest[i];
		}
		bitset_merge(&acceptable, &g->bytes[i]);
	}

	{
		RegexState **table;
		if (!need_word) {
			table = static_cast<RegexState **>(calloc(256, sizeof(RegexState *)));
			if (!table)
				goto out;
			for (int ch = 0; ch < 256; ch++) {
				if (!bitset_contains(&acceptable, unsigned(ch)))
					continue;
				int32_t j = 0;
				// Ends without a bound check because acceptable is the union of the groups' bytes,
				// so some group holds ch.
				while (!bitset_contains(&g->bytes[j], unsigned(ch)))
					++j;
				table[ch] = bitset_contains(&p->word_chars, unsigned(ch)) ? dest_word[j] : dest[j];
			}
		} else {
			table = static_cast<RegexState **>(calloc(512, sizeof(RegexState *)));
			if (!table)
				goto out;
			for (int ch = 0; ch < 256; ch++) {
				if (!bitset_contains(&acceptable, unsigned(ch)))
					continue;
				int32_t j = 0;
				while (!bitset_contains(&g->bytes[j], unsigned(ch)))
					++j;
				table[ch] = dest[j];
				// The lower 256 entries serve a non-word context and the upper 256 a word context;
				// the same byte is looked up at ch or ch + 256.
				table[ch + 256] = dest_word[j];
			}
		}
		if (p->table_newline_anchor == 1 && bitset_contains(&acceptable, '\n'))
			for (int32_t j = 0; j < ndests; ++j)
				if (bitset_contains(&g->bytes[j], '\n')) {
					table[unsigned('\n')] = dest_nl[j];
					if (need_word)
						table[unsigned('\n') + 256] = dest_nl[j];
					break;
				}
		if (need_word)
			state->word_transitions = table;
		else
			state->transitions = table;
		ok = true;
	}

out:
	re_node_set_free(&follows);
	for (int32_t i = 0; i < ndests; ++i)
		re_node_set_free(&g->nodes[i]);
	free(g);
	return ok ? 1 : 0;
}

void drop_transition_tables(RegexProgram *p)
{
	for (uint64_t i = 0; i <= p->state_hash_mask; ++i) {
		RegexStateBucket *b = &p->state_buckets[i];
		for (int32_t j = 0; j < b->count; ++j) {
			free(b->array[j]->transitions);
			free(b->array[j]->word_transitions);
			// Cleared so that a freed table cannot be followed or freed again and can be built
			// anew.
			b->array[j]->transitions = nullptr;
			b->array[j]->word_transitions = nullptr;
		}
	}
}

int check_node_accept(const RegexMatchContext *mctx, const RegexToken *node, int32_t idx)
{
	unsigned char ch = re_string_byte_at(&mctx->input, idx);
	RegexSyntax syntax = mctx->program->syntax;
	switch (node->type) {
	case RT_CHAR:
		if (node->opr.c != ch)
			return 0;
		break;
	case RT_BYTE_SET:
		if (!bitset_contains(node->opr.sbcset, ch))
			return 0;
		break;
	case RT_UTF8_ANY:
		if (ch >= 0x80)
			return 0;
		[[fallthrough]];
	case RT_ANY:
		if ((ch == '\n' && !(syntax & RE_DOT_NEWLINE)) || (ch == '\0' && (syntax & RE_DOT_NOT_NULL)))
			return 0;
		break;
	default:
		return 0;
	}
	if (node->constraint) {
		unsigned ctx = re_string_context_at(&mctx->input, idx, mctx->eflags);
		if (next_context_fails(node->constraint, ctx))
			return 0;
	}
	return 1;
}

/* bytes of the well-formed UTF-8 character at s, or 0 */
static int32_t utf8_sequence_length(const unsigned char *s, int32_t avail)
{
	unsigned char c = s[0];
	int32_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
	if (n == 0 || n > avail)
		return 0;
	// The second byte's range is narrower after some leads: E0 and F0 exclude overlong forms, ED
	// excludes surrogates and F4 stops at U+10FFFF.
	unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
	unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
	if (s[1] < lo || s[1] > hi)
		return 0;
	for (int32_t i = 2; i < n; ++i)
		if (s[i] < 0x80 || s[i] > 0xBF)
			return 0;
	return n;
}

int check_node_accept_bytes(const RegexProgram *p, int32_t node_idx, const RegexInput *in, int32_t idx)
{
	const RegexToken *node = &p->node_table[node_idx];
	int32_t char_len, elem_len;

	if (node->type == RT_UTF8_ANY) {
		/* a well-formed sequence, or else a byte >= 0x80 that is no piece
		   of a character as a character of its own (bytes below 0x80 go
		   through the byte tables) */
		const unsigned char *at = in->raw + in->raw_start + idx;
		if (*at < 0x80)
			return 0;
		int32_t n = utf8_sequence_length(at, in->length - idx);
		if (n > 0)
			return n;
		if (*at <= 0xBF) {
			/* a continuation byte: inside a character when a lead byte
			   before it starts a well-formed sequence that covers it */
			for (int32_t k = 1; k <= 3 && in->raw_start + idx - k >= 0; k++) {
				unsigned char b = at[-k];
				if (b >= 0x80 && b <= 0xBF)
					continue;
				// For E2 82 AC with idx on AC, k = 1 finds the continuation byte 82 and k = 2
				// finds E2, whose length 3 exceeds 2, so the byte lies inside a character and is
				// refused.
				if (utf8_sequence_length(at - k, in->raw_length - in->raw_start - idx + k) > k)
					return 0;
				break;
			}
		}
		return 1;
	}

	char_len = re_string_char_size_at(in, idx);
	if (node->type == RT_ANY) {
		if (char_len == 1 && idx < in->valid_length && is_raw_byte_wide(uint32_t(re_string_wchar_at(in, idx))))
			return 1;
		if (char_len <= 1)
			return 0;
		unsigned char c = re_string_byte_at(in, idx);
		if ((!(p->syntax & RE_DOT_NEWLINE) && c == '\n') || ((p->syntax & RE_DOT_NOT_NULL) && c == '\0'))
			return 0;
		return char_len;
	}

	elem_len = re_string_elem_size_at(in, idx);
	wint_t w = btowc(re_string_byte_at(in, idx));
	if (!(((elem_len > 1 || char_len > 1) && char_len != 0) || w == WEOF || w >= 256))
		return 0;
	if (node->type != RT_CHARSET)
		return 0;

	const RegexCharset *cs = node->opr.mbcset;
	int32_t match_len = 0;
	wint_t wc = 0;
	if (cs->wide_char_count || cs->class_count || cs->range_count)
		wc = re_string_wchar_at(in, idx);
	for (int32_t i = 0; i < cs->wide_char_count; ++i)
		if (wc == wint_t(cs->wide_chars[i])) {
			match_len = char_len;
			goto done;
		}
	for (int32_t i = 0; i < cs->class_count; ++i)
		if (iswctype(wc, cs->classes[i])) {
			match_len = char_len;
			goto done;
		}
	for (int32_t i = 0; i < cs->range_count; ++i)
		if (wint_t(cs->range_starts[i]) <= wc && wc <= wint_t(cs->range_ends[i])) {
			match_len = char_len;
			goto done;
		}
done:
	if (!cs->non_match)
		return match_len;
	if (match_len > 0)
		return 0;
	return elem_len > char_len ? elem_len : char_len;
}

int extend_buffers(RegexMatchContext *mctx, int32_t min_len)
{
	RegexInput *in = &mctx->input;
	if (in->buffer_length > 0x7FFFFFE)
		return REG_ESPACE;
	// With a buffer of 100, a text of 150 and min_len 101, want is 150: doubling is capped by the
	// text length, and min_len wins if it is larger.
	int32_t want = MAX(min_len, MIN(in->length, in->buffer_length * 2));
	/* the working length grows as upper-casing lengthens characters: when
	   the buffer is already as long as the text says, make room for one
	   more character so that the conversion can go on */
	if (want <= in->buffer_length && in->valid_length < in->length)
		want = in->buffer_length + MAX(in->mb_max, int32_t(8));
	int err = re_string_realloc_buffers(in, want);
	if (err)
		return err;
	if (mctx->state_log) {
		// One entry more than the buffer, for the position after its last byte. The result goes to
		// a separate pointer so the old log stays owned by mctx if realloc fails.
		RegexState **a =
		    static_cast<RegexState **>(realloc(mctx->state_log, (size_t(in->buffer_length) + 1) * sizeof(RegexState *)));
		if (!a)
			return REG_ESPACE;
		mctx->state_log = a;
	}
	// The enlarged part still has to be converted in the same mode as the rest; of the converters,
	// the wide upper-casing one can report an error.
	if (in->case_fold) {
		if (in->mb_max > 1)
			return build_wcs_upper_buffer(in);
		build_upper_buffer(in);
	} else if (in->mb_max > 1)
		build_wcs_buffer(in);
	else if (in->translate)
		re_string_translate_buffer(in);
	return REG_NOERROR;
}

} // namespace vesk
