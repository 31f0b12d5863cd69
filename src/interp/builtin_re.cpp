// The regular-expression built-ins: match, and the one substitution
// handler behind sub, gsub and gensub.
#include "awk.h"
#include "regex/re.h"
#include "values/values.h"
#include "interp/interp.h"

#include <cctype>

namespace vesk {

/* position of byte offset off in characters, through the map */
static inline size_t char_index(const size_t *map, size_t off) { return map[off]; }

/* the character position of a byte offset; the end of the text too */
static inline size_t char_pos(const Node *s, const size_t *map, size_t off)
{
	return off < s->stlength ? map[off] : s->wstlength;
}

/* bytes of the character at p; a byte that starts none is one */
static size_t char_bytes(const char *p, size_t left)
{
	mbstate_t mbs;
	std::memset(&mbs, 0, sizeof(mbs));
	size_t n = std::mbrlen(p, left, &mbs);
	return n == 0 || n > left ? 1 : n;
}

/* In a multibyte locale, an ASCII text may be searched byte by byte: the
 * research bits of what is known of n's text (research_text_bits) */
[[gnu::always_inline]] static inline int ascii_text(Node *n)
{
	if (vesk_mb_cur_max <= 1)
		return 0;
	return ascii_only(n) ? RESEARCH_ASCII_TEXT : RESEARCH_WIDE_TEXT;
}

Node *do_match(int nargs)
{
	Node *dest = nullptr;
	if (nargs == 3) {
		dest = POP_PARAM();
		if (dest->type != Node_var_array)
			fatal(_("match: third argument is not an array"));
		assoc_clear(dest);
	}
	Node *re_node = POP();
	CompiledRegex *rp = re_update(re_node);
	Node *tre = POP_STRING();

	/* an ASCII text's positions are its byte offsets: asked once */
	int ascii = ascii_text(tre);
	long rstart = research(rp, tre->stptr, 0, tre->stlength,
			       RESEARCH_WANT_POSITION | (dest == nullptr ? RESEARCH_WHOLE_MATCH : 0) | ascii);
	long rlength = -1;
	size_t *wc_indices = nullptr;
	if (rstart >= 0) {
		const MatchRegisters &regs = rp->registers;
		rlength = (long) regs.ends[0] - regs.starts[0];
		if ((ascii & RESEARCH_WIDE_TEXT) != 0 && (rlength > 0 || rstart > 0)) {
			tre = str2wstr(tre, &wc_indices);
			rlength = rlength == 0 ? 0
				: (long) (char_index(wc_indices, rstart + rlength - 1) - char_index(wc_indices, rstart)) + 1;
			rstart = (long) char_pos(tre, wc_indices, rstart);
		}
		rstart++;

		if (dest != nullptr) {
			char *buf = nullptr;
			size_t buflen = 0;
			for (uint32_t ii = 0; ii < regs.count; ii++) {
				if (regs.starts[ii] == -1)
					continue;
				size_t start = (size_t) regs.starts[ii];
				size_t len = (size_t) (regs.ends[ii] - regs.starts[ii]);
				size_t istart = start, ilen = len;
				if (wc_indices != nullptr) {
					if (len > 0)
						ilen = char_index(wc_indices, start + len - 1) - char_index(wc_indices, start) + 1;
					istart = char_pos(tre, wc_indices, start);
				}

				Node *it = make_string(tre->stptr + start, len);
				it->flags |= MAYBE_NUM;
				Node *sub = make_number((double) ii);
				Node **lhs = assoc_lookup(dest, sub);
				unref(*lhs);
				*lhs = it;
				if (dest->array_func->op_store != nullptr)
					(void) dest->array_func->op_store(dest, sub);
				unref(sub);

				char digits[16];
				int ndig = std::snprintf(digits, sizeof(digits), "%u", ii);
				size_t need = (size_t) ndig + SUBSEPlen + 6 + 2;
				if (need > buflen) {
					buf = static_cast<char *>(erealloc(buf, need, "do_match", "buf"));
					buflen = need;
				}
				const char *const suffixes[2] = { "start", "length" };
				const double values[2] = { (double) istart + 1, (double) ilen };
				for (int k = 0; k < 2; k++) {
					size_t slen = std::strlen(suffixes[k]);
					char *p = buf;
					std::memcpy(p, digits, ndig);
					p += ndig;
					std::memcpy(p, SUBSEP, SUBSEPlen);
					p += SUBSEPlen;
					std::memcpy(p, suffixes[k], slen);
					p += slen;
					*p = '\0';
					sub = make_string(buf, p - buf);
					lhs = assoc_lookup(dest, sub);
					unref(*lhs);
					*lhs = make_number(values[k]);
					if (dest->array_func->op_store != nullptr)
						(void) dest->array_func->op_store(dest, sub);
					unref(sub);
				}
			}
			std::free(buf);
		}
	} else
		rstart = 0;

	std::free(wc_indices);
	DEREF(tre);

	unref(RSTART_node->value);
	RSTART_node->value = make_number((double) rstart);
	unref(RLENGTH_node->value);
	RLENGTH_node->value = make_number((double) rlength);
	return make_number((double) rstart);
}

/* ------------------------------------------------------------------ */
/* The replacement of sub, gsub and gensub, compiled once per call     */

/* A piece of the replacement: literal bytes, or a group of the match
 * (group 0 is the whole match). */
struct ReplPiece {
	int group;	/* -1 for literal text */
	size_t off, len;	/* literal text within Replacement::lit */
};

struct Replacement {
	char *lit;		/* the literal bytes of all pieces */
	size_t litlen;
	ReplPiece *pieces;
	size_t count;
	size_t groups;	/* pieces that copy part of the match */
	ReplPiece whole;	/* the one piece of a replacement without escapes */
	bool owned;	/* lit and pieces were allocated here */
	bool ascii;	/* multibyte locale: its bytes are all ASCII, as is what it makes of ASCII text */
};

/* bytes after an owned replacement's literal text that may be read */
constexpr size_t REPL_SLACK = 16;

static void add_literal(Replacement *r, const char *s, size_t len)
{
	if (r->count > 0 && r->pieces[r->count - 1].group < 0)
		r->pieces[r->count - 1].len += len;
	else
		r->pieces[r->count++] = ReplPiece{ -1, r->litlen, len };
	std::memcpy(r->lit + r->litlen, s, len);
	r->litlen += len;
}

static void add_group(Replacement *r, int group)
{
	r->pieces[r->count++] = ReplPiece{ group, 0, 0 };
	r->groups++;
}

/* Applies the escape rules: for gensub "&" and "\N" are groups and "\c"
 * is c; in POSIX mode "\&" and "\\" stand for "&" and "\"; otherwise
 * "\\\&" is "\&", "\\&" a backslash and the match, "\&" is "&". A lone
 * backslash is itself. In a multibyte locale only a byte that is a whole
 * character can be "&" or "\". */
[[gnu::noinline]] static void compile_replacement(Replacement *r, const char *repl, size_t repllen, bool gensub)
{
	r->ascii = vesk_mb_cur_max > 1 && ascii_plain() && ascii_bytes(repl, repllen);
	if (std::memchr(repl, '&', repllen) == nullptr && std::memchr(repl, '\\', repllen) == nullptr) {
		/* all literal: the text is used where it is */
		r->lit = const_cast<char *>(repl);
		r->litlen = repllen;
		r->whole = ReplPiece{ -1, 0, repllen };
		r->pieces = &r->whole;
		r->count = repllen > 0 ? 1 : 0;
		r->groups = 0;
		r->owned = false;
		return;
	}
	r->owned = true;
	const char *replend = repl + repllen;
	char *mb_indices = nullptr;
	if (vesk_mb_cur_max > 1 && repllen > 0 && !r->ascii) {
		mb_indices = static_cast<char *>(emalloc(repllen, "compile_replacement", "mb_indices"));
		index_multibyte_buffer(repl, mb_indices, (int) repllen);
	}
	r->lit = static_cast<char *>(ezalloc(repllen + REPL_SLACK, "compile_replacement", "lit"));
	r->pieces = static_cast<ReplPiece *>(emalloc((repllen + 1) * sizeof(ReplPiece), "compile_replacement", "pieces"));
	r->litlen = r->count = r->groups = 0;

	for (const char *scan = repl; scan < replend; scan++) {
		bool special = mb_indices == nullptr || mb_indices[scan - repl] == 1;
		size_t rest = replend - scan - 1;
		if (!special || (*scan != '&' && *scan != '\\'))
			add_literal(r, scan, 1);
		else if (*scan == '&')
			add_group(r, 0);
		else if (gensub) {
			if (rest > 0 && isdigit((unsigned char) scan[1]))
				add_group(r, *++scan - '0');
			else if (rest > 0)
				add_literal(r, ++scan, 1);
			else
				add_literal(r, scan, 1);
		} else if (do_posix()) {
			if (rest > 0 && (scan[1] == '&' || scan[1] == '\\'))
				scan++;
			add_literal(r, scan, 1);
		} else if (rest >= 3 && scan[1] == '\\' && scan[2] == '\\' && scan[3] == '&') {
			add_literal(r, "\\&", 2);
			scan += 3;
		} else if (rest >= 2 && scan[1] == '\\' && scan[2] == '&') {
			add_literal(r, "\\", 1);
			add_group(r, 0);
			scan += 2;
		} else if (rest >= 1 && scan[1] == '&')
			add_literal(r, ++scan, 1);
		else
			add_literal(r, scan, 1);
	}
	std::free(mb_indices);
}

static void free_replacement(Replacement *r)
{
	if (!r->owned)
		return;
	std::free(r->lit);
	std::free(r->pieces);
}

/* The last few replacements compiled, for the next calls with the same
 * text (a program's sub and gsub calls mostly have constant ones). Their
 * literal text has REPL_SLACK bytes after it. */
constexpr int REPL_KEPT = 2;
struct KeptReplacement {
	char *text;	/* nullptr: an empty entry */
	size_t len;
	bool gensub;
	Replacement r;
};
static KeptReplacement kept_repl[REPL_KEPT];
static int kept_next;

static const Replacement *replacement_for(const char *repl, size_t repllen, bool gensub)
{
	for (int i = 0; i < REPL_KEPT; i++) {
		KeptReplacement &k = kept_repl[i];
		if (k.text != nullptr && k.len == repllen && k.gensub == gensub && same_short(k.text, repl, repllen))
			return &k.r;
	}
	KeptReplacement &k = kept_repl[kept_next];
	kept_next = (kept_next + 1) % REPL_KEPT;
	if (k.text != nullptr) {
		char *old = k.text;
		k.text = nullptr;	/* empty until it is filled again */
		std::free(old);
		free_replacement(&k.r);
	}
	compile_replacement(&k.r, repl, repllen, gensub);
	if (!k.r.owned) {
		/* a text used as it is: a copy of its own, with the slack */
		char *lit = static_cast<char *>(ezalloc(repllen + REPL_SLACK, "replacement_for", "lit"));
		std::memcpy(lit, repl, repllen);
		k.r.lit = lit;
		k.r.owned = true;
		k.r.pieces = static_cast<ReplPiece *>(emalloc(sizeof(ReplPiece), "replacement_for", "pieces"));
		k.r.pieces[0] = k.r.whole;
	}
	char *text = static_cast<char *>(emalloc(repllen + 1, "replacement_for", "text"));
	std::memcpy(text, repl, repllen);
	k.len = repllen;
	k.gensub = gensub;
	k.text = text;
	return &k.r;
}

/* n bytes at bp: the few between and in matches are cheaper copied here
 * than by a call */
static inline char *put_bytes(char *bp, const char *s, size_t n)
{
	if (n > 16) {
		std::memcpy(bp, s, n);
		return bp + n;
	}
	for (size_t i = 0; i < n; i++)
		bp[i] = s[i];
	return bp + n;
}

/* put_bytes where 16 bytes may be written at bp and read at s below
 * limit: a short piece is one block */
static inline char *put_block(char *bp, const char *s, size_t n, const char *limit)
{
	if (n <= 16 && limit - s >= 16) {
		char block[16];
		std::memcpy(block, s, 16);
		std::memcpy(bp, block, 16);
		return bp + n;
	}
	return put_bytes(bp, s, n);
}

/* Writes the replacement of the current match at bp; room is checked */
static char *put_replacement(char *bp, const Replacement *r, const char *text, const MatchRegisters &regs)
{
	for (size_t i = 0; i < r->count; i++) {
		const ReplPiece &pc = r->pieces[i];
		if (pc.group < 0)
			bp = put_bytes(bp, r->lit + pc.off, pc.len);
		else if ((uint32_t) pc.group < regs.count && regs.starts[pc.group] != -1)
			bp = put_bytes(bp, text + regs.starts[pc.group], regs.ends[pc.group] - regs.starts[pc.group]);
	}
	return bp;
}

/* gensub's third argument: true for "g"/"G", else which match to replace */
static bool gensub_which(Node *glob_flag, long *how_many)
{
	if ((glob_flag->flags & (STRING | STRCUR)) != 0 && glob_flag->stlength > 0
	    && (glob_flag->stptr[0] == 'g' || glob_flag->stptr[0] == 'G'))
		return true;
	glob_flag = force_number(glob_flag);
	if ((glob_flag->flags & NUMCUR) != 0) {
		double d = glob_flag->num;
		if (d < 1) {
			*how_many = 1;
			if (d == 0)
				warning(_("gensub: third argument of 0 treated as 1"));
		} else if (d < 9223372036854775808.0)
			*how_many = (long) d;
		else
			*how_many = LONG_MAX;	/* NaN too */
	}
	return false;
}

/* The walk over target's matches, the first already found: returns the
 * new text (nullptr when nothing was replaced) and counts the matches */
[[gnu::noinline]] static char *substitute(CompiledRegex *rp, Node *target, const Replacement *repl, bool global, long how_many,
			long *matches, size_t *outlen)
{
	const char *text = target->stptr;
	size_t textlen = target->stlength;
	const MatchRegisters &regs = rp->registers;
	size_t buflen = textlen + 2;
	char *buf = static_cast<char *>(emalloc(buflen + 2, "do_sub", "buf"));
	buf[buflen] = buf[buflen + 1] = '\0';
	char *bp = buf;

	const char *textpos = text;
	size_t textleft = textlen;
	long current = 1;
	bool lastmatchnonzero = false;
	bool mb = vesk_mb_cur_max > 1;
	int rflags = RESEARCH_WANT_POSITION | RESEARCH_WHOLE_MATCH;	/* unless a piece copies a group */
	for (size_t i = 0; i < repl->count; i++)
		if (repl->pieces[i].group > 0)
			rflags = RESEARCH_WANT_POSITION;
	rflags |= ascii_text(target);
	for (;;) {
		++*matches;
		const char *matchstart = text + regs.starts[0];
		const char *matchend = text + regs.ends[0];
		size_t mlen = matchend - matchstart;
		size_t sofar = bp - buf;
		/* an empty match steps over the character after it */
		size_t step_room = mlen == 0 ? (mb ? (size_t) vesk_mb_cur_max : 1) : 0;
		size_t need = sofar + (matchstart - textpos) + repl->litlen + repl->groups * mlen + step_room;
		while (buflen < need) {
			buflen *= 2;
			buf = static_cast<char *>(erealloc(buf, buflen + 2, "do_sub", "buf"));
			bp = buf + sofar;
		}
		bp = put_bytes(bp, textpos, matchstart - textpos);

		if (!global && current != how_many) {
			std::memcpy(bp, matchstart, mlen);
			bp += mlen;
		} else if (matchstart == matchend && lastmatchnonzero && matchstart == textpos) {
			/* the empty match right after a replaced one */
			lastmatchnonzero = false;
			--*matches;
		} else {
			bp = put_replacement(bp, repl, text, regs);
			if (matchstart != matchend)
				lastmatchnonzero = true;
		}
		if (matchstart == matchend && matchend < text + textlen) {
			/* step over the character after an empty match */
			size_t step = mb ? char_bytes(matchend, text + textlen - matchend) : 1;
			std::memcpy(bp, matchend, step);
			bp += step;
			matchend += step;
		}
		textpos = matchend;
		textleft = text + textlen - matchend;
		if ((!global && current >= how_many) || (textleft == 0 && matchstart == matchend))
			break;
		long next = research(rp, text, (int) (textpos - text), textleft, rflags);
		if (next < 0)
			break;
		current++;
	}

	size_t sofar = bp - buf;
	size_t final = sofar + textleft + 2;
	/* a buffer that holds the result with little to spare is kept */
	if (final > buflen + 2 || buflen + 2 - final > 64) {
		buf = static_cast<char *>(erealloc(buf, final, "do_sub", "buf"));
		bp = buf + sofar;
	}
	std::memcpy(bp, textpos, textleft);
	bp += textleft;
	*bp = '\0';
	*outlen = bp - buf;
	if (*matches == 0) {
		std::free(buf);
		return nullptr;
	}
	return buf;
}

/* What the n matches at spans make of the text from `from` through the end
 * of the last one (no match is empty, no group but the whole is set):
 * false if the length overflows. */
static bool spans_length(const Replacement *repl, size_t from, const long *spans, long n, size_t *len)
{
	size_t whole = 0, matched = 0;
	for (size_t i = 0; i < repl->count; i++)
		whole += repl->pieces[i].group == 0;
	for (long i = 0; i < n; i++)
		matched += (size_t) (spans[2 * i + 1] - spans[2 * i]);
	size_t lits, copies, total;
	if (__builtin_mul_overflow((size_t) n, repl->litlen, &lits) || __builtin_mul_overflow(whole, matched, &copies)
	    || __builtin_add_overflow((size_t) spans[2 * n - 1] - from - matched, lits, &total)
	    || __builtin_add_overflow(total, copies, &total) || total > SIZE_MAX - 64)
		return false;
	*len = total;
	return true;
}

/* Writes at bp the text from tp through the end of the n matches at
 * spans, each replaced, with no checks: bp has room for what
 * spans_length counts and 16 bytes more. Returns where it ends. */
static char *put_spans(const Replacement *repl, const char *text, size_t textlen, const long *spans, long n,
		       const char *tp, char *bp)
{
	const char *text_end = text + textlen;
	const char *lit_end = repl->lit + repl->litlen + (repl->owned ? REPL_SLACK : 0);
	bool one_literal = repl->count == 1 && repl->pieces[0].group < 0;
	/* the pieces that write something, each the match or a literal of
	 * at most sixteen bytes followed by the literal's slack */
	constexpr size_t FEW = 8;
	const char *piece_from[FEW];
	size_t piece_len[FEW];
	bool piece_match[FEW];
	size_t pieces = 0;
	bool short_lits = repl->owned;
	for (size_t k = 0; k < repl->count && short_lits; k++) {
		const ReplPiece &pc = repl->pieces[k];
		if (pc.group > 0)
			continue;
		if (pieces == FEW || (pc.group < 0 && pc.len > 16)) {
			short_lits = false;
			break;
		}
		piece_match[pieces] = pc.group == 0;
		piece_from[pieces] = repl->lit + pc.off;
		piece_len[pieces] = pc.len;
		pieces++;
	}
	/* one match of at most sixteen bytes after the text before it, each
	 * piece one block: readable(s) is where sixteen bytes of the text
	 * from s can be read */
	auto put_match = [&](const char *ms, const char *me, auto readable) __attribute__((always_inline)) {
		size_t mlen = (size_t) (me - ms), gap = (size_t) (ms - tp);
		if (gap <= 16) {
			char block[16];
			std::memcpy(block, readable(tp), 16);
			std::memcpy(bp, block, 16);
		} else
			std::memcpy(bp, tp, gap);
		bp += gap;
		const char *match_src = readable(ms);
		for (size_t k = 0; k < pieces; k++) {
			const char *from = piece_match[k] ? match_src : piece_from[k];
			size_t len = piece_match[k] ? mlen : piece_len[k];
			char block[16];
			std::memcpy(block, from, 16);
			std::memcpy(bp, block, 16);
			bp += len;
		}
		tp = me;
	};
	long i = 0;
	if (short_lits) {
		/* while sixteen bytes can be read at each match, straight from
		 * the text */
		for (; i < n && (size_t) spans[2 * i] + 16 <= textlen; i++) {
			const char *ms = text + spans[2 * i], *me = text + spans[2 * i + 1];
			if (me - ms > 16)
				break;
			put_match(ms, me, [](const char *s) { return s; });
		}
		if (i < n) {
			/* the matches in the last sixteen bytes, their bytes read
			 * from a copy of those with room after it */
			char tail[32] = {};
			size_t keep = textlen < 16 ? textlen : 16;
			std::memcpy(tail + 16 - keep, text_end - keep, keep);
			const char *copied = text_end - keep;
			auto from_tail = [&](const char *s) { return s >= copied ? tail + 16 - (text_end - s) : s; };
			for (; i < n; i++) {
				const char *ms = text + spans[2 * i], *me = text + spans[2 * i + 1];
				if (me - ms > 16)
					break;
				put_match(ms, me, from_tail);
			}
		}
	}
	for (; i < n; i++) {
		const char *ms = text + spans[2 * i], *me = text + spans[2 * i + 1];
		bp = put_block(bp, tp, (size_t) (ms - tp), text_end);
		if (one_literal)
			bp = put_block(bp, repl->lit, repl->litlen, lit_end);
		else
			for (size_t k = 0; k < repl->count; k++) {
				const ReplPiece &pc = repl->pieces[k];
				if (pc.group < 0)
					bp = put_block(bp, repl->lit + pc.off, pc.len, lit_end);
				else if (pc.group == 0)
					bp = put_block(bp, ms, (size_t) (me - ms), text_end);
			}
		tp = me;
	}
	return bp;
}

/* Every match at once, from research_all's places: the result's length is
 * known, so it is built in one block with no checks. nullptr if the
 * length overflows. */
static char *substitute_all(const Replacement *repl, const char *text, size_t textlen, const long *spans, long n,
			    size_t *outlen)
{
	size_t total;
	if (!spans_length(repl, 0, spans, n, &total) || __builtin_add_overflow(total, textlen - (size_t) spans[2 * n - 1], &total))
		return nullptr;
	/* pieces are copied in blocks of 16 that may run past them: the
	 * buffer has room for the last one's overrun */
	char *buf = text_block(total + 2 + 16);
	char *bp = put_spans(repl, text, textlen, spans, n, text, buf);
	const char *tp = text + spans[2 * n - 1];
	std::memcpy(bp, tp, (size_t) (text + textlen - tp));
	bp += text + textlen - tp;
	*bp = '\0';
	*outlen = (size_t) (bp - buf);
	return buf;
}

/* The matches research_all finds at most at once (16 bytes each). */
constexpr size_t SUB_SPANS = (size_t) 1 << 16;

/* substitute_all for a text with more matches than research_all gives at
 * once: the places come SUB_SPANS at a time, so a huge text takes no
 * more than itself and its result. The first n are at spans. nullptr if
 * the length overflows or the locator gives up; *matches counts them. */
static char *substitute_spans(CompiledRegex *rp, const Replacement *repl, const char *text, size_t textlen,
			      const long *spans, long n, long *matches, size_t *outlen)
{
	char *buf = nullptr;
	size_t room = 0, used = 0, from = 0;
	long count = 0;
	for (;;) {
		size_t end = (size_t) spans[2 * n - 1], piece, need;
		/* room for this piece and the rest of the text as it is */
		if (!spans_length(repl, from, spans, n, &piece) || __builtin_add_overflow(used, piece, &need)
		    || __builtin_add_overflow(need, textlen - end + 2 + 16, &need) || need > SIZE_MAX / 2) {
			std::free(buf);
			return nullptr;
		}
		if (need > room) {
			/* guessed as if the rest changed as the text so far did,
			 * within twice what is needed now */
			double grown = (double) (used + piece) / (double) end * (double) (textlen - end);
			size_t guess = need;
			if (grown > (double) (textlen - end))
				guess = grown < (double) need ? need + (size_t) grown - (textlen - end) : 2 * need;
			room = guess + guess / 16;
			buf = static_cast<char *>(erealloc(buf, room, "do_sub", "buf"));
		}
		used = (size_t) (put_spans(repl, text, textlen, spans, n, text + from, buf + used) - buf);
		count += n;
		from = end;
		if ((size_t) n < SUB_SPANS)
			break;
		n = research_all(rp, text, textlen, &spans, from, SUB_SPANS);
		if (n < 0) {
			std::free(buf);
			return nullptr;
		}
		if (n == 0)
			break;
	}
	std::memcpy(buf + used, text + from, textlen - from);
	used += textlen - from;
	buf[used] = '\0';
	if (room - used > 64)
		buf = static_cast<char *>(erealloc(buf, used + 2, "do_sub", "buf"));
	*matches = count;
	*outlen = used;
	return buf;
}

/* sub's one match (whose replacement copies no group but the whole): the
 * result's length is known */
static char *substitute_one(const Replacement *repl, Node *target, const MatchRegisters &regs, size_t *outlen)
{
	const char *text = target->stptr;
	size_t textlen = target->stlength;
	size_t so = (size_t) regs.starts[0], eo = (size_t) regs.ends[0], mlen = eo - so;
	size_t total = textlen - mlen + repl->litlen + repl->groups * mlen;
	char *buf = text_block(total + 2);
	std::memcpy(buf, text, so);
	char *bp = put_replacement(buf + so, repl, text, regs);
	std::memcpy(bp, text + eo, textlen - eo);
	bp += textlen - eo;
	*bp = '\0';
	*outlen = (size_t) (bp - buf);
	return buf;
}

/* most counts are small (most calls replace nothing): one counted value
 * for each serves them all */
static Node *counts[64];

static inline Node *count_value(long n)
{
	if (n < 64 && counts[n] != nullptr)
		return dupnode(counts[n]);
	Node *v = make_number((double) n);
	if (n < 64) {
		counts[n] = v;
		return dupnode(v);
	}
	return v;
}

/* what sub, gsub and gensub return, given the replaced text buf when
 * there is one; ascii: the result is all ASCII (a marked target, and a
 * replacement of ASCII bytes, whose groups are pieces of the target) */
static Node *sub_result(unsigned int flags, Node *target, Node **lhs, char *buf, size_t outlen, long matches, bool ascii)
{
	if (buf != nullptr && (flags & LITERAL) != 0) {
		std::free(buf);
		buf = nullptr;
	}
	uint32_t mark = ascii && outlen > 0 ? (uint32_t) ASCII_ONLY : 0;
	if ((flags & GENSUB) != 0) {
		if (matches > 0) {
			DEREF(target);
			Node *r = make_str_node(buf, outlen, ADOPT_BUFFER);
			r->flags |= mark;
			return r;
		}
		return target;
	}
	if ((flags & LITERAL) != 0)
		DEREF(target);
	else if (matches > 0) {
		unref(*lhs);
		*lhs = make_str_node(buf, outlen, ADOPT_BUFFER);
		(*lhs)->flags |= mark;
	}
	return count_value(matches);
}

/* The replacing, once a first match is known: all of them at spans
 * (when all > 0), else the one the registers hold */
/* The search flag for a substitution that copies no group: sub and gsub
 * copy only the whole match; gensub copies groups only by \N */
static int whole_match(unsigned int flags, const Node *repl_node)
{
	if ((flags & GENSUB) == 0 || std::memchr(repl_node->stptr, '\\', repl_node->stlength) == nullptr)
		return RESEARCH_WHOLE_MATCH;
	return 0;
}

[[gnu::noinline]] static Node *sub_replace(CompiledRegex *rp, unsigned int flags, bool global, long how_many,
					  Node *target, Node **lhs, Node *repl_node, const long *spans, long all)
{
	char *buf = nullptr;
	size_t outlen = 0;
	long matches = 0;
	target->flags |= STRING;
	const Replacement *repl = replacement_for(repl_node->stptr, repl_node->stlength, (flags & GENSUB) != 0);
	if (all > 0) {
		if ((size_t) all < SUB_SPANS) {
			buf = substitute_all(repl, target->stptr, target->stlength, spans, all, &outlen);
			matches = all;
		} else
			buf = substitute_spans(rp, repl, target->stptr, target->stlength, spans, all, &matches, &outlen);
		if (buf == nullptr) {
			matches = 0;
			/* too long to size at once, or the locator gave up: the walk, from the first match */
			(void) research(rp, target->stptr, 0, target->stlength, RESEARCH_WANT_POSITION | whole_match(flags, repl_node) | ascii_text(target));
			all = -1;
		}
	}
	if (all < 0) {
		if (!global && (flags & GENSUB) == 0) {
			buf = substitute_one(repl, target, rp->registers, &outlen);
			matches = 1;
		} else
			buf = substitute(rp, target, repl, global, how_many, &matches, &outlen);
	}
	DEREF(repl_node);
	return sub_result(flags, target, lhs, buf, outlen, matches, repl->ascii && (target->flags & ASCII_ONLY) != 0);
}

Node *do_sub(int nargs, unsigned int flags)
{
	(void) nargs;
	bool global = (flags & GSUB) != 0;
	long how_many = 1;
	Node *target;
	Node **lhs = nullptr;
	CompiledRegex *rp;

	if ((flags & GENSUB) != 0) {
		rp = re_update(PEEK(3));
		target = POP_STRING();
		Node *glob_flag = POP_SCALAR();
		global = gensub_which(glob_flag, &how_many);
		DEREF(glob_flag);
	} else {
		rp = re_update(PEEK(2));
		if ((flags & LITERAL) != 0)
			target = POP_STRING();
		else {
			lhs = reinterpret_cast<Node **>(POP());
			*lhs = force_string(*lhs);
			target = *lhs;
		}
	}
	Node *repl_node = POP_STRING();
	(void) POP();	/* the regexp node belongs to its instruction */

	const long *spans = nullptr;
	long all = global && rp->char_run != 0 ? research_all(rp, target->stptr, target->stlength, &spans, 0, SUB_SPANS)
					       : -1;
	bool found = all > 0;
	if (all < 0) {
		long first = research(rp, target->stptr, 0, target->stlength,
				      RESEARCH_WANT_POSITION | whole_match(flags, repl_node) | ascii_text(target));
		found = first >= 0 && (size_t) first <= target->stlength;
	}
	if (found)
		return sub_replace(rp, flags, global, how_many, target, lhs, repl_node, spans, all);
	DEREF(repl_node);
	if ((flags & GENSUB) != 0)
		return target;
	if ((flags & LITERAL) != 0)
		DEREF(target);
	return count_value(0);
}

} // namespace vesk
