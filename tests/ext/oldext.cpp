// An old-style test extension: loaded by extension(), it adds a function
// with make_old_builtin and reads its argument with get_actual_argument,
// calling the program's own exported functions.
#include "ext/ext.h"

#include <cstdio>
#include <string_view>

using namespace vesk;

static Node *do_old_double(int nargs)
{
	if (nargs < 1)
		return make_number(0);
	Node *n = force_number(get_actual_argument(0, false, false));
	return make_number(n->num * 2);
}

/* old_second(a, b): the second argument as a scalar */
static Node *do_old_second(int nargs)
{
	(void) nargs;
	return dupnode(get_actual_argument(1, false, false));
}

/* old_optional(a [, b]): the second argument if there is one */
static Node *do_old_optional(int nargs)
{
	(void) nargs;
	Node *n = get_actual_argument(1, true, false);
	return n != nullptr ? dupnode(n) : make_string("none", 4);
}

/* old_beyond(a): asks for an argument it did not declare */
static Node *do_old_beyond(int nargs)
{
	(void) nargs;
	return dupnode(get_actual_argument(1, false, false));
}

/* old_size(a): a as an array, made one when untyped */
static Node *do_old_size(int nargs)
{
	(void) nargs;
	Node *a = get_actual_argument(0, false, true);
	return make_number((double) assoc_length(a));
}

static Node *do_old_count(int nargs)
{
	return make_number(nargs);
}

extern "C" Node *dlload(Node *obj, void *dl)
{
	(void) dl;
	make_old_builtin("old_double", do_old_double, 1);
	make_old_builtin("old_second", do_old_second, 2);
	make_old_builtin("old_optional", do_old_optional, 2);
	make_old_builtin("old_beyond", do_old_beyond, 1);
	make_old_builtin("old_size", do_old_size, 1);
	std::string_view name(obj->stptr, obj->stlength);
	std::printf("dlload %.*s\n", (int) name.size(), name.data());
	return make_string("loaded", 6);
}

/* another entry: extension("oldext", "other_init", "other_fini") */
extern "C" Node *other_init(Node *obj, void *dl)
{
	(void) obj;
	(void) dl;
	make_old_builtin("old_count", do_old_count, 3);
	return nullptr;
}

extern "C" void dlunload()
{
	std::printf("dlunload\n");
	std::fflush(stdout);
}

extern "C" void other_fini()
{
	std::printf("other_fini\n");
	std::fflush(stdout);
}
