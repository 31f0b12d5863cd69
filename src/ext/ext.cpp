// Loading extension libraries and installing their functions. New-style
// libraries get the interface table through dl_load; old-style libraries
// load through extension() and call make_old_builtin, get_argument and
// get_actual_argument by name. Loader handles are never closed: the
// functions they added stay installed until the process ends.
#include "ext/ext.h"
#include "frontend/frontend.h"
#include "values/values.h"
#include "interp/interp.h"
#include <dlfcn.h>

namespace vesk {

/* dlopen takes a name without "/" as a library to search for; a library
   found in the current directory must be opened there */
static void *open_library(const char *path)
{
	load_math_library();	/* a library may take its math functions from us */
	if (std::strchr(path, '/') != nullptr)
		return dlopen(path, RTLD_LAZY);
	size_t len = std::strlen(path);
	char *local = static_cast<char *>(emalloc(len + 3, "open_library", "local"));
	std::memcpy(local, "./", 2);
	std::memcpy(local + 2, path, len + 1);
	void *dl = dlopen(local, RTLD_LAZY);
	std::free(local);
	return dl;
}

void load_ext(const char *lib_name)
{
	need_locale(LOCALE_LAZY);	/* a library sees the locale a program would */
	if (do_sandbox())
		fatal(_("extensions are not allowed in sandbox mode"));
	if (do_traditional() || do_posix())
		fatal(_("-l / @load are vesk extensions"));
	if (lib_name == nullptr)
		fatal(_("load_ext: received NULL lib_name"));

	void *dl = open_library(lib_name);
	if (dl == nullptr)
		fatal(_("load_ext: cannot open library `%s' (%s)\n"), lib_name, dlerror());

	const char *func = "dl_load";
	void *sym = dlsym(dl, func);
	if (sym == nullptr)
		fatal(_("load_ext: library `%s': cannot call function `%s' (%s)\n"),
		      lib_name, func, dlerror());
	ExtLoadFunc entry = reinterpret_cast<ExtLoadFunc>(sym);

	if ((*entry)(&api_impl, nullptr) == 0)
		warning(_("load_ext: library `%s' initialization routine `%s' failed\n"), lib_name, func);
}

void close_extensions()
{
	if (srcfiles == nullptr)
		return;
	for (SourceFile *s = srcfiles->next; s != srcfiles; s = s->next) {
		if (s->kind != SOURCE_LIBRARY || s->unload == nullptr)
			continue;
		/* cleared first: each unload function runs once, even if it ends the run */
		void (*unload)() = s->unload;
		s->unload = nullptr;
		(*unload)();
	}
}

/* names of extension functions: ASCII letters, digits and "_", whatever the locale */
bool is_letter(int c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool is_identchar(int c)
{
	return is_letter(c) || (c >= '0' && c <= '9');
}

bool is_valid_identifier(const char *name)
{
	if (! is_letter((unsigned char) *name))
		return false;
	for (name++; *name != '\0'; name++)
		if (! is_identchar((unsigned char) *name))
			return false;
	return true;
}

bool make_builtin(const ExtFunction *func)
{
	const char *name = func->name;

	if (name == nullptr || *name == '\0')
		fatal(_("make_builtin: missing function name"));
	if (! is_valid_identifier(name))
		return false;

	Node *f = lookup(name);
	if (f != nullptr) {
		if (f->type == Node_func)
			fatal(_("make_builtin: can't redefine function `%s'"), name);
		if (f->type == Node_ext_func) {
			if (do_lint())
				lintwarn(_("make_builtin: function `%s' already defined"), name);
			return false;
		}
		fatal(_("make_builtin: function name `%s' previously defined"), name);
	} else if (check_special(name) >= 0)
		fatal(_("make_builtin: can't use vesk built-in `%s' as function name"), name);

	/* the count crosses the interface as a word; its low half is the int */
	int count = (int) (uint32_t) func->max_arg_count;
	if (count < 0)
		fatal(_("make_builtin: negative argument count for function `%s'"), name);

	Instruction *b = bcalloc(Op_symbol, 1, 0);
	extfunc(b) = func->impl;
	max_arg_count(b) = count;
	Node *symbol = install_symbol(estrdup(name, std::strlen(name)), Node_ext_func);
	symbol->code = b;
	track_ext_func(name);
	return true;
}

extern "C" void make_old_builtin(const char *name, BuiltinFn func, int count)
{
	if (name == nullptr || *name == '\0')
		fatal(_("extension: missing function name"));

	const char *sp = name;
	if (*sp != '_' && ! std::isalpha((unsigned char) *sp))
		fatal(_("extension: illegal character `%c' in function name `%s'"), *sp, name);
	for (sp++; *sp != '\0'; sp++)
		if (! is_identchar((unsigned char) *sp))
			fatal(_("extension: illegal character `%c' in function name `%s'"), *sp, name);

	Node *f = lookup(name);
	if (f != nullptr) {
		if (f->type == Node_func)
			fatal(_("extension: can't redefine function `%s'"), name);
		if (f->type == Node_ext_func) {
			if (do_lint())
				lintwarn(_("extension: function `%s' already defined"), name);
			return;
		}
		fatal(_("extension: function name `%s' previously defined"), name);
	} else if (check_special(name) >= 0)
		fatal(_("extension: can't use vesk built-in `%s' as function name"), name);

	if (count < 0)
		fatal(_("make_builtin: negative argument count for function `%s'"), name);

	Instruction *b = bcalloc(Op_symbol, 1, 0);
	builtin(b) = func;
	max_arg_count(b) = count;
	Node *symbol = install_symbol(estrdup(name, std::strlen(name)), Node_old_ext_func);
	symbol->code = b;
}

/* The call instruction of the running extension call, from the marker on
   top of the stack; NULL when no extension function is running. */
static Instruction *running_ext_call()
{
	if (stack_bottom == nullptr || stack_empty())
		return nullptr;
	Node *marker = TOP();
	if (marker == nullptr || marker->type != Node_instruction || marker->code == nullptr)
		return nullptr;
	Instruction *pc = marker->code;
	if (pc->opcode != Op_ext_builtin && pc->opcode != Op_old_ext_builtin)
		return nullptr;
	return pc;
}

extern "C" Node *get_argument(int i)
{
	Instruction *pc = running_ext_call();
	if (pc == nullptr)
		return nullptr;
	long nargs = arg_count(pc);
	long max_args = ext_max_args(pc);
	if (i < 0 || i >= max_args || i >= nargs)
		return nullptr;

	Node *t = PEEK(nargs - i);
	if (t->type == Node_param_list)
		t = frame_ptr->stack[t->param_index];
	if (t->type == Node_array_ref) {
		if (t->original->type == Node_var) {
			/* the variable became a scalar: the reference reads as "" */
			t->type = Node_var;
			t->value = dupnode(Nnull_string);
			return t;
		}
		return t->original;	/* an array or an untyped variable */
	}
	if (t->type == Node_var)	/* made a scalar earlier in this call */
		return Nnull_string;
	return t;
}

extern "C" Node *get_actual_argument(int i, bool optional, bool want_array)
{
	Node *t = get_argument(i);
	Instruction *pc = running_ext_call();
	const char *fname = "";
	long max_args = 0;
	if (pc != nullptr) {
		fname = ext_name(pc) != nullptr ? ext_name(pc) : "";
		max_args = ext_max_args(pc);
	}

	if (t == nullptr) {
		if (i >= max_args)
			fatal(_("function `%s' defined to take no more than %d argument(s)"), fname, (int) max_args);
		if (optional)
			return nullptr;
		fatal(_("function `%s': missing argument #%d"), fname, i + 1);
	}

	if (t->type == Node_var_new) {
		if (want_array)
			return force_array(t, false);
		t->type = Node_var;
		t->value = dupnode(Nnull_string);
		return t->value;
	}

	if (want_array) {
		if (t->type != Node_var_array)
			fatal(_("function `%s': argument #%d: attempt to use scalar as an array"), fname, i + 1);
	} else {
		if (t->type == Node_var)	/* a reference turned scalar: its value */
			return t->value;
		if (t->type != Node_val)
			fatal(_("function `%s': argument #%d: attempt to use array as a scalar"), fname, i + 1);
	}
	return t;
}

using OldInitFunc = Node *(*)(Node *name, void *handle);

static Node *load_old_ext(SourceFile *s, const char *init_func, const char *fini_func, Node *obj)
{
	if (init_func == nullptr || *init_func == '\0')
		init_func = "dlload";
	if (fini_func == nullptr || *fini_func == '\0')
		fini_func = "dlunload";

	if (do_sandbox())
		fatal(_("extensions are not allowed in sandbox mode"));
	if (do_traditional() || do_posix())
		fatal(_("`extension' is a vesk extension"));
	if (s->fullpath == nullptr)
		fatal(_("load_ext: received NULL lib_name"));

	void *dl = open_library(s->fullpath);
	if (dl == nullptr)
		fatal(_("extension: cannot open library `%s' (%s)"), s->fullpath, dlerror());

	void *sym = dlsym(dl, init_func);
	if (sym == nullptr)
		fatal(_("extension: library `%s': cannot call function `%s' (%s)"),
		      s->fullpath, init_func, dlerror());
	OldInitFunc func = reinterpret_cast<OldInitFunc>(sym);

	Node *tmp = (*func)(obj, dl);
	s->unload = reinterpret_cast<void (*)()>(dlsym(dl, fini_func));
	return tmp;
}

Node *do_ext(int nargs)
{
	Node *fini = nullptr, *init = nullptr;

	if (nargs == 3)
		fini = POP_STRING();
	if (nargs >= 2)
		init = POP_STRING();
	Node *obj = POP_STRING();

	Node *ret = nullptr;
	SourceFile *s = add_srcfile(SOURCE_LIBRARY, obj->stptr, srcfiles, nullptr, nullptr);
	if (s != nullptr) {
		s->run_time_load = true;
		ret = load_old_ext(s, init != nullptr ? init->stptr : nullptr,
				   fini != nullptr ? fini->stptr : nullptr, obj);
	}

	DEREF(obj);
	if (init != nullptr)
		DEREF(init);
	if (fini != nullptr)
		DEREF(fini);
	if (ret == nullptr)
		ret = dupnode(Nnull_string);
	return ret;
}

} // namespace vesk
