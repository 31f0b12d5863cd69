// The math library, opened at the first call of one of its functions: a
// run that computes no sine, logarithm or power maps and relocates no
// library it does not use. Each pointer starts at a function that opens
// the library, fills all of them and calls its own.
#include "awk.h"
#include "values/values.h"
#include <cerrno>
#include <dlfcn.h>
#include <gnu/lib-names.h>

namespace vesk {

/* A slot's first value: open the library, then call what it put there. */
template <auto MathLibrary::*slot, typename... Args>
static double first_call(Args... args)
{
	load_math_library();
	return (mathlib.*slot)(args...);
}

MathLibrary mathlib = {
	first_call<&MathLibrary::sin, double>,
	first_call<&MathLibrary::cos, double>,
	first_call<&MathLibrary::atan2, double, double>,
	first_call<&MathLibrary::exp, double>,
	first_call<&MathLibrary::log, double>,
	first_call<&MathLibrary::sqrt, double>,
	first_call<&MathLibrary::pow, double, double>,
	first_call<&MathLibrary::fmod, double, double>,
};

template <typename F>
static void math_function(F *slot, void *lib, const char *name)
{
	void *f = dlsym(lib, name);
	if (f == nullptr)
		fatal(_("cannot load the math library: %s"), dlerror());
	*slot = reinterpret_cast<F>(f);
}

/* Global, as it was when linked in: an extension that takes its math
   functions from the program finds them. */
void load_math_library()
{
	static bool loaded = false;
	if (loaded)
		return;
	int saved_errno = errno;	/* the caller may be reading errno around its call */
	void *lib = dlopen(LIBM_SO, RTLD_NOW | RTLD_GLOBAL);
	if (lib == nullptr)
		fatal(_("cannot load the math library: %s"), dlerror());
	MathLibrary m;
	math_function(&m.sin, lib, "sin");
	math_function(&m.cos, lib, "cos");
	math_function(&m.atan2, lib, "atan2");
	math_function(&m.exp, lib, "exp");
	math_function(&m.log, lib, "log");
	math_function(&m.sqrt, lib, "sqrt");
	math_function(&m.pow, lib, "pow");
	math_function(&m.fmod, lib, "fmod");
	mathlib = m;
	loaded = true;
	errno = saved_errno;
}

} // namespace vesk
