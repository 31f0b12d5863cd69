// Code the debugger runs of its own: printf, eval and conditions, under a
// trap that turns their fatal errors into failed commands; closing down;
// the instruction dump and trace.
#include "debug/debug.h"
#include "interp/interp.h"
#include "values/values.h"
#include "frontend/frontend.h"
#include "io/io.h"
#include "ext/ext.h"
#include "profile/profile.h"

namespace vesk {

// Number of unknown names met while a condition is being parsed. parse_condition zeroes it just
// before the parse, check_symbol raises it, and a value above zero rejects the condition even if
// the parse itself succeeded.
int invalid_symbol;
// Set only around the execute_code call in do_eval. While it is null, in_eval_body finds nothing,
// so a return reached while a condition runs is not refused.
static Instruction *eval_body_first;	/* body of the @eval being run */

/* ------------------------------------------------------------------ */
/* The fatal-error trap                                                */

struct TrapSave {
	// Tells whether an outer trap was armed; buf holds something only when this is true.
	bool was_valid;
	sigjmp_buf buf;
};

// Must run before sigsetjmp, which overwrites fatal_tag and would lose the outer trap's buffer.
// The sigsetjmp call stays outside the macro's helpers, in the function that does the work,
// because a jump may only land in a frame that is still active.
#define ARM_TRAP(save)                                                   \
	do {                                                             \
		(save).was_valid = fatal_tag_valid;                       \
		if ((save).was_valid)                                     \
			std::memcpy((save).buf, fatal_tag, sizeof(sigjmp_buf)); \
		fatal_tag_valid = true;                                   \
	} while (0)

// Has to run on both the normal path and the path reached by a jump. With no outer trap the flag
// alone goes back to false, and the old buffer contents no longer count.
static void disarm_trap(TrapSave &save)
{
	fatal_tag_valid = save.was_valid;
	if (save.was_valid)
		std::memcpy(fatal_tag, save.buf, sizeof(sigjmp_buf));
}

// Runs code until it stops and pops one scalar as its result, so the code must leave a value on
// the stack. The caller owns the returned reference and must unref it. Null means that a fatal
// error was trapped or that exit_val was set.
Node *execute_code(Instruction *code)
{
	TrapSave save;
	int saved_flags = do_flags;
	// Depth and nesting count are taken before sigsetjmp and not changed afterwards, so they still
	// hold their values after a jump. The result r is assigned after sigsetjmp, which is why it
	// has to be volatile.
	long depth = stack_depth();
	int runs = nested_runs;
	Node *volatile r = nullptr;

	do_flags = 0;
	ARM_TRAP(save);
	if (sigsetjmp(fatal_tag, 1) == 0) {
		(void) interpret(code);
		r = POP_SCALAR();
	} else {
		(void) unwind_stack(depth);
		// The jump skips whatever interpret would have done on its way out, so the nesting count
		// is put back from the copy, just as the stack is cut back to its former depth.
		nested_runs = runs;
	}
	disarm_trap(save);
	do_flags = saved_flags;
	// A non-zero exit_val makes the run a failure even if a value was popped. It is cleared so
	// that it does not outlive this command, and the value is released because the caller only
	// sees null.
	if (exit_val != 0) {
		exit_val = 0;
		if (r != nullptr)
			unref(r);
		return nullptr;
	}
	return r;
}

// Compares record addresses along the next chain, so an instruction belonging to another function
// is not found even if it has the same opcode.
static bool in_eval_body(Instruction *pc)
{
	for (Instruction *ip = eval_body_first; ip != nullptr; ip = ip->next)
		if (ip == pc)
			return true;
	return false;
}

// Returns 1 when the instruction at *pi may run, and 0 when it was refused and *pi already points
// past it. A refused getline or return must still take its operands off the stack, or the
// instructions that follow would work on the wrong values.
int pre_execute_code(Instruction **pi)
{
	Instruction *pc = *pi;
	switch (pc->opcode) {
	case Op_K_getline:
		/* the rest of the text runs: the target goes, the result reads
		 * as a getline that read nothing */
		d_error(_("`%s' not allowed in current context; statement ignored"), op2str(pc->opcode));
		// With two subscripts the loop drops two values, stops at the first entry that is not a
		// Node_val, and the last POP takes the array. The subscripts are dereferenced, while the
		// array entry is only popped. A plain variable target is a single entry.
		if (into_var(pc) == GETLINE_INTO_ELEMENT) {
			while (TOP()->type == Node_val)	/* the subscripts, then the array */
				DEREF(POP());
			(void) POP();
		} else if (into_var(pc)) {
			(void) POP();
		}
		PUSH(make_number(0));
		*pi = pc->next;
		return 0;
	case Op_K_next:
	case Op_K_exit:
	case Op_K_nextfile:
		d_error(_("`%s' not allowed in current context; statement ignored"), op2str(pc->opcode));
		*pi = pc->next;
		return 0;
	case Op_K_return:
		/* only the eval text's own explicit returns are refused; the
		 * functions it calls return normally */
		if (pc->next != nullptr && in_eval_body(pc)) {
			d_error("%s", _("`return' not allowed in current context; statement ignored"));
			// The value to be returned is already on the stack, so it is popped and released
			// before moving on. A return with no next instruction never gets here: there would be
			// nothing to continue with.
			Node *r = POP_SCALAR();
			unref(r);
			*pi = pc->next;
			return 0;
		}
		break;
	default:
		break;
	}
	return 1;
}

/* ------------------------------------------------------------------ */
/* printf                                                              */

/* printf's text, or null after a fatal error; the trap lives in a frame
 * of its own so that the caller's locals are not left to a longjmp */
[[gnu::noinline]] static Node *format_trapped(Node **tmp, int n)
{
	// format_tree is given the raw text pointer and length, so the format must have its string
	// form first, even if the user gave a number. The format is also tmp[0] of the array passed
	// on, and n counts it.
	force_string(tmp[0]);
	TrapSave save;
	Node *volatile r = nullptr;
	ARM_TRAP(save);
	if (sigsetjmp(fatal_tag, 1) == 0)
		r = format_tree(tmp[0]->stptr, tmp[0]->stlength, tmp, n);
	else
		exit_val = 0;
	disarm_trap(save);
	return r;
}

int do_print_f(CommandArg *arg, int)
{
	// Counts list entries, which is an upper bound on the values to print. For a format followed
	// by a[1][2] the list has four entries (format, array name, two subscripts), but only two
	// slots of tmp get filled.
	int count = 0;
	for (CommandArg *a = arg; a != nullptr; a = a->next)
		count++;
	if (count == 0)
		return 0;
	// The entries are borrowed from the arguments, variables, fields and arrays; no reference is
	// taken, so at the end only the array itself is freed.
	Node **tmp = static_cast<Node **>(ezalloc((size_t) count * sizeof(Node *), "do_print_f", "tmp"));
	int n = 0;
	for (CommandArg *a = arg; a != nullptr; a = a->next) {
		switch (a->type) {
		case ARG_VALUE:
			tmp[n++] = a->a_node;
			break;
		case ARG_VARIABLE: {
			Node *r = find_symbol(a->a_string, nullptr);
			if (r == nullptr)
				goto done;
			// An untyped variable prints as the null string and keeps its type.
			if (r->type == Node_var_new)
				tmp[n++] = Nnull_string;
			else if (r->type == Node_var)
				tmp[n++] = r->value;
			else {
				d_error(_("`%s' is not a scalar variable"), a->a_string);
				goto done;
			}
			break;
		}
		case ARG_FIELD:
			tmp[n++] = *get_field((long) force_number(a->a_node)->num, nullptr);
			break;
		// The entry holds the array name and the number of subscripts, which follow as entries of
		// their own. The inner loop advances a over them, so the outer loop resumes at the next
		// argument. For a[1][2], the first pass finds the subarray a[1] and makes it r, and the
		// second looks up 2 in it.
		case ARG_SUBSCRIPT: {
			Node *r = find_array(a->a_string);
			if (r == nullptr)
				goto done;
			const char *name = a->a_string;
			int cnt = a->count;
			for (int i = 0; i < cnt; i++) {
				a = a->next;
				Node *subs = a->a_node;
				Node *e = in_array(r, subs);
				// Every subscript but the last must lead to an existing subarray, otherwise the
				// command is abandoned with nothing printed. A missing last element is no error
				// and prints as the null string.
				if (i + 1 < cnt) {
					if (e == nullptr) {
						d_error(_("[\"%s\"] not in array `%s'"), subs->stptr, name);
						goto done;
					}
					if (e->type != Node_var_array) {
						d_error(_("attempt to use scalar `%s[\"%s\"]' as array"), name, subs->stptr);
						goto done;
					}
					// From here on, messages name the subarray rather than the outer array.
					r = e;
					name = e->vname;
				} else if (e == nullptr)
					tmp[n++] = Nnull_string;
				else if (e->type == Node_var_array) {
					d_error(_("attempt to use array `%s[\"%s\"]' in a scalar context"), name,
						subs->stptr);
					goto done;
				} else
					tmp[n++] = e;
			}
			break;
		}
		default:
			break;
		}
	}
	{
		// Reached only when all arguments were resolved. A null result means the formatting hit a
		// fatal error, and then nothing is written.
		Node *r = format_trapped(tmp, n);
		if (r != nullptr) {
			(void) std::fwrite(r->stptr, 1, r->stlength, out_fp);
			unref(r);
		}
	}
done:
	std::free(tmp);
	return 0;
}

/* ------------------------------------------------------------------ */
/* eval                                                                */

int do_eval(CommandArg *arg, int)
{
	if (arg == nullptr || arg->type != ARG_STRING || arg->a_string == nullptr)
		return 0;
	// this_func stays null when no program runs or when frame 0 has no callee. That decides how
	// the text is run below: inside the function's own frame, or through a call built for it.
	Node *this_frame = nullptr, *this_func = nullptr;
	if (prog_running) {
		this_frame = find_frame(0);
		this_func = this_frame->callee;
	}
	(void) install_params(this_func);
	// The hook passes symbols the parse installs to append_symbol, and the context must stay
	// pushed until the run is over, which is why each way out pops it before freeing it.
	ParseContext *ctxt = new_context();
	ctxt->install_hook = append_symbol;
	(void) push_context(ctxt);
	(void) add_srcfile(SOURCE_TEXT, arg->a_string, srcfiles, nullptr, nullptr);
	// The text is parsed with no option flags set. Flags and parameter names are put back before
	// ret is looked at, so a syntax error leaves neither changed.
	int saved_flags = do_flags;
	do_flags = 0;
	Instruction *code = nullptr;
	int ret = parse_program(&code);
	do_flags = saved_flags;
	remove_params(this_func);
	if (ret != 0) {
		pop_context();
		free_context(ctxt, false);
		return 0;
	}
	Node *f = lookup("@eval");
	if (f == nullptr || f->type != Node_func) {
		pop_context();
		free_context(ctxt, false);
		return 0;
	}

	// Parameters of @eval are the text's own locals; they need slots in a frame before the code
	// can run.
	long ecount = f->param_cnt;
	long pcount = 0;
	Node **sp = nullptr;
	Instruction *run;
	if (this_func != nullptr) {
		// No call is made here: the body runs directly on the frame of the stopped function, so
		// that it reads and sets the real parameters.
		run = f->code;
		source_file(run) = cur_srcfile->src;
		// The body's last instruction becomes a stop, since without a call there is no frame to
		// return from.
		lasti(run + 1)->opcode = Op_stop;
		pcount = this_func->param_cnt;
		if (ecount > 0) {
			sp = this_frame->stack;
			// Example: a function with 2 parameters and a text with 1 local. The stack grows to 3
			// slots, the local's index 0 becomes 2, slot 2 gets a fresh untyped node, and
			// param_cnt is 3 during the run. With pcount 0 a new block is allocated instead of
			// resizing one. The pointer is stored back because the block may move.
			sp = static_cast<Node **>(erealloc(pcount == 0 ? nullptr : sp,
							   (size_t) (pcount + ecount) * sizeof(Node *), "do_eval", "sp"));
			this_frame->stack = sp;
			for (long i = 0; i < ecount; i++) {
				f->params[i].param_index += pcount;
				Node *np = getnode();
				std::memset(np, 0, sizeof(Node));
				np->type = Node_var_new;
				np->vname = f->params[i].vname;
				sp[pcount + i] = np;
			}
			this_func->param_cnt += ecount;
		}
	} else {
		// Outside a function, the text is called like an ordinary function without arguments. The
		// second record of the call carries the argument count, and the stop after it ends
		// interpret once the call has returned.
		run = bcalloc(Op_func_call, 2, 0);
		func_body(run) = f;
		func_name(run) = nullptr;
		arg_count(run + 1) = 0;
		run->next = bcalloc(Op_stop, 1, 0);
	}

	eval_body_first = f->code->next;
	Node *r = execute_code(run);
	// Cleared at once, because the records it points to may be freed below.
	eval_body_first = nullptr;
	bool ok = r != nullptr;
	if (r != nullptr)
		unref(r);

	// Undoes the growth. What a local holds depends on what the text made of it: a scalar's value
	// is released, an array is emptied, and an untyped node has nothing to release. In the example
	// above only slot 2 is visited.
	if (this_func != nullptr && ecount > 0) {
		sp = this_frame->stack;
		for (long i = pcount; i < pcount + ecount; i++) {
			Node *np = sp[i];
			if (np->type == Node_var)
				unref(np->value);
			else if (np->type == Node_var_array)
				assoc_clear(np);
			freenode(np);
			sp[i] = nullptr;
		}
		// With no parameters the whole block was allocated for this run, so it goes. Otherwise the
		// frame keeps the longer block, and param_cnt alone shrinks back.
		if (pcount == 0) {
			std::free(sp);
			this_frame->stack = nullptr;
		}
		this_func->param_cnt -= ecount;
	}

	pop_context();
	if (ok) {
		destroy_symbol(f);
		free_context(ctxt, true);
	} else
		free_context(ctxt, false);
	return 0;
}

/* ------------------------------------------------------------------ */
/* Conditions                                                          */

void check_symbol(Node *r)
{
	// Installed as the parse hook for conditions. The parse goes on after a report, so several
	// unknown names can be reported at once. The symbol is still recorded by append_symbol, as it
	// is for eval.
	invalid_symbol++;
	d_error(_("No symbol `%s' in current context"), r->vname);
	append_symbol(r);
}

// Compiles expr and attaches it to a breakpoint or watch item; a null expr removes the condition.
// Returns 0 on success, and expr then belongs to the condition. Returns -1 on failure, with the
// old condition untouched and expr still the caller's.
int parse_condition(int type, int num, char *expr)
{
	BreakCondition *cndn;
	Node *func = nullptr;
	if (type == D_break) {
		Breakpoint *b = find_breakpoint(num);
		if (b == nullptr)
			return -1;
		cndn = &b->condition;
		// A breakpoint's condition sees the parameters of the function that contains its line,
		// whether or not that function is running. A watch condition uses the function of the
		// currently selected frame instead.
		Instruction *rp = find_rule(b->file, b->instruction->line);
		if (rp != nullptr && rp->opcode == Op_func)
			func = func_body(rp);
	} else {
		WatchItem *w = find_item(&watch_list, num);
		if (w == nullptr)
			return -1;
		cndn = &w->condition;
		if (frame_ptr != nullptr)
			func = find_frame(cur_frame)->callee;
	}

	ParseContext *ctxt = nullptr;
	Instruction *code = nullptr;
	if (expr != nullptr) {
		(void) install_params(func);
		ctxt = new_context();
		ctxt->install_hook = check_symbol;
		(void) push_context(ctxt);
		invalid_symbol = 0;
		(void) add_srcfile(SOURCE_TEXT, expr, srcfiles, nullptr, nullptr);
		int saved_flags = do_flags;
		do_flags = 0;
		int ret = parse_program(&code);
		do_flags = saved_flags;
		remove_params(func);
		Instruction *rl = ctxt->rule_list_head.next;
		if (ret != 0 || invalid_symbol > 0 || rl == nullptr) {
			pop_context();
			free_context(ctxt, false);
			return -1;
		}
		// The expression was parsed as a rule's pattern. Its first and last action records are
		// reused so that the code leaves a number: for x > 3 with x at 5 the first pushes 1 and
		// jumps to the stop; with x at 2 the last pushes 0 and runs into it. execute_code can then
		// pop a result in both cases.
		Instruction *rp = rl - 1;
		Instruction *ip = firsti(rp + 1);
		Instruction *tp = lasti(rp + 1);
		Instruction *stopi = bcalloc(Op_stop, 1, 0);
		Instruction *jmp = bcalloc(Op_jmp, 1, 0);
		ip->opcode = Op_push_i;
		clear_operands(ip);
		memory(ip) = make_number(1.0);
		target_jmp(jmp) = stopi;
		// jmp must take over the old successor before ip->next is overwritten, or the rest of the
		// list would be lost.
		jmp->next = ip->next;
		ip->next = jmp;
		tp->opcode = Op_push_i;
		memory(tp) = make_number(0.0);
		tp->next = stopi;
		stopi->next = nullptr;
		pop_context();
	}
	// The old condition is dropped only now that nothing can fail any more. With a null expr all
	// three fields end up null.
	free_context(cndn->context, false);
	std::free(cndn->text);
	cndn->context = ctxt;
	cndn->code = code;
	cndn->text = expr;
	return 0;
}

int do_condition(CommandArg *arg, int)
{
	if (arg == nullptr)
		return 0;
	// Passed by address, so the number used below is the one has_break_or_watch_point leaves in
	// it.
	int num = (int) arg->a_int;
	int type = has_break_or_watch_point(&num, false);
	if (type == 0)
		return 0;
	CommandArg *t = arg->next;
	char *expr = (t != nullptr && t->type == ARG_STRING) ? t->a_string : nullptr;
	// The condition now holds the text; clearing the argument's pointer keeps the two from sharing
	// ownership.
	if (parse_condition(type, num, expr) == 0 && expr != nullptr)
		t->a_string = nullptr;
	return 0;
}

// No condition counts as true, so a plain breakpoint stops. A condition that fails with a fatal
// error counts as false, so the program goes on.
bool condition_triggered(BreakCondition *cndn)
{
	if (cndn->code == nullptr)
		return true;
	(void) push_context(cndn->context);
	Node *r = execute_code(cndn->code);
	pop_context();
	if (r == nullptr)
		return false;
	bool t = force_number(r)->num != 0;
	unref(r);
	return t;
}

/* ------------------------------------------------------------------ */
/* Closing                                                             */

void close_all()
{
	if (curfile != nullptr)
		(void) nextfile(&curfile, true);
	bool stdio_problem = false;
	(void) close_io(&stdio_problem);
	if (cur_srcfile != nullptr && cur_srcfile->fd != -1) {
		(void) close(cur_srcfile->fd);
		// Marks the descriptor as closed, so that a second call does not close a number that may
		// since have been reused. The command sources below follow the same rule.
		cur_srcfile->fd = -1;
	}
	for (CommandSource *cs = cmd_src; cs != nullptr; cs = cs->next) {
		if (cs->closer != nullptr && cs->fd != -1) {
			(void) cs->closer(cs->fd);
			cs->fd = -1;
		}
	}
	close_extensions();
	set_vesk_output(nullptr);
}

/* ------------------------------------------------------------------ */
/* Instruction dump and trace                                          */

static const char *redir2str(long type)
{
	// Indexed by redirection type. Types 3 and 4 share one text, so the dump does not tell them
	// apart; a type outside 0 to 6 gives an empty text.
	static const char *const texts[] = { "", " > ", " >> ", " | ", " | ", " < ", " |& " };
	return (type >= 0 && type <= 6) ? texts[type] : "";
}

// Prints one operand without ending the line. func supplies the parameter names and may be null.
static void print_memory(Node *m, Node *func, PrintFunc print_fn, FILE *fp)
{
	if (m == nullptr) {
		print_fn(fp, "?");
		return;
	}
	switch (m->type) {
	case Node_val:
		// The shared null string is recognised by address before its flags are looked at. After
		// that a value's own type wins over a cached form: a string that also has a current number
		// prints as a string.
		if (m == Nnull_string)
			print_fn(fp, "Nnull_string");
		else if ((m->flags & NUMBER) != 0)
			print_fn(fp, "%g", m->num);
		else if ((m->flags & STRING) != 0)
			pp_string_fp(print_fn, fp, m->stptr, m->stlength, '"', false);
		else if ((m->flags & NUMCUR) != 0)
			print_fn(fp, "%g", m->num);
		else if ((m->flags & STRCUR) != 0)
			pp_string_fp(print_fn, fp, m->stptr, m->stlength, '"', false);
		else
			print_fn(fp, "-?-");
		print_fn(fp, " [%s]", flags2str((int) m->flags));
		break;
	case Node_regex:
		pp_string_fp(print_fn, fp, m->regex_expr->stptr, m->regex_expr->stlength, '/', false);
		break;
	case Node_dynregex:
		break;
	case Node_var:
	case Node_var_array:
	case Node_var_new:
		print_fn(fp, "%s", m->vname);
		break;
	case Node_param_list:
		// An index is looked up only if it lies within func's parameters; otherwise the node's own
		// name or a question mark is printed.
		if (func != nullptr && m->param_index >= 0 && m->param_index < func->param_cnt)
			print_fn(fp, "%s", func->params[m->param_index].vname);
		else
			print_fn(fp, "%s", m->vname != nullptr ? m->vname : "?");
		break;
	default:
		print_fn(fp, "?");
		break;
	}
}

void print_instruction(Instruction *pc, PrintFunc print_fn, FILE *fp, bool in_dump)
{
	// Both are kept between calls. noffset is the length of the line prefix, measured once and
	// used to indent second lines. func is the last function record seen, so that the instructions
	// after it can name their parameters.
	static int noffset;
	static Node *func;
	if (noffset == 0) {
		char buf[128];
		noffset = std::snprintf(buf, sizeof buf, "[      :%p] %-20.20s: ", (void *) pc,
					opcode2str(pc->opcode));
	}
	if (pc->opcode == Op_func) {
		func = func_body(pc);
		if (in_dump) {
			print_fn(fp, "\n\t# Function: %s (", func->vname);
			for (long i = 0; i < func->param_cnt; i++)
				print_fn(fp, i == 0 ? "%s" : ", %s", func->params[i].vname);
			print_fn(fp, ")\n\n");
		}
	} else if (pc->opcode == Op_rule && in_dump)
		print_fn(fp, "\n\t# %s\n\n", ruletab[in_rule(pc)]);
	if (pc->opcode == Op_newfile)
		print_fn(fp, "\n");
	// Without a line number, six blanks take its place and keep the columns aligned.
	if (pc->line > 0)
		print_fn(fp, "[%6d:%p] %-20.20s: ", pc->line, (void *) pc, opcode2str(pc->opcode));
	else
		print_fn(fp, "[      :%p] %-20.20s: ", (void *) pc, opcode2str(pc->opcode));
	// A trace does not pass through records in listing order, so the function comes from the
	// running frame instead.
	if (prog_running && !in_dump)
		func = find_frame(0)->callee;

	/* a fused record keeps its base record's operands */
	if (const char *shape = fused_shape(pc->opcode))
		print_fn(fp, "[fused: %s] ", shape);
	switch (base_of(pc->opcode)) {
	case Op_times_i: case Op_quotient_i: case Op_mod_i: case Op_plus_i: case Op_minus_i:
	case Op_exp_i: case Op_assign_concat: case Op_match: case Op_match_rec: case Op_nomatch:
	case Op_push: case Op_push_arg: case Op_push_i: case Op_push_re: case Op_push_array:
	case Op_push_param:
		print_memory(memory(pc), func, print_fn, fp);
		print_fn(fp, "\n");
		break;
	case Op_store_var:
		print_memory(memory(pc), func, print_fn, fp);
		if (initval(pc) != nullptr) {
			print_fn(fp, " = ");
			print_memory(initval(pc), func, print_fn, fp);
		}
		print_fn(fp, "\n");
		break;
	case Op_store_sub:
		print_memory(memory(pc), func, print_fn, fp);
		print_fn(fp, " [sub_count = %ld]\n", store_sub_count(pc));
		break;
	case Op_push_lhs:
		print_memory(memory(pc), func, print_fn, fp);
		print_fn(fp, " [do_reference = %s]\n", do_reference(pc) ? "true" : "false");
		break;
	case Op_concat:
		print_fn(fp, "[expr_count = %ld] [concat_flag = %s]\n", expr_count(pc),
			 (concat_flag(pc) & CSUBSEP) != 0 ? "CSUBSEP" : "0");
		break;
	case Op_line_range:
		print_fn(fp, "[triggered = %ld] [target_jmp = %p]\n", triggered(pc), (void *) target_jmp(pc));
		break;
	case Op_cond_pair:
		print_fn(fp, "[line_range = %p] [target_jmp = %p]\n", (void *) line_range(pc),
			 (void *) target_jmp(pc));
		break;
	case Op_subscript:
	case Op_sub_array:
		print_fn(fp, "[sub_count = %ld]\n", sub_count(pc));
		break;
	case Op_subscript_lhs:
		print_fn(fp, "[sub_count = %ld] [do_reference = %s]\n", sub_count(pc),
			 do_reference(pc) ? "true" : "false");
		break;
	case Op_field_spec_lhs:
		print_fn(fp, "[target_assign = %p] [do_reference = %s]\n", (void *) target_assign(pc),
			 do_reference(pc) ? "true" : "false");
		break;
	case Op_and: case Op_or: case Op_K_break: case Op_K_continue: case Op_K_next:
	case Op_jmp: case Op_jmp_true: case Op_jmp_false: case Op_arrayfor_init:
		print_fn(fp, "[target_jmp = %p]\n", (void *) target_jmp(pc));
		break;
	case Op_rule:
		print_fn(fp, "[in_rule = %s] [source_file = %s]\n", ruletab[in_rule(pc)],
			 source_file(pc) != nullptr ? source_file(pc) : "cmd. line");
		break;
	case Op_func:
		print_fn(fp, "[param_cnt = %d] [source_file = %s]\n", (int) func_body(pc)->param_cnt,
			 source_file(pc) != nullptr ? source_file(pc) : "cmd. line");
		break;
	case Op_K_case:
		// Some instructions span two records; match_exp is read from the second, as are the
		// getline targets and a call's argument count.
		print_fn(fp, "[target_jmp = %p] [match_exp = %s]\n", (void *) target_jmp(pc),
			 match_exp(pc + 1) ? "true" : "false");
		break;
	case Op_K_print:
	case Op_K_printf:
		print_fn(fp, "[expr_count = %ld] [redir_type = \"%s\"]\n", expr_count(pc), redir2str(redir_type(pc)));
		break;
	case Op_K_print_rec:
		print_fn(fp, "[redir_type = \"%s\"]\n", redir2str(redir_type(pc)));
		break;
	case Op_K_exit:
		print_fn(fp, "[target_end = %p] [target_atexit = %p]\n", (void *) target_end(pc),
			 (void *) target_atexit(pc));
		break;
	case Op_K_delete:
	case Op_in_array:
		print_fn(fp, "[expr_count = %ld]\n", expr_count(pc));
		break;
	case Op_K_getline_redir:
		print_fn(fp, "[into_var = %s] [redir_type = \"%s\"]\n", into_var(pc) ? "true" : "false",
			 redir2str(redir_type(pc)));
		break;
	case Op_K_getline:
		print_fn(fp, "[into_var = %s]\n", into_var(pc) ? "true" : "false");
		// A width of noffset with an empty string prints just that many blanks, placing these
		// targets under the operands above.
		print_fn(fp, "%*s[target_beginfile = %p] [target_endfile = %p]\n", noffset, "",
			 (void *) target_beginfile(pc + 1), (void *) target_endfile(pc + 1));
		break;
	case Op_K_nextfile:
		print_fn(fp, "[target_newfile = %p] [target_endfile = %p]\n", (void *) target_newfile(pc),
			 (void *) target_endfile(pc));
		break;
	case Op_newfile:
		print_fn(fp, "[target_jmp = %p] [target_endfile = %p]\n", (void *) target_jmp(pc),
			 (void *) target_endfile(pc));
		print_fn(fp, "%*s[target_get_record = %p]\n", noffset, "", (void *) target_get_record(pc + 1));
		break;
	case Op_get_record:
		print_fn(fp, "[target_newfile = %p]\n", (void *) target_newfile(pc));
		break;
	case Op_builtin: {
		const char *name = getfname(builtin(pc));
		print_fn(fp, "%s [arg_count = %ld]\n", name != nullptr ? name : "?", arg_count(pc));
		break;
	}
	case Op_ext_builtin:
		print_fn(fp, "%s [arg_count = %ld]\n",
			 ext_name(pc) != nullptr ? ext_name(pc) : "?", arg_count(pc));
		break;
	case Op_sub_builtin: {
		static const FlagTab sub_tab[] = { { GSUB, "GSUB" }, { GENSUB, "GENSUB" }, { LITERAL, "LITERAL" },
						   { 0, nullptr } };
		// The name comes from the flags, with GSUB tested first: GSUB together with LITERAL prints
		// as gsub, and both flags are listed.
		long fl = sub_flags(pc);
		print_fn(fp, "%s [arg_count = %ld] [sub_flags = %s]\n",
			 (fl & GSUB) != 0 ? "gsub" : (fl & GENSUB) != 0 ? "gensub" : "sub", arg_count(pc),
			 genflags2str((int) fl, sub_tab));
		break;
	}
	case Op_func_call:
	case Op_indirect_func_call:
		print_fn(fp, "[func_name = %s] [arg_count = %ld]\n", func_name(pc) != nullptr ? func_name(pc) : "",
			 arg_count(pc + 1));
		break;
	case Op_arrayfor_incr: {
		Node *v = array_var(pc);
		const char *name = "?";
		if (v != nullptr) {
			if (v->type == Node_param_list && func != nullptr && v->param_index < func->param_cnt)
				name = func->params[v->param_index].vname;
			else if (v->vname != nullptr)
				name = v->vname;
		}
		print_fn(fp, "[array_var = %s] [target_jmp = %p]\n", name, (void *) target_jmp(pc));
		break;
	}
	case Op_var_update: {
		const char *n = get_spec_varname(update_var(pc));
		print_fn(fp, "[update_%s()]\n", n != nullptr ? n : "?");
		break;
	}
	case Op_var_assign: {
		const char *n = get_spec_varname(assign_var(pc));
		print_fn(fp, "[set_%s()]", n != nullptr ? n : "?");
		// The context is itself an opcode, hence opcode2str; zero means there is none.
		if (assign_ctxt(pc) != 0)
			print_fn(fp, " [assign_ctxt = %s]", opcode2str((int) assign_ctxt(pc)));
		print_fn(fp, "\n");
		break;
	}
	case Op_field_assign:
		// Told apart by comparing function pointers: whatever is not reset_record prints as
		// invalidate_field0().
		print_fn(fp, "[%s]\n", assign_var(pc) == reset_record ? "reset_record()" : "invalidate_field0()");
		break;
	case Op_exec_count:
		print_fn(fp, "[exec_count = %ld]\n", exec_count(pc));
		break;
	case Op_lint:
		print_fn(fp, "[lint_type = %s]\n", lint_type(pc) == LINT_assign_in_cond ? "LINT_assign_in_cond"
						    : lint_type(pc) == LINT_no_effect  ? "LINT_no_effect"
										       : "LINT_illegal");
		break;
	default:
		print_fn(fp, "\n");
		break;
	}
}

static int print_code(Instruction *pc, PrintTarget *target)
{
	for (; pc != nullptr; pc = pc->next)
		print_instruction(pc, target->print_fn, target->stream, target->definition);
	return 0;
}

// Adapter for foreach_func; data must point to a PrintTarget.
static int print_func_code(Node *f, void *data)
{
	return print_code(f->code, static_cast<PrintTarget *>(data));
}

int do_dump_instructions(CommandArg *arg, int)
{
	// Allocated for this command, so each way out has to free it.
	Node **funcs = function_list(true);
	if (arg != nullptr && arg->type == ARG_STRING) {
		FILE *fp = std::fopen(arg->a_string, "w");
		if (fp == nullptr) {
			d_error(_("could not open `%s' for writing (%s)"), arg->a_string, os_strerror(errno));
			std::free(funcs);
			return 0;
		}
		pf_data.print_fn = std::fprintf;
		pf_data.definition = true;
		pf_data.stream = fp;
		(void) print_code(code_block, &pf_data);
		(void) foreach_func(funcs, print_func_code, &pf_data);
		std::fclose(fp);
		std::free(funcs);
		return 0;
	}
	// Quitting the pager jumps back here with a non-zero result, which skips the printing but
	// still clears the flag and frees the list. funcs was set before sigsetjmp and keeps its value
	// after the jump.
	if (sigsetjmp(pager_quit_tag, 1) == 0) {
		pager_quit_tag_valid = 1;
		pf_data.print_fn = gprintf;
		pf_data.definition = true;
		pf_data.stream = out_fp;
		(void) print_code(code_block, &pf_data);
		(void) foreach_func(funcs, print_func_code, &pf_data);
	}
	pager_quit_tag_valid = 0;
	std::free(funcs);
	return 0;
}

int do_trace_instruction(CommandArg *arg, int)
{
	// Only the keyword for on enables the trace; no argument, or a different one, turns it off.
	do_trace = (arg != nullptr && arg->type == ARG_KEYWORD && arg->a_kw == A_TRACE_ON) ? 1 : 0;
	return 0;
}

} // namespace vesk
