// Looking at the stopped program: source listing, call frames, and the
// info, print and set commands.
#include "debug/debug.h"
#include "values/values.h"
#include "interp/interp.h"
#include "frontend/frontend.h"
#include "io/io.h"
#include <fcntl.h>

namespace vesk {

// Shows and changes the state of the stopped program: it lists source lines, walks call frames,
// finds symbols and prints or sets their values. A command handler takes a chain of CommandArg
// nodes, resolves names through source_find or find_symbol, and hands the result to a printer.
// cur_srcfile and last_printed_line carry the listing position from one command to the next, while
// cur_frame selects the frame in which names are looked up. The handlers return 0 even after an
// error, which is reported on the spot. Long reports go through gprintf, whose quit prompt jumps
// back to a tag set here.
SourceFile *cur_srcfile;
int last_printed_line;
// Number of lines the last do_list call printed. Together with last_printed_line it gives the
// start of that block, which listing backwards needs.
static int last_print_count;
// Buffer shared by all calls of print_lines and grown on demand. linebuf_len is the longest source
// line it can take, not its allocated size.
static char *linebuf;
static long linebuf_len;
long cur_frame;
// Output target for print_function. It must be filled before use, because print_frame and do_info
// both overwrite it.
PrintTarget pf_data;

/* ------------------------------------------------------------------ */
/* Source listing                                                      */

static SourceFile *main_sources()
{
	// The list is circular and the returned node is only its head, so callers start at head->next
	// and stop when they are back at head.
	return main_ctxt != nullptr ? main_ctxt->source_list_head : srcfiles;
}

// Looks a source up in three steps: the current file by pointer, then an exact name match, then
// the file on disk that the name leads to. If all fail it reports an error and returns nullptr.
// The result belongs to the source list and must not be freed.
SourceFile *source_find(const char *name)
{
	if (name == nullptr || *name == '\0') {
		d_error("%s", _("no current source file."));
		return nullptr;
	}
	// This compares pointers, not text. It catches a caller that passes cur_srcfile->src itself,
	// as do_list does by default; an equal string at another address is left to the loop below.
	if (cur_srcfile != nullptr && cur_srcfile->src == name)
		return cur_srcfile;
	SourceFile *head = main_sources();
	for (SourceFile *s = head->next; s != head; s = s->next)
		if ((s->kind == SOURCE_FILE || s->kind == SOURCE_INCLUDE) && std::strcmp(s->src, name) == 0)
			return s;
	struct stat stb;
	int errcode = 0;
	char *path = find_source(name, &stb, &errcode, false);
	if (path != nullptr) {
		SourceFile *found = nullptr;
		// Two spellings can lead to one file, so the resolved path is compared with the entries by
		// file identity instead of by name.
		for (SourceFile *s = head->next; s != head; s = s->next)
			if ((s->kind == SOURCE_FILE || s->kind == SOURCE_INCLUDE) && files_are_same(path, s)) {
				found = s;
				break;
			}
		std::free(path);
		if (found != nullptr)
			return found;
	}
	d_error(_("cannot find source file named `%s' (%s)"), name, os_strerror(errcode));
	return nullptr;
}

// Builds the offset table so that line i covers the bytes from line_offsets[i - 1] up to
// line_offsets[i]. For the text "ab\ncde\n" the offsets are 0, 3 and 7, the count is 2 and the
// longest line is 4, newline included. On a read error or an empty file it returns -1 and leaves
// the old table in place.
static int find_lines(SourceFile *s)
{
	size_t bufsize = s->bufsize > 0 ? s->bufsize : 8192;
	char *buf = static_cast<char *>(emalloc(bufsize, "find_lines", "buf"));
	// line_count is only a first guess at the size; the table doubles when the file turns out
	// longer. It needs one entry more than there are lines, which the cap + 2 allocation covers.
	long cap = s->line_count > 0 ? s->line_count : 1;
	int32_t *offs = static_cast<int32_t *>(emalloc((size_t) (cap + 2) * sizeof(int32_t), "find_lines", "offs"));
	offs[0] = 0;
	long count = 0, pos = 0, maxlen = 0, linestart = 0;
	char last = '\n';
	bool any = false;
	for (;;) {
		ssize_t n = read(s->fd, buf, bufsize);
		if (n == -1) {
			std::free(buf);
			std::free(offs);
			d_error(_("can't read source file `%s' (%s)"), s->src, os_strerror(errno));
			return -1;
		}
		if (n == 0)
			break;
		any = true;
		for (ssize_t i = 0; i < n; i++) {
			pos++;
			if (buf[i] == '\n') {
				count++;
				if (count > cap) {
					cap *= 2;
					offs = static_cast<int32_t *>(erealloc(offs, (size_t) (cap + 2) * sizeof(int32_t),
									       "find_lines", "offs"));
				}
				offs[count] = (int32_t) pos;
				if (pos - linestart > maxlen)
					maxlen = pos - linestart;
				linestart = pos;
			}
		}
		last = buf[n - 1];
	}
	std::free(buf);
	if (!any) {
		std::free(offs);
		std::fprintf(out_fp, _("source file `%s' is empty.\n"), s->src);
		return -1;
	}
	// A last line without a newline is counted as if it had one, so its end lies one byte past the
	// file. A file holding just "ab" gets the offsets 0 and 3.
	if (last != '\n') {
		count++;
		if (count > cap) {
			cap *= 2;
			offs = static_cast<int32_t *>(erealloc(offs, (size_t) (cap + 2) * sizeof(int32_t), "find_lines",
							       "offs"));
		}
		offs[count] = (int32_t) (pos + 1);
		if (pos + 1 - linestart > maxlen)
			maxlen = pos + 1 - linestart;
	}
	std::free(s->line_offsets);
	s->line_offsets = offs;
	s->line_count = (int32_t) count;
	s->max_line_length = (int32_t) maxlen;
	return 0;
}

static bool has_breakpoint_at(SourceFile *s, int line)
{
	// Breakpoints without a file name are passed over, since strcmp needs a string. The enabled
	// flag is not looked at, so a disabled breakpoint is marked in the listing too.
	for (Breakpoint *b = breakpoints.prev; b != &breakpoints; b = b->prev)
		if (b->file != nullptr && std::strcmp(b->file, s->src) == 0 && b->instruction->line == line)
			return true;
	return false;
}

// Prints up to count lines starting at first and returns the number of the last one, or -1 on
// failure. In a file of 40 lines, first 35 and count 15 are cut to 6 lines and the result is 40. A
// successful call makes the file the current one.
int print_lines(const char *name, int first, int count)
{
	SourceFile *s = source_find(name);
	if (s == nullptr)
		return -1;
	if (s->fd <= -1 && (s->fd = srcopen(s)) <= -1) {
		d_error(_("can't open source file `%s' for reading (%s)"), name, os_strerror(errno));
		return -1;
	}
	struct stat sbuf;
	// Once the file is newer than recorded, the old offsets no longer fit it. They are dropped and
	// the file is reopened, so that find_lines scans it through a fresh descriptor. Storing the
	// new time keeps the warning from repeating until the file changes again.
	if (fstat(s->fd, &sbuf) == 0 && sbuf.st_mtime > s->mtime) {
		std::fprintf(out_fp, _("WARNING: source file `%s' modified since program compilation.\n"), name);
		std::free(s->line_offsets);
		s->line_offsets = nullptr;
		s->mtime = sbuf.st_mtime;
		(void) close(s->fd);
		if ((s->fd = srcopen(s)) <= -1) {
			d_error(_("can't open source file `%s' for reading (%s)"), name, os_strerror(errno));
			return -1;
		}
	}
	if (s->line_offsets == nullptr && find_lines(s) != 0)
		return -1;
	if (first < 1 || first > s->line_count) {
		d_error(_("line number %d out of range; `%s' has %d lines"), first, name, s->line_count);
		return -1;
	}
	if (first + count - 1 > s->line_count)
		count = s->line_count - first + 1;
	// find_lines leaves the descriptor at the end of the file and an earlier listing leaves it
	// somewhere else, so seek once here. The reads in the loop then follow one another line by
	// line.
	if (lseek(s->fd, (off_t) s->line_offsets[first - 1], SEEK_SET) < 0) {
		d_error("%s: %s", name, os_strerror(errno));
		return -1;
	}
	// The extra 20 bytes are for the line number and its markers, whose snprintf calls are limited
	// to the same 20. The longest line already includes its newline.
	if (linebuf == nullptr || linebuf_len < s->max_line_length) {
		linebuf = static_cast<char *>(erealloc(linebuf, (size_t) s->max_line_length + 20, "print_lines", "linebuf"));
		linebuf_len = s->max_line_length;
	}
	for (int i = first; i < first + count; i++) {
		int pl;
		if (count == 1)
			pl = std::snprintf(linebuf, 20, "%-8d", i);
		else {
			bool bp = has_breakpoint_at(s, i);
			bool cur = prog_running && source != nullptr && std::strcmp(source, s->src) == 0 &&
				   sourceline == i;
			if (cur && bp)
				pl = std::snprintf(linebuf, 20, "%-4d:b=>", i);
			else if (cur)
				pl = std::snprintf(linebuf, 20, "%-4d  =>", i);
			else if (bp)
				pl = std::snprintf(linebuf, 20, "%-4d:b  ", i);
			else
				pl = std::snprintf(linebuf, 20, "%-8d", i);
		}
		size_t len = (size_t) (s->line_offsets[i] - s->line_offsets[i - 1]);
		ssize_t got = read(s->fd, linebuf + pl, len);
		if (got == -1) {
			d_error(_("can't read source file `%s' (%s)"), name, os_strerror(errno));
			return -1;
		}
		if (got == 0) {
			d_error(_("unexpected eof while reading file `%s', line %d"), name, i);
			return -1;
		}
		// The final line can come back one byte short, because its assumed newline is not in the
		// file. The byte that find_lines counted for it has room for the one added here.
		if (linebuf[pl + got - 1] != '\n')
			linebuf[pl + got++] = '\n';
		if (std::fwrite(linebuf, 1, (size_t) (pl + got), out_fp) != (size_t) (pl + got))
			return -1;
	}
	// Moving to another file closes the descriptor of the previous one, so open files do not pile
	// up. Its offset table stays, and the file is reopened when it is listed again.
	if (s != cur_srcfile) {
		if (cur_srcfile != nullptr && cur_srcfile->fd != -1) {
			(void) close(cur_srcfile->fd);
			cur_srcfile->fd = -1;
		}
		cur_srcfile = s;
	}
	return first + count - 1;
}

// Works out a first line and a count and leaves the range checks to print_lines. The position is
// stored only when printing worked, so a failed request does not move the next plain list.
// cur_srcfile must be set before the call.
int do_list(CommandArg *arg, int)
{
	int n = list_size;
	const char *file = cur_srcfile->src;
	int first = last_printed_line + 1;
	if (arg != nullptr && arg->type == ARG_STRING) {
		SourceFile *s = source_find(arg->a_string);
		if (s == nullptr)
			return 0;
		file = s->src;
		arg = arg->next;
		if (arg == nullptr)
			first = 1;
	}
	if (arg != nullptr) {
		switch (arg->type) {
		case ARG_INT:
			if (arg->a_int == -1) {
				/* list - */
				first = last_printed_line - last_print_count - n + 1;
				if (first < 1) {
					if (last_printed_line == last_print_count)
						return 0;
					first = 1;
				}
			} else {
				// Centre the window on the line: 20 with a size of 15 starts at 13 and ends at 27.
				first = (int) arg->a_int - n / 2;
				if (first < 1)
					first = 1;
			}
			break;
		case ARG_RANGE:
			first = (int) arg->a_int;
			// Both ends are included, so a range from 10 to 20 makes 11 lines.
			n = (int) (arg->next->a_int - arg->a_int + 1);
			break;
		case ARG_FUNC: {
			Node *f = arg->a_node;
			Instruction *fi = f->code;
			file = source_file(fi);
			first = fi->line - n / 2;
			if (first < 1)
				first = 1;
			break;
		}
		default:
			break;
		}
	}
	int last = print_lines(file, first, n);
	if (last != -1) {
		last_printed_line = last;
		last_print_count = last - first + 1;
	}
	return 0;
}

/* ------------------------------------------------------------------ */
/* Frames                                                              */

Node *find_frame(long num)
{
	// Frame 0 is the innermost and lives in frame_ptr; its callers have the numbers 1 to
	// fcall_count in fcall_list. num is not checked here, so callers must keep it in that range.
	return num == 0 ? frame_ptr : fcall_list[num];
}

static const char *frame_file(long num)
{
	return num == 0 ? source : find_frame(num)->saved_source;
}

static int frame_line(long num)
{
	// An outer frame is waiting at the call it made, and that call instruction is kept in the next
	// frame inwards. The line for frame 2 therefore comes from frame 1.
	return num == 0 ? sourceline : find_frame(num - 1)->call_instr->line;
}

// print_fn is called like fprintf or gprintf, so one routine serves direct and paged output. With
// definition set, the place of pc is added and the line is ended; otherwise the caller has to
// continue it.
void print_function(Instruction *pc, PrintTarget *target)
{
	Node *f = func_body(pc);
	target->print_fn(target->stream, "%s(", f->vname);
	for (long i = 0; i < f->param_cnt; i++)
		target->print_fn(target->stream, i == 0 ? "%s" : ", %s", f->params[i].vname);
	target->print_fn(target->stream, ")");
	if (target->definition)
		target->print_fn(target->stream, _(" in file `%s', line %d\n"), source_file(pc), pc->line);
}

void print_frame(Node *func, const char *file, int line)
{
	// A null func stands for the main program, which has no function node to print.
	if (func != nullptr) {
		pf_data.print_fn = std::fprintf;
		pf_data.definition = false;
		pf_data.stream = out_fp;
		print_function(func->code, &pf_data);
	} else
		std::fprintf(out_fp, "main()");
	std::fprintf(out_fp, _(" at `%s':%d"), file, line);
}

void print_numbered_frame(long num)
{
	Node *f = find_frame(num);
	if (num == 0)
		std::fprintf(out_fp, "#%ld\t ", num);
	else
		std::fprintf(out_fp, _("#%ld\tin "), num);
	print_frame(f->callee, frame_file(num), frame_line(num));
	std::fprintf(out_fp, "\n");
}

void print_cur_frame_and_sourceline()
{
	print_numbered_frame(cur_frame);
	const char *file = frame_file(cur_frame);
	int line = frame_line(cur_frame);
	(void) print_lines(file, line, 1);
	last_printed_line = line - list_size / 2;
	if (last_printed_line < 0)
		last_printed_line = 0;
}

static bool need_running()
{
	if (!prog_running) {
		d_error("%s", _("program not running."));
		return false;
	}
	return true;
}

// A count that is not negative shows that many innermost frames, a negative one the outermost.
// With fcall_count at 5, a count of 3 prints frames 0 to 2 and -2 prints frames 4 and 5. Counts
// larger than the stack are cut to it.
int do_backtrace(CommandArg *arg, int)
{
	if (!need_running())
		return 0;
	long cur = 0, last = fcall_count;
	if (arg != nullptr && arg->type == ARG_INT) {
		long c = arg->a_int;
		if (c >= 0) {
			last = c - 1;
			if (last > fcall_count)
				last = fcall_count;
		} else {
			cur = fcall_count + c + 1;
			if (cur < 0)
				cur = 0;
		}
	}
	for (; cur <= last; cur++)
		print_numbered_frame(cur);
	if (cur <= fcall_count)
		std::fprintf(out_fp, "%s", _("More stack frames follow ...\n"));
	return 0;
}

int do_frame(CommandArg *arg, int)
{
	if (!need_running())
		return 0;
	if (arg != nullptr && arg->type == ARG_INT) {
		// A number outside the stack is refused and cur_frame keeps its value, unlike in
		// move_frame, which clamps.
		if (arg->a_int < 0 || arg->a_int > fcall_count) {
			d_error("%s", _("invalid frame number"));
			return 0;
		}
		cur_frame = arg->a_int;
	}
	print_cur_frame_and_sourceline();
	return 0;
}

// Callers have higher numbers, so up adds and down subtracts. The step defaults to 1 and the
// result is clamped: with fcall_count at 3, going up 5 from frame 2 ends at frame 3.
static int move_frame(CommandArg *arg, int dir)
{
	if (!need_running())
		return 0;
	long n = (arg != nullptr && arg->type == ARG_INT) ? arg->a_int : 1;
	cur_frame += dir * n;
	if (cur_frame < 0)
		cur_frame = 0;
	else if (cur_frame > fcall_count)
		cur_frame = fcall_count;
	print_cur_frame_and_sourceline();
	return 0;
}

int do_up(CommandArg *arg, int) { return move_frame(arg, 1); }
int do_down(CommandArg *arg, int) { return move_frame(arg, -1); }

/* ------------------------------------------------------------------ */
/* Symbols                                                             */

Node *find_param(const char *name, long num, char **pname)
{
	// Cleared first, so that a non-null *pname after the call tells the caller that the name was a
	// parameter.
	if (pname != nullptr)
		*pname = nullptr;
	if (num < 0 || num > fcall_count || name == nullptr)
		return nullptr;
	Node *f = find_frame(num);
	Node *func = f->callee;
	if (func == nullptr)
		return nullptr;
	for (long i = 0; i < func->param_cnt; i++) {
		if (std::strcmp(name, func->params[i].vname) == 0) {
			Node *r = f->stack[i];
			// An array argument can sit on the stack as a reference. Follow it, so that callers
			// get the array node itself.
			if (r->type == Node_array_ref)
				r = r->original;
			if (pname != nullptr)
				*pname = func->params[i].vname;
			return r;
		}
	}
	return nullptr;
}

Node *find_symbol(const char *name, char **pname)
{
	Node *r = nullptr;
	if (pname != nullptr)
		*pname = nullptr;
	// Parameters of the selected frame hide globals of the same name, so they are tried first.
	// Without a running program there is no frame to search.
	if (prog_running)
		r = find_param(name, cur_frame, pname);
	if (r == nullptr)
		r = lookup(name);
	if (r == nullptr)
		std::fprintf(out_fp, _("no symbol `%s' in current context\n"), name);
	return r;
}

Node *find_array(const char *name)
{
	Node *r = find_symbol(name, nullptr);
	if (r != nullptr && r->type != Node_var_array) {
		std::fprintf(out_fp, _("`%s' is not an array\n"), name);
		return nullptr;
	}
	return r;
}

void print_symbol(Node *r, bool isparam)
{
	switch (r->type) {
	case Node_var:
		// The hook runs before r->value is read, so that the printed value is the one it leaves
		// behind. Parameters are printed without it.
		if (!isparam && r->update_hook != nullptr)
			r->update_hook();
		valinfo(r->value, std::fprintf, out_fp);
		break;
	case Node_var_array:
		std::fprintf(out_fp, "array, %ld elements\n", (long) assoc_length(r));
		break;
	case Node_var_new:
		std::fprintf(out_fp, "untyped variable\n");
		break;
	case Node_func:
		std::fprintf(out_fp, "`function'\n");
		break;
	default:
		break;
	}
}

void print_field(long num)
{
	Node **lhs = get_field(num, nullptr);
	// This tests for two particular nodes, not for empty text, so a field holding some other empty
	// string is printed as a value.
	if (*lhs == Null_field || *lhs == Nnull_string)
		std::fprintf(out_fp, _("$%ld = uninitialized field\n"), num);
	else {
		std::fprintf(out_fp, "$%ld = ", num);
		valinfo(*lhs, std::fprintf, out_fp);
	}
}

// Handles one subscript per call; count says how many are left, this one included. A subarray
// found before the last subscript is entered with the next argument, while one found at the last
// is shown only by its size.
static void print_subscript(Node *arr, const char *arr_name, CommandArg *a, int count)
{
	Node *subs = a->a_node;
	Node *r = in_array(arr, subs);
	if (r == nullptr)
		std::fprintf(out_fp, _("[\"%s\"] not in array `%s'\n"), subs->stptr, arr_name);
	else if (r->type == Node_var_array) {
		if (count > 1)
			print_subscript(r, r->vname, a->next, count - 1);
		else {
			std::fprintf(out_fp, "%s = ", r->vname);
			print_symbol(r, false);
		}
	} else {
		std::fprintf(out_fp, "%s[\"%s\"] = ", arr_name, subs->stptr);
		valinfo(r, std::fprintf, out_fp);
	}
}

// Prints the elements in index order, going down into subarrays, and returns 1 if the user quit at
// the pager. Each level catches the quit itself, releases its own list and passes the 1 up, which
// ends the loops above it.
static int print_array(Node *arr, const char *arr_name)
{
	if (assoc_empty(arr)) {
		gprintf(out_fp, _("array `%s' is empty\n"), arr_name);
		return 0;
	}
	long num = (long) assoc_length(arr);
	Node **list = assoc_list(arr, "@ind_str_asc", LIST_FOR_IN);
	sigjmp_buf save;
	// pager_quit_tag_valid counts the nested users of the tag. If an outer one is active its jump
	// buffer is set aside, because the sigsetjmp below overwrites it, and it is put back before
	// returning.
	if (pager_quit_tag_valid > 0)
		std::memcpy(save, pager_quit_tag, sizeof(save));
	pager_quit_tag_valid++;
	// A local changed between sigsetjmp and the jump keeps a defined value only if it is volatile.
	volatile int ret = 0;
	if (sigsetjmp(pager_quit_tag, 1) == 0) {
		for (long i = 0; ret == 0 && i < num; i++) {
			Node *subs = list[i];
			Node *r = in_array(arr, subs);
			if (r == nullptr)
				continue;
			if (r->type == Node_var_array)
				ret = print_array(r, r->vname);
			else {
				gprintf(out_fp, "%s[\"%.*s\"] = ", arr_name, (int) subs->stlength, subs->stptr);
				valinfo(r, gprintf, out_fp);
			}
		}
	} else
		ret = 1;
	pager_quit_tag_valid--;
	if (pager_quit_tag_valid > 0)
		std::memcpy(pager_quit_tag, save, sizeof(save));
	// A quit reaches this point too, so the references and the list are released either way.
	for (long j = 0; j < num; j++)
		unref(list[j]);
	std::free(list);
	return ret;
}

int do_print_var(CommandArg *arg, int)
{
	for (CommandArg *a = arg; a != nullptr; a = a->next) {
		switch (a->type) {
		case ARG_VARIABLE: {
			char *pname;
			Node *r = find_symbol(a->a_string, &pname);
			if (r != nullptr) {
				std::fprintf(out_fp, "%s = ", a->a_string);
				print_symbol(r, pname != nullptr);
			}
			break;
		}
		case ARG_SUBSCRIPT: {
			Node *r = find_array(a->a_string);
			if (r != nullptr)
				print_subscript(r, a->a_string, a->next, a->count);
			break;
		}
		case ARG_ARRAY: {
			Node *r = find_array(a->a_string);
			if (r == nullptr)
				break;
			const char *name = a->a_string;
			CommandArg *p = a->next;
			bool ok = true;
			// Go down one level for each subscript before printing. With a count of 0 the loop
			// does nothing and the named array itself is printed.
			for (int i = 0; i < a->count; i++, p = p->next) {
				Node *subs = p->a_node;
				Node *e = in_array(r, subs);
				if (e == nullptr) {
					std::fprintf(out_fp, _("[\"%s\"] not in array `%s'\n"), subs->stptr, name);
					ok = false;
					break;
				}
				if (e->type != Node_var_array) {
					std::fprintf(out_fp, _("`%s[\"%s\"]' is not an array\n"), name, subs->stptr);
					ok = false;
					break;
				}
				r = e;
				name = e->vname;
			}
			if (ok)
				(void) print_array(r, name);
			break;
		}
		case ARG_FIELD:
			print_field((long) force_number(a->a_node)->num);
			break;
		default:
			break;
		}
	}
	return 0;
}

int do_set_var(CommandArg *arg, int)
{
	if (arg == nullptr)
		return 0;
	CommandArg *val = arg->next;
	switch (arg->type) {
	case ARG_VARIABLE: {
		char *pname;
		Node *r = find_symbol(arg->a_string, &pname);
		if (r == nullptr)
			break;
		// An untyped variable becomes a scalar with an empty value first, so that the code below
		// has an old value to release.
		if (r->type == Node_var_new) {
			r->type = Node_var;
			r->value = dupnode(Nnull_string);
		}
		if (r->type != Node_var) {
			d_error(_("`%s' is not a scalar variable"), arg->a_string);
			break;
		}
		// The new reference is taken before the old one is dropped, so setting a variable to its
		// own value cannot free that value in between.
		Node *old = r->value;
		r->value = dupnode(val->a_node);
		unref(old);
		// The hook has to run after the store to see the new value; it is skipped for parameters.
		if (pname == nullptr && r->assign_hook != nullptr)
			r->assign_hook();
		std::fprintf(out_fp, "%s = ", arg->a_string);
		print_symbol(r, pname != nullptr);
		break;
	}
	case ARG_FIELD: {
		long num = (long) force_number(arg->a_node)->num;
		HookFn assign = nullptr;
		// get_field returns the slot and may also hand back a hook through assign. The hook is run
		// only once the new value is in the slot.
		Node **lhs = get_field(num, &assign);
		Node *old = *lhs;
		*lhs = dupnode(val->a_node);
		unref(old);
		if (assign != nullptr)
			assign();
		print_field(num);
		break;
	}
	case ARG_SUBSCRIPT: {
		Node *a = find_array(arg->a_string);
		if (a == nullptr)
			break;
		const char *name = arg->a_string;
		CommandArg *p = arg->next;
		for (int i = 0; i < arg->count; i++, p = p->next) {
			Node *subs = p->a_node;
			Node *e = in_array(a, subs);
			// Subscripts before the last must lead to arrays, and missing ones are created on the
			// way. Setting a["x"]["y"] in an empty array first stores a new subarray under "x",
			// then the value under "y" inside it.
			if (i + 1 < arg->count) {
				if (e == nullptr) {
					e = make_array();
					e->vname = estrdup(subs->stptr, subs->stlength);
					e->parent = a;
					Node **lhs = assoc_lookup(a, subs);
					unref(*lhs);
					*lhs = e;
					if (a->array_func->op_store != nullptr)
						(void) a->array_func->op_store(a, subs);
				} else if (e->type != Node_var_array) {
					d_error(_("attempt to use scalar `%s[\"%s\"]' as array"), name, subs->stptr);
					return 0;
				}
				a = e;
				name = e->vname;
			} else {
				if (e != nullptr && e->type == Node_var_array) {
					d_error(_("attempt to use array `%s[\"%s\"]' in a scalar context"), name,
						subs->stptr);
					return 0;
				}
				// p is the last subscript at this point, so p->next is the value to store.
				Node **lhs = assoc_lookup(a, subs);
				Node *old = *lhs;
				*lhs = dupnode(p->next->a_node);
				unref(old);
				if (a->array_func->op_store != nullptr)
					(void) a->array_func->op_store(a, subs);
				std::fprintf(out_fp, "%s[\"%s\"] = ", name, subs->stptr);
				valinfo(*lhs, std::fprintf, out_fp);
			}
		}
		break;
	}
	default:
		break;
	}
	return 0;
}

/* ------------------------------------------------------------------ */
/* info                                                                */

static void print_condition_and_commands(BreakCondition *c, StoredCommand *head)
{
	if (c->text != nullptr)
		gprintf(out_fp, _("\tstop condition: %s\n"), c->text);
	if (head->next != head) {
		gprintf(out_fp, "%s", _("\tcommands:\n"));
		for (StoredCommand *sc = head->next; sc != head; sc = sc->next) {
			gprintf(out_fp, "\t%s\n", sc->text);
			// For an eval command the code itself is shown as well: the text between the first
			// opening and the last closing brace, without the braces.
			if (sc->kind == D_eval && sc->args != nullptr && sc->args->type == ARG_STRING) {
				const char *t = sc->args->a_string;
				const char *b = std::strchr(t, '{');
				const char *e = std::strrchr(t, '}');
				if (b != nullptr && e != nullptr && e > b)
					gprintf(out_fp, "%.*s", (int) (e - b - 1), b + 1);
			}
		}
	}
}

static void print_items(WatchItem *list)
{
	for (WatchItem *d = list->prev; d != list; d = d->prev) {
		if ((d->flags & ITEM_ELEMENT) != 0) {
			gprintf(out_fp, "%d:\t%s", d->number, d->name);
			for (int i = 0; i < d->subscript_count; i++)
				gprintf(out_fp, "[\"%s\"]", d->subscripts[i]->stptr);
			gprintf(out_fp, "\n");
		} else if ((d->flags & ITEM_FIELD) != 0)
			gprintf(out_fp, "%d:\t$%ld\n", d->number, (long) d->symbol->num);
		else
			gprintf(out_fp, "%d:\t%s\n", d->number, d->name);
		print_condition_and_commands(&d->condition, &d->commands);
	}
}

static int print_code_def(Node *f, void *)
{
	// Relies on do_info having set pf_data for paged output with definition on.
	print_function(f->code, &pf_data);
	return 0;
}

int do_info(CommandArg *arg, int)
{
	if (arg == nullptr || arg->type != ARG_KEYWORD)
		return 0;
	switch (arg->a_kw) {
	case A_SOURCE:
		std::fprintf(out_fp, _("Current source file: %s\n"), cur_srcfile->src);
		std::fprintf(out_fp, _("Number of lines: %d\n"), cur_srcfile->line_count);
		break;
	case A_SOURCES: {
		SourceFile *head = main_sources();
		for (SourceFile *s = head->next; s != head; s = s->next)
			std::fprintf(out_fp, _("Source file (lines): %s (%d)\n"),
				     (s->kind == SOURCE_FILE || s->kind == SOURCE_INCLUDE) ? s->src : "cmd. line",
				     s->line_count);
		break;
	}
	case A_BREAK:
		if (sigsetjmp(pager_quit_tag, 1) != 0)
			break;
		pager_quit_tag_valid = 1;
		gprintf(out_fp, "%s", _("Number  Disp  Enabled  Location\n\n"));
		for (Breakpoint *b = breakpoints.prev; b != &breakpoints; b = b->prev) {
			// BREAK_ONCE is tested first, so it decides the text when both flags are set.
			const char *disp = (b->flags & BREAK_ONCE) != 0 ? "dis"
					   : (b->flags & BREAK_TEMPORARY) != 0 ? "del" : "keep";
			gprintf(out_fp, "%-6d  %-4.4s  %-7.7s  file %s, line #%d\n", b->number, disp,
				(b->flags & BREAK_ENABLED) != 0 ? "yes" : "no", b->file, b->instruction->line);
			if (b->hit_count > 0)
				gprintf(out_fp, _("\tno of hits = %ld\n"), b->hit_count);
			if ((b->flags & BREAK_IGNORING) != 0)
				gprintf(out_fp, _("\tignore next %ld hit(s)\n"), b->ignore_count);
			print_condition_and_commands(&b->condition, &b->commands);
		}
		pager_quit_tag_valid = 0;
		break;
	case A_DISPLAY:
	case A_WATCH:
		if (sigsetjmp(pager_quit_tag, 1) != 0)
			break;
		pager_quit_tag_valid = 1;
		gprintf(out_fp, "%s", arg->a_kw == A_DISPLAY ? _("Auto-display variables:\n\n")
							      : _("Watch variables:\n\n"));
		print_items(arg->a_kw == A_DISPLAY ? &display_list : &watch_list);
		pager_quit_tag_valid = 0;
		break;
	case A_FRAME:
		if (!need_running())
			break;
		std::fprintf(out_fp, "%s", _("Current frame: "));
		print_numbered_frame(cur_frame);
		// Numbers grow towards the callers, so cur_frame + 1 made the call and cur_frame - 1
		// received one. The tests leave out the neighbour that the outermost or innermost frame
		// lacks.
		if (cur_frame < fcall_count) {
			std::fprintf(out_fp, "%s", _("Called by frame: "));
			print_numbered_frame(cur_frame + 1);
		}
		if (cur_frame > 0) {
			std::fprintf(out_fp, "%s", _("Caller of frame: "));
			print_numbered_frame(cur_frame - 1);
		}
		break;
	case A_ARGS:
	case A_LOCALS: {
		if (!need_running())
			break;
		Node *f = find_frame(cur_frame);
		Node *func = f->callee;
		if (func == nullptr) {
			std::fprintf(out_fp, "%s", _("None in main().\n"));
			break;
		}
		// Parameters that the call did not supply serve as locals. With four parameters and two
		// arguments n is 2, so A_ARGS shows slots 0 and 1 and A_LOCALS shows slots 2 and 3.
		long pcount = func->param_cnt;
		long n = arg_count(f->call_instr + 1);
		if (n > pcount)
			n = pcount;
		long from = arg->a_kw == A_ARGS ? 0 : n;
		long to = arg->a_kw == A_ARGS ? n : pcount;
		for (long i = from; i < to; i++) {
			Node *r = f->stack[i];
			if (r->type == Node_array_ref)
				r = r->original;
			std::fprintf(out_fp, "%s = ", func->params[i].vname);
			print_symbol(r, true);
		}
		if (from >= to)
			std::fprintf(out_fp, "%s", arg->a_kw == A_ARGS ? _("No arguments.\n") : _("No locals.\n"));
		break;
	}
	case A_VARIABLES: {
		update_global_values();
		Node **table = variable_list();
		if (sigsetjmp(pager_quit_tag, 1) == 0) {
			pager_quit_tag_valid = 1;
			gprintf(out_fp, "%s", _("All defined variables:\n\n"));
			print_vars(table, gprintf, out_fp);
		}
		// The normal path and a quit both come through here, so the tag is disarmed and the table
		// freed in either case. table is set before sigsetjmp and not changed after it, so it is
		// still valid after a jump.
		pager_quit_tag_valid = 0;
		std::free(table);
		break;
	}
	case A_FUNCTIONS: {
		Node **table = function_list(true);
		if (sigsetjmp(pager_quit_tag, 1) == 0) {
			pager_quit_tag_valid = 1;
			gprintf(out_fp, "%s", _("All defined functions:\n\n"));
			pf_data.print_fn = gprintf;
			pf_data.stream = out_fp;
			pf_data.definition = true;
			(void) foreach_func(table, print_code_def, nullptr);
		}
		pager_quit_tag_valid = 0;
		std::free(table);
		break;
	}
	default:
		break;
	}
	return 0;
}

} // namespace vesk
