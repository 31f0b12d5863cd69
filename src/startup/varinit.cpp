// The special variables: their table and installation, ARGV and ARGC,
// ENVIRON and PROCINFO (built at first use), and var=value assignments
// from -v and from operands.
#include "awk.h"
#include "frontend/frontend.h"
#include "startup/startup.h"
#include "values/values.h"
#include "interp/interp.h"
#include "io/io.h"

#include <cctype>

// Declared outside the namespace so that it names the C library's variable; load_environ reaches
// it as ::environ.
extern char **environ;

namespace vesk {

enum SpecVarFlags : int {
	SPECVAR_INSTALLED_ELSEWHERE = 1,	/* init_vars skips the row */
	SPECVAR_EXTENDED = 2,			/* not special in traditional or POSIX mode */
	SPECVAR_EXTENSION_WRITABLE = 4,		/* extensions may change it */
};

// One row drives several jobs: init_vars installs from it, the queries behind special_vars search
// it by name or hook, and update_values runs its update hooks.
struct SpecialVarEntry {
	Node **node_slot;
	const char *name;
	const char *default_string;	/* NULL: numeric default */
	double default_number;
	HookFn update_hook;	/* before the variable is read */
	HookFn assign_hook;	/* after it is assigned */
	// May be true only in a row that has an assign_hook, since init_vars calls the hook without
	// testing it.
	bool assign_at_start;
	int flags;
};

// The row with a null name ends every walk over the table, so new rows go above it. A row with a
// null node_slot needs SPECVAR_INSTALLED_ELSEWHERE, or init_vars would write through the null
// pointer.
static const SpecialVarEntry varinit[] = {
{ nullptr,		"ARGC",		nullptr,	0,	nullptr,	nullptr,	false, SPECVAR_INSTALLED_ELSEWHERE },
{ &ARGIND_node,		"ARGIND",	nullptr,	0,	nullptr,	nullptr,	false, SPECVAR_EXTENDED },
{ nullptr,		"ARGV",		nullptr,	0,	nullptr,	nullptr,	false, SPECVAR_INSTALLED_ELSEWHERE },
{ &BINMODE_node,	"BINMODE",	nullptr,	0,	nullptr,	set_BINMODE,	false, SPECVAR_EXTENDED },
{ &CONVFMT_node,	"CONVFMT",	"%.6g",		0,	nullptr,	set_CONVFMT,	true,  0 },
{ nullptr,		"ENVIRON",	nullptr,	0,	nullptr,	nullptr,	false, SPECVAR_INSTALLED_ELSEWHERE },
{ &ERRNO_node,		"ERRNO",	"",		0,	nullptr,	nullptr,	false, SPECVAR_EXTENDED },
{ &FIELDWIDTHS_node,	"FIELDWIDTHS",	"",		0,	nullptr,	set_FIELDWIDTHS, false, SPECVAR_EXTENDED },
{ &FILENAME_node,	"FILENAME",	"",		0,	nullptr,	nullptr,	false, 0 },
{ &FNR_node,		"FNR",		nullptr,	0,	update_FNR,	set_FNR,	true,  0 },
{ &FS_node,		"FS",		" ",		0,	nullptr,	set_FS,		false, 0 },
{ &FPAT_node,		"FPAT",		"[^[:space:]]+", 0,	nullptr,	set_FPAT,	false, SPECVAR_EXTENDED },
{ &IGNORECASE_node,	"IGNORECASE",	nullptr,	0,	nullptr,	set_IGNORECASE,	false, SPECVAR_EXTENDED },
{ &LINT_node,		"LINT",		nullptr,	0,	nullptr,	set_LINT,	false, SPECVAR_EXTENDED },
{ &PREC_node,		"PREC",		nullptr,	53,	nullptr,	set_PREC,	false, SPECVAR_EXTENDED },
{ &NF_node,		"NF",		nullptr,	-1,	update_NF,	set_NF,		false, 0 },
{ &NR_node,		"NR",		nullptr,	0,	update_NR,	set_NR,		true,  0 },
{ &OFMT_node,		"OFMT",		"%.6g",		0,	nullptr,	set_OFMT,	true,  0 },
{ &OFS_node,		"OFS",		" ",		0,	nullptr,	set_OFS,	true,  0 },
{ &ORS_node,		"ORS",		"\n",		0,	nullptr,	set_ORS,	true,  0 },
{ nullptr,		"PROCINFO",	nullptr,	0,	nullptr,	nullptr,	false,
	SPECVAR_INSTALLED_ELSEWHERE | SPECVAR_EXTENDED | SPECVAR_EXTENSION_WRITABLE },
{ &RLENGTH_node,	"RLENGTH",	nullptr,	0,	nullptr,	nullptr,	false, 0 },
{ &ROUNDMODE_node,	"ROUNDMODE",	"N",		0,	nullptr,	set_ROUNDMODE,	false, SPECVAR_EXTENDED },
{ &RS_node,		"RS",		"\n",		0,	nullptr,	set_RS,		true,  0 },
{ &RSTART_node,		"RSTART",	nullptr,	0,	nullptr,	nullptr,	false, 0 },
{ &RT_node,		"RT",		"",		0,	nullptr,	nullptr,	false, SPECVAR_EXTENDED },
{ &SUBSEP_node,		"SUBSEP",	"\034",		0,	nullptr,	set_SUBSEP,	true,  0 },
{ &TEXTDOMAIN_node,	"TEXTDOMAIN",	"messages",	0,	nullptr,	set_TEXTDOMAIN,	true,  SPECVAR_EXTENDED },
{ nullptr,		nullptr,	nullptr,	0,	nullptr,	nullptr,	false, 0 },
};

static const char def_strftime_format[] = "%a %b %e %H:%M:%S %Z %Y";

void init_vars()
{
	connect_special_vars();
	for (const SpecialVarEntry *vp = varinit; vp->name != nullptr; vp++) {
		if ((vp->flags & SPECVAR_INSTALLED_ELSEWHERE) != 0)
			continue;
		Node *n = install_symbol(estrdup(vp->name, std::strlen(vp->name)), Node_var);
		*vp->node_slot = n;
		// The new symbol comes with a value of its own, whose reference is dropped before the
		// default takes its place.
		unref(n->value);
		if (vp->default_string != nullptr)
			n->value = make_string(vp->default_string, std::strlen(vp->default_string));
		else
			n->value = make_number(vp->default_number);
		n->update_hook = vp->update_hook;
		n->assign_hook = vp->assign_hook;
		// Lets the hook carry the default, for example that of OFS or RS, over to the state it
		// maintains. The node slot, value and hooks are filled in first, so the hook finds the
		// variable complete.
		if (vp->assign_at_start)
			(*vp->assign_hook)();
	}

	/* in traditional mode PROCINFO is an ordinary name */
	if (! do_traditional())
		register_deferred_variable("PROCINFO", load_procinfo);
	// Registered in every mode, unlike PROCINFO; the array itself is built by load_environ when it
	// is first needed.
	register_deferred_variable("ENVIRON", load_environ);
}

/* array[sub] := val; the array takes val's reference, sub stays the caller's */
static void set_element(Node *array, Node *sub, Node *val)
{
	// The lookup yields the element's slot, creating it when missing, so the value already there
	// has to be released before it is overwritten.
	Node **lhs = assoc_lookup(array, sub);
	unref(*lhs);
	*lhs = val;
	// Some array kinds have a further step to take after a store. It must come after the
	// assignment, when the new value is in place.
	if (array->array_func->op_store != nullptr)
		(void) array->array_func->op_store(array, sub);
}

void init_args(int argc0, int argc, const char *argv0, char **argv)
{
	ARGV_node = install_symbol(estrdup("ARGV", 4), Node_var_array);

	long j = 0;
	Node *sub = make_number(0.0);
	Node *val = make_string(argv0, std::strlen(argv0));
	// Marks user input that may count as a number if it looks like one, so an operand "10" can
	// compare as 10.
	val->flags |= MAYBE_NUM;
	set_element(ARGV_node, sub, val);
	unref(sub);

	for (int i = argc0; i < argc; i++) {
		// Operands are numbered from 1, since 0 holds the program name. For `vesk '{ print }' a b'
		// argc0 is 2, so argv[2] becomes ARGV[1] and argv[3] becomes ARGV[2].
		sub = make_number((double) ++j);
		val = make_string(argv[i], std::strlen(argv[i]));
		val->flags |= MAYBE_NUM;
		set_element(ARGV_node, sub, val);
		unref(sub);
	}

	ARGC_node = install_symbol(estrdup("ARGC", 4), Node_var);
	unref(ARGC_node->value);
	// Counts ARGV[0] too: two operands leave j at 2 and ARGC at 3, and none gives 1.
	ARGC_node->value = make_number((double) j + 1);
}

/* ENVIRON[name] := the environment's value or the default, when unset */
static void path_environ(const char *pname, const char *dflt)
{
	Node *sub = make_string(pname, std::strlen(pname));
	// Looks in the array first, so a variable that is set in the environment keeps its value even
	// when that is empty.
	if (in_array(ENVIRON_node, sub) == nullptr) {
		const char *val = std::getenv(pname);
		if (val == nullptr)
			val = dflt;
		set_element(ENVIRON_node, sub, make_string(val, std::strlen(val)));
	}
	unref(sub);
}

Node *load_environ()
{
	// A second call must not install the symbol again and lose what the program stored in it, so
	// it gets the same array back.
	static bool been_here = false;
	if (been_here)
		return ENVIRON_node;
	been_here = true;

	ENVIRON_node = install_symbol(estrdup("ENVIRON", 7), Node_var_array);
	for (char **env = ::environ; env != nullptr && *env != nullptr; env++) {
		const char *entry = *env;
		const char *eq = std::strchr(entry, '=');
		// Only the first `=' separates: "A=b=c" gives the name A, of length 1, and the value
		// "b=c". An entry without one becomes a name with an empty value.
		size_t namelen = eq != nullptr ? (size_t) (eq - entry) : std::strlen(entry);
		const char *val = eq != nullptr ? eq + 1 : "";

		Node *sub = make_string(entry, namelen);
		Node *value = make_string(val, std::strlen(val));
		value->flags |= MAYBE_NUM;
		set_element(ENVIRON_node, sub, value);
		unref(sub);
	}

	path_environ("AWKPATH", defpath);
	path_environ("AWKLIBPATH", deflibpath);
	return ENVIRON_node;
}

Node *load_procinfo()
{
	static bool been_here = false;
	if (been_here)
		return PROCINFO_node;
	been_here = true;

	PROCINFO_node = install_symbol(estrdup("PROCINFO", 8), Node_var_array);

	update_PROCINFO_str("version", "4.1.0");
	update_PROCINFO_str("strftime", def_strftime_format);
	update_PROCINFO_num("api_major", 1);
	update_PROCINFO_num("api_minor", 0);

	/* ids go through their own (unsigned) types */
	update_PROCINFO_num("pgrpid", (double) getpgrp());
	update_PROCINFO_num("pid", (double) getpid());
	update_PROCINFO_num("ppid", (double) getppid());
	update_PROCINFO_num("uid", (double) (uid_t) getuid());
	update_PROCINFO_num("euid", (double) (uid_t) geteuid());
	update_PROCINFO_num("gid", (double) (gid_t) getgid());
	update_PROCINFO_num("egid", (double) (gid_t) getegid());

	// Records which kind of field splitting is in force when PROCINFO is first built, which may be
	// well into the run.
	int sep = current_field_sep();
	switch (sep) {
	case 0:
		update_PROCINFO_str("FS", "FS");
		break;
	case 1:
		update_PROCINFO_str("FS", "FIELDWIDTHS");
		break;
	case 2:
		update_PROCINFO_str("FS", "FPAT");
		break;
	default:
		fatal(_("unknown value for field spec: %d\n"), sep);
	}

	/* the supplementary groups, read when first asked for */
	int ngroups = getgroups(0, nullptr);
	gid_t *groupset = nullptr;
	// The first getgroups call only gave the count, which sizes the array for the second. If the
	// second fails the count drops to 0 and no group elements are made.
	if (ngroups > 0) {
		groupset = static_cast<gid_t *>(emalloc(ngroups * sizeof(gid_t), "load_procinfo", "groupset"));
		if (getgroups(ngroups, groupset) == -1)
			ngroups = 0;
	}
	for (int i = 0; i < ngroups; i++) {
		char name[32];
		// The names count from 1, so the first entry of the set is "group1".
		std::snprintf(name, sizeof(name), "group%d", i + 1);
		update_PROCINFO_num(name, (double) groupset[i]);
	}
	std::free(groupset);
	return PROCINFO_node;
}

static const SpecialVarEntry *find_specvar(const char *name)
{
	for (const SpecialVarEntry *vp = varinit; vp->name != nullptr; vp++)
		if (std::strcmp(vp->name, name) == 0)
			return vp;
	return nullptr;
}

static bool std_var(const char *var)
{
	const SpecialVarEntry *vp = find_specvar(var);
	if (vp == nullptr)
		return false;
	// In these modes an extended name such as RT is an ordinary variable, so it is not reported as
	// special.
	if ((do_traditional() || do_posix()) && (vp->flags & SPECVAR_EXTENDED) != 0)
		return false;
	return true;
}

static bool off_limits_var(const char *var)
{
	const SpecialVarEntry *vp = find_specvar(var);
	// An extension may change names that are not in the table, and of those in it only PROCINFO,
	// the one row with the writable flag.
	return vp != nullptr && (vp->flags & SPECVAR_EXTENSION_WRITABLE) == 0;
}

static const char *spec_varname(HookFn fptr)
{
	// Many rows have null hooks, so without this test a null argument would match the first of
	// them and be answered with "ARGC".
	if (fptr == nullptr)
		return nullptr;
	for (const SpecialVarEntry *vp = varinit; vp->name != nullptr; vp++)
		if (vp->update_hook == fptr || vp->assign_hook == fptr)
			return vp->name;
	return nullptr;
}

static void update_values()
{
	// Brings FNR, NF and NR up to date, the rows with an update hook, for a reader that looks at
	// the variables directly.
	for (const SpecialVarEntry *vp = varinit; vp->name != nullptr; vp++)
		if (vp->update_hook != nullptr)
			(*vp->update_hook)();
}

void connect_special_vars()
{
	special_vars.is_std_var = std_var;
	special_vars.is_off_limits_var = off_limits_var;
	special_vars.name_of_hook = spec_varname;
	special_vars.update_global_values = update_values;
}

// The same test tells assignments from file names among the operands: "a_1" passes, while "1a" and
// "./a" fail.
static bool legal_varname(const char *name)
{
	if (! (std::isalpha((unsigned char) *name) || *name == '_'))
		return false;	/* the empty name too */
	for (name++; *name != '\0'; name++)
		if (! (std::isalnum((unsigned char) *name) || *name == '_'))
			return false;
	return true;
}

// Returns true when the assignment was made; false tells the caller that the operand is not one
// and may be a file name. The argument must be writable, because its `=' is overwritten for a
// while.
bool arg_assign(char *arg, bool initing)
{
	/* with --exec operands are file names only */
	if (! initing && disallow_var_assigns)
		return false;

	// The first `=' ends the name, so "x=a=b" assigns "a=b" to x.
	char *cp = std::strchr(arg, '=');
	if (cp == nullptr) {
		if (! initing)
			return false;
		std::fprintf(stderr, _("%s: `%s' argument to `-v' not in `var=value' form\n\n"),
			     myname, arg);
		usage(1, stderr);
	}

	*cp++ = '\0';

	/* no program or input position in the messages of the assignment */
	source = nullptr;
	sourceline = 0;
	long save_FNR = FNR;
	FNR = 0;

	bool assigned = false;
	bool fnr_assigned = false;
	if (! legal_varname(arg)) {
		if (initing)
			fatal(_("`%s' is not a legal variable name"), arg);
		if (do_lint()) {
			set_loc(__FILE__, __LINE__);
			lintfunc(_("`%s' is not a variable name, looking for file `%s=%s'"), arg, arg, cp);
		}
	} else {
		if (check_special(arg) >= 0)
			fatal(_("cannot use vesk builtin `%s' as variable name"), arg);

		// Checked for operands only: -v values are applied before the program is parsed, when its
		// functions are not yet known.
		if (! initing) {
			Node *f = lookup(arg);
			if (f != nullptr && (f->type == Node_func || f->type == Node_ext_func
					     || f->type == Node_old_ext_func))
				fatal(_("cannot use function `%s' as variable name"), arg);
		}

		Node *it = make_str_node(cp, std::strlen(cp), SCAN_ESCAPES);
		// A value such as 10 counts as a number if it looks like one; the force_number call below
		// settles that at once.
		it->flags |= MAYBE_NUM;
		// POSIX mode runs with the user's LC_NUMERIC, so the conversion is put under "C" to read
		// 3.14 with a period, and the user's setting comes back afterwards.
		if (do_posix())
			setlocale(LC_NUMERIC, "C");
		(void) force_number(it);
		if (do_posix())
			setlocale(LC_NUMERIC, "");

		Node *var = variable(0, estrdup(arg, std::strlen(arg)), Node_var_new);
		// Brings the variable up to date before it is overwritten, so a pending update does not
		// replace the new value later.
		if (var->type == Node_var && var->update_hook != nullptr)
			(*var->update_hook)();
		Node **lhs = r_get_lhs(var, false);
		unref(*lhs);
		*lhs = it;
		// The value was stored directly in the node, so the hook has to be run by hand; an operand
		// `FS=:' takes effect through set_FS here.
		if (var->type == Node_var && var->assign_hook != nullptr)
			(*var->assign_hook)();
		/* an assignment to FNR itself must survive the restore below */
		fnr_assigned = var == FNR_node;
		assigned = true;
	}

	// cp stands just past the terminator that replaced the `=', so one step back restores it and
	// the operand is whole again, as its use as a file name requires. A -v text is freed by
	// vesk_main and needs no repair.
	if (! initing)
		*--cp = '=';
	if (! fnr_assigned)
		FNR = save_FNR;
	return assigned;
}

} // namespace vesk
