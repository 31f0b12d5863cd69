// Input strings of the matcher: a window over the pattern or the subject
// holding translated, upper-cased bytes and, in multibyte locales, the wide
// character starting at each position. Filled lazily; when upper-casing
// changes a character's byte length, raw_index maps positions back.
#include "regex/regex_internal.h"

#include <cctype>

namespace vesk {

// Sets the fields that both constructors share. The raw_ copies of length and stop stay unchanged
// afterwards, because re_string_reconstruct restores the working values from them when the window
// moves. No buffer is touched here.
static void re_string_construct_common(const char *str, int32_t len, RegexInput *in, const unsigned char *trans,
                                       bool icase, const RegexProgram *p)
{
	in->raw = reinterpret_cast<const unsigned char *>(str);
	in->length = len;
	in->raw_length = len;
	in->stop = len;
	in->raw_stop = len;
	in->translate = trans;
	in->case_fold = icase;
	// A private byte buffer is needed as soon as a stored byte can differ from the raw one.
	// Without it the callers point bytes at the raw text, so this flag also decides whether
	// re_string_destruct frees bytes.
	in->owns_bytes = trans != nullptr || icase;
	in->mb_max = p->mb_max;
	in->utf8 = p->utf8;
	in->maps_non_ascii = p->maps_non_ascii;
}

// Resizes just the buffers this input uses: wide in multibyte locales, raw_index once it exists,
// bytes when owned. Each new pointer is stored right after its realloc and buffer_length changes
// last, so after a failure the object can still be passed to re_string_destruct.
int re_string_realloc_buffers(RegexInput *in, int32_t count)
{
	if (count < 0)
		return REG_ESPACE;
	if (in->mb_max > 1) {
		if (size_t(count) > SIZE_MAX / sizeof(wint_t))
			return REG_ESPACE;
		// The extra byte keeps the request above zero for a count of 0, so a null result means
		// failure.
		wint_t *w = static_cast<wint_t *>(realloc(in->wide, size_t(count) * sizeof(wint_t) + 1));
		if (!w)
			return REG_ESPACE;
		in->wide = w;
		if (in->raw_index) {
			int32_t *r = static_cast<int32_t *>(realloc(in->raw_index, size_t(count) * sizeof(int32_t) + 1));
			if (!r)
				return REG_ESPACE;
			in->raw_index = r;
		}
	}
	if (in->owns_bytes) {
		unsigned char *b = static_cast<unsigned char *>(realloc(in->bytes, size_t(count) + 1));
		if (!b)
			return REG_ESPACE;
		in->bytes = b;
	}
	in->buffer_length = count;
	return REG_NOERROR;
}

// Prepares an input for lazy filling and converts nothing; the first re_string_reconstruct does
// that. The structure is not cleared here, so the caller must hand it over zeroed: the realloc
// calls start from the pointers already in it.
int re_string_allocate(RegexInput *in, const char *str, int32_t len, int32_t init_len, const unsigned char *trans,
                       bool icase, const RegexProgram *p)
{
	re_string_construct_common(str, len, in, trans, icase, p);
	// The first buffer holds at least one longest character, as otherwise no conversion could make
	// progress, but no more than the text plus one. With init_len 20 and mb_max 6, a text of 1000
	// bytes gets 20 positions and a text of 3 bytes gets 4.
	int32_t n = MIN(len + 1, MAX(init_len, p->mb_max));
	int err = re_string_realloc_buffers(in, n);
	if (err)
		return err;
	in->word_chars = &p->word_chars;
	in->word_ops_used = p->word_ops_used;
	if (!in->owns_bytes)
		in->bytes = const_cast<unsigned char *>(in->raw);
	// When bytes is the raw text itself and there are no wide characters to derive, the whole text
	// counts as converted from the start.
	in->valid_length = in->valid_raw_length = (in->owns_bytes || p->mb_max > 1) ? 0 : len;
	return REG_NOERROR;
}

// Unlike re_string_allocate, clears the structure itself and converts the text at once. An empty
// text gets no buffers; the builders then find nothing to do. On failure, whatever was already
// allocated stays in the object for re_string_destruct.
int re_string_construct(RegexInput *in, const char *str, int32_t len, const unsigned char *trans, bool icase,
                        const RegexProgram *p)
{
	memset(in, 0, sizeof *in);
	re_string_construct_common(str, len, in, trans, icase, p);
	if (len > 0) {
		int err = re_string_realloc_buffers(in, len + 1);
		if (err)
			return err;
	}
	if (!in->owns_bytes)
		in->bytes = const_cast<unsigned char *>(in->raw);
	if (icase) {
		if (in->mb_max > 1) {
			// Upper-casing can lengthen the text beyond len + 1 positions, so the builder may stop
			// early. Each round doubles the buffers and resumes where the last one stopped, until
			// all raw bytes are used.
			for (;;) {
				int err = build_wcs_upper_buffer(in);
				if (err)
					return err;
				if (in->valid_raw_length >= len)
					break;
				// With more than a full character of room left, the builder did not stop for lack
				// of space, and growing would not help.
				if (in->buffer_length > in->valid_length + in->mb_max)
					break;
				err = re_string_realloc_buffers(in, in->buffer_length * 2);
				if (err)
					return err;
			}
		} else
			build_upper_buffer(in);
	} else if (in->mb_max > 1)
		build_wcs_buffer(in);
	else if (trans)
		re_string_translate_buffer(in);
	else
		in->valid_length = in->valid_raw_length = in->buffer_length;
	return REG_NOERROR;
}

// Frees the derived buffers but not the raw text or the translation table, which are borrowed. The
// freed pointers are cleared, so a second call does nothing.
void re_string_destruct(RegexInput *in)
{
	free(in->wide);
	free(in->raw_index);
	in->wide = nullptr;
	in->raw_index = nullptr;
	if (in->owns_bytes) {
		free(in->bytes);
		in->bytes = nullptr;
	}
}

// Single-byte form: continues from valid_length, translating first and upper-casing the result.
// One byte yields one byte, so positions and raw offsets stay equal.
void build_upper_buffer(RegexInput *in)
{
	int32_t end = MIN(in->buffer_length, in->length);
	for (int32_t i = in->valid_length; i < end; i++) {
		int b = in->raw[in->raw_start + i];
		if (in->translate)
			b = in->translate[b];
		in->bytes[i] = static_cast<unsigned char>(islower(b) ? toupper(b) : b);
	}
	// MAX keeps an already converted stretch from shrinking when end lies before it.
	in->valid_length = in->valid_raw_length = MAX(end, in->valid_length);
}

void re_string_translate_buffer(RegexInput *in)
{
	int32_t end = MIN(in->buffer_length, in->length);
	for (int32_t i = in->valid_length; i < end; i++)
		in->bytes[i] = in->translate[in->raw[in->raw_start + i]];
	in->valid_length = in->valid_raw_length = MAX(end, in->valid_length);
}

// mbrtowc returns 0 for a null character, -1 for an invalid sequence and -2 for a truncated one.
// All three need special handling by the builders, so none counts as complete.
static inline bool mb_complete(size_t r) { return r != 0 && r != size_t(-1) && r != size_t(-2); }

// Fills wide from valid_length on. The first position of a character holds its wide value and the
// others hold WEOF: the UTF-8 bytes C3 A9 give wide = E9, WEOF. Filling stops before a character
// cut off by the end of the buffer.
int build_wcs_buffer(RegexInput *in)
{
	int32_t end = MIN(in->buffer_length, in->length);
	int32_t i = in->valid_length;
	char buf[64];
	const unsigned char *raw = in->raw + in->raw_start;
	// The shortcut stores no bytes, so it must stay off under translation, where bytes is a
	// separate buffer that has to be written.
	bool ascii_fast = in->utf8 && !in->translate;
	while (i < end) {
		if (ascii_fast && raw[i] < 0x80 && mbsinit(&in->shift_state)) {
			/* in UTF-8 a run of ASCII bytes is a run of characters */
			do {
				in->wide[i] = raw[i];
				i++;
			} while (i < end && raw[i] < 0x80);
			continue;
		}
		int32_t remain = end - i;
		mbstate_t prev = in->shift_state;
		const char *p;
		size_t avail;
		if (in->translate) {
			// One character needs at most mb_max bytes, so only that many are translated ahead.
			// Bytes beyond the character are translated again, with the same result, on the next
			// round.
			int32_t n = MIN(in->mb_max, remain);
			n = MIN(n, int32_t(sizeof buf));
			for (int32_t j = 0; j < n; j++) {
				unsigned char ch = in->translate[in->raw[in->raw_start + i + j]];
				in->bytes[i + j] = ch;
				buf[j] = static_cast<char>(ch);
			}
			p = buf;
			avail = size_t(n);
		} else {
			p = reinterpret_cast<const char *>(in->raw) + in->raw_start + i;
			avail = size_t(remain);
		}
		wchar_t wc;
		size_t r = mbrtowc(&wc, p, avail, &in->shift_state);
		// An invalid byte, a null byte, or a sequence truncated by the end of the text becomes a
		// one-position character. Thus every byte is consumed and the loop advances.
		if (r == size_t(-1) || r == 0 || (r == size_t(-2) && in->buffer_length >= in->length)) {
			unsigned char ch = in->raw[in->raw_start + i];
			if (in->translate)
				ch = in->translate[ch];
			wc = r == 0 ? wchar_t(ch) : wchar_t(raw_byte_wide(ch));
			r = 1;
			in->shift_state = prev;
		} else if (r == size_t(-2)) {
			// The buffer ended inside a character while the text goes on. The state is put back so
			// that a later fill, after the buffer has grown, decodes the character from its first
			// byte.
			in->shift_state = prev;
			break;
		}
		in->wide[i++] = wint_t(wc);
		for (size_t k = 1; k < r; k++)
			in->wide[i++] = WEOF;
	}
	in->valid_length = in->valid_raw_length = i;
	return REG_NOERROR;
}

/* Upper-cases a multibyte text. Characters whose upper-case form has another
   byte length switch to the slow path, which keeps raw_index. */
int build_wcs_upper_buffer(RegexInput *in)
{
	int32_t end = MIN(in->buffer_length, in->length);
	int32_t i = in->valid_length;
	char ubuf[MB_LEN_MAX > 64 ? MB_LEN_MAX : 64];
	char tbuf[64];
	int32_t src;

	// This path needs each working position to equal its raw offset, so it is skipped when there
	// is a translation, when maps_non_ascii is set, or when an earlier fill already shifted
	// positions.
	if (!in->translate && !in->maps_non_ascii && !in->positions_shifted) {
		while (i < end) {
			unsigned char ch = in->raw[in->raw_start + i];
			if (ch < 0x80 && mbsinit(&in->shift_state)) {
				unsigned char u = static_cast<unsigned char>(toupper(ch));
				in->bytes[i] = u;
				in->wide[i] = u;
				i++;
				continue;
			}
			int32_t remain = end - i;
			mbstate_t prev = in->shift_state;
			wchar_t wc;
			size_t r = mbrtowc(&wc, reinterpret_cast<const char *>(in->raw) + in->raw_start + i, size_t(remain),
			                   &in->shift_state);
			if (mb_complete(r)) {
				wint_t wcu = wint_t(wc);
				if (iswlower(wint_t(wc))) {
					wcu = towupper(wint_t(wc));
					// The upper-case form is encoded from the state in force before the character,
					// so its length m can be compared with r.
					mbstate_t st = prev;
					size_t m = wcrtomb(ubuf, wchar_t(wcu), &st);
					if (m == r)
						memcpy(in->bytes + i, ubuf, r);
					else if (m != size_t(-1)) {
						// The character is not consumed here. With the state restored, the slow
						// path decodes it again at the same i, and everything stored before i
						// stays valid.
						in->shift_state = prev;
						goto slow;
					} else {
						// The locale cannot encode the upper-case form, so the character stays as
						// it was.
						wcu = wint_t(wc);
						memcpy(in->bytes + i, in->raw + in->raw_start + i, r);
					}
				} else
					memcpy(in->bytes + i, in->raw + in->raw_start + i, r);
				in->wide[i++] = wcu;
				for (size_t k = 1; k < r; k++)
					in->wide[i++] = WEOF;
			} else if (r == size_t(-1) || r == 0 || (r == size_t(-2) && in->buffer_length >= in->length)) {
				in->bytes[i] = ch;
				in->wide[i] = r == 0 ? ch : raw_byte_wide(ch);
				i++;
				in->shift_state = prev;
			} else {
				in->shift_state = prev;
				break;
			}
		}
		in->valid_length = in->valid_raw_length = i;
		return REG_NOERROR;
	}

slow:
	/* unshifted positions equal raw offsets */
	src = in->positions_shifted ? in->valid_raw_length : i;
	// From here i counts working positions and src counts raw bytes from raw_start. They part as
	// soon as one character changes its length.
	while (i < end) {
		int32_t remain = end - i;
		mbstate_t prev = in->shift_state;
		const char *p;
		size_t avail;
		if (in->translate) {
			int32_t n = MIN(MIN(in->mb_max, remain), int32_t(sizeof tbuf));
			for (int32_t j = 0; j < n; j++)
				tbuf[j] = static_cast<char>(in->translate[in->raw[in->raw_start + src + j]]);
			p = tbuf;
			avail = size_t(n);
		} else {
			p = reinterpret_cast<const char *>(in->raw) + in->raw_start + src;
			avail = size_t(remain);
		}
		wchar_t wc;
		size_t r = mbrtowc(&wc, p, avail, &in->shift_state);
		if (mb_complete(r)) {
			wint_t wcu = wint_t(wc);
			const char *out = p;
			if (iswlower(wint_t(wc))) {
				mbstate_t st = prev;
				wint_t up = towupper(wint_t(wc));
				size_t m = wcrtomb(ubuf, wchar_t(up), &st);
				if (m != size_t(-1) && m != r) {
					// The longer form does not fit. Stopping before the character lets the caller
					// enlarge the buffers and resume at the same src.
					if (i + int32_t(m) > in->buffer_length) {
						in->shift_state = prev;
						break;
					}
					if (!in->raw_index) {
						in->raw_index = static_cast<int32_t *>(
						    malloc(sizeof(int32_t) * size_t(in->buffer_length) + 1));
						if (!in->raw_index)
							return REG_ESPACE;
					}
					// At the first shift, the positions stored so far still equal their raw
					// offsets, so the map begins as the identity for them.
					if (!in->positions_shifted) {
						for (int32_t k = 0; k < i; k++)
							in->raw_index[k] = k;
						in->positions_shifted = true;
					}
					memcpy(in->bytes + i, ubuf, m);
					in->wide[i] = up;
					in->raw_index[i] = src;
					for (size_t j = 1; j < m; j++) {
						// Extra positions of a longer form map to the last raw byte of the
						// character. A 2-byte character at src 4 with a 3-byte upper-case form
						// gets the entries 4, 5, 5, which keeps the map ascending for the binary
						// search in re_string_reconstruct.
						in->raw_index[i + int32_t(j)] = src + int32_t(MIN(j, r - 1));
						in->wide[i + int32_t(j)] = WEOF;
					}
					int32_t delta = int32_t(m) - int32_t(r);
					in->length += delta;
					if (in->raw_stop > src)
						in->stop += delta;
					// length has just changed by delta, so the loop limit must be computed again.
					end = MIN(in->buffer_length, in->length);
					i += int32_t(m);
					src += int32_t(r);
					continue;
				}
				if (m == r) {
					wcu = up;
					out = ubuf;
				}
			}
			memcpy(in->bytes + i, out, r);
			if (in->positions_shifted)
				for (size_t j = 0; j < r; j++)
					in->raw_index[i + int32_t(j)] = src + int32_t(j);
			in->wide[i] = wcu;
			for (size_t j = 1; j < r; j++)
				in->wide[i + int32_t(j)] = WEOF;
			i += int32_t(r);
			src += int32_t(r);
		} else if (r == size_t(-1) || r == 0 || (r == size_t(-2) && in->buffer_length >= in->length)) {
			unsigned char ch = in->raw[in->raw_start + src];
			if (in->translate)
				ch = in->translate[ch];
			in->bytes[i] = ch;
			in->wide[i] = r == 0 ? ch : raw_byte_wide(ch);
			if (in->positions_shifted)
				in->raw_index[i] = src;
			i++;
			src++;
			in->shift_state = prev;
		} else {
			in->shift_state = prev;
			break;
		}
	}
	in->valid_length = i;
	in->valid_raw_length = src;
	return REG_NOERROR;
}

/* Converts raw characters up to target without storing them. */
static int32_t re_string_skip_chars(RegexInput *in, int32_t target, wint_t *last_wc)
{
	// Stays WEOF when the loop has nothing to skip, which tells re_string_reconstruct to take the
	// context from its converted data instead.
	wint_t wc = WEOF;
	int32_t idx;
	size_t len;
	char buf[64];
	// Walks in whole characters from the end of the converted part, where shift_state belongs. The
	// result can pass target: with target 11 and a 3-byte character at 10 it is 13, and the caller
	// marks the 2 bytes left over as continuations.
	for (idx = in->raw_start + in->valid_raw_length; idx < target; idx += int32_t(len)) {
		int32_t remain = in->raw_length - idx;
		mbstate_t prev = in->shift_state;
		const char *p;
		size_t avail;
		if (in->translate) {
			int32_t n = MIN(MIN(in->mb_max, remain), int32_t(sizeof buf));
			for (int32_t j = 0; j < n; j++)
				buf[j] = static_cast<char>(in->translate[in->raw[idx + j]]);
			p = buf;
			avail = size_t(n);
		} else {
			p = reinterpret_cast<const char *>(in->raw) + idx;
			avail = size_t(remain);
		}
		wchar_t w;
		len = mbrtowc(&w, p, avail, &in->shift_state);
		if (!mb_complete(len)) {
			wc = (len == 0 || remain == 0) ? 0 : raw_byte_wide(static_cast<unsigned char>(p[0]));
			len = 1;
			in->shift_state = prev;
		} else
			wc = wint_t(w);
	}
	*last_wc = wc;
	return idx;
}

// A word character takes precedence over a newline. Word membership is tested only when the
// program uses word operators.
static unsigned wchar_context(const RegexInput *in, wint_t wc)
{
	if (in->word_ops_used && is_word_wchar(wc))
		return CTX_WORD;
	return (wc == L'\n' && in->newline_anchor) ? CTX_NEWLINE : 0;
}

// Byte counterpart of wchar_context. A null word_chars, as re_string_construct leaves it, means no
// byte counts as a word character.
static unsigned byte_context(const RegexInput *in, unsigned c)
{
	if (in->word_chars && bitset_contains(in->word_chars, c))
		return CTX_WORD;
	return (c == '\n' && in->newline_anchor) ? CTX_NEWLINE : 0;
}

// Moves the window so that position 0 is raw offset idx. It works out the context of the character
// before idx, keeps converted data that still applies, and refills the rest. Moving back restarts
// from the beginning of the text; moving within the converted part shifts it down; moving past it
// discards it.
int re_string_reconstruct(RegexInput *in, int32_t idx, int eflags)
{
	int32_t offset = idx - in->raw_start;
	// Shift state and position shifts can be followed in the forward direction only, so going back
	// resets everything to raw offset 0 and then advances by idx.
	if (offset < 0) {
		if (in->mb_max > 1)
			memset(&in->shift_state, 0, sizeof in->shift_state);
		in->length = in->raw_length;
		in->stop = in->raw_stop;
		in->valid_length = 0;
		in->raw_start = 0;
		in->valid_raw_length = 0;
		in->positions_shifted = false;
		in->preceding_context = (eflags & REG_NOTBOL) ? CTX_BUF_START : CTX_NEWLINE | CTX_BUF_START;
		if (!in->owns_bytes)
			in->bytes = const_cast<unsigned char *>(in->raw);
		offset = idx;
	}

	if (offset != 0) {
		if (offset < in->valid_raw_length) {
			if (in->positions_shifted) {
				// raw_index ascends, so a binary search finds the position for offset. If no entry
				// equals it, mid ends at the first larger one, or at valid_length.
				int32_t low = 0, high = in->valid_length, mid = 0;
				do {
					mid = (high + low) / 2;
					if (in->raw_index[mid] > offset)
						high = mid;
					else if (in->raw_index[mid] < offset)
						low = mid + 1;
					else
						break;
				} while (low < high);
				if (in->raw_index[mid] < offset)
					++mid;
				in->preceding_context = re_string_context_at(in, mid - 1, eflags);
				// Nothing before offset was shifted, so the converted data can be moved down and
				// its map entries reduced: with offset 3, the entries 3, 5 become 0, 2.
				if (offset < in->valid_length && mid == offset && in->raw_index[mid] == offset) {
					int32_t keep = in->valid_length - offset;
					memmove(in->wide, in->wide + offset, sizeof(wint_t) * size_t(keep));
					memmove(in->bytes, in->bytes + offset, size_t(keep));
					in->valid_length -= offset;
					in->valid_raw_length -= offset;
					for (int32_t k = 0; k < in->valid_length; k++)
						in->raw_index[k] = in->raw_index[k + offset] - offset;
				} else {
					// Data before the new start was shifted, so the conversion is dropped and
					// lengths return to raw units. The added offset cancels the subtraction near
					// the end of this function.
					in->positions_shifted = false;
					in->length = in->raw_length - idx + offset;
					in->stop = in->raw_stop - idx + offset;
					/* mid may be valid_length: no position maps at or after offset */
					while (mid > 0 && mid < in->valid_length && in->raw_index[mid - 1] == in->raw_index[mid])
						--mid;
					while (mid < in->valid_length && in->wide[mid] == WEOF)
						++mid;
					if (mid == in->valid_length)
						in->valid_length = 0;
					else {
						// If idx falls inside a character, the bytes up to the next character
						// start are marked as continuations, and conversion resumes after them.
						in->valid_length = MAX(in->raw_index[mid] - offset, 0);
						for (int32_t k = 0; k < in->valid_length; k++) {
							in->wide[k] = WEOF;
							if (in->owns_bytes)
								in->bytes[k] = 255;
						}
					}
					in->valid_raw_length = in->valid_length;
				}
			} else {
				// The context must be read before the moves below overwrite the data it depends
				// on.
				in->preceding_context = re_string_context_at(in, offset - 1, eflags);
				int32_t keep = in->valid_length - offset;
				if (in->mb_max > 1)
					memmove(in->wide, in->wide + offset, sizeof(wint_t) * size_t(keep));
				if (in->owns_bytes)
					memmove(in->bytes, in->bytes + offset, size_t(keep));
				in->valid_length -= offset;
				in->valid_raw_length -= offset;
			}
		} else {
			int32_t prev_valid = in->valid_length;
			if (in->positions_shifted) {
				in->length = in->raw_length - idx + offset;
				in->stop = in->raw_stop - idx + offset;
				in->positions_shifted = false;
			}
			// Just valid_length is cleared at this point. valid_raw_length must keep its old value
			// until re_string_skip_chars has run, because that resumes there.
			in->valid_length = 0;
			if (in->mb_max > 1) {
				wint_t wc = WEOF;
				bool found = false;
				if (in->utf8) {
					// UTF-8 can be entered anywhere: stepping back over bytes of the form 10xxxxxx
					// finds the lead byte without decoding all the text skipped. If bytes 5 to 7
					// are one character and idx is 7, p becomes 5 and one leftover position
					// remains.
					int32_t lowest = MAX(idx - in->mb_max, 0);
					int32_t p = idx - 1;
					while (p >= lowest && (in->raw[p] & 0xC0) == 0x80)
						--p;
					if (p >= lowest) {
						char buf[6];
						const char *s;
						size_t avail = size_t(in->raw_length - p);
						if (in->translate) {
							avail = MIN(avail, sizeof buf);
							for (size_t j = 0; j < avail; j++)
								buf[j] = static_cast<char>(in->translate[in->raw[p + int32_t(j)]]);
							s = buf;
						} else
							s = reinterpret_cast<const char *>(in->raw) + p;
						mbstate_t st;
						memset(&st, 0, sizeof st);
						wchar_t w;
						unsigned char c0 = static_cast<unsigned char>(s[0]);
						size_t r;
						if (c0 > 0 && c0 < 0x80) {
							w = wchar_t(c0);	/* ASCII needs no conversion */
							r = 1;
						} else
							r = mbrtowc(&w, s, avail, &st);
						// The decoded character must reach idx. Otherwise the bytes before idx are
						// malformed and the slower scan below decides.
						if (mb_complete(r) && p + int32_t(r) >= idx) {
							memset(&in->shift_state, 0, sizeof in->shift_state);
							wc = wint_t(w);
							in->valid_length = p + int32_t(r) - idx;
							found = true;
						}
					}
				}
				if (!found)
					in->valid_length = re_string_skip_chars(in, idx, &wc) - idx;
				if (wc == WEOF)
					in->preceding_context = re_string_context_at(in, prev_valid - 1, eflags);
				else
					in->preceding_context = wchar_context(in, wc);
				for (int32_t k = 0; k < in->valid_length; k++) {
					in->wide[k] = WEOF;
					if (in->owns_bytes)
						in->bytes[k] = 255;
				}
				in->valid_raw_length = in->valid_length;
			} else {
				unsigned c = in->raw[in->raw_start + offset - 1];
				if (in->translate)
					c = in->translate[c];
				in->preceding_context = byte_context(in, c);
				in->valid_raw_length = 0;
			}
		}
		// Borrowed bytes point into the raw text, so the pointer itself moves with the window.
		if (!in->owns_bytes)
			in->bytes += offset;
	}
	in->raw_start = idx;
	in->length -= offset;
	in->stop -= offset;

	if (in->mb_max > 1) {
		if (in->case_fold) {
			int err = build_wcs_upper_buffer(in);
			if (err)
				return err;
		} else
			build_wcs_buffer(in);
	} else if (in->owns_bytes) {
		if (in->case_fold)
			build_upper_buffer(in);
		else if (in->translate)
			re_string_translate_buffer(in);
	} else
		in->valid_length = in->length;
	in->cursor = 0;
	return REG_NOERROR;
}

// Tells what the character at idx means to anchors and word operators. Any index below 0 yields
// the context saved by re_string_reconstruct, and the end of the text counts as a newline unless
// REG_NOTEOL is given. In multibyte text it steps back over WEOF to the start of the character.
unsigned re_string_context_at(const RegexInput *in, int32_t idx, int eflags)
{
	if (idx < 0)
		return in->preceding_context;
	if (idx == in->length)
		return (eflags & REG_NOTEOL) ? CTX_BUF_END : CTX_NEWLINE | CTX_BUF_END;
	if (in->mb_max > 1) {
		int32_t k = idx;
		wint_t wc = in->wide[k];
		while (wc == WEOF) {
			if (--k < 0)
				return in->preceding_context;
			wc = in->wide[k];
		}
		return wchar_context(in, wc);
	}
	return byte_context(in, in->bytes[idx]);
}

// Looks k positions past the cursor and returns the byte as it was before folding and translation.
// Parts of multibyte characters, and non-ASCII bytes once positions have shifted, come from the
// converted buffer instead.
unsigned char re_string_peek_byte_case(const RegexInput *in, int32_t k)
{
	int32_t off = in->cursor + k;
	if (!in->owns_bytes)
		return in->bytes[off];
	if (in->mb_max > 1 && !re_string_is_single_byte_char(in, off))
		return in->bytes[off];
	int32_t raw_off = in->positions_shifted ? in->raw_index[off] : off;
	unsigned char ch = in->raw[in->raw_start + raw_off];
	if (in->positions_shifted && ch >= 0x80)
		return in->bytes[off];
	return ch;
}

// Consuming counterpart of re_string_peek_byte_case.
unsigned char re_string_fetch_byte_case(RegexInput *in)
{
	if (!in->owns_bytes)
		return re_string_fetch_byte(in);
	if (in->positions_shifted) {
		if (re_string_first_byte(in, in->cursor)) {
			unsigned char ch = in->raw[in->raw_start + in->raw_index[in->cursor]];
			if (ch < 0x80) {
				// The upper-case form of an ASCII byte may occupy several positions, so the cursor
				// skips the whole converted character.
				in->cursor += re_string_char_size_at(in, in->cursor);
				return ch;
			}
		}
		return re_string_fetch_byte(in);
	}
	return in->raw[in->raw_start + in->cursor++];
}

} // namespace vesk
