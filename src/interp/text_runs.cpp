// The runs of substr and length kept out of the loop: substr(s, v, c) and
// substr($k, v, c) with what takes the piece (a store, index, a comparison
// with a text deciding a jump), and v op length(w) deciding a jump.
#include "awk.h"
#include "interp/interp.h"
#include "interp/loop.h"

namespace vesk {

/* the field $k of a run that starts at the push of its number k */
static inline Node *run_field(Instruction *pc)
{
	Node *k = memory(pc);
	return k->num == 0 && field0_valid ? fields_arr[0] : *r_get_field(k, nullptr, true);
}

/* A current text whose bytes are its characters */
static inline bool byte_text(Node *t)
{
	return t->type == Node_val && (t->flags & STRCUR) != 0 && (t->stfmt == -1 || t->stfmt == CONVFMTidx) &&
	       (vesk_mb_cur_max == 1 || ascii_only(t));
}

/* Where a truth sends the run from j, the jump or the && / || that takes
   it (as the comparison's own case would) */
static inline Instruction *truth_taken(Instruction *j, bool t)
{
	if (j->opcode == Op_and || j->opcode == Op_or) {
		if (t == (j->opcode == Op_or)) {
			PUSH(dupnode(node_Boolean[t ? 1 : 0]));
			return target_jmp(j)->next;
		}
		return j->next;
	}
	return t == (j->opcode == Op_jmp_true) ? target_jmp(j) : j->next;
}

Instruction *substr_run(Instruction *pc, bool field)
{
	if (do_lint())	/* turned on by the program: the records warn their own way */
		return nullptr;
	Instruction *vi = field ? pc->next->next : pc->next;
	Node *t;
	if (field) {
		t = run_field(pc);
	} else {
		Node *var = scalar_var(memory(pc));
		if (var == nullptr)
			return nullptr;
		t = var->value;
	}
	Node *v = memory(vi);
	if (base_of(vi->opcode) == Op_push) {
		Node *var = scalar_var(v);
		if (var == nullptr)
			return nullptr;
		v = var->value;
	}
	/* a start inside the text and a length of 1 or more, as do_substr
	   truncates them; the rest is the records' own work */
	if (v->type != Node_val || (v->flags & NUMCUR) == 0 || !byte_text(t))
		return nullptr;
	double d_index = v->num;
	if (!(d_index >= 1 && d_index - 1 < (double) (long) t->stlength))
		return nullptr;
	size_t indx = (size_t) (long) (d_index - 1);
	size_t length = t->stlength - indx;
	Instruction *bi = vi->next;
	if (base_of(bi->opcode) == Op_push_i) {
		double d_length = memory(bi)->num;
		if (!(d_length >= 1))
			return nullptr;
		if (d_length < (double) (long) length)
			length = (size_t) (long) d_length;
		bi = bi->next;
	}
	const char *p = t->stptr + indx;
	bool ascii = (t->flags & ASCII_ONLY) != 0;
	Instruction *end = fused_end(pc);
	if (end == bi) {
		PUSH(text_piece(p, length, ascii));
		return bi->next;
	}
	Instruction *nx = bi->next;
	int op = base_of(nx->opcode);
	if (op == Op_store_var) {
		/* t = substr(...): one byte is a kept value; a longer piece goes
		   into the variable's own value when only it holds one, unless
		   that value is the text itself */
		Node **lhs = store_target(memory(nx));
		Node *old = *lhs;
		if (length > 1 && old != t && old->refcount == 1 && old->type == Node_val && (old->flags & MALLOC) != 0) {
			refill_str_node(old, p, length);
			if (ascii)
				old->flags |= ASCII_ONLY;
		} else {
			Node *r = text_piece(p, length, ascii);
			unref(old);
			*lhs = r;
		}
		return nx->next;
	}
	if (op == Op_builtin) {
		/* index(w, piece), w below on the stack */
		Node *w = TOP();
		if (IGNORECASE || !byte_text(w))
			return nullptr;
		long r = byte_index(w->stptr, w->stlength, p, length);
		stack_ptr--;
		DEREF(w);
		if (end != nx)
			return truth_taken(end, r != 0);
		PUSH(make_number((double) r));
		return nx->next;
	}
	/* piece == "text" (or !=) */
	Node *m = memory(nx);
	if (IGNORECASE || do_posix() || (m->stfmt != -1 && m->stfmt != CONVFMTidx))
		return nullptr;
	bool same = m->stlength == length && (length == 0 || std::memcmp(m->stptr, p, length) == 0);
	return truth_taken(end, same == (base_of(nx->next->opcode) == Op_equal));
}

Instruction *length_cmp_run(Instruction *pc)
{
	Node *var = scalar_var(memory(pc));
	constexpr uint32_t mask = NUMCUR | NUMBER | MAYBE_NUM | INTIND;
	if (var == nullptr || do_lint() || var->value->type != Node_val || (var->value->flags & mask) != (NUMCUR | NUMBER))
		return nullptr;
	Instruction *n1 = pc->next;
	Instruction *lb;	/* the call */
	Node *t;
	if (base_of(n1->opcode) == Op_push_arg) {
		Node *w = scalar_var(memory(n1));
		if (w == nullptr)
			return nullptr;
		t = w->value;
		lb = n1->next;
	} else {
		t = run_field(n1);
		lb = n1->next->next;
	}
	if (!byte_text(t))
		return nullptr;
	int op = base_of(lb->next->opcode);
	return truth_taken(fused_end(pc), compare_truth(op, cmp_doubles(var->value->num, (double) t->stlength)));
}

} // namespace vesk
