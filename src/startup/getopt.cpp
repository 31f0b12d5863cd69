// The option scanner. vesk calls getopt_long with a "+" option string only;
// the permuting order and the other entry points are kept for completeness.
#include "awk.h"
#include "values/values.h"
#include "startup/getopt.h"

namespace vesk {

// Scans argv for short and long options, one result per call, and keeps its place between calls in
// a GetoptState. The plain entry points copy optind and opterr into one static state, run
// _getopt_internal_r and copy the results back, so they can follow one scan at a time; the _r
// entry points use the caller's state. The inner routine picks the next element, deals with
// operands and "--" according to the ordering, and passes long names to process_long_option and -W
// arguments to process_W_option, both of which search with match_long. Setting optind to 0 makes
// the next call start afresh.
int optind = 1;
int opterr = 1;
// process_long_option sets this to 0 for an unknown or ambiguous name, and to the option's val
// when its argument is wrong; the short option path stores the letter.
int optopt = 0;
char *optarg = nullptr;

static GetoptState getopt_data;

/* Rotate the skipped non-options [first_nonopt, last_nonopt) behind the
 * options found after them [last_nonopt, optind), keeping both orders. */
static void exchange(char **argv, GetoptState *d)
{
	int bottom = d->first_nonopt;
	int middle = d->last_nonopt;
	int top = d->optind;

	// With operands a b at 1 and 2 and option -x at 3, bottom is 1, middle 3 and top 4. The upper
	// segment is shorter, so a and -x are swapped, giving -x b a, and bottom becomes 2. The
	// segments now have one element each; swapping them gives -x a b.
	while (top > middle && middle > bottom) {
		if (top - middle > middle - bottom) {
			/* bottom segment is the shorter: swap it with the top of the top segment */
			int len = middle - bottom;
			for (int i = 0; i < len; i++) {
				char *tem = argv[bottom + i];
				argv[bottom + i] = argv[top - (middle - bottom) + i];
				argv[top - (middle - bottom) + i] = tem;
			}
			top -= len;
		} else {
			/* top segment is the shorter: swap it with the bottom of the bottom segment */
			int len = top - middle;
			for (int i = 0; i < len; i++) {
				char *tem = argv[bottom + i];
				argv[bottom + i] = argv[middle + i];
				argv[middle + i] = tem;
			}
			bottom += len;
		}
	}
	d->first_nonopt += d->optind - d->last_nonopt;
	d->last_nonopt = d->optind;
}

static const char *getopt_initialize(const char *optstring, GetoptState *d, int posixly_correct)
{
	d->first_nonopt = d->last_nonopt = d->optind;
	d->nextchar = nullptr;
	d->posixly_correct = posixly_correct || std::getenv("POSIXLY_CORRECT") != nullptr;

	if (optstring[0] == '-') {
		d->ordering = RETURN_IN_ORDER;
		++optstring;
	} else if (optstring[0] == '+') {
		d->ordering = REQUIRE_ORDER;
		++optstring;
	} else if (d->posixly_correct)
		d->ordering = REQUIRE_ORDER;
	else
		d->ordering = PERMUTE;
	return optstring;
}

static bool nonoption(char *const *argv, int i)
{
	// A lone "-" counts as an operand.
	return argv[i][0] != '-' || argv[i][1] == '\0';
}

/* Result of matching a name against the long-option table. */
struct LongMatch {
	const LongOption *found;
	int indfound;
	bool exact;
	// Can be set together with exact, when partial matches come before the exact one, so callers
	// test both.
	bool ambig;
};

/* Match name[0 .. namelen) against the table. When cands is not NULL the
 * indices of differing partial matches are collected in it. */
static LongMatch match_long(const LongOption *longopts, const char *name, size_t namelen,
			    bool long_only, int *cands, int *ncands)
{
	LongMatch m = { nullptr, -1, false, false };
	int option_index = 0;

	for (const LongOption *p = longopts; p->name != nullptr; p++, option_index++) {
		if (std::strncmp(p->name, name, namelen) != 0)
			continue;
		// The first namelen characters agree, so equal lengths mean an exact match, which ends the
		// search and replaces an earlier partial one.
		if (namelen == std::strlen(p->name)) {
			m.found = p;
			m.indfound = option_index;
			m.exact = true;
			break;
		}
		if (m.found == nullptr) {
			m.found = p;
			m.indfound = option_index;
		} else if (long_only || m.found->has_arg != p->has_arg
			   || m.found->flag != p->flag || m.found->val != p->val) {
			// Outside long-only mode, entries with the same has_arg, flag and val are synonyms and
			// do not get here. The first candidate stays in found and is not put into cands, so
			// the message prints it separately.
			m.ambig = true;
			if (cands != nullptr)
				cands[(*ncands)++] = option_index;
		}
	}
	return m;
}

static int count_options(const LongOption *longopts)
{
	int n = 0;
	while (longopts[n].name != nullptr)
		n++;
	return n;
}

/* A long option: the element begins with "--" (or, for the long-only
 * entry points, with one "-"). Returns -2 when the element is to be
 * scanned as short options after all. */
static int process_long_option(int argc, char **argv, const char *optstring,
			       const LongOption *longopts, int *longind, bool long_only,
			       GetoptState *d, bool print_errors, bool colon)
{
	char *nameend;
	for (nameend = d->nextchar; *nameend != '\0' && *nameend != '='; nameend++)
		continue;
	size_t namelen = nameend - d->nextchar;

	int noptions = count_options(longopts);
	// If this fails, cands stays null: ambiguity is still detected, and the message names the
	// first candidate alone.
	int *cands = static_cast<int *>(std::malloc(sizeof(int) * (noptions + 1)));
	int ncands = 0;
	LongMatch m = match_long(longopts, d->nextchar, namelen, long_only, cands, cands != nullptr ? &ncands : nullptr);

	if (m.ambig && ! m.exact) {
		if (print_errors) {
			std::fprintf(stderr, _("%s: option '%s' is ambiguous; possibilities:"),
				     argv[0], argv[d->optind]);
			std::fprintf(stderr, " '--%s'", m.found->name);
			for (int i = 0; i < ncands; i++)
				std::fprintf(stderr, " '--%s'", longopts[cands[i]].name);
			std::fputc('\n', stderr);
		}
		std::free(cands);
		d->nextchar += std::strlen(d->nextchar);
		d->optind++;
		d->optopt = 0;
		return '?';
	}
	std::free(cands);

	if (m.found == nullptr) {
		/* with one "-", a letter of the option string is a short option */
		if (long_only && argv[d->optind][1] != '-'
		    && std::strchr(optstring, *d->nextchar) != nullptr)
			return -2;
		if (print_errors) {
			if (argv[d->optind][1] == '-')
				std::fprintf(stderr, _("%s: unrecognized option '--%s'\n"),
					     argv[0], d->nextchar);
			else
				std::fprintf(stderr, _("%s: unrecognized option '%c%s'\n"),
					     argv[0], argv[d->optind][0], d->nextchar);
		}
		d->nextchar = const_cast<char *>("");
		d->optind++;
		d->optopt = 0;
		return '?';
	}

	const LongOption *pfound = m.found;
	// Moved on before the argument is looked at, so argv[optind] is the next word and argv[optind
	// - 1] the option itself.
	d->optind++;
	if (*nameend == '=') {
		if (pfound->has_arg != no_argument)
			d->optarg = nameend + 1;
		else {
			if (print_errors) {
				const char *elem = argv[d->optind - 1];
				if (elem[1] == '-')
					std::fprintf(stderr, _("%s: option '--%s' doesn't allow an argument\n"),
						     argv[0], pfound->name);
				else
					std::fprintf(stderr, _("%s: option '%c%s' doesn't allow an argument\n"),
						     argv[0], elem[0], pfound->name);
			}
			d->nextchar += std::strlen(d->nextchar);
			d->optopt = pfound->val;
			return '?';
		}
	} else if (pfound->has_arg == required_argument) {
		if (d->optind < argc)
			d->optarg = argv[d->optind++];
		else {
			if (print_errors)
				std::fprintf(stderr, _("%s: option '--%s' requires an argument\n"),
					     argv[0], pfound->name);
			d->nextchar += std::strlen(d->nextchar);
			d->optopt = pfound->val;
			return colon ? ':' : '?';
		}
	}
	// An option with an optional argument and no '=' gets here with optarg still null; the
	// following word is not taken.
	d->nextchar += std::strlen(d->nextchar);
	if (longind != nullptr)
		*longind = m.indfound;
	// With a flag pointer the val is stored there and 0 is returned, so the caller learns of the
	// option through its own variable.
	if (pfound->flag != nullptr) {
		*pfound->flag = pfound->val;
		return 0;
	}
	return pfound->val;
}

/* -W name[=value]: the argument is matched as a long option. */
static int process_W_option(int argc, char **argv, const LongOption *longopts, int *longind,
			    GetoptState *d, bool print_errors, bool colon)
{
	if (*d->nextchar != '\0') {
		d->optarg = d->nextchar;
		// For -Wname the short-option code has not advanced optind yet, because text followed the
		// W; for a separate argument it has.
		d->optind++;
	} else if (d->optind == argc) {
		if (print_errors)
			std::fprintf(stderr, _("%s: option requires an argument -- '%c'\n"), argv[0], 'W');
		d->optopt = 'W';
		return colon ? ':' : '?';
	} else
		d->optarg = argv[d->optind++];

	char *nameend;
	for (d->nextchar = nameend = d->optarg; *nameend != '\0' && *nameend != '='; nameend++)
		continue;
	LongMatch m = match_long(longopts, d->nextchar, nameend - d->nextchar, false, nullptr, nullptr);

	if (m.ambig && ! m.exact) {
		if (print_errors)
			std::fprintf(stderr, _("%s: option '-W %s' is ambiguous\n"), argv[0], d->optarg);
		d->nextchar += std::strlen(d->nextchar);
		return '?';
	}
	if (m.found == nullptr) {
		d->nextchar = nullptr;
		return 'W';	/* optarg holds the text after -W */
	}

	const LongOption *pfound = m.found;
	if (*nameend == '=') {
		if (pfound->has_arg != no_argument)
			d->optarg = nameend + 1;
		else {
			if (print_errors)
				std::fprintf(stderr, _("%s: option '-W %s' doesn't allow an argument\n"),
					     argv[0], pfound->name);
			d->nextchar += std::strlen(d->nextchar);
			return '?';
		}
	} else if (pfound->has_arg == required_argument) {
		if (d->optind < argc)
			d->optarg = argv[d->optind++];
		else {
			if (print_errors)
				std::fprintf(stderr, _("%s: option '-W %s' requires an argument\n"),
					     argv[0], pfound->name);
			d->nextchar += std::strlen(d->nextchar);
			return colon ? ':' : '?';
		}
	} else
		d->optarg = nullptr;
	d->nextchar += std::strlen(d->nextchar);
	if (longind != nullptr)
		*longind = m.indfound;
	if (pfound->flag != nullptr) {
		*pfound->flag = pfound->val;
		return 0;
	}
	return pfound->val;
}

// Returns the option letter or val, 0 after storing through flag, 1 for an operand in
// RETURN_IN_ORDER mode, '?' or ':' for an error, and -1 at the end. A GetoptState must start with
// initialized zero and then stay with the same argv.
int _getopt_internal_r(int argc, char **argv, const char *optstring, const LongOption *longopts,
		       int *longind, int long_only, GetoptState *d, int posixly_correct)
{
	if (argc < 1)
		return -1;
	d->optarg = nullptr;

	// The mode character at the front of optstring is consumed when the state is set up and has to
	// be skipped again on later calls, since the caller passes the same string.
	if (d->optind == 0 || ! d->initialized) {
		if (d->optind == 0)
			d->optind = 1;
		optstring = getopt_initialize(optstring, d, posixly_correct);
		d->initialized = 1;
	} else if (optstring[0] == '-' || optstring[0] == '+')
		optstring++;

	bool colon = optstring[0] == ':';
	bool print_errors = d->opterr != 0 && ! colon;

	if (d->nextchar == nullptr || *d->nextchar == '\0') {
		/* a new element is due */
		if (d->last_nonopt > d->optind)
			d->last_nonopt = d->optind;
		if (d->first_nonopt > d->optind)
			d->first_nonopt = d->optind;

		if (d->ordering == PERMUTE) {
			// The range [first_nonopt, last_nonopt) holds operands skipped earlier. Options were
			// read after them, so those are moved in front before more operands are skipped.
			if (d->first_nonopt != d->last_nonopt && d->last_nonopt != d->optind)
				exchange(argv, d);
			else if (d->last_nonopt != d->optind)
				d->first_nonopt = d->optind;
			while (d->optind < argc && nonoption(argv, d->optind))
				d->optind++;
			d->last_nonopt = d->optind;
		}

		// For prog a -- b in PERMUTE order, optind goes to 3, the exchange gives prog -- a b with
		// first_nonopt 2, and last_nonopt and optind are set to 4. The block below then returns -1
		// with optind at 2, on a.
		if (d->optind != argc && std::strcmp(argv[d->optind], "--") == 0) {
			d->optind++;
			if (d->first_nonopt != d->last_nonopt && d->last_nonopt != d->optind)
				exchange(argv, d);
			else if (d->first_nonopt == d->last_nonopt)
				d->first_nonopt = d->optind;
			d->last_nonopt = argc;
			d->optind = argc;
		}

		if (d->optind == argc) {
			/* leave the operands where the caller looks for them */
			if (d->first_nonopt != d->last_nonopt)
				d->optind = d->first_nonopt;
			return -1;
		}

		if (nonoption(argv, d->optind)) {
			if (d->ordering == REQUIRE_ORDER)
				return -1;
			d->optarg = argv[d->optind++];
			return 1;
		}

		char *elem = argv[d->optind];
		if (longopts != nullptr) {
			if (elem[1] == '-') {
				d->nextchar = elem + 2;
				return process_long_option(argc, argv, optstring, longopts, longind,
							   false, d, print_errors, colon);
			}
			if (long_only && (elem[2] != '\0' || std::strchr(optstring, elem[1]) == nullptr)) {
				d->nextchar = elem + 1;
				int code = process_long_option(argc, argv, optstring, longopts, longind,
							       true, d, print_errors, colon);
				if (code != -2)
					return code;
			}
		}
		d->nextchar = elem + 1;
	}

	/* short options */
	char c = *d->nextchar++;
	// c is not the terminator here, since empty text was replaced by a new element above;
	// otherwise strchr would match the end of optstring.
	const char *temp = std::strchr(optstring, c);

	// On the last letter of the element optind moves on now, so a separate argument is
	// argv[optind] below. For -abc without arguments this happens at c, on the third call.
	if (*d->nextchar == '\0')
		++d->optind;

	if (temp == nullptr || c == ':' || c == ';') {
		if (print_errors)
			std::fprintf(stderr, _("%s: invalid option -- '%c'\n"), argv[0], c);
		d->optopt = c;
		return '?';
	}

	if (temp[0] == 'W' && temp[1] == ';') {
		if (longopts == nullptr)
			return 'W';
		return process_W_option(argc, argv, longopts, longind, d, print_errors, colon);
	}

	if (temp[1] == ':') {
		if (temp[2] == ':') {
			/* optional argument: only attached */
			if (*d->nextchar != '\0') {
				d->optarg = d->nextchar;
				d->optind++;
			} else
				d->optarg = nullptr;
			d->nextchar = nullptr;
		} else {
			if (*d->nextchar != '\0') {
				d->optarg = d->nextchar;
				d->optind++;
			} else if (d->optind == argc) {
				if (print_errors)
					std::fprintf(stderr, _("%s: option requires an argument -- '%c'\n"),
						     argv[0], c);
				d->optopt = c;
				d->nextchar = nullptr;
				return colon ? ':' : '?';
			} else
				d->optarg = argv[d->optind++];
			d->nextchar = nullptr;
		}
	}
	return c;
}

int _getopt_internal(int argc, char **argv, const char *optstring, const LongOption *longopts,
		     int *longind, int long_only, int posixly_correct)
{
	// Copied in on each call, so a caller may change optind or opterr between calls.
	getopt_data.optind = optind;
	getopt_data.opterr = opterr;

	int result = _getopt_internal_r(argc, argv, optstring, longopts, longind, long_only,
					&getopt_data, posixly_correct);

	optind = getopt_data.optind;
	optarg = getopt_data.optarg;
	optopt = getopt_data.optopt;
	return result;
}

// With neither '+' nor '-' in front and POSIXLY_CORRECT unset, the scan reorders the pointers in
// argv, although the parameter is declared const; hence the cast.
int getopt(int argc, char *const *argv, const char *optstring)
{
	return _getopt_internal(argc, const_cast<char **>(argv), optstring, nullptr, nullptr, 0, 0);
}

int getopt_long(int argc, char *const *argv, const char *options,
		const LongOption *long_options, int *opt_index)
{
	return _getopt_internal(argc, const_cast<char **>(argv), options, long_options, opt_index, 0, 0);
}

int getopt_long_only(int argc, char *const *argv, const char *options,
		     const LongOption *long_options, int *opt_index)
{
	return _getopt_internal(argc, const_cast<char **>(argv), options, long_options, opt_index, 1, 0);
}

// The scan lives in d and leaves the globals alone, so several can run side by side; the caller
// sets optind and opterr in d.
int _getopt_long_r(int argc, char **argv, const char *options,
		   const LongOption *long_options, int *opt_index, GetoptState *d)
{
	return _getopt_internal_r(argc, argv, options, long_options, opt_index, 0, d, 0);
}

int _getopt_long_only_r(int argc, char **argv, const char *options,
			const LongOption *long_options, int *opt_index, GetoptState *d)
{
	return _getopt_internal_r(argc, argv, options, long_options, opt_index, 1, d, 0);
}

} // namespace vesk
