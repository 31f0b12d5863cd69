// The debugger's engine: start-up, the execution hooks, the stop report
// with its nested command loop, and the run-control commands.
#include "debug/debug.h"
#include "values/values.h"
#include "interp/interp.h"
#include "frontend/frontend.h"

namespace vesk {

const char *command_file = nullptr;
char **d_argv = nullptr;

// A run-control command fills this record, the hooks test it before an instruction runs, and
// next_command() clears its command and check before new commands are read.
StopState stop;
bool prog_running;
bool need_restart;
Instruction *cur_pc;
int cur_rule;
// Rule named in the last report, so that the "Stopping in" line appears only when the rule has
// changed.
static int last_rule_shown;
// True from the moment an assignment's target is prepared until the assignment itself runs. No
// stop is made in between, so a command loop never splits the two.
static bool special_assign_pending;
ParseContext *main_ctxt;
Instruction *main_rule_list;

void init_debug()
{
	(void) register_exec_hook(debug_pre_execute, debug_post_execute);
}

static bool is_main_context()
{
	// Until debug_prog() records a context, main_ctxt is null and whatever runs counts as the main
	// program.
	return curr_ctxt == main_ctxt || main_ctxt == nullptr;
}

int debug_prog(Instruction *code)
{
	(void) code;
	main_ctxt = curr_ctxt;
	main_rule_list = rule_list;

	input_fd = fileno(stdin);
	out_fp = stdout;
	input_from_tty = os_isatty(input_fd) != 0;
	if (read_a_line == nullptr)
		read_a_line = g_readline;
	// Standard input goes in first, so it lies beneath the command file or options file pushed
	// below and is read after them. It has no closer.
	push_cmd_src(input_fd, input_from_tty, read_a_line, nullptr, 0, EOF_EXIT);
	setbuf(out_fp, nullptr);

	// The list is circular with srcfiles as its head, so the walk through prev ends on coming back
	// to it. The first file or include found becomes the current source.
	for (SourceFile *s = srcfiles->prev; s != srcfiles; s = s->prev) {
		if (s->kind == SOURCE_FILE || s->kind == SOURCE_INCLUDE) {
			cur_srcfile = s;
			break;
		}
	}
	if (cur_srcfile == nullptr) {
		std::fprintf(out_fp, _("Can only debug programs provided with the `-f' option.\n"));
		std::exit(1);
	}

	dvesk_prompt = estrdup("vesk> ", 6);
	dbg_prompt = dvesk_prompt;
	std::memset(&stop, 0, sizeof(stop));

	// Set by restart() in the process that this one replaced. Its presence means there is saved
	// state to take back, whatever its value.
	const char *rs = getenv("DVESK_RESTART");
	if (rs != nullptr) {
		// Compared before unsetenv(), because the string getenv() returned may not outlive the
		// variable.
		bool run_now = std::strcmp(rs, "true") == 0;
		unserialize_all();
		// Removed so that programs started from here do not inherit it and a later start is not
		// taken for a restart.
		unsetenv("DVESK_RESTART");
		std::fprintf(out_fp, "Restarting ...\n");
		if (run_now)
			(void) do_run(nullptr, D_run);
	} else if (command_file != nullptr) {
		int fd = open_readfd(command_file);
		if (fd == -1) {
			std::fprintf(stderr, _("can't open source file `%s' for reading (%s)"), command_file,
				     os_strerror(errno));
			std::exit(1);
		}
		push_cmd_src(fd, false, g_readline, close, 0, EOF_QUIT);
		cmd_src->name = estrdup(command_file, std::strlen(command_file));
	} else {
		// A missing options file is no error, unlike a missing command file: the debugger just
		// goes on with standard input.
		int fd = open_readfd(options_file);
		if (fd > -1)
			push_cmd_src(fd, false, g_readline, close, 0, EOF_POP);
	}

	(void) zzparse();
	return 0;
}

/* ------------------------------------------------------------------ */
/* Hooks                                                               */

int debug_pre_execute(Instruction **pi)
{
	// Code run in another context gets its own hook and is neither stepped nor checked for
	// breakpoints here.
	if (!is_main_context())
		return pre_execute_code(pi);

	cur_pc = *pi;
	// Both numbers describe this instruction only. Left over from an earlier stop, they would make
	// next_command() report a point that was not hit.
	stop.breakpoint = stop.watchpoint = 0;
	cur_frame = 0;

	if (do_trace && cur_pc->opcode != Op_breakpoint && stop.command != D_return)
		print_instruction(cur_pc, std::fprintf, out_fp, false);

	switch (cur_pc->opcode) {
	case Op_rule:
		cur_rule = (int) in_rule(cur_pc);
		return 1;
	case Op_func:
	case Op_var_update:
		return 1;
	// The assignment is about to run, which ends the stretch where stops are held back.
	case Op_var_assign:
	case Op_field_assign:
		special_assign_pending = false;
		return 1;
	case Op_push_lhs: {
		Node *m = memory(cur_pc);
		if (m->type == Node_var && m->assign_hook != nullptr)
			special_assign_pending = true;
		break;
	}
	case Op_arrayfor_incr: {
		Node *m = array_var(cur_pc);
		if (m != nullptr && m->type == Node_var && m->assign_hook != nullptr)
			special_assign_pending = true;
		break;
	}
	case Op_field_spec_lhs:
		special_assign_pending = true;
		break;
	case Op_breakpoint:
		break;
	default:
		// Instructions without a source line run unseen: they cannot stop the program and do not
		// use up a stepi or nexti count.
		if (cur_pc->line <= 0)
			return 1;
		break;
	}

	// A breakpoint inside the held-back stretch is stepped over without a stop; other instructions
	// simply run.
	if (special_assign_pending) {
		if (cur_pc->opcode == Op_breakpoint) {
			*pi = cur_pc->next;
			return 0;
		}
		return 1;
	}

	// The order matters: a breakpoint or watchpoint hit ends the test early, so the step check is
	// not called and its repeat count is not lowered for this instruction.
	bool stopping = check_breakpoint(pi) || check_watchpoint() ||
			(stop.check != nullptr && stop.check(pi));
	if (stopping) {
		// Returns once a command resumes the program. As next_command() clears stop.command first,
		// D_return afterwards can only come from a command given at this stop.
		next_command();
		if (stop.command == D_return)
			*pi = stop.target;
	}
	/* a breakpoint instruction never reaches the interpreter: one not
	 * stepped over by the breakpoint check (a return was in progress)
	 * is passed here */
	if (*pi == cur_pc && cur_pc->opcode == Op_breakpoint) {
		*pi = cur_pc->next;
		return 0;
	}
	// 1 means run the instruction at hand; 0 means *pi was moved and execution goes on from there.
	return *pi == cur_pc ? 1 : 0;
}

void debug_post_execute(Instruction *pc)
{
	if (!is_main_context())
		return;
	switch (pc->opcode) {
	// These jumps leave the function without returning, so the depth or line that finish or until
	// waits for may never come. The order is dropped instead of firing at some unrelated place.
	case Op_K_next:
	case Op_K_exit:
	case Op_K_nextfile:
		if (stop.command == D_finish) {
			stop.show_return = stop.show_frame = false;
			stop.command = 0;
			stop.check = nullptr;
			std::fprintf(out_fp, _("'finish' not meaningful with non-local jump '%s'\n"),
				     op2str(pc->opcode));
		} else if (stop.command == D_until) {
			stop.show_frame = false;
			stop.command = 0;
			stop.check = nullptr;
			std::fprintf(out_fp, _("'until' not meaningful with non-local jump '%s'\n"),
				     op2str(pc->opcode));
		}
		break;
	case Op_K_return:
		// do_finish() stored the depth of the caller, so the depths match only after the chosen
		// frame itself has returned, not one of the calls it makes. TOP() reads the value and
		// leaves it on the stack.
		if (stop.command == D_finish && fcall_count == stop.frame_depth && stop.show_return) {
			std::fprintf(out_fp, "Returned value = ");
			valinfo(TOP(), std::fprintf, out_fp);
			stop.show_return = false;
		}
		break;
	default:
		break;
	}
}

/* ------------------------------------------------------------------ */
/* Stop report                                                         */

void next_command()
{
	// Without a source there is no position to show, so the pending order is cancelled and the
	// program runs on.
	if (source == nullptr) {
		stop.command = 0;
		stop.check = nullptr;
		return;
	}
	Breakpoint *b = nullptr;
	WatchItem *w = nullptr;
	// Silence suppresses the report only; the commands attached to the point still run.
	bool silent = false;
	if (stop.breakpoint > 0) {
		b = find_breakpoint(stop.breakpoint);
		if (b != nullptr && b->silent)
			silent = true;
	} else if (stop.watchpoint > 0) {
		w = find_item(&watch_list, stop.watchpoint);
		if (w != nullptr && w->silent)
			silent = true;
	}
	if (!silent) {
		if (cur_rule != last_rule_shown) {
			std::fprintf(out_fp, _("Stopping in %s ...\n"), ruletab[cur_rule]);
			last_rule_shown = cur_rule;
		}
		if (b != nullptr)
			std::fprintf(out_fp, "Breakpoint %d, ", b->number);
		else if (w != nullptr) {
			std::fprintf(out_fp, "Watchpoint %d: ", w->number);
			print_watch_item(w);
		}
		if (stop.show_frame) {
			print_frame(frame_ptr->callee, source, sourceline);
			std::fprintf(out_fp, "\n");
			stop.show_frame = false;
		}
		(void) print_lines(source, sourceline, 1);
		for (WatchItem *d = display_list.prev; d != &display_list; d = d->prev)
			display(d);
	}

	last_printed_line = sourceline - list_size / 2;
	if (last_printed_line < 0)
		last_printed_line = 0;
	SourceFile *s = source_find(source);
	if (s != nullptr && s != cur_srcfile) {
		// The previous file's descriptor is closed when the current source changes, and -1 marks
		// it closed so that it is not closed twice.
		if (cur_srcfile->fd != -1) {
			(void) close(cur_srcfile->fd);
			cur_srcfile->fd = -1;
		}
		cur_srcfile = s;
	}

	// Must come before any command is read: the commands below store their new order in the same
	// fields, and clearing later would erase it.
	stop.command = 0;
	stop.check = nullptr;

	if (b != nullptr) {
		int num = b->number;
		// True means one of the attached commands already resumed the program, in which case no
		// prompt is given.
		bool resumed = execute_commands(&b->commands);
		b = find_breakpoint(num);	/* its commands may have deleted it */
		if (b != nullptr && (b->flags & BREAK_TEMPORARY) != 0)
			delete_breakpoint(b);
		if (!resumed)
			(void) zzparse();
	} else if (w != nullptr) {
		if (!execute_commands(&w->commands))
			(void) zzparse();
	} else
		(void) zzparse();
}

static void print_value_or_count(WatchItem *w, bool isold)
{
	// The flag tells which member of the value union is in use; reading the other would take a
	// count for a node pointer.
	bool is_count = isold ? (w->flags & ITEM_OLD_COUNT) != 0 : (w->flags & ITEM_CUR_COUNT) != 0;
	if (is_count) {
		std::fprintf(out_fp, "array, %ld elements\n", isold ? w->old_size : w->cur_size);
		return;
	}
	Node *v = isold ? w->old_value : w->cur_value;
	if (v != nullptr)
		valinfo(v, std::fprintf, out_fp);
	else if ((w->flags & ITEM_ELEMENT) != 0)
		std::fprintf(out_fp, "%s", _("element not in array\n"));
	else
		std::fprintf(out_fp, "%s", _("untyped variable\n"));
}

void print_watch_item(WatchItem *w)
{
	print_item_name(w);
	std::fprintf(out_fp, "  Old value: ");
	print_value_or_count(w, true);
	std::fprintf(out_fp, "  New value: ");
	print_value_or_count(w, false);
}

/* ------------------------------------------------------------------ */
/* Questions                                                           */

bool prompt_yes_no(const char *mesg, char yes, bool dflt, FILE *fp)
{
	// Input from a file cannot answer, so the caller's default decides.
	if (!input_from_tty)
		return dflt;
	// The message is translated here, which is why callers mark it with N_() only.
	std::fprintf(fp, "%s", _(mesg));
	char *line = read_a_line(nullptr);
	if (line == nullptr)
		std::exit(1);
	// Only the first character counts: "yes" matches 'y', and an empty line is a no.
	bool r = line[0] == yes;
	std::free(line);
	return r;
}

/* ------------------------------------------------------------------ */
/* run, quit, continue                                                 */

int do_run(CommandArg *, int)
{
	if (prog_running) {
		if (input_from_tty) {
			need_restart = prompt_yes_no(N_("Program already running. Restart from beginning (y/n)? "),
						     _("y")[0], false, out_fp);
			if (!need_restart) {
				std::fprintf(out_fp, "%s", _("Program not restarted\n"));
				return 0;
			}
		} else
			need_restart = true;
	}
	// True after a confirmed rerun and also after a finished run, since the interpreter's state is
	// used up. The program then starts afresh in a new process.
	if (need_restart) {
		if (command_file != nullptr) {
			std::fprintf(stderr, "%s", _("error: cannot restart, operation not allowed\n"));
			std::exit(1);
		}
		// A restart would lose the rest of a sourced file, so the file is dropped and the run
		// refused.
		if (cmd_src->kind == D_source) {
			std::fprintf(out_fp, _("error (%s): cannot restart, ignoring rest of the commands\n"),
				     cmd_src->name);
			(void) pop_cmd_src();
			return 0;
		}
		restart(true);
	}

	std::fprintf(out_fp, "%s", _("Starting program: \n"));
	prog_running = true;
	fatal_tag_valid = true;
	// A jump to fatal_tag lands here with a nonzero result, skips interpret() and still reaches
	// the exit report. The flag is true only while the jump target is live.
	if (sigsetjmp(fatal_tag, 1) == 0)
		(void) interpret(code_block);
	fatal_tag_valid = false;
	prog_running = false;
	std::fprintf(out_fp, _("Program exited %s with exit value: %d\n"),
		     (exiting || exit_val == 0) ? "normally" : "abnormally", exit_val);
	need_restart = true;
	return 0;
}

int do_quit(CommandArg *, int)
{
	// With input that is not a terminal the default is true, so a scripted quit is not held up.
	if (prog_running &&
	    !prompt_yes_no(N_("The program is running. Exit anyway (y/n)? "), _("y")[0], true, out_fp))
		return 0;
	close_all();
	do_trace = 0;
	if (do_save_options && input_from_tty)
		save_options(options_file);
	std::exit(exit_val);
}

int do_continue(CommandArg *arg, int)
{
	if (!prog_running) {
		d_error("%s", _("program not running."));
		return 0;
	}
	// In the run-control commands 1 resumes the program and 0 keeps the debugger at its prompt.
	if (arg == nullptr || arg->type != ARG_INT)
		return 1;
	if (stop.breakpoint > 0) {
		Breakpoint *b = find_breakpoint(stop.breakpoint);
		if (b == nullptr) {
			d_error(_("invalid breakpoint number %d."), stop.breakpoint);
			return 0;
		}
		// The flag and the count go together: "continue 3" at breakpoint 2 sets the flag and a
		// count of 3 on breakpoint 2.
		b->flags |= BREAK_IGNORING;
		b->ignore_count = arg->a_int;
		std::fprintf(out_fp, _("Will ignore next %ld crossings of breakpoint %d.\n"), arg->a_int,
			     b->number);
	} else
		std::fprintf(out_fp, "%s", _("Not stopped at any breakpoint; argument ignored.\n"));
	return 1;
}

/* ------------------------------------------------------------------ */
/* Stepping                                                            */

static void record_position()
{
	stop.frame_depth = fcall_count;
	stop.line = sourceline;
	stop.file = source;
}

static bool count_down()
{
	// Lowers first, then tests: a count of 3 goes 2, 1, 0 and stops the third time. A count of
	// zero or less stops the first time.
	return --stop.repeat_count <= 0;
}

static bool check_step(Instruction **)
{
	// Entering or leaving a function counts as one step, even if the line is the same, and the new
	// position becomes the base for the next one.
	if (fcall_count != stop.frame_depth) {
		record_position();
		stop.show_frame = true;
		return count_down();
	}
	// Names are compared as pointers, not as text.
	if (source != stop.file) {
		stop.file = source;
		stop.line = sourceline;
		return count_down();
	}
	if (sourceline != stop.line) {
		stop.line = sourceline;
		return count_down();
	}
	return false;
}

static bool check_next(Instruction **pi)
{
	// The function has returned, so stepping goes on in its caller.
	if (fcall_count < stop.frame_depth) {
		record_position();
		stop.show_frame = true;
		return count_down();
	}
	if (fcall_count > stop.frame_depth)
		return false;
	// The depths are equal here, so check_step() can only see a change of file or line.
	return check_step(pi);
}

static bool check_stepi(Instruction **)
{
	return count_down();
}

static bool check_nexti(Instruction **)
{
	// After a return the caller's depth becomes the one to count at; instructions in deeper calls
	// are not counted.
	if (fcall_count < stop.frame_depth) {
		stop.show_frame = true;
		stop.frame_depth = fcall_count;
	}
	if (fcall_count == stop.frame_depth)
		return count_down();
	return false;
}

static bool check_finish(Instruction **)
{
	if (fcall_count == stop.frame_depth) {
		stop.show_frame = true;
		return true;
	}
	return false;
}

static bool check_return(Instruction **pi)
{
	if (fcall_count == stop.frame_depth) {
		stop.show_frame = true;
		return true;
	}
	// Still inside a call to be left: execution is sent to the function's last instruction, frame
	// by frame, without a stop. Once *pi is that instruction the redirect changes nothing and it
	// runs.
	if (fcall_count > stop.frame_depth) {
		Node *f = frame_ptr->callee;
		if (f != nullptr)
			*pi = lasti(f->code + 1);
	}
	return false;
}

static bool check_until(Instruction **pi)
{
	if (fcall_count < stop.frame_depth) {
		stop.show_frame = true;
		return true;
	}
	if (fcall_count > stop.frame_depth)
		return false;
	// The target counts only at the recorded depth, so reaching it in a deeper recursive call does
	// not stop.
	if (stop.target != nullptr && *pi == stop.target)
		return true;
	if (stop.line > 0 && source == stop.file && sourceline > stop.line)
		return true;
	return false;
}

static int next_step(CommandArg *arg, int kind)
{
	if (!prog_running) {
		d_error("%s", _("program not running."));
		return 0;
	}
	stop.repeat_count = (arg != nullptr && arg->type == ARG_INT) ? (int32_t) arg->a_int : 1;
	stop.command = kind;
	return 1;
}

int do_step(CommandArg *arg, int kind)
{
	if (next_step(arg, kind) == 0)
		return 0;
	// The base position must be taken now, while the program stands still, for the check to notice
	// the first change.
	record_position();
	stop.check = check_step;
	return 1;
}

int do_next(CommandArg *arg, int kind)
{
	if (next_step(arg, kind) == 0)
		return 0;
	record_position();
	stop.check = check_next;
	return 1;
}

int do_stepi(CommandArg *arg, int kind)
{
	if (next_step(arg, kind) == 0)
		return 0;
	stop.check = check_stepi;
	return 1;
}

int do_nexti(CommandArg *arg, int kind)
{
	if (next_step(arg, kind) == 0)
		return 0;
	stop.frame_depth = fcall_count;
	stop.check = check_nexti;
	return 1;
}

int do_finish(CommandArg *, int kind)
{
	if (!prog_running) {
		d_error("%s", _("program not running."));
		return 0;
	}
	if (cur_frame == fcall_count) {
		std::fprintf(out_fp, "%s", _("'finish' not meaningful in the outermost frame main()\n"));
		return 0;
	}
	// Depth left once the selected frame has returned: with fcall_count 4 and frame 1 selected it
	// is 2, so frames 0 and 1 must both end.
	stop.frame_depth = fcall_count - cur_frame - 1;
	std::fprintf(out_fp, "%s", _("Run till return from "));
	print_numbered_frame(cur_frame);
	stop.check = check_finish;
	stop.command = kind;
	stop.show_return = true;
	return 1;
}

int do_return(CommandArg *arg, int kind)
{
	if (!prog_running) {
		d_error("%s", _("program not running."));
		return 0;
	}
	Node *f = find_frame(cur_frame)->callee;
	if (f == nullptr) {
		std::fprintf(out_fp, "%s", _("'return' not meaningful in the outermost frame main()\n"));
		return 0;
	}
	stop.frame_depth = fcall_count - cur_frame - 1;
	// debug_pre_execute() moves execution here as soon as the command loop ends.
	stop.target = lasti(f->code + 1);
	stop.command = kind;
	stop.check = check_return;
	// The function's result: the given value, or the null string without one. It is duplicated so
	// that the stack does not depend on the argument list.
	Node *n = (arg != nullptr && arg->type == ARG_VALUE) ? dupnode(arg->a_node) : dupnode(Nnull_string);
	PUSH(n);
	return 1;
}

int do_until(CommandArg *arg, int kind)
{
	if (!prog_running) {
		d_error("%s", _("program not running."));
		return 0;
	}
	// Cleared so that check_until() does not act on a target or line left by an earlier command.
	stop.target = nullptr;
	stop.line = 0;
	if (arg == nullptr) {
		stop.file = source;
		stop.line = sourceline;
	} else {
		SourceFile *s = cur_srcfile;
		// A file name must be followed by a line or function; without a name the current source is
		// meant.
		if (arg->type == ARG_STRING) {
			s = source_find(arg->a_string);
			arg = arg->next;
			if (s == nullptr || arg == nullptr || (arg->type != ARG_INT && arg->type != ARG_FUNC))
				return 0;
		}
		if (arg->type == ARG_INT) {
			long line = arg->a_int;
			if (line <= 0 || line > s->line_count) {
				d_error(_("line number %d in file `%s' out of range"), (int) line, s->src);
				return 0;
			}
			Instruction *rp = find_rule(s->src, line);
			if (rp == nullptr) {
				d_error(_("invalid source line %d in file `%s'"), (int) line, s->src);
				return 0;
			}
			Instruction *last = lasti(rp + 1);
			for (Instruction *ip = rp->next; ip != nullptr; ip = ip->next) {
				if (ip->opcode != Op_breakpoint && ip->line >= line) {
					stop.target = ip;
					break;
				}
				if (ip == last)
					break;
			}
			if (stop.target == nullptr) {
				std::fprintf(out_fp, _("Can't find specified location %d in file `%s'\n"),
					     (int) line, s->src);
				return 0;
			}
		} else if (arg->type == ARG_FUNC) {
			Node *f = arg->a_node;
			for (Instruction *ip = f->code->next; ip != nullptr; ip = ip->next) {
				if (ip->opcode != Op_breakpoint && ip->line >= 1) {
					stop.target = ip;
					break;
				}
			}
			if (stop.target == nullptr) {
				std::fprintf(out_fp, _("Can't find specified location in function `%s'\n"),
					     f->vname);
				return 0;
			}
		} else
			return 0;
	}
	// Unlike finish, nothing more is subtracted: the stop belongs in the selected frame itself, or
	// in a caller if that frame returns first.
	stop.frame_depth = fcall_count - cur_frame;
	stop.check = check_until;
	stop.command = kind;
	return 1;
}

/* ------------------------------------------------------------------ */
/* Restart                                                             */

void restart(bool run_at_once)
{
	// State has to be saved first, since execvp() discards this process's memory; only the
	// environment tells the new one to load it.
	serialize_all();
	setenv("DVESK_RESTART", run_at_once ? "true" : "false", 1);
	close_all();
	execvp(d_argv[0], d_argv);
	// Reached only if execvp() failed. Everything is closed by now, so there is no way back to the
	// prompt.
	std::fprintf(out_fp, "%s", _("Failed to restart debugger"));
	std::exit(1);
}

/* ------------------------------------------------------------------ */
/* Parameters going out of scope                                       */

void frame_popped()
{
	for (WatchItem *w = watch_list.next, *n; w != &watch_list; w = n) {
		// Fetched before the item may be deleted, as its links cannot be used afterwards.
		n = w->next;
		// A parameter watched at depth 3 goes when fcall_count falls to 2, but stays while it is 3
		// or more.
		if ((w->flags & ITEM_PARAMETER) != 0 && w->frame_depth > fcall_count) {
			std::fprintf(out_fp, _("Watchpoint %d deleted because parameter is out of scope.\n"),
				     w->number);
			delete_item(w);
		}
	}
	for (WatchItem *w = display_list.next, *n; w != &display_list; w = n) {
		n = w->next;
		if ((w->flags & ITEM_PARAMETER) != 0 && w->frame_depth > fcall_count) {
			std::fprintf(out_fp, _("Display %d deleted because parameter is out of scope.\n"),
				     w->number);
			delete_item(w);
		}
	}
}

} // namespace vesk
