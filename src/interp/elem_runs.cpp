// The runs of the element records, kept out of the loop: a[v] read or
// added up, a[v] = w, a[$v]++ and the like, each also as the whole body
// of a counting loop, whose step and test it then does itself.
#include "awk.h"
#include "interp/interp.h"
#include "interp/loop.h"

namespace vesk {

/* The key of a[tolower(t)] (toupper) when t's text is ASCII and the
   mapping the standard one: mapped into a scratch text that lent lends,
   the usual hash of the result taken on the way into code; false, and
   nothing known of lent's text, at a byte that is not ASCII. */
static inline bool map_ascii_key(Node *t, bool upper, Node *lent, size_t *code)
{
	static char *scratch = nullptr;
	static size_t room = 0;
	size_t len = t->stlength;
	if (len + 2 > room) {
		room = len + 2 > 2 * room ? len + 2 : 2 * room;
		scratch = static_cast<char *>(erealloc(scratch, room, "map_ascii_key", "scratch"));
	}
	/* the standard mapping of the ASCII bytes, a table for each direction */
	struct CaseTables {
		unsigned char to[2][256];
		constexpr CaseTables() : to()
		{
			for (int c = 0; c < 256; c++) {
				to[0][c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
				to[1][c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
			}
		}
	};
	static constexpr CaseTables tables;
	const unsigned char *map = tables.to[upper ? 1 : 0];
	const unsigned char *src = reinterpret_cast<const unsigned char *>(t->stptr);
	unsigned char *dst = reinterpret_cast<unsigned char *>(scratch);
	uint32_t h = 0;
	unsigned seen = 0;
	for (size_t i = 0; i < len; i++) {
		unsigned c = src[i];
		seen |= c;
		c = map[c];
		dst[i] = static_cast<unsigned char>(c);
		h = h * 65599u + c;	/* awk_hash: an ASCII byte is the same signed */
	}
	if (seen >= 128)
		return false;
	*code = h;
	lent->stptr = scratch;
	lent->stlength = len;
	return true;
}

/* The test of a loop for (...; v op w; v++) (or v--), w NF, a variable or
   a constant: its first record, the bound's push and the compare */
struct LoopTest {
	Instruction *cond, *bound, *cmp;
};

/* Whether a fused body ending just before e is the whole body of such a
   loop over the variable var, e the loop's step: then lt is its test. The
   body's run may then step and test v itself and leave by the test's jump
   (the caller checks that the test's jump comes back to the body). The
   records are read as they are, fused or not. */
[[gnu::noinline]] static bool loop_around(Instruction *e, const Node *var, LoopTest &lt)
{
	if (base_of(e->opcode) != Op_push_lhs || memory(e) != var)
		return false;
	Instruction *inc = e->next;
	if (!is_bump(inc) || inc->next->opcode != Op_pop || inc->next->next->opcode != Op_jmp)
		return false;
	Instruction *c = target_jmp(inc->next->next);
	if (base_of(c->opcode) != Op_push || memory(c) != var)
		return false;
	Instruction *b = c->next;
	if (b->opcode == Op_var_update) {	/* NF: no fused body changes a field */
		if (update_var(b) != update_NF)
			return false;
		b = b->next;
		if (base_of(b->opcode) != Op_push || memory(b) != NF_node)
			return false;
	} else if (base_of(b->opcode) != Op_push && !plain_constant(b)) {
		return false;
	}
	if (!is_compare(b->next) || b->next->next->opcode != Op_jmp_false)
		return false;
	lt.cond = c;
	lt.bound = b;
	lt.cmp = b->next;
	return true;
}

/* The bound of a loop's test when it is a number, else nullptr */
static inline const Node *loop_bound(const LoopTest &lt)
{
	Node *w = memory(lt.bound);
	if (w->type != Node_val) {
		Node *wv = scalar_var(w);
		if (wv == nullptr)
			return nullptr;
		w = wv->value;
	}
	return w != Nnull_string && both_numbers(w, w) ? w : nullptr;
}

/* A run of a loop of loop_around: where its bound is (a variable's cell
   or the constant's operand: a body that adds to the bound's variable is
   seen), and the test's truth for v <, ==, > w */
struct LoopRun {
	const LoopTest *lt;
	Node *const *bound_at;
	bool t_lt, t_eq, t_gt;
	double step;
};

/* set up once per entry into the body's run; false when the bound is not
   a variable or a constant (the loop's records then do it all) */
[[gnu::noinline]] static bool loop_run(const LoopTest &lt, const Instruction *e, LoopRun &r)
{
	Node *w = memory(lt.bound);
	if (w->type == Node_val) {
		r.bound_at = &memory(lt.bound);
	} else {
		Node *wv = scalar_var(w);
		if (wv == nullptr)
			return false;
		r.bound_at = &wv->value;
	}
	r.lt = &lt;
	int op = base_of(lt.cmp->opcode);
	r.t_lt = compare_truth(op, -1);
	r.t_eq = compare_truth(op, 0);
	r.t_gt = compare_truth(op, 1);
	long sop = e->next->opcode;
	r.step = sop == Op_postincrement || sop == Op_preincrement ? 1.0 : -1.0;
	return true;
}

/* A loop's step e and its test done by its body's run: v's number moved
   by one (in place, or in a node of its own when v's is shared), then
   v op w. nullptr when the test holds and the body runs again; else where
   the run goes on: the loop's exit, or e itself when v or w is not a
   number, for the loop's own records to decide. */
[[gnu::always_inline]] static inline Instruction *loop_again(Instruction *e, const LoopRun &r, Node *iv)
{
	Node *x = iv->value;
	const Node *w = *r.bound_at;
	if (x == Nnull_string || x->type != Node_val || (x->flags & NUMCUR) == 0 || w == Nnull_string ||
	    !both_numbers(w, w))
		return e;
	double xn = x->num + r.step;
	if (plain_number(x)) {
		put_number(x, xn);
	} else {
		iv->value = new_number(xn);
		unref(x);
	}
	double wn = w->num;
	if (xn < wn ? r.t_lt : xn == wn ? r.t_eq : xn > wn ? r.t_gt : compare_truth(r.lt->cmp->opcode, cmp_doubles(xn, wn)))
		return nullptr;
	if (e->line > 0)
		sourceline = e->line;
	if (r.lt->cond->line > 0)
		sourceline = r.lt->cond->line;
	return target_jmp(r.lt->cmp->next);
}

/* The loop around a field statement at pc (whose run ends before after),
   over the variable var: its test and step, found once per statement (a
   few remembered by where they are; the records do not change once fused) */
struct FieldLoop {
	const Instruction *pc = nullptr;
	bool loop = false;
	LoopTest lt;
	bool t_lt = false, t_eq = false, t_gt = false;	/* the test's truth for v <, ==, > w */
	double step = 0;
};

[[gnu::noinline]] static void find_field_loop(Instruction *pc, Instruction *after, const Node *var, FieldLoop &fl)
{
	fl.pc = pc;
	fl.loop = loop_around(after, var, fl.lt) && skip_trivial(fl.lt.cmp->next->next) == pc;
	if (!fl.loop)
		return;
	int op = base_of(fl.lt.cmp->opcode);
	fl.t_lt = compare_truth(op, -1);
	fl.t_eq = compare_truth(op, 0);
	fl.t_gt = compare_truth(op, 1);
	long sop = after->next->opcode;
	fl.step = sop == Op_postincrement || sop == Op_preincrement ? 1.0 : -1.0;
}

static inline const FieldLoop &field_loop(Instruction *pc, Instruction *after, const Node *var)
{
	static FieldLoop known[4];
	FieldLoop &fl = known[(reinterpret_cast<uintptr_t>(pc) / sizeof(Instruction)) % 4];
	if (fl.pc != pc)
		find_field_loop(pc, after, var, fl);
	return fl;
}

/* t = a[v] as the element's number v: copied, the element's node left to
   the element alone (see store_number_in_place); nx is the store */
static inline Instruction *store_elem_number(Instruction *nx, const Node *v)
{
	if (nx->line > 0)
		sourceline = nx->line;
	Node **lhs = store_target(memory(nx));
	Node *n = *lhs;
	if (plain_number(n)) {
		n->num = v->num;
		n->flags = v->flags;
	} else {
		Node *c = new_number(v->num);
		c->flags = v->flags;
		unref(n);
		*lhs = c;
	}
	return nx->next;
}

/* a[v] pushed, or stored into t by the t = a[v] that follows */
static inline Instruction *push_element(Instruction *nx, Node *v)
{
	if (bare_number(v) && nx->opcode == Op_store_var && initval(nx) == nullptr)
		return store_elem_number(nx, v);
	if (v->type == Node_val)
		v = dupnode(v);
	PUSH(v);
	return nx;
}

/* s += a[v] as a statement (-=, *=), and as the whole body of a loop over v */
[[gnu::noinline]] static Instruction *sum_elem_run(Instruction *pc, Node *a, Node *sv)
{
	Instruction *rest = fused_end(pc);
	Instruction *t = pc->next->next->next;	/* s's push */
	Node *tv = scalar_var(memory(t));
	int aop = t->next->opcode;
	LoopTest lt;
	LoopRun run;
	bool looping = false;	/* s += a[v] the whole body of a loop over v */
	for (;;) {
		Node *v = *assoc_lookup(a, sv->value);
		if (tv == nullptr || v->type != Node_val || (v->flags & NUMCUR) == 0 || !plain_number(tv->value))
			return push_element(t, v);
		Node *n = tv->value;
		put_number(n, aop == Op_assign_plus    ? n->num + v->num
			      : aop == Op_assign_minus ? n->num - v->num
						   : n->num * v->num);
		if (!looping) {
			if (base_of(rest->opcode) != Op_push_lhs || pc->line <= 0 ||
			    !loop_around(rest, memory(pc->next), lt) || skip_trivial(lt.cmp->next->next) != pc ||
			    !loop_run(lt, rest, run))
				return rest;
			looping = true;
		}
		if (Instruction *go = loop_again(rest, run, sv))
			return go;
	}
}

/* Op_push_elem: a[v] read, or s += a[v] as a statement (the whole body of
   a loop over v too) */
Instruction *push_elem_run(Instruction *pc)
{
	Node *a = plain_array(memory(pc));
	Node *sv = scalar_var(memory(pc->next));
	if (a == nullptr || sv == nullptr || sv->value == Nnull_string || (sv->value->flags & MALLOC) == 0 ||
	    do_lint())
		return nullptr;
	if (fused_end(pc) != nullptr)
		return sum_elem_run(pc, a, sv);
	return push_element(pc->next->next->next, *assoc_lookup(a, sv->value));
}

/* Op_store_elem: a[v] = value as a statement (the whole body of a loop over
   v too), no element store pending */
Instruction *store_elem_run(Instruction *pc)
{
	Node *a = plain_array(memory(pc));
	Node *sv = scalar_var(memory(pc->next));
	if (a != nullptr && sv != nullptr &&
	    sv->value != Nnull_string && (sv->value->flags & MALLOC) != 0 && !do_lint()) {
		Instruction *rest = fused_end(pc);
		LoopTest lt;
		LoopRun run;
		Instruction *first = nullptr;	/* the value's push, when a[v] = w is a loop's body */
		Node *x = nullptr;	/* the value, on the stack the first time */
		for (;;) {
			Node *s = sv->value;
			Node **lhs = assoc_lookup(a, s);
			if ((*lhs)->type == Node_var_array) {
				if (x != nullptr)
					DEREF(x);
				fatal_array_elem_scalar(a, s);
			}
			if (x == nullptr) {
				x = TOP_SCALAR();
				stack_ptr--;
			}
			if (!store_number_in_place(lhs, x)) {
				unref(*lhs);
				*lhs = x;	/* the value's reference moves to the element */
			}
			if (a->array_func->op_store != nullptr)
				(void) a->array_func->op_store(a, s);
			if (first == nullptr) {
				if (base_of(rest->opcode) != Op_push_lhs ||
				    !loop_around(rest, memory(pc->next), lt) ||
				    (first = lt.cmp->next->next)->next != pc || first->line <= 0 ||
				    (pc->line != 0 && pc->line != first->line) ||
				    !(base_of(first->opcode) == Op_push ||
				      (base_of(first->opcode) == Op_push_i && (memory(first)->flags & INTLSTR) == 0)) ||
				    !loop_run(lt, rest, run))
					return rest;	/* past push v, subscript_lhs, assign, subscript_assign, pop */
			}
			if (Instruction *go = loop_again(rest, run, sv))
				return go;
			Node *m = memory(first);	/* the value pushed again, as its record would */
			if (base_of(first->opcode) == Op_push) {
				if ((m = scalar_var(m)) == nullptr)
					return first;
				m = m->value;
			}
			x = dupnode(m);
		}
	}
	return nullptr;
}

/* Op_field_elem, made from the Op_push_array of a[$v]++ and the like (see
   field_elem_stmt), no element store pending */
Instruction *field_elem_run(Instruction *pc)
{
	/* a[$v]++ and the like: the field looked up as it is, the
	   element changed where it is; as a loop's body, the loop's
	   step and test done here too while v is a plain number */
	Node *a = memory(pc);
	Instruction *q = pc->next;
	Instruction *lp = fused_end(pc);
	Instruction *inc = lp->next;
	long op = inc->opcode;
	Node *m = memory(q);
	Node *iv = m->type == Node_val ? nullptr : scalar_var(m);
	Node *v = iv != nullptr ? iv->value : m->type == Node_val ? m : nullptr;
	if (v == nullptr || a->type != Node_var_array || a == symbol_table || a == func_table ||
	    a->array_func->op_store != nullptr || do_lint() ||
	    ((op == Op_assign_plus || op == Op_assign_minus || op == Op_assign_times) &&
	     TOP()->type != Node_val))
		return nullptr;
	bool mapped = lp != q->next->next;	/* the key case-mapped into a lent text */
	if (mapped && a->array_func != &str_array_func)
		return nullptr;
	bool upper = mapped && builtin(q->next->next) == do_toupper;
	/* an ASCII key mapped and hashed in one pass */
	bool ascii_map = mapped && hash == awk_hash && case_map_standard(upper);
	bool multibyte = vesk_mb_cur_max != 1;
	Node lent;
	if (ascii_map) {
		std::memset(&lent, 0, sizeof(Node));
		lent.type = Node_val;
		lent.refcount = 1;
		lent.stfmt = -1;
	}
	Instruction *after = inc->next->next->next;
	/* the loop's test: v against a bound that is a number, which the
	   body (an element and the field) cannot change */
	const Node *bound = nullptr;
	const FieldLoop *fl = nullptr;
	if (iv != nullptr && is_bump(inc) && pc->line > 0) {
		fl = &field_loop(pc, after, m);
		if (fl->loop)
			bound = loop_bound(fl->lt);
	}
	const bool t_lt = bound != nullptr && fl->t_lt, t_eq = bound != nullptr && fl->t_eq,
		   t_gt = bound != nullptr && fl->t_gt;
	const double step = bound != nullptr ? fl->step : 0;
	for (;;) {
		Node **fp;
		double d = v->num;
		long fn;
		if ((v->flags & NUMCUR) != 0 && d >= 1 && d < 1e15 && (fn = (long) d) <= parse_high_water &&
		    (double) fn == d)
			fp = &fields_arr[fn];
		else
			fp = r_get_field(v, nullptr, true);
		Node *key = *fp;
		Node **lhs;
		size_t code;
		if (mapped) {
			key = text_of(key);
			uint32_t kf = key->flags;
			if (ascii_map && (!multibyte || (kf & (ASCII_ONLY | WSTRCUR)) != WSTRCUR) &&
			    map_ascii_key(key, upper, &lent, &code)) {
				lent.flags = STRING | STRCUR;
				if (multibyte && key->stlength > 0) {	/* as change_case marks them */
					if ((kf & (WSTRCUR | ASCII_ONLY)) == 0)
						key->flags = kf | ASCII_ONLY;
					lent.flags |= ASCII_ONLY;
				}
				lhs = a->chains != nullptr ? str_find(a, &lent, code, chain_in(a, code)) : nullptr;
			} else if (case_map_lent(key, upper, &lent)) {
				lhs = str_find_inline(a, &lent);
			} else {
				return nullptr;
			}
			key = &lent;
			if (lhs == nullptr)
				lhs = str_lookup_lent(a, key);
		} else if (a->array_func == &str_array_func) {
			lhs = str_lookup_inline(a, key);	/* caches no number on the key */
		} else {
			const NumberCache nc = number_cache(key);
			lhs = assoc_lookup(a, key);
			restore_number_cache(key, nc);
		}
		if ((*lhs)->type == Node_var_array)
			fatal_array_elem_scalar(a, key);
		change_element(lhs, op);
		if (bound == nullptr)
			return after;
		Node *x = iv->value;
		double xn = x->num + step;
		if (!plain_number(x)) {
			/* shared, as with the constant of i = 1: a node of its own */
			if (x == Nnull_string || x->type != Node_val || (x->flags & NUMCUR) == 0)
				return after;
			iv->value = new_number(xn);
			unref(x);
			x = iv->value;
		}
		double bn = bound->num;
		put_number(x, xn);
		if (!(xn < bn	  ? t_lt
		      : xn == bn ? t_eq
		      : xn > bn	 ? t_gt
				 : compare_truth(fl->lt.cmp->opcode, cmp_doubles(xn, bn)))) {
			if (after->line > 0)
				sourceline = after->line;
			if (fl->lt.cond->line > 0)
				sourceline = fl->lt.cond->line;
			return target_jmp(fl->lt.cmp->next);
		}
		v = x;
	}
}

} // namespace vesk
