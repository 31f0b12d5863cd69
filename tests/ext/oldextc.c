/* An old-style extension written in C: it knows the program only by the
 * names the program exports for such libraries and by the layout of the
 * value record, and calls the value makers and conversions by name. */
#include <stdbool.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

/* the value record: eight words, then the type and the flags */
typedef struct Node {
	double num;
	char *stptr;
	size_t stlength;
	long refcount;
	int stfmt;
	void *wstptr;
	size_t wstlength;
	void *word8;
	int type;
	unsigned flags;
} Node;

enum { MALLOC = 0x1, STRCUR = 0x4, NUMCUR = 0x8 };

extern Node *(*make_number)(double);
extern Node *(*str2number)(Node *);
extern Node *(*format_val)(const char *, int, Node *);
extern Node *make_str_node(const char *s, size_t len, int options);
extern Node *r_make_number(double x);
extern Node *r_dupnode(Node *n);
extern void r_unref(Node *n);
extern char *CONVFMT;
extern int CONVFMTidx;
extern Node *Nnull_string;
extern void make_old_builtin(const char *name, Node *(*func)(int), int count);
extern Node *get_actual_argument(int i, bool optional, bool want_array);

static Node *to_number(Node *n) { return (n->flags & NUMCUR) ? n : str2number(n); }

static Node *to_string(Node *n)
{
	if ((n->flags & STRCUR) && (n->stfmt == -1 || n->stfmt == CONVFMTidx))
		return n;
	return format_val(CONVFMT, CONVFMTidx, n);
}

static Node *dup_value(Node *n)
{
	if (n->flags & MALLOC) {
		n->refcount++;
		return n;
	}
	return r_dupnode(n);
}

static void unref_value(Node *n)
{
	if (n != NULL && --n->refcount <= 0)
		r_unref(n);
}

/* c_twice(x): 2 * x */
static Node *do_c_twice(int nargs)
{
	(void) nargs;
	return make_number(to_number(get_actual_argument(0, false, false))->num * 2);
}

/* c_join(a, b): a "-" b, numbers converted with CONVFMT */
static Node *do_c_join(int nargs)
{
	char buf[256];
	(void) nargs;
	Node *a = to_string(get_actual_argument(0, false, false));
	Node *b = to_string(get_actual_argument(1, false, false));
	int len = snprintf(buf, sizeof buf, "%.*s-%.*s", (int) a->stlength, a->stptr, (int) b->stlength, b->stptr);
	return make_str_node(buf, (size_t) len, 0);
}

/* c_null(): the null string, shared */
static Node *do_c_null(int nargs)
{
	(void) nargs;
	Node *copy = dup_value(Nnull_string);
	Node *again = dup_value(copy);
	unref_value(again);
	return copy;
}

/* c_count(...): the number of arguments given */
static Node *do_c_count(int nargs)
{
	return r_make_number(nargs);
}

Node *dlload(Node *obj, void *dl)
{
	(void) dl;
	make_old_builtin("c_twice", do_c_twice, 1);
	make_old_builtin("c_join", do_c_join, 2);
	make_old_builtin("c_null", do_c_null, 0);
	make_old_builtin("c_count", do_c_count, 3);
	return make_str_node(to_string(obj)->stptr, to_string(obj)->stlength, 0);
}
