// The command-line option scanner: short options and clusters, long options
// with unique abbreviations, `-W name' as a long option, three orderings.
// Its globals live in the vesk namespace, apart from the C library's.
#ifndef VESK_GETOPT_H
#define VESK_GETOPT_H

namespace vesk {

extern int optind;	/* next element of argv to scan; 0 restarts */
extern int opterr;	/* write messages */
extern int optopt;	/* option character of the last error */
extern char *optarg;	/* argument of the option just returned */

enum : int { no_argument = 0, required_argument = 1, optional_argument = 2 };

struct LongOption {
	const char *name;
	int has_arg;
	int *flag;	/* when set, val is stored here and 0 returned */
	int val;
};

enum GetoptOrdering : int { REQUIRE_ORDER = 0, PERMUTE = 1, RETURN_IN_ORDER = 2 };

struct GetoptState {
	int optind;
	int opterr;
	int optopt;
	char *optarg;
	int initialized;
	char *nextchar;		/* rest of the current cluster */
	int ordering;
	int posixly_correct;
	int first_nonopt;	/* skipped non-options: [first_nonopt, last_nonopt) */
	int last_nonopt;
};

int getopt(int argc, char *const *argv, const char *optstring);
int getopt_long(int argc, char *const *argv, const char *options,
		const LongOption *long_options, int *opt_index);
int getopt_long_only(int argc, char *const *argv, const char *options,
		     const LongOption *long_options, int *opt_index);
int _getopt_long_r(int argc, char **argv, const char *options,
		   const LongOption *long_options, int *opt_index, GetoptState *d);
int _getopt_long_only_r(int argc, char **argv, const char *options,
			const LongOption *long_options, int *opt_index, GetoptState *d);
int _getopt_internal(int argc, char **argv, const char *optstring, const LongOption *longopts,
		     int *longind, int long_only, int posixly_correct);
int _getopt_internal_r(int argc, char **argv, const char *optstring, const LongOption *longopts,
		       int *longind, int long_only, GetoptState *d, int posixly_correct);

} // namespace vesk

#endif
