/* A test extension for the end-to-end cases: functions that exercise the
 * value, variable and array slots, an exit callback, a version string, an
 * input parser, an output wrapper and a two-way processor.  Built twice:
 * with TESTEXT_SECOND it is "testext2", whose registrations clash with
 * the first library's on purpose. */
#define _POSIX_C_SOURCE 200809L
#include "ext/veskapi.h"

#include <stdlib.h>
#include <string.h>
#include <ctype.h>

/* Gives awk programs a set of functions that each drive one or a few slots of the extension api
   and report the outcome as a number or a short text. dl_load must run first: it stores the api
   table and the extension id in two statics that the helpers and built-ins read, then registers
   the functions and the I/O hooks. A built-in fetches its arguments through the arg_ helpers,
   calls a slot, and fills the caller's result record through the make_ helpers. The parser,
   wrapper and two-way processor work in two steps, a claim by name and then a take-over that
   installs callbacks and, for readers, private state. */
static const ExtensionApi *api;
static ExtId ext_id;

/* Copies len bytes into a fresh block with a NUL added, so the source may be a local buffer or
   text that belongs to vesk. str_len excludes the NUL, and embedded NUL bytes survive because the
   length is explicit. */
static ExtValue *make_str(ExtValue *result, const char *s, size_t len)
{
	char *p = malloc(len + 1);
	memcpy(p, s, len);
	p[len] = '\0';
	result->type = EXT_VAL_STRING;
	result->str = p;
	result->str_len = len;
	return result;
}

static ExtValue *make_cstr(ExtValue *result, const char *s)
{
	return make_str(result, s, strlen(s));
}

static ExtValue *make_num(ExtValue *result, double d)
{
	result->type = EXT_VAL_NUMBER;
	result->number = d;
	return result;
}

/* Strings handed to vesk (subscripts, values) are taken over by it, also
 * when the slot refuses them after converting: never freed here. */
static const char *type_name(int32_t t)
{
	/* Indexed by the type number, so the order of the names must follow the numbering of the
	   EXT_VAL_ constants. A number outside 0 to 5 gives "bad" instead of reading past the table. */
	static const char *names[] = { "undefined", "number", "string", "array", "scalar", "value" };
	return t >= 0 && t <= 5 ? names[t] : "bad";
}

/* "true number 3.5", "false array", ... */
static void describe(char *buf, size_t size, ExtBool ok, const ExtValue *v)
{
	/* The type is printed for a refused request too, so the caller sees what v->type held; the
	   value itself is added only on success. */
	size_t n = (size_t) snprintf(buf, size, "%s %s", ok ? "true" : "false", type_name(v->type));
	/* n is the length snprintf wanted, which may exceed size. Stopping here keeps size - n below
	   from wrapping round to a huge size_t. */
	if (!ok || n >= size)
		return;
	if (v->type == EXT_VAL_NUMBER)
		snprintf(buf + n, size - n, " %g", v->number);
	else if (v->type == EXT_VAL_STRING)
		snprintf(buf + n, size - n, " <%.*s>", (int) v->str_len, v->str);
	else if (v->type == EXT_VAL_ARRAY) {
		size_t count = 0;
		api->api_get_element_count(ext_id, v->handle, &count);
		snprintf(buf + n, size - n, " %lu", (unsigned long) count);
	}
}

/* Falls back to dflt when the argument is absent or refused as a number. The cast drops the
   fraction, so 2.9 gives 2. */
static int32_t arg_int(size_t i, int32_t dflt)
{
	ExtValue v;
	if (!api->api_get_argument(ext_id, i, EXT_VAL_NUMBER, &v))
		return dflt;
	return (int32_t) v.number;
}

/* a malloc'd copy of argument i as a string, or NULL */
static char *arg_str(size_t i)
{
	ExtValue v;
	if (!api->api_get_argument(ext_id, i, EXT_VAL_STRING, &v))
		return NULL;
	/* The bytes in v.str are left alone and the copy belongs to the caller, who must free it. The
	   added NUL lets the copy be used with strcmp and %s. */
	char *p = malloc(v.str_len + 1);
	memcpy(p, v.str, v.str_len);
	p[v.str_len] = '\0';
	return p;
}

/* argument i as a value the extension hands back: number or a copied string */
static ExtBool arg_value(size_t i, ExtValue *out)
{
	ExtValue v;
	/* Asking for the undefined type takes the argument as whatever it is, so one helper serves
	   numbers, strings and arrays. */
	if (!api->api_get_argument(ext_id, i, EXT_VAL_UNDEFINED, &v))
		return 0;
	/* A string needs its own copy because the slot that later receives it takes it over. Other
	   kinds are copied as a plain record, so an array keeps the same handle and still refers to
	   the caller's array. */
	if (v.type == EXT_VAL_STRING)
		make_str(out, v.str, v.str_len);
	else
		*out = v;
	return 1;
}

static void set_str(ExtValue *v, const char *s)
{
	make_cstr(v, s);
}

/* ext_describe(x [, wanted]): argument 0 asked for the wanted type */
static ExtValue *do_describe(int nargs, ExtValue *result)
{
	char buf[256];
	ExtValue v;
	int32_t wanted = nargs > 1 ? arg_int(1, 0) : EXT_VAL_UNDEFINED;
	ExtBool ok = api->api_get_argument(ext_id, 0, wanted, &v);
	describe(buf, sizeof(buf), ok, &v);
	return make_cstr(result, buf);
}

/* An argument that is missing or refused as a number counts as 0, so a call with the single
   argument 3 returns 3. The same function also backs ext_second and the functions added by
   ext_addfunc. */
static ExtValue *do_sum(int nargs, ExtValue *result)
{
	ExtValue a, b;
	double sum = 0;
	(void) nargs;
	if (api->api_get_argument(ext_id, 0, EXT_VAL_NUMBER, &a))
		sum += a.number;
	if (api->api_get_argument(ext_id, 1, EXT_VAL_NUMBER, &b))
		sum += b.number;
	return make_num(result, sum);
}

/* ext_lookup(name [, wanted]) */
static ExtValue *do_lookup(int nargs, ExtValue *result)
{
	char buf[256];
	ExtValue v;
	char *name = arg_str(0);
	int32_t wanted = nargs > 1 ? arg_int(1, 0) : EXT_VAL_UNDEFINED;
	/* Zeroed so that describe reads a defined type even if the lookup fails without writing to v. */
	memset(&v, 0, sizeof(v));
	ExtBool ok = api->api_sym_lookup(ext_id, name, wanted, &v);
	describe(buf, sizeof(buf), ok, &v);
	free(name);
	return make_cstr(result, buf);
}

/* a new array: one => 1, 2 => "two", sub => [x => "y"] */
static ExtArrayHandle sample_array(void)
{
	ExtArrayHandle a = api->api_create_array(ext_id);
	ExtArrayHandle sub = api->api_create_array(ext_id);
	/* One idx and val pair serves the four insertions. Each string must be made anew for its call,
	   since the previous one has been handed over. */
	ExtValue idx, val;

	set_str(&idx, "one");
	make_num(&val, 1);
	api->api_set_array_element(ext_id, a, &idx, &val);
	make_num(&idx, 2);
	set_str(&val, "two");
	api->api_set_array_element(ext_id, a, &idx, &val);
	set_str(&idx, "x");
	set_str(&val, "y");
	api->api_set_array_element(ext_id, sub, &idx, &val);
	set_str(&idx, "sub");
	/* A subarray is stored as an ordinary element whose value carries the array's handle. sub
	   already holds its one element by now, and a ends up with three. */
	val.type = EXT_VAL_ARRAY;
	val.handle = sub;
	api->api_set_array_element(ext_id, a, &idx, &val);
	return a;
}

/* ext_update(name, value) or ext_update(name, "", "array") */
static ExtValue *do_update(int nargs, ExtValue *result)
{
	ExtValue v;
	char *name = arg_str(0);
	char *kind = nargs > 2 ? arg_str(2) : NULL;
	ExtBool ok;

	/* The third argument selects what is stored: "array" and "undefined" ignore argument 1, while
	   another word, or no third argument, stores argument 1 as it is. The result is 1 or 0, as the
	   slot accepted the update or not. */
	if (kind != NULL && strcmp(kind, "array") == 0) {
		v.type = EXT_VAL_ARRAY;
		v.handle = sample_array();
		ok = api->api_sym_update(ext_id, name, &v);
	} else if (kind != NULL && strcmp(kind, "undefined") == 0) {
		v.type = EXT_VAL_UNDEFINED;
		ok = api->api_sym_update(ext_id, name, &v);
	} else if (arg_value(1, &v))
		ok = api->api_sym_update(ext_id, name, &v);
	else
		ok = 0;
	free(name);
	/* kind is NULL when no third argument was given, which free accepts. */
	free(kind);
	return make_num(result, ok);
}

/* ext_fill(untyped): the argument becomes the sample array */
static ExtValue *do_fill(int nargs, ExtValue *result)
{
	(void) nargs;
	return make_num(result, api->api_set_argument(ext_id, 0, sample_array()));
}

/* qsort passes pointers to the elements, and the elements are themselves char pointers, hence the
   extra dereference. */
static int cmp_strings(const void *a, const void *b)
{
	return strcmp(*(char *const *) a, *(char *const *) b);
}

/* Appends at the current end of buf, so buf must already hold a terminated string. Strings are
   quoted and numbers are not: index "one" with value 1 becomes "one"=1, which keeps the string "1"
   apart from the number 1. */
static void append_value(char *buf, size_t size, const ExtValue *v)
{
	size_t n = strlen(buf);
	if (v->type == EXT_VAL_NUMBER)
		snprintf(buf + n, size - n, "%g", v->number);
	else if (v->type == EXT_VAL_STRING)
		snprintf(buf + n, size - n, "\"%.*s\"", (int) v->str_len, v->str);
	else if (v->type == EXT_VAL_ARRAY) {
		size_t count = 0;
		api->api_get_element_count(ext_id, v->handle, &count);
		snprintf(buf + n, size - n, "array(%lu)", (unsigned long) count);
	} else
		snprintf(buf + n, size - n, "%s", type_name(v->type));
}

/* ext_flatten(a [, mark]): the elements sorted as text; mark 1 deletes all,
 * a string deletes the element of that subscript */
static ExtValue *do_flatten(int nargs, ExtValue *result)
{
	ExtValue av, mark;
	FlattenedArray *flat;
	char out[2048];

	/* A zeroed mark matches neither test in the loop below, so without a second argument no
	   element is flagged. */
	memset(&mark, 0, sizeof(mark));
	if (!api->api_get_argument(ext_id, 0, EXT_VAL_ARRAY, &av))
		return make_cstr(result, "not an array");
	if (nargs > 1)
		api->api_get_argument(ext_id, 1, EXT_VAL_UNDEFINED, &mark);
	if (!api->api_flatten_array(ext_id, av.handle, &flat))
		return make_cstr(result, "flatten failed");

	char **lines = malloc(flat->count * sizeof(char *));
	for (size_t i = 0; i < flat->count; i++) {
		FlattenedElement *e = &flat->elements[i];
		char buf[256];
		/* append_value looks for the end of the text, so the buffer must start out as an empty
		   string on each pass. */
		buf[0] = '\0';
		append_value(buf, sizeof(buf), &e->index);
		strcat(buf, "=");
		append_value(buf, sizeof(buf), &e->value);
		lines[i] = strdup(buf);
		/* This only sets a flag in the flattened copy; the array is not touched while the loop
		   runs. The flags travel back to vesk with the release call below. A string mark is
		   compared by length and bytes, so it matches one exact subscript. */
		if (mark.type == EXT_VAL_NUMBER && mark.number != 0)
			e->flags |= FLAT_ELEMENT_DELETE;
		else if (mark.type == EXT_VAL_STRING && e->index.type == EXT_VAL_STRING
			 && e->index.str_len == mark.str_len
			 && memcmp(e->index.str, mark.str, mark.str_len) == 0)
			e->flags |= FLAT_ELEMENT_DELETE;
	}
	/* Sorting makes the text independent of the order in which the array yields its elements. It
	   is an order by bytes, so "10" comes before "9". */
	qsort(lines, flat->count, sizeof(char *), cmp_strings);
	snprintf(out, sizeof(out), "%lu:", (unsigned long) flat->count);
	for (size_t i = 0; i < flat->count; i++) {
		/* The bound leaves one byte for the NUL that strncat adds, so a long listing is cut at the
		   end of out. */
		strncat(out, " ", sizeof(out) - strlen(out) - 1);
		strncat(out, lines[i], sizeof(out) - strlen(out) - 1);
		free(lines[i]);
	}
	free(lines);
	/* flat goes back to vesk here, so its count and elements must have been used before this
	   point. */
	if (!api->api_release_flattened_array(ext_id, av.handle, flat))
		strncat(out, " (release failed)", sizeof(out) - strlen(out) - 1);
	return make_cstr(result, out);
}

/* ext_grow_and_release(a): adding an element between flattening and
 * releasing makes the release fail */
static ExtValue *do_grow_release(int nargs, ExtValue *result)
{
	ExtValue av, idx, val;
	FlattenedArray *flat;
	(void) nargs;
	if (!api->api_get_argument(ext_id, 0, EXT_VAL_ARRAY, &av)
	    || !api->api_flatten_array(ext_id, av.handle, &flat))
		return make_num(result, -1);
	set_str(&idx, "added");
	make_num(&val, 1);
	api->api_set_array_element(ext_id, av.handle, &idx, &val);
	ExtBool r1 = api->api_release_flattened_array(ext_id, av.handle, flat);
	/* The subscript is built again because the first one was handed over with the insertion.
	   Deleting the element brings the array back to its earlier size before the second release is
	   tried. */
	set_str(&idx, "added");
	api->api_del_array_element(ext_id, av.handle, &idx);
	ExtBool r2 = api->api_release_flattened_array(ext_id, av.handle, flat);
	/* Packs both outcomes into one number: 1 means refused and then accepted, 10 the reverse, and
	   11 accepted twice. -1 means the array could not be fetched or flattened. */
	return make_num(result, r1 * 10 + r2);
}

/* Heap data for one registration of exit_callback, which frees both the record and its tag. Each
   registration therefore needs its own record. */
struct exit_data {
	char *tag;
};

static void exit_callback(void *data, int32_t status)
{
	struct exit_data *d = data;
	printf("exit callback %s status %d\n", d->tag, (int) status);
	/* Flushed at once so that the line keeps its place among output written by other means while
	   the program ends. */
	fflush(stdout);
	free(d->tag);
	free(d);
}

static ExtValue *do_atexit(int nargs, ExtValue *result)
{
	struct exit_data *d = malloc(sizeof(*d));
	(void) nargs;
	d->tag = arg_str(0);
	/* The callback prints tag with %s and then frees it, so it must be a heap string even when no
	   argument was given. */
	if (d->tag == NULL)
		d->tag = strdup("?");
	api->api_awk_atexit(ext_id, exit_callback, d);
	return make_num(result, 1);
}

static ExtValue *do_opt(int nargs, ExtValue *result)
{
	(void) nargs;
	int32_t i = arg_int(0, 0);
	/* The range is checked before option_flags is indexed; -1 stands for an index outside it.
	   Without an argument, entry 0 is reported. */
	return make_num(result, i >= 0 && i < EXT_OPT_COUNT ? api->option_flags[i] : -1);
}

/* ext_msg(kind, text) */
static ExtValue *do_msg(int nargs, ExtValue *result)
{
	char *kind = arg_str(0);
	char *text = nargs > 1 ? arg_str(1) : strdup("");
	/* Each branch passes a format and two arguments, to exercise the variable argument lists: the
	   text "hello" is formatted as "hello (42)". A kind other than "fatal" or "lint" gives a plain
	   warning. */
	if (strcmp(kind, "fatal") == 0)
		api->api_fatal(ext_id, "%s (%d)", text, 42);
	else if (strcmp(kind, "lint") == 0)
		api->api_lintwarn(ext_id, "%s (%d)", text, 42);
	else
		api->api_warning(ext_id, "%s (%d)", text, 42);
	free(kind);
	free(text);
	return make_num(result, 1);
}

/* ext_errno([number or text]) */
static ExtValue *do_errno(int nargs, ExtValue *result)
{
	ExtValue v;
	/* Three cases: no argument clears ERRNO, a number goes in as an error code, and anything else
	   is passed as text. */
	if (nargs == 0)
		api->api_unset_ERRNO(ext_id);
	else if (api->api_get_argument(ext_id, 0, EXT_VAL_UNDEFINED, &v) && v.type == EXT_VAL_NUMBER)
		api->api_update_ERRNO_int(ext_id, (int32_t) v.number);
	else {
		char *s = arg_str(0);
		api->api_update_ERRNO_string(ext_id, s);
		free(s);
	}
	return make_num(result, 1);
}

static ExtValue *do_count(int nargs, ExtValue *result)
{
	ExtValue av;
	size_t count = 0;
	(void) nargs;
	if (!api->api_get_argument(ext_id, 0, EXT_VAL_ARRAY, &av)
	    || !api->api_get_element_count(ext_id, av.handle, &count))
		return make_num(result, -1);
	return make_num(result, (double) count);
}

/* ext_get(a, index [, wanted]) */
static ExtValue *do_get(int nargs, ExtValue *result)
{
	ExtValue av, idx, v;
	char buf[256];
	int32_t wanted = nargs > 2 ? arg_int(2, 0) : EXT_VAL_UNDEFINED;
	memset(&v, 0, sizeof(v));
	/* The index is fetched with arg_value, so a number stays a number and the slot does the
	   conversion to a subscript. */
	if (!api->api_get_argument(ext_id, 0, EXT_VAL_ARRAY, &av) || !arg_value(1, &idx))
		return make_cstr(result, "bad arguments");
	ExtBool ok = api->api_get_array_element(ext_id, av.handle, &idx, wanted, &v);
	describe(buf, sizeof(buf), ok, &v);
	return make_cstr(result, buf);
}

/* ext_set(a, index, value) */
static ExtValue *do_set(int nargs, ExtValue *result)
{
	ExtValue av, idx, val;
	(void) nargs;
	if (!api->api_get_argument(ext_id, 0, EXT_VAL_ARRAY, &av) || !arg_value(1, &idx) || !arg_value(2, &val))
		return make_num(result, -1);
	ExtBool ok = api->api_set_array_element(ext_id, av.handle, &idx, &val);
	return make_num(result, ok);
}

/* ext_setsub(a, index): element index becomes a new subarray [1 => "sub1"] */
static ExtValue *do_setsub(int nargs, ExtValue *result)
{
	ExtValue av, idx, val, i1, v1;
	(void) nargs;
	if (!api->api_get_argument(ext_id, 0, EXT_VAL_ARRAY, &av) || !arg_value(1, &idx))
		return make_num(result, -1);
	/* The subarray is filled first and attached afterwards, so the element gets its contents in
	   one step. */
	ExtArrayHandle sub = api->api_create_array(ext_id);
	make_num(&i1, 1);
	set_str(&v1, "sub1");
	api->api_set_array_element(ext_id, sub, &i1, &v1);
	val.type = EXT_VAL_ARRAY;
	val.handle = sub;
	ExtBool ok = api->api_set_array_element(ext_id, av.handle, &idx, &val);
	return make_num(result, ok);
}

static ExtValue *do_del(int nargs, ExtValue *result)
{
	ExtValue av, idx;
	(void) nargs;
	if (!api->api_get_argument(ext_id, 0, EXT_VAL_ARRAY, &av) || !arg_value(1, &idx))
		return make_num(result, -1);
	ExtBool ok = api->api_del_array_element(ext_id, av.handle, &idx);
	return make_num(result, ok);
}

static ExtValue *do_clear(int nargs, ExtValue *result)
{
	ExtValue av;
	(void) nargs;
	if (!api->api_get_argument(ext_id, 0, EXT_VAL_ARRAY, &av))
		return make_num(result, -1);
	return make_num(result, api->api_clear_array(ext_id, av.handle));
}

/* ext_scalar(name, value): set a global through its scalar handle */
static ExtValue *do_scalar(int nargs, ExtValue *result)
{
	ExtValue ref, val, back;
	char buf[256];
	char *name = arg_str(0);
	(void) nargs;
	/* Looks the name up once for a handle, then writes and reads back through that handle alone.
	   Storing 5 in a scalar gives "1 true number 5": the update's outcome, then the description of
	   the value read back. */
	ExtBool ok = api->api_sym_lookup(ext_id, name, EXT_VAL_SCALAR_REF, &ref);
	free(name);
	if (!ok || ref.type != EXT_VAL_SCALAR_REF)
		return make_cstr(result, "no scalar");
	if (!arg_value(1, &val))
		return make_cstr(result, "no value");
	ok = api->api_sym_update_scalar(ext_id, ref.handle, &val);
	memset(&back, 0, sizeof(back));
	ExtBool ok2 = api->api_sym_lookup_scalar(ext_id, ref.handle, EXT_VAL_UNDEFINED, &back);
	snprintf(buf, sizeof(buf), "%d ", (int) ok);
	describe(buf + strlen(buf), sizeof(buf) - strlen(buf), ok2, &back);
	return make_cstr(result, buf);
}

/* ext_value(v): a value handle made, handed back, released */
static ExtValue *do_value(int nargs, ExtValue *result)
{
	ExtValue v;
	ExtValueRef ref;
	(void) nargs;
	if (!arg_value(0, &v) || !api->api_create_value(ext_id, &v, &ref))
		return make_cstr(result, "no value");
	result->type = EXT_VAL_VALUE_REF;
	result->handle = ref;
	/* the result holds its own copy: our reference may go */
	ExtValue copy = *result;
	(void) copy;
	return result;
}

/* Holds the handle between the create and release calls in do_value_release; each call overwrites
   it. */
static ExtValueRef pending_release;

static ExtValue *do_value_release(int nargs, ExtValue *result)
{
	ExtValue v;
	(void) nargs;
	if (!arg_value(0, &v) || !api->api_create_value(ext_id, &v, &pending_release))
		return make_num(result, -1);
	ExtBool r1 = api->api_release_value(ext_id, pending_release);
	ExtBool r2 = api->api_release_value(ext_id, NULL);
	/* The tens digit is the outcome of releasing the new handle and the units digit that of
	   releasing NULL, so 10 means the first was accepted and the second refused. */
	return make_num(result, r1 * 10 + r2);
}

static ExtValue *do_badresult(int nargs, ExtValue *result)
{
	(void) nargs;
	/* A type number outside the range type_name knows, to see how the caller treats a result it
	   cannot interpret. */
	result->type = 42;
	return result;
}

/* ext_addfunc(name [, count]): add a function at run time */
static ExtValue *do_addfunc(int nargs, ExtValue *result)
{
	/* The record and its name are allocated for each call and not freed here, so they outlast the
	   call that registers them. */
	ExtFunction *f = malloc(sizeof(*f));
	f->name = arg_str(0);
	f->impl = do_sum;
	/* Widened through int64_t so that a negative count becomes a very large size_t: -1 gives the
	   largest value. Without a second argument the limit is 2, which suits do_sum. */
	f->max_arg_count = nargs > 1 ? (size_t) (int64_t) arg_int(1, 0) : 2;
	return make_num(result, api->api_add_ext_func(ext_id, NULL, f));
}

/* ---------------------------------------------------------------- */
/* Input parser: files named *.tp read as "NAME:1", "NAME:2"          */

struct tp_state {
	int next;
	char buf[512];
};

static int ends_with(const char *s, const char *suffix)
{
	size_t n = strlen(s), m = strlen(suffix);
	return n >= m && strcmp(s + n - m, suffix) == 0;
}

static int tp_read(char **out, InputHandle *iobuf, int *errcode, char **rt_start, size_t *rt_len)
{
	struct tp_state *st = iobuf->ext_private;
	(void) errcode;
	/* Two records are produced and then -1 ends the input. The contents of the file are not read:
	   for "a.tp" the first record is "a.tp:1" with length 6, and the record terminator is reported
	   as a newline. */
	if (st->next > 2)
		return -1;
	int n = snprintf(st->buf, sizeof(st->buf), "%s:%d", iobuf->name, st->next++);
	*out = st->buf;
	*rt_start = (char *) "\n";
	*rt_len = 1;
	return n;
}

static void tp_close(InputHandle *iobuf)
{
	free(iobuf->ext_private);
	/* Cleared so that the handle does not keep a pointer to freed state. */
	iobuf->ext_private = NULL;
}

/* A claim only looks at the name and changes nothing; state is allocated in the take-over. */
static ExtBool tp_claim(InputHandle *iobuf)
{
	return iobuf->name != NULL && ends_with(iobuf->name, ".tp");
}

static ExtBool tp_take_over(InputHandle *iobuf)
{
	struct tp_state *st = calloc(1, sizeof(*st));
	st->next = 1;
	iobuf->ext_private = st;
	iobuf->record_reader = tp_read;
	iobuf->close_fn = tp_close;
	return 1;
}

/* files named *.bad are claimed but the take-over fails */
static ExtBool bad_claim(InputHandle *iobuf)
{
	return iobuf->name != NULL && ends_with(iobuf->name, ".bad");
}

static ExtBool bad_take_over(InputHandle *iobuf)
{
	(void) iobuf;
	return 0;
}

static InputParser parser = { "testparser", tp_claim, tp_take_over, NULL };
/* Claims the same names as parser, so with both libraries loaded two parsers want each .tp file. */
static InputParser parser2 = { "testparser2", tp_claim, tp_take_over, NULL };
static InputParser bad_parser = { "badparser", bad_claim, bad_take_over, NULL };

/* ---------------------------------------------------------------- */
/* Output wrapper: files named *.up get upper-case text               */

static size_t up_write(const void *buf, size_t size, size_t count, FILE *fp, void *opaque)
{
	const char *p = buf;
	size_t n = size * count;
	(void) opaque;
	for (size_t i = 0; i < n; i++)
		putc(toupper((unsigned char) p[i]), fp);
	/* Counts items and not bytes, as fwrite does, so a caller can compare it with the count it
	   passed. */
	return count;
}

static int up_flush(FILE *fp, void *opaque)
{
	(void) opaque;
	return fflush(fp);
}

static int up_error(FILE *fp, void *opaque)
{
	(void) opaque;
	return ferror(fp);
}

static int up_close(FILE *fp, void *opaque)
{
	(void) opaque;
	return fclose(fp);
}

static ExtBool up_claim(OutputHandle *outbuf)
{
	return outbuf->name != NULL && ends_with(outbuf->name, ".up");
}

static ExtBool up_take_over(OutputHandle *outbuf)
{
	/* The stream in the handle is left as it is: the callbacks receive it as fp and write the
	   changed text there. */
	outbuf->write_fn = up_write;
	outbuf->flush_fn = up_flush;
	outbuf->error_fn = up_error;
	outbuf->close_fn = up_close;
	outbuf->wrapped = 1;
	return 1;
}

static OutputWrapper wrapper = { "testwrapper", up_claim, up_take_over, NULL };

/* ---------------------------------------------------------------- */
/* Two-way processor: "/testtwo/..." answers each line written with
 * "reply: LINE" */

struct tw_state {
	char pending[1024];
	size_t len;
	char rec[1100];
};

static size_t tw_write(const void *buf, size_t size, size_t count, FILE *fp, void *opaque)
{
	struct tw_state *st = opaque;
	size_t n = size * count;
	(void) fp;
	/* Keeps the copy inside pending: with len at 1000, at most 24 more bytes are stored. */
	if (n > sizeof(st->pending) - st->len)
		n = sizeof(st->pending) - st->len;
	memcpy(st->pending + st->len, buf, n);
	st->len += n;
	return count;
}

static int tw_flush(FILE *fp, void *opaque)
{
	(void) fp;
	(void) opaque;
	return 0;
}

static int tw_error(FILE *fp, void *opaque)
{
	(void) fp;
	(void) opaque;
	return 0;
}

static int tw_close(FILE *fp, void *opaque)
{
	(void) opaque;
	return fclose(fp);
}

static int tw_read(char **out, InputHandle *iobuf, int *errcode, char **rt_start, size_t *rt_len)
{
	struct tw_state *st = iobuf->ext_private;
	(void) errcode;
	/* pending is not NUL-terminated, so the search is bounded by len. An incomplete line stays in
	   the buffer, and -1 is returned. */
	char *nl = memchr(st->pending, '\n', st->len);
	if (nl == NULL)
		return -1;
	size_t n = (size_t) (nl - st->pending);
	int len = snprintf(st->rec, sizeof(st->rec), "reply: %.*s", (int) n, st->pending);
	/* Moves the rest to the front, with memmove because the ranges may overlap. With "ab\ncd"
	   pending, n is 2, the reply is "reply: ab", two bytes move and len drops from 5 to 2. */
	memmove(st->pending, nl + 1, st->len - n - 1);
	st->len -= n + 1;
	*out = st->rec;
	*rt_start = (char *) "\n";
	*rt_len = 1;
	return len;
}

static ExtBool tw_claim(const char *name)
{
	/* 9 is the length of the prefix with both slashes, so a name such as "/testtwo" is not
	   claimed. */
	return strncmp(name, "/testtwo/", 9) == 0;
}

static ExtBool tw_take_over(const char *name, InputHandle *inbuf, OutputHandle *outbuf)
{
	struct tw_state *st = calloc(1, sizeof(*st));
	(void) name;
	/* This name is claimed but refused here, to exercise a failed take-over. Neither handle has
	   been changed yet. */
	if (strcmp(name, "/testtwo/fail") == 0) {
		free(st);
		return 0;
	}
	inbuf->ext_private = st;
	inbuf->record_reader = tw_read;
	/* tw_write ignores the stream and works on st, but tw_close calls fclose on it, so the handle
	   needs a real stream. */
	outbuf->stream = fopen("/dev/null", "w");
	outbuf->ext_private = st;
	outbuf->write_fn = tw_write;
	outbuf->flush_fn = tw_flush;
	outbuf->error_fn = tw_error;
	outbuf->close_fn = tw_close;
	return 1;
}

static TwoWayProcessor processor = { "testtwoway", tw_claim, tw_take_over, NULL };

/* Name, implementation and maximum argument count. The table is static because registration passes
   pointers to its entries. */
static ExtFunction functions[] = {
	{ "ext_describe", do_describe, 2 },
	{ "ext_sum", do_sum, 2 },
	{ "ext_lookup", do_lookup, 2 },
	{ "ext_update", do_update, 3 },
	{ "ext_fill", do_fill, 1 },
	{ "ext_flatten", do_flatten, 2 },
	{ "ext_grow_release", do_grow_release, 1 },
	{ "ext_atexit", do_atexit, 1 },
	{ "ext_opt", do_opt, 1 },
	{ "ext_msg", do_msg, 2 },
	{ "ext_errno", do_errno, 1 },
	{ "ext_count", do_count, 1 },
	{ "ext_get", do_get, 3 },
	{ "ext_set", do_set, 3 },
	{ "ext_setsub", do_setsub, 2 },
	{ "ext_del", do_del, 2 },
	{ "ext_clear", do_clear, 1 },
	{ "ext_scalar", do_scalar, 2 },
	{ "ext_value", do_value, 1 },
	{ "ext_value_release", do_value_release, 1 },
	{ "ext_badresult", do_badresult, 0 },
	{ "ext_addfunc", do_addfunc, 2 },
};

static ExtFunction functions2[] = {
	{ "ext_sum", do_sum, 2 },
	{ "ext_second", do_sum, 2 },
};

static int add_functions(ExtFunction *table, size_t n)
{
	int ok = 1;
	/* Goes on after a refusal so that the remaining functions are still added; the result is 0 if
	   at least one was refused. */
	for (size_t i = 0; i < n; i++)
		if (!api->api_add_ext_func(ext_id, NULL, &table[i]))
			ok = 0;
	return ok;
}

#ifdef TESTEXT_SECOND
static const int is_second = 1;
#else
static const int is_second = 0;
#endif

int dl_load(const ExtensionApi *api_p, ExtId id)
{
	/* Stored before the checks because they and the helpers below read the table through api. */
	api = api_p;
	ext_id = id;
	/* The major number must match exactly, while a newer minor is accepted. Returning 0 reports a
	   failed load, and at this point nothing has been registered. */
	if (api->api_major != VESK_API_MAJOR || api->api_minor < VESK_API_MINOR)
		return 0;
	/* Lets a test force a failed load through the environment. */
	if (getenv("TESTEXT_FAIL") != NULL)
		return 0;

	if (is_second) {
		/* ext_sum is taken by the first library: refused, not a failure */
		(void) add_functions(functions2, sizeof(functions2) / sizeof(functions2[0]));
		api->api_register_ext_version(ext_id, "testext2 version 2.0");
		api->api_register_input_parser(ext_id, &parser2);
		return 1;
	}

	int ok = add_functions(functions, sizeof(functions) / sizeof(functions[0]));
	api->api_register_ext_version(ext_id, "testext version 1.0");
	api->api_register_input_parser(ext_id, &parser);
	api->api_register_input_parser(ext_id, &bad_parser);
	api->api_register_output_wrapper(ext_id, &wrapper);
	api->api_register_two_way_processor(ext_id, &processor);
	if (getenv("TESTEXT_ATEXIT") != NULL) {
		/* Registers a callback at load time, without a call from the awk program; the tag "load"
		   tells it apart from those added by ext_atexit. */
		struct exit_data *d = malloc(sizeof(*d));
		d->tag = strdup("load");
		api->api_awk_atexit(ext_id, exit_callback, d);
	}
	/* Unlike the second library, this one reports a failed load if one of its functions was
	   refused. The outcomes of the other registrations do not count. */
	return ok;
}
