// The extension interface where no end-to-end case reaches it: the table's
// layout, value conversions, and the refusals that keep a careless
// extension from corrupting arrays and variables.
#include "ext/ext.h"
#include "test_env.h"
#include "values/values.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

using namespace vesk;

namespace {

using test_env::name;
using test_env::text;

// Calls the extension table's functions and the two value converters directly, as an extension
// would, and passes a null first argument to each table call. Small builders make the string,
// array and number values handed over. The array tests create an array, fill it or bind it to a
// global, then inspect the node behind the handle. The table and the mode flags are global, so the
// fixture clears the flags before each test.
class Ext : public ::testing::Test {
protected:
	void SetUp() override
	{
		test_env::symbols_env();
		do_flags = 0;
	}
};

// The text comes from name(), not from s itself, because a node made from the value keeps v.str as
// its own storage. Build a new value for each use.
ExtValue str_value(const char *s)
{
	ExtValue v;
	std::memset(&v, 0, sizeof(v));
	v.type = EXT_VAL_STRING;
	v.str = name(s);
	v.str_len = std::strlen(s);
	return v;
}

ExtValue array_value(void *handle)
{
	ExtValue v;
	std::memset(&v, 0, sizeof(v));
	v.type = EXT_VAL_ARRAY;
	v.handle = handle;
	return v;
}

ExtValue num_value(double d)
{
	ExtValue v;
	std::memset(&v, 0, sizeof(v));
	v.type = EXT_VAL_NUMBER;
	v.number = d;
	return v;
}

} // namespace

// Extensions reach the functions by offset, so a slot that moves breaks those already built. With
// 8-byte pointers the last slot checked ends the table: 248 + 8 = 256.
TEST_F(Ext, TableLayoutAndVersion)
{
	EXPECT_EQ(sizeof(ExtensionApi), 256u);
	EXPECT_EQ(offsetof(ExtensionApi, api_add_ext_func), 32u);
	EXPECT_EQ(offsetof(ExtensionApi, api_release_flattened_array), 248u);
	EXPECT_EQ(sizeof(ExtValue), 24u);
	EXPECT_EQ(sizeof(FlattenedElement), 64u);
	EXPECT_EQ(api_impl.api_major, 1);
	EXPECT_EQ(api_impl.api_minor, 0);
}

TEST_F(Ext, OptionFlagsFollowTheModes)
{
	do_flags = MODE_LINT | MODE_SANDBOX;
	// init_ext_api sets both the lint and the sandbox flag from do_flags; update_ext_api below
	// rereads lint alone, so sandbox stays 1 after do_flags is cleared.
	init_ext_api();
	EXPECT_EQ(api_impl.option_flags[EXT_OPT_LINT], 1);
	EXPECT_EQ(api_impl.option_flags[EXT_OPT_SANDBOX], 1);
	EXPECT_EQ(api_impl.option_flags[EXT_OPT_TRADITIONAL], 0);
	EXPECT_EQ(api_impl.option_flags[EXT_OPT_BIG_NUMBERS], 0);
	do_flags = 0;
	update_ext_api();
	EXPECT_EQ(api_impl.option_flags[EXT_OPT_LINT], 0);
	EXPECT_EQ(api_impl.option_flags[EXT_OPT_SANDBOX], 1);	/* only lint is refreshed */
	// Without this the sandbox flag would stay 1 in the global table for later tests.
	init_ext_api();
}

TEST_F(Ext, ValuesFromExtensions)
{
	ExtValue v;
	std::memset(&v, 0, sizeof(v));
	// An all-zero value counts as undefined and gives the shared Nnull_string node, not the null
	// pointer that reports a refusal.
	Node *n = awk_value_to_node(&v);
	EXPECT_EQ(n, Nnull_string);
	unref(n);

	v = num_value(2.5);
	n = awk_value_to_node(&v);
	EXPECT_EQ(n->num, 2.5);
	EXPECT_NE(n->flags & NUMBER, 0u);
	unref(n);

	v = str_value("abc");
	char *p = v.str;
	n = awk_value_to_node(&v);
	EXPECT_EQ(n->stptr, p);		/* taken over, not copied */
	EXPECT_EQ(text(n), "abc");
	unref(n);

	// A null str wins over the length: the 3 is ignored and the result is an empty string.
	v.type = EXT_VAL_STRING;
	v.str = nullptr;
	v.str_len = 3;
	n = awk_value_to_node(&v);
	EXPECT_EQ(text(n), "");
	unref(n);

	v.type = EXT_VAL_VALUE_REF;
	v.handle = api_impl.api_create_array(nullptr);
	EXPECT_EQ(awk_value_to_node(&v), nullptr);	/* an array is no value */
	v.type = EXT_VAL_SCALAR_REF;
	EXPECT_EQ(awk_value_to_node(&v), nullptr);
	v.type = 42;
	EXPECT_EQ(awk_value_to_node(&v), nullptr);
}

TEST_F(Ext, ValuesToExtensions)
{
	ExtValue v;
	Node *n = make_number(3.5);
	// The third argument is the wanted type. A number asked for as a string is formatted, and
	// EXT_VAL_UNDEFINED accepts whatever the node is and reports its real type.
	ASSERT_TRUE(node_to_awk_value(n, &v, EXT_VAL_STRING));
	EXPECT_EQ(std::string(v.str, v.str_len), "3.5");
	ASSERT_TRUE(node_to_awk_value(n, &v, EXT_VAL_UNDEFINED));
	EXPECT_EQ(v.type, EXT_VAL_NUMBER);
	// This refusal still tells the caller the real type, while the request for an array below
	// leaves v.type alone; 77 is preset to show that.
	EXPECT_FALSE(node_to_awk_value(n, &v, EXT_VAL_SCALAR_REF));
	EXPECT_EQ(v.type, EXT_VAL_NUMBER);
	v.type = 77;
	EXPECT_FALSE(node_to_awk_value(n, &v, EXT_VAL_ARRAY));
	EXPECT_EQ(v.type, 77);	/* untouched */
	unref(n);

	n = make_string("abc", 3);
	ASSERT_TRUE(node_to_awk_value(n, &v, EXT_VAL_NUMBER));
	EXPECT_EQ(v.number, 0.0);
	unref(n);
}

TEST_F(Ext, NoArgumentsOutsideACall)
{
	EXPECT_EQ(get_argument(0), nullptr);
	// v is not initialised, so the type seen below must have been written by the failing call.
	ExtValue v;
	EXPECT_EQ(api_impl.api_get_argument(nullptr, 0, EXT_VAL_UNDEFINED, &v), 0);
	EXPECT_EQ(v.type, EXT_VAL_UNDEFINED);
}

TEST_F(Ext, NewGlobalTakesOverACreatedArray)
{
	void *a = api_impl.api_create_array(nullptr);
	ExtValue idx = str_value("k"), val = num_value(1);
	ASSERT_EQ(api_impl.api_set_array_element(nullptr, a, &idx, &val), 1);

	// The element is stored first, so the length of 1 below shows that the contents came along.
	// After the update, go on with arr.handle, which is the global's node.
	ExtValue arr = array_value(a);
	ASSERT_EQ(api_impl.api_sym_update(nullptr, "ext_unit_g1", &arr), 1);
	Node *g = lookup("ext_unit_g1");
	ASSERT_NE(g, nullptr);
	EXPECT_EQ(arr.handle, g);	/* the handle now names the variable */
	EXPECT_EQ(g->type, Node_var_array);
	EXPECT_STREQ(g->vname, "ext_unit_g1");
	EXPECT_EQ(assoc_length(g), 1u);

	/* an array that is a variable already cannot become a second one */
	EXPECT_EQ(api_impl.api_sym_update(nullptr, "ext_unit_g2", &arr), 0);
	EXPECT_EQ(lookup("ext_unit_g2"), nullptr);
}

TEST_F(Ext, AnArrayIsStoredOnce)
{
	void *a = api_impl.api_create_array(nullptr);
	void *sub = api_impl.api_create_array(nullptr);
	ExtValue val = array_value(sub);
	ExtValue i1 = str_value("x");
	ASSERT_EQ(api_impl.api_set_array_element(nullptr, a, &i1, &val), 1);
	// Storing the subarray sets its parent and names it after the subscript. It holds one of each,
	// so it can sit in one place only.
	Node *s = static_cast<Node *>(sub);
	EXPECT_EQ(s->parent, a);
	EXPECT_STREQ(s->vname, "x");

	ExtValue i2 = str_value("y");
	EXPECT_EQ(api_impl.api_set_array_element(nullptr, a, &i2, &val), 0);	/* already a subarray */
	val.handle = a;
	ExtValue i3 = str_value("z");
	EXPECT_EQ(api_impl.api_set_array_element(nullptr, a, &i3, &val), 0);	/* into itself */
	// Still 1: neither refusal left an element "y" or "z" behind.
	EXPECT_EQ(assoc_length(static_cast<Node *>(a)), 1u);
}

TEST_F(Ext, SubarraysFollowTheirAdoptedParent)
{
	void *a = api_impl.api_create_array(nullptr);
	void *sub = api_impl.api_create_array(nullptr);
	ExtValue val = array_value(sub);
	ExtValue idx = str_value("s");
	ASSERT_EQ(api_impl.api_set_array_element(nullptr, a, &idx, &val), 1);

	ExtValue arr = array_value(a);
	ASSERT_EQ(api_impl.api_sym_update(nullptr, "ext_unit_g3", &arr), 1);
	// Without this update the subarray would still point at the handle its parent was created
	// under.
	EXPECT_EQ(static_cast<Node *>(sub)->parent, lookup("ext_unit_g3"));
}

TEST_F(Ext, ReleasingAChangedSnapshotFails)
{
	void *a = api_impl.api_create_array(nullptr);
	void *b = api_impl.api_create_array(nullptr);
	for (const char *k : { "p", "q" }) {
		ExtValue idx = str_value(k), val = num_value(1);
		ASSERT_EQ(api_impl.api_set_array_element(nullptr, a, &idx, &val), 1);
	}
	FlattenedArray *flat = nullptr;
	ASSERT_EQ(api_impl.api_flatten_array(nullptr, a, &flat), 1);
	ASSERT_EQ(flat->count, 2u);
	// A refused release leaves the snapshot usable: flat is passed again twice below.
	EXPECT_EQ(api_impl.api_release_flattened_array(nullptr, b, flat), 0);	/* another array */
	ExtValue idx = str_value("r"), val = num_value(1);
	ASSERT_EQ(api_impl.api_set_array_element(nullptr, a, &idx, &val), 1);
	EXPECT_EQ(api_impl.api_release_flattened_array(nullptr, a, flat), 0);	/* count changed */
	// Deleting "r" brings the count from 3 back to the snapshot's 2, so the release is accepted
	// and removes the flagged element, leaving 1.
	ExtValue del = str_value("r");
	ASSERT_EQ(api_impl.api_del_array_element(nullptr, a, &del), 1);
	flat->elements[0].flags = FLAT_ELEMENT_DELETE;
	EXPECT_EQ(api_impl.api_release_flattened_array(nullptr, a, flat), 1);
	EXPECT_EQ(assoc_length(static_cast<Node *>(a)), 1u);

	void *empty = api_impl.api_create_array(nullptr);
	EXPECT_EQ(api_impl.api_flatten_array(nullptr, empty, &flat), 0);
}

TEST_F(Ext, RefusedArguments)
{
	ExtValue v;
	std::memset(&v, 0, sizeof(v));
	ExtValueRef ref = nullptr;
	EXPECT_EQ(api_impl.api_create_value(nullptr, &v, &ref), 0);	/* undefined */
	v.type = 6;
	EXPECT_EQ(api_impl.api_sym_update(nullptr, "ext_unit_v", &v), 0);
	v.type = -1;
	EXPECT_EQ(api_impl.api_sym_update(nullptr, "ext_unit_v", &v), 0);
	EXPECT_EQ(api_impl.api_sym_update(nullptr, nullptr, &v), 0);
	EXPECT_EQ(api_impl.api_release_value(nullptr, nullptr), 0);
	EXPECT_EQ(api_impl.api_get_element_count(nullptr, nullptr, nullptr), 0);
	// A handle must be an array node, so a number is refused; count is not read afterwards.
	Node *scalar = make_number(1);
	size_t count;
	EXPECT_EQ(api_impl.api_get_element_count(nullptr, scalar, &count), 0);
	unref(scalar);
	ExtValue idx;
	std::memset(&idx, 0, sizeof(idx));
	idx.type = EXT_VAL_ARRAY;
	void *a = api_impl.api_create_array(nullptr);
	ExtValue val = num_value(1);
	EXPECT_EQ(api_impl.api_set_array_element(nullptr, a, &idx, &val), 0);
	// No result is looked at here; what counts is that the calls return when given null.
	api_impl.api_register_input_parser(nullptr, nullptr);	/* ignored */
	api_impl.api_awk_atexit(nullptr, nullptr, nullptr);
	api_impl.api_register_ext_version(nullptr, nullptr);
}
