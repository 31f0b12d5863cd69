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

static double first_sin(double x)
{
	load_math_library();
	return mathlib.sin(x);
}

static double first_cos(double x)
{
	load_math_library();
	return mathlib.cos(x);
}

static double first_atan2(double y, double x)
{
	load_math_library();
	return mathlib.atan2(y, x);
}

static double first_exp(double x)
{
	load_math_library();
	return mathlib.exp(x);
}

static double first_log(double x)
{
	load_math_library();
	return mathlib.log(x);
}

static double first_sqrt(double x)
{
	load_math_library();
	return mathlib.sqrt(x);
}

static double first_pow(double x, double y)
{
	load_math_library();
	return mathlib.pow(x, y);
}

static double first_fmod(double x, double y)
{
	load_math_library();
	return mathlib.fmod(x, y);
}

MathLibrary mathlib = {
	first_sin, first_cos, first_atan2, first_exp, first_log, first_sqrt, first_pow, first_fmod,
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
