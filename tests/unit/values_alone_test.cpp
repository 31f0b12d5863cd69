// The value layer by itself: this binary links src/values/ and the matcher
// library only (vesk_values), so each test here also shows that what it
// uses needs nothing of the input, the front end or the loop. What the
// layers above would do is done by the hooks the test registers.
#include "awk.h"
#include "values/values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace vesk;

namespace {

std::string text(const Node *n)
{
	return std::string(n->stptr, n->stlength);
}

/* the printf engine's place: only "%.6g" of one number is asked for here */
Node *test_format(const char *, size_t, Node **args, long)
{
	char buf[64];
	int len = std::snprintf(buf, sizeof buf, "%.6g", args[1]->num);
	return make_string(buf, (size_t) len);
}

class ValuesAlone : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (Nnull_string == nullptr) {
			Nnull_string = make_str_node("", 0, 0);
			Nnull_string->num = 0;
			Nnull_string->flags = MALLOC | STRING | STRCUR | NUMCUR | NUMBER;
			init_btowc_cache();
			array_init();
			init_symbol_table();
			push_context(new_context());
		}
		format_hook = test_format;
		do_flags = 0;
		sourceline = 0;
		source = nullptr;
		FNR = 0;
	}
};

TEST_F(ValuesAlone, NumbersAndTheirText)
{
	Node *n = make_number(42);
	EXPECT_EQ(text(force_string(n)), "42");	/* a whole number needs no format */
	unref(n);

	n = make_number(0.25);
	EXPECT_EQ(text(force_string(n)), "0.25");	/* through format_hook */
	unref(n);

	n = make_string("12abc", 5);
	EXPECT_EQ(force_number(n)->num, 12);
	unref(n);
}

TEST_F(ValuesAlone, ArraysAndSymbols)
{
	Node *a = install_symbol(estrdup("alone_arr", 9), Node_var_array);
	ASSERT_EQ(lookup("alone_arr"), a);
	for (int i = 1; i <= 100; i++) {
		Node *k = make_number(i);
		Node **cell = assoc_lookup(a, k);
		unref(*cell);
		*cell = make_number(i * 2);
		unref(k);
	}
	EXPECT_EQ(assoc_length(a), 100u);
	Node *k = make_string("50", 2);
	Node *v = in_array(a, k);
	ASSERT_NE(v, nullptr);
	EXPECT_EQ(v->num, 100);
	unref(k);
}

TEST_F(ValuesAlone, TheStackGrows)
{
	if (stack_bottom == nullptr) {
		STACK_SIZE = 4;
		stack_bottom = static_cast<Node **>(std::calloc(STACK_SIZE, sizeof(Node *)));
		stack_ptr = stack_bottom - 1;
		stack_top = stack_bottom + STACK_SIZE - 1;
	}
	long depth = stack_depth();
	for (int i = 0; i < 50; i++)
		PUSH(make_number(i));
	EXPECT_EQ(stack_depth(), depth + 50);
	for (int i = 49; i >= 0; i--) {
		Node *n = POP_SCALAR();
		EXPECT_EQ(n->num, i);
		unref(n);
	}
	EXPECT_EQ(stack_depth(), depth);
}

TEST_F(ValuesAlone, MessagesTellTheInputPosition)
{
	myname = "vesk";
	FILENAME_node = install_symbol(estrdup("FILENAME", 8), Node_var);
	FILENAME_node->value = make_string("data", 4);
	FNR = 7;
	testing::internal::CaptureStderr();
	warning("%s", "look");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "vesk: (FILENAME=data FNR=7) warning: look\n");
	FNR = 0;
}

} // namespace
