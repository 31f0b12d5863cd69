// DFA must strings: from the postfix tokens, a string every match must
// contain, so that a search can reject a text without running the
// automaton.
#include "regex/dfa_internal.h"

namespace vesk {
namespace dfa_impl {

// Walks the postfix tokens as a stack machine to find a string that matches must contain. Each
// operand is one record; an operator pops its operands, combines what they guarantee and leaves
// the result in the lowest popped slot. At TOK_END dfamust takes the longest candidate and stores
// a copy in the matcher, where dfamusts finds it. The tokens must therefore be complete before
// dfamust runs.
struct DfaMustRecord {
	// Null-terminated array of strings that each occur in every match of the operand; enlist keeps
	// entries from containing one another.
	char **candidates;
	char *prefix;
	char *suffix;
	// The operand's full text when it can match just one string; empty means unknown, not an empty
	// match.
	char *whole;
};

static char *empty_string()
{
	char *s = static_cast<char *>(xmalloc(2));
	s[0] = s[1] = '\0';
	return s;
}

static char *copy_string(const char *s, size_t n)
{
	char *r = static_cast<char *>(xmalloc(n + 1));
	std::memcpy(r, s, n);
	r[n] = '\0';
	return r;
}

static size_t list_count(char **list)
{
	size_t n = 0;
	while (list[n] != nullptr)
		n++;
	return n;
}

// Empties the list but keeps its array, which resetmust goes on using; to drop a list, free the
// array afterwards.
static void freelist(char **list)
{
	for (size_t i = 0; list[i] != nullptr; i++) {
		std::free(list[i]);
		list[i] = nullptr;
	}
}

static char **new_list()
{
	char **l = static_cast<char **>(xmalloc(sizeof(char *)));
	l[0] = nullptr;
	return l;
}

/* Must strings are cut to this length: any piece of one is still a must,
   and unbounded ones make the pass quadratic in the pattern (a{10000}). */
constexpr size_t MUST_MAX = 256;

/* Whether little occurs in big; memmem is linear where strstr need not be. */
static bool contains(const char *big, const char *little, size_t little_len)
{
	return memmem(big, std::strlen(big), little, little_len) != nullptr;
}

// Adds a copy of s unless an entry already contains it. The array may move, so callers must store
// the returned pointer.
static char **enlist(char **list, const char *s, size_t n)
{
	char *news = copy_string(s, n);
	size_t count = list_count(list);
	for (size_t i = 0; i < count; i++)
		if (contains(list[i], news, n)) {
			std::free(news);
			return list;
		}
	// The last entry fills the hole and i stays put, so the moved entry is tested too: adding
	// "abc" to {ab, cd, bc} drops ab, moves bc to slot 0, drops it as well and leaves {cd, abc}.
	for (size_t i = 0; i < count;) {
		if (contains(news, list[i], std::strlen(list[i]))) {
			std::free(list[i]);
			list[i] = list[--count];
			list[count] = nullptr;
		} else
			i++;
	}
	list = static_cast<char **>(xnrealloc(list, count + 2, sizeof(char *)));
	list[count] = news;
	list[count + 1] = nullptr;
	return list;
}

// For each start in left, finds the longest run that also occurs in right. With "abcd" and "xbcy"
// the start at b yields "bc"; the later "c" is contained in that, so enlist discards it.
static char **comsubs(const char *left, const char *right)
{
	char **cpp = new_list();
	for (const char *lcp = left; *lcp != '\0'; lcp++) {
		size_t len = 0;
		for (const char *rcp = std::strchr(right, *lcp); rcp != nullptr; rcp = std::strchr(rcp + 1, *lcp)) {
			size_t i = 1;
			while (lcp[i] != '\0' && lcp[i] == rcp[i])
				i++;
			if (i > len)
				len = i;
		}
		if (len > 0)
			cpp = enlist(cpp, lcp, len);
	}
	return cpp;
}

static char **addlists(char **old, char **add)
{
	for (size_t i = 0; add[i] != nullptr; i++)
		old = enlist(old, add[i], std::strlen(add[i]));
	return old;
}

static char **inboth(char **left, char **right)
{
	char **both = new_list();
	for (size_t l = 0; left[l] != nullptr; l++)
		for (size_t r = 0; right[r] != nullptr; r++) {
			char **temp = comsubs(left[l], right[r]);
			both = addlists(both, temp);
			freelist(temp);
			std::free(temp);
		}
	return both;
}

static void set_string(char *&dst, const char *s, size_t n)
{
	std::free(dst);
	dst = copy_string(s, n);
}

static void resetmust(DfaMustRecord &m)
{
	m.prefix[0] = m.suffix[0] = m.whole[0] = '\0';
	freelist(m.candidates);
}

static char *concat(const char *a, const char *b)
{
	size_t la = std::strlen(a), lb = std::strlen(b);
	char *r = static_cast<char *>(xmalloc(la + lb + 1));
	std::memcpy(r, a, la);
	std::memcpy(r + la, b, lb + 1);
	return r;
}

/* a followed by b, at most MUST_MAX bytes of it: the head, or the tail */
static char *concat_head(const char *a, const char *b)
{
	char *r = concat(a, b);
	if (std::strlen(r) > MUST_MAX)
		r[MUST_MAX] = '\0';
	return r;
}

static char *concat_tail(const char *a, const char *b)
{
	char *r = concat(a, b);
	size_t len = std::strlen(r);
	if (len > MUST_MAX)
		std::memmove(r, r + len - MUST_MAX, MUST_MAX + 1);
	return r;
}

void dfamust(DfaMatcher *d)
{
	size_t n = d->token_count + 1;
	DfaMustRecord *musts = static_cast<DfaMustRecord *>(xnmalloc(n, sizeof(DfaMustRecord)));
	for (size_t i = 0; i < n; i++) {
		musts[i].candidates = new_list();
		musts[i].prefix = empty_string();
		musts[i].suffix = empty_string();
		musts[i].whole = empty_string();
	}
	DfaMustRecord *mp = musts;
	char *result = nullptr;
	bool exact = false;
	bool done = false;
	bool ended_early = false;

	for (size_t ri = 0; ri < d->token_count && !done; ri++) {
		DfaToken t = d->tokens[ri];
		switch (t) {
		case TOK_STAR:
		case TOK_OPTIONAL:
			// Zero occurrences are allowed, so the operand no longer guarantees anything.
			mp--;
			resetmust(*mp);
			break;
		// One occurrence is certain, so candidates, prefix and suffix stay, but the number of
		// copies is open. Nothing was popped, hence the continue past mp++.
		case TOK_PLUS:
			(mp - 1)->whole[0] = '\0';
			continue;
		case TOK_OR: {
			DfaMustRecord &r = *--mp;
			DfaMustRecord &l = *--mp;
			if (std::strcmp(l.whole, r.whole) != 0)
				l.whole[0] = '\0';
			size_t i = 0;
			while (l.prefix[i] != '\0' && l.prefix[i] == r.prefix[i])
				i++;
			l.prefix[i] = '\0';
			size_t ll = std::strlen(l.suffix), rl = std::strlen(r.suffix), k = 0;
			while (k < ll && k < rl && l.suffix[ll - 1 - k] == r.suffix[rl - 1 - k])
				k++;
			// Keeps the common tail of k bytes and its terminator. For abc|xbc k is 2: suffix
			// becomes "bc", prefix is empty and inboth yields {bc}.
			std::memmove(l.suffix, l.suffix + ll - k, k + 1);
			char **both = inboth(l.candidates, r.candidates);
			freelist(l.candidates);
			std::free(l.candidates);
			l.candidates = both;
			break;
		}
		case TOK_CONCAT: {
			DfaMustRecord &r = *--mp;
			DfaMustRecord &l = *--mp;
			l.candidates = addlists(l.candidates, r.candidates);
			// This join needs the left suffix as it was, so it comes before the suffix is
			// rewritten below.
			if (l.suffix[0] != '\0' && r.prefix[0] != '\0') {
				char *tp = concat(l.suffix, r.prefix);
				l.candidates = enlist(l.candidates, tp, std::strlen(tp));
				std::free(tp);
			}
			// The right prefix may extend the left one only if the left text is fully known. In
			// ab*c the left operand ab* is not, so prefix stays "a".
			if (l.whole[0] != '\0') {
				char *tp = concat_head(l.prefix, r.prefix);
				std::free(l.prefix);
				l.prefix = tp;
			}
			// Likewise the left suffix reaches the end only through a right operand of known text.
			if (r.whole[0] == '\0')
				l.suffix[0] = '\0';
			char *ts = concat_tail(l.suffix, r.suffix);
			std::free(l.suffix);
			l.suffix = ts;
			if (l.whole[0] != '\0' && r.whole[0] != '\0') {
				char *tw = concat(l.whole, r.whole);
				std::free(l.whole);
				l.whole = tw;
				if (std::strlen(tw) > MUST_MAX)
					tw[0] = '\0'; /* too long to keep: no longer known */
			} else
				l.whole[0] = '\0';
			break;
		}
		case TOK_END:
			result = nullptr;
			{
				size_t best = 0;
				for (size_t i = 0; musts[0].candidates[i] != nullptr; i++) {
					size_t len = std::strlen(musts[0].candidates[i]);
					if (len > best) {
						best = len;
						result = musts[0].candidates[i];
					}
				}
				if (result != nullptr)
					exact = std::strcmp(result, musts[0].whole) == 0;
				size_t plen = std::strlen(musts[0].prefix);
				if (plen > 0 && !ended_early) {
					d->prefix = copy_string(musts[0].prefix, plen);
					d->prefix_len = plen;
				}
			}
			done = true;
			continue;
		default:
			if (t < TOK_END) {
				continue;
			} else if (t == 0) {
				// A NUL byte would end these C strings, so the pass stops with result still null
				// and no must is recorded.
				ended_early = true;
				done = true;
				continue;
			} else if (t > 0 && t < 256) {
				resetmust(*mp);
				char c = (char) t;
				set_string(mp->whole, &c, 1);
				set_string(mp->prefix, &c, 1);
				set_string(mp->suffix, &c, 1);
				mp->candidates = enlist(mp->candidates, &c, 1);
			} else
				resetmust(*mp);
			break;
		}
		mp++;
	}

	// result points into musts[0], so it is copied before the cleanup below; d->must shares the
	// node's text.
	if (result != nullptr && result[0] != '\0') {
		DfaMustNode *dm = static_cast<DfaMustNode *>(xmalloc(sizeof(DfaMustNode)));
		dm->is_exact = exact;
		dm->text = copy_string(result, std::strlen(result));
		dm->next = d->must_list;
		d->must_list = dm;
		d->must = dm->text;
		d->must_len = std::strlen(dm->text);
	}
	for (size_t i = 0; i < n; i++) {
		freelist(musts[i].candidates);
		std::free(musts[i].candidates);
		std::free(musts[i].prefix);
		std::free(musts[i].suffix);
		std::free(musts[i].whole);
	}
	std::free(musts);
}

} // namespace dfa_impl

// Returns the stored text itself, not a copy. Without a must it returns null and leaves *exact
// unwritten, so callers should preset it.
const char *dfamusts(const DfaMatcher *d, int *exact)
{
	if (d == nullptr || d->must_list == nullptr)
		return nullptr;
	if (exact != nullptr)
		*exact = d->must_list->is_exact;
	return d->must_list->text;
}

} // namespace vesk
