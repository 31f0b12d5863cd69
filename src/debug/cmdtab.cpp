// The debugger's command table, the keyword table, command lookup and
// the help command.
#include "values/values.h"
#include "debug/debug.h"

namespace vesk {

// Maps each debugger command to the kind that selects its argument rules, the token the lexer
// returns for it, and the handler that runs it. Rows must stay in alphabetical order of name,
// because find_command stops looking for a full name once a row's first letter passes the typed
// one, and judges whether a prefix is unique from the two neighbouring rows alone. An empty second
// string means the command has no abbreviation. N_ marks the help text for translation, which
// do_help looks up with _ when it lists the whole table.
const CommandEntry zz_debug_cmdtab[] = {
	{ "backtrace", "bt", D_backtrace, DTK_BACKTRACE, do_backtrace,
	  N_("backtrace [N] - print trace of all or N innermost (outermost if N < 0) frames.") },
	{ "break", "b", D_break, DTK_BREAK, do_breakpoint,
	  N_("break [[filename:]N|function] - set breakpoint at the specified location.") },
	{ "clear", "", D_clear, DTK_CLEAR, do_clear,
	  N_("clear [[filename:]N|function] - delete breakpoints previously set.") },
	{ "commands", "", D_commands, DTK_COMMANDS, do_commands,
	  N_("commands [num] - starts a list of commands to be executed at a breakpoint(watchpoint) hit.") },
	{ "condition", "", D_condition, DTK_CONDITION, do_condition,
	  N_("condition num [expr] - set or clear breakpoint or watchpoint condition.") },
	{ "continue", "c", D_continue, DTK_CONTINUE, do_continue,
	  N_("continue [COUNT] - continue program being debugged.") },
	{ "delete", "d", D_delete, DTK_DELETE, do_delete_breakpoint,
	  N_("delete [breakpoints] [range] - delete specified breakpoints.") },
	{ "disable", "", D_disable, DTK_DISABLE, do_disable_breakpoint,
	  N_("disable [breakpoints] [range] - disable specified breakpoints.") },
	{ "display", "", D_display, DTK_DISPLAY, do_display,
	  N_("display [var] - print value of variable each time the program stops.") },
	{ "down", "", D_down, DTK_DOWN, do_down, N_("down [N] - move N frames down the stack.") },
	{ "dump", "", D_dump, DTK_DUMP, do_dump_instructions,
	  N_("dump [filename] - dump instructions to file or stdout.") },
	{ "enable", "e", D_enable, DTK_ENABLE, do_enable_breakpoint,
	  N_("enable [once|del] [breakpoints] [range] - enable specified breakpoints.") },
	{ "end", "", D_end, DTK_END, do_commands, N_("end - end a list of commands or awk statements.") },
	{ "eval", "", D_eval, DTK_EVAL, do_eval, N_("eval stmt|[p1, p2, ...] - evaluate awk statement(s).") },
	{ "finish", "", D_finish, DTK_FINISH, do_finish,
	  N_("finish - execute until selected stack frame returns.") },
	{ "frame", "f", D_frame, DTK_FRAME, do_frame,
	  N_("frame [N] - select and print stack frame number N.") },
	{ "help", "h", D_help, DTK_HELP, do_help,
	  N_("help [command] - print list of commands or explanation of command.") },
	{ "ignore", "", D_ignore, DTK_IGNORE, do_ignore_breakpoint,
	  N_("ignore N COUNT - set ignore-count of breakpoint number N to COUNT.") },
	{ "info", "i", D_info, DTK_INFO, do_info,
	  N_("info topic - source|sources|variables|functions|break|frame|args|locals|display|watch.") },
	{ "list", "l", D_list, DTK_LIST, do_list,
	  N_("list [-|+|[filename:]lineno|function|range] - list specified line(s).") },
	{ "next", "n", D_next, DTK_NEXT, do_next,
	  N_("next [COUNT] - step program, proceeding through subroutine calls.") },
	{ "nexti", "ni", D_nexti, DTK_NEXTI, do_nexti,
	  N_("nexti [COUNT] - step one instruction, but proceed through subroutine calls.") },
	{ "option", "o", D_option, DTK_OPTION, do_option,
	  N_("option [name[=value]] - set or display debugger option(s).") },
	{ "print", "p", D_print, DTK_PRINT, do_print_var,
	  N_("print var [var] - print value of a variable or array.") },
	{ "printf", "", D_printf, DTK_PRINTF, do_print_f, N_("printf format, [arg], ... - formatted output.") },
	{ "quit", "q", D_quit, DTK_QUIT, do_quit, N_("quit - exit debugger.") },
	{ "return", "", D_return, DTK_RETURN, do_return,
	  N_("return [value] - make selected stack frame return to its caller.") },
	{ "run", "r", D_run, DTK_RUN, do_run, N_("run - start or restart executing program.") },
	{ "set", "", D_set, DTK_SET, do_set_var, N_("set var = value - assign value to a scalar variable.") },
	{ "silent", "", D_silent, DTK_SILENT, do_commands,
	  N_("silent - suspends usual message when stopped at a breakpoint/watchpoint.") },
	{ "source", "", D_source, DTK_SOURCE, do_source, N_("source file - execute commands from file.") },
	{ "step", "s", D_step, DTK_STEP, do_step,
	  N_("step [COUNT] - step program until it reaches a different source line.") },
	{ "stepi", "si", D_stepi, DTK_STEPI, do_stepi, N_("stepi [COUNT] - step one instruction exactly.") },
	{ "tbreak", "t", D_tbreak, DTK_TBREAK, do_tmp_breakpoint,
	  N_("tbreak [[filename:]N|function] - set a temporary breakpoint.") },
	{ "trace", "", D_trace, DTK_TRACE, do_trace_instruction,
	  N_("trace on|off - print instruction before executing.") },
	{ "undisplay", "", D_undisplay, DTK_UNDISPLAY, do_undisplay,
	  N_("undisplay [N] - remove variable(s) from automatic display list.") },
	{ "until", "u", D_until, DTK_UNTIL, do_until,
	  N_("until [[filename:]N|function] - execute until program reaches a different line or line N within current frame.") },
	{ "unwatch", "", D_unwatch, DTK_UNWATCH, do_unwatch,
	  N_("unwatch [N] - remove variable(s) from watch list.") },
	{ "up", "", D_up, DTK_UP, do_up, N_("up [N] - move N frames up the stack.") },
	{ "watch", "w", D_watch, DTK_WATCH, do_watch, N_("watch var - set a watchpoint for a variable.") },
	{ nullptr, nullptr, 0, 0, nullptr, nullptr },
};
// Counts the real rows, without the closing null row. The loops below use it as their bound and
// read name with no null check, so it has to change with the table: too small hides the last
// commands, too large reaches the null name.
static constexpr int NUM_COMMANDS = 40;

// Each keyword is tied to one command's kind, so "display" is accepted after info but not after
// enable. Order does not matter here, since find_argument scans up to the null name.
const ArgKeyword zz_debug_argtab[] = {
	{ "args", D_info, A_ARGS },
	{ "break", D_info, A_BREAK },
	{ "del", D_enable, A_DEL },
	{ "display", D_info, A_DISPLAY },
	{ "frame", D_info, A_FRAME },
	{ "functions", D_info, A_FUNCTIONS },
	{ "locals", D_info, A_LOCALS },
	{ "off", D_trace, A_TRACE_OFF },
	{ "on", D_trace, A_TRACE_ON },
	{ "once", D_enable, A_ONCE },
	{ "source", D_info, A_SOURCE },
	{ "sources", D_info, A_SOURCES },
	{ "variables", D_info, A_VARIABLES },
	{ "watch", D_info, A_WATCH },
	{ nullptr, 0, 0 },
};

/* ------------------------------------------------------------------ */
/* Command lookup                                                      */

int find_command(const char *name, size_t len)
{
	// Matches in order of strength: full name, listed abbreviation, then a prefix that fits a
	// single row. "s" gives step by abbreviation although set and source share the letter, "cont"
	// gives continue by prefix, and "ste" gives -1 because step and stepi both fit.
	int abbrev = -1, prefix = -1;
	bool exact = true;
	for (int i = 0; i < NUM_COMMANDS; i++) {
		const CommandEntry *c = &zz_debug_cmdtab[i];
		// The table is sorted, so once a row's first letter is greater than the typed one, no
		// later row can be a full match.
		if (exact) {
			if ((unsigned char) c->name[0] > (unsigned char) name[0])
				exact = false;
			else if (std::strlen(c->name) == len && std::strncmp(c->name, name, len) == 0)
				return i;
		}
		// One typed letter matches only a one-letter abbreviation, so "b" is break, while "bt" is
		// needed for backtrace.
		if (abbrev < 0 && c->abbrvn[0] != '\0') {
			size_t al = std::strlen(c->abbrvn);
			if ((len == 1 && al == 1 && c->abbrvn[0] == name[0]) ||
			    (len == 2 && al >= 2 && std::strncmp(c->abbrvn, name, 2) == 0))
				abbrev = i;
		}
		// The abbreviation waits until a full name is ruled out. "w" never gets here, as no row
		// sorts after watch; it is returned through prefix instead.
		if (!exact && abbrev >= 0)
			return abbrev;
		if (prefix < 0 && std::strlen(c->name) > len && std::strncmp(c->name, name, len) == 0) {
			// Rows sharing a prefix are adjacent in a sorted table, so checking the rows on either
			// side is enough to prove the match unique.
			bool prev_too = i > 0 && std::strncmp(zz_debug_cmdtab[i - 1].name, name, len) == 0;
			bool next_too = i + 1 < NUM_COMMANDS &&
					std::strncmp(zz_debug_cmdtab[i + 1].name, name, len) == 0;
			if (!prev_too && !next_too)
				prefix = i;
		}
	}
	return prefix;
}

int find_argument(CommandArg *arg)
{
	// Works only while a command line is being parsed, because cmd_idx says whose keywords apply;
	// run_line resets it to -1 before the handler runs.
	if (cmd_idx < 0 || arg == nullptr || arg->a_string == nullptr)
		return -1;
	int kind = zz_debug_cmdtab[cmd_idx].kind;
	for (int i = 0; zz_debug_argtab[i].name != nullptr; i++)
		if (zz_debug_argtab[i].cmd == kind && std::strcmp(zz_debug_argtab[i].name, arg->a_string) == 0)
			return i;
	// Keywords must be typed in full: there is no abbreviation or prefix matching as there is for
	// commands.
	return -1;
}

// Searches by kind, not by table index, and gives nullptr for a kind that no row has.
CmdHandler get_command(int kind)
{
	for (int i = 0; i < NUM_COMMANDS; i++)
		if (zz_debug_cmdtab[i].kind == kind)
			return zz_debug_cmdtab[i].handler;
	return nullptr;
}

int do_help(CommandArg *arg, int)
{
	// Without an argument the whole table is listed; an argument that is not a string prints
	// nothing.
	if (arg == nullptr) {
		for (int i = 0; i < NUM_COMMANDS; i++) {
			gprintf(out_fp, "%s:\n", zz_debug_cmdtab[i].name);
			gprintf(out_fp, "\t%s\n", _(zz_debug_cmdtab[i].help));
		}
	} else if (arg->type == ARG_STRING) {
		// Uses the same lookup as the command line, so "help s" explains step.
		int i = find_command(arg->a_string, std::strlen(arg->a_string));
		if (i < 0)
			std::fprintf(out_fp, _("undefined command: %s\n"), arg->a_string);
		else {
			std::fprintf(out_fp, "%s\n", zz_debug_cmdtab[i].help);
			if (zz_debug_cmdtab[i].kind == D_option)
				option_help();
		}
	}
	// Zero tells zzparse to go on and read the next command line.
	return 0;
}

} // namespace vesk
