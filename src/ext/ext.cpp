// Dynamic extensions. The interface table does not exist yet: new-style
// libraries are opened and checked but their entry function is not called;
// old-style libraries load through extension() and unload at exit.
#include "awk.h"
#include "frontend/frontend.h"
#include <dlfcn.h>

namespace vesk {

/* run options handed to extensions with the interface table */
static struct {
	bool lint;
	bool traditional;
	bool profile;
	bool sandbox;
	bool debug;
	bool mpfr;
} ext_options;

void init_ext_api()
{
	ext_options.lint = do_lint();
	ext_options.traditional = do_traditional();
	ext_options.profile = do_profile();
	ext_options.sandbox = do_sandbox();
	ext_options.debug = do_debug();
	ext_options.mpfr = do_mpfr();
}

void update_ext_api()
{
	ext_options.lint = do_lint();
}

void load_ext(const char *lib_name)
{
	if (do_sandbox())
		fatal(_("extensions are not allowed in sandbox mode"));
	if (do_traditional() || do_posix())
		fatal(_("-l / @load are vesk extensions"));
	if (lib_name == nullptr)
		fatal(_("load_ext: received NULL lib_name"));

	void *dl = dlopen(lib_name, RTLD_LAZY);
	if (dl == nullptr)
		fatal(_("load_ext: cannot open library `%s' (%s)\n"), lib_name, dlerror());

	const char *func = "dl_load";
	if (dlsym(dl, func) == nullptr)
		fatal(_("load_ext: library `%s': cannot call function `%s' (%s)\n"),
		      lib_name, func, dlerror());

	/* without an interface table the library cannot be initialised */
	warning(_("load_ext: library `%s' initialization routine `%s' failed\n"), lib_name, func);
}

void print_ext_versions()
{
	/* no extension can register a version string yet */
}

void run_ext_exit_handlers(int exitval)
{
	(void) exitval;	/* no extension can register an exit callback yet */
}

void close_extensions()
{
	if (srcfiles == nullptr)
		return;
	for (SourceFile *s = srcfiles->next; s != srcfiles; s = s->next)
		if (s->kind == SOURCE_LIBRARY && s->unload != nullptr)
			(*s->unload)();
}

Node *awk_value_to_node(const ExtValue *retval)
{
	if (retval == nullptr)
		fatal(_("awk_value_to_node: received null retval"));
	return nullptr;	/* no extension function can run yet */
}

Node *get_argument(int i)
{
	(void) i;
	return nullptr;	/* no extension call can be running yet */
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

	void *dl = dlopen(s->fullpath, RTLD_LAZY);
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
	if (s != nullptr)
		ret = load_old_ext(s, init != nullptr ? init->stptr : nullptr,
				   fini != nullptr ? fini->stptr : nullptr, obj);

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
