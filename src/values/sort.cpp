// Sorted listing of arrays (for-in orders, PROCINFO["sorted_in"]),
// asort and asorti.
#include "awk.h"
#include "values/array.h"
#include "regex/regex.h"	/* raw_byte_wide */
#include "values/values.h"

#include <cctype>

namespace vesk {

using SortCmp = int (*)(Node *const *a, Node *const *b);

// Compares two texts character by character, ignoring case, in a multibyte locale. Both are
// limited to n bytes, and each keeps its own offset and conversion state because matching
// characters may differ in byte length. Returns 0 as soon as either side is used up, so the caller
// has to settle ties.
int strncasecmpmbs(const unsigned char *s1, const unsigned char *s2, size_t n)
{
	size_t i1 = 0, i2 = 0;
	mbstate_t mbs1, mbs2;
	std::memset(&mbs1, 0, sizeof(mbs1));
	std::memset(&mbs2, 0, sizeof(mbs2));
	while (i1 < n && i2 < n) {
		wchar_t wc1, wc2;
		size_t mbclen1, mbclen2;
		// Bytes that are whole characters by themselves come from the cache, which spares the
		// mbrtowc call.
		if (btowc_cache[s1[i1]] != WEOF) {
			mbclen1 = 1;
			wc1 = (wchar_t) btowc_cache[s1[i1]];
		} else {
			mbclen1 = std::mbrtowc(&wc1, (const char *) s1 + i1, n - i1, &mbs1);
			// An invalid or cut-off sequence counts as a single byte, so the loop always advances.
			// The conversion state is cleared because a failed call may leave it unusable for the
			// next character.
			if (mbclen1 == (size_t) -1 || mbclen1 == (size_t) -2 || mbclen1 == 0) {
				mbclen1 = 1;
				wc1 = (wchar_t) raw_byte_wide(s1[i1]);
				std::memset(&mbs1, 0, sizeof(mbs1));
			}
		}
		if (btowc_cache[s2[i2]] != WEOF) {
			mbclen2 = 1;
			wc2 = (wchar_t) btowc_cache[s2[i2]];
		} else {
			mbclen2 = std::mbrtowc(&wc2, (const char *) s2 + i2, n - i2, &mbs2);
			if (mbclen2 == (size_t) -1 || mbclen2 == (size_t) -2 || mbclen2 == 0) {
				mbclen2 = 1;
				wc2 = (wchar_t) raw_byte_wide(s2[i2]);
				std::memset(&mbs2, 0, sizeof(mbs2));
			}
		}
		int d = (int) towlower((wint_t) wc1) - (int) towlower((wint_t) wc2);
		if (d != 0)
			return d;
		i1 += mbclen1;
		i2 += mbclen2;
	}
	return 0;
}

// Orders by content first and by length last: "ab" comes before "abc". An empty string precedes
// any other and never reaches memcmp.
int cmp_strings(const Node *t1, const Node *t2)
{
	const char *s1 = t1->stptr;
	size_t len1 = t1->stlength;
	const char *s2 = t2->stptr;
	size_t len2 = t2->stlength;

	if (len1 == 0)
		return len2 == 0 ? 0 : -1;
	if (len2 == 0)
		return 1;

	size_t lmin = len1 < len2 ? len1 : len2;
	if (IGNORECASE) {
		int ret;
		if (vesk_mb_cur_max > 1) {
			ret = strncasecmpmbs(reinterpret_cast<const unsigned char *>(s1),
					     reinterpret_cast<const unsigned char *>(s2), lmin);
		} else {
			ret = 0;
			for (size_t i = 0; i < lmin; i++) {
				// Folded bytes compare as signed values here, so 0351 becomes -23 and sorts before
				// "a" (97); the memcmp below compares unsigned bytes.
				int c1 = static_cast<signed char>(casetable[static_cast<unsigned char>(s1[i])]);
				int c2 = static_cast<signed char>(casetable[static_cast<unsigned char>(s2[i])]);
				if (c1 != c2) {
					ret = c1 - c2;
					break;
				}
			}
		}
		if (ret != 0)
			return ret;
	}
	// Also reached when the texts match apart from case, so that "A" and "a" still get a fixed
	// order instead of comparing equal.
	int ret = std::memcmp(s1, s2, lmin);
	if (ret != 0 || len1 == len2)
		return ret;
	return len1 < len2 ? -1 : 1;
}

/* ------------------------------------------------------------------ */
/* Comparators: each gets the addresses of two list records            */

static int sort_up_index_string(Node *const *a, Node *const *b)
{
	return cmp_strings(a[0], b[0]);
}

static int sort_down_index_string(Node *const *a, Node *const *b)
{
	return -sort_up_index_string(a, b);
}

// Indexes that are numerically equal, such as "1" and "01", fall back to string order.
static int sort_up_index_number(Node *const *a, Node *const *b)
{
	int ret = cmp_numbers(a[0], b[0]);
	if (ret == 0)
		ret = cmp_strings(force_string(a[0]), force_string(b[0]));
	return ret;
}

static int sort_down_index_number(Node *const *a, Node *const *b)
{
	return -sort_up_index_number(a, b);
}

static int sort_up_value_string(Node *const *a, Node *const *b)
{
	// Record slot 0 is the index and slot 1 the value, so value comparators need two-pointer
	// records.
	Node *t1 = a[1];
	Node *t2 = b[1];
	if (t1->type == Node_var_array)
		return t2->type == Node_var_array ? 0 : 1;	/* arrays after scalars */
	if (t2->type == Node_var_array)
		return -1;
	return cmp_strings(force_string(t1), force_string(t2));
}

static int sort_down_value_string(Node *const *a, Node *const *b)
{
	return -sort_up_value_string(a, b);
}

static int sort_up_value_number(Node *const *a, Node *const *b)
{
	Node *t1 = a[1];
	Node *t2 = b[1];
	if (t1->type == Node_var_array)
		return t2->type == Node_var_array ? 0 : 1;
	if (t2->type == Node_var_array)
		return -1;
	int ret = cmp_numbers(force_number(t1), force_number(t2));
	if (ret == 0)
		ret = cmp_strings(force_string(t1), force_string(t2));
	return ret;
}

static int sort_down_value_number(Node *const *a, Node *const *b)
{
	return -sort_up_value_number(a, b);
}

// Orders numbers before strings and strings before arrays. Two arrays compare equal, so they keep
// their listing order.
static int sort_up_value_type(Node *const *a, Node *const *b)
{
	Node *n1 = a[1];
	Node *n2 = b[1];
	if (n1->type == Node_var_array)
		return n2->type == Node_var_array ? 0 : 1;
	if (n2->type == Node_var_array)
		return -1;

	// Settle undecided values first: the tests below look at NUMBER and STRING, which don't yet
	// give the final type of a MAYBE_NUM value.
	if ((n1->flags & MAYBE_NUM) != 0)
		(void) force_number(n1);
	if ((n2->flags & MAYBE_NUM) != 0)
		(void) force_number(n2);
	if ((n1->flags & INTIND) != 0)
		n1 = force_string(n1);
	if ((n2->flags & INTIND) != 0)
		n2 = force_string(n2);

	if ((n1->flags & NUMBER) != 0 && (n2->flags & NUMBER) != 0)
		return cmp_numbers(n1, n2);
	if ((n1->flags & NUMBER) != 0 && (n2->flags & STRING) != 0)
		return -1;
	if ((n1->flags & STRING) != 0 && (n2->flags & NUMBER) != 0)
		return 1;
	return cmp_strings(force_string(n1), force_string(n2));
}

static int sort_down_value_type(Node *const *a, Node *const *b)
{
	return -sort_up_value_type(a, b);
}

static int sort_user_func(Node *const *a, Node *const *b)
{
	/* code: the marker pushed by assoc_list */
	double d = sort_compare_hook(TOP()->code, a, b);
	// Only the sign of the result counts. Converting to int would turn 0.5 into 0 and report the
	// records as equal.
	if (d < 0)
		return -1;
	if (d > 0)
		return 1;
	return 0;
}

struct SortOrderEntry {
	const char *name;
	SortCmp comp_func;
	uint32_t kind;
};

// assoc_list_held searches this table by exact name. The kind bits tell it what to ask the array
// for, and a null comparator means that the list is not sorted. A name not found here is taken as
// that of a user function.
static const SortOrderEntry sort_funcs[] = {
	{ "@ind_str_asc", sort_up_index_string, LIST_INDEX | INDEX_STR | ORDER_ASC },
	{ "@ind_num_asc", sort_up_index_number, LIST_INDEX | INDEX_NUM | ORDER_ASC },
	{ "@val_str_asc", sort_up_value_string, LIST_VALUE | VALUE_STR | ORDER_ASC },
	{ "@val_num_asc", sort_up_value_number, LIST_VALUE | VALUE_NUM | ORDER_ASC },
	{ "@ind_str_desc", sort_down_index_string, LIST_INDEX | INDEX_STR | ORDER_DESC },
	{ "@ind_num_desc", sort_down_index_number, LIST_INDEX | INDEX_NUM | ORDER_DESC },
	{ "@val_str_desc", sort_down_value_string, LIST_VALUE | VALUE_STR | ORDER_DESC },
	{ "@val_num_desc", sort_down_value_number, LIST_VALUE | VALUE_NUM | ORDER_DESC },
	{ "@val_type_asc", sort_up_value_type, LIST_VALUE | ORDER_ASC },
	{ "@val_type_desc", sort_down_value_type, LIST_VALUE | ORDER_DESC },
	{ "@unsorted", nullptr, LIST_INDEX },
};

/* ------------------------------------------------------------------ */
/* A stable merge sort over records of elem_size pointers: elements that
 * compare equal keep their listing order on every platform.            */

static void merge_sort(Node **list, Node **tmp, size_t n, size_t elem_size, SortCmp cmp)
{
	if (n < 2)
		return;
	if (n <= 8) {
		/* insertion sort: stable */
		for (size_t i = 1; i < n; i++) {
			// Room for the widest record, so elem_size may be 1 or 2.
			Node *rec[2];
			std::memcpy(rec, list + i * elem_size, elem_size * sizeof(Node *));
			size_t j = i;
			while (j > 0 && cmp(list + (j - 1) * elem_size, rec) > 0) {
				std::memcpy(list + j * elem_size, list + (j - 1) * elem_size, elem_size * sizeof(Node *));
				j--;
			}
			std::memcpy(list + j * elem_size, rec, elem_size * sizeof(Node *));
		}
		return;
	}
	size_t half = n / 2;
	merge_sort(list, tmp, half, elem_size, cmp);
	merge_sort(list + half * elem_size, tmp, n - half, elem_size, cmp);
	// Both halves are sorted, so if the last record on the left is not above the first on the
	// right, there is nothing to merge.
	if (cmp(list + (half - 1) * elem_size, list + half * elem_size) <= 0)
		return;		/* already in order */
	// Only the left half is moved aside. For n = 9 that is 4 records, and the merge then writes
	// from the front of list without overtaking the unread right half.
	std::memcpy(tmp, list, half * elem_size * sizeof(Node *));
	size_t i = 0, j = half, k = 0;
	while (i < half && j < n) {
		// The right record goes first only when strictly smaller; on a tie the left one does,
		// which keeps the sort stable.
		if (cmp(list + j * elem_size, tmp + i * elem_size) < 0) {
			std::memcpy(list + k * elem_size, list + j * elem_size, elem_size * sizeof(Node *));
			j++;
		} else {
			std::memcpy(list + k * elem_size, tmp + i * elem_size, elem_size * sizeof(Node *));
			i++;
		}
		k++;
	}
	// Records left over from the right half are already in their final place; only those from the
	// left need copying.
	if (i < half)
		std::memcpy(list + k * elem_size, tmp + i * elem_size, (half - i) * elem_size * sizeof(Node *));
}

static void sort_list(Node **list, size_t n, size_t elem_size, SortCmp cmp)
{
	// One scratch area serves the whole recursion: n / 2 + 1 records cover the largest left half,
	// and each merge is done with it before the next begins.
	Node **tmp = static_cast<Node **>(emalloc((n / 2 + 1) * elem_size * sizeof(Node *), "assoc_list", "list"));
	merge_sort(list, tmp, n, elem_size, cmp);
	std::free(tmp);
}

/* Values of SYMTAB and FUNCTAB are symbol records: listings that look at
 * values see the variables' values instead, as reading SYMTAB[name] does. */
static void symbol_values(Node **list, size_t n, uint32_t assoc_kind)
{
	for (size_t i = 0; i < n; i++) {
		Node *r = list[2 * i + 1];
		switch (r->type) {
		case Node_var:
			r = r->value;
			break;
		case Node_val:
		case Node_var_array:
			break;
		default:
			r = Nnull_string;
			break;
		}
		// Conversion waits until here, when the slot holds the variable's value and no longer its
		// symbol record.
		list[2 * i + 1] = list_value(r, assoc_kind);
	}
}

/* What a list sorted by a user comparison function keeps alive until its
 * caller is done with the values: the comparison may change the array. */
struct ListHold {
	bool values;		/* the scalar values carry a reference of their own */
	SubarrayHold *arrays;
	size_t count;		/* the elements listed, whatever the array has now */
};

static void drop_held(Node **list, ListHold *held)
{
	if (held->values) {
		// Uses the same test as the loop in assoc_list_held that took the references, and the
		// count saved at listing time, since the array may have changed size since. Clearing
		// values afterwards makes a second call harmless to the counts.
		for (size_t i = 0; i < held->count; i++) {
			Node *v = list[2 * i + 1];
			if (v->type == Node_val && (v->flags & MALLOC) != 0)
				unref(v);
		}
		held->values = false;
	}
	release_subarrays(held->arrays);
	held->arrays = nullptr;
}

/* the list of assoc_list, with what it holds for the caller to drop */
static Node **assoc_list_held(Node *symbol, const char *sort_str, ListPurpose assoc_kind, ListHold *held)
{
	SortCmp cmp_func = nullptr;
	uint32_t bits = 0;
	Instruction *code = nullptr;
	held->values = false;
	held->arrays = nullptr;
	held->count = 0;

	size_t qi;
	const size_t num_orders = sizeof(sort_funcs) / sizeof(sort_funcs[0]);
	for (qi = 0; qi < num_orders; qi++)
		if (std::strcmp(sort_funcs[qi].name, sort_str) == 0)
			break;

	if (qi < num_orders) {
		cmp_func = sort_funcs[qi].comp_func;
		bits = sort_funcs[qi].kind;
		// Only cint arrays are asked to list in order; for the others the order bits are removed,
		// so their lists go through the comparator.
		if (symbol->array_func != &cint_array_func)
			bits &= ~(ORDER_ASC | ORDER_DESC);
		// asort and asorti step through index and value pairs, whatever the order. A for-in
		// listing needs pairs only if the order looks at values.
		if (assoc_kind != LIST_FOR_IN || (bits & LIST_VALUE) != 0)
			bits |= LIST_INDEX | LIST_VALUE;
	} else {
		bool valid = *sort_str != '\0';
		for (const char *p = sort_str; valid && *p != '\0'; p++)
			if (std::isspace(static_cast<unsigned char>(*p)))
				valid = false;
		if (!valid)
			fatal(_("`%s' is invalid as a function name"), sort_str);
		Node *f = lookup(sort_str);
		if (f == nullptr || f->type != Node_func)
			fatal(_("sort comparison function `%s' is not defined"), sort_str);
		cmp_func = sort_user_func;
		bits = LIST_INDEX | LIST_VALUE;

		// Builds a small program, a call with four arguments followed by a stop, and pushes it as
		// the marker that sort_user_func finds on top of the stack during each comparison.
		code = bcalloc(Op_func_call, 2, 0);
		func_body(code) = f;
		func_name(code) = nullptr;
		arg_count(code + 1) = 4;
		code->next = bcalloc(Op_stop, 1, 0);
		PUSH_CODE(code);
	}

	bool symvals = is_symbol_table(symbol) && (bits & LIST_VALUE) != 0
		       && (cmp_func != nullptr || assoc_kind == LIST_FOR_ASORT);
	Node akind;
	std::memset(&akind, 0, sizeof(akind));
	// For symbol tables the value kind is held back from the array, whose values are still symbol
	// records at this point; symbol_values applies it after the replacement.
	akind.flags = symvals ? bits & ~(VALUE_NUM | VALUE_STR) : bits;
	Node **list = symbol->array_func->op_list(symbol, &akind);
	// op_list may change the flags: order bits still set afterwards mean that the list is already
	// in order.
	uint32_t got = akind.flags;

	if (list == nullptr) {
		if (code != nullptr) {
			(void) POP_CODE();
			bcfree(code->next);
			bcfree(code);
		}
		return nullptr;
	}
	// Taken before any comparison runs, because a user function may add or delete elements while
	// the list keeps its size.
	size_t num_elems = assoc_length(symbol);
	held->count = num_elems;
	size_t elem_size = (bits & (LIST_INDEX | LIST_VALUE)) == (LIST_INDEX | LIST_VALUE) ? 2 : 1;
	if (symvals)
		symbol_values(list, num_elems, bits);
	if (cmp_func == nullptr)
		return list;
	if ((got & (ORDER_ASC | ORDER_DESC)) != 0)
		return list;	/* listed in order already */

	if (code != nullptr) {
		/* the comparison function may change the array: keep the values alive */
		for (size_t i = 0; i < num_elems; i++) {
			Node *v = list[2 * i + 1];
			if (v->type == Node_val && (v->flags & MALLOC) != 0)
				v->refcount++;
		}
		held->values = true;
		held->arrays = hold_subarrays(list, num_elems);
	}
	sort_list(list, num_elems, elem_size, cmp_func);
	if (code != nullptr) {
		(void) POP_CODE();
		bcfree(code->next);
		bcfree(code);
	}

	if (assoc_kind == LIST_FOR_IN && elem_size == 2) {
		// The references have to go before the values are overwritten below. For-in wants indexes
		// only, so three records i0 v0 i1 v1 i2 v2 become i0 i1 i2.
		drop_held(list, held);
		for (size_t i = 1; i < num_elems; i++)
			list[i] = list[2 * i];
		list = static_cast<Node **>(erealloc(list, num_elems * sizeof(Node *), "assoc_list", "list"));
	}
	return list;
}

// Gives up the held values and subarrays before returning, so the list's values then depend on the
// array alone. asort_actual calls assoc_list_held directly because it still has to copy them.
Node **assoc_list(Node *symbol, const char *sort_str, ListPurpose assoc_kind)
{
	ListHold held;
	Node **list = assoc_list_held(symbol, sort_str, assoc_kind, &held);
	drop_held(list, &held);
	return list;
}

/* ------------------------------------------------------------------ */
/* asort and asorti                                                    */

static Node *asort_actual(int nargs, ListPurpose ctxt)
{
	const bool is_asort = ctxt == LIST_FOR_ASORT;
	Node *s;
	// Arguments come off the stack last to first: the order, then the destination, then the
	// source. An omitted order becomes the null string, and the default is chosen below.
	if (nargs == 3)
		s = POP_STRING();
	else
		s = dupnode(Nnull_string);
	s = force_string(s);
	const char *sort_str = s->stptr;
	if (s->stlength == 0)
		sort_str = is_asort ? "@val_type_asc" : "@ind_str_asc";

	Node *dest = nullptr;
	if (nargs >= 2) {
		dest = POP_PARAM();
		if (dest->type != Node_var_array)
			fatal(is_asort ? _("asort: second argument not an array")
				       : _("asorti: second argument not an array"));
	}
	Node *array = POP_PARAM();
	if (array->type != Node_var_array)
		fatal(is_asort ? _("asort: first argument not an array")
			       : _("asorti: first argument not an array"));

	// Walks up the parents in both directions: clearing or replacing one array would destroy the
	// other if it were nested inside it. Using the same array for both is allowed.
	if (dest != nullptr) {
		for (Node *r = dest->parent; r != nullptr; r = r->parent)
			if (r == array)
				fatal(is_asort ? _("asort: cannot use a subarray of first arg for second arg")
					       : _("asorti: cannot use a subarray of first arg for second arg"));
		for (Node *r = array->parent; r != nullptr; r = r->parent)
			if (r == dest)
				fatal(is_asort ? _("asort: cannot use a subarray of second arg for first arg")
					       : _("asorti: cannot use a subarray of second arg for first arg"));
	}
	/* the result replaces the contents of dest, or of the source without one */
	fatal_if_symbol_table(dest != nullptr ? dest : array, is_asort ? "asort" : "asorti");

	ListHold held;
	Node **list = assoc_list_held(array, sort_str, ctxt, &held);
	// sort_str may point into s, so s has to last until the listing is finished.
	DEREF(s);
	size_t num_elems = list != nullptr ? held.count : 0;

	if (num_elems == 0 || list == nullptr) {
		// An empty source still empties a separate destination, which would otherwise keep its old
		// elements.
		if (dest != nullptr && dest != array)
			assoc_clear(dest);
		std::free(list);
		return make_number(0);
	}

	Node *result;
	if (dest != nullptr && dest != array) {
		assoc_clear(dest);
		result = dest;
	} else {
		// Sorting in place builds a separate array first, because the listed values still belong
		// to the source and must not be cleared before they are copied.
		result = make_array();
		result->vname = array->vname;
		result->parent = array->parent;
	}
	// Copied subarrays name as parent the node that remains at the end: in place that is array,
	// since result is freed.
	Node *holder = (dest != nullptr && dest != array) ? dest : array;

	Node **ptr = list;
	for (size_t i = 1; i <= num_elems; i++, ptr += 2) {
		Node *subs = make_number(static_cast<double>(i));
		Node **lhs = assoc_lookup(result, subs);
		// The new slot already holds a value, whose reference is dropped before the slot is
		// overwritten.
		unref(*lhs);
		if (!is_asort) {
			*lhs = *ptr;	/* the list's reference moves into the array */
		} else {
			// asort discards the old index, as the elements are renumbered from 1. The value is
			// shared by reference if scalar and copied if it is an array.
			unref(*ptr);
			Node *val = ptr[1];
			if (val->type == Node_val)
				*lhs = dupnode(val);
			else {
				char buf[32];
				int len = std::snprintf(buf, sizeof(buf), "%zu", i);
				Node *arr = make_array();
				arr->vname = estrdup(buf, static_cast<size_t>(len));
				arr->parent = holder;
				*lhs = assoc_copy(val, arr);
			}
		}
		if (result->array_func->op_store != nullptr)
			(void) result->array_func->op_store(result, subs);
		unref(subs);
	}
	// Comes after the last value is copied and before the list is freed, since drop_held finds the
	// references through the list.
	drop_held(list, &held);
	std::free(list);

	if (result != dest) {
		/* the sorted copy takes the source's place, at the same node */
		assoc_clear(array);
		*array = *result;
		array_record_moved();
		// Only the node itself is released; its contents now belong to array.
		freenode(result);
	}
	return make_number(static_cast<double>(num_elems));
}

Node *do_asort(int nargs)
{
	return asort_actual(nargs, LIST_FOR_ASORT);
}

Node *do_asorti(int nargs)
{
	return asort_actual(nargs, LIST_FOR_ASORTI);
}

} // namespace vesk
