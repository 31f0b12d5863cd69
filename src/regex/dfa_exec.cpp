// DFA execution and lifecycle: compile a pattern into a matcher, run the
// lazily built automaton over a text, release the matcher.
#include "regex/dfa_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesk {
namespace dfa_impl {

static void release(DfaMatcher *d)
{
	std::free(d->byte_sets);
	std::free(d->tokens);
	if (d->states != nullptr) {
		for (state_num i = 0; i < d->state_count; i++) {
			std::free(d->states[i].positions.items);
			std::free(d->states[i].mb_positions.items);
		}
		std::free(d->states);
	}
	if (d->follow_sets != nullptr) {
		for (size_t i = 0; i < d->token_count; i++)
			std::free(d->follow_sets[i].items);
		std::free(d->follow_sets);
	}
	if (d->transition_block != nullptr) {
		for (state_num i = 0; i < d->table_slots; i++) {
			std::free(d->transitions[i]);
			std::free(d->accepting_transitions[i]);
		}
	}
	std::free(d->transition_block);
	std::free(d->accepting_transitions);
	std::free(d->newline_targets);
	std::free(d->dead_states);
	std::free(d->eol_accepts);
	std::free(d->prefix);
	if (d->skip_exits != nullptr)
		for (state_num i = 0; i < d->table_slots; i++)
			std::free(d->skip_exits[i]);
	std::free(d->skip_exits);
	std::free(d->skip_kind);
	std::free(d->accept_contexts);
	std::free(d->state_hash);
	for (DfaMustNode *m = d->must_list, *next; m != nullptr; m = next) {
		next = m->next;
		std::free(m->text);
		std::free(m);
	}
	bool unsupported = d->unsupported || d->over_budget;
	std::memset(d, 0, sizeof *d);
	d->unsupported = unsupported;
}

} // namespace dfa_impl

namespace dfa_impl {

/* Whether every match must end at the text's end and has a bounded length
   in bytes, with no anchor or word test beyond that end: then a match, if
   any, lies within the text's last tail_max bytes. Read from the postfix
   tokens. */
static void set_tail_bound(DfaMatcher *d)
{
	struct Item {
		long max;	/* longest match in bytes, -1 unbounded */
		bool at_end;	/* every match ends with the end anchor */
	};
	d->tail_only = false;
	if (!d->line_anchored || d->token_count == 0)
		return;
	Item *st = static_cast<Item *>(xnmalloc(d->token_count, sizeof(Item)));
	size_t sp = 0;
	bool ok = true;
	for (size_t i = 0; i < d->token_count && ok; i++) {
		DfaToken t = d->tokens[i];
		if ((t >= 0 && t < 256) || t >= TOK_SET) {
			st[sp++] = Item{ 1, false };
		} else if (t == TOK_EMPTY || t == TOK_END) {
			st[sp++] = Item{ 0, false };
		} else if (t == TOK_LINE_END) {
			st[sp++] = Item{ 0, true };
		} else if (t == TOK_CONCAT || t == TOK_OR) {
			if (sp < 2) {
				ok = false;
				break;
			}
			Item b = st[--sp], a = st[sp - 1];
			Item r;
			if (t == TOK_CONCAT) {
				r.max = a.max < 0 || b.max < 0 ? -1 : a.max + b.max;
				r.at_end = b.at_end || (a.at_end && b.max == 0);
			} else {
				r.max = a.max < 0 || b.max < 0 ? -1 : std::max(a.max, b.max);
				r.at_end = a.at_end && b.at_end;
			}
			st[sp - 1] = r;
		} else if (t == TOK_OPTIONAL || t == TOK_STAR || t == TOK_PLUS) {
			if (sp < 1) {
				ok = false;
				break;
			}
			Item &a = st[sp - 1];
			a.at_end = t == TOK_PLUS && a.at_end;
			if (t != TOK_OPTIONAL)
				a.max = -1;
		} else
			ok = false;	/* a line start, a word test, a back reference */
	}
	if (ok && sp == 1 && st[0].at_end && st[0].max >= 0 && st[0].max < 4096) {
		d->tail_only = true;
		d->tail_max = (size_t) st[0].max;
	}
	std::free(st);
}

} // namespace dfa_impl

DfaMatcher *dfaalloc()
{
	DfaMatcher *d = static_cast<DfaMatcher *>(xmalloc(sizeof(DfaMatcher)));
	std::memset(d, 0, sizeof *d);
	return d;
}

namespace dfa_impl {

static void dfainit(DfaMatcher *d)
{
	std::memset(d, 0, sizeof *d);
	d->byte_set_capacity = 1;
	d->byte_sets = static_cast<CharClass *>(xmalloc(sizeof(CharClass)));
	d->token_capacity = 1;
	d->tokens = static_cast<DfaToken *>(xmalloc(sizeof(DfaToken)));
	d->char_max_bytes = (unsigned) MB_CUR_MAX;
}

} // namespace dfa_impl

void dfacomp(const char *s, size_t len, DfaMatcher *d, int searching)
{
	dfainit(d);
	dfa_setup_locale();
	if (locale_multibyte && !locale_utf8) {
		/* other multibyte encodings are left to the full matcher */
		release(d);
		d->unsupported = true;
		return;
	}
	/* upper-casing in UTF-8 reaches beyond ASCII (a long s folds to s) */
	if (fold_active && locale_multibyte)
		d->mb_sensitive = true;
	dfaparse(s, len, d);
	if (d->unsupported || d->over_budget) {
		release(d);
		d->unsupported = true;
		return;
	}
	dfamust(d);
	/* UTF-8 patterns were parsed into bytes: the automaton runs byte by byte */
	d->char_max_bytes = 1;
	dfaanalyze(d, searching);
	if (d->over_budget) {
		release(d);
		d->unsupported = true;
		return;
	}
	set_tail_bound(d);
	d->first_byte = -2;
	/* every initial position wants a line start before it */
	const DfaPositionSet &s0 = d->states[0].positions;
	d->start_anchored = s0.count > 0;
	for (size_t i = 0; i < s0.count; i++)
		if (s0.items[i].constraint & 0x333)
			d->start_anchored = false;
}


bool dfa_supported(const DfaMatcher *d) { return d != nullptr && !d->unsupported; }

bool dfa_has_contexts(const DfaMatcher *d) { return d->has_constraints; }

const char *dfa_match_floor(const DfaMatcher *d) { return d->match_floor; }


void dfafree(DfaMatcher *d)
{
	if (d != nullptr)
		release(d);
}

namespace dfa_impl {

/* The first place in [p, end) where the bytes a and b follow each other
   (the byte at end, the sentinel, may be the b), or end. */
static const unsigned char *next_pair(const unsigned char *p, const unsigned char *end, unsigned char a,
				      unsigned char b)
{
#ifdef __SSE2__
	const __m128i va = _mm_set1_epi8((char) a), vb = _mm_set1_epi8((char) b);
	for (; end - p >= 16; p += 16) {
		__m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
		__m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
		int m = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(y, vb)));
		if (m != 0)
			return p + __builtin_ctz((unsigned) m);
	}
#endif
	for (;;) {
		const void *q = std::memchr(p, a, (size_t) (end - p));
		if (q == nullptr)
			return end;
		p = static_cast<const unsigned char *>(q);
		if (p[1] == b)
			return p;
		p++;
	}
}

/* Whether the n bytes at m (n >= 2) occur in the len bytes at s. A record's
   short text is read sixteen windows at a time, those whose first and last
   bytes fit compared, where memmem's set-up would cost more than the
   search; a long one goes to memmem, linear in every case. */
static bool has_must(const unsigned char *s, size_t len, const unsigned char *m, size_t n)
{
	if (len > 256)
		return memmem(s, len, m, n) != nullptr;
	size_t i = 0;
#ifdef __SSE2__
	if (len >= n - 1 + 16) {
		const __m128i f = _mm_set1_epi8((char) m[0]), l = _mm_set1_epi8((char) m[n - 1]);
		/* the last block may overlap the one before */
		size_t last_block = len - (n - 1) - 16;
		for (;;) {
			size_t b = i < last_block ? i : last_block;
			__m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + b));
			__m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + b + n - 1));
			unsigned mask = (unsigned) _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, f), _mm_cmpeq_epi8(y, l)));
			for (; mask != 0; mask &= mask - 1)
				if (std::memcmp(s + b + __builtin_ctz(mask) + 1, m + 1, n - 2) == 0)
					return true;
			if (b == last_block)
				return false;
			i += 16;
		}
	}
#endif
	for (; i + n <= len; i++)
		if (s[i] == m[0] && s[i + n - 1] == m[n - 1] && std::memcmp(s + i + 1, m + 1, n - 2) == 0)
			return true;
	return false;
}

/* Looks for state 0's pair filter in the tables built so far: ready once
   the states its few exits lead to have tables (the matcher builds them
   as it meets them); given up when a set would be too big, or after a
   number of looks. */
static void prepare_pairs(DfaMatcher *d)
{
	if (d->has_constraints || !d->searching || d->prefix_len >= 2 || ++d->pair_tries > 64) {
		d->pair_state = -1;
		return;
	}
	const state_num *t0 = d->transitions[0];
	if (t0 == nullptr || d->skip_kind[0] == SKIP_NONE) {
		d->pair_state = -1;
		return;
	}
	unsigned char first[3], second[4];
	int nf = 0, ns = 0;
	second[ns++] = eolbyte;
	for (int b = 0; b < 256; b++) {
		if (b == eolbyte || t0[b] == 0)
			continue;
		state_num sb = t0[b];
		if (nf == 3 || sb < 0 || sb >= d->table_slots || d->accepting_transitions[sb] != nullptr
		    || d->dead_states[sb]) {
			d->pair_state = -1;
			return;
		}
		const state_num *tb = d->transitions[sb];
		if (tb == nullptr)
			return;	/* not met yet: look again later */
		first[nf++] = (unsigned char) b;
		for (int c = 0; c < 256; c++) {
			if (tb[c] == 0)
				continue;
			bool known = false;
			for (int i = 0; i < ns && !known; i++)
				known = second[i] == c;
			if (known)
				continue;
			if (ns == 4) {
				d->pair_state = -1;
				return;
			}
			second[ns++] = (unsigned char) c;
		}
	}
	if (nf == 0) {
		d->pair_state = -1;
		return;
	}
	for (int i = 0; i < 3; i++)
		std::memset(d->pair_vectors[i], first[i < nf ? i : 0], 16);
	for (int i = 0; i < 4; i++)
		std::memset(d->pair_vectors[3 + i], second[i < ns ? i : 0], 16);
	std::memset(d->pair_vectors[7], eolbyte, 16);
	d->pair_state = 1;
}

/* The first place in [p, end) that state 0's pair filter lets through,
   or the last bytes, fewer than seventeen, left to the byte-by-byte scan
   (the byte at end, the sentinel, is read as the second of a pair). */
static const unsigned char *next_pair_of(const unsigned char *p, const unsigned char *end, const DfaMatcher *d)
{
#ifdef __SSE2__
	const __m128i *v = reinterpret_cast<const __m128i *>(d->pair_vectors);
	const __m128i f0 = _mm_loadu_si128(v), f1 = _mm_loadu_si128(v + 1), f2 = _mm_loadu_si128(v + 2),
		      s0 = _mm_loadu_si128(v + 3), s1 = _mm_loadu_si128(v + 4), s2 = _mm_loadu_si128(v + 5),
		      s3 = _mm_loadu_si128(v + 6), nl = _mm_loadu_si128(v + 7);
	for (; end - p >= 16; p += 16) {
		__m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
		__m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
		__m128i a = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, f0), _mm_cmpeq_epi8(x, f1)), _mm_cmpeq_epi8(x, f2));
		__m128i b = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(y, s0), _mm_cmpeq_epi8(y, s1)),
					 _mm_or_si128(_mm_cmpeq_epi8(y, s2), _mm_cmpeq_epi8(y, s3)));
		unsigned m = (unsigned) _mm_movemask_epi8(_mm_or_si128(_mm_and_si128(a, b), _mm_cmpeq_epi8(x, nl)));
		if (m != 0)
			return p + __builtin_ctz(m);
	}
#else
	(void) end;
	(void) d;
#endif
	return p;
}

static bool has_high_byte(const unsigned char *p, size_t n)
{
	size_t i = 0;
	for (; i + 8 <= n; i += 8) {
		uint64_t w;
		std::memcpy(&w, p + i, 8);
		if (w & 0x8080808080808080ull)
			return true;
	}
	for (; i < n; i++)
		if (p[i] & 0x80)
			return true;
	return false;
}

} // namespace dfa_impl

char *dfaexec(DfaMatcher *d, const char *begin, char *end, int how, size_t *count, int *backref)
{
	size_t len = (size_t) (end - begin);
	if (d->unsupported || d->exhausted) {
		/* no automaton: only the full matcher can tell */
		if (backref != nullptr)
			*backref = 1;
		return end;
	}
	if (d->table_slots == 0)
		build_state_zero(d);
	/* a match can only be among the last bytes: the search starts there */
	if (d->tail_only && count == nullptr && len > d->tail_max) {
		begin = end - d->tail_max;
		len = d->tail_max;
	}
	/* The automaton knows only bytes: where the full matcher would read
	   characters differently (bytes >= 0x80 in UTF-8), it decides. */
	if (d->mb_sensitive && (how & DFA_ASCII_TEXT) == 0 && has_high_byte(reinterpret_cast<const unsigned char *>(begin), len)) {
		if (backref != nullptr)
			*backref = 1;
		return end;
	}
	/* A text without the must string has no match. A short one is left to
	   the skipping of state 0, which finds it as fast, and an anchored
	   pattern is decided by its first bytes. */
	if (d->must != nullptr && !d->start_anchored && (d->must_len > 2 || d->skip_kind[0] == SKIP_NONE)) {
		if (len < d->must_len)
			return nullptr;
		if (d->must_len == 1 ? std::memchr(begin, d->must[0], len) == nullptr
				     : !has_must(reinterpret_cast<const unsigned char *>(begin), len,
						 reinterpret_cast<const unsigned char *>(d->must), d->must_len))
			return nullptr;
	}

	/* The automaton takes a newline for a line end; the full matcher
	   anchors only at the ends of the text. */
	if (d->line_anchored && std::memchr(begin, eolbyte, len) != nullptr) {
		if (backref != nullptr)
			*backref = 1;
		return end;
	}

	const unsigned char *p = reinterpret_cast<const unsigned char *>(begin);
	const unsigned char *uend = reinterpret_cast<unsigned char *>(end);
	const unsigned char saved = *uend;
	*end = (char) eolbyte;
	state_num s = 0, s1 = 0;
	state_num **trans = d->transitions;

	const bool prefix_skip = d->prefix_len >= 2 && !d->has_constraints && d->searching && count == nullptr;
	if (d->pair_state == 0)
		prepare_pairs(d);
	const bool pair_skip = d->pair_state > 0 && count == nullptr;
	const bool floors = d->fresh_start && !d->has_constraints && d->searching;
	d->match_floor = begin;
	for (;;) {
		state_num *t;
		if (d->skip_any) {
			while ((t = trans[s]) != nullptr) {
				const int k = d->skip_kind[s];
				if (k != SKIP_NONE) {
					if (s == 0 && prefix_skip) {
						/* nothing is under way: a match starts at the next prefix */
						p = next_pair(p, uend, (unsigned char) d->prefix[0],
							      (unsigned char) d->prefix[1]);
					} else if (s == 0 && pair_skip) {
						/* past the places that leave the automaton in state 0 */
						p = next_pair_of(p, uend, d);
						const bool *ex = d->skip_exits[0];
						while (!ex[*p])
							p++;
					} else if (k >= 0 && count == nullptr) {
						const void *q = std::memchr(p, k, (size_t) (uend - p));
						p = q != nullptr ? static_cast<const unsigned char *>(q) : uend;
					} else {
						const bool *ex = d->skip_exits[s];
						while (!ex[*p])
							p++;
					}
					/* still in state 0 here: nothing under way */
					if (s == 0 && floors)
						d->match_floor = reinterpret_cast<const char *>(p);
				}
				s1 = s;
				s = t[*p++];
			}
		} else {
			while ((t = trans[s]) != nullptr) {
				s1 = t[*p++];
				if ((t = trans[s1]) == nullptr) {
					state_num tmp = s;
					s = s1;
					s1 = tmp;
					break;
				}
				s = t[*p++];
			}
		}

		if (s < 0 && s1 >= 0 && d->eol_accepts[s1] && p[-1] == eolbyte) {
			/* the end of the text, reached in a state that accepts there;
			   a line-anchored pattern's text has no other newline */
			if (backref != nullptr)
				*backref = d->states[s1].has_backref;
			*end = (char) saved;
			return const_cast<char *>(reinterpret_cast<const char *>(p - 1));
		}

		if (s >= 0 && p <= uend && d->accepting_transitions[s] != nullptr) {
			if (d->accept_contexts[s] & sbit[*p]) {
				if (backref != nullptr)
					*backref = d->states[s].has_backref;
				*end = (char) saved;
				return const_cast<char *>(reinterpret_cast<const char *>(p));
			}
			s1 = s;
			s = d->accepting_transitions[s][*p++];
			continue;
		}

		if (p <= uend && p > reinterpret_cast<const unsigned char *>(begin) && p[-1] == eolbyte
		    && count != nullptr)
			++*count;

		if (p > uend) {
			*end = (char) saved;
			return nullptr;
		}

		if (s >= 0) {
			if (d->dead_states[s]) {
				*end = (char) saved;
				return nullptr;
			}
			build_state(s, d);
			trans = d->transitions;
			if (d->state_count > MAX_STATES || d->state_positions > MAX_STATE_POSITIONS) {
				d->exhausted = true;
				*end = (char) saved;
				if (backref != nullptr)
					*backref = 1;
				return end;
			}
			continue;
		}

		if (p > reinterpret_cast<const unsigned char *>(begin) && p[-1] == eolbyte && (how & DFA_ALLOW_NL) != 0) {
			s = d->newline_targets[s1];
			if (s < 0)
				s = 0;
		} else
			s = 0;
	}
}

namespace dfa_impl {

/* The anchored automaton run from state s at p, the match begun at begin:
   the length of the longest match, -1 none, -2 cannot tell (see
   dfa_leftmost). s has taken one byte, so it has not accepted yet. */
static long longest_from(DfaMatcher *d, state_num s, const unsigned char *p, const unsigned char *begin,
			 const unsigned char *end, bool stop_high, long *budget)
{
	long last = -1, left = *budget;
	for (;;) {
		const state_num *t = d->transitions[s];
		if (t == nullptr) {
			t = d->accepting_transitions[s];
			if (t == nullptr) {
				if (d->dead_states[s])
					break;
				build_state(s, d);
				if (d->state_count > MAX_STATES || d->state_positions > MAX_STATE_POSITIONS) {
					d->exhausted = true;
					return -2;
				}
				continue;
			}
			/* no contexts: an accepting state accepts whatever follows */
			if (d->states[s].has_backref)
				return -2;
			last = (long) (p - begin);
			left = LONG_MAX;	/* the rest is this match's own length */
		}
		if (p == end)
			break;
		const unsigned char c = *p;
		if (stop_high && c >= 0x80)
			return -2;
		const state_num next = c == eolbyte ? d->newline_targets[s] : t[c];
		if (next < 0)
			break;
		s = next;
		p++;
		if (--left < 0)
			return -2;
	}
	if (last < 0)
		*budget = left;
	return last;
}

/* The bytes a match can begin with (lead[0]; lead[1] adds those >= 0x80)
   and the one byte every match begins with (first_byte, -1 when none is),
   found once state 0 has its table; state numbers stay when tables are
   thrown away, so they stay true. */
static void find_leads(DfaMatcher *d, const state_num *t0)
{
	int only = -1, count = 0;
	for (int b = 0; b < 256; b++) {
		state_num s = b == eolbyte ? d->newline_targets[0] : t0[b];
		bool lead = s >= 0;
		d->lead[0][b] = lead;
		d->lead[1][b] = lead || b >= 0x80;
		if (lead) {
			count++;
			only = b;
		}
	}
	d->first_byte = count == 1 ? only : -1;
	d->lead_count = 0;
	if (count == 2 || count == 3) {
		int k = 0;
		for (int b = 0; b < 256; b++)
			if (d->lead[0][b])
				std::memset(d->lead_vectors[k++], b, 16);
		while (k < 3) {
			std::memcpy(d->lead_vectors[k], d->lead_vectors[0], 16);
			k++;
		}
		d->lead_count = count;
	}
}

/* The first place in [p, lim) holding one of the two or three bytes of
   lead_vectors (or, when high, a byte >= 0x80), sixteen places a step;
   the last few places are left to the caller's byte tables. */
static const unsigned char *next_lead(const DfaMatcher *d, const unsigned char *p, const unsigned char *lim, bool high)
{
#ifdef __SSE2__
	const __m128i *v = reinterpret_cast<const __m128i *>(d->lead_vectors);
	const __m128i v0 = _mm_loadu_si128(v), v1 = _mm_loadu_si128(v + 1), v2 = _mm_loadu_si128(v + 2);
	for (; lim - p >= 16; p += 16) {
		__m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
		__m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, v0), _mm_cmpeq_epi8(x, v1)), _mm_cmpeq_epi8(x, v2));
		unsigned m = (unsigned) _mm_movemask_epi8(hit);
		if (high)
			m |= (unsigned) _mm_movemask_epi8(x);
		if (m != 0)
			return p + __builtin_ctz(m);
	}
#else
	(void) d;
	(void) lim;
	(void) high;
#endif
	return p;
}

} // namespace dfa_impl

long dfa_leftmost(DfaMatcher *d, const char *from, const char *to, const char *end, bool stop_high, long budget,
		  const char **so)
{
	if (d->unsupported || d->searching || d->has_constraints)
		return -3;
	if (d->exhausted)
		return -2;
	if (d->table_slots == 0)
		build_state_zero(d);
	/* a match of the empty text: the caller's rules for those apply */
	if (d->states[0].accept_constraint != 0)
		return -3;
	if (d->first_byte == -2) {
		if (d->transitions[0] == nullptr)
			build_state(0, d);
		find_leads(d, d->transitions[0]);
	}
	const unsigned char *p = reinterpret_cast<const unsigned char *>(from);
	const unsigned char *lim = reinterpret_cast<const unsigned char *>(to);
	const unsigned char *uend = reinterpret_cast<const unsigned char *>(end);
	const bool *lead = d->lead[stop_high ? 1 : 0];
	const int first = d->first_byte;
	while (p < lim) {
		/* to the next place a match can begin; the places passed over
		   earn their share of the budget */
		const unsigned char *q = p;
		if (first >= 0) {
			const void *f = std::memchr(p, first, (size_t) (lim - p));
			q = f != nullptr ? static_cast<const unsigned char *>(f) : lim;
			if (stop_high && has_high_byte(p, (size_t) (q - p))) {
				while (*p < 0x80)
					p++;
				*so = reinterpret_cast<const char *>(p);
				return -2;
			}
		} else {
			if (d->lead_count != 0)
				q = next_lead(d, q, lim, stop_high);
			while (q < lim && !lead[*q])
				q++;
		}
		budget += LEFTMOST_BUDGET * (q - p + 1);
		p = q;
		if (p == lim)
			break;
		const unsigned char c = *p;
		if (stop_high && c >= 0x80) {
			*so = reinterpret_cast<const char *>(p);
			return -2;
		}
		const state_num *t0 = d->transitions[0];
		if (t0 == nullptr) {
			build_state(0, d);
			t0 = d->transitions[0];
		}
		const state_num s = c == eolbyte ? d->newline_targets[0] : t0[c];
		if (s < 0) {
			p++;
			continue;
		}
		long n = longest_from(d, s, p + 1, p, uend, stop_high, &budget);
		if (n != -1) {
			*so = reinterpret_cast<const char *>(p);
			return n;
		}
		p++;
	}
	return -1;
}

} // namespace vesk
