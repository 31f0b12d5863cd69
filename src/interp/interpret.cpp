// The execution loop. One body, two builds: interpret_loop<false> is the
// plain loop and contains no hook code; interpret_loop<true> calls the
// registered execution hooks. Also the execution state the instructions
// share and the interpreter's initialisation.
#include "awk.h"
#include "interp/interp.h"
#include "interp/loop.h"
#include "ext/veskapi.h"	/* ExtValue: the result record of a new-style extension call */
#include "ext/ext.h"

#include <cmath>
#include <malloc.h>	/* malloc_usable_size: the room a string buffer has */

namespace vesk {

static void lint_missing_element(Node *array, Node *subs, bool reference)
{
	subs = force_string(subs);
	if (reference)
		lint_msg(_("reference to uninitialized element `%s[\"%.*s\"]'"), array_vname(array),
			 (int) subs->stlength, subs->stptr);
	if (subs->stlength == 0)
		lint_msg(_("subscript of array `%s' is null string"), array_vname(array));
}
/* Whether a built-in reads its argument at place k (0 the first) of n only
   as text: a numeric conversion would cache a number on a shared field,
   which a copy would keep to itself. */
static bool reads_text(BuiltinFn f, long k, long n)
{
	if (f == do_length || f == do_tolower || f == do_toupper || f == do_index || f == do_split ||
	    f == do_match || f == do_sprintf)
		return true;	/* sprintf: the format engine caches no number on a field */
	return f == do_substr && k == 0 && n > 0;
}

/* Whether the field an Op_field_spec pushes may be shared, not copied: a
   concatenation, print or built-in takes it as text before anything can
   change the record, with only pushes that touch no record in between.
   `above` counts the values pushed over the field: an operator or field
   reference that would take the field itself ends the search with a copy,
   since it converts its operand to a number. The answer lies in the
   instruction list alone, so it is kept in the record (field_share: 0 not
   known yet, 1 shared, 2 copied); a variable not yet typed could still
   become a scalar, so that answer waits. */
[[gnu::noinline]] static bool decide_field_share(Instruction *pc)
{
	long &known = field_share(pc);
	Instruction *q = pc->next;
	long above = 0;
	for (;; q = q->next) {
		Opcode op = base_of(q->opcode);
		if ((op == Op_push_i && (memory(q)->flags & INTLSTR) == 0) || (op == Op_push && memory(q)->type == Node_var) ||
		    op == Op_push_array || q->opcode == Op_push_re)
			above++;
		else if (q->opcode == Op_no_op || (q->opcode == Op_var_update && update_var(q) == update_NF))
			;	/* NF may split the rest of the record: earlier fields stay */
		else if (op == Op_field_spec || (q->opcode >= Op_times && q->opcode <= Op_exp_i && (q->opcode & 1) == 0)) {
			if (above < 1)
				break;	/* takes the field: one operand from the stack */
		} else if (q->opcode >= Op_times && q->opcode <= Op_exp_i) {
			if (above < 2)
				break;
			above--;
		} else {
			break;
		}
	}
	bool share = false;
	if (base_of(q->opcode) == Op_concat)
		share = expr_count(q) > 1 && above < expr_count(q);
	else if (q->opcode == Op_assign_concat)
		share = above == 0;
	else if (q->opcode == Op_K_print || q->opcode == Op_K_printf)
		share = redir_type(q) == 0 && above < expr_count(q);
	else if (base_of(q->opcode) == Op_builtin)
		share = above < arg_count(q) && reads_text(builtin(q), arg_count(q) - 1 - above, arg_count(q));
	if (share || base_of(q->opcode) != Op_push)
		known = share ? 1 : 2;
	return share;
}

static inline bool field_shared(Instruction *pc)
{
	long known = field_share(pc);
	return known != 0 ? known == 1 : decide_field_share(pc);
}

/* Skip a hook after sub() that replaced nothing or a getline that read nothing. */
static inline bool skip_assign_hook(long ctxt, Node *x)
{
	if (ctxt == Op_sub_builtin)
		return force_number(x)->num == 0;	/* a count: a whole number */
	if (ctxt == Op_K_getline || ctxt == Op_K_getline_redir)
		return double_to_int(force_number(x)->num) <= 0;
	return false;
}

/* Room for need bytes of text in a string that only its cell holds: the
   buffer grows by half again at least, so appending piece by piece
   stays linear. */
static void grow_text(Node *t, size_t need)
{
	if (need <= malloc_usable_size(t->stptr))
		return;
	size_t cap = t->stlength + t->stlength / 2 + 16;
	if (cap < need)
		cap = need;
	t->stptr = static_cast<char *>(erealloc(t->stptr, cap, "r_interpret", "t1->stptr"));
}

/* s = s x (Op_assign_concat): t2's text onto the end of t1, the value in lhs */
[[gnu::always_inline]] static inline void append_text(Node **lhs, Node *t1, Node *t2)
{
	size_t nlen = t1->stlength + t2->stlength;
	if (t1 != t2 && t1->refcount == 1 && (t1->flags & MALLOC) != 0) {
		/* append in place: building a string piece by piece stays linear */
		grow_text(t1, nlen + 2);
		copy_short(t1->stptr + t1->stlength, t2->stptr, t2->stlength);
		t1->stlength = nlen;
		t1->stptr[nlen] = '\0';
		/* now a string of its own: no number, no format that made it */
		t1->flags &= ~(NUMCUR | NUMBER | NUMINT | MAYBE_NUM);
		t1->flags |= STRING | STRCUR;
		t1->stfmt = -1;
		if ((t1->flags & WSTRCUR) != 0 && (t2->flags & WSTRCUR) != 0) {
			size_t wlen = t1->wstlength + t2->wstlength;
			t1->wstptr = static_cast<wchar_t *>(erealloc(t1->wstptr, (wlen + 2) * sizeof(wchar_t),
								     "r_interpret", "t1->wstptr"));
			std::memcpy(t1->wstptr + t1->wstlength, t2->wstptr, t2->wstlength * sizeof(wchar_t));
			t1->wstlength = wlen;
			t1->wstptr[wlen] = L'\0';
		} else if ((t1->flags & WSTRCUR) != 0) {
			r_free_wstr(t1);
		} else if ((t1->flags & ASCII_ONLY) != 0 && (t2->flags & ASCII_ONLY) == 0 && t2->stlength != 0) {
			/* an ASCII text stays so only while what goes onto it is ASCII */
			t1->flags &= ~ASCII_ONLY;
		}
	} else {
		/* a kept block when short: s = "" then s = s x comes often */
		char *p = text_block(nlen + 2);
		copy_short(p, t1->stptr, t1->stlength);
		copy_short(p + t1->stlength, t2->stptr, t2->stlength);
		p[nlen] = '\0';
		/* ASCII onto ASCII, or onto nothing, is ASCII */
		uint32_t mark = 0;
		if (ascii_mark != 0)
			mark = ascii_mark & (t1->stlength == 0 ? t2->flags : t2->stlength == 0 ? t1->flags : t1->flags & t2->flags);
		unref(*lhs);
		*lhs = make_str_node(p, nlen, ADOPT_BUFFER);
		(*lhs)->flags |= mark;
	}
}

/* The string s of `s = s a b ...` (Op_concat feeding Op_assign_concat), when
   the pieces can be appended to it where it is. */
static Node *append_target(Instruction *pc, Instruction *as)
{
	if (expr_count(pc) > 8 || (concat_flag(pc) & CSUBSEP) != 0 || format_val != r_format_val)
		return nullptr;
	Node *var = scalar_var(memory(as));
	if (var == nullptr)
		return nullptr;
	Node *t = var->value;
	if (t->refcount != 1 || (t->flags & (MALLOC | STRCUR)) != (MALLOC | STRCUR) ||
	    (t->stfmt != -1 && t->stfmt != CONVFMTidx))
		return nullptr;
	return t;
}

/* whether t's text is one that pieces can go onto the end of */
static inline bool appendable(const Node *t)
{
	return (t->flags & (MALLOC | STRCUR)) == (MALLOC | STRCUR) && (t->stfmt == -1 || t->stfmt == CONVFMTidx);
}

/* The pieces on the stack appended to t, with no joined copy made first:
   a whole number's text is written straight from its value. */
static bool append_pieces(Node *t, long count)
{
	const char *txt[8];
	size_t len[8];
	char nb[8][32];
	size_t total = 0;
	for (long k = 0; k < count; k++) {
		Node *r = PEEK(count - 1 - k);
		if (r == t || r->type != Node_val)
			return false;
		if ((r->flags & STRCUR) == 0 && (r->flags & (NUMCUR | INTIND)) == NUMCUR &&
		    (len[k] = whole_text(r->num, nb[k])) > 0) {
			txt[k] = nb[k];
		} else {
			r = force_string(r);
			txt[k] = r->stptr;
			len[k] = r->stlength;
		}
		total += len[k];
	}
	grow_text(t, t->stlength + total + 2);
	char *d = t->stptr + t->stlength;
	for (long k = 0; k < count; k++) {
		copy_short(d, txt[k], len[k]);
		d += len[k];
	}
	*d = '\0';
	t->stlength += total;
	/* now a string of its own: no number, no format that made it */
	t->flags &= ~(NUMCUR | NUMBER | NUMINT | MAYBE_NUM);
	t->flags |= STRING | STRCUR;
	t->stfmt = -1;
	free_wstr(t);
	for (long k = 0; k < count; k++)
		DEREF(PEEK(k));
	stack_ptr -= count;
	return true;
}

/* Whether the pieces at `at` whose texts are their values' (not a whole
   number's, written from its value) are ASCII, as far as a look at the
   short ones tells: asked when the marks alone do not say so. An empty
   piece needs no look; a short piece is looked at once, and remembers it. */
[[gnu::noinline]] static uint32_t pieces_ascii(Node **at, long count, const char *const *txt)
{
	for (long k = 0; k < count; k++) {
		Node *r = at[k];
		if (txt[k] == r->stptr && (r->flags & ASCII_ONLY) == 0 && (r->stlength > 16 || !ascii_only(r)))
			return 0;
	}
	return ascii_mark;
}

/* The pieces on the stack (at most 8) joined in one block of the exact
   size, one of the kept ones when short, or in the block of reuse, the
   value a store will replace (see reusable_text; its reference is counted
   once more then). A whole number's text is written straight from its
   value. Where texts carry the all-ASCII mark the join is marked when
   every piece is known to be ASCII. Null, with nothing done, when a piece
   is not a value. */
static Node *join_pieces(long count, Node *reuse)
{
	const char *txt[8];
	size_t len[8];
	char nb[8][32];
	size_t total = 0;
	/* the mark every piece's text has: no piece that is empty (those are
	   never marked), so a join it stays on is not empty either */
	const uint32_t want = ascii_mark;
	uint32_t mark = want;
	Node **at = stack_ptr - (count - 1);
	long k = 0;
	/* current strings first, as they come most */
	for (; k < count; k++) {
		Node *r = at[k];
		if ((r->flags & STRCUR) == 0 || (r->stfmt != -1 && r->stfmt != CONVFMTidx) || r->type != Node_val)
			break;
		txt[k] = r->stptr;
		len[k] = r->stlength;
		total += len[k];
		mark &= r->flags;
	}
	for (; k < count; k++) {
		Node *r = at[k];
		if (r->type != Node_val)
			return nullptr;
		if ((r->flags & STRCUR) == 0 && (r->flags & (NUMCUR | INTIND)) == NUMCUR &&
		    (len[k] = whole_text(r->num, nb[k])) > 0) {
			txt[k] = nb[k];
		} else {
			r = force_string(r);
			txt[k] = r->stptr;
			len[k] = r->stlength;
			mark &= r->flags;
		}
		total += len[k];
	}
	if (mark != want && total > 0)
		mark = pieces_ascii(at, count, txt);
	/* a piece is never reuse itself: the stack holds a reference to each */
	char *in_place = reusable_text(reuse, total);
	char *str = in_place != nullptr ? in_place : text_block(total + 2);
	char *d = str;
	for (long k = 0; k < count; k++) {
		copy_short(d, txt[k], len[k]);
		d += len[k];
	}
	*d = '\0';
	for (long k = 0; k < count; k++)
		DEREF(PEEK(k));
	stack_ptr -= count;
	Node *r;
	if (in_place != nullptr) {
		r = reuse;
		renew_text(r, total);
		r->refcount++;
	} else {
		r = make_str_node(str, total, ADOPT_BUFFER);
	}
	r->flags |= mark;
	return r;
}

/* The subarray a[s], made when it does not exist yet. */
static Node *walk_subarray(Node *a, Node *s)
{
	Node *b = in_array(a, s);
	if (b == nullptr) {
		b = make_array();
		b->parent = a;
		Node **lhs = assoc_lookup(a, s);
		unref(*lhs);
		*lhs = b;
		s = force_string(s);
		b->vname = estrdup(s->stptr, s->stlength);
		if (a->array_func->op_store != nullptr)
			(void) a->array_func->op_store(a, s);
	} else if (b->type != Node_var_array) {
		s = force_string(s);
		fatal(_("attempt to use scalar `%s[\"%.*s\"]' as an array"), array_vname(a),
		      (int) s->stlength, s->stptr);
	}
	return b;
}

/*
 * Pop the array that a[s1]...[sn] indexes once its last subscript is popped.
 * The subscripts s1 to sn-1 (values, left by Op_sub_array) lie above the
 * array itself: no subarray is walked into before every subscript has been
 * evaluated, so a subscript that deletes or clears the array cannot leave a
 * freed subarray on the stack.
 */
static Node *pop_sub_chain()
{
	long n = 0;
	while (PEEK(n)->type == Node_val)
		n++;
	Node *a = PEEK(n);
	if (a->type != Node_var_array)
		a = force_array(a, true);
	for (long i = n - 1; i >= 0; i--)
		a = walk_subarray(a, PEEK(i));
	for (long i = 0; i < n; i++)
		DEREF(PEEK(i));
	stack_ptr -= n + 1;
	return a;
}

/* the array of a[s] once s is popped: the common kinds inline, an array
 * or an array parameter, the rest by pop_sub_chain */
[[gnu::always_inline]] static inline Node *pop_elem_array()
{
	Node *top = TOP();
	if (top->type == Node_var_array) {
		stack_ptr--;
		return top;
	}
	if (top->type == Node_param_list) {
		Node *r = frame_ptr->stack[top->param_index];
		if (r->type == Node_array_ref)
			r = r->original;
		if (r->type == Node_var_array) {
			stack_ptr--;
			return r;
		}
	}
	return pop_sub_chain();
}

/* Where control goes on after a statement a fused run did: past a no-op
   and a jump that carry no line. */
[[gnu::always_inline]] static inline Instruction *go_on(Instruction *p)
{
	if (p->opcode == Op_no_op && p->line == 0)
		p = p->next;
	if (p->opcode == Op_jmp && p->line == 0)
		p = target_jmp(p);
	return p;
}

/* The field an Op_field_builtin (Op_field_pair) run hands to its built-in */
[[gnu::always_inline]] static inline Node *fused_field(Instruction *pc)
{
	Node *k = memory(pc);
	return k->num == 0 && field0_valid ? fields_arr[0] : *r_get_field(k, nullptr, true);
}

/* length($k) or index($k, "text") of the Op_field_builtin run at pc, f its
   field, when the bytes are the characters and IGNORECASE is off: no call */
[[gnu::always_inline]] static inline bool field_number(Instruction *pc, Node *f, double *x)
{
	if ((f->flags & STRCUR) == 0 || (f->stfmt != -1 && f->stfmt != CONVFMTidx))
		return false;
	if (builtin(fused_end(pc)) == do_length) {
		if (vesk_mb_cur_max != 1 && (f->flags & ASCII_ONLY) == 0 && !ascii_only(f))
			return false;
		*x = (double) f->stlength;
		return true;
	}
	Node *c = memory(pc->next->next);
	if (IGNORECASE || (c->flags & STRCUR) == 0 || (c->stfmt != -1 && c->stfmt != CONVFMTidx) ||
	    (vesk_mb_cur_max != 1 && (f->flags & c->flags & ASCII_ONLY) == 0 && !(ascii_only(f) && ascii_only(c))))
		return false;
	*x = (double) (c->stlength == 0 ? 1 : byte_index(f->stptr, f->stlength, c->stptr, c->stlength));
	return true;
}

/* s op= x as a statement, which the pass found at t, on a plain number s:
   done, and the record past its pop; else nullptr */
[[gnu::always_inline]] static inline Instruction *sink_number(Instruction *t, double x)
{
	Node *sv = scalar_var(memory(t));
	if (sv == nullptr || !plain_number(sv->value))
		return nullptr;
	Node *s = sv->value;
	int aop = t->next->opcode;
	put_number(s, aop == Op_assign_plus ? s->num + x : aop == Op_assign_minus ? s->num - x : s->num * x);
	return go_on(t->next->next->next);
}

/* A number a fused run made, handed to what takes it at nx: the + or - of
   which it is the right operand, and then s op= as a statement when the
   pass found one there (sink), done where they are; else pushed.  The
   record where control goes on. */
[[gnu::always_inline]] static inline Instruction *take_number(double x, Instruction *nx, bool sink)
{
	int op = base_of(nx->opcode);
	if (op == Op_plus || op == Op_minus) {
		Node *t1 = TOP();
		if (t1->type == Node_val && (t1->flags & NUMCUR) != 0) {
			x = op == Op_plus ? t1->num + x : t1->num - x;
			nx = nx->next;
			if (Instruction *past = sink ? sink_number(nx, x) : nullptr) {
				stack_ptr--;
				DEREF(t1);
				return past;
			}
			if (plain_number(t1)) {
				put_number(t1, x);
			} else {
				Node *res = new_number(x);
				DEREF(t1);
				REPLACE(res);
			}
			return nx;
		}
	} else if (Instruction *past = sink ? sink_number(nx, x) : nullptr) {
		return past;
	}
	PUSH(new_number(x));
	return nx;
}

/* A piece of text a fused run made, ascii its mark, stored by the
   Op_store_var at st in the variable's own value when nobody shares it;
   false when st is not such a store. */
[[gnu::always_inline]] static inline bool store_piece(Instruction *st, const char *p, size_t len, uint32_t ascii)
{
	if (st->opcode != Op_store_var || initval(st) != nullptr)
		return false;
	Node **lhs = store_target(memory(st));
	Node *old = *lhs;
	if (old->refcount == 1 && old->type == Node_val && (old->flags & MALLOC) != 0) {
		if ((old->flags & (STRCUR | WSTRCUR)) == STRCUR && len <= old->stlength && old->stlength - len <= 64) {
			/* the text's own buffer holds it: as refill_str_node keeps it */
			copy_short(old->stptr, p, len);
			renew_text(old, len);
			old->flags |= ascii;
			return true;
		}
		refill_str_node(old, p, len);
		old->flags |= ascii;
		return true;
	}
	Node *r = make_string(p, len);
	r->flags |= ascii;
	unref(old);
	*lhs = r;
	return true;
}

/* Where the getline g's value r sends the run, g's test of a number
   constant and its jump found by the pass */
[[gnu::always_inline]] static inline Instruction *getline_jump(Instruction *g, int r)
{
	Instruction *c = g->next;
	Instruction *cmp = c->next;
	Instruction *j = cmp->next;
	bool truth = compare_truth(base_of(cmp->opcode), cmp_doubles((double) r, memory(c)->num));
	return truth == (j->opcode == Op_jmp_true) ? target_jmp(j) : j->next;
}

/* lhs := the cell of a[s] a store goes into, the subscripts and the array
   popped. A store the array must see (its op_store) or a variable reached
   through SYMTAB (its assign hook) waits in pend_array, pend_sub and
   pend_hook for Op_subscript_assign. reference is read only by lint. A
   macro: written into the loop's case, the loop keeps its registers. */
#define ELEMENT_LHS(lhs, subs, reference)                                                \
	do {                                                                             \
		pend_hook = nullptr;                                                     \
		Node *s_ = pop_subscript(subs);                                          \
		Node *a_ = pop_elem_array();                                             \
		if (do_lint() && in_array(a_, s_) == nullptr)                            \
			lint_missing_element(a_, s_, (reference) != 0);                  \
		lhs = assoc_lookup(a_, s_);                                              \
		if ((*lhs)->type == Node_var_array)                                      \
			fatal_array_elem_scalar(a_, s_);                                 \
		if (a_ == func_table) {                                                  \
			fatal(_("cannot assign to elements of FUNCTAB"));                \
		} else if (a_ == symbol_table &&                                         \
			   ((*lhs)->type == Node_var || (*lhs)->type == Node_var_new)) { \
			update_global_values();                                          \
			Node *var_ = *lhs;                                               \
			if (var_->type == Node_var_new) {                                \
				var_->type = Node_var;                                   \
				var_->value = dupnode(Nnull_string);                     \
			}                                                                \
			lhs = &var_->value;                                              \
			pend_hook = var_->assign_hook;                                   \
		}                                                                        \
		if (pend_sub != nullptr) { /* a store that never completed */            \
			DEREF(pend_sub);                                                 \
			pend_sub = nullptr;                                              \
			pend_array = nullptr;                                            \
		}                                                                        \
		if (a_->array_func->op_store != nullptr) {                               \
			pend_array = a_;                                                 \
			pend_sub = s_;                                                   \
		} else {                                                                 \
			DEREF(s_);                                                       \
		}                                                                        \
	} while (0)

/* the element store Op_subscript_assign completes, out of the loop */
struct PendingStore {
	Node *array;
	Node *sub;
	HookFn hook;
};

/* A plain getline into an element (GETLINE_INTO_ELEMENT): the record read
   from the main input, then the element found, even when nothing was read,
   as a target is, and the record stored in it. */
[[gnu::noinline]] static int getline_element(PendingStore *pend)
{
	GetlineText t;
	int r = getline_text(curfile, &t);
	if (r == GETLINE_INPUT_ENDED)
		return r;
	Node *&pend_array = pend->array;
	Node *&pend_sub = pend->sub;
	HookFn &pend_hook = pend->hook;
	Node **lhs;
	ELEMENT_LHS(lhs, 1, 0);
	if (r == 1)
		store_getline_text(lhs, &t);
	return r;
}

/* a fused record's case gives the record back to its base opcode's case */
#define FALL_BACK(name) goto F_##name

/* on to target: the plain loop dispatches where it is, a jump of its own */
#define JUMP(target)                         \
	do {                                 \
		if constexpr (!hooked) {     \
			DISPATCH_AT(target); \
		} else {                     \
			ni = (target);       \
			goto jumped;         \
		}                            \
	} while (0)

/* on to target, a record whose line is the one sourceline holds (or none):
   the fusing pass made sure of it */
#define JUMP_ON_LINE(target)                           \
	do {                                           \
		if constexpr (!hooked) {               \
			pc = (target);                 \
			goto *dispatch[pc->opcode & 255]; \
		} else {                               \
			ni = (target);                 \
			goto jumped;                   \
		}                                      \
	} while (0)

/* the hooked loop dispatches by its switch: its copy of the labels goes unused */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-label"
template <bool hooked>
static int interpret_loop(Instruction *code)
{
	Instruction *pc = code;
	Instruction *ni;
	/* pending element store of Op_subscript_lhs, local to this run */
	Node *pend_array = nullptr;
	Node *pend_sub = nullptr;
	HookFn pend_hook = nullptr;	/* assign hook of a variable reached through SYMTAB */
	bool cmp_truth;	/* the outcome of a comparison, to push or to jump on */
	Node *ret_val;	/* the value a call returns, on its way to the caller */
	/* a table of the cases' addresses: no range check, one jump */
#define VESK_OPCODE_LABEL(name, text) &&L_Op_##name,
#define VESK_FOUR_DEFAULTS &&L_default, &&L_default, &&L_default, &&L_default,
#define VESK_32_DEFAULTS                                                                                      \
	VESK_FOUR_DEFAULTS VESK_FOUR_DEFAULTS VESK_FOUR_DEFAULTS VESK_FOUR_DEFAULTS VESK_FOUR_DEFAULTS         \
		VESK_FOUR_DEFAULTS VESK_FOUR_DEFAULTS VESK_FOUR_DEFAULTS
	/* padded past 256 entries, so a mask keeps any opcode in the table */
#define VESK_FUSED_LABEL(name, base, shape) &&L_Op_##name,
	static const void *const dispatch[] = {VESK_OPCODES(VESK_OPCODE_LABEL) VESK_FUSED_OPCODES(VESK_FUSED_LABEL)
						       VESK_32_DEFAULTS VESK_32_DEFAULTS VESK_32_DEFAULTS VESK_32_DEFAULTS};
#undef VESK_FUSED_LABEL
#undef VESK_32_DEFAULTS
#undef VESK_FOUR_DEFAULTS
#undef VESK_OPCODE_LABEL
	static_assert(Op_final >= 128 && Op_final <= 256 &&
			      sizeof(dispatch) / sizeof(dispatch[0]) == (size_t) Op_final + 128,
		      "one entry per opcode, then defaults past 255");

/* a hot site's own dispatch in the plain loop: a jump of its own predicts better */
#define DISPATCH_AT(target)                             \
	do {                                            \
		pc = (target);                          \
		if (pc->line > 0)                       \
			sourceline = pc->line;          \
		goto *dispatch[pc->opcode & 255];       \
	} while (0)

	for (;;) {
		if constexpr (hooked) {
			for (;;) {
				if (pc->line > 0)
					sourceline = pc->line;
				int i = 0;
				while (i < num_exec_hook && pre_execute[i](&pc) != 0)
					i++;
				if (i == num_exec_hook)
					break;
			}
		} else {
			int line = pc->line;
			if (line > 0)
				sourceline = line;
		}

		if constexpr (!hooked) {
			goto *dispatch[pc->opcode & 255];
		}
		switch (pc->opcode) {

		/* ---------------------------------------------------------- */
		/* pushing values                                             */

		L_Op_push_i:
		case Op_push_i: {
			Node *m = memory(pc);
			if ((m->flags & INTLSTR) != 0 && !do_traditional()) {
				char save = m->stptr[m->stlength];
				m->stptr[m->stlength] = '\0';
				const char *tr = dgettext(TEXTDOMAIN, m->stptr);
				/* copied before the byte is put back: tr may be the text itself */
				Node *r = make_string(tr, std::strlen(tr));
				m->stptr[m->stlength] = save;
				PUSH(r);
			} else {
				PUSH(dupnode(m));
			}
			break;
		}

		L_Op_push:
		case Op_push:
		L_Op_push_arg:
		case Op_push_arg: {
			Node *m = memory(pc);
			Node *var = m;
			if (m->type == Node_param_list && !do_lint()) {
				Node *p = frame_ptr->stack[m->param_index];
				if (p->type == Node_var)
					var = p;	/* a parameter holding a scalar */
			}
			if (var->type == Node_var) {	/* the common case */
				if (do_lint() && m->value == Nnull_string)
					lint_msg(_("reference to uninitialized variable `%s'"), m->vname);
				m = var;
				PUSH(dupnode(m->value));
				break;
			}
			Node *v = m;
			bool isparam = false;
			bool untyped_ref = false;
			if (v->type == Node_param_list) {
				isparam = true;
				v = frame_ptr->stack[v->param_index];
				if (v->type == Node_array_ref) {
					if (v->original->type == Node_var)
						untyped_ref = true;
					else
						v = v->original;
				}
			}
			if (untyped_ref || v->type == Node_var_new) {
				if (untyped_ref) {
					v->update_hook = nullptr;	/* prev_ref shared the word */
					v->assign_hook = nullptr;
				}
				v->type = Node_var;
				v->value = dupnode(Nnull_string);
				if (do_lint())
					lint_msg(isparam ? _("reference to uninitialized argument `%s'")
							 : _("reference to uninitialized variable `%s'"),
						 v->vname);
				PUSH(dupnode(Nnull_string));
			} else if (v->type == Node_var) {
				if (do_lint() && v->value == Nnull_string)
					lint_msg(isparam ? _("reference to uninitialized argument `%s'")
							 : _("reference to uninitialized variable `%s'"),
						 v->vname);
				PUSH(dupnode(v->value));
			} else if (v->type == Node_var_array) {
				if (base_of(pc->opcode) == Op_push_arg)
					PUSH(v);
				else
					fatal_array_in_scalar(v);
			} else {
				cant_happen();
			}
			break;
		}

		L_Op_push_param:
		case Op_push_param: {
			Node *m = memory(pc);
			Node *n = m->type == Node_param_list ? frame_ptr->stack[m->param_index] : m;
			if (n->type == Node_var)
				PUSH(dupnode(n->value));
			else
				PUSH(m);	/* bound by the frame set-up */
			break;
		}

		L_Op_push_lhs:
		case Op_push_lhs: {
			Node *m = memory(pc);
			Node *v = m->type == Node_param_list ? frame_ptr->stack[m->param_index] : m;
			if (v->type == Node_var && v->value != Nnull_string) {
				PUSH_CELL(&v->value);
				break;
			}
			PUSH_CELL(r_get_lhs(m, do_reference(pc) != 0));
			break;
		}

		L_Op_push_array:
		case Op_push_array: {
			Node *a = memory(pc);
			PUSH(a);
			break;
		}

		L_Op_push_re:
		case Op_push_re: {
			Node *m = memory(pc);
			if (m->type == Node_dynregex) {
				Node *p = POP_STRING();
				unref(m->regex_expr);
				m->regex_expr = p;
			}
			PUSH(m);
			break;
		}

		L_Op_pop:
		case Op_pop: {
			Node *x = POP_SCALAR();
			DEREF(x);
			break;
		}

		/* ---------------------------------------------------------- */
		/* arithmetic                                                 */

		L_Op_times:
		case Op_times:
		L_Op_times_i:
		case Op_times_i:
		L_Op_quotient:
		case Op_quotient:
		L_Op_quotient_i:
		case Op_quotient_i:
		L_Op_mod:
		case Op_mod:
		L_Op_mod_i:
		case Op_mod_i:
		L_Op_plus:
		case Op_plus:
		L_Op_plus_i:
		case Op_plus_i:
		L_Op_minus:
		case Op_minus:
		L_Op_minus_i:
		case Op_minus_i:
		L_Op_exp:
		case Op_exp:
		L_Op_exp_i:
		case Op_exp_i: {
			int op = pc->opcode;
			double r;
			Node *t2 = nullptr;
			if ((op & 1) == 0) {	/* the _i forms: constant right operand */
				r = force_number(memory(pc))->num;
				op--;
			} else {
				t2 = POP_NUMBER();
				r = t2->num;
			}
			Node *t1 = TOP_NUMBER();
			double v = arith(op, t1->num, r);
			/* a temporary that nobody else holds takes the result */
			if (plain_number(t1)) {
				put_number(t1, v);
				if (t2 != nullptr)
					DEREF(t2);
			} else if (t2 != nullptr && plain_number(t2)) {
				put_number(t2, v);
				DEREF(t1);
				REPLACE(t2);
			} else {
				if (t2 != nullptr)
					DEREF(t2);
				Node *res = new_number(v);
				DEREF(t1);
				REPLACE(res);
			}
			break;
		}

		L_Op_unary_minus:
		case Op_unary_minus: {
			Node *t1 = TOP_NUMBER();
			if (plain_number(t1)) {
				put_number(t1, -t1->num);
				break;
			}
			Node *r = new_number(-t1->num);
			DEREF(t1);
			REPLACE(r);
			break;
		}

		L_Op_concat:
		case Op_concat: {
			PUSH(concat_exp((int) expr_count(pc), (concat_flag(pc) & CSUBSEP) != 0));
			break;
		}

		/* ---------------------------------------------------------- */
		/* comparisons and truth                                      */

		L_Op_equal:
		case Op_equal:
		L_Op_notequal:
		case Op_notequal:
		L_Op_less:
		case Op_less:
		L_Op_greater:
		case Op_greater:
		L_Op_leq:
		case Op_leq:
		L_Op_geq:
		case Op_geq: {
			int c;
			Node *t2 = TOP();
			Node *t1 = PEEK(1);
			if (both_numbers(t1, t2)) {
				c = t1 == t2 ? 0 : cmp_doubles(t1->num, t2->num);
				stack_ptr--;
				DEREF(t1);
				DEREF(t2);
			} else {
				c = cmp_scalars();
			}
			REPLACE(dupnode(node_Boolean[compare_truth(base_of(pc->opcode), c) ? 1 : 0]));
			break;
		}

		L_Op_not:
		case Op_not: {
			Node *x = TOP_SCALAR();
			bool d = eval_condition(x);
			DEREF(x);
			REPLACE(dupnode(node_Boolean[d ? 0 : 1]));
			break;
		}

		L_Op_and:
		case Op_and:
		L_Op_or:
		case Op_or: {
			Node *x = POP_SCALAR();
			bool d = eval_condition(x);
			DEREF(x);
			if (d == (pc->opcode == Op_or)) {
				PUSH(dupnode(node_Boolean[d ? 1 : 0]));
				JUMP(target_jmp(pc)->next);
			}
			break;
		}

		L_Op_and_final:
		case Op_and_final:
		L_Op_or_final:
		case Op_or_final: {
			Node *x = TOP_SCALAR();
			bool d = eval_condition(x);
			REPLACE(dupnode(node_Boolean[d ? 1 : 0]));
			DEREF(x);
			break;
		}

		L_Op_line_range:
		case Op_line_range:
			if (triggered(pc) != 0)
				JUMP(target_jmp(pc));
			break;

		L_Op_cond_pair:
		case Op_cond_pair: {
			Node *x = TOP_SCALAR();
			long d = eval_condition(x) ? 1 : 0;
			DEREF(x);
			Instruction *rng = line_range(pc);
			if (triggered(rng) == 0 && d == 1) {
				(void) POP();
				triggered(rng) = 1;
				JUMP(target_jmp(rng));
			}
			long v = (triggered(rng) != 0 || d == 1) ? 1 : 0;
			triggered(rng) ^= d;
			REPLACE(dupnode(node_Boolean[v]));
			JUMP(target_jmp(pc));
		}

		L_Op_cond_exp:
		case Op_cond_exp:
			break;

		/* ---------------------------------------------------------- */
		/* increments and assignments                                 */

		L_Op_preincrement:
		case Op_preincrement:
		L_Op_predecrement:
		case Op_predecrement:
		L_Op_postincrement:
		case Op_postincrement:
		L_Op_postdecrement:
		case Op_postdecrement: {
			int op = pc->opcode;
			double incr = (op == Op_preincrement || op == Op_postincrement) ? 1.0 : -1.0;
			bool post = op == Op_postincrement || op == Op_postdecrement;
			Node **lhs = TOP_CELL();
			Node *x = force_number(*lhs);
			Node *old = post ? new_number(x->num) : nullptr;
			if (plain_number(x)) {
				put_number(x, x->num + incr);
			} else {
				Node *n = new_number(x->num + incr);
				*lhs = n;
				unref(x);
				x = n;
			}
			REPLACE(post ? old : dupnode(x));
			break;
		}

		L_Op_assign:
		case Op_assign: {
			Node **lhs = POP_CELL();
			Node *x = TOP_SCALAR();
			unref(*lhs);
			*lhs = dupnode(x);
			break;
		}

		L_Op_assign_times:
		case Op_assign_times:
		L_Op_assign_plus:
		case Op_assign_plus:
		L_Op_assign_minus:
		case Op_assign_minus: {
			/* a number cell nobody shares changes in place */
			Node **lhs = reinterpret_cast<Node **>(TOP());
			Node *t1 = *lhs;
			Node *t2 = PEEK(1);
			if (plain_number(t1) && t2->type == Node_val && (t2->flags & NUMCUR) != 0) {
				if (pc->opcode == Op_assign_plus)
					put_number(t1, t1->num + t2->num);
				else if (pc->opcode == Op_assign_minus)
					put_number(t1, t1->num - t2->num);
				else
					put_number(t1, t1->num * t2->num);
				stack_ptr -= 2;
				DEREF(t2);
				t1->refcount++;
				PUSH(t1);
				break;
			}
			op_assign(pc->opcode);
			break;
		}

		L_Op_assign_quotient:
		case Op_assign_quotient:
		L_Op_assign_mod:
		case Op_assign_mod:
		L_Op_assign_exp:
		case Op_assign_exp:
			op_assign(pc->opcode);
			break;

		L_Op_store_var:
		case Op_store_var: {
			Node **lhs = store_target(memory(pc));
			unref(*lhs);
			Node *c = initval(pc);
			*lhs = c != nullptr ? dupnode(c) : POP_SCALAR();
			break;
		}

		L_Op_store_sub:
		case Op_store_sub: {
			Node *a = force_array(memory(pc), true);
			Node *s = pop_subscript(store_sub_count(pc));
			Node **lhs = assoc_lookup(a, s);
			if ((*lhs)->type == Node_var_array)
				fatal_array_elem_scalar(a, s);
			HookFn hook = nullptr;
			if (a == func_table) {
				fatal(_("cannot assign to elements of FUNCTAB"));
			} else if (a == symbol_table) {
				Node *var = *lhs;
				if (var->type == Node_var_new) {
					var->type = Node_var;
					var->value = dupnode(Nnull_string);
				}
				if (var->type == Node_var) {
					lhs = &var->value;
					hook = var->assign_hook;	/* SYMTAB["OFS"] = x works like OFS = x */
				}
			}
			unref(*lhs);
			*lhs = POP_SCALAR();
			if (a->array_func->op_store != nullptr)
				(void) a->array_func->op_store(a, s);
			DEREF(s);
			if (hook != nullptr)
				hook();
			break;
		}

		L_Op_store_field:
		case Op_store_field: {
			Node *t = TOP_SCALAR();
			HookFn hook;
			Node **lhs = r_get_field(t, &hook, false);
			(void) POP();
			DEREF(t);
			unref(*lhs);
			*lhs = POP_SCALAR();
			if (hook != nullptr)
				hook();
			break;
		}

		L_Op_assign_concat:
		case Op_assign_concat: {
			Node **lhs = store_target(memory(pc));
			Node *t1 = force_string(*lhs);
			*lhs = t1;
			Node *t2 = POP_STRING();
			append_text(lhs, t1, t2);
			DEREF(t2);
			break;
		}

		L_Op_var_update:
		case Op_var_update:
			run_var_update(pc);
			break;

		L_Op_var_assign:
		case Op_var_assign:
		L_Op_field_assign:
		case Op_field_assign: {
			long ctxt = assign_ctxt(pc);
			if (ctxt == 0 || !skip_assign_hook(ctxt, TOP())) {
				HookFn hook = assign_var(pc);
				if (hook != nullptr)
					hook();
			}
			break;
		}

		/* ---------------------------------------------------------- */
		/* arrays                                                     */

		L_Op_subscript:
		case Op_subscript: {
			Node *s = pop_subscript(sub_count(pc));
			Node *a = pop_elem_array();
			if (do_lint() && in_array(a, s) == nullptr)
				lint_missing_element(a, s, true);
			Node *v;
			if (a == func_table) {
				static bool warned = false;
				if (do_lint() && !warned) {
					warned = true;
					lint_msg(_("FUNCTAB is a vesk extension"));
				}
				v = s;	/* the element's value is its subscript */
			} else {
				if (a == symbol_table)
					update_global_values();
				v = *assoc_lookup(a, s);
				DEREF(s);
				if (a == symbol_table) {
					static bool warned = false;
					if (do_lint() && !warned) {
						warned = true;
						lint_msg(_("SYMTAB is a vesk extension"));
					}
					if (v->type == Node_var)
						v = v->value;
					else if (v->type == Node_var_new)
						v = Nnull_string;	/* an untyped variable reads as "" */
				}
				if (v->type == Node_val)
					v = dupnode(v);
			}
			PUSH(v);
			break;
		}

		L_Op_sub_array:
		case Op_sub_array:
			/* only reduced to one value: pop_sub_chain walks the whole chain */
			PUSH(pop_subscript(sub_count(pc)));
			break;

		L_Op_subscript_lhs:
		case Op_subscript_lhs: {
			Node **lhs;
			ELEMENT_LHS(lhs, sub_count(pc), do_reference(pc));
			PUSH_CELL(lhs);
			break;
		}

		L_Op_subscript_assign:
		case Op_subscript_assign:
			if (pend_array != nullptr || pend_hook != nullptr) {
				bool skip = false;
				if (!stack_empty() && assign_ctxt(pc) != 0)
					skip = skip_assign_hook(assign_ctxt(pc), TOP());
				if (!skip) {
					if (pend_array != nullptr)
						(void) pend_array->array_func->op_store(pend_array, pend_sub);
					if (pend_hook != nullptr)
						pend_hook();
				}
				if (pend_sub != nullptr)
					DEREF(pend_sub);
				pend_array = nullptr;
				pend_sub = nullptr;
				pend_hook = nullptr;
			}
			break;

		L_Op_in_array:
		case Op_in_array: {
			Node *a = POP_ARRAY();
			Node *s = pop_subscript(expr_count(pc));
			bool found = in_array(a, s) != nullptr;
			DEREF(s);
			PUSH(dupnode(node_Boolean[found ? 1 : 0]));
			break;
		}

		L_Op_arrayfor_init:
		case Op_arrayfor_init: {
			static Node *sorted_in = nullptr;
			Node *a = POP_ARRAY();
			const char *how_to_sort = "@unsorted";
			long count = (long) (*a->array_func->op_length(a, nullptr))->table_size;
			Node listed;	/* the list's fields, until it is made */
			std::memset(&listed, 0, sizeof(Node));

			if (count > 0) {
				Node *order = nullptr;
				if (sorted_in == nullptr)
					sorted_in = make_string("sorted_in", 9);
				if (!do_posix() && PROCINFO_node != nullptr) {
					Node *r = in_array(PROCINFO_node, sorted_in);
					if (r != nullptr && r->type == Node_val) {
						r = force_string(r);
						if (r->stlength != 0) {
							/* held: a comparison function may assign sorted_in */
							order = dupnode(r);
							how_to_sort = order->stptr;
						}
					}
				}
				list_for_in(&listed, a, how_to_sort, (size_t) count);
				if (order != nullptr)
					unref(order);
			}

			Node *it = getnode();
			*it = listed;
			it->type = Node_arrayfor;
			it->position = -1;
			it->target_array = a;
			for_in_started(it);

			/* under the iterator, so that a body that deletes the array
			 * leaves it parked, never freed, while the loop runs */
			PUSH(a);
			PUSH(it);
			if (it->subscript_count == 0)
				JUMP(target_jmp(pc));
			break;
		}

		L_Op_arrayfor_incr:
		case Op_arrayfor_incr: {
			Node *it = TOP();
			long at = ++it->position;
			if (at == it->subscript_count) {
				if (do_lint()) {
					Node *a = it->target_array;
					long now = (long) (*a->array_func->op_length(a, nullptr))->table_size;
					if (now != it->subscript_count)
						lint_msg(_("for loop: array `%s' changed size from %ld to %ld during loop execution"),
							 array_vname(a), it->subscript_count, now);
				}
				JUMP(target_jmp(pc));
			}
			ForSlot *slot = it->for_slots + at;
			if (at >= it->key_slots_from) {
				Node *m = array_var(pc);
				if (m->type == Node_var && own_int_index(m->value)) {
					/* the usual step: the key into the variable's own index */
					m->value->num = static_cast<double>(slot->key);
					JUMP(pc->next);
				}
				store_int_index(store_target(m), slot->key);
				JUMP(pc->next);
			}
			Node *sub = take_listed(it, slot);
			Node *m = array_var(pc);
			if (m->type == Node_var) {	/* the usual step: a global variable */
				DEREF(m->value);
				m->value = sub;
				JUMP(pc->next);	/* the body's first record: a jump of its own */
			}
			Node **lhs = store_target(m);
			unref(*lhs);
			*lhs = sub;
			JUMP(pc->next);
		}

		L_Op_arrayfor_final:
		case Op_arrayfor_final:
			free_arrayfor(POP());
			(void) POP();	/* the array */
			break;

		L_Op_K_delete:
		case Op_K_delete: {
			Node *a = POP_ARRAY();
			int n = (int) expr_count(pc);
			do_delete(a, n);
			stack_ptr -= n;	/* do_delete released the subscripts in place */
			break;
		}

		L_Op_K_delete_loop:
		case Op_K_delete_loop: {
			Node *a = POP_ARRAY();
			Node **lhs = POP_CELL();
			do_delete_loop(a, lhs);
			break;
		}

		/* ---------------------------------------------------------- */
		/* fields and matching                                        */

		L_Op_field_spec:
		case Op_field_spec: {
			Node *t = TOP_SCALAR();
			Node **lhs = r_get_field(t, nullptr, true);
			DEREF(t);
			REPLACE(dupnode(*lhs));
			break;
		}

		L_Op_field_spec_lhs:
		case Op_field_spec_lhs: {
			Node *t = TOP_SCALAR();
			Node **lhs = r_get_field(t, &assign_var(target_assign(pc)), do_reference(pc) != 0);
			DEREF(t);
			REPLACE(reinterpret_cast<Node *>(lhs));
			break;
		}

		L_Op_match:
		case Op_match:
		L_Op_nomatch:
		case Op_nomatch:
		L_Op_match_rec:
		case Op_match_rec: {
			Node *m = memory(pc);
			Node *t;
			if (pc->opcode == Op_match_rec) {
				t = *get_field(0, nullptr);
			} else {
				t = force_string(TOP_SCALAR());
				if (m->type == Node_dynregex) {
					unref(m->regex_expr);
					m->regex_expr = t;	/* the stack's reference moves here */
					(void) POP();
					t = force_string(TOP_SCALAR());
				}
			}
			long r = research(re_update(m), t->stptr, 0, t->stlength, 0);
			bool b = pc->opcode == Op_nomatch ? r < 0 : r >= 0;
			if (pc->opcode == Op_match_rec) {
				PUSH(dupnode(node_Boolean[b ? 1 : 0]));
			} else {
				DEREF(t);
				REPLACE(dupnode(node_Boolean[b ? 1 : 0]));
			}
			break;
		}

		/* ---------------------------------------------------------- */
		/* control flow                                               */

		L_Op_jmp:
		case Op_jmp:
		L_Op_K_break:
		case Op_K_break:
		L_Op_K_continue:
		case Op_K_continue:
			JUMP(target_jmp(pc));

		L_Op_jmp_true:
		case Op_jmp_true:
		L_Op_jmp_false:
		case Op_jmp_false: {
			Node *x = POP_SCALAR();
			bool d = eval_condition(x);
			DEREF(x);
			if (d == (pc->opcode == Op_jmp_true))
				JUMP(target_jmp(pc));
			break;
		}

		L_Op_K_case:
		case Op_K_case: {
			bool matched;
			if (match_exp(pc + 1) != 0) {
				Node *m = POP();
				Node *s = force_string(TOP_SCALAR());
				matched = research(re_update(m), s->stptr, 0, s->stlength, 0) >= 0;
			} else {
				Node *c = POP_SCALAR();
				Node *s = TOP_SCALAR();
				matched = cmp_nodes(s, c) == 0;
				DEREF(c);
			}
			if (matched) {
				Node *s = POP();
				DEREF(s);
				JUMP(target_jmp(pc));
			}
			break;
		}

		L_Op_rule:
		case Op_rule:
			currule = (int) in_rule(pc);
			source = source_file(pc);
			break;

		L_Op_func:
		case Op_func:
			source = source_file(pc);
			break;

		L_Op_no_op:
		case Op_no_op:
		L_Op_K_default:
		case Op_K_default:
		L_Op_K_do:
		case Op_K_do:
		L_Op_K_for:
		case Op_K_for:
		L_Op_K_arrayfor:
		case Op_K_arrayfor:
		L_Op_K_while:
		case Op_K_while:
		L_Op_K_switch:
		case Op_K_switch:
		L_Op_K_if:
		case Op_K_if:
		L_Op_K_else:
		case Op_K_else:
			break;

		L_Op_exec_count:
		case Op_exec_count:
			if (do_profile())
				exec_count(pc)++;
			break;

		L_Op_lint:
		case Op_lint:
			if (do_lint()) {
				switch (lint_type(pc)) {
				case LINT_assign_in_cond:
					lint_msg(_("assignment used in conditional context"));
					break;
				case LINT_no_effect:
					lint_msg(_("statement has no effect"));
					break;
				default:
					cant_happen();
				}
			}
			break;

		/* ---------------------------------------------------------- */
		/* the input loop and rule control                            */

		L_Op_newfile:
		case Op_newfile: {
			int r = nextfile(&curfile, false);
			if (r < 0)
				JUMP(target_jmp(pc));
			if (r == 0)
				JUMP(target_get_record(pc + 1));
			push_exec_state(pc, currule, source, stack_ptr);
			if (curfile == nullptr)
				JUMP(target_endfile(pc));
			break;	/* into the BEGINFILE part */
		}

		L_Op_after_beginfile:
		case Op_after_beginfile: {
			after_beginfile(&curfile);
			Instruction *resume = pop_exec_state(&currule, &source, nullptr);
			if (resume == nullptr)
				cant_happen();
			if (base_of(resume->opcode) != Op_K_getline && curfile != nullptr)
				break;	/* on to Op_get_record */
			JUMP(resume);
		}

		L_Op_get_record:
		case Op_get_record: {
			int errcode = 0;
			if (curfile == nullptr)	/* a plain getline used up the input */
				JUMP(target_jmp(target_newfile(pc)));
			if (inrec(curfile, &errcode) == 0)
				break;
			if (errcode > 0 && (do_traditional() || has_endfile(pc) == 0))
				fatal(_("error reading input file `%s': %s"), input_name(curfile), os_strerror(errcode));
			JUMP(target_newfile(pc));
		}

		L_Op_after_endfile:
		case Op_after_endfile: {
			Instruction *resume = pop_exec_state(&currule, &source, nullptr);
			if (resume == nullptr)
				cant_happen();
			JUMP(resume);
		}

		L_Op_K_getline_redir:
		case Op_K_getline_redir: {
			if ((currule == BEGINFILE || currule == ENDFILE) && into_var(pc) == 0 &&
			    redir_type(pc) == redirect_input)
				fatal(_("`getline' invalid inside `%s' rule"), ruletab[currule]);
			int r = do_getline_redir((int) into_var(pc), (int) redir_type(pc));
			PUSH(getline_value(r));
			break;
		}

		L_Op_K_getline:
		case Op_K_getline: {
			if (currule == Rule_none || currule == BEGINFILE || currule == ENDFILE)
				fatal(_("non-redirected `getline' invalid inside `%s' rule"), ruletab[currule]);
			int r;
			for (;;) {
				/* an input still open that has not ended needs no nextfile */
				int ret = 0;
				if (curfile == nullptr || (curfile->flags & IOP_AT_EOF) != 0) {
					if (into_var(pc) == 1)
						hold_getline_target(stack_ptr);
					ret = nextfile(&curfile, false);
				}
				if (ret > 0) {
					/* the BEGINFILE or ENDFILE part runs, then this instruction again */
					push_exec_state(pc, currule, source, stack_ptr);
					JUMP(curfile != nullptr ? target_beginfile(pc + 1) : target_endfile(pc + 1));
				}
				if (into_var(pc) == GETLINE_INTO_ELEMENT) {
					PendingStore pend = { pend_array, pend_sub, pend_hook };
					r = getline_element(&pend);
					pend_array = pend.array;
					pend_sub = pend.sub;
					pend_hook = pend.hook;
				} else {
					r = do_getline((int) into_var(pc), curfile);
				}
				if (r != GETLINE_INPUT_ENDED)
					break;
			}
			PUSH(getline_value(r));
			break;
		}

		L_Op_K_next:
		case Op_K_next:
			if (currule != Rule)
				fatal(_("`next' cannot be called from a `%s' rule"), ruletab[currule]);
			(void) unwind_stack(0);
			JUMP(target_jmp(pc));

		L_Op_K_nextfile:
		case Op_K_nextfile: {
			if (currule != Rule && currule != BEGINFILE)
				fatal(_("`nextfile' cannot be called from a `%s' rule"), ruletab[currule]);
			int ret = nextfile(&curfile, true);
			Instruction *resume;
			if (currule == BEGINFILE) {
				long depth = 0;
				resume = pop_exec_state(&currule, &source, &depth);
				if (resume == nullptr)
					cant_happen();
				(void) unwind_stack(depth);
				if (ret == 0)
					JUMP(resume);	/* an unopenable file: no ENDFILE rules */
			} else {
				(void) unwind_stack(0);
				resume = target_newfile(pc);
			}
			push_exec_state(resume, currule, source, stack_ptr);
			JUMP(target_endfile(pc));
		}

		L_Op_K_exit:
		case Op_K_exit: {
			if (currule == Rule_none)
				fatal(_("`exit' cannot be called in the current context"));
			exiting = true;
			Node *x = POP_SCALAR();
			if (x != bare_exit_value()) {
				x = force_number(x);
				exit_val = double_to_status(x->num);
				exit_status_given = true;
			}
			DEREF(x);
			if (currule == BEGINFILE || currule == ENDFILE)
				(void) pop_exec_state(&currule, &source, nullptr);
			(void) unwind_stack(0);
			if (currule == END)
				JUMP(target_atexit(pc));
			JUMP(target_end(pc));
		}

		L_Op_atexit:
		case Op_atexit: {
			source = nullptr;
			sourceline = 0;
			(void) nextfile(&curfile, true);
			bool stdio_problem = false;
			(void) close_io(&stdio_problem);
			if (stdio_problem && !exit_status_given && exit_val == 0)
				exit_val = 1;
			close_extensions();
			break;
		}

		L_Op_stop:
		case Op_stop:
			if (pend_sub != nullptr)
				DEREF(pend_sub);
			return 0;

		/* ---------------------------------------------------------- */
		/* calls                                                      */

		L_Op_func_call:
		case Op_func_call: {
			Node *f = func_body(pc);
			if (f == nullptr) {
				f = lookup(func_name(pc));
				if (f == nullptr || (f->type != Node_func && f->type != Node_ext_func &&
						     f->type != Node_old_ext_func))
					fatal(_("function `%s' not defined"), func_name(pc));
				func_body(pc) = f;
			}
			if (f->type == Node_ext_func || f->type == Node_old_ext_func) {
				/* rewritten for good into a direct extension call */
				Instruction *sym = f->code;
				char *name = func_name(pc);
				long argc = (int32_t) arg_count(pc + 1);
				pc->opcode = f->type == Node_ext_func ? Op_ext_builtin : Op_old_ext_builtin;
				make_ext_call(pc, sym, argc, name);
				JUMP(pc);
			}
			JUMP(setup_frame(pc));
		}

		L_Op_indirect_func_call:
		case Op_indirect_func_call: {
			long argc = arg_count(pc + 1);
			Node *t = PEEK(argc);
			if (t->type != Node_val)
				fatal(_("indirect function call requires a simple scalar value"));
			t = force_string(t);
			Node *f = func_body(pc);
			if (t->stlength > 0 && f != nullptr && std::strlen(f->vname) == t->stlength &&
			    std::memcmp(f->vname, t->stptr, t->stlength) == 0)
				JUMP(setup_frame(pc));
			f = nullptr;
			if (t->stlength > 0 && std::strlen(t->stptr) == t->stlength)
				f = lookup(t->stptr);
			if (f == nullptr)
				fatal(_("function called indirectly through `%s' does not exist"), func_name(pc));
			if (f->type == Node_ext_func || f->type == Node_old_ext_func)
				fatal(_("cannot (yet) call extension functions indirectly"));
			if (f->type != Node_func)
				fatal(_("function called indirectly through `%s' does not exist"), func_name(pc));
			func_body(pc) = f;
			JUMP(setup_frame(pc));
		}

		L_Op_K_return:
		case Op_K_return:
			ret_val = POP_SCALAR();
		[[maybe_unused]] returning: {
			/* pc is the return; ret_val holds the reference to the value */
			Node *v = ret_val;
			long depth = frame_ptr->caller_depth;
			Instruction *resume;
			Node **top = stack_ptr;
			if (top - stack_bottom == depth && (*top)->type == Node_frame) {
				/* nothing but the frame left: its slot takes the value, and the
				   stack's top stays where it is */
				resume = restore_frame(*top);
				*top = v;
			} else {
				resume = unwind_stack(depth);
				*++stack_ptr = v;	/* the frame's slot at least is free */
			}
			if (resume == nullptr)
				cant_happen();
			JUMP(resume);
		}

		L_Op_builtin:
		case Op_builtin: {
			Node *r = builtin(pc)((int) arg_count(pc));
			PUSH(r);
			break;
		}

		L_Op_sub_builtin:
		case Op_sub_builtin: {
			Node *r = do_sub((int) arg_count(pc), (unsigned int) sub_flags(pc));
			PUSH(r);
			break;
		}

		L_Op_ext_builtin:
		case Op_ext_builtin:
		L_Op_old_ext_builtin:
		case Op_old_ext_builtin: {
			int n = (int) arg_count(pc);
			Node *r;
			PUSH_CODE(pc);
			if (pc->opcode == Op_ext_builtin) {
				ExtValue result;
				std::memset(&result, 0, sizeof(result));
				ExtValue *rv = extfunc(pc)(n, &result);
				r = awk_value_to_node(rv);
			} else {
				r = builtin(pc)(n);
			}
			(void) POP_CODE();
			if (r == nullptr) {
				/* nothing to push would corrupt the stack: the call's value is "" */
				warning(_("function `%s' returned no value; using the null string"),
					ext_name(pc) != nullptr ? ext_name(pc) : "?");
				r = dupnode(Nnull_string);
			}
			while (n-- > 0) {
				Node *arg = POP();
				if (arg != nullptr && arg->type == Node_val)
					DEREF(arg);
			}
			PUSH(r);
			break;
		}

		/* ---------------------------------------------------------- */
		/* statements done by routines                                */

		L_Op_K_print:
		case Op_K_print:
			do_print((int) expr_count(pc), (int) redir_type(pc));
			break;

		L_Op_K_printf:
		case Op_K_printf:
			do_printf((int) expr_count(pc), (int) redir_type(pc));
			break;

		L_Op_K_print_rec:
		case Op_K_print_rec:
			do_print_rec((int) print_rec_count(pc), (int) redir_type(pc));
			break;

#include "interp/fused_cases.inc"

		L_default:
		L_Op_illegal:
		L_Op_breakpoint:
		L_Op_token:
		L_Op_symbol:
		L_Op_list:
		L_Op_K_function:
		default:
			fatal(_("Sorry, don't know how to interpret `%s'"), opcode2str(pc->opcode));
		}

		ni = pc->next;
	jumped:
		if constexpr (hooked) {
			if (post_execute != nullptr)
				post_execute(pc);
		}
		pc = ni;
	}
}

#pragma GCC diagnostic pop

#undef JUMP
#undef DISPATCH_AT
#undef FALL_BACK


int (*interpret)(Instruction *) = r_interpret;
Node *node_Boolean[2];
int currule;
bool exiting;
bool exit_status_given;

Node *bare_exit_value()
{
	static Node *keep;
	if (keep == nullptr) {
		keep = make_string("", 0);
		keep->num = 0.0;
		keep->flags |= NUMCUR | NUMBER;
	}
	return keep;
}

/* Output to a pipe or file is written in large blocks: a print statement
   costs no system call. A terminal keeps its line discipline; print
   flushes it after every statement. */
static char stdout_buffer[64 * 1024];

int nested_runs = 0;

/* VESK_NO_FUSE leaves the lists as written and runs them in the general
   build of the loop, so that every fast path can be checked against the
   records it replaces. */
static bool no_fuse;

int r_interpret(Instruction *code)
{
	static bool fused = false;
	if (!fused) {
		fused = true;
		fuse_program();
	}
	return interpret_loop<false>(code);
}

int h_interpret(Instruction *code)
{
	return interpret_loop<true>(code);
}

void init_interpret()
{
	no_fuse = std::getenv("VESK_NO_FUSE") != nullptr;
	long newval = getenv_long("VESK_STACKSIZE");
	if (newval > 0)
		STACK_SIZE = newval;
	if (STACK_SIZE > LONG_MAX / (long) sizeof(Node *)) {
		errno = ENOMEM;
		alloc_failed("grow_stack", "stack_bottom", (size_t) LONG_MAX);
	}
	stack_bottom = static_cast<Node **>(emalloc((size_t) STACK_SIZE * sizeof(Node *),
						      "grow_stack", "stack_bottom"));
	stack_ptr = stack_bottom - 1;
	stack_top = stack_bottom + STACK_SIZE - 1;

	frame_ptr = getnode();
	std::memset(frame_ptr, 0, sizeof(Node));
	frame_ptr->type = Node_frame;

	node_Boolean[0] = make_number(0.0);
	node_Boolean[0]->flags |= NUMINT;
	node_Boolean[1] = make_number(1.0);
	node_Boolean[1]->flags |= NUMINT;

	interpret = num_exec_hook > 0 || no_fuse ? h_interpret : r_interpret;

	if (!output_is_tty)	/* main asked isatty just before */
		(void) setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
}

} // namespace vesk
