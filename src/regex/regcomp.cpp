// Compile entry points: the syntax word, the messages, re_compile_pattern,
// the first-byte map, the POSIX regcomp/regerror/regfree, and releasing a
// compiled program.
#include "regex/regex_internal.h"

#include <cctype>

namespace vesk {

// Process-wide syntax word read by re_compile_pattern at each call. regcomp ignores it and builds
// its own from cflags.
RegexSyntax re_syntax_options = 0;

// The order of the strings is the numbering of the error codes, 0 to 16, so a message added or
// moved here shifts every code after it. The last one needs no written \0 because the literal
// supplies it.
#define MSG_BLOCK                                                                                                    \
	"Success\0"                                                                                                  \
	"No match\0"                                                                                                 \
	"Invalid regular expression\0"                                                                               \
	"Invalid collation character\0"                                                                              \
	"Invalid character class name\0"                                                                             \
	"Trailing backslash\0"                                                                                       \
	"Invalid back reference\0"                                                                                   \
	"Unmatched [ or [^\0"                                                                                        \
	"Unmatched ( or \\(\0"                                                                                       \
	"Unmatched \\{\0"                                                                                            \
	"Invalid content of \\{\\}\0"                                                                                \
	"Invalid range end\0"                                                                                        \
	"Memory exhausted\0"                                                                                         \
	"Invalid preceding regular expression\0"                                                                     \
	"Premature end of regular expression\0"                                                                      \
	"Regular expression too big\0"                                                                               \
	"Unmatched ) or \\)"

const char __re_error_msgid[] = MSG_BLOCK;

// Finds where message number code starts by skipping that many terminators. The first message
// takes 8 bytes with its \0 and the second 9, so msg_offset(1) is 8 and msg_offset(2) is 17.
static constexpr uint64_t msg_offset(int code)
{
	const char *s = MSG_BLOCK;
	uint64_t off = 0;
	for (int c = 0; c < code; c++) {
		while (s[off] != '\0')
			off++;
		off++;
	}
	return off;
}

const uint64_t __re_error_msgid_idx[17] = {
    msg_offset(0),  msg_offset(1),  msg_offset(2),  msg_offset(3),  msg_offset(4),  msg_offset(5),
    msg_offset(6),  msg_offset(7),  msg_offset(8),  msg_offset(9),  msg_offset(10), msg_offset(11),
    msg_offset(12), msg_offset(13), msg_offset(14), msg_offset(15), msg_offset(16),
};

static const char *error_message(int code) { return __re_error_msgid + __re_error_msgid_idx[code]; }

// Returns the previous word so that a caller can put it back after compiling.
RegexSyntax re_set_syntax(RegexSyntax syntax)
{
	RegexSyntax old = re_syntax_options;
	re_syntax_options = syntax;
	return old;
}

// Returns null on success, otherwise a pointer into the static message table, which the caller
// must not free. Unlike regcomp, it does not build the fastmap; that takes a separate call to
// re_compile_fastmap.
const char *re_compile_pattern(const char *pattern, size_t length, PatternBuffer *buf)
{
	pb_set_flag(buf, PB_NO_POSITIONS, (re_syntax_options & RE_NO_SUB) != 0);
	pb_set_flag(buf, PB_NEWLINE_IS_ANCHOR, true);
	int err = re_compile_internal(buf, pattern, length, re_syntax_options);
	if (err == REG_NOERROR)
		return nullptr;
	return error_message(err);
}

/* ---- fastmap ---- */

static inline void re_set_fastmap(char *map, bool fold, int ch)
{
	// ch indexes the 256-byte map and goes to tolower, so it must be 0 to 255, which is why
	// callers cast through unsigned char. Folding adds only the lower case: 'A' marks 65 and 97,
	// while 'a' marks just 97.
	map[ch] = 1;
	if (fold)
		map[tolower(ch)] = 1;
}

// Marks each byte that could begin a match from this state, by looking at every node in the
// state's set. It only ever adds marks, so calls for several states accumulate in one map.
static void re_compile_fastmap_iter(PatternBuffer *buf, const RegexState *state, char *map)
{
	RegexProgram *p = buf->program;
	bool icase_syntax = (buf->syntax & RE_ICASE) != 0;
	// Byte-wise folding is right only where a byte is a whole character; multibyte locales fold
	// through wide characters below.
	bool fold = p->mb_max == 1 && icase_syntax;
	for (int32_t k = 0; k < state->nodes.count; ++k) {
		int32_t node = state->nodes.elements[k];
		const RegexToken &t = p->node_table[node];
		switch (t.type) {
		case RT_CHAR:
			re_set_fastmap(map, fold, t.opr.c);
			// A multibyte character is spread over consecutive nodes, one byte each, and its lower
			// case may begin with another byte. In UTF-8, U+0420 is D0 A0 and its lower case
			// U+0440 is D1 80, so D0 is marked above and D1 must be added here.
			if (icase_syntax && p->mb_max > 1) {
				char mb[64];
				int32_t n = 0;
				mb[n++] = static_cast<char>(t.opr.c);
				for (uint64_t j = uint64_t(node) + 1; j < p->node_count && n < p->mb_max && n < 64; j++) {
					const RegexToken &u = p->node_table[j];
					if (u.type != RT_CHAR || !(u.bits & TK_PARTIAL_MB))
						break;
					mb[n++] = static_cast<char>(u.opr.c);
				}
				mbstate_t st;
				memset(&st, 0, sizeof st);
				wchar_t wc;
				// Requiring the whole length n skips sequences that are invalid, incomplete or
				// followed by stray bytes.
				if (mbrtowc(&wc, mb, size_t(n), &st) == size_t(n)) {
					char out[MB_LEN_MAX > 64 ? MB_LEN_MAX : 64];
					if (wcrtomb(out, wchar_t(towlower(wint_t(wc))), &st) != size_t(-1))
						re_set_fastmap(map, false, static_cast<unsigned char>(out[0]));
				}
			}
			break;
		case RT_BYTE_SET:
			for (int b = 0; b < 256; b++)
				if (bitset_contains(t.opr.sbcset, unsigned(b)))
					re_set_fastmap(map, fold, b);
			break;
		case RT_CHARSET: {
			const RegexCharset *cs = t.opr.mbcset;
			// Such a set cannot be listed as individual characters, so every byte that is not a
			// complete character by itself is marked. The map may admit too much, but it must not
			// leave out a possible start.
			if (p->mb_max > 1 && (cs->class_count || cs->non_match || cs->range_count)) {
				for (int b = 0; b < 256; b++) {
					mbstate_t st;
					memset(&st, 0, sizeof st);
					char c = static_cast<char>(b);
					/* lead bytes, and bytes that start no character */
					if (mbrtowc(nullptr, &c, 1, &st) >= size_t(-2))
						re_set_fastmap(map, false, b);
				}
			} else {
				for (int32_t i = 0; i < cs->wide_char_count; ++i) {
					char out[MB_LEN_MAX > 64 ? MB_LEN_MAX : 64];
					mbstate_t st;
					memset(&st, 0, sizeof st);
					if (wide_char_to_bytes(out, cs->wide_chars[i], &st) != size_t(-1))
						re_set_fastmap(map, fold, static_cast<unsigned char>(out[0]));
					if (icase_syntax && p->mb_max > 1) {
						memset(&st, 0, sizeof st);
						if (wcrtomb(out, wchar_t(towlower(wint_t(cs->wide_chars[i]))), &st) != size_t(-1))
							re_set_fastmap(map, false, static_cast<unsigned char>(out[0]));
					}
				}
			}
			break;
		}
		// Any byte may come next, or at RT_END the match is already complete, so the whole map is
		// set. Nothing can be added to a full map, hence the early return.
		case RT_ANY:
		case RT_UTF8_ANY:
		case RT_END:
			memset(map, 1, 256);
			if (t.type == RT_END)
				pb_set_flag(buf, PB_MAY_MATCH_EMPTY, true);
			return;
		default:
			break;
		}
	}
}

// Merges the first bytes of all four context-dependent start states, skipping those identical to
// the plain one. The return value is 0 either way; PB_FASTMAP_VALID tells whether the map was
// built.
int re_compile_fastmap(PatternBuffer *buf)
{
	RegexProgram *p = buf->program;
	char *map = buf->fastmap;
	if (!p || !map || !p->start_state)
		return 0; /* nothing compiled: leave the map invalid */
	memset(map, 0, 256);
	re_compile_fastmap_iter(buf, p->start_state, map);
	if (p->start_state != p->start_state_word)
		re_compile_fastmap_iter(buf, p->start_state_word, map);
	if (p->start_state != p->start_state_newline)
		re_compile_fastmap_iter(buf, p->start_state_newline, map);
	if (p->start_state != p->start_state_buf)
		re_compile_fastmap_iter(buf, p->start_state_buf, map);
	pb_set_flag(buf, PB_FASTMAP_VALID, true);
	return 0;
}

/* ---- POSIX interface ---- */

int regcomp(PatternBuffer *buf, const char *pattern, int cflags)
{
	RegexSyntax syntax = (cflags & REG_EXTENDED) ? RE_SYNTAX_POSIX_EXTENDED : RE_SYNTAX_POSIX_BASIC;
	// Old pointers are overwritten, not freed, so a buffer that holds a compiled pattern must go
	// through regfree first.
	buf->program = nullptr;
	buf->program_allocated = 0;
	buf->program_used = 0;
	buf->fastmap = static_cast<char *>(malloc(256));
	if (!buf->fastmap)
		return REG_ESPACE;
	if (cflags & REG_ICASE)
		syntax |= RE_ICASE;
	if (cflags & REG_NEWLINE) {
		syntax &= ~RE_DOT_NEWLINE;
		syntax |= RE_HAT_LISTS_NOT_NEWLINE;
		pb_set_flag(buf, PB_NEWLINE_IS_ANCHOR, true);
	} else
		pb_set_flag(buf, PB_NEWLINE_IS_ANCHOR, false);
	pb_set_flag(buf, PB_NO_POSITIONS, (cflags & REG_NOSUB) != 0);
	buf->translate = nullptr;

	int ret = re_compile_internal(buf, pattern, strlen(pattern), syntax);
	// POSIX has one code for unbalanced parentheses, so the separate one is folded into it.
	// re_compile_pattern reports it unfolded.
	if (ret == REG_UNMATCHED_RPAREN)
		ret = REG_EPAREN;
	if (ret == REG_NOERROR)
		re_compile_fastmap(buf);
	else {
		// Clearing the pointer after the free keeps a later regfree from freeing the map twice.
		free(buf->fastmap);
		buf->fastmap = nullptr;
	}
	return ret;
}

// Returns the size the full message needs, terminator included, even when it was cut. With "No
// match" and a 5-byte buffer, "No m" and a \0 are stored and 9 is returned. A size of 0 writes
// nothing, so it can be used to ask for the length. Codes outside 0 to 16 abort.
size_t regerror(int errcode, const PatternBuffer *, char *errbuf, size_t errbuf_size)
{
	if (errcode < 0 || errcode > 16)
		abort();
	const char *msg = error_message(errcode);
	size_t msg_size = strlen(msg) + 1;
	if (errbuf_size != 0) {
		size_t cpy = msg_size;
		if (msg_size > errbuf_size) {
			cpy = errbuf_size - 1;
			errbuf[cpy] = '\0';
		}
		memcpy(errbuf, msg, cpy);
	}
	return msg_size;
}

// Accepts null and a partly built program, whose tables may still be null. What the elements own
// is released before the arrays holding them, and p goes last because its counts and mask drive
// the loops.
void free_dfa_content(RegexProgram *p)
{
	if (!p)
		return;
	if (p->node_table)
		for (uint64_t i = 0; i < p->node_count; ++i)
			free_token(&p->node_table[i]);
	free(p->next_node);
	for (uint64_t i = 0; i < p->node_count; ++i) {
		if (p->closures)
			re_node_set_free(&p->closures[i]);
		if (p->inverse_closures)
			re_node_set_free(&p->inverse_closures[i]);
		if (p->epsilon_dests)
			re_node_set_free(&p->epsilon_dests[i]);
	}
	free(p->epsilon_dests);
	free(p->closures);
	free(p->inverse_closures);
	free(p->node_table);
	if (p->state_buckets) {
		// The mask is the highest bucket index, so the bound is inclusive: a mask of 7 means 8
		// buckets.
		for (uint64_t i = 0; i <= p->state_hash_mask; ++i) {
			RegexStateBucket *b = &p->state_buckets[i];
			for (int32_t j = 0; j < b->count; ++j)
				free_state(b->array[j]);
			free(b->array);
		}
	}
	free(p->state_buckets);
	// utf8_sb_map is a shared object, not an allocation of this program, so it must not be freed.
	if (p->single_byte_chars != &utf8_sb_map)
		free(p->single_byte_chars);
	free(p->group_map);
	RegexTreeBlock *tb = p->tree_blocks;
	while (tb) {
		RegexTreeBlock *next = tb->next;
		free(tb);
		tb = next;
	}
	free(p->origin_node);
	free(p);
}

// True when a byte below 0x80 is always a character of its own. UTF-8 guarantees this, but some
// other multibyte encodings reuse ASCII values as trailing bytes. The buffer must hold a compiled
// program.
bool regex_ascii_bytes_are_chars(const PatternBuffer *buf)
{
	return buf->program->utf8 || buf->program->mb_max == 1;
}

// Releases what the buffer owns but not the buffer itself. The pointers are nulled, so a second
// call does nothing. translate is released with free, so a table put there must come from malloc.
void regfree(PatternBuffer *buf)
{
	if (buf->program)
		free_dfa_content(buf->program);
	buf->program = nullptr;
	buf->program_allocated = 0;
	free(buf->fastmap);
	buf->fastmap = nullptr;
	free(buf->translate);
	buf->translate = nullptr;
}

} // namespace vesk
