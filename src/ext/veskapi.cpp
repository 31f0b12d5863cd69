// The interface table handed to extension libraries, and the conversion of
// values, variables and arrays between the interpreter and extensions.
// Handles are the interpreter's own nodes: an array handle is a
// Node_var_array, a scalar handle a global Node_var, a value handle a
// Node_val on which the extension holds one reference.
#include "ext/ext.h"
#include "values/values.h"
#include "io/io.h"
#include "interp/interp.h"
#include "frontend/frontend.h"

// Extensions reach the interpreter through one table of function pointers, api_impl, and values
// cross in both directions as tagged ExtValue records. Going out, node_to_awk_value fills a record
// that points at the node's own text; coming in, awk_value_to_node builds a node and takes over
// the string buffer. Functions that receive handles check them first and answer 0 when they refuse
// a request. An array made by an extension stays its own until adopt_array or
// api_set_array_element attaches it to a variable or to another array.
static_assert(sizeof(ExtValue) == 24 && offsetof(ExtValue, number) == 8 && offsetof(ExtValue, str) == 8
	      && offsetof(ExtValue, handle) == 8 && offsetof(ExtValue, str_len) == 16, "ExtValue layout");
static_assert(sizeof(ExtFunction) == 24 && offsetof(ExtFunction, max_arg_count) == 16, "ExtFunction layout");
// An element is two 24-byte values behind a 16-byte head: the index fills bytes 16 to 39 and the
// value bytes 40 to 63.
static_assert(sizeof(FlattenedElement) == 64 && offsetof(FlattenedElement, flags) == 8
	      && offsetof(FlattenedElement, index) == 16 && offsetof(FlattenedElement, value) == 40,
	      "FlattenedElement layout");
// The header's size equals the offset of elements, so the elements start right behind it and add
// nothing to sizeof.
static_assert(sizeof(FlattenedArray) == 24 && offsetof(FlattenedArray, elements) == 24, "FlattenedArray layout");
// Libraries are built against these offsets. Six 4-byte flags from offset 8 end at 32, and 28
// function pointers of 8 bytes from there end at 256.
static_assert(sizeof(ExtensionApi) == 256 && offsetof(ExtensionApi, option_flags) == 8
	      && offsetof(ExtensionApi, api_add_ext_func) == 32 && offsetof(ExtensionApi, api_fatal) == 80
	      && offsetof(ExtensionApi, api_get_argument) == 128 && offsetof(ExtensionApi, api_get_element_count) == 192
	      && offsetof(ExtensionApi, api_release_flattened_array) == 248, "ExtensionApi layout");

namespace vesk {

/* ------------------------------------------------------------------ */
/* Conversions                                                         */

bool node_to_awk_value(Node *node, ExtValue *val, int wanted)
{
	if (node == nullptr)
		fatal(_("node_to_awk_value: received null node"));
	if (val == nullptr)
		fatal(_("node_to_awk_value: received null val"));

	// The first switch settles variables, arrays and untyped nodes, or reduces a variable to its
	// value; the second converts that value to the wanted type. When an array is refused,
	// val->type still says EXT_VAL_ARRAY, so the caller can learn what it met.
	switch (node->type) {
	case Node_var:
		if (wanted == EXT_VAL_SCALAR_REF) {
			val->type = EXT_VAL_SCALAR_REF;
			val->handle = node;
			return true;
		}
		node = node->value;
		break;
	case Node_val:
		break;
	case Node_var_array:
		val->type = EXT_VAL_ARRAY;
		if (wanted == EXT_VAL_ARRAY || wanted == EXT_VAL_UNDEFINED) {
			val->handle = node;
			return true;
		}
		return false;
	// An untyped variable satisfies just a request for EXT_VAL_UNDEFINED; asking for a number here
	// does not give it a type.
	case Node_var_new:
		val->type = EXT_VAL_UNDEFINED;
		return wanted == EXT_VAL_UNDEFINED;
	default:
		val->type = EXT_VAL_UNDEFINED;
		return false;
	}

	/* a value */
	switch (wanted) {
	case EXT_VAL_UNDEFINED:
		// NUMBER is tested before STRING, so a value that carries both flags is reported as a
		// number.
		if ((node->flags & NUMBER) != 0) {
			val->type = EXT_VAL_NUMBER;
			val->number = node->num;
			return true;
		}
		if ((node->flags & STRING) != 0) {
			val->type = EXT_VAL_STRING;
			// This is the node's own buffer, not a copy: it is good for as long as the node keeps
			// its text.
			val->str = node->stptr;
			val->str_len = node->stlength;
			return true;
		}
		val->type = EXT_VAL_UNDEFINED;
		return false;
	case EXT_VAL_NUMBER:
		/* every scalar has a numeric value: text that is not numeric
		   reads as its numeric prefix, "abc" as 0, even though the
		   conversion leaves NUMCUR clear for it */
		val->type = EXT_VAL_NUMBER;
		node = force_number(node);
		val->number = node->num;
		return true;
	case EXT_VAL_STRING:
		val->type = EXT_VAL_STRING;
		node = force_string(node);
		if ((node->flags & STRCUR) == 0)
			return false;
		val->str = node->stptr;
		val->str_len = node->stlength;
		return true;
	case EXT_VAL_SCALAR_REF:
		/* a value is no variable: say what it is */
		if ((node->flags & NUMBER) != 0)
			val->type = EXT_VAL_NUMBER;
		else if ((node->flags & STRING) != 0)
			val->type = EXT_VAL_STRING;
		else
			val->type = EXT_VAL_UNDEFINED;
		return false;
	default:
		return false;
	}
}

Node *awk_value_to_node(const ExtValue *retval)
{
	if (retval == nullptr)
		fatal(_("awk_value_to_node: received null retval"));

	// The caller gets a reference it must release, except for an array, which comes back as the
	// very node in the handle. Null means an unknown type or a handle whose node is not of the
	// expected kind.
	switch (retval->type) {
	case EXT_VAL_UNDEFINED:
		return dupnode(Nnull_string);
	case EXT_VAL_NUMBER:
		return make_number(retval->number);
	case EXT_VAL_STRING:
		if (retval->str == nullptr)	/* nothing to take over */
			return make_string("", 0);
		// The node now owns the extension's buffer and frees it with its text, so the extension
		// must not free or reuse it.
		return make_str_node(retval->str, retval->str_len, ADOPT_BUFFER);
	case EXT_VAL_ARRAY:
		return static_cast<Node *>(retval->handle);
	case EXT_VAL_SCALAR_REF: {
		Node *v = static_cast<Node *>(retval->handle);
		if (v == nullptr || v->type != Node_var)
			return nullptr;
		return dupnode(v->value);
	}
	case EXT_VAL_VALUE_REF: {
		Node *v = static_cast<Node *>(retval->handle);
		if (v == nullptr || v->type != Node_val)
			return nullptr;
		return dupnode(v);
	}
	default:
		return nullptr;
	}
}

/* awk_value_to_node for a place that must hold a value */
static Node *value_or_null_string(const ExtValue *v)
{
	// A bad handle gives null, which must not be stored as a variable's value; the null string
	// takes its place.
	Node *n = awk_value_to_node(v);
	return n != nullptr ? n : dupnode(Nnull_string);
}

/* ------------------------------------------------------------------ */
/* Options, functions, messages, ERRNO, exit callbacks, versions        */

void init_ext_api()
{
	api_impl.option_flags[EXT_OPT_LINT] = do_lint() ? 1 : 0;
	api_impl.option_flags[EXT_OPT_TRADITIONAL] = do_traditional() ? 1 : 0;
	api_impl.option_flags[EXT_OPT_PROFILE] = do_profile() ? 1 : 0;
	api_impl.option_flags[EXT_OPT_SANDBOX] = do_sandbox() ? 1 : 0;
	api_impl.option_flags[EXT_OPT_DEBUG] = do_debug() ? 1 : 0;
	api_impl.option_flags[EXT_OPT_BIG_NUMBERS] = do_mpfr() ? 1 : 0;
}

void update_ext_api()
{
	// Just the lint flag is refreshed; the other flags keep what init_ext_api stored.
	api_impl.option_flags[EXT_OPT_LINT] = do_lint() ? 1 : 0;
}

static ExtBool api_add_ext_func(ExtId, const char *, const ExtFunction *func)
{
	if (func == nullptr)
		return 0;
	// Zero means the name is not a valid identifier or an extension function already has it.
	// Clashes with user functions, variables or built-ins go to fatal inside make_builtin.
	return make_builtin(func) ? 1 : 0;
}

static void api_register_input_parser(ExtId, InputParser *parser)
{
	if (parser != nullptr)
		register_input_parser(parser);
}

static void api_register_output_wrapper(ExtId, OutputWrapper *wrapper)
{
	if (wrapper != nullptr)
		register_output_wrapper(wrapper);
}

static void api_register_two_way_processor(ExtId, TwoWayProcessor *processor)
{
	if (processor != nullptr)
		register_two_way_processor(processor);
}

struct ExitCallback {
	ExitCallback *next;	/* registered before this one */
	ExtExitCallback callback;
	void *data;
};
// New entries go in at the head, so callbacks run in reverse order of registration: A, B, C are
// called as C, B, A.
static ExitCallback *list_head;

struct ExtVersion {
	const char *version;	/* the extension's own text */
	ExtVersion *next;
};
static ExtVersion *vi_head;

static void api_awk_atexit(ExtId, ExtExitCallback callback, void *data)
{
	if (callback == nullptr)
		return;
	ExitCallback *p = static_cast<ExitCallback *>(emalloc(sizeof(ExitCallback), "api_awk_atexit", "p"));
	p->callback = callback;
	p->data = data;
	p->next = list_head;
	list_head = p;
}

void run_ext_exit_handlers(int exitval)
{
	// The head is read afresh on each turn, so a callback registered by a running callback is
	// called too, as the next one.
	while (list_head != nullptr) {
		/* unlinked before the call: a callback that ends the run is not called again */
		ExitCallback *p = list_head;
		list_head = p->next;
		(*p->callback)(p->data, exitval);
		std::free(p);
	}
}

static void api_register_ext_version(ExtId, const char *version)
{
	if (version == nullptr)
		return;
	ExtVersion *info = static_cast<ExtVersion *>(emalloc(sizeof(ExtVersion), "register_ext_version", "info"));
	// The pointer is kept without copying the text, so the string must stay valid until
	// print_ext_versions has run.
	info->version = version;
	info->next = vi_head;
	vi_head = info;
}

void print_ext_versions()
{
	for (ExtVersion *p = vi_head; p != nullptr; p = p->next)
		std::printf("%s\n", p->version);
}

static void api_fatal(ExtId, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	err(true, _("fatal: "), format, args);
	va_end(args);
}

static void api_warning(ExtId, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	err(false, _("warning: "), format, args);
	va_end(args);
}

static void api_lintwarn(ExtId, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	// A lint message counts as fatal when lintfunc points to r_fatal. Both the prefix and the
	// first argument of err follow from that one test.
	bool isfatal = lintfunc == static_cast<void (*)(const char *, ...)>(r_fatal);
	err(isfatal, isfatal ? _("fatal: ") : _("warning: "), format, args);
	va_end(args);
}

static void api_update_ERRNO_int(ExtId, int32_t errno_val)
{
	update_ERRNO_int(errno_val);
}

static void api_update_ERRNO_string(ExtId, const char *text)
{
	// A null text leaves ERRNO as it was; clearing it is the job of api_unset_ERRNO.
	if (text != nullptr)
		update_ERRNO_string(text);
}

static void api_unset_ERRNO(ExtId)
{
	unset_ERRNO();
}

/* ------------------------------------------------------------------ */
/* Arguments and variables                                             */

/* An array handle the extension made and has not yet given away: neither
   a variable nor an element of another array. Only such an array may be
   consumed by a variable or stored as a subarray. */
static bool is_free_array(const Node *array)
{
	return array != nullptr && array->type == Node_var_array && array->vname == nullptr
	       && array->parent == nullptr && ! is_symbol_table(array);
}

/* The variable var takes over the record of the extension's array: its
   elements, type and table; the array's own record goes back to the free
   list. Subarrays learn their new parent. */
static void adopt_array(Node *var, Node *array)
{
	// The structure copy below overwrites vname, so the variable's own name is saved and put back.
	char *name = var->vname;
	*var = *array;
	var->vname = name;
	var->parent = nullptr;
	array_record_moved();
	freenode(array);

	if (assoc_empty(var))
		return;
	// The list holds pairs, the index at 2 * i and its value at 2 * i + 1. It carries a reference
	// on each index, dropped in the loop, but none on the values.
	Node **list = assoc_list(var, "@unsorted", LIST_FOR_ASORTI);
	if (list == nullptr)
		return;
	size_t n = assoc_length(var);
	for (size_t i = 0; i < n; i++) {
		Node *v = list[2 * i + 1];
		// The old record is already on the free list. Its address serves here for comparison
		// alone, to find the subarrays that still name it as their parent.
		if (v->type == Node_var_array && v->parent == array)
			v->parent = var;
		unref(list[2 * i]);
	}
	std::free(list);
}

static ExtBool api_get_argument(ExtId, size_t count, int32_t wanted, ExtValue *result)
{
	if (result == nullptr)
		return 0;
	// Cleared first, so a refused request or an untyped argument leaves a zeroed record instead of
	// stale data.
	std::memset(result, 0, sizeof(*result));

	int i = (int) count;
	Node *arg = get_argument(i);
	if (arg == nullptr)
		return 0;

	bool want_array;
	if (arg->type == Node_var_array) {
		// An array asked for as a scalar must be turned away here, because get_actual_argument
		// would answer with a fatal error. The opposite case, a scalar asked for as an array,
		// passes through and fails in node_to_awk_value.
		if (wanted != EXT_VAL_ARRAY && wanted != EXT_VAL_UNDEFINED)
			return 0;
		want_array = true;
	} else if (arg->type == Node_var_new) {
		if (wanted == EXT_VAL_UNDEFINED)
			return 1;	/* stays untyped */
		// Asking gives the argument its type: get_actual_argument makes it an array if one is
		// wanted, otherwise a scalar holding the null string.
		want_array = wanted == EXT_VAL_ARRAY;
	} else
		want_array = false;

	arg = get_actual_argument(i, false, want_array);
	if (arg == nullptr)
		return 0;
	return node_to_awk_value(arg, result, wanted) ? 1 : 0;
}

static ExtBool api_set_argument(ExtId, size_t count, ExtArrayHandle new_array)
{
	Node *array = static_cast<Node *>(new_array);
	if (! is_free_array(array))
		return 0;

	int i = (int) count;
	Node *arg = get_argument(i);
	// Just an argument that is still untyped can receive an array; an existing array or scalar is
	// left alone.
	if (arg == nullptr || arg->type != Node_var_new)
		return 0;
	arg = get_actual_argument(i, false, true);
	if (arg == nullptr)
		return 0;
	// The record behind new_array is freed by this call, so the extension must drop that handle
	// and fetch the argument again to go on using the array.
	adopt_array(arg, array);
	return 1;
}

static ExtBool api_sym_lookup(ExtId, const char *name, int32_t wanted, ExtValue *result)
{
	update_global_values();
	if (name == nullptr || *name == '\0' || result == nullptr)
		return 0;
	Node *node = lookup(name);
	if (node == nullptr)
		return 0;
	// The mark stays on the node, so later calls that get a handle and no name, such as
	// api_sym_update_scalar, can still refuse to write.
	if (is_off_limits_var(name))
		node->flags |= EXT_READONLY;
	return node_to_awk_value(node, result, wanted) ? 1 : 0;
}

static ExtBool api_sym_update(ExtId, const char *name, ExtValue *value)
{
	if (name == nullptr || *name == '\0' || value == nullptr)
		return 0;
	if (value->type < EXT_VAL_UNDEFINED || value->type > EXT_VAL_VALUE_REF)
		return 0;

	Node *node = lookup(name);
	if (node == nullptr) {
		if (value->type == EXT_VAL_ARRAY) {
			Node *array = static_cast<Node *>(value->handle);
			// Checked before the symbol is installed, so a refused array leaves no new variable
			// behind.
			if (! is_free_array(array))
				return 0;
			node = install_symbol(estrdup(name, std::strlen(name)), Node_var_array);
			adopt_array(node, array);
			value->handle = node;	/* the extension goes on with the variable */
		} else {
			node = install_symbol(estrdup(name, std::strlen(name)), Node_var);
			unref(node->value);
			node->value = value_or_null_string(value);
		}
		return 1;
	}

	if ((node->flags & EXT_READONLY) != 0 || is_off_limits_var(name)) {
		node->flags |= EXT_READONLY;
		return 0;
	}
	// An array can create a variable but not replace an existing one, not even an untyped one.
	if (value->type == EXT_VAL_ARRAY)
		return 0;

	switch (node->type) {
	case Node_var:
		unref(node->value);
		node->value = value_or_null_string(value);
		return 1;
	case Node_var_new:
		if (value->type == EXT_VAL_UNDEFINED)
			return 1;	/* no value: it stays untyped */
		node->value = value_or_null_string(value);
		node->type = Node_var;
		return 1;
	default:
		return 0;
	}
}

static ExtBool api_sym_lookup_scalar(ExtId, ExtScalarHandle handle, int32_t wanted, ExtValue *result)
{
	Node *node = static_cast<Node *>(handle);
	if (node == nullptr || result == nullptr || node->type != Node_var)
		return 0;
	update_global_values();
	return node_to_awk_value(node, result, wanted) ? 1 : 0;
}

/* an unshared value record that may be rewritten in place */
static bool reusable(const Node *r)
{
	// With a count of 1 this variable is the record's sole holder. Rewriting a shared record would
	// change every other place that holds it.
	return (r->flags & MALLOC) != 0 && r->refcount == 1;
}

static void release_text(Node *r)
{
	// The text is freed when the record is allocated and its text is current. The test reads the
	// old flags, so callers must release before they set new ones.
	if ((r->flags & (MALLOC | STRCUR)) == (MALLOC | STRCUR))
		std::free(r->stptr);
	free_wstr(r);
}

static ExtBool api_sym_update_scalar(ExtId, ExtScalarHandle handle, ExtValue *value)
{
	Node *node = static_cast<Node *>(handle);
	if (value == nullptr || node == nullptr || node->type != Node_var || (node->flags & EXT_READONLY) != 0)
		return 0;

	Node *r = node->value;
	switch (value->type) {
	case EXT_VAL_NUMBER:
		// With big numbers on, the in-place path is skipped and the value goes through make_number
		// below.
		if (reusable(r) && ! do_mpfr()) {
			release_text(r);
			r->num = value->number;
			// Dropping STRING and STRCUR marks the record as having no text, to match the null
			// stptr.
			r->flags = MALLOC | NUMCUR | NUMBER;
			r->stptr = nullptr;
			r->stlength = 0;
			return 1;
		}
		break;
	case EXT_VAL_STRING:
		if (reusable(r) && value->str != nullptr) {
			release_text(r);
			r->num = 0.0;
			r->flags = MALLOC | STRING | STRCUR;
			r->stfmt = -1;
			r->stptr = value->str;
			r->stlength = value->str_len;
			return 1;
		}
		break;
	case EXT_VAL_UNDEFINED:
	case EXT_VAL_SCALAR_REF:
	case EXT_VAL_VALUE_REF:
		break;
	default:
		return 0;
	}
	// The new value is taken before the old one is released. If the reference names this same
	// variable, its record goes from one holder to two and back to one; releasing first would free
	// it before the copy.
	Node *v = value_or_null_string(value);
	unref(node->value);
	node->value = v;
	return 1;
}

static ExtBool api_create_value(ExtId, ExtValue *value, ExtValueRef *result)
{
	if (value == nullptr || result == nullptr)
		return 0;
	if (value->type != EXT_VAL_NUMBER && value->type != EXT_VAL_STRING)
		return 0;
	// The extension holds the one reference made here and gives it back through api_release_value.
	Node *n = awk_value_to_node(value);
	*result = n;
	return n != nullptr ? 1 : 0;
}

static ExtBool api_release_value(ExtId, ExtValueRef value)
{
	Node *n = static_cast<Node *>(value);
	if (n == nullptr)
		return 0;
	unref(n);
	return 1;
}

/* ------------------------------------------------------------------ */
/* Arrays                                                              */

static Node *array_handle(ExtArrayHandle a)
{
	Node *array = static_cast<Node *>(a);
	return array != nullptr && array->type == Node_var_array ? array : nullptr;
}

/* arrays the extension may only read: off-limits specials and the symbol tables */
static bool is_readonly_array(const Node *array)
{
	return (array->flags & EXT_READONLY) != 0 || is_symbol_table(array);
}

static bool valid_subscript_type(int32_t type)
{
	// An undefined value is a legal subscript and becomes the index "". An array is the one known
	// type ruled out.
	return type >= EXT_VAL_UNDEFINED && type <= EXT_VAL_VALUE_REF && type != EXT_VAL_ARRAY;
}

/* release one element's value, a subarray with all it holds */
static void free_element_value(Node *val)
{
	if (val->type == Node_var_array) {
		// The second argument is 1 where the array's record itself goes away, and 0 in
		// api_clear_array, where the record stays. The call comes before the elements are cleared.
		adjust_fcall_stack(val, 1);
		assoc_clear(val);
		// A subarray owns its name, the copy made in api_set_array_element.
		std::free(val->vname);
		freenode(val);
	} else
		unref(val);
}

static void remove_element(Node *array, Node *subscript)
{
	if (array == nullptr)
		fatal(_("remove_element: received null array"));
	if (subscript == nullptr)
		fatal(_("remove_element: received null subscript"));

	Node *val = in_array(array, subscript);
	// A missing element is no error, so api_del_array_element reports success for it as well.
	if (val == nullptr)
		return;
	free_element_value(val);
	(void) assoc_remove(array, subscript);
}

static ExtBool api_get_element_count(ExtId, ExtArrayHandle a, size_t *count)
{
	Node *array = array_handle(a);
	if (array == nullptr || count == nullptr)
		return 0;
	*count = assoc_length(array);
	return 1;
}

static ExtBool api_get_array_element(ExtId, ExtArrayHandle a, const ExtValue *index, int32_t wanted,
				     ExtValue *result)
{
	Node *array = array_handle(a);
	if (array == nullptr || index == nullptr || ! valid_subscript_type(index->type) || result == nullptr)
		return 0;

	Node *subs = awk_value_to_node(index);
	if (subs == nullptr)
		return 0;
	// assoc_lookup would create a missing element, and a read must not add one, so presence is
	// tested first.
	if (in_array(array, subs) == nullptr) {
		unref(subs);
		return 0;
	}
	Node **aptr = assoc_lookup(array, subs);
	// This also releases the text of a string index, which awk_value_to_node took over; the
	// extension cannot use that buffer again after the call.
	unref(subs);
	return node_to_awk_value(*aptr, result, wanted) ? 1 : 0;
}

static ExtBool api_set_array_element(ExtId, ExtArrayHandle a, const ExtValue *index, const ExtValue *value)
{
	Node *array = array_handle(a);
	if (array == nullptr || is_readonly_array(array) || index == nullptr || ! valid_subscript_type(index->type)
	    || value == nullptr)
		return 0;
	/* an array stored twice would be freed twice */
	if (value->type == EXT_VAL_ARRAY && ! is_free_array(static_cast<Node *>(value->handle)))
		return 0;
	// A free array passes the test above even when it is the target itself, so storing it as its
	// own element is refused here.
	if (value->type == EXT_VAL_ARRAY && value->handle == array)
		return 0;

	Node *elem = awk_value_to_node(value);
	if (elem == nullptr)
		return 0;
	Node *subs = awk_value_to_node(index);
	if (subs == nullptr) {
		// A value node was created or referenced by this call and is released; an array still
		// belongs to the extension and is left intact.
		if (elem->type == Node_val)
			unref(elem);
		return 0;
	}

	Node **aptr = assoc_lookup(array, subs);
	subs = force_string(subs);
	// A subarray is named after its index. The copy must be made before unref may free the index
	// text.
	char *sub_name = elem->type == Node_var_array ? estrdup(subs->stptr, subs->stlength) : nullptr;
	unref(subs);

	if (*aptr != nullptr)
		free_element_value(*aptr);
	*aptr = elem;
	if (elem->type == Node_var_array) {
		// Once parent and vname are set, is_free_array rejects this array, so it cannot be stored
		// a second time or given to a variable.
		elem->parent = array;
		elem->vname = sub_name;
	}
	return 1;
}

static ExtBool api_del_array_element(ExtId, ExtArrayHandle a, const ExtValue *index)
{
	Node *array = array_handle(a);
	if (array == nullptr || is_readonly_array(array) || index == nullptr || ! valid_subscript_type(index->type))
		return 0;
	Node *subs = awk_value_to_node(index);
	if (subs == nullptr)
		return 0;
	remove_element(array, subs);
	unref(subs);
	return 1;
}

static ExtArrayHandle api_create_array(ExtId)
{
	Node *n = getnode();
	// Zeroing leaves vname and parent null, which is what is_free_array looks for in an array not
	// yet attached.
	std::memset(n, 0, sizeof(Node));
	null_array(n);
	return n;
}

static ExtBool api_clear_array(ExtId, ExtArrayHandle a)
{
	Node *array = array_handle(a);
	if (array == nullptr || is_readonly_array(array))
		return 0;
	adjust_fcall_stack(array, 0);
	assoc_clear(array);
	return 1;
}

static ExtBool api_flatten_array(ExtId, ExtArrayHandle a, FlattenedArray **data)
{
	Node *array = array_handle(a);
	// An empty array is refused and *data stays unwritten, so callers must not read it after a 0.
	if (array == nullptr || assoc_empty(array) || data == nullptr)
		return 0;

	size_t count = assoc_length(array);
	// Header and elements share one block: three elements take 24 + 3 * 64 = 216 bytes.
	size_t alloc_size = sizeof(FlattenedArray) + count * sizeof(FlattenedElement);
	FlattenedArray *flat = static_cast<FlattenedArray *>(emalloc(alloc_size, "api_flatten_array", "*data"));
	std::memset(flat, 0, alloc_size);
	*data = flat;

	Node **list = assoc_list(array, "@unsorted", LIST_FOR_ASORTI);
	flat->array = array;
	// The list is kept for api_release_flattened_array, which needs the index nodes to delete
	// elements and to drop their references.
	flat->list = list;
	flat->count = count;

	// The list has two entries per element, so j moves twice as fast as i: element 2 uses list[4]
	// and list[5].
	for (size_t i = 0, j = 0; i < count; i++, j += 2) {
		Node *subs = force_string(list[j]);
		// The node that force_string returns is stored back, so the later unref reaches the node
		// whose text the element shows.
		list[j] = subs;
		if (! node_to_awk_value(subs, &flat->elements[i].index, EXT_VAL_UNDEFINED))
			fatal(_("api_flatten_array: could not convert index %d\n"), (int) j);
		if (! node_to_awk_value(list[j + 1], &flat->elements[i].value, EXT_VAL_UNDEFINED))
			fatal(_("api_flatten_array: could not convert value %d\n"), (int) j);
	}
	return 1;
}

static ExtBool api_release_flattened_array(ExtId, ExtArrayHandle a, FlattenedArray *data)
{
	Node *array = array_handle(a);
	// The array must hold as many elements as when it was flattened. Otherwise nothing is deleted
	// or freed and the answer is 0.
	if (array == nullptr || data == nullptr || data->array != array || data->count != assoc_length(array)
	    || data->list == nullptr)
		return 0;

	Node **list = static_cast<Node **>(data->list);
	// On a read-only array the delete marks are ignored, but the flattened data is still released.
	bool may_delete = ! is_readonly_array(array);
	for (size_t i = 0, j = 0; i < data->count; i++, j += 2) {
		// The deletion looks the element up by list[j], so it must come before that index is
		// released.
		if ((data->elements[i].flags & FLAT_ELEMENT_DELETE) != 0 && may_delete)
			remove_element(array, list[j]);
		unref(list[j]);
	}
	std::free(list);
	std::free(data);
	return 1;
}

/* ------------------------------------------------------------------ */
/* The table                                                           */

extern "C" {
// The entries are positional and must follow the member order of ExtensionApi, whose offsets are
// asserted at the top. The six option flags stay zero until init_ext_api fills them.
ExtensionApi api_impl = {
	VESK_API_MAJOR,
	VESK_API_MINOR,
	{ 0, 0, 0, 0, 0, 0 },
	api_add_ext_func,
	api_register_input_parser,
	api_register_output_wrapper,
	api_register_two_way_processor,
	api_awk_atexit,
	api_register_ext_version,
	api_fatal,
	api_warning,
	api_lintwarn,
	api_update_ERRNO_int,
	api_update_ERRNO_string,
	api_unset_ERRNO,
	api_get_argument,
	api_set_argument,
	api_sym_lookup,
	api_sym_update,
	api_sym_lookup_scalar,
	api_sym_update_scalar,
	api_create_value,
	api_release_value,
	api_get_element_count,
	api_get_array_element,
	api_set_array_element,
	api_del_array_element,
	api_create_array,
	api_clear_array,
	api_flatten_array,
	api_release_flattened_array,
};
}

} // namespace vesk
