// Regular-expression glue: rewrites AWK regexp text for the matchers,
// compiles it into both, and answers searches with the DFA first when no
// position is wanted.
#include "regex/re.h"
#include "values/values.h"
#include "interp/interp.h"
#include "frontend/frontend.h"

namespace vesk {

static RegexSyntax syn;
static char *buf;		/* rewrite buffer: only grows */
static size_t buflen;
static bool dfa_disabled;
static bool dfa_checked;

struct BracketClassName {
	const char *name;
	size_t len;
	bool warned;
};
static BracketClassName bracket_class_names[] = {
	{ "[:alpha:]", 9, false }, { "[:digit:]", 9, false }, { "[:alnum:]", 9, false },
	{ "[:upper:]", 9, false }, { "[:lower:]", 9, false }, { "[:space:]", 9, false },
	{ "[:xdigit:]", 10, false }, { "[:punct:]", 9, false }, { "[:print:]", 9, false },
	{ "[:graph:]", 9, false }, { "[:cntrl:]", 9, false }, { "[:blank:]", 9, false },
};
static bool range_lint_done;

static bool is_metachar(unsigned char c)
{
	return c != '\0' && std::strchr(".*+(){}[]|?^$\\", c) != nullptr;
}

/*
 * Warns about "[:alpha:]" written without its outer brackets and, under
 * lint, about locale-dependent ranges. Scans within the text only.
 */
static void check_bracket_exp(const char *s, size_t length)
{
	if (length == 0)
		return;
	const char *end = s + length;
	const char *sp = s;
	for (;;) {
		const char *sp2 = static_cast<const char *>(std::memchr(sp, '[', end - sp));
		if (sp2 == nullptr)
			break;
		int count = 1;
		const char *open = sp2;
		for (sp2++; sp2 < end; sp2++) {
			if (*sp2 == '[')
				count++;
			else if (*sp2 == ']' && sp2 > open) {
				if (sp2[-1] != '[' && sp2[-1] != '\\' &&
				    !(sp2 - 2 >= s && sp2[-2] == '[' && sp2[-1] == '^'))
					count--;
			} else if (*sp2 == '-' && count == 1 && do_lint() && !range_lint_done
				   && sp2 > s && sp2 + 1 < end) {
				unsigned char before = sp2[-1], after = sp2[1];
				bool after_caret_open = sp2 - 2 >= s && sp2[-2] == '[' && sp2[-1] == '^';
				if (before != '[' && after != ']' && !isdigit(before) && !isdigit(after)
				    && !after_caret_open) {
					range_lint_done = true;
					warning(_("range of the form `[%c-%c]' is locale dependent"), before, after);
				}
			}
			if (count == 0) {
				sp2++;
				break;
			}
		}
		if (count > 0)
			break;
		size_t len = sp2 - open;
		for (auto &row : bracket_class_names) {
			if (row.warned || row.len != len || std::memcmp(row.name, open, len) != 0)
				continue;
			warning(_("regexp component `%.*s' should probably be `[%.*s]'"),
				(int) len, open, (int) len, open);
			row.warned = true;
			break;
		}
		sp = sp2;
	}
}

CompiledRegex *make_regexp(const char *s, size_t len, bool ignorecase, bool dfa, bool canfatal)
{
	if (!dfa_checked) {
		dfa_disabled = std::getenv("VESK_NO_DFA") != nullptr;
		dfa_checked = true;
	}
	check_bracket_exp(s, len);

	if (buf == nullptr || buflen < len + 2) {
		buf = static_cast<char *>(erealloc(buf, len + 2, "make_regexp", "buf"));
		buflen = len + 2;
	}

	const char *src = s;
	const char *end = s + len;
	char *dest = buf;
	bool anchor = false;
	mbstate_t mbs;
	std::memset(&mbs, 0, sizeof(mbs));
	size_t mb_left = 0;	/* bytes of a multibyte character still to copy */

	while (src < end) {
		if (mb_left > 0) {
			if (*src == '^' || *src == '$')
				anchor = true;
			*dest++ = *src++;
			mb_left--;
			continue;
		}
		if (vesk_mb_cur_max > 1) {
			size_t n = mbrlen(src, end - src, &mbs);
			if (n == (size_t) -1 || n == (size_t) -2) {
				std::memset(&mbs, 0, sizeof(mbs));
			} else if (n > 1) {
				mb_left = n;
				continue;
			}
		}
		if (*src != '\\') {
			if (*src == '^' || *src == '$')
				anchor = true;
			*dest++ = *src++;
			continue;
		}
		/* a backslash */
		if (src + 1 >= end) {
			/* trailing backslash: let the compiler report it */
			*dest++ = *src++;
			continue;
		}
		int c = (signed char) src[1];
		switch (c) {
		case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
		case 'a': case 'b': case 'f': case 'n': case 'r': case 't': case 'v': case 'x': {
			const char *p = src + 1;
			int value = parse_escape(&p);
			if (value < 0)
				cant_happen();
			bool literal = do_traditional() && !do_posix() && (isdigit(c) || c == 'x')
				       && std::strchr("()|*+?.^$\\[]", value) != nullptr && value != 0;
			if (literal)
				*dest++ = '\\';
			else if (value == '^' || value == '$')
				anchor = true;	/* an escape that became an anchor */
			*dest++ = (char) value;
			src = p;
			break;
		}
		case '8':
		case '9':
			*dest++ = (char) c;
			src += 2;
			break;
		case 'y':
			if (!do_traditional()) {
				*dest++ = '\\';
				*dest++ = 'b';
				src += 2;
				break;
			}
			[[fallthrough]];
		default:
			if (c == '`' || c == '\'')
				anchor = true;	/* text start and end are anchors too */
			*dest++ = '\\';
			*dest++ = (char) c;
			src += 2;
			break;
		}
	}
	*dest = '\0';
	size_t rlen = dest - buf;

	CompiledRegex *rp = static_cast<CompiledRegex *>(ezalloc(sizeof(CompiledRegex), "make_regexp", "rp"));
	rp->pat.fastmap = static_cast<char *>(emalloc(256, "make_regexp", "rp->pat.fastmap"));
	rp->dfa_matcher = nullptr;

	if (ignorecase) {
		if (vesk_mb_cur_max > 1) {
			syn |= RE_ICASE;
			rp->pat.translate = nullptr;
		} else {
			syn &= ~RE_ICASE;
			rp->pat.translate = casetable;
		}
	} else {
		syn &= ~RE_ICASE;
		rp->pat.translate = nullptr;
	}

	dfasyntax(syn | (ignorecase ? RE_ICASE : 0), ignorecase, '\n');
	re_set_syntax(syn);

	const char *rerr = re_compile_pattern(buf, rlen, &rp->pat);
	if (rerr != nullptr) {
		refree(rp);
		if (canfatal)
			r_fatal("%s: /%s/", rerr, buf);
		error("%s: /%s/", rerr, buf);
		return nullptr;
	}

	pb_set_flag(&rp->pat, PB_NEWLINE_IS_ANCHOR, false);

	if (dfa && !dfa_disabled) {
		rp->use_dfa = 1;
		rp->dfa_matcher = dfaalloc();
		dfacasetable(casetable);
		dfacomp(buf, rlen, rp->dfa_matcher, 1);
		if (!dfa_supported(rp->dfa_matcher)) {
			/* beyond the DFA's budgets or reach: the full matcher alone */
			dfafree(rp->dfa_matcher);
			std::free(rp->dfa_matcher);
			rp->dfa_matcher = nullptr;
			rp->use_dfa = 0;
		}
	} else
		rp->use_dfa = 0;

	rp->has_line_anchor = anchor ? 1 : 0;
	rp->has_metachars = 0;
	rp->can_match_long = 0;
	for (size_t i = 0; i < rlen; i++) {
		unsigned char c = buf[i];
		if (is_metachar(c))
			rp->has_metachars = 1;
		if (c == '*' || c == '+' || c == '|' || c == '?')
			rp->can_match_long = 1;
	}
	return rp;
}

long research(CompiledRegex *rp, const char *str, int start, size_t len, int flags)
{
	long res;
	bool need_start = (flags & RESEARCH_WANT_POSITION) != 0;
	bool no_bol = (flags & RESEARCH_NOT_AT_LINE_START) != 0;

	if (no_bol)
		pb_set_flag(&rp->pat, PB_NOT_AT_LINE_START, true);

	bool try_full = true;
	res = -1;
	/* Positions come from the full matcher only, but the DFA can still say
	 * at once that there is no match at all: it answers for the text from
	 * its start, where both see the same context, unless a line anchor
	 * meets a newline (the DFA takes that as a line end). */
	if (rp->use_dfa && need_start && !no_bol && start == 0
	    && !(rp->has_line_anchor && std::memchr(str, '\n', len) != nullptr)) {
		char *e = const_cast<char *>(str) + len;
		char save = *e;
		int try_backref = 0;
		const char *ret = dfaexec(rp->dfa_matcher, str, e, 1, nullptr, &try_backref);
		*e = save;
		if (ret == nullptr)
			try_full = false;
	}
	if (rp->use_dfa && flags == 0) {
		char *e = const_cast<char *>(str) + start + len;
		char save = *e;
		int try_backref = 0;
		const char *ret = dfaexec(rp->dfa_matcher, str + start, e, 1, nullptr, &try_backref);
		*e = save;
		if (ret == nullptr) {
			try_full = false;
			res = -1;
		} else if (!try_backref) {
			try_full = false;
			res = 1;
		}
	}
	if (try_full) {
		res = re_search(&rp->pat, str, start + len, start, (regoff_t) len,
				need_start ? &rp->registers : nullptr);
	}

	if (no_bol)
		pb_set_flag(&rp->pat, PB_NOT_AT_LINE_START, false);
	/* the matcher gave up (memory or its budgets): never read that as "no match" */
	if (res == -2)
		fatal(_("regular-expression matching failed: %s"), _("Memory exhausted"));
	return res;
}

void refree(CompiledRegex *rp)
{
	if (rp == nullptr)
		return;
	rp->pat.translate = nullptr;	/* the shared casetable is not ours */
	regfree(&rp->pat);
	std::free(rp->registers.starts);
	std::free(rp->registers.ends);
	if (rp->use_dfa && rp->dfa_matcher != nullptr) {
		dfafree(rp->dfa_matcher);
		std::free(rp->dfa_matcher);
	}
	std::free(rp);
}

CompiledRegex *re_update(Node *t)
{
	long ic = IGNORECASE ? 1 : 0;
	bool case_same = (t->regex_flags & REGEX_CASE_FOLDED) == ic;

	if (case_same) {
		if ((t->regex_flags & REGEX_CONSTANT) != 0)
			return t->compiled;
		if (t->regex_text != nullptr) {
			if (cmp_nodes(t->regex_text, t->regex_expr) == 0)
				return t->compiled;
			unref(t->regex_text);
			t->regex_text = dupnode(t->regex_expr);
		}
	}
	refree(t->compiled);
	t->compiled = nullptr;

	if (t->recompile_count != 0) {
		t->recompile_count++;
		if (t->recompile_count > 10)
			t->recompile_count = 0;
	}
	if (t->regex_text == nullptr || !case_same) {
		unref(t->regex_text);
		t->regex_text = dupnode(t->regex_expr);
	}
	Node *text = force_string(t->regex_text);
	t->compiled = make_regexp(text->stptr, text->stlength, IGNORECASE, t->recompile_count != 0, true);
	t->regex_flags = (t->regex_flags & ~REGEX_CASE_FOLDED) | ic;
	return t->compiled;
}

void resetup()
{
	if (do_posix())
		syn = RE_SYNTAX_POSIX_AWK;
	else if (do_traditional())
		syn = RE_SYNTAX_AWK;
	else
		syn = RE_SYNTAX_GNU_AWK;
	if (do_intervals())
		syn |= RE_INTERVALS | RE_NO_BK_BRACES | RE_INVALID_INTERVAL_ORD;
	re_set_syntax(syn);
	dfasyntax(syn, false, '\n');
}

bool avoid_dfa(Node *re, const char *str, size_t len)
{
	if (re->compiled == nullptr || !re->compiled->has_line_anchor)
		return false;
	return std::memchr(str, '\n', len) != nullptr;
}

bool reisstring(const char *text, size_t len, CompiledRegex *re, const char *buf)
{
	if (re->has_metachars)
		return false;
	return std::memcmp(buf + re->registers.starts[0], text, len) == 0;
}

[[noreturn]] void dfaerror(const char *mesg)
{
	r_fatal("%s", mesg);
}

void dfawarn(const char *)
{
}

} // namespace vesk
