// Arrays through their function tables: type choice, the three kinds,
// overflow arrays, listings in every order, delete, asort and asorti.
#include "awk.h"
#include "values/array.h"
#include "test_env.h"
#include "values/values.h"
#include "interp/interp.h"
#include "frontend/frontend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace vesk;

namespace {

// The frame each fixture test starts from. DeletedSubarrayParametersBecomeLocal points frame_ptr
// at frames of its own, so the original is kept here to go back to.
Node *main_frame;

// Process-wide setup, done at most once. The fixture calls it before each test, and the death
// tests written with plain TEST call it themselves because they get no SetUp.
void setup_arrays()
{
	static bool done;
	if (done)
		return;
	done = true;
	test_env::init_values(true);
	test_env::init_symbols();
	test_env::init_stack(256);
	// 64 zeroed slots, allocated only when the earlier initialisation left args_array null.
	if (args_array == nullptr)
		args_array = static_cast<Node **>(std::calloc(64, sizeof(Node *)));
	main_frame = make_node(Node_frame);
	frame_ptr = main_frame;
	// Each byte maps to its lower case, so 'A' and 'a' share an entry and case folding can treat
	// them as one letter.
	for (int i = 0; i < 256; i++)
		casetable[i] = static_cast<unsigned char>(std::tolower(i));
	// Static because SUBSEP_node keeps pointing at this node after the function returns.
	static Node subsep_var;
	subsep_var.type = Node_var;
	subsep_var.value = make_string("\034", 1);
	SUBSEP_node = &subsep_var;
	// Has to follow the assignment of the value. Whoever changes SUBSEP_node->value later must
	// call it again, as JoinedSubscripts does.
	set_SUBSEP();
}

class Arrays : public ::testing::Test {
protected:
	// Puts back the globals that single tests alter: lint flags, case folding and the current
	// frame. A test that stops early at a failed ASSERT therefore does not pass its settings on to
	// the next one.
	void SetUp() override
	{
		setup_arrays();
		do_flags = 0;
		IGNORECASE = false;
		frame_ptr = main_frame;
	}
};

Node *num(double d)
{
	return make_number(d);
}

Node *str(const char *s)
{
	return make_string(s, std::strlen(s));
}

// Text as it would arrive in an input field: MAYBE_NUM leaves open whether it counts as a number
// until something such as force_number looks.
Node *input(const char *s)
{
	Node *n = str(s);
	n->flags |= MAYBE_NUM;
	return n;
}

using test_env::text;

// The name is a heap copy because free_array and remove_elem release it with std::free; a literal
// here would break them.
Node *named_array(const char *name)
{
	Node *a = make_array();
	a->vname = estrdup(name, std::strlen(name));
	return a;
}

/* a[subs] = value; the subscript is released */
void store(Node *a, Node *subs, Node *value)
{
	// assoc_lookup makes the element when it is absent and returns the address of its slot. The
	// slot's present value is released before the new one goes in, and the array takes over the
	// caller's reference to value.
	Node **lhs = assoc_lookup(a, subs);
	unref(*lhs);
	*lhs = value;
	unref(subs);
}

// Looks up without creating, and gives null for an absent key. The node returned still belongs to
// the array, so callers must not unref it. The subscript is consumed in either case.
Node *fetch(Node *a, Node *subs)
{
	Node *r = in_array(a, subs);
	unref(subs);
	return r;
}

// Finds the value first, since it has to be released before assoc_remove drops the slot that leads
// to it. Returns whether the key was there; for an absent key the array is not touched.
bool remove_elem(Node *a, Node *subs)
{
	Node *v = in_array(a, subs);
	bool r = false;
	if (v != nullptr) {
		// A subarray is a node with contents and a name of its own, so an unref is not enough: it
		// is emptied, then its name goes, then the node.
		if (v->type == Node_var_array) {
			assoc_clear(v);
			std::free(v->vname);
			freenode(v);
		} else
			unref(v);
		r = assoc_remove(a, subs);
	}
	unref(subs);
	return r;
}

// Hangs a new empty array under a, using the same text as key and as vname. vname and parent
// together are what make_aname needs to print a["x"]. The result is owned by a and goes away with
// it.
Node *subarray(Node *a, const char *name)
{
	Node *sub = make_array();
	sub->vname = estrdup(name, std::strlen(name));
	sub->parent = a;
	Node *key = str(name);
	Node **lhs = assoc_lookup(a, key);
	unref(*lhs);
	*lhs = sub;
	unref(key);
	return sub;
}

// The node goes last because the first two steps still read it. Subarrays need no separate call:
// emptying the parent deals with them.
void free_array(Node *a)
{
	assoc_clear(a);
	std::free(a->vname);
	freenode(a);
}

/* indices of a for-in listing in the given order, as strings */
std::vector<std::string> walk(Node *a, const char *order)
{
	// Collects the texts and releases both the index nodes and the list. An empty array yields a
	// null list, which the loop condition turns into an empty vector.
	std::vector<std::string> r;
	Node **list = assoc_list(a, order, LIST_FOR_IN);
	size_t n = assoc_length(a);
	for (size_t i = 0; list != nullptr && i < n; i++) {
		r.push_back(text(list[i]));
		unref(list[i]);
	}
	std::free(list);
	return r;
}

// Takes its argument by value, so the caller's vector keeps its order. It serves to compare
// listings whose order is unspecified, and sorts by bytes as std::string does.
std::vector<std::string> sorted_copy(std::vector<std::string> v)
{
	std::sort(v.begin(), v.end());
	return v;
}

/* ------------------------------------------------------------------ */

TEST_F(Arrays, FirstSubscriptChoosesTheType)
{
	// A new array starts on the null function table, and the first store swaps in the real one: 1
	// gives cint, -1 gives int and "x" gives str.
	Node *a = named_array("a");
	EXPECT_EQ(a->array_func, &null_array_func);
	store(a, num(1), num(10));
	EXPECT_EQ(a->array_func, &cint_array_func);

	Node *b = named_array("b");
	store(b, num(-1), num(10));
	EXPECT_EQ(b->array_func, &int_array_func);

	Node *c = named_array("c");
	store(c, str("x"), num(10));
	EXPECT_EQ(c->array_func, &str_array_func);

	/* emptied, the array chooses again */
	assoc_clear(b);
	EXPECT_EQ(b->array_func, &null_array_func);
	store(b, str("x"), num(1));
	EXPECT_EQ(b->array_func, &str_array_func);
	// Removing the last element must reset the type just as assoc_clear does, so that the next
	// store can choose cint.
	EXPECT_TRUE(remove_elem(b, str("x")));
	EXPECT_EQ(b->array_func, &null_array_func);
	store(b, num(1), num(1));
	EXPECT_EQ(b->array_func, &cint_array_func);

	free_array(a);
	free_array(b);
	free_array(c);
}

// One array kind with sixty distinct subscripts that all fit its own table, so that the same
// checks can run over each kind.
struct KindCase {
	const char *name;
	// The function table the array is expected to have once fill has stored the keys.
	const ArrayOps *ops;
	std::vector<std::string> keys;
};

std::vector<KindCase> kind_cases()
{
	std::vector<KindCase> cases;
	KindCase c1 { "cint", &cint_array_func, {} };
	// Gives 0, 3, 6 up to 177, none of them negative, so the first key selects cint and the rest
	// stay with it.
	for (int i = 0; i < 60; i++)
		c1.keys.push_back(std::to_string(i * 3));
	KindCase c2 { "int", &int_array_func, {} };
	// Odd i gives a negative key and even i a positive one: -7, 22, -21, 44 up to 660. The
	// negative key has to come first, because it is what selects the int type.
	for (int i = 1; i <= 60; i++)
		c2.keys.push_back(std::to_string(i % 2 != 0 ? -i * 7 : i * 11));
	KindCase c3 { "str", &str_array_func, {} };
	// Each key starts with 'k'. Later tests look at that letter to know that the keys have no
	// numeric value.
	for (int i = 0; i < 60; i++)
		c3.keys.push_back("k" + std::to_string(i));
	cases.push_back(c1);
	cases.push_back(c2);
	cases.push_back(c3);
	return cases;
}

/* keys go in as they would from input: text that may be numeric */
Node *fill(const KindCase &c)
{
	Node *a = named_array(c.name);
	// Position decides the value: 0 and 1 store the numbers 1000 and 999, 2 stores the string
	// "v98", 3 stores 997, and so on. Sixty keys give 40 numbers and 20 strings, a mix that the
	// value orders need.
	int i = 0;
	for (const std::string &k : c.keys) {
		/* value: numbers descending, and every third a string */
		Node *v = (i % 3 == 2) ? str(("v" + std::to_string(100 - i)).c_str()) : num(1000 - i);
		store(a, input(k.c_str()), v);
		i++;
	}
	return a;
}

TEST_F(Arrays, EachKindStoresFindsDeletesCopiesClears)
{
	for (const KindCase &c : kind_cases()) {
		SCOPED_TRACE(c.name);
		Node *a = fill(c);
		EXPECT_EQ(a->array_func, c.ops);
		EXPECT_EQ(assoc_length(a), c.keys.size());
		// Zero overflow shows that numeric text from input was recognised as an integer and did
		// not land in the string overflow.
		EXPECT_EQ(overflow_size(a), 0u);

		for (size_t i = 0; i < c.keys.size(); i++) {
			// The keys went in flagged MAYBE_NUM and are looked up here as plain strings; both
			// forms must reach the same element.
			Node *v = fetch(a, str(c.keys[i].c_str()));
			ASSERT_NE(v, nullptr);
		}
		// A failed lookup must not leave a new element behind, hence the length check after it.
		EXPECT_EQ(fetch(a, str("missing")), nullptr);
		EXPECT_EQ(assoc_length(a), c.keys.size());

		/* a lookup of an existing key gives the same slot */
		Node *s1 = str(c.keys[5].c_str());
		Node *s2 = input(c.keys[5].c_str());
		// assoc_lookup would create a missing element, so equal addresses and an unchanged length
		// together show that both forms of the key mean one slot.
		EXPECT_EQ(assoc_lookup(a, s1), assoc_lookup(a, s2));
		unref(s1);
		unref(s2);
		EXPECT_EQ(assoc_length(a), c.keys.size());

		/* copy: same contents, independent of the source */
		Node *b = named_array("copy");
		assoc_copy(a, b);
		EXPECT_EQ(b->array_func, a->array_func);
		EXPECT_EQ(assoc_length(b), c.keys.size());
		EXPECT_EQ(sorted_copy(walk(b, "@unsorted")), sorted_copy(walk(a, "@unsorted")));
		// Deletes from the copy and then looks in the source, which would lose the key too if the
		// two shared storage.
		EXPECT_TRUE(remove_elem(b, str(c.keys[0].c_str())));
		EXPECT_EQ(assoc_length(b), c.keys.size() - 1);
		EXPECT_NE(fetch(a, str(c.keys[0].c_str())), nullptr);

		/* delete: absent keys change nothing */
		EXPECT_FALSE(remove_elem(a, str("absent")));
		// Takes out positions 0, 2 up to 58, which is 30 of 60. The loop after it expects exactly
		// the odd positions to remain, so a delete that upsets a neighbour in the same chain or
		// leaf shows up.
		for (size_t i = 0; i < c.keys.size(); i += 2)
			EXPECT_TRUE(remove_elem(a, str(c.keys[i].c_str())));
		EXPECT_EQ(assoc_length(a), c.keys.size() / 2);
		for (size_t i = 0; i < c.keys.size(); i++)
			EXPECT_EQ(fetch(a, str(c.keys[i].c_str())) != nullptr, i % 2 == 1);
		// Removing the other half one by one must bring the array back to the null type without a
		// clear.
		for (size_t i = 1; i < c.keys.size(); i += 2)
			EXPECT_TRUE(remove_elem(a, str(c.keys[i].c_str())));
		EXPECT_EQ(assoc_length(a), 0u);
		EXPECT_EQ(a->array_func, &null_array_func);

		/* clear */
		assoc_clear(b);
		EXPECT_EQ(assoc_length(b), 0u);
		EXPECT_EQ(b->array_func, &null_array_func);
		free_array(a);
		free_array(b);
	}
}

TEST_F(Arrays, ListingsInEveryOrder)
{
	for (const KindCase &c : kind_cases()) {
		SCOPED_TRACE(c.name);
		Node *a = fill(c);
		size_t n = c.keys.size();

		// The unsorted order is not specified, so both sides are sorted and only the set of keys
		// is compared.
		EXPECT_EQ(sorted_copy(walk(a, "@unsorted")), sorted_copy(c.keys));

		std::vector<std::string> s = walk(a, "@ind_str_asc");
		EXPECT_EQ(s, sorted_copy(c.keys));
		std::vector<std::string> sd = walk(a, "@ind_str_desc");
		// Descending has to be the exact mirror of ascending, so the reversed list is compared
		// whole.
		std::reverse(sd.begin(), sd.end());
		EXPECT_EQ(sd, s);

		std::vector<std::string> nums = walk(a, "@ind_num_asc");
		ASSERT_EQ(nums.size(), n);
		if (c.keys[0][0] == 'k') {
			/* every key is the number 0: ties go by string */
			EXPECT_EQ(nums, s);
		} else {
			// Strictly less, because the numeric keys are all different.
			for (size_t i = 1; i < n; i++)
				EXPECT_LT(std::stod(nums[i - 1]), std::stod(nums[i]));
		}
		std::vector<std::string> numd = walk(a, "@ind_num_desc");
		std::reverse(numd.begin(), numd.end());
		EXPECT_EQ(numd, nums);

		/* values: read back through the pairs of an asort-purpose listing */
		const char *value_orders[] = { "@val_num_asc", "@val_num_desc", "@val_str_asc", "@val_str_desc",
					       "@val_type_asc", "@val_type_desc" };
		for (const char *order : value_orders) {
			SCOPED_TRACE(order);
			// This purpose returns pairs: the index at list[2 * i] and its value at list[2 * i +
			// 1].
			Node **list = assoc_list(a, order, LIST_FOR_ASORT);
			ASSERT_NE(list, nullptr);
			bool desc = std::strstr(order, "desc") != nullptr;
			for (size_t i = 1; i < n; i++) {
				// Neighbouring values: for i = 1 these are list[1] and list[3], the values of the
				// first two pairs.
				Node *v1 = list[2 * i - 1];
				Node *v2 = list[2 * i + 1];
				int cmp;
				if (std::strstr(order, "str") != nullptr)
					cmp = cmp_strings(force_string(v1), force_string(v2));
				else if (std::strstr(order, "num") != nullptr)
					cmp = cmp_numbers(force_number(v1), force_number(v2));
				else {
					/* numbers first, then strings */
					bool n1 = (v1->flags & NUMBER) != 0, n2 = (v2->flags & NUMBER) != 0;
					// Two numbers compare as numbers, two strings as strings, and in a mixed pair
					// the number comes first: 999 against "v98" gives -1.
					cmp = n1 && n2 ? cmp_numbers(v1, v2)
					      : n1 != n2 ? (n1 ? -1 : 1)
					      : cmp_strings(force_string(v1), force_string(v2));
				}
				// Equal neighbours pass in both directions; how ties are ordered is tested in
				// TiesKeepListingOrder.
				EXPECT_TRUE(desc ? cmp >= 0 : cmp <= 0);
			}
			// Only the index nodes are released. The values in the pairs are still owned by the
			// array.
			for (size_t i = 0; i < n; i++)
				unref(list[2 * i]);
			std::free(list);
		}
		/* a value order for for-in gives indices only */
		EXPECT_EQ(walk(a, "@val_num_asc").size(), n);
		free_array(a);
	}
}

// Calls op_list directly, past the order names and the sorting of assoc_list, to check what each
// request flag alone produces.
TEST_F(Arrays, RawListRequests)
{
	for (const KindCase &c : kind_cases()) {
		SCOPED_TRACE(c.name);
		Node *a = fill(c);
		size_t n = c.keys.size();
		// The request is a bare node whose flags say what to list. It is zeroed so that no other
		// field holds a stray value.
		Node req;
		std::memset(&req, 0, sizeof(req));

		// LIST_ONE asks for a single index. Which one is unspecified, so any of the keys is
		// accepted.
		req.flags = LIST_INDEX | LIST_ONE;
		Node **list = a->array_func->op_list(a, &req);
		ASSERT_NE(list, nullptr);
		EXPECT_NE(std::find(c.keys.begin(), c.keys.end(), text(list[0])), c.keys.end());
		unref(list[0]);
		std::free(list);

		req.flags = LIST_INDEX | LIST_VALUE | INDEX_STR | VALUE_STR;
		list = a->array_func->op_list(a, &req);
		std::map<std::string, std::string> seen;
		for (size_t i = 0; i < n; i++) {
			// INDEX_STR and VALUE_STR promise a ready string form, which STRCUR confirms for
			// numeric keys and numeric values too.
			EXPECT_TRUE((list[2 * i]->flags & STRCUR) != 0);
			EXPECT_TRUE((list[2 * i + 1]->flags & STRCUR) != 0);
			seen[text(list[2 * i])] = text(list[2 * i + 1]);
			unref(list[2 * i]);
		}
		std::free(list);
		// The map would merge repeated keys, so a size of n shows that each key was listed once.
		EXPECT_EQ(seen.size(), n);

		req.flags = LIST_INDEX | INDEX_NUM;
		list = a->array_func->op_list(a, &req);
		for (size_t i = 0; i < n; i++) {
			std::string t = text(list[i]);
			// INDEX_NUM must have filled in num: "22" gives 22, while "k7" has no leading number
			// and gives 0.
			EXPECT_EQ(list[i]->num, t[0] == 'k' ? 0.0 : std::stod(t));
			unref(list[i]);
		}
		std::free(list);

		Node *empty = named_array("e");
		// An array without elements has no list at all, so callers must test for null before they
		// index or loop.
		EXPECT_EQ(assoc_list(empty, "@ind_str_asc", LIST_FOR_IN), nullptr);
		free_array(empty);
		free_array(a);
	}
}

TEST_F(Arrays, NumericOrderWithoutSorting)
{
	Node *a = named_array("a");
	// Stored from 100 down to 1, though the ascending walk further down must still begin with 1.
	for (int i = 100; i >= 1; i--)
		store(a, num(i), num(i));
	Node req;
	std::memset(&req, 0, sizeof(req));
	// ORDER_DESC works both ways: it asks for descending order, and finding it still set
	// afterwards tells the caller that the list came out that way and needs no sort.
	req.flags = LIST_INDEX | INDEX_NUM | ORDER_DESC;
	Node **list = a->array_func->op_list(a, &req);
	EXPECT_TRUE((req.flags & ORDER_DESC) != 0);	/* already in order */
	EXPECT_EQ(list[0]->num, 100);
	EXPECT_EQ(list[99]->num, 1);
	for (int i = 0; i < 100; i++)
		unref(list[i]);
	std::free(list);

	std::vector<std::string> w = walk(a, "@ind_num_asc");
	ASSERT_EQ(w.size(), 100u);
	EXPECT_EQ(w.front(), "1");
	EXPECT_EQ(w.back(), "100");
	/* string order of numbers: "10" before "9" */
	w = walk(a, "@ind_str_asc");
	EXPECT_EQ(w[0], "1");
	EXPECT_EQ(w[1], "10");
	free_array(a);
}

TEST_F(Arrays, BoundarySubscripts)
{
	/* the non-negative type keeps up to 2^31 - 1 in its trees */
	Node *a = named_array("a");
	// 2147483647 is 2^31 - 1, the last subscript that stays out of the overflow.
	store(a, num(2147483647), num(1));
	EXPECT_EQ(a->array_func, &cint_array_func);
	EXPECT_EQ(overflow_size(a), 0u);
	// The three stores are 2^31, -2^31 and -2^31 - 1. The first is beyond the 32-bit integers, so
	// the overflow array becomes a string one, and -2^31 then joins it there although it would fit
	// an integer array.
	store(a, num(2147483648.0), num(2));
	store(a, num(-2147483648.0), num(3));
	store(a, num(-2147483649.0), num(4));
	ASSERT_NE(a->overflow, nullptr);
	EXPECT_EQ(a->overflow->array_func, &str_array_func);	/* first overflow subscript: no integer */
	EXPECT_EQ(overflow_size(a), 3u);
	// Stored as numbers and fetched as text: the key is the decimal text, whichever table holds
	// it.
	EXPECT_EQ(fetch(a, str("2147483648"))->num, 2);
	EXPECT_EQ(fetch(a, str("-2147483648"))->num, 3);
	EXPECT_EQ(fetch(a, str("-2147483649"))->num, 4);
	free_array(a);

	/* the integer type: 32-bit keys, the rest in its string overflow */
	Node *b = named_array("b");
	// -2^31 is the smallest 32-bit integer and still selects the int type. Of the next three keys
	// only 2147483647 fits beside it; the other two make up the overflow count of 2.
	store(b, num(-2147483648.0), num(1));
	EXPECT_EQ(b->array_func, &int_array_func);
	store(b, num(2147483647), num(2));
	store(b, str("2147483648"), num(3));
	store(b, num(-2147483649.0), num(4));
	EXPECT_EQ(overflow_size(b), 2u);
	EXPECT_EQ(assoc_length(b), 4u);
	// The reverse of the earlier check: this key went in as text and is found by number.
	EXPECT_EQ(fetch(b, num(2147483648.0))->num, 3);
	EXPECT_EQ(fetch(b, str("-2147483648"))->num, 1);
	free_array(b);

	/* 2^31 as a first subscript is a string key */
	Node *c = named_array("c");
	store(c, num(2147483648.0), num(1));
	EXPECT_EQ(c->array_func, &str_array_func);
	free_array(c);
}

// Only text in the plain decimal form of an integer may become an integer key. Anything else that
// merely has a numeric value must stay a key of its own.
TEST_F(Arrays, TextSubscriptsStayText)
{
	for (const ArrayOps *kind : { &cint_array_func, &int_array_func }) {
		Node *a = named_array("a");
		// The first subscript, 1 or -5, picks the kind under test. The key 1 is then stored in
		// both, overwriting the 0 in the first case.
		store(a, num(kind == &cint_array_func ? 1 : -5), num(0));
		ASSERT_EQ(a->array_func, kind);
		store(a, num(1), num(1));
		const char *texts[] = { "01", "+1", " 1", "1 ", "-0", "1.0" };
		// The values follow the list: "01" gets 2, "+1" 3, " 1" 4, "1 " 5, "-0" 6 and "1.0" 7. A
		// mix-up between keys therefore shows as a wrong number.
		int i = 2;
		for (const char *t : texts) {
			SCOPED_TRACE(t);
			Node *s = input(t);
			// Sets the NUMBER flag before the store. If the subscript code trusted that flag
			// instead of the text, "01" would overwrite the element 1.
			force_number(s);	/* a numeric test before the subscript */
			EXPECT_TRUE((s->flags & NUMBER) != 0);
			store(a, s, num(i++));
		}
		EXPECT_EQ(overflow_size(a), 6u);
		EXPECT_EQ(fetch(a, num(1))->num, 1);
		EXPECT_EQ(fetch(a, str("1"))->num, 1);
		EXPECT_EQ(fetch(a, num(1.0))->num, 1);
		EXPECT_EQ(fetch(a, str("01"))->num, 2);
		EXPECT_EQ(fetch(a, str("-0"))->num, 6);
		/* the number -0 is the key 0, listed as 0 */
		store(a, num(-0.0), num(99));
		EXPECT_EQ(fetch(a, str("0"))->num, 99);
		free_array(a);
	}

	/* an input field "7" is an integer subscript */
	Node *b = named_array("b");
	store(b, input("7"), num(7));
	EXPECT_EQ(b->array_func, &cint_array_func);
	EXPECT_EQ(fetch(b, num(7))->num, 7);
	free_array(b);
}

TEST_F(Arrays, OverflowTakesOverAndListsFirst)
{
	Node *a = named_array("a");
	// 3 and 1 live in the cint table, while "abc", 1.5 and "01" go to the overflow. An unsorted
	// listing gives the overflow part first, then 1 and 3.
	store(a, num(3), num(1));
	store(a, num(1), num(1));
	store(a, str("abc"), num(2));
	store(a, num(1.5), num(3));
	store(a, str("01"), num(4));
	EXPECT_EQ(a->array_func, &cint_array_func);
	std::vector<std::string> w = walk(a, "@unsorted");
	ASSERT_EQ(w.size(), 5u);
	EXPECT_EQ(w[3], "1");
	EXPECT_EQ(w[4], "3");
	// The order inside the string overflow depends on hashing, so only the set is compared.
	EXPECT_EQ(sorted_copy({ w[0], w[1], w[2] }), sorted_copy({ "abc", "1.5", "01" }));
	/* "@ind_num_asc" with an overflow must sort */
	w = walk(a, "@ind_num_asc");
	// As numbers the keys are 0, 1, 1, 1.5 and 3. The tie between "01" and "1" is settled by
	// string, where '0' sorts before '1'.
	EXPECT_EQ(w, (std::vector<std::string>{ "abc", "01", "1", "1.5", "3" }));

	// With both integers gone only the overflow holds elements, and the array must turn into a
	// string array itself while the caller's pointer a stays valid.
	EXPECT_TRUE(remove_elem(a, num(1)));
	EXPECT_TRUE(remove_elem(a, num(3)));
	EXPECT_EQ(a->array_func, &str_array_func);
	EXPECT_EQ(assoc_length(a), 3u);
	// XARRAY marks an overflow array. After the takeover this is an ordinary array again, so the
	// mark must be gone and the name must still be "a".
	EXPECT_TRUE((a->flags & XARRAY) == 0);
	EXPECT_EQ(fetch(a, str("abc"))->num, 2);
	EXPECT_EQ(std::string(a->vname), "a");
	free_array(a);

	/* the integer type behaves the same */
	Node *b = named_array("b");
	store(b, num(-1), num(1));
	store(b, str("x"), num(2));
	store(b, str("y"), num(3));
	w = walk(b, "@unsorted");
	EXPECT_EQ(w.back(), "-1");
	Node *c = named_array("c");
	assoc_copy(b, c);
	EXPECT_EQ(fetch(c, str("x"))->num, 2);
	// "y" sits in the overflow part of the copy; removing it must leave the overflow of the source
	// alone.
	EXPECT_TRUE(remove_elem(c, str("y")));
	EXPECT_EQ(assoc_length(c), 2u);
	EXPECT_NE(fetch(b, str("y")), nullptr);
	EXPECT_TRUE(remove_elem(b, num(-1)));
	EXPECT_EQ(b->array_func, &str_array_func);
	EXPECT_EQ(assoc_length(b), 2u);
	free_array(b);
	free_array(c);
}

TEST_F(Arrays, SparseKeysGoToOverflow)
{
	Node *a = named_array("a");
	// Keys 0, 100000, 200000 up to 19900000. They are all valid cint subscripts, but so far apart
	// that giving each a leaf would waste space, so part of them must go to the overflow.
	for (int i = 0; i < 200; i++)
		store(a, num(i * 100000.0), num(i));
	EXPECT_EQ(a->array_func, &cint_array_func);
	EXPECT_GT(overflow_size(a), 0u);
	// Here the first key to overflow is an integer that fits 32 bits, so the overflow is an int
	// array, unlike the string one in BoundarySubscripts.
	EXPECT_EQ(a->overflow->array_func, &int_array_func);
	/* empty leaf slots stay within THRESHOLD and one leaf (the estimate
	 * of a new leaf can be smaller than the leaf it gets) */
	EXPECT_LE(a->array_capacity - static_cast<long>(assoc_length(a) - overflow_size(a)), THRESHOLD + 1024);
	for (int i = 0; i < 200; i++)
		EXPECT_EQ(fetch(a, num(i * 100000.0))->num, i);
	std::vector<std::string> w = walk(a, "@ind_num_asc");
	ASSERT_EQ(w.size(), 200u);
	// 199 * 100000. The key must list as plain digits, not in exponent form.
	EXPECT_EQ(w[199], "19900000");
	free_array(a);
}

TEST_F(Arrays, StringHashesAndGrowth)
{
	size_t code;
	// Each byte does h = h * 65599 + c in 32 bits, starting from 0. For "abc" that is 97, then
	// 6363201, then 417419622498, which wraps to 807794786. The return value is the bucket,
	// 807794786 % 13 = 6, and code receives the full hash.
	EXPECT_EQ(awk_hash("abc", 3, 13, &code), 6u);
	EXPECT_EQ(code, 807794786u);
	EXPECT_EQ(awk_hash("", 0, 13, &code), 0u);
	EXPECT_EQ(code, 0u);
	awk_hash("\xff", 1, 13, &code);
	// The byte 0xff counts as a signed char, -1, which wraps to 2^32 - 1. An unsigned reading
	// would give 255 and another bucket.
	EXPECT_EQ(code, 4294967295u);
	EXPECT_EQ(gst_hash_string("abc", 3, 13, &code), 0u);
	// This hash is wider than 32 bits and, unlike awk_hash, not 0 for the empty string, so code
	// must be a 64-bit size_t here.
	EXPECT_EQ(code, 14629785929218371587u);
	gst_hash_string("", 0, 13, &code);
	EXPECT_EQ(code, 130156546839345133u);
	/* the unrolled loop agrees with one byte at a time */
	const char *long_text = "abcdefghijklmnopqrstuvwxyz0123456789";
	// The same formula written one byte at a time, as a reference for a text of 36 bytes.
	uint32_t h = 0;
	for (const char *p = long_text; *p != '\0'; p++)
		h = h * 65599u + static_cast<uint32_t>(*p);
	awk_hash(long_text, std::strlen(long_text), 13, &code);
	EXPECT_EQ(code, h);

	Node *a = named_array("a");
	for (int i = 0; i < 38; i++)
		store(a, str(("s" + std::to_string(i)).c_str()), num(i));
	// 38 keys in 13 buckets are 2 per bucket, rounded down. The 39th makes it 3 (39 / 13), and the
	// table grows to 127 buckets. All keys are then read back, since growing moves them to other
	// chains.
	EXPECT_EQ(a->array_size, 13u);
	store(a, str("s38"), num(38));
	EXPECT_EQ(a->array_size, 127u);
	for (int i = 0; i < 39; i++)
		EXPECT_EQ(fetch(a, str(("s" + std::to_string(i)).c_str()))->num, i);
	/* the empty subscript is an ordinary key */
	store(a, str(""), num(-1));
	EXPECT_EQ(fetch(a, str(""))->num, -1);
	free_array(a);

	Node *b = named_array("b");
	for (int i = 1; i <= 38; i++)
		store(b, num(-i), num(i));
	for (int i = 0; i < 100; i++)
		store(b, str(("x" + std::to_string(i)).c_str()), num(i));
	// The 100 text keys are in the overflow and must not count towards growth: the int table still
	// has 38 keys in 13 buckets until -39 arrives.
	EXPECT_EQ(b->array_size, 13u);
	store(b, num(-39), num(39));
	EXPECT_EQ(b->array_size, 127u);
	for (int i = 1; i <= 39; i++)
		EXPECT_EQ(fetch(b, num(-i))->num, i);
	free_array(b);
}

TEST_F(Arrays, IntegerHash)
{
	// The second argument is the table size. With 0xffffffff the result is close to the raw hash,
	// and with 13 it is a bucket: 851968155 % 13 = 12 for the key 1.
	EXPECT_EQ(int_hash(0, 0xffffffffu), 0u);
	EXPECT_EQ(int_hash(1, 0xffffffffu), 851968155u);
	EXPECT_EQ(int_hash(1, 13), 12u);
	EXPECT_EQ(int_hash(static_cast<uint32_t>(-1), 0xffffffffu), 4055367800u);
	EXPECT_EQ(int_hash(static_cast<uint32_t>(-1), 13), 3u);
	EXPECT_EQ(int_hash(12345, 0xffffffffu), 444772523u);
	EXPECT_EQ(int_hash(12345, 13), 0u);
}

// register_array_func reads its settings from the environment. Each case runs in a child process,
// so neither the variables nor the changed globals reach other tests; the child exits with 0 when
// the settings are as expected.
TEST(ArraysDeathTest, SettingsFromTheEnvironment)
{
	setup_arrays();
	// THRESHOLD follows from NHAT: 2 gives 8 and the default 10 gives 2048, both equal to 2^(NHAT
	// + 1).
	EXPECT_EXIT({
		setenv("NHAT", "2", 1);
		register_array_func(&cint_array_func);
		std::exit(NHAT == 2 && THRESHOLD == 8 ? 0 : 1);
	}, ::testing::ExitedWithCode(0), "");
	// Values that are too small, too large or not a number are ignored, and the defaults 10 and
	// 2048 stay.
	for (const char *bad : { "1", "32", "x" }) {
		EXPECT_EXIT({
			setenv("NHAT", bad, 1);
			register_array_func(&cint_array_func);
			std::exit(NHAT == 10 && THRESHOLD == 2048 ? 0 : 1);
		}, ::testing::ExitedWithCode(0), "");
	}
	// AWK_HASH swaps the function that the pointer hash refers to; STR_CHAIN_MAX sets the chain
	// length for string arrays.
	EXPECT_EXIT({
		setenv("STR_CHAIN_MAX", "5", 1);
		setenv("AWK_HASH", "gst", 1);
		register_array_func(&str_array_func);
		std::exit(STR_CHAIN_MAX == 5 && hash == gst_hash_string ? 0 : 1);
	}, ::testing::ExitedWithCode(0), "");
	// 0 is not accepted as a chain length, so the default of 2 remains.
	EXPECT_EXIT({
		setenv("INT_CHAIN_MAX", "0", 1);
		register_array_func(&int_array_func);
		std::exit(INT_CHAIN_MAX == 2 ? 0 : 1);
	}, ::testing::ExitedWithCode(0), "");
	EXPECT_EXIT({
		/* gst hashing changes only the unsorted order */
		setenv("AWK_HASH", "gst", 1);
		register_array_func(&str_array_func);
		Node *a = named_array("g");
		for (int i = 0; i < 100; i++)
			store(a, str(("k" + std::to_string(i)).c_str()), num(i));
		bool ok = assoc_length(a) == 100 && fetch(a, str("k42"))->num == 42;
		std::exit(ok ? 0 : 1);
	}, ::testing::ExitedWithCode(0), "");
}

// A subscript is turned into text when it is stored. Under "%.2f" the number 0.1 would read
// "0.10", but an element already stored must keep its key "0.1".
TEST_F(Arrays, ConvfmtKeysKeepTheirText)
{
	Node *a = named_array("a");
	store(a, num(0.1), num(1));
	Node *f = str("%.2f");
	// The index and the text pointer describe the same format, so they are saved, changed and
	// restored together. SetUp does not reset them, so the test has to.
	int save_idx = CONVFMTidx;
	char *save = CONVFMT;
	CONVFMTidx = fmt_index(f);
	CONVFMT = fmt_list[CONVFMTidx].text;
	EXPECT_NE(fetch(a, str("0.1")), nullptr);
	std::vector<std::string> w = walk(a, "@unsorted");
	EXPECT_EQ(w, std::vector<std::string>{ "0.1" });
	CONVFMTidx = save_idx;
	CONVFMT = save;
	unref(f);
	free_array(a);
}

TEST_F(Arrays, SubarraysCopyDeeply)
{
	Node *a = named_array("a");
	Node *sub = subarray(a, "x");
	store(sub, num(1), str("one"));
	store(a, str("y"), num(2));
	// For a subarray reached directly both functions build the same name, from the parent's name
	// and the key.
	EXPECT_STREQ(make_aname(sub), "a[\"x\"]");
	EXPECT_STREQ(array_vname(sub), "a[\"x\"]");

	Node *b = named_array("b");
	assoc_copy(a, b);
	Node *bsub = fetch(b, str("x"));
	ASSERT_NE(bsub, nullptr);
	ASSERT_EQ(bsub->type, Node_var_array);
	// The copy needs its own node for the subarray, with parent pointing into b; otherwise names
	// and later deletes would lead back to a.
	EXPECT_NE(bsub, sub);
	EXPECT_EQ(bsub->parent, b);
	EXPECT_EQ(text(fetch(bsub, num(1))), "one");
	store(bsub, num(2), str("two"));
	// "two" went into the copied subarray, so the original must still hold one element.
	EXPECT_EQ(assoc_length(sub), 1u);
	free_array(a);
	free_array(b);
}

/* random work on every kind against a plain model keyed by subscript text */
TEST_F(Arrays, RandomWorkAgreesWithModel)
{
	// A fixed seed makes each run do the same steps, so a failure can be repeated.
	uint64_t seed = 12345;
	auto rnd = [&seed](uint64_t n) {
		// Steps a 64-bit linear congruential generator and uses its top 31 bits, as the low bits
		// of such generators repeat quickly. The 31 bits are just enough for the rnd(1u << 31)
		// below.
		seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
		return (seed >> 33) % n;
	};
	for (int round = 0; round < 6; round++) {
		Node *a = named_array("r");
		std::map<std::string, double> model;
		for (int step = 0; step < 6000; step++) {
			/* keys: dense small, sparse large, negative, text, numeric-looking text */
			std::string key;
			Node *subs;
			// The round decides the key mix. Rounds 0 and 1 draw from cases 0 to 4, round 2 from 2
			// to 6 (4 to 6 reach default), rounds 3 and 4 use integers only, and round 5 draws
			// from 2 to 4. This makes different array types come first and take over.
			switch (rnd(round < 3 ? 5 : 3) + (round % 3 == 2 ? 2 : 0)) {
			case 0: {
				long k = static_cast<long>(rnd(3000));
				key = std::to_string(k);
				subs = num(static_cast<double>(k));
				break;
			}
			case 1: {
				long k = static_cast<long>(rnd(1u << 31));
				key = std::to_string(k);
				// Half of the keys arrive as numbers and half as input text; both must mean the
				// element that the model files under the same digits.
				subs = rnd(2) ? num(static_cast<double>(k)) : input(key.c_str());
				break;
			}
			case 2: {
				long k = -static_cast<long>(rnd(5000)) - 1;
				key = std::to_string(k);
				subs = num(static_cast<double>(k));
				break;
			}
			case 3:
				key = "s" + std::to_string(rnd(2000));
				subs = str(key.c_str());
				break;
			default: {
				// None of these is the plain decimal form of an integer, so each must keep its
				// exact text as key, including the empty string.
				const char *odd[] = { "01", "+1", " 1", "-0", "1.5", "1e3", "", "007" };
				key = odd[rnd(8)];
				subs = input(key.c_str());
				break;
			}
			}
			// Of ten draws, 0 to 5 store, 6 to 8 delete and 9 looks up, so the array grows while
			// deletes stay frequent. Each branch hands subs to one helper, which releases it.
			uint64_t op = rnd(10);
			if (op < 6) {
				// The step number as value makes a stale value from an earlier store visible.
				double v = static_cast<double>(step);
				store(a, subs, num(v));
				model[key] = v;
			} else if (op < 9) {
				// The model says whether the key existed, and remove_elem must report the same.
				bool had = model.erase(key) > 0;
				ASSERT_EQ(remove_elem(a, subs), had) << key;
			} else {
				Node *v = fetch(a, subs);
				auto it = model.find(key);
				ASSERT_EQ(v != nullptr, it != model.end()) << key;
				if (v != nullptr) {
					ASSERT_EQ(v->num, it->second) << key;
				}
			}
			ASSERT_EQ(assoc_length(a), model.size());
			// True at steps 1499, 2999, 4499 and 5999, as the full comparison is too slow to do at
			// each step.
			if (step % 1500 == 1499) {
				/* full listing and a copy agree with the model */
				Node req;
				std::memset(&req, 0, sizeof(req));
				req.flags = LIST_INDEX | LIST_VALUE | INDEX_STR;
				Node **list = a->array_func->op_list(a, &req);
				std::map<std::string, double> listed;
				for (size_t i = 0; list != nullptr && i < model.size(); i++) {
					listed[text(list[2 * i])] = list[2 * i + 1]->num;
					unref(list[2 * i]);
				}
				std::free(list);
				ASSERT_EQ(listed, model);
				Node *c = named_array("rc");
				assoc_copy(a, c);
				ASSERT_EQ(sorted_copy(walk(c, "@unsorted")), sorted_copy(walk(a, "@unsorted")));
				for (const auto &kv : model)
					ASSERT_EQ(fetch(c, str(kv.first.c_str()))->num, kv.second);
				free_array(c);
			}
		}
		// Draining by text alone must find each key in whichever table it ended up, and leave the
		// null type behind.
		for (const auto &kv : model)
			ASSERT_TRUE(remove_elem(a, str(kv.first.c_str()))) << kv.first;
		EXPECT_EQ(a->array_func, &null_array_func);
		free_array(a);
	}
}

// Checks the contents of arrays with 100000 keys and prints the time taken. No limit is asserted
// on the time, so a slow machine cannot fail the test.
TEST_F(Arrays, ManyKeysLinear)
{
	const int N = 100000;
	// Kind 0 uses 0 and up, kind 1 uses -1 and down, and kind 2 uses text, so each of the three
	// types is timed.
	for (int kind = 0; kind < 3; kind++) {
		auto t0 = std::chrono::steady_clock::now();
		Node *a = named_array("big");
		for (int i = 0; i < N; i++) {
			if (kind == 0)
				store(a, num(i), num(i));
			else if (kind == 1)
				store(a, num(-i - 1), num(i));
			else
				store(a, str(("key" + std::to_string(i)).c_str()), num(i));
		}
		EXPECT_EQ(assoc_length(a), static_cast<size_t>(N));
		Node req;
		std::memset(&req, 0, sizeof(req));
		req.flags = LIST_INDEX;
		Node **list = a->array_func->op_list(a, &req);
		for (int i = 0; i < N; i++)
			unref(list[i]);
		std::free(list);
		// A sample of every 997th key, enough to notice lost elements without timing mostly
		// lookups.
		for (int i = 0; i < N; i += 997) {
			Node *v = kind == 0 ? fetch(a, num(i)) : kind == 1 ? fetch(a, num(-i - 1))
				: fetch(a, str(("key" + std::to_string(i)).c_str()));
			ASSERT_NE(v, nullptr);
			EXPECT_EQ(v->num, i);
		}
		free_array(a);
		auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
		std::printf("[ info ] %d keys of kind %d: %lld ms\n", N, kind, static_cast<long long>(ms.count()));
	}
}

TEST_F(Arrays, JoinedSubscripts)
{
	PUSH(num(1));
	PUSH(str("b"));
	PUSH(num(2.5));
	// Joins the top three stack entries in the order they were pushed, with SUBSEP between them,
	// and takes them off the stack.
	Node *r = concat_exp(3, true);
	EXPECT_EQ(std::string(r->stptr, r->stlength), "1\034b\0342.5");
	EXPECT_TRUE(stack_empty());
	unref(r);

	SUBSEP_node->value = str("::");
	// Without this call the next join would still use the old separator.
	set_SUBSEP();
	PUSH(num(1));
	PUSH(num(2));
	r = concat_exp(2, true);
	EXPECT_EQ(std::string(r->stptr, r->stlength), "1::2");
	unref(r);
	PUSH(str("ab"));
	PUSH(str("cd"));
	// With false as second argument no separator is put in: plain concatenation.
	r = concat_exp(2, false);
	EXPECT_EQ(std::string(r->stptr, r->stlength), "abcd");
	unref(r);
	unref(SUBSEP_node->value);
	// The SUBSEP node is shared by the whole process and SetUp does not reset it, so the usual
	// value is put back here.
	SUBSEP_node->value = make_string("\034", 1);
	set_SUBSEP();
}

TEST_F(Arrays, DeleteStatement)
{
	Node *a = named_array("a");
	Node *sub = subarray(a, "x");
	store(sub, str("y"), num(1));
	store(sub, str("z"), num(2));
	store(a, str("w"), num(3));

	/* delete a["x"]["y"] */
	PUSH(str("x"));
	PUSH(str("y"));
	do_delete(a, 2);
	// do_delete leaves the stack pointer where it was, so its caller drops the subscripts, here
	// and after the calls below.
	stack_ptr -= 2;
	EXPECT_EQ(assoc_length(sub), 1u);

	/* a missing index under lint */
	do_flags = MODE_LINT;
	testing::internal::CaptureStderr();
	PUSH(str("nope"));
	do_delete(a, 1);
	stack_ptr -= 1;
	std::string err = testing::internal::GetCapturedStderr();
	// The missing index is only a warning: the call returns and the array stays as it was.
	EXPECT_EQ(err, "vesk: warning: delete: index `nope' not in array `a'\n");
	do_flags = 0;

	/* delete a["x"]: the subarray goes */
	PUSH(str("x"));
	do_delete(a, 1);
	stack_ptr -= 1;
	// Only "w" is left.
	EXPECT_EQ(assoc_length(a), 1u);
	EXPECT_EQ(fetch(a, str("x")), nullptr);

	/* delete a */
	do_delete(a, 0);
	EXPECT_EQ(assoc_length(a), 0u);
	EXPECT_TRUE(stack_empty());
	free_array(a);
}

TEST_F(Arrays, DeleteLoop)
{
	Node *a = named_array("a");
	for (int i = 1; i <= 5; i++)
		store(a, num(i), num(i));
	// k stands for the loop variable and holds a reference of its own, which do_delete_loop may
	// replace and the test releases at the end.
	Node *k = dupnode(Nnull_string);
	do_delete_loop(a, &k);
	EXPECT_EQ(assoc_length(a), 0u);
	// The variable receives one of the deleted indices. Which one is unspecified, so only the
	// range 1 to 5 is checked.
	EXPECT_GE(k->num, 1);
	EXPECT_LE(k->num, 5);
	Node *before = k;
	do_delete_loop(a, &k);	/* empty: unchanged */
	EXPECT_EQ(k, before);
	unref(k);
	free_array(a);
}

TEST_F(Arrays, DeletedSubarrayParametersBecomeLocal)
{
	/* g(a["x"]) calls f(a["x"], b): both frames hold references */
	Node *a = named_array("a");
	Node *sub = subarray(a, "x");
	store(sub, num(1), num(1));
	Node *b = named_array("b");
	store(b, num(1), num(1));

	// Builds an array parameter: original is the array finally meant, and prev_ref is what the
	// caller passed, either another reference or the array itself. The name is a literal and must
	// not be freed.
	auto make_ref = [](const char *name, Node *orig, Node *prev) {
		Node *r = make_node(Node_array_ref);
		r->vname = const_cast<char *>(name);
		r->original = orig;
		r->prev_ref = prev;
		return r;
	};
	auto make_func = [](long nparams) {
		Node *f = make_node(Node_func);
		f->param_cnt = nparams;
		return f;
	};

	// The chain is q, then p, then a["x"], while r leads to the unrelated array b.
	Node *g_param = make_ref("p", sub, sub);
	Node *f_param1 = make_ref("q", sub, g_param);
	Node *f_param2 = make_ref("r", b, b);

	Node *outer = make_node(Node_frame);
	outer->callee = make_func(1);
	outer->stack = static_cast<Node **>(std::calloc(1, sizeof(Node *)));
	outer->stack[0] = g_param;
	PUSH(main_frame);
	// Each caller's frame is pushed and its depth kept in the callee's frame. That is how the
	// frames can be followed from frame_ptr back to outer, whose parameter has to change as well.
	outer->caller_depth = stack_ptr - stack_bottom;
	PUSH(outer);
	Node *inner = make_node(Node_frame);
	inner->callee = make_func(2);
	inner->stack = static_cast<Node **>(std::calloc(2, sizeof(Node *)));
	inner->stack[0] = f_param1;
	inner->stack[1] = f_param2;
	inner->caller_depth = stack_ptr - stack_bottom;
	frame_ptr = inner;

	// Follows prev_ref step by step and ends with the full name of the real array.
	EXPECT_STREQ(array_vname(f_param1), "q (from p, from a[\"x\"])");

	PUSH(str("x"));
	do_delete(a, 1);
	stack_ptr -= 1;
	// The array behind p and q is gone, so both references must become empty arrays of their own,
	// in the inner frame and in its caller, or they would point at released memory.
	EXPECT_EQ(g_param->type, Node_var_array);
	EXPECT_EQ(f_param1->type, Node_var_array);
	EXPECT_EQ(assoc_length(g_param), 0u);
	EXPECT_EQ(f_param2->type, Node_array_ref);	/* bound to another array */

	/* deleting the whole array: a parameter bound to it sees it emptied */
	Node *h_param = make_ref("s", b, b);
	// Swaps in a parameter bound to b. Deleting all of b empties it but keeps its node, so the
	// reference stays valid and must remain a reference.
	inner->stack[0] = h_param;
	do_delete(b, 0);
	EXPECT_EQ(h_param->type, Node_array_ref);
	EXPECT_EQ(assoc_length(b), 0u);

	// Drops the two pushed frames before the main frame becomes current again.
	stack_ptr -= 2;
	frame_ptr = main_frame;
	free_array(a);
	free_array(b);
}

// A variable that has no type yet is turned into an empty array in place, so the same pointer
// comes back.
TEST_F(Arrays, ForceArray)
{
	Node v;
	std::memset(&v, 0, sizeof(v));
	v.type = Node_var_new;
	v.vname = const_cast<char *>("u");
	EXPECT_EQ(force_array(&v, true), &v);
	EXPECT_EQ(v.type, Node_var_array);
	EXPECT_EQ(v.array_func, &null_array_func);

	Node *scalar = num(1);
	// With false as second argument a scalar is handed back unchanged; with true it is fatal, as
	// ScalarAsArrayIsFatal shows.
	EXPECT_EQ(force_array(scalar, false), scalar);
	unref(scalar);
}

// A fatal error ends the process with status 2, so each case runs in a child. The expected
// messages are regular expressions, hence the escaped brackets in the last one.
TEST(ArraysDeathTest, ScalarAsArrayIsFatal)
{
	setup_arrays();
	// A plain number has no name to report, so the general message appears; the named variable and
	// the element below are named in theirs.
	EXPECT_EXIT({
		Node *s = make_number(1);
		force_array(s, true);
	}, ::testing::ExitedWithCode(2), "fatal: attempt to use a scalar value as array");
	EXPECT_EXIT({
		Node v;
		std::memset(&v, 0, sizeof(v));
		v.type = Node_var;
		v.vname = const_cast<char *>("x");
		v.value = Nnull_string;
		force_array(&v, true);
	}, ::testing::ExitedWithCode(2), "fatal: attempt to use scalar `x' as an array");
	EXPECT_EXIT({
		Node *a = named_array("a");
		store(a, str("i"), num(1));
		PUSH(str("i"));
		PUSH(str("j"));
		do_delete(a, 2);
	}, ::testing::ExitedWithCode(2), "fatal: attempt to use scalar `a\\[\"i\"\\]' as an array");
}

// SYMTAB and FUNCTAB must survive each way of emptying an array tried here: delete of the whole,
// the delete loop, asort in place and a direct assoc_clear. Each ends with its own message.
TEST(ArraysDeathTest, SymbolTablesRefuseDestruction)
{
	setup_arrays();
	EXPECT_EXIT(do_delete(symbol_table, 0), ::testing::ExitedWithCode(2),
		    "fatal: `delete' is not allowed with SYMTAB");
	EXPECT_EXIT({
		Node *k = dupnode(Nnull_string);
		do_delete_loop(func_table, &k);
	}, ::testing::ExitedWithCode(2), "fatal: `delete' is not allowed with FUNCTAB");
	EXPECT_EXIT({
		PUSH(symbol_table);
		do_asort(1);
	}, ::testing::ExitedWithCode(2), "fatal: `asort' is not allowed with SYMTAB");
	/* clearing through any other door (split, match) */
	EXPECT_EXIT({
		install_symbol(estrdup("v", 1), Node_var);
		assoc_clear(symbol_table);
	}, ::testing::ExitedWithCode(2), "fatal: clearing is not allowed with SYMTAB");
}

/* ------------------------------------------------------------------ */
/* asort and asorti                                                    */

TEST_F(Arrays, AsortByValueType)
{
	Node *a = named_array("a");
	store(a, str("p"), num(10));
	store(a, str("q"), str("abc"));
	store(a, str("r"), num(2));
	Node *sub = subarray(a, "s");
	store(sub, num(1), num(5));

	PUSH(a);
	// With one argument the source is also the destination. The default order puts numbers first,
	// then strings, then subarrays: 2, 10, "abc" and the subarray, with the count 4 as result.
	Node *r = do_asort(1);
	EXPECT_EQ(r->num, 4);
	unref(r);
	// The old text keys are replaced by 1 to 4, so the array has changed from the string type to
	// cint.
	EXPECT_EQ(a->array_func, &cint_array_func);
	EXPECT_EQ(fetch(a, num(1))->num, 2);
	EXPECT_EQ(fetch(a, num(2))->num, 10);
	EXPECT_EQ(text(fetch(a, num(3))), "abc");
	Node *s4 = fetch(a, num(4));
	ASSERT_EQ(s4->type, Node_var_array);
	// The moved subarray is renamed after its new index, so that messages about it name the right
	// element.
	EXPECT_STREQ(s4->vname, "4");
	EXPECT_EQ(s4->parent, a);
	EXPECT_EQ(fetch(s4, num(1))->num, 5);
	EXPECT_TRUE(stack_empty());
	free_array(a);
}

TEST_F(Arrays, AsortiIntoDestination)
{
	Node *a = named_array("a");
	store(a, num(9), num(1));
	store(a, num(10), num(2));
	store(a, str("x"), num(3));
	Node *b = named_array("b");
	store(b, str("old"), num(0));

	PUSH(a);
	PUSH(b);
	// asorti sorts the indices and stores them as values. They compare as strings, so "10" comes
	// before "9".
	Node *r = do_asorti(2);
	EXPECT_EQ(r->num, 3);
	unref(r);
	EXPECT_EQ(assoc_length(a), 3u);
	EXPECT_EQ(assoc_length(b), 3u);
	EXPECT_EQ(text(fetch(b, num(1))), "10");
	EXPECT_EQ(text(fetch(b, num(2))), "9");
	EXPECT_EQ(text(fetch(b, num(3))), "x");
	// The destination is emptied before it is filled, while the source keeps its elements.
	EXPECT_EQ(fetch(b, str("old")), nullptr);
	free_array(a);
	free_array(b);
}

TEST_F(Arrays, AsortOrdersAndEdgeCases)
{
	Node *a = named_array("a");
	store(a, str("p"), num(1));
	store(a, str("q"), num(3));
	Node *sub = subarray(a, "s");
	store(sub, num(1), num(1));
	Node *b = named_array("b");

	PUSH(a);
	PUSH(b);
	// The stack holds source, destination and order name, in that order.
	PUSH(str("@val_num_desc"));
	Node *r = do_asort(3);
	unref(r);
	// Subarrays sort after all scalars, so in descending order the subarray comes first. It is a
	// copy whose parent is b, and a still has its three elements.
	EXPECT_EQ(fetch(b, num(1))->type, Node_var_array);
	EXPECT_EQ(fetch(b, num(1))->parent, b);
	EXPECT_EQ(fetch(b, num(2))->num, 3);
	EXPECT_EQ(fetch(b, num(3))->num, 1);
	EXPECT_EQ(assoc_length(a), 3u);

	/* an empty source gives 0 and clears the destination */
	Node *e = named_array("e");
	PUSH(e);
	PUSH(b);
	r = do_asort(2);
	EXPECT_EQ(r->num, 0);
	unref(r);
	EXPECT_EQ(assoc_length(b), 0u);

	/* asort(a, a) sorts in place */
	PUSH(a);
	PUSH(a);
	// Source and destination are the same array here, so clearing the destination too early would
	// lose the data.
	r = do_asort(2);
	EXPECT_EQ(r->num, 3);
	unref(r);
	EXPECT_EQ(fetch(a, num(1))->num, 1);
	EXPECT_EQ(fetch(a, num(3))->type, Node_var_array);
	EXPECT_TRUE(stack_empty());
	free_array(a);
	free_array(b);
	free_array(e);
}

// Neither array may lie inside the other. Filling the destination empties it first, which could
// destroy the source, so do_asort and do_asorti stop with a fatal error instead.
TEST(ArraysDeathTest, AsortSubarrayArguments)
{
	setup_arrays();
	EXPECT_EXIT({
		Node *a = named_array("a");
		Node *sub = subarray(a, "1");
		PUSH(a);
		PUSH(sub);
		do_asort(2);
	}, ::testing::ExitedWithCode(2), "fatal: asort: cannot use a subarray of first arg for second arg");
	EXPECT_EXIT({
		Node *a = named_array("a");
		Node *sub = subarray(a, "1");
		PUSH(sub);
		PUSH(a);
		do_asorti(2);
	}, ::testing::ExitedWithCode(2), "fatal: asorti: cannot use a subarray of second arg for first arg");
	EXPECT_EXIT({
		PUSH(make_number(1));
		do_asort(1);
	}, ::testing::ExitedWithCode(2), "fatal: asort: first argument not an array");
	// An order without a leading '@' is taken as the name of a comparison function. "no such"
	// cannot be a name because of the space, while "nosuchfunc" could be one but is not defined.
	EXPECT_EXIT({
		Node *a = named_array("a");
		store(a, num(1), num(1));
		assoc_list(a, "no such", LIST_FOR_IN);
	}, ::testing::ExitedWithCode(2), "fatal: `no such' is invalid as a function name");
	EXPECT_EXIT({
		Node *a = named_array("a");
		store(a, num(1), num(1));
		assoc_list(a, "nosuchfunc", LIST_FOR_IN);
	}, ::testing::ExitedWithCode(2), "fatal: sort comparison function `nosuchfunc' is not defined");
}

TEST_F(Arrays, TiesKeepListingOrder)
{
	/* numeric index order: "a" and "b" are both 0, broken by string */
	Node *a = named_array("a");
	store(a, str("b"), num(1));
	store(a, str("a"), num(1));
	store(a, str("5"), num(1));
	EXPECT_EQ(walk(a, "@ind_num_asc"), (std::vector<std::string>{ "a", "b", "5" }));
	// The tie between "a" and "b" is reversed along with the rest, which keeps descending the
	// exact mirror of ascending.
	EXPECT_EQ(walk(a, "@ind_num_desc"), (std::vector<std::string>{ "5", "b", "a" }));

	/* equal values: the order of the listing stands */
	std::vector<std::string> plain = walk(a, "@unsorted");
	// Value ties are not broken by index, in contrast to the index orders above: all three values
	// are 1, so the sort must leave the listing as it found it.
	EXPECT_EQ(walk(a, "@val_str_asc"), plain);
	EXPECT_EQ(walk(a, "@val_num_asc"), plain);
	EXPECT_EQ(walk(a, "@val_type_asc"), plain);
	free_array(a);

	/* IGNORECASE folds but never reports differing strings equal */
	Node *c = named_array("c");
	store(c, str("B"), num(1));
	store(c, str("a"), num(1));
	store(c, str("A"), num(1));
	IGNORECASE = true;
	// Folded, "A" and "a" are equal and come before "B"; the tie is then settled by byte value, 65
	// before 97.
	EXPECT_EQ(walk(c, "@ind_str_asc"), (std::vector<std::string>{ "A", "a", "B" }));
	IGNORECASE = false;
	// Without folding the byte values 65, 66 and 97 decide.
	EXPECT_EQ(walk(c, "@ind_str_asc"), (std::vector<std::string>{ "A", "B", "a" }));
	free_array(c);
}

TEST_F(Arrays, CompareStrings)
{
	Node *e = str("");
	Node *a = str("a");
	Node *ab = str("ab");
	Node *b = str("b");
	EXPECT_EQ(cmp_strings(e, e), 0);
	EXPECT_LT(cmp_strings(e, a), 0);
	EXPECT_GT(cmp_strings(a, e), 0);
	// A prefix sorts before the longer string, but length counts only when the common part is
	// equal: "b" is still greater than "ab".
	EXPECT_LT(cmp_strings(a, ab), 0);
	EXPECT_GT(cmp_strings(b, ab), 0);
	EXPECT_EQ(cmp_strings(ab, ab), 0);
	for (Node *n : { e, a, ab, b })
		unref(n);
}

TEST_F(Arrays, DumpShowsStructure)
{
	Node *a = named_array("arr");
	for (int i = 1; i <= 3; i++)
		store(a, num(i), num(i * 10));
	store(a, str("s"), str("v"));
	char *buf = nullptr;
	size_t len = 0;
	// The dump writes to output_fp, so it is pointed at a memory stream and put back afterwards.
	FILE *mem = open_memstream(&buf, &len);
	FILE *save = output_fp;
	output_fp = mem;
	Node desc;
	std::memset(&desc, 0, sizeof(desc));
	desc.type = Node_dump_array;
	// A depth of 1 asks for the elements as well as the table figures; level 0 starts without
	// indentation.
	desc.depth = 1;
	desc.level = 0;
	assoc_dump(a, &desc);
	Node *e = named_array("empty");
	assoc_dump(e, &desc);
	// The stream has to be closed before buf and len are read, since only a flush or close brings
	// them up to date. The buffer then belongs to the test and is freed below.
	std::fclose(mem);
	output_fp = save;
	std::string out(buf, len);
	std::free(buf);
	EXPECT_NE(out.find("array `arr'\n    array_func: cint_array_func\n"), std::string::npos);
	// Four elements in all: 1 to 3 in the cint table and "s" in the overflow, whose own section
	// further down carries the XARRAY flag.
	EXPECT_NE(out.find("    table_size: 4 (total), 3 (cint), 1 (int + str)\n"), std::string::npos);
	EXPECT_NE(out.find("    NHAT: 10\n    THRESHOLD: 2048\n"), std::string::npos);
	EXPECT_NE(out.find("    I: [arr:<2>]\n    V: [scalar: <20>:MALLOC|NUMCUR|NUMBER:1]\n"), std::string::npos);
	EXPECT_NE(out.find("    array_func: str_array_func\n    flags: XARRAY\n"), std::string::npos);
	EXPECT_NE(out.find("array `empty' is empty\n"), std::string::npos);
	free_array(a);
	free_array(e);
}

} // namespace
