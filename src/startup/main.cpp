// The life of one vesk process: locale, signals and shared values, the
// command line, mode settling, the special variables, the program sources,
// the parse, the run, and the end through the exit sequence.
#include "awk.h"
#include "frontend/frontend.h"
#include "startup/getopt.h"
#include "startup/startup.h"
#include "io/io.h"
#include "values/values.h"
#include "interp/interp.h"
#include "regex/re.h"
#include "ext/ext.h"
#include "profile/profile.h"
#include "debug/debug.h"

#include <cctype>
#include <iterator>

namespace vesk {

/* ------------------------------------------------------------------ */
/* Process globals                                                     */

bool do_binary = false;
// Set by -E. From then on arg_assign refuses every operand, so `a=b' after the program file stays
// a plain operand; -v values still work because they are applied with initing true.
bool disallow_var_assigns = false;
// The default name is kept unless -d or --dump-variables brings a non-empty one. In that case the
// pointer refers into the scanner's argument text, not to a copy.
const char *varfile = "awkvars.out";

static const char version_string[] = "TOV Awk 4.1.0";
static const int API_MAJOR = 1;
static const int API_MINOR = 0;

// Either the long option stores its val here through the flag pointer or case 'V' sets 1, so only
// zero or non-zero has a meaning.
static int do_version = 0;
static int do_nostalgia = 0;
static bool bignum_asked = false;	/* -M was given */
/* the long options with a flag store an int */
static int lc_numeric_flag = 0;
// The scanner writes through an int pointer, so it cannot set the bool do_binary itself. vesk_main
// folds this value into do_binary right after parse_args, as it does with lc_numeric_flag.
static int binary_flag = 0;

static char *extra_stack;	/* memory reserve, released just before the exit */

/* ------------------------------------------------------------------ */
/* Options                                                             */

static const char optlist[] = "+F:f:v:W;bcCd::D::e:E:ghi:l:L:nNo::Op::MPrStVY";

// A row with a null flag makes the scanner return its val, so `--posix' arrives in parse_args as
// 'P' and shares the case of -P. A row with a flag stores val there and arrives as 0. The all-null
// row ends the table and must stay last.
static const LongOption optab[] = {
	{ "traditional",	no_argument,		nullptr,	'c' },
	{ "lint",		optional_argument,	nullptr,	'L' },
	{ "lint-old",		no_argument,		nullptr,	't' },
	{ "optimize",		no_argument,		nullptr,	'O' },
	{ "posix",		no_argument,		nullptr,	'P' },
	{ "nostalgia",		no_argument,		&do_nostalgia,	1 },
	{ "gen-pot",		no_argument,		nullptr,	'g' },
	{ "non-decimal-data",	no_argument,		nullptr,	'n' },
	{ "pretty-print",	optional_argument,	nullptr,	'o' },
	{ "profile",		optional_argument,	nullptr,	'p' },
	{ "debug",		optional_argument,	nullptr,	'D' },
	{ "copyright",		no_argument,		nullptr,	'C' },
	{ "field-separator",	required_argument,	nullptr,	'F' },
	{ "file",		required_argument,	nullptr,	'f' },
	{ "re-interval",	no_argument,		nullptr,	'r' },
	{ "source",		required_argument,	nullptr,	'e' },
	{ "load",		required_argument,	nullptr,	'l' },
	{ "dump-variables",	optional_argument,	nullptr,	'd' },
	{ "assign",		required_argument,	nullptr,	'v' },
	{ "version",		no_argument,		&do_version,	'V' },
	{ "help",		no_argument,		nullptr,	'h' },
	{ "exec",		required_argument,	nullptr,	'E' },
	{ "use-lc-numeric",	no_argument,		&lc_numeric_flag, 1 },
	{ "characters-as-bytes", no_argument,		&binary_flag,	'b' },
	{ "sandbox",		no_argument,		nullptr,	'S' },
	{ "bignum",		no_argument,		nullptr,	'M' },
	{ nullptr,		0,			nullptr,	'\0' }
};

/* -v and -F values wait until the special variables exist */
enum PreAssignKind : int { PREASSIGN_VARIABLE = 1, PREASSIGN_FIELD_SEPARATOR = 2 };

// One queued -v or -F. The record owns its text, which vesk_main frees once the value has been
// applied.
struct PreAssign {
	int kind;
	char *text;
};

// Both kinds share one list, so their order on the command line is kept. Null means that nothing
// has been allocated yet.
static PreAssign *preassigns = nullptr;
static long numassigns = -1;	/* index of the last record */
static long alloc_assigns = 0;

static void add_preassign(int kind, const char *text)
{
	++numassigns;
	if (preassigns == nullptr) {
		alloc_assigns = 4;
		preassigns = static_cast<PreAssign *>(emalloc(alloc_assigns * sizeof(PreAssign),
							      "add_preassign", "preassigns"));
	} else if (numassigns >= alloc_assigns) {
		// Doubles when the new index no longer fits: the fifth record has index 4, which reaches
		// the first size of 4, so room is made for 8.
		alloc_assigns *= 2;
		preassigns = static_cast<PreAssign *>(erealloc(preassigns,
				alloc_assigns * sizeof(PreAssign), "add_preassigns", "preassigns"));
	}
	preassigns[numassigns].kind = kind;
	preassigns[numassigns].text = estrdup(text, std::strlen(text));
}

/* Apply one -F value; the text is a private copy. */
static void cmdline_fs(char *str)
{
	// The value is replaced directly in the node, so the old reference has to be given up first.
	// FS_node must exist already, which is why this runs after init_vars.
	unref(FS_node->value);
	FS_node->value = nullptr;

	/* POSIX leaves -Ft alone; traditional awk took it as a tab */
	if (str[0] == 't' && str[1] == '\0') {
		if (do_lint()) {
			set_loc(__FILE__, __LINE__);
			lintfunc(_("-Ft does not set FS to tab in POSIX awk"));
		}
		// POSIX mode has to be excluded by name: vesk_main turns on the traditional flag whenever
		// POSIX is on, so testing do_traditional() alone would turn `-P -Ft' into a tab as well.
		if (do_traditional() && ! do_posix())
			str[0] = '\t';
	}
	// Escape sequences are processed here, so the two characters `\t' given to -F become one tab.
	FS_node->value = make_str_node(str, std::strlen(str), SCAN_ESCAPES);
	// Storing into the node runs no assign hook, so the field splitter is told by hand.
	set_FS();
}

// Does not return. It serves both --help, with status 0 on stdout, and usage errors, with status 1
// on stderr.
void usage(int exitval, FILE *fp)
{
	std::fprintf(fp, _("Usage: %s [POSIX or TOV style options] -f progfile [--] file ...\n"), myname);
	std::fprintf(fp, _("Usage: %s [POSIX or TOV style options] [--] %cprogram%c file ...\n"),
		     myname, quote, quote);

	std::fputs(_("POSIX options:\t\tTOV long options: (standard)\n"), fp);
	std::fputs(_("\t-f progfile\t\t--file=progfile\n"), fp);
	std::fputs(_("\t-F fs\t\t\t--field-separator=fs\n"), fp);
	std::fputs(_("\t-v var=val\t\t--assign=var=val\n"), fp);
	std::fputs(_("Short options:\t\tTOV long options: (extensions)\n"), fp);
	std::fputs(_("\t-b\t\t\t--characters-as-bytes\n"), fp);
	std::fputs(_("\t-c\t\t\t--traditional\n"), fp);
	std::fputs(_("\t-C\t\t\t--copyright\n"), fp);
	std::fputs(_("\t-d[file]\t\t--dump-variables[=file]\n"), fp);
	std::fputs(_("\t-D[file]\t\t--debug[=file]\n"), fp);
	std::fputs(_("\t-e 'program-text'\t--source='program-text'\n"), fp);
	std::fputs(_("\t-E file\t\t\t--exec=file\n"), fp);
	std::fputs(_("\t-g\t\t\t--gen-pot\n"), fp);
	std::fputs(_("\t-h\t\t\t--help\n"), fp);
	std::fputs(_("\t-i includefile\t\t--include=includefile\n"), fp);
	std::fputs(_("\t-l library\t\t--load=library\n"), fp);
	std::fputs(_("\t-L [fatal]\t\t--lint[=fatal]\n"), fp);
	std::fputs(_("\t-n\t\t\t--non-decimal-data\n"), fp);
	std::fputs(_("\t-M\t\t\t--bignum\n"), fp);
	std::fputs(_("\t-N\t\t\t--use-lc-numeric\n"), fp);
	std::fputs(_("\t-o[file]\t\t--pretty-print[=file]\n"), fp);
	std::fputs(_("\t-O\t\t\t--optimize\n"), fp);
	std::fputs(_("\t-p[file]\t\t--profile[=file]\n"), fp);
	std::fputs(_("\t-P\t\t\t--posix\n"), fp);
	std::fputs(_("\t-r\t\t\t--re-interval\n"), fp);
	std::fputs(_("\t-S\t\t\t--sandbox\n"), fp);
	std::fputs(_("\t-t\t\t\t--lint-old\n"), fp);
	std::fputs(_("\t-V\t\t\t--version\n"), fp);

	std::fputs(_("\nTo report bugs, see node `Bugs' in `vesk.info', which is\n"
		     "section `Reporting Problems and Bugs' in the printed version.\n\n"), fp);
	std::fputs(_("vesk is a pattern scanning and processing language.\n"
		     "By default it reads standard input and writes standard output.\n\n"), fp);
	std::fputs(_("Examples:\n\tvesk '{ sum += $1 }; END { print sum }' file\n"
		     "\tvesk -F: '{ print $1 }' /etc/passwd\n"), fp);

	// Buffered output can fail as late as the flush, so the stream is flushed before ferror is
	// asked. A failed write turns even a requested status of 0 into 1.
	std::fflush(fp);
	if (std::ferror(fp)) {
		int e = errno;
		if (fp == stdout)
			warning(_("error writing standard output (%s)"), os_strerror(e));
		std::exit(1);
	}
	std::exit(exitval);
}

/* The legal notice; the process ends here. */
[[noreturn]] static void copyleft()
{
	static const char blurb_part1[] =
	  N_("Copyright (C) 2026 the vesk developers.\n\n");
	static const char blurb_part2[] =
	  N_("This program is free software: you may use, copy, modify and\n"
	     "distribute it under the terms of the license that comes with it.\n\n");
	static const char blurb_part3[] =
	  N_("This program is distributed in the hope that it will be useful,\n"
	     "but WITHOUT ANY WARRANTY; without even the implied warranty of\n"
	     "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n");

	std::fputs(_(blurb_part1), stdout);
	std::fputs(_(blurb_part2), stdout);
	std::fputs(_(blurb_part3), stdout);
	std::fflush(stdout);
	if (std::ferror(stdout)) {
		int e = errno;
		warning(_("error writing standard output (%s)"), os_strerror(e));
		std::exit(1);
	}
	std::exit(0);
}

// Prints the version line and the extensions' own versions, then lets copyleft end the process.
[[noreturn]] static void version()
{
	std::printf("%s", version_string);
	std::printf(", API: %d.%d\n", API_MAJOR, API_MINOR);
	print_ext_versions();
	copyleft();
}

[[noreturn]] static void nostalgia()
{
	std::fprintf(stderr, "awk: bailing out near line 1\n");
	std::fflush(stderr);
	std::abort();
}

/* ------------------------------------------------------------------ */
/* Start-up helpers                                                    */

static void catchsig(int sig)
{
	if (sig == SIGFPE)
		fatal(_("floating point exception"));
	else if (sig == SIGSEGV
#ifdef SIGBUS
		 || sig == SIGBUS
#endif
		) {
		set_loc(__FILE__, __LINE__);
		/* stdio may be in any state here: write the line directly */
		signal_msg(_("fatal error: internal error"));
		// Returning from the handler would run the faulting instruction again, so the process has
		// to end here.
		std::abort();
	} else
		cant_happen();
}

void init_fds()
{
	struct stat sbuf;
	// An open takes the lowest free descriptor, so going upward from 0 lets each closed one be
	// filled under its own number. Without this a data file opened later could become descriptor 1
	// and receive the standard output.
	for (int fd = 0; fd <= 2; fd++) {
		if (fstat(fd, &sbuf) < 0) {
			/* opened the wrong way round, so any use fails */
			(void) devopen("/dev/null", fd == 0 ? "w" : "r");
		}
	}
}

/* The user's numeric and monetary conventions, in private copies: the ten
 * strings share one block, kept for the whole run (a start pays one
 * allocation, not ten). */
static void init_locale(struct lconv *l)
{
	// localeconv returns storage that a later setlocale or localeconv call may overwrite, and
	// vesk_main switches LC_NUMERIC back to "C" straight after this. Copying the struct alone
	// would keep pointers into that storage, so the strings are copied too.
	struct lconv *t = localeconv();
	*l = *t;
	// Holds the addresses of the members, so the same list serves for measuring the strings and
	// for redirecting each member to its copy.
	char **member[] = {
		&l->thousands_sep, &l->decimal_point, &l->grouping, &l->int_curr_symbol,
		&l->currency_symbol, &l->mon_decimal_point, &l->mon_thousands_sep,
		&l->mon_grouping, &l->positive_sign, &l->negative_sign,
	};
	size_t len[std::size(member)];
	size_t total = 0;
	for (size_t i = 0; i < std::size(member); i++) {
		len[i] = *member[i] != nullptr ? std::strlen(*member[i]) : 0;
		// One extra byte per string holds its terminator. With "," and "." set and the other eight
		// empty, the block takes 2 + 2 + 8 = 12 bytes.
		total += len[i] + 1;
	}
	char *p = static_cast<char *>(emalloc(total, "init_locale", "copies"));
	for (size_t i = 0; i < std::size(member); i++) {
		// A null member counts as length 0, skips the copy and ends up as an empty string, so no
		// member in the list is null afterwards.
		if (len[i] > 0)
			std::memcpy(p, *member[i], len[i]);
		p[len[i]] = '\0';
		*member[i] = p;
		p += len[i] + 1;
	}
}

static void save_argv(int argc, char **argv)
{
	// One slot more than argc, for the closing null pointer. The strings are duplicated as well,
	// so later changes to argv's text do not show in d_argv.
	d_argv = static_cast<char **>(emalloc((argc + 1) * sizeof(char *), "save_argv", "d_argv"));
	for (int i = 0; i < argc; i++)
		d_argv[i] = estrdup(argv[i], std::strlen(argv[i]));
	d_argv[argc] = nullptr;
}

/* A program file from -f or -E: an attached argument loses leading blanks;
 * an empty one means the next element names the file. */
static void program_file_option(int c, int argc, char **argv)
{
	char *scan = optarg;
	// The scanner leaves optarg equal to argv[optind - 1] when the argument was an element of its
	// own; blanks in it then belong to the file name. Otherwise it was attached: the single
	// element `-f prog' gives " prog", which is trimmed to "prog".
	if (scan != argv[optind - 1]) {
		while (std::isspace((unsigned char) *scan))
			scan++;
	}
	if (*scan == '\0') {
		if (optind >= argc) {
			std::fprintf(stderr, _("%s: option requires an argument -- %c\n"), myname, c);
			usage(1, stderr);
		}
		// Taking the element here also moves optind past it, so the scanner does not meet the file
		// name again as an operand.
		scan = argv[optind++];
	}
	(void) add_srcfile(std::strcmp(scan, "-") == 0 ? SOURCE_STDIN : SOURCE_FILE,
			   scan, srcfiles, nullptr, nullptr);
}

/* Scan the command line. Ends the process for --help, --copyright and
 * option errors. */
static void parse_args(int argc, char **argv)
{
	for (;;) {
		// Remembered so that an option this program does not know can be handed back as an
		// operand.
		int old_optind = optind;
		// Cleared before each call, so a non-zero value afterwards belongs to this option and not
		// to an earlier one.
		optopt = 0;
		// The leading `+' in optlist stops the scan at the first non-option. In `vesk '{ print }'
		// -x' the -x is therefore left to the awk program.
		int c = getopt_long(argc, argv, optlist, optab, nullptr);
		if (c == -1)
			break;

		/* the scanner speaks only once POSIX mode is on */
		if (do_posix())
			opterr = 1;

		switch (c) {
		case 'F':
			add_preassign(PREASSIGN_FIELD_SEPARATOR, optarg);
			break;

		case 'E':
			disallow_var_assigns = true;
			program_file_option(c, argc, argv);
			return;		/* everything after the file is an operand */

		case 'f':
			program_file_option(c, argc, argv);
			break;

		case 'v':
			add_preassign(PREASSIGN_VARIABLE, optarg);
			break;

		case 'b':
			do_binary = true;
			break;

		case 'c':
			do_flags |= MODE_TRADITIONAL;
			break;

		case 'C':
			copyleft();

		case 'd':
			do_flags |= MODE_DUMP_VARIABLES;
			// An optional argument of a short option has to be attached: `-dvars' names the file,
			// while `-d vars' leaves optarg null and vars as an operand. The test for an empty
			// string covers `--dump-variables='.
			if (optarg != nullptr && optarg[0] != '\0')
				varfile = optarg;
			break;

		case 'D':
			do_flags |= MODE_DEBUG;
			if (optarg != nullptr && optarg[0] != '\0')
				command_file = optarg;
			break;

		case 'e':
			if (optarg[0] == '\0')
				warning(_("empty argument to `-e/--source' ignored"));
			else
				(void) add_srcfile(SOURCE_TEXT, optarg, srcfiles, nullptr, nullptr);
			break;

		case 'g':
			do_flags |= MODE_GEN_POT;
			break;

		case 'h':
			usage(0, stdout);

		case 'i':
			(void) add_srcfile(SOURCE_INCLUDE, optarg, srcfiles, nullptr, nullptr);
			break;

		case 'l':
			(void) add_srcfile(SOURCE_LIBRARY, optarg, srcfiles, nullptr, nullptr);
			break;

		case 'L':
			do_flags |= MODE_LINT;
			if (optarg != nullptr) {
				// "fatal" sends lint messages to r_fatal, and "invalid" swaps the general lint
				// flag for the narrower one. Other words leave plain lint on.
				if (std::strcmp(optarg, "fatal") == 0)
					lintfunc = r_fatal;
				else if (std::strcmp(optarg, "invalid") == 0) {
					do_flags &= ~MODE_LINT;
					do_flags |= MODE_LINT_INVALID;
				}
			}
			break;

		case 't':
			do_flags |= MODE_LINT_OLD;
			break;

		case 'M':
			bignum_asked = true;	/* accepted; numbers stay doubles */
			break;

		case 'n':
			do_flags |= MODE_NON_DECIMAL_DATA;
			break;

		case 'N':
			use_lc_numeric = true;
			break;

		case 'O':
			do_optimize = 1;
			break;

		case 'p':
			// Profiling includes pretty-printing, so this case sets its own flag and then shares
			// the flag and the file choice of -o.
			do_flags |= MODE_PROFILE;
			[[fallthrough]];
		case 'o':
			do_flags |= MODE_PRETTY_PRINT;
			set_prof_file(optarg != nullptr ? optarg : "awkprof.out");
			break;

		case 'P':
			do_flags |= MODE_POSIX;
			break;

		case 'r':
			do_flags |= MODE_RE_INTERVAL;
			break;

		case 'S':
			do_flags |= MODE_SANDBOX;
			break;

		case 'V':
			do_version = 1;
			break;

		case 'W':	/* no long option of that name */
			std::fprintf(stderr, _("%s: option `-W %s' unrecognized, ignored\n"),
				     argv[0], optarg);
			break;

		case 0:
			break;	/* a long option that set its flag */

		default:
			// An optopt of 0 means an unknown long option, and a character not in optlist an
			// unknown short one. Searching from optlist + 1 keeps the leading `+' from counting as
			// an option letter.
			if (! do_posix()
			    && (optopt == 0 || std::strchr(optlist + 1, optopt) == nullptr)) {
				/* not an option of ours: it becomes the first operand */
				optind = old_optind;
				return;
			}
			// Outside POSIX mode only a known letter gets this far, so its argument is missing, as
			// with a -v at the very end of the command line.
			if (optopt != 0) {
				std::fprintf(stderr, _("%s: option requires an argument -- %c\n"),
					     myname, optopt);
				usage(1, stderr);
			}
			break;	/* skipped */
		}
	}
}

/* ------------------------------------------------------------------ */
/* main                                                                */

/* The call-backs of the lower layers, each to the layer above that serves it. */
static void ext_exit(int status)
{
	// The handlers run before the extensions are closed, because their code may belong to one of
	// them.
	run_ext_exit_handlers(status);
	close_extensions();
}

static void connect_layers()
{
	connect_special_vars();
	connect_builtins();
	format_hook = format_tree;
	release_regex_hook = refree;
	exit_hook = ext_exit;
	sort_compare_hook = sort_compare;
	operand_assign_hook = arg_assign;
	frame_popped_hook = frame_popped;
	lint_changed_hook = update_ext_api;
	load_ext_hook = load_ext;
}

int vesk_main(int argc, char **argv)
{
	// The hooks come first, so that no lower layer is used while its call-backs are still unset.
	connect_layers();
	if (std::getenv("TIDYMEM") != nullptr)
		do_flags |= MODE_TIDY_MEM;

	setlocale(LC_CTYPE, "");
	// The user's numeric locale is switched on just long enough for init_locale to read its
	// separators. Back in "C", numbers in -v values and program text are read with a period.
	setlocale(LC_NUMERIC, "");
	init_locale(&loc);
	setlocale(LC_NUMERIC, "C");
	locale_pending = LOCALE_LAZY;	/* collation, messages, time: when first used */

	// MB_CUR_MAX follows LC_CTYPE, so it can be read only after the setlocale call above.
	vesk_mb_cur_max = (int) MB_CUR_MAX;
	init_btowc_cache();

	(void) bindtextdomain(VESK_TEXTDOMAIN, VESK_LOCALEDIR);
	(void) textdomain(VESK_TEXTDOMAIN);

	(void) os_signal(SIGFPE, catchsig);
#ifdef SIGBUS
	(void) os_signal(SIGBUS, catchsig);
#endif
	(void) os_signal(SIGSEGV, catchsig);

	extra_stack = static_cast<char *>(emalloc(16384, "main", "extra_stack"));

	/* a process may be started with no argv[0] at all */
	myname = vesk_name(argc > 0 && argv[0] != nullptr ? argv[0] : "vesk");

	if (argc < 2)
		usage(1, stderr);

	Nnull_string = make_string("", 0);
	init_fds();
	array_init();
	init_symbol_table();
	output_fp = stdout;
	// Keeps the scanner silent, since parse_args decides for itself whether an unknown option is
	// an error or an operand.
	opterr = 0;
	save_argv(argc, argv);
	(void) push_context(new_context());

	parse_args(argc, argv);
	if (lc_numeric_flag != 0)
		use_lc_numeric = true;
	if (binary_flag != 0)
		do_binary = true;

	if (do_nostalgia)
		nostalgia();

	/* a run that asked for exact big numbers must know it gets doubles */
	if (bignum_asked)
		warning(_("-M/--bignum: arbitrary-precision arithmetic is not available; numbers stay double precision"));

	// Looked up after the options, so that --lint is already known, and before the block below, so
	// that the environment has the same effects as --posix.
	if (! do_posix() && std::getenv("POSIXLY_CORRECT") != nullptr) {
		do_flags |= MODE_POSIX;
		if (do_lint()) {
			set_loc(__FILE__, __LINE__);
			lintfunc(_("environment variable `POSIXLY_CORRECT' set: turning on `--posix'"));
		}
	}

	// From here on POSIX mode implies the traditional flag. Code that wants traditional behaviour
	// alone must also test that POSIX is off, as cmdline_fs does.
	if (do_posix()) {
		use_lc_numeric = true;
		if (do_traditional())	/* both were given */
			warning(_("`--posix' overrides `--traditional'"));
		else
			do_flags |= MODE_TRADITIONAL;
	}

	// Has to follow the POSIX block: with `-P -n' the traditional flag was set only there, and it
	// is what drops the non-decimal flag here.
	if (do_traditional() && do_non_decimal_data()) {
		do_flags &= ~MODE_NON_DECIMAL_DATA;
		warning(_("`--posix'/`--traditional' overrides `--non-decimal-data'"));
	}

	if (do_lint() && os_is_setuid())
		warning(_("running %s setuid root may be a security problem"), myname);

	if (do_binary) {
		if (do_posix())
			warning(_("`--posix' overrides `--characters-as-bytes'"));
		else
			vesk_mb_cur_max = 1;
		setlocale(LC_ALL, "C");
		// The locale is now "C" throughout, so the categories left for later must not be fetched
		// from the user's environment.
		locale_pending = 0;
	}
	// Both values depend on vesk_mb_cur_max, so they are computed only after -b has had its chance
	// to set it to 1. In a single-byte locale neither carries ASCII_ONLY.
	ascii_mark = vesk_mb_cur_max > 1 && ascii_plain() ? (uint32_t) ASCII_ONLY : 0;
	byte_text_flags = STRCUR | (vesk_mb_cur_max > 1 ? (uint32_t) ASCII_ONLY : 0);

	if (do_debug())		/* before init_interpret chooses the loop */
		init_debug();

	// The shared null value is a valid string and a valid number at once, so it reads as "" or 0
	// with no conversion.
	Nnull_string->num = 0.0;
	Nnull_string->flags = MALLOC | STRING | STRCUR | NUMCUR | NUMBER;

	resetup();
	init_vars();
	init_fields();

	// Applied in command-line order, so the later one wins: `-F: -v FS=,' ends with a comma.
	for (long i = 0; i <= numassigns; i++) {
		if (preassigns[i].kind == PREASSIGN_VARIABLE)
			(void) arg_assign(preassigns[i].text, true);
		else
			cmdline_fs(preassigns[i].text);
		std::free(preassigns[i].text);
	}
	std::free(preassigns);
	preassigns = nullptr;
	numassigns = -1;

	output_is_tty = os_isatty(fileno(stdout)) != 0;

	init_ext_api();
	int num_source = 0;
	// The list is circular with srcfiles as its head, so the walk ends on coming back to it.
	// Libraries and includes do not count as program text: with only `-i lib' the first operand is
	// still the program.
	for (SourceFile *s = srcfiles->next; s != srcfiles; s = s->next) {
		if (s->kind == SOURCE_LIBRARY)
			load_ext(s->fullpath);
		else if (s->kind != SOURCE_INCLUDE)
			num_source++;
	}

	// Left until the libraries given with -l are loaded, so that print_ext_versions can list them
	// too.
	if (do_version)
		version();

	/* no program source: the first operand is the program text (an option
	 * that stopped the scan is such an operand too) */
	if (num_source == 0) {
		// No operand is left: `vesk -v x=1' has argc 3 and stops with optind at 3, which is above
		// 2.
		if (optind > argc - 1)
			usage(1, stderr);
		(void) add_srcfile(SOURCE_TEXT, argv[optind], srcfiles, nullptr, nullptr);
		// Steps over the program text, so that it does not show up in ARGV.
		optind++;
	}

	init_interpret();

	init_args(optind, argc, do_posix() ? argv[0] : myname, argv);
	set_cmdline_operands(argv + optind, argc - optind);

	// Needed again: in POSIX mode arg_assign leaves LC_NUMERIC on the user's setting after a -v,
	// and the program's numbers must be read with a period.
	setlocale(LC_NUMERIC, "C");
	if (parse_program(&code_block) != 0)
		std::exit(1);

	if ((do_flags & MODE_GEN_POT) != 0)
		std::exit(0);

	if (do_lint()) {
		shadow_funcs();
		if (code_block->opcode == Op_atexit) {
			set_loc(__FILE__, __LINE__);
			lintfunc(_("no program text at all!"));
		}
	}

	load_symbols();

	if (do_profile())
		init_profiling_signals();

	// Waits until the parse is over, so the user's decimal point affects the run but not the
	// program's constants.
	if (use_lc_numeric)
		setlocale(LC_NUMERIC, "");

	init_io();
	output_fp = stdout;

	if (do_debug())
		debug_prog(code_block);
	else
		interpret(code_block);

	if (do_pretty_print()) {
		dump_prog(code_block);
		dump_funcs();
	}

	// Comes after the run, so the dump shows the variables' final values.
	if ((do_flags & MODE_DUMP_VARIABLES) != 0)
		dump_vars(varfile);

	if ((do_flags & MODE_TIDY_MEM) != 0)
		release_all_vars();

	std::free(extra_stack);
	final_exit(exit_val);
}

} // namespace vesk
