// Hooks of the special variables: assign hooks that cache a variable's
// value in a global, update hooks that refresh NR, FNR and NF from their
// counters, the cache of number formats and the setters of ERRNO.
#include "awk.h"
#include "interp/interp.h"
#include "values/values.h"
#include "io/io.h"

#include <cctype>

namespace vesk {

void (*lint_changed_hook)();

static int fmt_capacity;
static const char default_fmt[] = "%.6g";	/* CONVFMT's and OFMT's until assigned */

static constexpr int LINT_BITS = MODE_LINT | MODE_LINT_INVALID;

/* The truth of a flag-like variable's value. A value that is a number is
   judged by its number even when it also has a string form, so that
   IGNORECASE = 0 is false after the constant 0 was printed. */
static bool value_is_true(Node *v)
{
	if ((v->flags & MAYBE_NUM) != 0 || (v->flags & NUMBER) != 0)
		return force_number(v)->num != 0.0;
	if ((v->flags & (STRING | STRCUR)) != 0)
		return v->stlength != 0;
	if ((v->flags & NUMCUR) != 0)
		return v->num != 0.0;
	return false;
}

void set_IGNORECASE()
{
	static bool warned = false;

	if ((do_lint() || do_traditional()) && !warned) {
		warned = true;
		lint_msg(_("`IGNORECASE' is a vesk extension"));
	}
	load_casetable();
	if (do_traditional())
		IGNORECASE = false;
	else
		IGNORECASE = value_is_true(IGNORECASE_node->value);
	set_RS();	/* picks the case variant of a regexp RS */
}

void set_BINMODE()
{
	static bool warned = false;

	if ((do_lint() || do_traditional()) && !warned) {
		warned = true;
		lint_msg(_("`BINMODE' is a vesk extension"));
	}
	if (do_traditional()) {
		BINMODE = 0;
		return;
	}

	Node *v = BINMODE_node->value;
	if ((v->flags & NUMBER) != 0) {
		long l = double_to_long(double_to_int(v->num));
		BINMODE = l < 0 ? 0 : (l > 3 ? 3 : (int) l);
	} else if ((v->flags & STRING) != 0) {
		const char *p = v->stptr;
		bool ok = true;
		if (v->stlength == 1) {
			switch (p[0]) {
			case '0': case '1': case '2': case '3':
				BINMODE = p[0] - '0';
				break;
			case 'r':
				BINMODE = 1;
				break;
			case 'w':
				BINMODE = 2;
				break;
			default:
				ok = false;
				break;
			}
		} else if (v->stlength == 2 && ((p[0] == 'r' && p[1] == 'w') || (p[0] == 'w' && p[1] == 'r'))) {
			BINMODE = 3;
		} else {
			ok = false;	/* two-letter strings included: every other text is invalid */
		}
		if (!ok) {
			BINMODE = 3;
			if (do_lint())
				lint_msg(_("BINMODE value `%s' is invalid, treated as 3"), p);
		}
	} else {
		BINMODE = 3;
	}
}

/* Makes a variable's value a string of its own: a number's cached text
   could be replaced by a later conversion and leave the global dangling. */
static Node *stable_string(Node *var)
{
	Node *v = force_string(var->value);
	if ((v->flags & STRING) == 0 || v->stfmt != -1) {
		Node *s = make_string(v->stptr, v->stlength);
		unref(var->value);
		var->value = v = s;
	} else {
		var->value = v;
	}
	v->stptr[v->stlength] = '\0';
	return v;
}

void set_OFS()
{
	Node *v = stable_string(OFS_node);
	OFS = v->stptr;
	OFSlen = (int) v->stlength;
}

void set_ORS()
{
	Node *v = stable_string(ORS_node);
	ORS = v->stptr;
	ORSlen = (int) v->stlength;
}

void set_TEXTDOMAIN()
{
	Node *v = stable_string(TEXTDOMAIN_node);
	TEXTDOMAIN = v->stptr;
}

int fmt_ok(Node *n)
{
	Node *s = force_string(n);
	const char *p = s->stptr;
	size_t len = s->stlength;
	size_t i = 0;

	if (len == 0 || p[0] != '%')
		return 0;
	i = 1;
	while (i < len && p[i] != '\0' && std::strchr(" +-#'", p[i]) != nullptr)
		i++;
	while (i < len && std::isdigit((unsigned char) p[i]))
		i++;
	if (i >= len || p[i] != '.')
		return 0;
	i++;
	while (i < len && std::isdigit((unsigned char) p[i]))
		i++;
	if (i + 1 != len || p[i] == '\0')
		return 0;
	return std::strchr("efgEG", p[i]) != nullptr;
}

static int add_format(const char *text, size_t len)
{
	if (fmt_count == fmt_capacity) {
		fmt_capacity = fmt_capacity == 0 ? 4 : fmt_capacity * 2;
		fmt_list = static_cast<FormatEntry *>(erealloc(fmt_list, (size_t) fmt_capacity * sizeof(FormatEntry),
							       "fmt_index", "fmt_list"));
	}
	fmt_list[fmt_count].text = estrdup(text, len);
	fmt_list[fmt_count].len = len;
	return fmt_count++;
}

int fmt_index(Node *n)
{
	/* index 0 is the default format, which the globals name from the start */
	if (fmt_count == 0)
		(void) add_format(default_fmt, std::strlen(default_fmt));

	n = force_string(n);
	/* byte for byte: under IGNORECASE "%.2E" is not "%.2e" */
	for (int i = 0; i < fmt_count; i++) {
		if (fmt_list[i].len == n->stlength && std::memcmp(fmt_list[i].text, n->stptr, n->stlength) == 0)
			return i;
	}

	n->stptr[n->stlength] = '\0';
	if (do_lint() && !fmt_ok(n)) {
		const char *which = "";
		if (CONVFMT_node != nullptr && n == CONVFMT_node->value)
			which = "CONV";
		else if (OFMT_node != nullptr && n == OFMT_node->value)
			which = "O";
		lint_msg(_("bad `%sFMT' specification `%s'"), which, n->stptr);
	}
	return add_format(n->stptr, n->stlength);
}

void set_OFMT()
{
	OFMTidx = fmt_index(OFMT_node->value);
	OFMT = fmt_list[OFMTidx].text;
}

void set_CONVFMT()
{
	CONVFMTidx = fmt_index(CONVFMT_node->value);
	CONVFMT = fmt_list[CONVFMTidx].text;
}

void set_LINT()
{
	bool old_lint = do_lint();
	Node *v = LINT_node->value;

	if ((v->flags & MAYBE_NUM) != 0 || (v->flags & NUMBER) != 0) {
		if (force_number(v)->num != 0.0)
			do_flags |= MODE_LINT;
		else
			do_flags &= ~LINT_BITS;
		lintfunc = warning;
	} else if ((v->flags & (STRING | STRCUR)) != 0) {
		if (v->stlength == 0) {
			do_flags &= ~LINT_BITS;
			lintfunc = warning;
		} else {
			do_flags |= MODE_LINT;
			if (v->stlength == 5 && std::memcmp(v->stptr, "fatal", 5) == 0) {
				lintfunc = r_fatal;
			} else if (v->stlength == 7 && std::memcmp(v->stptr, "invalid", 7) == 0) {
				do_flags &= ~MODE_LINT;
				do_flags |= MODE_LINT_INVALID;
			} else {
				lintfunc = warning;
			}
		}
	} else if ((v->flags & NUMCUR) != 0) {
		if (v->num != 0.0)
			do_flags |= MODE_LINT;
		else
			do_flags &= ~LINT_BITS;
		lintfunc = warning;
	} else {
		do_flags &= ~LINT_BITS;
	}

	if (!do_lint())
		lintfunc = warning;
	if (old_lint && !do_lint())
		warning(_("turning off `--lint' due to assignment to `LINT'"));
	if (lint_changed_hook != nullptr)
		lint_changed_hook();
}

void update_NR()
{
	Node *v = NR_node->value;
	double nr = (double) record_count();
	if (force_number(v)->num != nr) {
		unref(v);
		NR_node->value = make_number(nr);
	}
}

void update_FNR()
{
	Node *v = FNR_node->value;
	double fnr = (double) file_record_count();
	if (force_number(v)->num != fnr) {
		unref(v);
		FNR_node->value = make_number(fnr);
	}
}

void update_NF()
{
	Node *v = NF_node->value;
	if (NF != -1 && (v->flags & NUMCUR) != 0 && v->num == (double) NF)
		return;	/* the common case: NF read again, unchanged */
	if (NF != -1 && NF == double_to_long(double_to_int(force_number(v)->num)))
		return;
	if (NF == -1)
		(void) get_field(LONG_MAX - 1, nullptr);	/* splits the whole record */
	unref(NF_node->value);
	NF_node->value = make_number((double) NF);
}

} // namespace vesk
