// Pretty-printer and profiler: the profile stream, the dump signals, the
// dump sequence with its heading and extension list, line indentation and
// the text stack from which the printer assembles expressions.
#include <ctime>

#include "profile/profile.h"
#include "frontend/frontend.h"
#include "values/values.h"
#include "interp/interp.h"

namespace vesk {

FILE *prof_fp = nullptr;	/* pretty-print and profile output; never closed here */
long indent_level = 0;

static Node *pp_stack = nullptr;	/* top of the text stack */
static bool extensions_heading_done = false;	/* first dump of the process only */

void set_prof_file(const char *file)
{
	/* each -p or -o creates its file; the last one gets the output */
	if (prof_fp != nullptr && prof_fp != stderr && prof_fp != stdout)
		std::fclose(prof_fp);
	prof_fp = std::fopen(file, "w");
	if (prof_fp == nullptr) {
		warning(_("could not open `%s' for writing: %s"), file, os_strerror(errno));
		warning(_("sending profile to standard error"));
		prof_fp = stderr;
	}
}

static volatile sig_atomic_t in_signal_dump = 0;
static volatile sig_atomic_t final_dump_started = 0;

/* The handlers dump from inside the signal: the run is only read, and the
 * diagnostic position is put back for the code that was interrupted. The
 * other dump signal waits until this dump is complete. */
static void just_dump(int signum)
{
	if (final_dump_started)
		return;	/* the end-of-run dump is being written */

	sigset_t block, saved;
	sigemptyset(&block);
	sigaddset(&block, SIGHUP);
	sigaddset(&block, SIGUSR1);
	sigprocmask(SIG_BLOCK, &block, &saved);

	char *save_source = source;
	int save_line = sourceline;

	in_signal_dump = 1;
	dump_prog(code_block);
	dump_funcs();
	dump_fcall_stack(prof_fp);
	std::fflush(prof_fp);
	in_signal_dump = 0;

	source = save_source;
	sourceline = save_line;
	os_signal(signum, just_dump);
	sigprocmask(SIG_SETMASK, &saved, nullptr);
}

static void dump_and_exit(int signum)
{
	if (final_dump_started)
		return;	/* the run is ending with its own dump */
	just_dump(signum);
	final_exit(1);
}

void init_profiling_signals()
{
	os_signal(SIGHUP, dump_and_exit);
	os_signal(SIGUSR1, just_dump);
}

static void print_lib_list(FILE *fp)
{
	for (SourceFile *s = srcfiles->next; s != srcfiles; s = s->next) {
		/* the program's extension() call loads its library again */
		if (s->kind != SOURCE_LIBRARY || s->run_time_load)
			continue;
		if (!extensions_heading_done) {
			extensions_heading_done = true;
			std::fprintf(fp, "%s", _("\t# Loaded extensions (-l and/or @load)\n\n"));
		}
		std::fprintf(fp, "\t@load \"%s\"\n", s->src);
	}
	if (extensions_heading_done)
		std::fprintf(fp, "\n");
}

void dump_prog(Instruction *code)
{
	if (prof_fp == nullptr)
		prof_fp = stdout;
	/* a dump signal arriving during the end-of-run dump would write a
	 * second dump into the middle of it */
	if (!in_signal_dump)
		final_dump_started = 1;

	time_t now = std::time(nullptr);
	/* ctime's text ends in a newline: a blank line follows the heading */
	std::fprintf(prof_fp, _("\t# vesk profile, created %s\n"), std::ctime(&now));
	print_lib_list(prof_fp);
	pprint(code, nullptr, false);
}

void indent(long count)
{
	if (count != 0)
		std::fprintf(prof_fp, "%6ld  ", count);
	else
		std::fputc('\t', prof_fp);
	for (long i = 0; i < indent_level; i++)
		std::fputc('\t', prof_fp);
}

/* ------------------------------------------------------------------ */
/* Text stack                                                          */

void pp_push(int opcode, char *text, uint32_t flags)
{
	Node *e = getnode();
	pp_text(e) = text;
	pp_len(e) = std::strlen(text);
	e->type = static_cast<NodeType>(opcode);
	e->flags = flags;
	e->free_link = pp_stack;
	pp_stack = e;
}

Node *pp_pop()
{
	Node *e = pp_stack;
	if (e == nullptr)
		cant_happen();	/* every pop follows its push by construction */
	pp_stack = e->free_link;
	return e;
}

Node *pp_top()
{
	return pp_stack;
}

void pp_free(Node *entry)
{
	if ((entry->flags & PP_OWNED) != 0)
		std::free(pp_text(entry));
	pp_text(entry) = nullptr;
	entry->type = Node_illegal;
	freenode(entry);
}

} // namespace vesk
