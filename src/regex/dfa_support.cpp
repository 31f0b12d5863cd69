// DFA support: syntax settings, byte contexts, byte-set table, case
// folding maps, class names and the allocators (whose failure is fatal).
#include "regex/dfa_internal.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <langinfo.h>
#include <cwctype>

namespace vesk {
namespace dfa_impl {

// Holds the settings shared by every automaton compile and the helpers that read them. Callers
// first pass the syntax, folding and end-of-line byte through dfasyntax, and a translation table
// through dfacasetable. dfa_setup_locale then turns the folding flag, that table and the current
// locale into byte maps, so it has to run after both. The state is global and unlocked, so a
// second compile overwrites the settings of the first.
uint64_t syntax_bits;
bool syntax_bits_set;
bool case_fold;
unsigned char eolbyte = '\n';
int sbit[256];
CharClass letters;
CharClass newline;

unsigned char subject_map[256];
unsigned char class_map[256];
bool fold_active;
bool icase_names;
bool locale_utf8;
bool locale_multibyte;

DfaMatcher *dfa;

static const unsigned char *user_casetable;

/* ---- allocation ---- */

[[noreturn]] void xalloc_die()
{
	static char msg[256];
	std::snprintf(msg, sizeof msg, "xalloc: malloc failed: %s", std::strerror(errno ? errno : ENOMEM));
	dfaerror(msg);
}

void *xmalloc(size_t n)
{
	// malloc(0) may return null, so one byte is requested and null can only mean failure.
	void *p = std::malloc(n == 0 ? 1 : n);
	if (p == nullptr)
		xalloc_die();
	return p;
}

void *xnmalloc(size_t n, size_t size)
{
	// Dividing avoids computing a product that could wrap to a small size; the zero test guards
	// the division.
	if (size != 0 && n > SIZE_MAX / size)
		xalloc_die();
	return xmalloc(n * size);
}

void *xcalloc(size_t n, size_t size)
{
	void *p = xnmalloc(n, size);
	// The product cannot wrap here, because xnmalloc has already rejected such counts.
	std::memset(p, 0, n * size);
	return p;
}

void *xzalloc(size_t size) { return xcalloc(1, size); }

void *xrealloc(void *p, size_t size)
{
	void *q = std::realloc(p, size == 0 ? 1 : size);
	if (q == nullptr)
		xalloc_die();
	return q;
}

void *xnrealloc(void *p, size_t n, size_t size)
{
	if (size != 0 && n > SIZE_MAX / size)
		xalloc_die();
	return xrealloc(p, n * size);
}

// Grows an array by about half and stores the new element count in *pn. With 8-byte elements, a
// null p and a zero count, it starts at 64 / 8 = 8, and the next call gives 8 + 9 / 2 = 12.
void *x2nrealloc(void *p, size_t *pn, size_t size)
{
	size_t n = *pn;
	if (p == nullptr) {
		if (n == 0) {
			n = 64 / size;
			if (n == 0)
				n = 1;
		}
	} else {
		// The constant is two thirds of the size_t range, so growing by half stays within it.
		if (n >= 0xAAAAAAAAAAAAAAAAull / size)
			xalloc_die();
		n += (n + 1) / 2;
	}
	*pn = n;
	return xnrealloc(p, n, size);
}

void *xmemdup(const void *p, size_t size)
{
	void *q = xmalloc(size);
	std::memcpy(q, p, size);
	return q;
}

/* ---- contexts ---- */

/* A NUL byte is an ordinary character: the full matcher never treats it as
   a line end, so neither may the automaton. */
int char_context(unsigned char b)
{
	// Tested first, so an end-of-line byte that is also a letter counts as a line end.
	if (b == eolbyte)
		return CONTEXT_EOL;
	if (btowc(b) != WEOF && (std::isalnum(b) || b == '_'))
		return CONTEXT_WORD;
	return CONTEXT_OTHER;
}

int charclass_context(const CharClass &c)
{
	// The result is a union: a set holding "a" and the end-of-line byte yields both CONTEXT_WORD
	// and CONTEXT_EOL.
	int ctx = 0;
	if (tstbit(eolbyte, c))
		ctx |= CONTEXT_EOL;
	for (int i = 0; i < 8; i++) {
		if (c.w[i] & letters.w[i])
			ctx |= CONTEXT_WORD;
		if (c.w[i] & ~(letters.w[i] | newline.w[i]))
			ctx |= CONTEXT_OTHER;
	}
	return ctx;
}

// Equal sets share one index. Sets are only appended here, so indexes already handed out stay
// valid.
size_t charclass_index(const CharClass &c)
{
	for (size_t i = 0; i < dfa->byte_set_count; i++)
		if (equal(dfa->byte_sets[i], c))
			return i;
	grow_for(dfa->byte_sets, dfa->byte_set_capacity, dfa->byte_set_count + 1);
	dfa->byte_sets[dfa->byte_set_count] = c;
	return dfa->byte_set_count++;
}

/* ---- syntax and locale ---- */

} // namespace dfa_impl

void dfasyntax(uint64_t bits, bool fold, unsigned char eol)
{
	// These are stored before the early return below, since they may change while the contexts do
	// not.
	syntax_bits = bits;
	syntax_bits_set = true;
	case_fold = fold;
	/* the byte contexts change only with the end-of-line byte and the
	 * locale: every compile comes here, most with both as before */
	static int contexts_eol = -1;
	static char contexts_locale[64];
	const char *name = setlocale(LC_CTYPE, nullptr);
	if (name == nullptr)
		name = "";
	// The initial -1 equals no byte, so the first call builds the tables. A locale name over 63
	// characters never equals its truncated copy and rebuilds them each time.
	if (contexts_eol == eol && std::strncmp(name, contexts_locale, sizeof contexts_locale) == 0)
		return;
	contexts_eol = eol;
	std::snprintf(contexts_locale, sizeof contexts_locale, "%s", name);
	// Must precede the loop, because char_context reads eolbyte.
	eolbyte = eol;
	zeroset(letters);
	zeroset(newline);
	for (int b = 0; b < 256; b++) {
		sbit[b] = char_context((unsigned char) b);
		if (sbit[b] == CONTEXT_WORD)
			setbit(b, letters);
		else if (sbit[b] == CONTEXT_EOL)
			setbit(b, newline);
	}
}


// Only the pointer is kept, so the table must outlive its use; null selects tolower.
void dfacasetable(const unsigned char *table) { user_casetable = table; }

namespace dfa_impl {

bool using_utf8()
{
	const char *cs = nl_langinfo(CODESET);
	return cs != nullptr && std::strcmp(cs, "UTF-8") == 0;
}

/* Sets the folding maps so that byte sets fold exactly as the full matcher
   does: through the translation table in single-byte locales, by
   upper-casing in UTF-8. */
void dfa_setup_locale()
{
	locale_multibyte = MB_CUR_MAX > 1;
	locale_utf8 = locale_multibyte && using_utf8();
	icase_names = false;
	fold_active = false;
	for (int b = 0; b < 256; b++)
		subject_map[b] = class_map[b] = (unsigned char) b;
	if (!case_fold)
		return;
	fold_active = true;
	if (!locale_multibyte) {
		for (int b = 0; b < 256; b++)
			subject_map[b] = class_map[b] =
				user_casetable ? user_casetable[b] : (unsigned char) std::tolower(b);
	} else {
		// Only subject_map folds here, and only for ASCII; class_map stays the identity.
		icase_names = true;
		for (int b = 0; b < 128; b++)
			subject_map[b] = (unsigned char) std::toupper(b);
	}
}

// Collects the bytes whose mapped value is in s. Under upper-casing, a set of "A" gives "A" and
// "a", while a set of "a" alone gives nothing.
void unmap_set(const CharClass &s, CharClass &out)
{
	zeroset(out);
	for (int x = 0; x < 256; x++)
		if (tstbit(subject_map[x], s))
			setbit(x, out);
}

/* ---- class names ---- */

static int is_alpha(int c) { return std::isalpha(c); }
static int is_upper(int c) { return std::isupper(c); }
static int is_lower(int c) { return std::islower(c); }
static int is_digit(int c) { return std::isdigit(c); }
static int is_xdigit(int c) { return std::isxdigit(c); }
static int is_space(int c) { return std::isspace(c); }
static int is_punct(int c) { return std::ispunct(c); }
static int is_alnum(int c) { return std::isalnum(c); }
static int is_print(int c) { return std::isprint(c); }
static int is_graph(int c) { return std::isgraph(c); }
static int is_cntrl(int c) { return std::iscntrl(c); }
static int is_blank_c(int c) { return c == ' ' || c == '\t'; }

static const PredName prednames[] = {
	{ "alpha", is_alpha, false }, { "upper", is_upper, false }, { "lower", is_lower, false },
	{ "digit", is_digit, true }, { "xdigit", is_xdigit, true }, { "space", is_space, false },
	{ "punct", is_punct, false }, { "alnum", is_alnum, false }, { "print", is_print, false },
	{ "graph", is_graph, false }, { "cntrl", is_cntrl, false }, { "blank", is_blank_c, false },
	{ nullptr, nullptr, false },
};

// Never returns null: an unknown name yields the final row, so callers must test its name field.
const PredName *find_pred(const char *name)
{
	const PredName *p = prednames;
	for (; p->name != nullptr; p++)
		if (std::strcmp(p->name, name) == 0)
			break;
	return p;
}

} // namespace dfa_impl
} // namespace vesk
