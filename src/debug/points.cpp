// Breakpoints, watchpoints, display items and the command lists that
// breakpoints and watchpoints carry.
#include "debug/debug.h"
#include "values/values.h"
#include "interp/interp.h"
#include "frontend/frontend.h"
#include "io/io.h"

namespace vesk {

// Keeps the debugger's stopping points and displayed values in three circular lists and decides at
// run time whether the program should stop. A breakpoint is an extra Op_breakpoint instruction
// spliced into the compiled code and tied both ways to its Breakpoint record. A watchpoint keeps a
// snapshot of a value that check_watchpoint compares with the present one. Breakpoints and
// watchpoints may also own a condition and a command list, which do_commands fills and
// execute_commands runs through the same handlers that typed commands use. New entries go in
// behind the list head, so next runs from newest to oldest and prev from oldest to newest.
Breakpoint breakpoints;
// The number field of this head is the last number given out for breakpoints as well as
// watchpoints, so the two kinds draw from one sequence and a number given by the user names at
// most one of them.
WatchItem watch_list;
// Display items count in their own sequence, held in this head's number field.
WatchItem display_list;
/* the list heads link to themselves before any command runs */
static struct HeadInit {
	HeadInit()
	{
		// An empty list is a head that points at itself. The loops stop on reaching the head again
		// and the insertions write through next->prev, so neither tests for null, and both would
		// fail on a head that was still zero.
		breakpoints.next = breakpoints.prev = &breakpoints;
		watch_list.next = watch_list.prev = &watch_list;
		display_list.next = display_list.prev = &display_list;
	}
} head_init;

// The head is embedded in its owner rather than allocated, so its address also identifies the
// owner while its commands run.
static void init_commands(StoredCommand *head)
{
	head->next = head->prev = head;
}

/* ------------------------------------------------------------------ */
/* Rules                                                               */

Instruction *find_rule(const char *file, long line)
{
	Instruction *list = main_rule_list != nullptr ? main_rule_list : rule_list;
	for (Instruction *r = list->next; r != nullptr; r = r->next) {
		// The list links run through the second instruction of each rule's header. The header
		// itself starts one slot earlier, with the last instruction reachable from slot 1 and the
		// line range from slot 2.
		Instruction *rp = r - 1;
		if (source_file(rp) == file && first_line(rp + 2) <= line && last_line(rp + 2) >= line)
			return rp;
	}
	return nullptr;
}

/* ------------------------------------------------------------------ */
/* Breakpoints                                                         */

static Instruction *mk_breakpoint(char *file, int line)
{
	Instruction *bp = bcalloc(Op_breakpoint, 1, line);
	Breakpoint *b = static_cast<Breakpoint *>(ezalloc(sizeof(Breakpoint), "mk_breakpoint", "b"));
	init_commands(&b->commands);
	// The number comes from watch_list because breakpoints and watchpoints share one counter. If
	// the last watchpoint was 4, this breakpoint becomes 5.
	b->number = ++watch_list.number;
	b->file = file;
	b->instruction = bp;
	b->flags = BREAK_ENABLED;
	breakpoint_of(bp) = b;
	b->next = breakpoints.next;
	b->prev = &breakpoints;
	breakpoints.next->prev = b;
	breakpoints.next = b;
	return bp;
}

// Splices a new breakpoint between prev and ip, where prev->next must be ip. The breakpoint takes
// ip's line, which may lie after the line the user asked for. With silent set, as in a restore
// after a restart, nothing is printed.
static Breakpoint *add_breakpoint(Instruction *prev, Instruction *ip, char *file, bool silent)
{
	int line = ip->line;
	// Breakpoints already on this line are stepped over, and reported unless silent, so several
	// can stand in a row. The new one goes last, directly before the real instruction, and they
	// are met in the order in which they were set.
	while (ip->opcode == Op_breakpoint && ip->line == line) {
		if (!silent) {
			Breakpoint *b = static_cast<Breakpoint *>(breakpoint_of(ip));
			bool en = (b->flags & BREAK_ENABLED) != 0;
			bool ig = (b->flags & BREAK_IGNORING) != 0;
			if (en && ig)
				std::fprintf(out_fp, _("Note: breakpoint %d (enabled, ignore next %ld hits), also set at %s:%d"),
					     b->number, b->ignore_count, b->file, line);
			else if (en)
				std::fprintf(out_fp, _("Note: breakpoint %d (enabled), also set at %s:%d"), b->number,
					     b->file, line);
			else if (ig)
				std::fprintf(out_fp, _("Note: breakpoint %d (disabled, ignore next %ld hits), also set at %s:%d"),
					     b->number, b->ignore_count, b->file, line);
			else
				std::fprintf(out_fp, _("Note: breakpoint %d (disabled), also set at %s:%d"), b->number,
					     b->file, line);
		}
		prev = ip;
		ip = ip->next;
	}
	Instruction *bp = mk_breakpoint(file, line);
	prev->next = bp;
	bp->next = ip;
	Breakpoint *b = static_cast<Breakpoint *>(breakpoint_of(bp));
	if (!silent)
		std::fprintf(out_fp, _("Breakpoint %d set at file `%s', line %d\n"), b->number, file, line);
	return b;
}

Breakpoint *set_breakpoint_at(Instruction *rp, int line, bool silent)
{
	Instruction *last = lasti(rp + 1);
	char *file = source_file(rp);
	Instruction *prev = rp;
	for (Instruction *ip = rp->next; ip != nullptr; prev = ip, ip = ip->next) {
		// A case body hangs off its Op_K_case instruction instead of lying on the main chain, so
		// it is searched separately, before the case instruction's own line is considered.
		if (ip->opcode == Op_K_case) {
			Instruction *i1 = case_first(ip);
			Instruction *i2 = case_last(ip);
			if (i1 != nullptr && i2 != nullptr && i1 != i2) {
				// The search starts after i1 because a splice needs a predecessor inside the body,
				// and i1 is the first one available.
				for (Instruction *p = i1, *q = i1->next; q != nullptr; p = q, q = q->next) {
					if (q->line >= line)
						return add_breakpoint(p, q, file, silent);
					if (q == i2)
						break;
				}
			}
		}
		if (ip->line >= line)
			return add_breakpoint(prev, ip, file, silent);
		if (ip == last)
			break;
	}
	return nullptr;
}

Breakpoint *set_breakpoint_next(Instruction *rp, Instruction *ip)
{
	Instruction *last = lasti(rp + 1);
	if (ip == last)
		return nullptr;
	Instruction *prev = ip;
	if (ip->opcode != Op_breakpoint) {
		prev = ip;
		ip = ip->next;
	} else {
		/* find the predecessor of a breakpoint we start on */
		prev = rp;
		// The chain is singly linked, so the predecessor has to be found by walking from the
		// rule's start. add_breakpoint then moves past the breakpoint we stand on and puts the new
		// one behind it.
		while (prev->next != ip && prev != last && prev->next != nullptr)
			prev = prev->next;
	}
	for (; ip != nullptr; prev = ip, ip = ip->next) {
		if (ip->line > 0)
			return add_breakpoint(prev, ip, source_file(rp), false);
		if (ip == last)
			break;
	}
	return nullptr;
}

// Returns null for an unknown number, and at once for zero or a negative one, since numbering
// starts at 1.
Breakpoint *find_breakpoint(long num)
{
	if (num <= 0)
		return nullptr;
	for (Breakpoint *b = breakpoints.next; b != &breakpoints; b = b->next)
		if (b->number == num)
			return b;
	return nullptr;
}

/* the command list being run; its owner is freed only after the run */
static StoredCommand *running_list;
// A breakpoint or watchpoint deleted by a command from its own list is parked here. Freeing it at
// once would destroy the list that execute_commands is still walking, so that function releases it
// when the run is over.
static Breakpoint *doomed_bp;
static WatchItem *doomed_wp;

// Releases the record and what it owns, and does no unlinking. The caller must already have taken
// it off the breakpoint list and cleared the instruction's pointer to it.
static void free_breakpoint(Breakpoint *b)
{
	while (b->commands.next != &b->commands)
		delete_commands_item(b->commands.next);
	free_context(b->condition.context, false);
	std::free(b->condition.text);
	std::free(b);
}

// Takes the breakpoint out of use. Its instruction stays in the chain as a no-op, because the
// program counter or a saved call position may still point at it and its predecessor is not known
// here.
void delete_breakpoint(Breakpoint *b)
{
	Instruction *pc = b->instruction;
	pc->opcode = Op_no_op;
	pc->line = 0;
	breakpoint_of(pc) = nullptr;
	b->prev->next = b->next;
	b->next->prev = b->prev;
	// Comparing list addresses tells whether this breakpoint's own commands are the ones running.
	// If so, only the freeing is delayed; the record is already unlinked and can't be found by
	// number.
	if (&b->commands == running_list)
		doomed_bp = b;
	else
		free_breakpoint(b);
}

// Enabling replaces an earlier once or temporary mode instead of adding to it, so a kind of 0
// turns the breakpoint into an ordinary one. A pending ignore count is left alone.
static void enable_breakpoint(Breakpoint *b, short kind)
{
	b->flags &= ~(BREAK_ONCE | BREAK_TEMPORARY);
	b->flags |= BREAK_ENABLED | kind;
}

// Returns the breakpoint's number if it should stop the program and 0 if not. The order of the
// tests matters: a disabled or ignored crossing neither evaluates the condition nor adds to
// hit_count, and a false condition isn't counted as a hit either.
static int breakpoint_triggered(Breakpoint *b)
{
	if ((b->flags & BREAK_ENABLED) == 0)
		return 0;
	if ((b->flags & BREAK_IGNORING) != 0) {
		// The crossing that brings the count to zero is still ignored. With a count of 2, the
		// first crossing leaves 1, the second leaves 0 and clears the flag, and the third is the
		// first that can stop.
		if (--b->ignore_count <= 0)
			b->flags &= ~BREAK_IGNORING;
		return 0;
	}
	if (!condition_triggered(&b->condition))
		return 0;
	b->hit_count++;
	// A breakpoint enabled for one stop disables itself here but stays in the list, so it can be
	// enabled again by number.
	if ((b->flags & BREAK_ONCE) != 0)
		b->flags &= ~(BREAK_ONCE | BREAK_ENABLED);
	return b->number;
}

// Tests the instruction at *pi and, if it is a breakpoint, moves *pi on to the instruction behind
// it whether or not it triggers, so the caller goes on with real code. While a return command is
// in progress nothing is tested and *pi stays as it was.
bool check_breakpoint(Instruction **pi)
{
	if (stop.command == D_return)
		return false;
	Instruction *pc = *pi;
	if (pc->opcode != Op_breakpoint)
		return false;
	*pi = pc->next;
	Breakpoint *b = static_cast<Breakpoint *>(breakpoint_of(pc));
	int n = b != nullptr ? breakpoint_triggered(b) : 0;
	if (n > 0) {
		stop.breakpoint = n;
		stop.show_frame = true;
		return true;
	}
	return false;
}

// Shared by the permanent and temporary commands. Without an argument the breakpoint goes after
// the current position in the selected frame. Otherwise the arguments are an optional file name,
// then a line or a function, then an optional condition.
static void set_breakpoint(CommandArg *arg, bool temporary)
{
	if (arg == nullptr) {
		if (!prog_running) {
			d_error("%s", _("program not running."));
			return;
		}
		Instruction *ip;
		char *file;
		if (cur_frame == 0) {
			ip = cur_pc;
			file = source;
		} else {
			// An outer frame's position is the call instruction recorded in the frame one step
			// further in, while its source file is held in its own record. Frame 0 has no inner
			// frame and uses the live position instead.
			ip = find_frame(cur_frame - 1)->call_instr;
			file = find_frame(cur_frame)->saved_source;
		}
		/* a deleted breakpoint we stopped at has lost its line */
		int line = (ip->line <= 0 && cur_frame == 0) ? sourceline : ip->line;
		Instruction *rp = find_rule(file, line);
		Breakpoint *b = rp != nullptr ? set_breakpoint_next(rp, ip) : nullptr;
		if (b == nullptr) {
			std::fprintf(out_fp, _("Can't set breakpoint in file `%s'\n"), file);
			return;
		}
		// In the innermost frame the new breakpoint lies just ahead of the point where execution
		// will resume. Ignoring one crossing keeps the program from stopping again at once.
		if (cur_frame == 0) {
			b->flags |= BREAK_IGNORING;
			b->ignore_count = 1;
		}
		if (temporary)
			b->flags |= BREAK_TEMPORARY;
		return;
	}
	SourceFile *s = cur_srcfile;
	const char *named_file = nullptr;
	if (arg->type == ARG_STRING) {
		named_file = arg->a_string;
		s = source_find(arg->a_string);
		arg = arg->next;
		if (s == nullptr || arg == nullptr || (arg->type != ARG_INT && arg->type != ARG_FUNC))
			return;
	}
	Breakpoint *b = nullptr;
	int line = 0;
	if (arg->type == ARG_INT) {
		line = (int) arg->a_int;
		if (line <= 0 || line > s->line_count) {
			d_error(_("line number %d in file `%s' out of range"), line, s->src);
			return;
		}
		Instruction *rp = find_rule(s->src, line);
		if (rp == nullptr)
			std::fprintf(out_fp, "%s", _("Can't find rule!!!\n"));
		if (rp == nullptr || (b = set_breakpoint_at(rp, line, false)) == nullptr) {
			std::fprintf(out_fp, _("Can't set breakpoint at `%s':%d\n"), s->src, line);
			return;
		}
	} else if (arg->type == ARG_FUNC) {
		Node *f = arg->a_node;
		// A function's code can be searched directly as a rule would be, so find_rule isn't
		// needed. Starting from its own line gives the first instruction with code at or after the
		// function's start.
		b = set_breakpoint_at(f->code, f->code->line, false);
		if (b == nullptr) {
			std::fprintf(out_fp, _("Can't set breakpoint in function `%s'\n"), f->vname);
			return;
		}
		line = b->instruction->line;
	} else
		return;
	if (temporary)
		b->flags |= BREAK_TEMPORARY;
	CommandArg *cond = arg->next;
	if (cond != nullptr && cond->type == ARG_STRING) {
		// On success the condition keeps the string, so the argument has to let go of it or it
		// would be freed twice. On failure the breakpoint stays in place without a condition.
		if (parse_condition(D_break, b->number, cond->a_string) == 0)
			cond->a_string = nullptr;
		else
			std::fprintf(out_fp, _("breakpoint %d set at file `%s', line %d is unconditional\n"),
				     b->number, named_file != nullptr ? named_file : cur_srcfile->src, line);
	}
}

int do_breakpoint(CommandArg *arg, int)
{
	set_breakpoint(arg, false);
	return 0;
}

int do_tmp_breakpoint(CommandArg *arg, int)
{
	set_breakpoint(arg, true);
	return 0;
}

// Deletes the breakpoints at a line, at a function's entry or, without an argument, at the
// selected frame's current line. Unlike deletion by number, it searches the code chain, so it
// removes each one found at that place.
int do_clear(CommandArg *arg, int)
{
	int line;
	SourceFile *s = cur_srcfile;
	const char *file;
	Node *func = nullptr;
	if (arg == nullptr) {
		if (!prog_running) {
			d_error("%s", _("program not running."));
			return 0;
		}
		if (cur_frame == 0) {
			file = source;
			line = sourceline;
		} else {
			file = find_frame(cur_frame)->saved_source;
			line = find_frame(cur_frame - 1)->call_instr->line;
		}
	} else {
		if (arg->type == ARG_STRING) {
			s = source_find(arg->a_string);
			arg = arg->next;
			if (s == nullptr || arg == nullptr || (arg->type != ARG_INT && arg->type != ARG_FUNC))
				return 0;
		}
		file = s->src;
		if (arg->type == ARG_INT) {
			line = (int) arg->a_int;
			if (line <= 0 || line > s->line_count) {
				d_error(_("line number %d in file `%s' out of range"), line, s->src);
				return 0;
			}
		} else if (arg->type == ARG_FUNC) {
			func = arg->a_node;
			line = 0;
		} else
			return 0;
	}
	int deleted = 0;
	auto report = [&](Breakpoint *b) {
		if (deleted == 0)
			std::fprintf(out_fp, _("Deleted breakpoint %d"), b->number);
		else
			std::fprintf(out_fp, ", %d", b->number);
		deleted++;
		// delete_breakpoint leaves the instruction and its next link in place, so the loops below
		// can continue from the same ip after a deletion.
		delete_breakpoint(b);
	};
	if (func != nullptr) {
		for (Instruction *ip = func->code->next; ip != nullptr; ip = ip->next) {
			if (ip->opcode == Op_breakpoint) {
				report(static_cast<Breakpoint *>(breakpoint_of(ip)));
				continue;
			}
			if (ip->line >= 1)
				break;
		}
		if (deleted > 0)
			std::fprintf(out_fp, "\n");
		else
			std::fprintf(out_fp, _("No breakpoint(s) at entry to function `%s'\n"), func->vname);
		return 0;
	}
	Instruction *rp = find_rule(file, line);
	if (rp != nullptr) {
		Instruction *last = lasti(rp + 1);
		for (Instruction *ip = rp->next; ip != nullptr; ip = ip->next) {
			if (ip->opcode == Op_breakpoint && ip->line == line)
				report(static_cast<Breakpoint *>(breakpoint_of(ip)));
			if (ip == last)
				break;
		}
	}
	if (deleted > 0)
		std::fprintf(out_fp, "\n");
	else
		std::fprintf(out_fp, _("No breakpoint at file `%s', line #%d\n"), file, line);
	return 0;
}

/* applies fn to every breakpoint named by the numbers and ranges */
template <typename Fn>
static void for_numbers(CommandArg *arg, Fn fn)
{
	for (CommandArg *a = arg; a != nullptr; a = a->next) {
		if (a->type == ARG_INT) {
			Breakpoint *b = find_breakpoint(a->a_int);
			if (b == nullptr)
				d_error("%s", _("invalid breakpoint number"));
			else
				fn(b);
		} else if (a->type == ARG_RANGE) {
			// A range takes two arguments: this one holds the low end and the next one the high
			// end, which is why the loop skips one more below. The high end is cut to the last
			// number given out, so with 7 as the last number, 3-1000 visits only 3 to 7.
			long hi = a->next->a_int;
			if (hi > watch_list.number)
				hi = watch_list.number;
			for (long i = a->a_int; i <= hi; i++) {
				// Each number is looked up afresh, so fn may delete the breakpoint it gets. Gaps
				// in a range pass without a message, while a single unknown number is an error.
				Breakpoint *b = find_breakpoint(i);
				if (b != nullptr)
					fn(b);
			}
			a = a->next;
		}
	}
}

// A leading keyword selects delete-after-stop or once; without one the mode is cleared. With no
// numbers the command applies to the whole list.
int do_enable_breakpoint(CommandArg *arg, int)
{
	short kind = 0;
	if (arg != nullptr && arg->type == ARG_KEYWORD) {
		if (arg->a_kw == A_DEL)
			kind = BREAK_TEMPORARY;
		else if (arg->a_kw == A_ONCE)
			kind = BREAK_ONCE;
		arg = arg->next;
	}
	if (arg == nullptr) {
		for (Breakpoint *b = breakpoints.next; b != &breakpoints; b = b->next)
			enable_breakpoint(b, kind);
		return 0;
	}
	for_numbers(arg, [kind](Breakpoint *b) { enable_breakpoint(b, kind); });
	return 0;
}

int do_disable_breakpoint(CommandArg *arg, int)
{
	if (arg == nullptr) {
		for (Breakpoint *b = breakpoints.next; b != &breakpoints; b = b->next)
			b->flags &= ~BREAK_ENABLED;
		return 0;
	}
	for_numbers(arg, [](Breakpoint *b) { b->flags &= ~BREAK_ENABLED; });
	return 0;
}

int do_delete_breakpoint(CommandArg *arg, int)
{
	if (arg == nullptr) {
		if (breakpoints.next == &breakpoints)
			return 0;
		if (!prompt_yes_no(N_("Delete all breakpoints? (y or n) "), _("y")[0], true, out_fp))
			return 0;
		// Each deletion unlinks the first entry, even if its freeing is put off, so the loop
		// reaches the empty list.
		while (breakpoints.next != &breakpoints)
			delete_breakpoint(breakpoints.next);
		return 0;
	}
	for_numbers(arg, [](Breakpoint *b) { delete_breakpoint(b); });
	return 0;
}

// A count below 1 cancels ignoring. The flag and not the count decides in breakpoint_triggered, so
// both have to be set together.
int do_ignore_breakpoint(CommandArg *arg, int)
{
	if (arg == nullptr || arg->type != ARG_INT || arg->next == nullptr || arg->next->type != ARG_INT)
		return 0;
	Breakpoint *b = find_breakpoint(arg->a_int);
	if (b == nullptr) {
		d_error("%s", _("invalid breakpoint number"));
		return 0;
	}
	b->ignore_count = arg->next->a_int;
	if (b->ignore_count < 1) {
		b->flags &= ~BREAK_IGNORING;
		std::fprintf(out_fp, _("Will stop next time breakpoint %d is reached.\n"), b->number);
	} else {
		b->flags |= BREAK_IGNORING;
		std::fprintf(out_fp, _("Will ignore next %ld crossing(s) of breakpoint %d.\n"), b->ignore_count,
			     b->number);
	}
	return 0;
}

/* ------------------------------------------------------------------ */
/* Watch items                                                         */

WatchItem *find_item(WatchItem *list, long num)
{
	if (num <= 0)
		return nullptr;
	for (WatchItem *w = list->next; w != list; w = w->next)
		if (w->number == num)
			return w;
	return nullptr;
}

// Creates an item at the front of a watch or display list. The item takes over the caller's
// reference to a field's symbol, which free_item drops, but only borrows a variable's or array's
// symbol. The flag tests rely on ezalloc returning zeroed memory.
WatchItem *add_item(WatchItem *list, int type, Node *symbol, char *pname)
{
	WatchItem *w = static_cast<WatchItem *>(ezalloc(sizeof(WatchItem), "add_item", "w"));
	init_commands(&w->commands);
	w->number = ++list->number;
	w->symbol = symbol;
	if (type == ARG_FIELD)
		w->flags |= ITEM_FIELD;
	else if (type == ARG_SUBSCRIPT)
		w->flags |= ITEM_ELEMENT;
	if (type != ARG_FIELD)
		w->name = estrdup(symbol->vname, std::strlen(symbol->vname));
	if (pname != nullptr) {
		std::free(w->name);
		w->name = estrdup(pname, std::strlen(pname));
		w->flags |= ITEM_PARAMETER;
		// A parameter exists only in one call, so the item remembers how deep that call is. Set at
		// call depth 5 in frame 0 it stores 5. One call deeper the difference is 6 in frame 0, and
		// again 5 once frame 1 is selected.
		w->frame_depth = fcall_count - cur_frame;
	}
	w->next = list->next;
	w->prev = list;
	list->next->prev = w;
	list->next = w;
	return w;
}

static void free_item(WatchItem *w);

// Unlinks the item at once, but as with breakpoints puts off the freeing when one of its own
// commands asked for the deletion.
void delete_item(WatchItem *w)
{
	w->prev->next = w->next;
	w->next->prev = w->prev;
	if (&w->commands == running_list)
		doomed_wp = w;
	else
		free_item(w);
}

static void free_item(WatchItem *w)
{
	if ((w->flags & ITEM_ELEMENT) != 0) {
		for (int i = 0; i < w->subscript_count; i++)
			unref(w->subscripts[i]);
		std::free(w->subscripts);
	} else if ((w->flags & ITEM_FIELD) != 0)
		unref(w->symbol);
	// While the count flag is set the item records an array's size, not a node, so there is no
	// reference to drop. The old value has its own flag because the two can be of different kinds.
	if ((w->flags & ITEM_CUR_COUNT) == 0)
		unref(w->cur_value);
	if ((w->flags & ITEM_OLD_COUNT) == 0)
		unref(w->old_value);
	while (w->commands.next != &w->commands)
		delete_commands_item(w->commands.next);
	free_context(w->condition.context, false);
	std::free(w->condition.text);
	std::free(w->name);
	std::free(w);
}

// Builds an item from the arguments without taking its first snapshot, which do_watch does
// afterwards. Returns null, mostly after a message, when the name is unknown, is a function, or is
// subscripted without being an array.
static WatchItem *do_add_item(WatchItem *list, CommandArg *arg)
{
	WatchItem *w = nullptr;
	if (arg == nullptr)
		return nullptr;
	if (arg->type == ARG_VARIABLE || arg->type == ARG_SUBSCRIPT) {
		char *pname;
		Node *symbol = find_symbol(arg->a_string, &pname);
		if (symbol == nullptr)
			return nullptr;
		if (symbol->type == Node_func || symbol->type == Node_ext_func ||
		    symbol->type == Node_old_ext_func) {
			d_error(_("`%s' is a function"), arg->a_string);
			return nullptr;
		}
		if (arg->type == ARG_SUBSCRIPT && symbol->type != Node_var_array) {
			d_error(_("`%s' is not an array\n"), arg->a_string);
			return nullptr;
		}
		w = add_item(list, arg->type, symbol, pname);
		// The name typed by the user replaces the symbol's own, and is what later output and the
		// restart record show. A parameter keeps the name that find_symbol gave.
		if (pname == nullptr && w->name != nullptr) {
			std::free(w->name);
			w->name = estrdup(arg->a_string, std::strlen(arg->a_string));
		}
		if (arg->type == ARG_SUBSCRIPT) {
			int count = arg->count;
			w->subscripts = static_cast<Node **>(emalloc((size_t) count * sizeof(Node *), "do_add_item", "subs"));
			CommandArg *p = arg->next;
			for (int i = 0; i < count; i++, p = p->next)
				w->subscripts[i] = force_string(dupnode(p->a_node));
			w->subscript_count = count;
			arg = p;
		} else
			arg = arg->next;
	} else if (arg->type == ARG_FIELD) {
		w = add_item(list, ARG_FIELD, dupnode(arg->a_node), nullptr);
		arg = arg->next;
	} else
		return nullptr;
	if (list == &watch_list && arg != nullptr && arg->type == ARG_STRING) {
		if (parse_condition(D_watch, w->number, arg->a_string) == 0)
			arg->a_string = nullptr;
		else
			std::fprintf(out_fp, _("watchpoint %d is unconditional\n"), w->number);
	}
	return w;
}

// Follows the subscripts down through nested arrays. The result is -1 when a scalar stands where
// an array is needed, and 0 otherwise, with *elem null if the element doesn't exist. For
// a["x"]["y"], a["x"] must be an array, while a["y"] itself may be either kind.
static int find_subscript(WatchItem *w, Node **elem)
{
	Node *r = w->symbol;
	*elem = nullptr;
	/* restored by a restart before the program made its array: no element yet */
	if (r->type == Node_var_new)
		return 0;
	if (r->type != Node_var_array)
		return -1;
	for (int i = 0; i < w->subscript_count; i++) {
		Node *e = in_array(r, w->subscripts[i]);
		if (e == nullptr)
			return 0;
		if (e->type == Node_var_array)
			r = e;
		else if (i + 1 < w->subscript_count)
			return -1;
		if (i + 1 == w->subscript_count)
			*elem = e;
	}
	return 0;
}

// Takes the first snapshot that later checks compare against. A scalar is held by reference, an
// array only by its element count, and an unset variable or absent element as null. Only the use
// of a scalar as an array fails, with -1.
int initialize_watch_item(WatchItem *w)
{
	if ((w->flags & ITEM_ELEMENT) != 0) {
		Node *e;
		if (find_subscript(w, &e) == -1) {
			d_error("%s", _("attempt to use scalar value as array"));
			return -1;
		}
		if (e == nullptr)
			w->cur_value = nullptr;
		else if (e->type == Node_var_array) {
			w->flags |= ITEM_CUR_COUNT;
			w->cur_size = (long) assoc_length(e);
		} else
			w->cur_value = dupnode(e);
	} else if ((w->flags & ITEM_FIELD) != 0) {
		Node **lhs = get_field((long) force_number(w->symbol)->num, nullptr);
		w->cur_value = dupnode(*lhs);
	} else {
		Node *s = w->symbol;
		if (s->type == Node_var_new)
			w->cur_value = nullptr;
		else if (s->type == Node_var)
			w->cur_value = dupnode(s->value);
		else if (s->type == Node_var_array) {
			w->flags |= ITEM_CUR_COUNT;
			w->cur_size = (long) assoc_length(s);
		}
	}
	return 0;
}

// Tells whether the value differs from the snapshot. For an array only the element count is
// compared, so going from 3 to 4 elements is a change, while a new value in an existing element is
// not.
static bool cmp_val(WatchItem *w, Node *nv)
{
	if ((w->flags & ITEM_CUR_COUNT) != 0) {
		if (nv == nullptr || nv->type != Node_var_array)
			return true;
		return (long) assoc_length(nv) != w->cur_size;
	}
	Node *old = w->cur_value;
	if (old == nullptr && nv == nullptr)
		return false;
	if (old == nullptr || nv == nullptr)
		return true;
	if (nv->type == Node_var_array)
		return true;
	return cmp_nodes(old, nv) != 0;
}

// Returns the watchpoint's number if its value has changed, and moves the snapshot on: the current
// value becomes the old one and the new value the current one. Parameters are compared only in the
// call they were set in.
static int watchpoint_triggered(WatchItem *w)
{
	if ((w->flags & ITEM_PARAMETER) != 0 && w->frame_depth != fcall_count - cur_frame)
		return 0;
	// The condition comes before the comparison, and a false one leaves the snapshot untouched. A
	// change made meanwhile is therefore reported at the first check where the condition holds, if
	// the value still differs.
	if (!condition_triggered(&w->condition))
		return 0;
	Node *nv = nullptr;
	if ((w->flags & ITEM_ELEMENT) != 0)
		(void) find_subscript(w, &nv);
	else if ((w->flags & ITEM_FIELD) != 0)
		nv = *get_field((long) force_number(w->symbol)->num, nullptr);
	else {
		Node *s = w->symbol;
		if (s->type == Node_var)
			nv = s->value;
		else if (s->type == Node_var_array)
			nv = s;
		else if (s->type == Node_var_new)
			nv = nullptr;
		else
			return 0;	/* extension functions and the like never change */
	}
	// From here on the values differ, so cur_value and nv can't both be null. The branch below for
	// a null cur_value depends on this when it reads nv->type.
	if (!cmp_val(w, nv))
		return 0;
	if ((w->flags & ITEM_OLD_COUNT) == 0)
		unref(w->old_value);
	w->flags &= ~ITEM_OLD_COUNT;
	if ((w->flags & ITEM_CUR_COUNT) != 0) {
		w->old_size = w->cur_size;
		w->flags |= ITEM_OLD_COUNT;
		if (nv == nullptr) {
			w->cur_value = nullptr;
			w->flags &= ~ITEM_CUR_COUNT;
		} else if (nv->type != Node_var_array) {
			w->cur_value = dupnode(nv);
			w->flags &= ~ITEM_CUR_COUNT;
		} else
			w->cur_size = (long) assoc_length(nv);
	} else if (w->cur_value == nullptr) {
		w->old_value = nullptr;
		if (nv->type != Node_var_array)
			w->cur_value = dupnode(nv);
		else {
			w->flags |= ITEM_CUR_COUNT;
			w->cur_size = (long) assoc_length(nv);
		}
	} else {
		// The reference moves from cur_value to old_value without a new one being taken. If 3
		// becomes 4, old_value now owns the 3 and cur_value takes its own reference to the 4.
		w->old_value = w->cur_value;
		if (nv == nullptr)
			w->cur_value = nullptr;
		else if (nv->type == Node_var_array) {
			w->flags |= ITEM_CUR_COUNT;
			w->cur_size = (long) assoc_length(nv);
		} else
			w->cur_value = dupnode(nv);
	}
	return w->number;
}

// Checks from oldest to newest and ends at the first change. Watchpoints after it keep their
// snapshots, so a change in them is still there to be found at the next check.
bool check_watchpoint()
{
	if (stop.command == D_return)
		return false;
	for (WatchItem *w = watch_list.prev; w != &watch_list; w = w->prev) {
		int n = watchpoint_triggered(w);
		if (n > 0) {
			stop.watchpoint = n;
			stop.show_frame = true;
			return true;
		}
	}
	return false;
}

// Prints one display item with its present value, reading it anew each time instead of using a
// snapshot. A parameter is left out unless the selected frame is the call it belongs to.
void display(WatchItem *d)
{
	if ((d->flags & ITEM_PARAMETER) != 0 && d->frame_depth != fcall_count - cur_frame)
		return;
	if ((d->flags & ITEM_ELEMENT) != 0) {
		Node *r = d->symbol;
		for (int i = 0; i < d->subscript_count; i++) {
			Node *sub = d->subscripts[i];
			Node *e = in_array(r, sub);
			if (e == nullptr) {
				std::fprintf(out_fp, _("%d: [\"%s\"] not in array `%s'\n"), d->number, sub->stptr,
					     d->name);
				return;
			}
			if (e->type == Node_var_array) {
				if (i + 1 == d->subscript_count) {
					std::fprintf(out_fp, "%d: %s = ", d->number, d->name);
					print_symbol(e, false);
					return;
				}
				r = e;
				continue;
			}
			if (i + 1 < d->subscript_count)
				return;
			std::fprintf(out_fp, "%d: %s[\"%s\"] = ", d->number, d->name, sub->stptr);
			valinfo(e, std::fprintf, out_fp);
		}
		return;
	}
	if ((d->flags & ITEM_FIELD) != 0) {
		std::fprintf(out_fp, "%d: ", d->number);
		print_field((long) force_number(d->symbol)->num);
		return;
	}
	std::fprintf(out_fp, "%d: %s = ", d->number, d->name);
	print_symbol(d->symbol, (d->flags & ITEM_PARAMETER) != 0);
}

void print_item_name(WatchItem *w)
{
	if ((w->flags & ITEM_ELEMENT) != 0) {
		std::fprintf(out_fp, "%s", w->name);
		for (int i = 0; i < w->subscript_count; i++)
			std::fprintf(out_fp, "[\"%s\"]", w->subscripts[i]->stptr);
		std::fprintf(out_fp, "\n");
	} else if ((w->flags & ITEM_FIELD) != 0)
		std::fprintf(out_fp, "$%ld\n", (long) w->symbol->num);
	else
		std::fprintf(out_fp, "%s\n", w->name);
}

// The item has to be in the list before its first snapshot, so a failed snapshot deletes it again.
// The number it took isn't reused.
int do_watch(CommandArg *arg, int)
{
	WatchItem *w = do_add_item(&watch_list, arg);
	if (w == nullptr)
		return 0;
	if (initialize_watch_item(w) == -1) {
		delete_item(w);
		return 0;
	}
	std::fprintf(out_fp, "Watchpoint %d: ", w->number);
	print_item_name(w);
	return 0;
}

// Without an argument the items are shown oldest first. A new item is shown once as soon as it is
// added.
int do_display(CommandArg *arg, int)
{
	if (arg == nullptr) {
		for (WatchItem *d = display_list.prev; d != &display_list; d = d->prev)
			display(d);
		return 0;
	}
	WatchItem *d = do_add_item(&display_list, arg);
	if (d != nullptr)
		display(d);
	return 0;
}

// Handles watch and display lists alike, with the same range rules as for breakpoints. Without an
// argument it empties the list and, unlike deleting all breakpoints, doesn't ask first.
static void do_delete_item(WatchItem *list, CommandArg *arg)
{
	if (arg == nullptr) {
		while (list->next != list)
			delete_item(list->next);
		return;
	}
	for (CommandArg *a = arg; a != nullptr; a = a->next) {
		if (a->type == ARG_INT) {
			WatchItem *w = find_item(list, a->a_int);
			if (w == nullptr)
				d_error(list == &display_list ? _("No display item numbered %ld")
							      : _("No watch item numbered %ld"),
					a->a_int);
			else
				delete_item(w);
		} else if (a->type == ARG_RANGE) {
			long hi = a->next->a_int;
			if (hi > list->number)
				hi = list->number;
			for (long i = a->a_int; i <= hi; i++) {
				WatchItem *w = find_item(list, i);
				if (w != nullptr)
					delete_item(w);
			}
			a = a->next;
		}
	}
}

int do_unwatch(CommandArg *arg, int)
{
	do_delete_item(&watch_list, arg);
	return 0;
}

int do_undisplay(CommandArg *arg, int)
{
	do_delete_item(&display_list, arg);
	return 0;
}

/* ------------------------------------------------------------------ */
/* Command lists                                                       */

static Breakpoint *open_bp;
static WatchItem *open_wp;
// These three are set from a commands line until its end line. They name the list being filled and
// its owner, and a null open_list means that commands are not being collected.
static StoredCommand *open_list;

// With any set, stores the number of the newest breakpoint or watchpoint in *pnum; otherwise looks
// up the number already there. Returns D_break, D_watch or 0.
int has_break_or_watch_point(int *pnum, bool any)
{
	if (any) {
		Breakpoint *b = breakpoints.next != &breakpoints ? breakpoints.next : nullptr;
		WatchItem *w = watch_list.next != &watch_list ? watch_list.next : nullptr;
		if (b == nullptr && w == nullptr)
			return 0;
		// The list fronts hold the newest of each kind, and the shared counter makes their numbers
		// comparable. With breakpoint 4 and watchpoint 5 in front, the watchpoint wins.
		if (w == nullptr || (b != nullptr && b->number > w->number)) {
			*pnum = b->number;
			return D_break;
		}
		*pnum = w->number;
		return D_watch;
	}
	if (find_breakpoint(*pnum) != nullptr)
		return D_break;
	if (find_item(&watch_list, *pnum) != nullptr)
		return D_watch;
	return 0;
}

void delete_commands_item(StoredCommand *c)
{
	std::free(c->text);
	free_cmdarg(c->args);
	c->prev->next = c->next;
	c->next->prev = c->prev;
	std::free(c);
}

// Receives the lines of a command list one by one: the opening line picks the owner, each further
// line is stored, and the end line closes the list. The return value is 1 only at an end line read
// through read_commands_string, the reader used for lists restored after a restart.
int do_commands(CommandArg *arg, int kind)
{
	if (kind == D_commands) {
		int num = (arg != nullptr && arg->type == ARG_INT) ? (int) arg->a_int : 0;
		int type = num > 0 ? has_break_or_watch_point(&num, false) : has_break_or_watch_point(&num, true);
		open_bp = nullptr;
		open_wp = nullptr;
		open_list = nullptr;
		if (type == D_break) {
			open_bp = find_breakpoint(num);
			open_list = &open_bp->commands;
		} else if (type == D_watch) {
			open_wp = find_item(&watch_list, num);
			open_list = &open_wp->commands;
		}
		// Opening a list discards what it held, so entering commands again replaces them instead
		// of adding to them.
		if (open_list != nullptr)
			while (open_list->next != open_list)
				delete_commands_item(open_list->next);
		return 0;
	}
	if (kind == D_end) {
		open_list = nullptr;
		return read_a_line == read_commands_string ? 1 : 0;
	}
	if (open_list == nullptr)
		return 0;
	if (kind == D_silent) {
		if (open_bp != nullptr)
			open_bp->silent = 1;
		else if (open_wp != nullptr)
			open_wp->silent = 1;
	}
	StoredCommand *c = static_cast<StoredCommand *>(ezalloc(sizeof(StoredCommand), "do_commands", "c"));
	c->kind = kind;
	if (arg != nullptr && arg->type == ARG_STRING) {
		// The text moves from the argument into the command, and only the argument node is freed
		// here. The remaining arguments belong to the command until delete_commands_item frees
		// them.
		c->text = arg->a_string;
		c->args = arg->next;
		std::free(arg);
	} else {
		c->text = estrdup("", 0);
		c->args = arg;
	}
	// Commands are appended before the head, so they run and are saved in the order in which they
	// were entered.
	c->next = open_list;
	c->prev = open_list->prev;
	open_list->prev->next = c;
	open_list->prev = c;
	return 0;
}

// Runs a list in order until a handler returns non-zero, and reports that as true. The previous
// running_list is saved because a command can start another list. If a command deletes the owner,
// the list is gone on return and the caller must not use head again.
bool execute_commands(StoredCommand *head)
{
	StoredCommand *outer = running_list;
	bool resumed = false;
	running_list = head;
	for (StoredCommand *c = head->next; c != head; c = c->next) {
		if (c->kind == D_silent)
			continue;
		CmdHandler h = get_command(c->kind);
		if (h != nullptr && h(c->args, c->kind) != 0) {
			resumed = true;
			break;
		}
		// This has to be tested before the loop reads c->next, since no further command should run
		// for an owner that was deleted.
		if (doomed_bp != nullptr || doomed_wp != nullptr)
			break;	/* a command deleted the list's owner */
	}
	running_list = outer;
	if (doomed_bp != nullptr) {
		free_breakpoint(doomed_bp);
		doomed_bp = nullptr;
	}
	if (doomed_wp != nullptr) {
		free_item(doomed_wp);
		doomed_wp = nullptr;
	}
	return resumed;
}

} // namespace vesk
