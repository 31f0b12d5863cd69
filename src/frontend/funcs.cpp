// User functions and variable bookkeeping: function definitions with their
// parameters, the function-use table behind the lint checks, names
// becoming variables, the special variables created on first reference,
// and the variable and function dumps.
#include "awk.h"
#include "frontend/frontend.h"
#include "frontend/grammar.h"
#include "values/values.h"

namespace vesk {

/* ------------------------------------------------------------------ */
/* Function-use table                                                  */

struct FuncUse {
	char *name;
	int16_t used;		/* direct calls seen */
	int16_t defined;	/* definitions, by the program or an extension */
	int16_t extension;	/* definitions by extensions */
	FuncUse *next;
};

static constexpr unsigned long FTABLE_SIZE = 1021;
static FuncUse *ftable[FTABLE_SIZE];
static unsigned long ftable_count;	/* most programs have no functions: no walk */

void func_use(const char *name, int how)
{
	size_t len = std::strlen(name);
	unsigned long ind = hash(name, len, FTABLE_SIZE, nullptr);

	FuncUse *fp;
	for (fp = ftable[ind]; fp != nullptr; fp = fp->next)
		if (std::strcmp(fp->name, name) == 0)
			break;

	if (fp == nullptr) {
		fp = static_cast<FuncUse *>(ezalloc(sizeof(FuncUse), "func_use", "fp"));
		fp->name = static_cast<char *>(emalloc(len + 1, "func_use", "fp->name"));
		std::memcpy(fp->name, name, len + 1);
		fp->next = ftable[ind];
		ftable[ind] = fp;
		ftable_count++;
	}

	switch (how) {
	case FUNC_DEFINE:
		fp->defined++;
		break;
	case FUNC_USE:
		fp->used++;
		break;
	case FUNC_EXT:
		fp->defined++;
		fp->extension++;
		break;
	default:
		break;
	}
}

void track_ext_func(const char *name)
{
	func_use(name, FUNC_EXT);
}

void check_funcs()
{
	if (ftable_count == 0)
		return;
	if (in_main_context() && do_lint()) {
		for (unsigned long i = 0; i < FTABLE_SIZE; i++) {
			for (FuncUse *fp = ftable[i]; fp != nullptr; fp = fp->next) {
				if (fp->defined == 0 && fp->extension == 0) {
					set_loc(__FILE__, __LINE__);
					lintfunc(_("function `%s' called but never defined"), fp->name);
				}
				if (fp->used == 0 && fp->extension == 0) {
					set_loc(__FILE__, __LINE__);
					lintfunc(_("function `%s' defined but never called directly"), fp->name);
				}
			}
		}
	}

	for (unsigned long i = 0; i < FTABLE_SIZE; i++) {
		FuncUse *next;
		for (FuncUse *fp = ftable[i]; fp != nullptr; fp = next) {
			next = fp->next;
			std::free(fp->name);
			std::free(fp);
		}
		ftable[i] = nullptr;
	}
	ftable_count = 0;
}

/* ------------------------------------------------------------------ */
/* Function definitions                                                */

char **check_params(const char *fname, int pcount, Instruction *list)
{
	char **pnames = static_cast<char **>(emalloc(pcount * sizeof(char *), "check_params", "pnames"));

	Instruction *p = list->next;
	for (int i = 0; i < pcount && p != nullptr; i++) {
		Instruction *following = p == list_last(list) ? nullptr : p->next;
		char *name = lextok(p);
		lextok(p) = nullptr;

		if (std::strcmp(name, fname) == 0) {
			error_ln(p->line, _("function `%s': can't use function name as parameter name"), fname);
		} else if (is_std_var(name)) {
			error_ln(p->line,
				 _("function `%s': can't use special variable `%s' as a function parameter"),
				 fname, name);
		}
		for (int j = 0; j < i; j++) {
			if (std::strcmp(name, pnames[j]) == 0)
				error_ln(p->line,
					 _("function `%s': parameter #%d, `%s', duplicates parameter #%d"),
					 fname, i + 1, name, j + 1);
		}
		pnames[i] = name;
		bcfree(p);
		p = following;
	}
	bcfree(list);
	return pnames;
}

int install_function(char *fname, Instruction *fi, Instruction *plist)
{
	if (lookup(fname) != nullptr || is_deferred_variable(fname)) {
		error_ln(fi->line, _("function name `%s' previously defined"), fname);
		std::free(fname);
		return -1;
	}

	int pcount = plist != nullptr ? static_cast<int>(param_pos(list_last(plist))) + 1 : 0;

	Node *f = install_symbol(fname, Node_func);
	func_body(fi) = f;
	f->param_cnt = pcount;
	f->code = fi;
	f->params = nullptr;
	if (pcount > 0) {
		char **pnames = check_params(fname, pcount, plist);
		f->params = make_params(pnames, pcount);
		std::free(pnames);
		(void) install_params(f);
	} else if (plist != nullptr) {
		bcfree(plist);
	}
	return 0;
}

Instruction *mk_function(Instruction *fi, Instruction *def)
{
	Node *thisfunc = func_body(fi);

	check_stray_jumps(def);

	/* a function that falls off its end returns the uninitialized value */
	Instruction *ip = bcalloc(Op_push_i, 1, 0);
	memory(ip) = dupnode(Nnull_string);
	(void) list_append(def, ip);
	(void) list_append(def, bcalloc(Op_K_return, 1, 0));

	if (do_pretty_print())
		(void) list_prepend(def, bcalloc(Op_exec_count, 1, 0));

	firsti(fi + 1) = def->next;
	lasti(fi + 1) = list_last(def);
	(fi + 2)->line = fi->line;
	first_line(fi + 2) = fi->line;
	last_line(fi + 2) = lastline;
	fi->next = def->next;
	list_last(def)->next = nullptr;
	bcfree(def);

	(void) list_append(rule_list, fi + 1);
	func_use(thisfunc->vname, FUNC_DEFINE);
	remove_params(thisfunc);
	return fi;
}

void param_sanity(Instruction *arglist)
{
	if (arglist == nullptr)
		return;
	int i = 1;
	for (Instruction *e = arglist->next; e != nullptr; i++) {
		Instruction *tail = list_last(e);
		if (tail->opcode == Op_match_rec)
			warning_ln(tail->line, _("regexp constant for parameter #%d yields boolean value"), i);
		if (tail == list_last(arglist))
			break;
		e = tail->next;
	}
}

/* ------------------------------------------------------------------ */
/* Variables                                                           */

bool symtab_used = false;

struct DeferredVar {
	Node *(*load_func)();
	DeferredVar *next;
	char name[1];
};

static DeferredVar *deferred_variables;

void register_deferred_variable(const char *name, Node *(*load_func)())
{
	size_t len = std::strlen(name);
	DeferredVar *dv = static_cast<DeferredVar *>(
		emalloc(sizeof(DeferredVar) + len, "register_deferred_variable", "dv"));
	std::memcpy(dv->name, name, len + 1);
	dv->load_func = load_func;
	dv->next = deferred_variables;
	deferred_variables = dv;
}

bool is_deferred_variable(const char *name)
{
	for (DeferredVar *dv = deferred_variables; dv != nullptr; dv = dv->next)
		if (std::strcmp(name, dv->name) == 0)
			return true;
	return false;
}

void process_deferred()
{
	if (!symtab_used)
		return;
	for (DeferredVar *dv = deferred_variables; dv != nullptr; dv = dv->next)
		(void) dv->load_func();
}

Node *variable(int location, char *name, NodeType type)
{
	Node *r = lookup(name);
	if (r != nullptr) {
		if (r->type == Node_func || r->type == Node_ext_func)
			error_ln(location,
				 _("function `%s' called with space between name and `(',\nor used as a variable or an array"),
				 r->vname);
		if (r == symbol_table)
			symtab_used = true;
		std::free(name);
		return r;
	}

	for (DeferredVar *dv = deferred_variables; dv != nullptr; dv = dv->next) {
		if (std::strcmp(name, dv->name) == 0) {
			std::free(name);
			return dv->load_func();
		}
	}

	return install_symbol(name, type);
}

/* ------------------------------------------------------------------ */
/* Shadowed globals                                                    */

int parms_shadow(Node *func, void *data)
{
	bool *shadowed = static_cast<bool *>(data);
	int pcount = static_cast<int>(func->param_cnt);
	if (pcount <= 0 || func->params == nullptr)
		return 0;

	Instruction *fi = func->code;
	source = source_file(fi);
	sourceline = fi->line;

	for (int i = 0; i < pcount; i++) {
		const char *pname = func->params[i].vname;
		if (lookup(pname) != nullptr) {
			warning(_("function `%s': parameter `%s' shadows global variable"),
				func->vname, pname);
			*shadowed = true;
		}
	}
	return 0;
}

void shadow_funcs()
{
	static int calls = 0;
	bool shadow = false;

	if (calls++ != 0)
		fatal(_("shadow_funcs() called twice!"));

	/* the messages carry each function's place; put the position back */
	char *save_source = source;
	int save_line = sourceline;
	Node **list = function_list(true);
	(void) foreach_func(list, parms_shadow, &shadow);
	std::free(list);
	source = save_source;
	sourceline = save_line;

	if (shadow && lintfunc != warning) {
		set_loc(__FILE__, __LINE__);
		lintfunc(_("there were shadowed variables."));
	}
}

/* ------------------------------------------------------------------ */
/* Dumps                                                               */

void dump_vars(const char *fname)
{
	FILE *fp;
	if (fname == nullptr)
		fp = stderr;
	else if ((fp = std::fopen(fname, "w")) == nullptr) {
		warning(_("could not open `%s' for writing (%s)"), fname, os_strerror(errno));
		warning(_("sending variable list to standard error"));
		fp = stderr;
	}

	update_global_values();
	Node **vars = variable_list();
	print_vars(vars, std::fprintf, fp);
	std::free(vars);

	if (fp != stderr && std::fclose(fp) != 0)
		warning(_("%s: close failed (%s)"), fname, os_strerror(errno));
}


void valinfo(Node *n, int (*print_func)(FILE *, const char *, ...), FILE *fp)
{
	if (n == Nnull_string)
		print_func(fp, "uninitialized scalar\n");
	else if ((n->flags & STRING) != 0) {
		pp_string_fp(print_func, fp, n->stptr, n->stlength, '"', false);
		print_func(fp, "\n");
	} else if ((n->flags & NUMBER) != 0)
		print_func(fp, "%.17g\n", n->num);
	else if ((n->flags & STRCUR) != 0) {
		pp_string_fp(print_func, fp, n->stptr, n->stlength, '"', false);
		print_func(fp, "\n");
	} else if ((n->flags & NUMCUR) != 0)
		print_func(fp, "%.17g\n", n->num);
	else
		print_func(fp, "?? flags %s\n", flags2str(n->flags));
}

void print_vars(Node **table, int (*print_func)(FILE *, const char *, ...), FILE *fp)
{
	for (Node **p = table; *p != nullptr; p++) {
		Node *r = *p;
		if (r->type == Node_func || r->type == Node_ext_func)
			continue;
		print_func(fp, "%s: ", r->vname);
		if (r->type == Node_var_array)
			print_func(fp, "array, %ld elements\n", static_cast<long>(assoc_length(r)));
		else if (r->type == Node_var_new)
			print_func(fp, "untyped variable\n");
		else if (r->type == Node_var)
			valinfo(r->value, print_func, fp);
	}
}

} // namespace vesk
