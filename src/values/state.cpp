// The state every layer reads: the run's modes and locale, the special
// variables' nodes and the values their hooks keep, the input position
// messages report, and the argument space of calls. Its setters live
// above: start-up, the special-variable hooks, the input.
#include "awk.h"
#include "values/values.h"

namespace vesk {

/* ------------------------------------------------------------------ */
/* The run's modes and locale (set at start-up)                        */

int do_flags = 0;
bool use_lc_numeric = false;
const char *myname = "vesk";	/* until argv[0] is known */
FILE *output_fp = stdout;
bool output_is_tty = false;
int exit_val = 0;
int vesk_mb_cur_max = 1;
uint32_t ascii_mark = 0;
uint32_t byte_text_flags = STRCUR | ASCII_ONLY;
struct lconv loc;

/* ------------------------------------------------------------------ */
/* Special variables                                                   */

Node *ARGC_node, *ARGIND_node, *ARGV_node, *BINMODE_node, *CONVFMT_node,
	*ENVIRON_node, *ERRNO_node, *FIELDWIDTHS_node, *FILENAME_node, *FNR_node,
	*FPAT_node, *FS_node, *IGNORECASE_node, *LINT_node, *NF_node, *NR_node,
	*OFMT_node, *OFS_node, *ORS_node, *PROCINFO_node, *RLENGTH_node, *RSTART_node,
	*RS_node, *RT_node, *SUBSEP_node, *SYMTAB_node, *FUNCTAB_node, *TEXTDOMAIN_node,
	*PREC_node, *ROUNDMODE_node;

bool IGNORECASE;
int BINMODE;
/* defaults until the start-up run of the hooks installs the variables */
static char default_OFS[] = " ";
static char default_ORS[] = "\n";
static char default_fmt[] = "%.6g";
static char default_domain[] = "messages";
char *OFS = default_OFS;
char *ORS = default_ORS;
char *OFMT = default_fmt;
char *CONVFMT = default_fmt;
char *TEXTDOMAIN = default_domain;
int OFSlen = 1;
int ORSlen = 1;
int OFMTidx = 0;
int CONVFMTidx = 0;

FormatEntry *fmt_list;
int fmt_count;

/* Folds "A".."Z" and the ISO 8859-1 capitals (but the multiplication sign)
   to lower case; load_casetable adds the locale's upper half. */
unsigned char casetable[256] = {
	0000, 0001, 0002, 0003, 0004, 0005, 0006, 0007,
	0010, 0011, 0012, 0013, 0014, 0015, 0016, 0017,
	0020, 0021, 0022, 0023, 0024, 0025, 0026, 0027,
	0030, 0031, 0032, 0033, 0034, 0035, 0036, 0037,
	0040, 0041, 0042, 0043, 0044, 0045, 0046, 0047,
	0050, 0051, 0052, 0053, 0054, 0055, 0056, 0057,
	0060, 0061, 0062, 0063, 0064, 0065, 0066, 0067,
	0070, 0071, 0072, 0073, 0074, 0075, 0076, 0077,
	0100, 0141, 0142, 0143, 0144, 0145, 0146, 0147,
	0150, 0151, 0152, 0153, 0154, 0155, 0156, 0157,
	0160, 0161, 0162, 0163, 0164, 0165, 0166, 0167,
	0170, 0171, 0172, 0133, 0134, 0135, 0136, 0137,
	0140, 0141, 0142, 0143, 0144, 0145, 0146, 0147,
	0150, 0151, 0152, 0153, 0154, 0155, 0156, 0157,
	0160, 0161, 0162, 0163, 0164, 0165, 0166, 0167,
	0170, 0171, 0172, 0173, 0174, 0175, 0176, 0177,
	0200, 0201, 0202, 0203, 0204, 0205, 0206, 0207,
	0210, 0211, 0212, 0213, 0214, 0215, 0216, 0217,
	0220, 0221, 0222, 0223, 0224, 0225, 0226, 0227,
	0230, 0231, 0232, 0233, 0234, 0235, 0236, 0237,
	0240, 0241, 0242, 0243, 0244, 0245, 0246, 0247,
	0250, 0251, 0252, 0253, 0254, 0255, 0256, 0257,
	0260, 0261, 0262, 0263, 0264, 0265, 0266, 0267,
	0270, 0271, 0272, 0273, 0274, 0275, 0276, 0277,
	0340, 0341, 0342, 0343, 0344, 0345, 0346, 0347,
	0350, 0351, 0352, 0353, 0354, 0355, 0356, 0357,
	0360, 0361, 0362, 0363, 0364, 0365, 0366, 0327,
	0370, 0371, 0372, 0373, 0374, 0375, 0376, 0337,
	0340, 0341, 0342, 0343, 0344, 0345, 0346, 0347,
	0350, 0351, 0352, 0353, 0354, 0355, 0356, 0357,
	0360, 0361, 0362, 0363, 0364, 0365, 0366, 0367,
	0370, 0371, 0372, 0373, 0374, 0375, 0376, 0377,
};

SpecialVarQueries special_vars;

/* ------------------------------------------------------------------ */
/* Hooks of the layers above                                           */

Node *(*format_hook)(const char *fmt, size_t len, Node **args, long nargs);
void (*release_regex_hook)(CompiledRegex *rp);
void (*exit_hook)(int status);
double (*sort_compare_hook)(Instruction *code, Node *const *a, Node *const *b);

/* ------------------------------------------------------------------ */
/* The input position and the empty field                              */

long NR, FNR;
Node *Null_field;

/* ------------------------------------------------------------------ */
/* Argument space of the calls (sized by the grammar)                  */

int max_args = 0;
Node **args_array = nullptr;

/* ------------------------------------------------------------------ */
/* ERRNO, as the input, the output and the built-ins set it            */

void update_ERRNO_int(int errcode)
{
	if (ERRNO_node == nullptr)
		return;
	unref(ERRNO_node->value);
	if (errcode != 0) {
		const char *cp = _(os_strerror(errcode));
		ERRNO_node->value = make_string(cp, std::strlen(cp));
	} else {
		ERRNO_node->value = dupnode(Nnull_string);
	}
}

void update_ERRNO_string(const char *string)
{
	if (ERRNO_node == nullptr)
		return;
	unref(ERRNO_node->value);
	ERRNO_node->value = make_string(string, std::strlen(string));
}

void unset_ERRNO()
{
	if (ERRNO_node == nullptr)
		return;
	unref(ERRNO_node->value);
	ERRNO_node->value = dupnode(Nnull_string);
}

} // namespace vesk
