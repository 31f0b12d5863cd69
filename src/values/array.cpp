// The array framework: the type registry, the empty array that picks a
// type at its first subscript, names of arrays for messages, delete,
// subscript joining and the structure dump.
#include "awk.h"
#include "values/array.h"
#include "values/values.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <cmath>

namespace vesk {

const ArrayOps *array_types[10];
int num_array_types;
char *SUBSEP;
size_t SUBSEPlen;
unsigned long (*hash)(const char *s, size_t len, unsigned long hsize, size_t *code) = awk_hash;

const unsigned long array_sizes[NUM_ARRAY_SIZES] = {
	13, 127, 1021, 8191, 16381, 32749, 65497, 131101, 262147, 524309, 1048583, 2097169,
	4194319, 8388617, 16777259, 33554467, 67108879, 134217757, 268435459, 536870923,
	1073741827
};

const ArrayOps null_array_func = {
	nullptr,	/* op_init */
	nullptr,	/* op_type_of */
	null_length,
	null_lookup,
	null_afunc,	/* op_exists */
	null_afunc,	/* op_clear */
	null_afunc,	/* op_remove */
	null_afunc,	/* op_list */
	null_afunc,	/* op_copy */
	null_dump,
	nullptr,	/* op_store */
};

static const char indent_char[] = "    ";
static Node dump_descriptor;

bool register_array_func(const ArrayOps *ops)
{
	if (ops == nullptr || num_array_types >= 10)
		return false;
	if (ops != &str_array_func && ops->op_type_of == nullptr)
		return false;
	array_types[num_array_types++] = ops;
	if (ops->op_init != nullptr)
		(void) ops->op_init(nullptr, nullptr);
	return true;
}

void array_init()
{
	(void) register_array_func(&str_array_func);
	if (!do_mpfr()) {
		(void) register_array_func(&int_array_func);
		(void) register_array_func(&cint_array_func);
	}
}

Node *make_array()
{
	Node *array = getnode();
	std::memset(array, 0, sizeof(Node));
	array->type = Node_var_array;
	array->array_func = &null_array_func;
	return array;
}

void null_array(Node *symbol)
{
	symbol->type = Node_var_array;
	symbol->array_func = &null_array_func;
	symbol->chains = nullptr;
	symbol->array_size = symbol->table_size = 0;
	symbol->array_capacity = 0;
	/* every caller has already released any overflow; a node that was
	 * something else before must not keep a stale word here */
	symbol->overflow = nullptr;
	symbol->flags = 0;
}

Node **null_lookup(Node *symbol, Node *subs)
{
	const ArrayOps *chosen = array_types[0];
	for (int i = num_array_types - 1; i >= 1; i--) {
		if (array_types[i]->op_type_of != nullptr
		    && array_types[i]->op_type_of(symbol, subs) != nullptr) {
			chosen = array_types[i];
			break;
		}
	}
	symbol->array_func = chosen;
	return chosen->op_lookup(symbol, subs);
}

Node **null_length(Node *symbol, Node *)
{
	static Node *tmp;
	tmp = symbol;
	return &tmp;
}

Node **null_afunc(Node *, Node *)
{
	return nullptr;
}

Node **null_dump(Node *symbol, Node *)
{
	std::fprintf(output_fp, "array `%s' is empty\n", array_vname(symbol));
	return nullptr;
}

/*
 * Nested arrays are cleared and copied one level at a time, from a list of
 * work, never by recursion: nesting of any depth takes no C stack. Work
 * found while one level is done waits on the list.
 */

static Node *doomed = nullptr;	/* subarrays to free, linked through parent */
static bool freeing = false;
static SubarrayHold *holds = nullptr;	/* the innermost hold */

static HeldArray *find_held(SubarrayHold *h, const Node *a)
{
	size_t lo = 0, hi = h->count;
	while (lo < hi) {
		size_t mid = lo + (hi - lo) / 2;
		if (h->held[mid].array == a)
			return &h->held[mid];
		if (std::less<const Node *>()(h->held[mid].array, a))
			lo = mid + 1;
		else
			hi = mid;
	}
	return nullptr;
}

/* true when a hold keeps a: each hold that has it learns it was freed */
static bool mark_held_freed(const Node *a)
{
	bool held = false;
	for (SubarrayHold *h = holds; h != nullptr; h = h->outer) {
		HeldArray *e = find_held(h, a);
		if (e != nullptr) {
			e->freed = true;
			held = true;
		}
	}
	return held;
}

/*
 * A subarray may still be pointed at when its parent lets it go: from the
 * stack, as an argument of a call being built (f(a[1], g()) where g deletes
 * a), or from a parameter bound to it. Such a subarray is only emptied and
 * parked; it is freed by a later pass once nothing points at it.
 */
static Node **parked = nullptr;
static size_t parked_count = 0, parked_capacity = 0;
static const Node **refs = nullptr;
static size_t ref_count = 0, ref_capacity = 0;
static bool refs_sorted = false;
static int ref_checks = 0;

static void add_ref(const Node *n)
{
	if (ref_count == ref_capacity) {
		ref_capacity = ref_capacity == 0 ? 64 : ref_capacity * 2;
		refs = static_cast<const Node **>(erealloc(refs, ref_capacity * sizeof(Node *), "free_subarray", "refs"));
	}
	refs[ref_count++] = n;
}

/* what the stack cells and the parameters of the active calls point at;
 * the cells are compared, never followed: some are value cells */
static void collect_refs()
{
	ref_count = 0;
	if (stack_bottom != nullptr)
		for (Node **p = stack_bottom; p <= stack_ptr; p++)
			add_ref(*p);
	Node *f = frame_ptr;
	while (f != nullptr && f->type == Node_frame && f->callee != nullptr) {
		Node **sp = f->stack;
		for (long n = f->callee->param_cnt; n > 0 && sp != nullptr; n--, sp++)
			if (*sp != nullptr && (*sp)->type == Node_array_ref)
				add_ref((*sp)->original);
		long d = f->caller_depth;
		if (stack_bottom == nullptr || d < 0 || d >= stack_depth())
			break;
		f = stack_bottom[d];
	}
	refs_sorted = false;
	ref_checks = 0;
}

/* one look is a plain scan; the many of a large clearing sort first */
static bool pointed_at(const Node *a)
{
	if (!refs_sorted && ++ref_checks > 8) {
		std::sort(refs, refs + ref_count, std::less<const Node *>());
		refs_sorted = true;
	}
	if (refs_sorted)
		return std::binary_search(refs, refs + ref_count, a, std::less<const Node *>());
	for (size_t i = 0; i < ref_count; i++)
		if (refs[i] == a)
			return true;
	return false;
}

static void free_doomed()
{
	if (freeing)
		return;
	freeing = true;
	collect_refs();
	size_t kept = 0;
	for (size_t i = 0; i < parked_count; i++) {
		Node *a = parked[i];
		if (pointed_at(a)) {
			parked[kept++] = a;
		} else {
			a->parent = doomed;
			doomed = a;
		}
	}
	parked_count = kept;
	while (doomed != nullptr) {
		Node *a = doomed;
		doomed = a->parent;
		a->parent = nullptr;
		(void) a->array_func->op_clear(a, nullptr);
		if (holds != nullptr && mark_held_freed(a))
			continue;	/* emptied; its hold frees it */
		if (pointed_at(a)) {
			if (parked_count == parked_capacity) {
				parked_capacity = parked_capacity == 0 ? 16 : parked_capacity * 2;
				parked = static_cast<Node **>(
					erealloc(parked, parked_capacity * sizeof(Node *), "free_subarray", "parked"));
			}
			parked[parked_count++] = a;
			continue;
		}
		std::free(a->vname);
		freenode(a);
	}
	freeing = false;
}

void free_subarray(Node *r)
{
	r->parent = doomed;
	doomed = r;
	free_doomed();
}

SubarrayHold *hold_subarrays(Node **list, size_t n)
{
	size_t count = 0;
	for (size_t i = 0; i < n; i++)
		if (list[2 * i + 1]->type == Node_var_array)
			count++;
	if (count == 0)
		return nullptr;
	SubarrayHold *h = static_cast<SubarrayHold *>(emalloc(sizeof(SubarrayHold), "hold_subarrays", "h"));
	h->held = static_cast<HeldArray *>(emalloc(count * sizeof(HeldArray), "hold_subarrays", "held"));
	h->count = 0;
	for (size_t i = 0; i < n; i++)
		if (list[2 * i + 1]->type == Node_var_array)
			h->held[h->count++] = HeldArray{ list[2 * i + 1], false };
	std::sort(h->held, h->held + h->count, [](const HeldArray &x, const HeldArray &y) {
		return std::less<const Node *>()(x.array, y.array);
	});
	h->outer = holds;
	holds = h;
	return h;
}

void release_subarrays(SubarrayHold *hold)
{
	if (hold == nullptr)
		return;
	/* a fatal error inside a comparison skips the releases of inner holds */
	holds = hold->outer;
	for (size_t i = 0; i < hold->count; i++) {
		/* emptied again: the comparison may have stored into it since;
		 * an outer hold that has it too keeps it */
		if (hold->held[i].freed)
			free_subarray(hold->held[i].array);
	}
	std::free(hold->held);
	std::free(hold);
}

struct CopyJob {
	Node *from;
	Node *to;
};
static CopyJob *copy_jobs = nullptr;
static size_t copy_count = 0;
static size_t copy_capacity = 0;
static bool copying = false;

static void copy_level(Node *symbol, Node *newsymb)
{
	(void) newsymb->array_func->op_clear(newsymb, nullptr);
	(void) symbol->array_func->op_copy(symbol, newsymb);
	newsymb->array_func = symbol->array_func;
	newsymb->flags = symbol->flags;
}

Node *assoc_copy(Node *symbol, Node *newsymb)
{
	if (copying) {
		/* an empty array until its turn comes */
		if (copy_count == copy_capacity) {
			copy_capacity = copy_capacity == 0 ? 64 : copy_capacity * 2;
			copy_jobs = static_cast<CopyJob *>(
				erealloc(copy_jobs, copy_capacity * sizeof(CopyJob), "assoc_copy", "copy_jobs"));
		}
		copy_jobs[copy_count++] = CopyJob{ symbol, newsymb };
		return newsymb;
	}
	copying = true;
	copy_level(symbol, newsymb);
	while (copy_count > 0) {
		CopyJob job = copy_jobs[--copy_count];
		copy_level(job.from, job.to);
	}
	copying = false;
	return newsymb;
}

void assoc_dump(Node *symbol, Node *ndump)
{
	if (symbol->array_func->op_dump != nullptr)
		(void) symbol->array_func->op_dump(symbol, ndump);
}

/* ------------------------------------------------------------------ */
/* Names                                                               */

static const char *name_of(const Node *n)
{
	return n->vname != nullptr ? n->vname : "";
}

const char *make_aname(const Node *symbol)
{
	static char *aname;
	static size_t max_alen;

	if (symbol->parent == nullptr)
		return name_of(symbol);

	/* collect the chain from the outermost array inwards */
	size_t depth = 0;
	for (const Node *p = symbol; p != nullptr; p = p->parent)
		depth++;
	size_t needed = 0;
	for (const Node *p = symbol; p != nullptr; p = p->parent)
		needed += std::strlen(name_of(p)) + 4;
	if (aname == nullptr || needed + 4 > max_alen) {
		max_alen = needed + 260;
		aname = static_cast<char *>(erealloc(aname, max_alen, "make_aname", "aname"));
	}
	const Node **chain = static_cast<const Node **>(emalloc(depth * sizeof(Node *), "make_aname", "aname"));
	size_t k = depth;
	for (const Node *p = symbol; p != nullptr; p = p->parent)
		chain[--k] = p;
	size_t len = std::strlen(name_of(chain[0]));
	std::memcpy(aname, name_of(chain[0]), len);
	for (k = 1; k < depth; k++) {
		const char *s = name_of(chain[k]);
		size_t sl = std::strlen(s);
		aname[len++] = '[';
		aname[len++] = '"';
		std::memcpy(aname + len, s, sl);
		len += sl;
		aname[len++] = '"';
		aname[len++] = ']';
	}
	aname[len] = '\0';
	std::free(chain);
	return aname;
}

const char *array_vname(const Node *symbol)
{
	static char *message;
	static size_t msglen;

	if (symbol->type != Node_array_ref || symbol->original == nullptr
	    || symbol->original->type != Node_var_array) {
		if (symbol->type == Node_var_array && symbol->parent != nullptr)
			return make_aname(symbol);
		return name_of(symbol);
	}

	/* a parameter standing for a caller's array: name the whole chain */
	const Node *n = symbol;
	while (n->type == Node_array_ref && n->prev_ref != nullptr)
		n = n->prev_ref;
	if (n->type == Node_array_ref)
		n = n->original;
	const char *aname = (n->type == Node_var_array && n->parent != nullptr) ? make_aname(n) : name_of(n);
	const char *from = _("from %s");
	size_t fromlen = std::strlen(from);

	size_t len = std::strlen(name_of(symbol)) + 2 + std::strlen(aname) + fromlen + 2;
	for (const Node *r = symbol->prev_ref; r != nullptr && r->type == Node_array_ref; r = r->prev_ref)
		len += std::strlen(name_of(r)) + fromlen + 2;
	if (message == nullptr || len + 1 > msglen) {
		msglen = len + 1;
		message = static_cast<char *>(erealloc(message, msglen, "array_vname", "message"));
	}
	size_t pos = std::snprintf(message, msglen, "%s (", name_of(symbol));
	for (const Node *r = symbol->prev_ref; r != nullptr && r->type == Node_array_ref; r = r->prev_ref) {
		pos += std::snprintf(message + pos, msglen - pos, from, name_of(r));
		pos += std::snprintf(message + pos, msglen - pos, ", ");
	}
	pos += std::snprintf(message + pos, msglen - pos, from, aname);
	std::snprintf(message + pos, msglen - pos, ")");
	return message;
}

/* ------------------------------------------------------------------ */
/* Turning variables into arrays; subscripts                           */

Node *force_array(Node *symbol, bool canfatal)
{
	Node *save_symbol = symbol;
	bool isparam = false;

	if (symbol->type == Node_param_list) {
		save_symbol = symbol = frame_ptr->stack[symbol->param_index];
		isparam = true;
		if (symbol->type == Node_array_ref)
			symbol = symbol->original;
	} else if (symbol->type == Node_array_ref) {
		symbol = symbol->original;
	}

	switch (symbol->type) {
	case Node_var_new:
		null_array(symbol);
		symbol->parent = nullptr;
		break;
	case Node_var_array:
		break;
	default:
		if (!canfatal)
			break;
		if (symbol->type == Node_val)
			fatal(_("attempt to use a scalar value as array"));
		if (isparam)
			fatal(_("attempt to use scalar parameter `%s' as an array"), name_of(save_symbol));
		fatal(_("attempt to use scalar `%s' as an array"), name_of(symbol));
	}
	return symbol;
}

void set_SUBSEP()
{
	SUBSEP_node->value = force_string(SUBSEP_node->value);
	SUBSEP = SUBSEP_node->value->stptr;
	SUBSEPlen = SUBSEP_node->value->stlength;
}

Node *concat_exp(int nargs, bool do_subsep)
{
	if (nargs == 1)
		return force_string(POP_SCALAR());

	/* T[n, k]: a whole number with no text yet is written straight from
	 * its value, as its text would read */
	constexpr int DIRECT = 4;
	char nb[DIRECT][32];
	size_t nlen[DIRECT + 1] = {};
	size_t len = 0;
	for (int i = 1; i <= nargs; i++) {
		Node *r = POP();
		if (r->type == Node_var_array) {
			while (--i > 0)
				DEREF(args_array[i]);
			fatal(_("attempt to use array `%s' in a scalar context"), array_vname(r));
		}
		if (i <= DIRECT && (r->flags & (STRCUR | NUMCUR | INTIND)) == NUMCUR && format_val == r_format_val &&
		    (nlen[i] = integer_text(r->num, nb[i - 1])) > 0) {
			args_array[i] = r;
			len += nlen[i];
			continue;
		}
		nlen[i <= DIRECT ? i : 0] = 0;
		r = force_string(r);
		args_array[i] = r;
		len += r->stlength;
	}
	if (do_subsep)
		len += (nargs - 1) * SUBSEPlen;

	char *str = text_block(len + 2);
	char *s = str;
	for (int i = nargs; i >= 1; i--) {
		Node *r = args_array[i];
		if (i <= DIRECT && nlen[i] > 0) {
			copy_short(s, nb[i - 1], nlen[i]);
			s += nlen[i];
		} else {
			copy_short(s, r->stptr, r->stlength);
			s += r->stlength;
		}
		DEREF(r);
		if (do_subsep && i > 1) {
			if (SUBSEPlen == 1)
				*s++ = *SUBSEP;
			else if (SUBSEPlen > 0) {
				std::memcpy(s, SUBSEP, SUBSEPlen);
				s += SUBSEPlen;
			}
		}
	}
	*s = '\0';
	return make_str_node(str, len, ADOPT_BUFFER);
}

/* ------------------------------------------------------------------ */
/* delete                                                              */

bool is_symbol_table(const Node *array)
{
	return array != nullptr && (array == symbol_table || array == func_table);
}

void fatal_if_symbol_table(const Node *array, const char *what)
{
	if (is_symbol_table(array))
		fatal(_("`%s' is not allowed with %s"), what, array == symbol_table ? "SYMTAB" : "FUNCTAB");
}

/* the slot becomes an empty local array, keeping its name */
static void make_local_array(Node *r)
{
	null_array(r);
	r->parent = nullptr;
}

void adjust_fcall_stack(Node *symbol, int nsubs)
{
	/* Every active call, not only the innermost, may hold a parameter
	 * bound to the array being cleared. */
	Node *f = frame_ptr;
	while (f != nullptr && f->type == Node_frame && f->callee != nullptr) {
		long pcount = f->callee->param_cnt;
		Node **sp = f->stack;
		for (; pcount > 0 && sp != nullptr; pcount--, sp++) {
			Node *r = *sp;
			if (r == nullptr || r->type != Node_array_ref)
				continue;
			Node *n = r->original;
			if (n == nullptr || n->type != Node_var_array)
				continue;
			if (n == symbol && symbol->parent != nullptr && nsubs > 0) {
				make_local_array(r);
				continue;
			}
			for (n = n->parent; n != nullptr; n = n->parent) {
				if (n == symbol) {
					make_local_array(r);
					break;
				}
			}
		}
		long d = f->caller_depth;
		if (stack_bottom == nullptr || d < 0 || d >= stack_depth())
			break;
		f = stack_bottom[d];
	}
}

/* release the n subscripts on top of the stack (the caller drops the slots) */
static void free_subs(int n)
{
	for (int i = 0; i < n; i++) {
		Node *s = PEEK(i);
		if (s->type == Node_val) {
			(void) force_string(s);
			DEREF(s);
		}
	}
}

void do_delete(Node *symbol, int nsubs)
{
	if (nsubs == 0) {
		fatal_if_symbol_table(symbol, "delete");
		adjust_fcall_stack(symbol, 0);
		assoc_clear(symbol);
		return;
	}

	/* The subscripts are released only on the paths that return: on a
	 * fatal error they stay on the stack for whoever unwinds it, so that
	 * none is released twice. */
	Node *val = nullptr;
	Node *subs = nullptr;
	for (int i = nsubs; i > 0; i--) {
		subs = PEEK(i - 1);
		if (subs->type != Node_val)
			fatal(_("attempt to use array `%s' in a scalar context"), array_vname(subs));
		val = in_array(symbol, subs);
		if (val == nullptr) {
			if (do_lint()) {
				subs = force_string(subs);
				lintfunc(_("delete: index `%s' not in array `%s'"), subs->stptr, array_vname(symbol));
			}
			free_subs(nsubs);
			return;
		}
		if (i > 1) {
			if (val->type != Node_var_array) {
				subs = force_string(subs);
				fatal(_("attempt to use scalar `%s[\"%.*s\"]' as an array"), array_vname(symbol),
				      (int) subs->stlength, subs->stptr);
			}
			symbol = val;
		}
	}

	fatal_if_symbol_table(symbol, "delete");
	if (val->type == Node_var_array) {
		adjust_fcall_stack(val, nsubs);
		free_subarray(val);
	} else
		unref(val);
	(void) symbol->array_func->op_remove(symbol, subs);
	free_subs(nsubs);
}

void do_delete_loop(Node *symbol, Node **lhs)
{
	fatal_if_symbol_table(symbol, "delete");
	Node akind;
	std::memset(&akind, 0, sizeof(akind));
	akind.flags = LIST_INDEX | LIST_ONE;
	Node **list = symbol->array_func->op_list(symbol, &akind);
	if (list == nullptr)
		return;
	if (assoc_empty(symbol)) {
		std::free(list);
		return;
	}
	unref(*lhs);
	*lhs = list[0];
	std::free(list);
	adjust_fcall_stack(symbol, 0);
	assoc_clear(symbol);
}

/* ------------------------------------------------------------------ */
/* The list a for-in loop walks                                        */

/* Blocks of finished lists kept for the next ones: an inner loop lists
   its array again at every turn of the outer one. A large block goes
   back at once. */
constexpr int SPARE_LISTS = 4;
constexpr size_t SPARE_MAX = 1 << 16;	/* slots */
static ForSlot *spare_list[SPARE_LISTS];
static size_t spare_capacity[SPARE_LISTS];
static int spare_count;

static ForSlot *take_slots(size_t n, size_t *capacity)
{
	for (int i = spare_count; i-- > 0;)
		if (spare_capacity[i] >= n) {
			ForSlot *slots = spare_list[i];
			*capacity = spare_capacity[i];
			spare_count--;
			spare_list[i] = spare_list[spare_count];
			spare_capacity[i] = spare_capacity[spare_count];
			return slots;
		}
	*capacity = n;
	return static_cast<ForSlot *>(emalloc(n * sizeof(ForSlot), "for_in_list", "slots"));
}

static void give_slots(ForSlot *slots, size_t capacity)
{
	if (capacity <= SPARE_MAX && spare_count < SPARE_LISTS) {
		spare_list[spare_count] = slots;
		spare_capacity[spare_count++] = capacity;
	} else
		std::free(slots);
}

/* The indices of array in for-in's own order, as cint_list, int_list and
 * str_list give them, into at most limit slots: the values first (counted
 * in *values), then the keys of the integer types. An overflow array is
 * listed first, so its values come before any key. */
static size_t fill_slots(Node *array, ForSlot *slots, size_t limit, size_t *values)
{
	const ArrayOps *f = array->array_func;
	if (f == &str_array_func) {	/* an integer array's overflow: counted */
		size_t n = str_for_slots(array, slots, limit);
		for (size_t i = 0; i < n; i++)
			slots[i].index->refcount++;
		*values += n;
		return n;
	}
	if (f == &cint_array_func || f == &int_array_func) {
		size_t k = 0;
		if (array->overflow != nullptr)
			k = fill_slots(array->overflow, slots, limit, values);
		if (f == &cint_array_func)
			return k + cint_for_keys(array, slots + k, limit - k);
		return k + int_for_keys(array, slots + k, limit - k);
	}
	/* another kind of overflow: its own listing */
	Node akind;
	std::memset(&akind, 0, sizeof(akind));
	akind.flags = LIST_INDEX;
	Node **list = f->op_list(array, &akind);
	size_t n = std::min<size_t>(limit, list != nullptr ? array->table_size : 0);
	for (size_t i = 0; i < n; i++)
		slots[i].index = (list[i]->flags & MALLOC) != 0 ? list[i] : dupnode(list[i]);
	std::free(list);
	*values += n;
	return n;
}

/* The keys of the string array listed last, in their order, until its
   keys change (keys_changed forgets them): a loop inside a loop lists the
   same keys again and again, and a copy takes neither a walk of the
   chains nor a look at the buckets. Not counted: they are the array's own. */
const Node *for_in_kept;
static Node **kept_keys;
static size_t kept_count, kept_capacity;

static size_t kept_listing(const Node *array, ForSlot *slots, size_t count)
{
	if (array != for_in_kept || count != kept_count)
		return 0;
	std::memcpy(slots, kept_keys, count * sizeof(ForSlot));
	return count;
}

static void keep_listing(const Node *array, const ForSlot *slots, size_t count)
{
	if (count > SPARE_MAX)
		return;
	if (count > kept_capacity) {
		for_in_kept = nullptr;	/* recorded as gone before the call that may fail */
		std::free(kept_keys);
		kept_keys = nullptr;
		kept_capacity = 0;
		kept_keys = static_cast<Node **>(emalloc(count * sizeof(Node *), "for_in_list", "kept"));
		kept_capacity = count;
	}
	for (size_t i = 0; i < count; i++)
		kept_keys[i] = slots[i].index;
	for_in_kept = array;
	kept_count = count;
}

/* The loops whose lists hold keys they have not counted: few, so that
   counting them before a key leaves costs a short look */
constexpr int UNCOUNTED_MAX = 16;
static Node *uncounted_list[UNCOUNTED_MAX];
int uncounted_walks;
static Node ahead_pad;

void for_in_started(Node *it)
{
	if ((it->flags & FOR_UNCOUNTED) != 0)
		uncounted_list[uncounted_walks++] = it;
}

static void forget_uncounted(Node *it)
{
	for (int i = uncounted_walks; i-- > 0;)
		if (uncounted_list[i] == it) {
			uncounted_list[i] = uncounted_list[--uncounted_walks];
			break;
		}
	it->flags &= ~FOR_UNCOUNTED;
}

void count_for_in_walks()
{
	while (uncounted_walks > 0) {
		Node *it = uncounted_list[uncounted_walks - 1];
		for (long i = it->position + 1; i < it->key_slots_from; i++)
			if (it->for_slots[i].index != nullptr)
				it->for_slots[i].index->refcount++;
		forget_uncounted(it);
	}
}

void list_for_in(Node *it, Node *array, const char *sort_str, size_t count)
{
	const ArrayOps *f = array->array_func;
	if (std::strcmp(sort_str, "@unsorted") == 0 && make_number == r_make_number
	    && (f == &cint_array_func || f == &int_array_func || f == &str_array_func)) {
		size_t capacity;
		ForSlot *slots = take_slots(f == &str_array_func ? count + FOR_AHEAD : count, &capacity);
		size_t values = 0;
		if (f == &str_array_func) {
			size_t n = kept_listing(array, slots, count);
			if (n == 0) {
				n = str_for_slots(array, slots, count);
				keep_listing(array, slots, n);
			}
			/* the step counts each key it reaches, when there is room to
			   note the list (for_in_started) */
			if (uncounted_walks < UNCOUNTED_MAX) {
				it->flags = FOR_UNCOUNTED;
				for (size_t i = n; i < n + FOR_AHEAD; i++)	/* what the last steps fetch */
					slots[i].index = &ahead_pad;
			} else
				for (size_t i = 0; i < n; i++)
					slots[i].index->refcount++;
			values = n;
			it->subscript_count = static_cast<long>(n);
			it->for_slots = slots;
			it->key_slots_from = static_cast<long>(values);
			it->slot_capacity = capacity;
			return;
		}
		it->subscript_count = static_cast<long>(fill_slots(array, slots, count, &values));
		it->for_slots = slots;
		it->key_slots_from = static_cast<long>(values);
		it->slot_capacity = capacity;
		return;
	}
	Node **list = assoc_list(array, sort_str, LIST_FOR_IN);
	it->subscript_count = list != nullptr ? static_cast<long>(count) : 0;
	/* every index a counted value: the loop moves them to its variable */
	for (long i = 0; i < it->subscript_count; i++)
		if ((list[i]->flags & MALLOC) == 0)
			list[i] = dupnode(list[i]);
	it->for_slots = reinterpret_cast<ForSlot *>(list);
	it->key_slots_from = it->subscript_count;
	it->slot_capacity = count;
}

void free_for_in_list(Node *it)
{
	ForSlot *slots = it->for_slots;
	if (slots == nullptr)
		return;
	if ((it->flags & FOR_UNCOUNTED) != 0) {	/* nothing held */
		forget_uncounted(it);
		give_slots(slots, it->slot_capacity);
		it->for_slots = nullptr;
		return;
	}
	/* the values the loop reached went to its variable (all before its
	   position); the rest last to first */
	for (long i = it->key_slots_from; i > 0 && i > it->position; i--)
		if (slots[i - 1].index != nullptr)
			DEREF(slots[i - 1].index);
	give_slots(slots, it->slot_capacity);
	it->for_slots = nullptr;
}

/* ------------------------------------------------------------------ */
/* Structure dump                                                      */

void dump_indent(int indent_level)
{
	for (int i = 0; i < indent_level; i++)
		std::fprintf(output_fp, "%s", indent_char);
}

void dump_heading(Node *array, int indent_level, const char *func_name)
{
	if ((array->flags & XARRAY) == 0)
		std::fprintf(output_fp, "%s `%s'\n", array->parent == nullptr ? "array" : "sub-array",
			     array_vname(array));
	dump_indent(indent_level);
	std::fprintf(output_fp, "array_func: %s\n", func_name);
	if (array->flags != 0) {
		dump_indent(indent_level);
		std::fprintf(output_fp, "flags: %s\n", flags2str(array->flags));
	}
}

void dump_hash_dist(const unsigned long hash_dist[32], int indent_level)
{
	dump_indent(indent_level);
	std::fprintf(output_fp, "Hash distribution:\n");
	indent_level++;
	for (unsigned long i = 0; i < 32; i++) {
		if (hash_dist[i] == 0)
			continue;
		dump_indent(indent_level);
		if (i == 31)
			std::fprintf(output_fp, "[>=%lu]:%lu\n", i, hash_dist[i]);
		else
			std::fprintf(output_fp, "[%lu]:%lu\n", i, hash_dist[i]);
	}
}

void dump_overflow(Node *array, Node *ndump)
{
	Node *xn = array->overflow;
	if (xn != nullptr) {
		std::fprintf(output_fp, "\n");
		(void) xn->array_func->op_dump(xn, ndump);
	}
}

void value_info(Node *n)
{
	if (n == Nnull_string || n == Null_field) {
		std::fprintf(output_fp, "<(null)>");
		return;
	}
	if ((n->flags & (STRING | STRCUR)) != 0) {
		std::fprintf(output_fp, "<");
		std::fprintf(output_fp, "\"%.*s\"", -1, n->stptr != nullptr ? n->stptr : "");
		if ((n->flags & (NUMBER | NUMCUR)) != 0)
			std::fprintf(output_fp, ":%.*g", -1, n->num);
		std::fprintf(output_fp, ">");
	} else
		std::fprintf(output_fp, "<%.*g>", -1, n->num);

	std::fprintf(output_fp, ":%s", flags2str(n->flags));
	if ((n->flags & FIELD) != 0)
		std::fprintf(output_fp, ":");
	else
		std::fprintf(output_fp, ":%ld", n->refcount);

	if ((n->flags & (STRING | STRCUR)) == STRCUR) {
		std::fprintf(output_fp, "][");
		std::fprintf(output_fp, "stfmt=%d, ", n->stfmt);
		std::fprintf(output_fp, "CONVFMT=\"%s\"",
			     (n->stfmt > -1 && n->stfmt < fmt_count) ? fmt_list[n->stfmt].text : "%ld");
	}
}

void assoc_info(Node *subs, Node *val, Node *ndump, const char *aname)
{
	int indent_level = static_cast<int>(ndump->level);

	dump_indent(indent_level + 1);
	std::fprintf(output_fp, "I: [%s:", aname);
	if ((subs->flags & (MPFN | MPZN | INTIND)) == INTIND)
		std::fprintf(output_fp, "<%ld>", double_to_long(subs->num));
	else
		value_info(subs);
	std::fprintf(output_fp, "]\n");

	dump_indent(indent_level + 1);
	if (val->type == Node_val) {
		std::fprintf(output_fp, "V: [scalar: ");
		value_info(val);
	} else {
		std::fprintf(output_fp, "V: [");
		ndump->level++;
		ndump->depth--;
		assoc_dump(val, ndump);
		ndump->depth++;
		ndump->level--;
		dump_indent(indent_level + 1);
	}
	std::fprintf(output_fp, "]\n");
}

Node *do_adump(int nargs)
{
	long depth = 0;
	if (nargs == 2) {
		Node *t = POP_SCALAR();
		depth = double_to_long(std::trunc(force_number(t)->num));
		DEREF(t);
	}
	Node *symbol = POP_PARAM();
	if (symbol->type != Node_var_array)
		fatal(_("adump: first argument not an array"));

	dump_descriptor.type = Node_dump_array;
	dump_descriptor.depth = depth;
	dump_descriptor.level = 0;
	assoc_dump(symbol, &dump_descriptor);
	return make_number(0);
}

} // namespace vesk
