// The table of open redirections: finding or opening one for print,
// printf and getline, close, fflush/system flushing, the end-of-run
// close, and descriptor multiplexing when the process runs out of them.
#include "io/io.h"
#include "values/values.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/socket.h>

namespace vesk {

// Doubly linked, with the most recently opened or reopened redirection first; close_one relies on
// this order when it picks from the tail.
Redirection *red_head;
// redirect parks a new record here until its open succeeds, so a failed open leaves no table entry
// and the next new redirection takes the memory over, old name included.
static Redirection *spare_redirection;	/* from an open that returned null; reused */

/* The redirection found last, for a loop that reads or writes one file
   over and over: its name and kind, checked before the table is walked.
   Dropped when that redirection leaves the table. */
LastRedirection last_redirection;

// Set by failed flushes and closes of output and by lost_connection, and not cleared here;
// close_io hands it on through *stdio_problem.
bool output_lost;

/* ------------------------------------------------------------------ */
/* Default output functions                                            */

size_t vesk_fwrite(const void *buf, size_t size, size_t count, FILE *fp, void *)
{
	return stream_write(buf, size, count, fp);
}

int vesk_fflush(FILE *fp, void *)
{
	return std::fflush(fp);
}

int vesk_ferror(FILE *fp, void *)
{
	return std::ferror(fp);
}

int vesk_fclose(FILE *fp, void *)
{
	return std::fclose(fp);
}

// Installs the plain stdio functions, so callers can go through the pointers whether or not a
// wrapper replaces them later. wrapped starts at 0, which find_output_wrapper needs before it
// offers the handle to anyone.
void init_output_wrapper(OutputHandle *outbuf)
{
	outbuf->name = nullptr;
	outbuf->mode = nullptr;
	outbuf->stream = nullptr;
	outbuf->wrapped = 0;
	outbuf->ext_private = nullptr;
	outbuf->write_fn = vesk_fwrite;
	outbuf->flush_fn = vesk_fflush;
	outbuf->error_fn = vesk_ferror;
	outbuf->close_fn = vesk_fclose;
}

const char *redflags2str(int flag)
{
	static const FlagTab redtab[] = {
		{ RED_FILE, "RED_FILE" },
		{ RED_PIPE, "RED_PIPE" },
		{ RED_READ, "RED_READ" },
		{ RED_WRITE, "RED_WRITE" },
		{ RED_APPEND, "RED_APPEND" },
		{ RED_NOBUF, "RED_NOBUF" },
		{ RED_EOF, "RED_EOF" },
		{ RED_TWOWAY, "RED_TWOWAY" },
		{ RED_PTY, "RED_PTY" },
		{ RED_SOCKET, "RED_SOCKET" },
		{ RED_TCP, "RED_TCP" },
		{ 0, nullptr },
	};
	return genflags2str(flag, redtab);
}

// Turns an fopen-style mode into open flags. A 'b' in second place is stepped over, so "rb+" is
// judged by its '+' and gives O_RDWR, the same as "r+".
int str2mode(const char *mode)
{
	int ret = 0;
	const char *second = &mode[1];
	if (*second == 'b')
		second++;
	switch (mode[0]) {
	case 'r':
		ret = O_RDONLY;
		if (*second == '+' || *second == 'w')
			ret = O_RDWR;
		break;
	case 'w':
		ret = O_WRONLY | O_CREAT | O_TRUNC;
		if (*second == '+' || *second == 'r')
			ret = O_RDWR | O_CREAT | O_TRUNC;
		break;
	case 'a':
		ret = O_WRONLY | O_APPEND | O_CREAT;
		if (*second == '+')
			ret = O_RDWR | O_APPEND | O_CREAT;
		break;
	default:
		cant_happen();
	}
	return ret;
}

// Releases only the record and its name. The stream and input must be closed and the record
// unlinked beforehand.
void free_rp(Redirection *rp)
{
	if (rp == last_redirection.rp)
		last_redirection.rp = nullptr;
	std::free(rp->target);
	std::free(rp);
}

// str is a counted text without a promised NUL, so the lengths must agree before the bytes are
// compared.
static bool same_target(const Redirection *rp, const char *str, size_t len)
{
	return std::strlen(rp->target) == len && std::memcmp(rp->target, str, len) == 0;
}

// Looks at the name only, not the kind: if one name is open in two ways, the entry nearer the head
// is returned.
Redirection *getredirect(const char *str, size_t len)
{
	for (Redirection *rp = red_head; rp != nullptr; rp = rp->next)
		if (same_target(rp, str, len))
			return rp;
	return nullptr;
}

// Takes the record out of the list but keeps it alive, so redirect can move it to the front with
// push_head and close_redir can free it.
static void unlink_rp(Redirection *rp)
{
	if (rp == last_redirection.rp)
		last_redirection.rp = nullptr;
	if (rp->next != nullptr)
		rp->next->prev = rp->prev;
	if (rp->prev != nullptr)
		rp->prev->next = rp->next;
	else
		red_head = rp->next;
	rp->prev = rp->next = nullptr;
}

static void push_head(Redirection *rp)
{
	rp->prev = nullptr;
	rp->next = red_head;
	if (red_head != nullptr)
		red_head->prev = rp;
	red_head = rp;
}

/* inetfile on a counted text (redirection values need not be NUL-terminated) */
static bool inet_name(const char *str, size_t len, size_t *plen)
{
	// *plen is the length of the matched prefix and is set only when the result is true.
	if (len >= 7 && std::memcmp(str, "/inet6/", 7) == 0)
		fatal(_("IPv6 communication is not supported"));
	if (len >= 6 && std::memcmp(str, "/inet/", 6) == 0) {
		*plen = 6;
		return true;
	}
	if (len >= 7 && std::memcmp(str, "/inet4/", 7) == 0) {
		*plen = 7;
		return true;
	}
	return false;
}

// Returns the open redirection for this name and kind, opening it if needed. The kind becomes a
// set of flags, the table is searched for them, and a name not found gets a new record that joins
// the table only after its open worked. Failures that are not fatal return null, with the error
// number in *errflg if the caller passed one.
Redirection *redirect(Node *redir_exp, int redirtype, int *errflg)
{
	uint32_t tflag = 0;
	uint32_t outflag = 0;
	const char *direction = "to";

	if (do_sandbox())
		fatal(_("redirection not allowed in sandbox mode"));

	/* still open: nothing below would change or open anything.  Input
	   pipes and co-processes take the walk, which reaps children. */
	Redirection *last = last_redirect(redir_exp, redirtype);
	if (last != nullptr)
		return last;

	switch (redirtype) {
	case redirect_append:
		// The fall-through adds RED_FILE and RED_WRITE to tflag. outflag stays without RED_APPEND,
		// which lets `>' and `>>' on one name find the same record below.
		tflag = RED_APPEND;
		/* fall through */
	case redirect_output:
		outflag = RED_FILE | RED_WRITE;
		tflag |= outflag;
		direction = redirtype == redirect_output ? ">" : ">>";
		break;
	case redirect_pipe:
		tflag = RED_PIPE | RED_WRITE;
		direction = "|";
		break;
	case redirect_pipein:
		tflag = RED_PIPE | RED_READ;
		direction = "|";
		break;
	case redirect_input:
		tflag = RED_FILE | RED_READ;
		direction = "<";
		break;
	case redirect_twoway:
		tflag = RED_READ | RED_WRITE | RED_TWOWAY;
		direction = "|&";
		break;
	default:
		cant_happen();
	}

	if (do_lint() && (redir_exp->flags & STRCUR) == 0)
		lintwarn(_("expression in `%s' redirection only has numeric value"), direction);
	Node *tmp = force_string(redir_exp);
	const char *str = tmp->stptr;
	size_t len = tmp->stlength;
	if (str == nullptr || len == 0)
		fatal(_("expression for `%s' redirection has null string value"), direction);
	if (do_lint() && len == 1 && (str[0] == '0' || str[0] == '1'))
		lintwarn(_("filename `%.*s' for `%s' redirection may be result of logical expression"),
			 (int) len, str, direction);

	size_t plen;
	// The prefix length places the protocol: in "/inet/tcp/0/host/80" plen is 6, and the four
	// bytes from there are "tcp/". The length test keeps the comparison inside the counted text.
	if (inet_name(str, len, &plen)) {
		tflag |= RED_SOCKET;
		if (len >= plen + 4 && std::memcmp(str + plen, "tcp/", 4) == 0)
			tflag |= RED_TCP;
	}

	// These flags are left out of the comparison because they can be added after a redirection is
	// created, as RED_NOBUF is for a terminal; counting them would make an open redirection look
	// like a different one.
	const uint32_t ignored = RED_NOBUF | RED_EOF | RED_PTY;
	Redirection *rp;
	for (rp = red_head; rp != nullptr; rp = rp->next) {
		if (redirtype == redirect_pipein && (rp->flags & RED_EOF) != 0 && rp->pid != -1)
			(void) wait_any(0);	/* reap finished children, without blocking */
		if (!same_target(rp, str, len))
			continue;
		// The second test matches output files by RED_FILE and RED_WRITE alone. It joins `>' with
		// `>>', so both write through one stream, and it also finds a file that close_one closed,
		// whose RED_MULTIPLEXED bit makes the first test fail.
		if ((rp->flags & ~ignored) == tflag
		    || (outflag != 0 && (rp->flags & (RED_FILE | RED_WRITE)) == outflag)) {
			uint32_t rpflag = rp->flags & ~(ignored | RED_MULTIPLEXED);
			uint32_t newflag = tflag & ~ignored;
			if (do_lint() && rpflag != newflag)
				lintwarn(_("unnecessary mixing of `>' and `>>' for file `%.*s'"), (int) len,
					 rp->target);
			break;
		}
	}

	bool new_rp = false;
	if (rp == nullptr) {
		new_rp = true;
		if (spare_redirection != nullptr) {
			rp = spare_redirection;
			// A parked record still owns the name from its failed open.
			std::free(rp->target);
		} else {
			rp = static_cast<Redirection *>(emalloc(sizeof(Redirection), "redirect", "rp"));
		}
		spare_redirection = nullptr;
		char *s = static_cast<char *>(emalloc(len + 1, "redirect", "str"));
		std::memcpy(s, str, len);
		s[len] = '\0';
		rp->flags = tflag;
		// target and out.name share this one string; it is freed through target only.
		rp->target = s;
		init_output_wrapper(&rp->out);
		rp->out.name = s;
		rp->input = nullptr;
		rp->pid = -1;
		rp->status = 0;
		rp->prev = rp->next = nullptr;
		rp->open_mode = nullptr;
		spare_redirection = rp;	/* held while it is opened */
	}
	const char *target = rp->target;

	// A record that is already open skips the loop. It is entered for a new record, for a file
	// that close_one closed and for an input that has ended, and goes round again only after
	// close_one has freed a descriptor.
	while (rp->out.stream == nullptr && rp->input == nullptr) {
		if (!new_rp && (rp->flags & RED_EOF) != 0)
			return rp;	/* its input ended earlier: getline reports end of input */

		const char *mode = nullptr;
		int open_errno = 0;
		errno = 0;
		switch (redirtype) {
		case redirect_output:
			// The file was written before close_one closed it, so opening it with "w" again would
			// truncate that output; append mode continues after it.
			if ((rp->flags & RED_MULTIPLEXED) != 0)
				mode = (rp->open_mode != nullptr && rp->open_mode[1] == 'b') ? "ab" : "a";
			else
				mode = "w";
			break;
		case redirect_append:
			mode = "a";
			break;
		// Buffered output is flushed before the command starts, so that it comes out ahead of what
		// the command writes.
		case redirect_pipe:
			(void) flush_io();
			rp->out.stream = popen(target, "w");
			if (rp->out.stream == nullptr)
				fatal(_("can't open pipe `%s' for output (%s)"), target, os_strerror(errno));
			(void) os_close_on_exec(fileno(rp->out.stream), target, "pipe", "to");
			rp->flags |= RED_NOBUF;
			break;
		case redirect_pipein:
			if (vesk_popen(target, rp) == nullptr)
				fatal(_("can't open pipe `%s' for input (%s)"), target, os_strerror(errno));
			break;
		case redirect_input: {
			int fd = devopen(target, "r");
			open_errno = errno;
			// A directory is turned away before a buffer is made, so input parsers are not asked
			// about it.
			if (fd == -1 && open_errno == EISDIR) {
				if (errflg != nullptr)
					*errflg = EISDIR;
				return nullptr;
			}
			// A failed open is not final yet: the buffer carries the error with descriptor -1, and
			// a registered input parser may still take it over and make it usable.
			rp->input = iop_alloc(fd, target, fd == -1 ? open_errno : 0);
			find_input_parser(rp->input);
			(void) iop_finish(rp->input);
			// Clearing input after the close makes the check at the end of the loop see a failed
			// open, with open_errno as its cause.
			if (!rp->input->usable) {
				open_errno = rp->input->open_error;
				if (!do_traditional() && open_errno != 0)
					update_ERRNO_int(open_errno);
				(void) iop_close(rp->input);
				rp->input = nullptr;
			}
			break;
		}
		case redirect_twoway:
			if (!two_way_open(target, rp)) {
				open_errno = errno;
				// A socket that cannot be opened is left to the caller, while a co-process that
				// cannot be started ends the run.
				if ((rp->flags & RED_SOCKET) != 0) {
					if (errflg != nullptr)
						*errflg = open_errno;
					return nullptr;
				}
				fatal(_("can't open two way pipe `%s' for input/output (%s)"), target,
				      os_strerror(open_errno));
			}
			break;
		default:
			cant_happen();
		}

		// Only `>' and `>>' set mode, so the other kinds skip this part.
		if (mode != nullptr) {
			errno = 0;
			rp->out.mode = mode;
			int fd = devopen(target, mode);
			open_errno = errno;
			if (fd > -1) {
				// A standard descriptor uses the existing stdio stream. A second FILE on it would
				// have its own buffer, and the order of the output could change.
				if (fd == fileno(stdin))
					rp->out.stream = stdin;
				else if (fd == fileno(stdout))
					rp->out.stream = stdout;
				else if (fd == fileno(stderr))
					rp->out.stream = stderr;
				else {
					// If the descriptor is already in append mode, the stream is made with "a" to
					// agree with it, even when the program used `>'.
					const char *omode = mode;
					int fl = fcntl(fd, F_GETFL);
					if (fl != -1 && (fl & O_APPEND) != 0)
						omode = "a";
					(void) os_close_on_exec(fd, target, "file", "");
					rp->out.stream = fdopen(fd, omode);
					rp->open_mode = mode;
					if (rp->out.stream == nullptr) {
						open_errno = errno;
						(void) close(fd);
					}
				}
				if (rp->out.stream != nullptr && os_isatty(fd))
					rp->flags |= RED_NOBUF;
				// A reopened file moves to the front. Since close_one starts from the tail, it
				// will then prefer files opened longer ago over the one just brought back.
				if (!new_rp && rp != red_head) {
					unlink_rp(rp);
					push_head(rp);
				}
			}
			(void) find_output_wrapper(&rp->out);
		}

		if (rp->out.stream == nullptr && rp->input == nullptr) {
			/* the open's errno, not one left by the clean-up, decides */
			if (open_errno == EMFILE || open_errno == ENFILE) {
				// close_one either frees a descriptor or ends the run, so this retry cannot go on
				// without progress.
				close_one();
				continue;
			}
			if (errflg != nullptr)
				*errflg = open_errno;
			// Output that cannot be opened is fatal; a failed input returns null, and a new record
			// then stays parked for reuse.
			if (redirtype == redirect_output || redirtype == redirect_append)
				fatal(_("can't redirect to `%s' (%s)"), target, os_strerror(open_errno));
			return nullptr;
		}
	}

	if (new_rp) {
		// From here the table owns the record, so it must no longer be the spare, or the next new
		// redirection would overwrite it.
		push_head(rp);
		if (spare_redirection == rp)
			spare_redirection = nullptr;
	}
	if (redirtype != redirect_pipein && redirtype != redirect_twoway) {
		last_redirection.rp = rp;
		last_redirection.type = redirtype;
		last_redirection.len = len;
	}
	return rp;
}

// Reports a failed socket without ending the run. Setting output_lost makes close_io report a
// problem at the end.
void lost_connection(Node *redir_exp, int err)
{
	const Node *t = force_string(redir_exp);
	warning(_("can't open two way socket `%.*s' for input/output (%s)"), (int) t->stlength, t->stptr,
		err != 0 ? os_strerror(err) : _("reason unknown"));
	if (!do_traditional())
		update_ERRNO_int(err);
	output_lost = true;
}

// Frees one descriptor by closing the output file that was opened longest ago. Only plain output
// files qualify, because redirect can reopen them in append mode and carry on; a pipe or a partly
// read input could not be resumed that way. The record stays in the table.
void close_one()
{
	static bool warned;
	if (do_lint() && !warned) {
		warned = true;
		lintwarn(_("reached system limit for open files: starting to multiplex file descriptors"));
	}

	// There is no tail pointer, so the first walk finds the last record and the second goes back
	// from it through prev.
	Redirection *rplast = nullptr;
	for (Redirection *rp = red_head; rp != nullptr; rp = rp->next)
		rplast = rp;
	for (Redirection *rp = rplast; rp != nullptr; rp = rp->prev) {
		if (rp->out.stream == nullptr || rp->out.stream == stdout || rp->out.stream == stderr)
			continue;
		if ((rp->flags & (RED_FILE | RED_WRITE)) != (RED_FILE | RED_WRITE))
			continue;
		// This flag together with the null stream set below is what makes redirect open the file
		// again, in append mode.
		rp->flags |= RED_MULTIPLEXED;
		errno = 0;
		if ((*rp->out.close_fn)(rp->out.stream, rp->out.ext_private) != 0) {
			warning(_("close of `%s' failed (%s)."), rp->target, os_strerror(errno));
			output_lost = true;
		}
		rp->out.stream = nullptr;
		return;
	}
	// Nothing left can be closed and reopened later, so the open that needed a descriptor cannot
	// succeed.
	fatal(_("too many pipes or input files open"));
}

// Closes the streams but leaves the record in the table; close_redir decides whether it goes.
// errno is cleared first so that the caller can read the cause of a nonzero status. how matters
// only for two-way redirections.
int close_rp(Redirection *rp, CloseSide how)
{
	int status = 0;
	errno = 0;

	if ((rp->flags & RED_TWOWAY) != 0) {
		if ((how == CLOSE_SIDE_BOTH || how == CLOSE_SIDE_WRITE) && rp->out.stream != nullptr) {
			// shutdown acts on the connection itself, so the peer sees the end of the data even
			// while the reading side still has a descriptor open on the socket.
			if ((rp->flags & RED_TCP) != 0)
				(void) shutdown(fileno(rp->out.stream), SHUT_WR);
			if ((rp->flags & RED_PTY) != 0) {
				/* the end-of-file character at a line start ends the child's input */
				(void) (*rp->out.write_fn)("\004\n", 2, 1, rp->out.stream, rp->out.ext_private);
				(void) (*rp->out.flush_fn)(rp->out.stream, rp->out.ext_private);
			}
			status = (*rp->out.close_fn)(rp->out.stream, rp->out.ext_private);
			rp->out.stream = nullptr;
		}
		if (how == CLOSE_SIDE_BOTH || how == CLOSE_SIDE_READ) {
			if ((rp->flags & RED_SOCKET) != 0 && rp->input != nullptr) {
				if ((rp->flags & RED_TCP) != 0)
					(void) shutdown(rp->input->public_.fd, SHUT_RD);
				(void) iop_close(rp->input);
			} else {
				// When both sides of a co-process are closed, this status replaces the one from
				// the writing side. For a socket the writing side's status stands.
				status = vesk_pclose(rp);
			}
			rp->input = nullptr;
		}
	} else if ((rp->flags & (RED_PIPE | RED_WRITE)) == (RED_PIPE | RED_WRITE)) {
		if (rp->out.stream != nullptr) {
			// A stream from popen needs pclose, which waits for the command and returns its
			// status, so close_fn is not used here.
			status = pclose(rp->out.stream);
			rp->out.stream = nullptr;
		}
	} else if (rp->out.stream != nullptr) {
		// The stream is tested before RED_PIPE: output pipes were handled above and an input pipe
		// has no output stream, so only file output gets here.
		status = (*rp->out.close_fn)(rp->out.stream, rp->out.ext_private);
		rp->out.stream = nullptr;
	} else if ((rp->flags & RED_PIPE) != 0) {
		status = vesk_pclose(rp);
	} else if (rp->input != nullptr) {
		status = iop_close(rp->input);
		rp->input = nullptr;
	}
	return status;
}

// Closes one or both sides, reports a failure, and removes and frees the record once nothing of it
// is open. A null rp counts as success.
int close_redir(Redirection *rp, bool exitwarn, CloseSide how)
{
	if (rp == nullptr)
		return 0;

	int status = 0;
	// Standard output and standard error stay open, since the rest of the program still writes to
	// them; such a redirection only leaves the table.
	if (rp->out.stream != stdout && rp->out.stream != stderr) {
		if (do_lint() && (rp->flags & RED_TWOWAY) == 0 && how != CLOSE_SIDE_BOTH)
			lintwarn(_("close: redirection `%s' not opened with `|&', second argument ignored"),
				 rp->target);
		/* a file's close flushes what is left; a pipe's status is its command's */
		bool file_out = rp->out.stream != nullptr
				&& (rp->flags & (RED_WRITE | RED_PIPE | RED_TWOWAY)) == RED_WRITE;
		// file_out had to be worked out before this call, which sets the stream to null.
		status = close_rp(rp, how);
		if (status != 0 && file_out)
			output_lost = true;
		if (status != 0) {
			// The warnings below may change errno, so ERRNO is set from this copy.
			int save_errno = errno;
			const char *s = os_strerror(save_errno);
			if (do_lint()) {
				if ((rp->flags & RED_PIPE) != 0)
					lintwarn(_("failure status (%d) on pipe close of `%s' (%s)"), status,
						 rp->target, s);
				else
					lintwarn(_("failure status (%d) on file close of `%s' (%s)"), status,
						 rp->target, s);
			}
			if (!do_traditional())
				update_ERRNO_int(save_errno);
		}
	}

	if (exitwarn) {
		if ((rp->flags & RED_SOCKET) != 0)
			warning(_("no explicit close of socket `%s' provided"), rp->target);
		else if ((rp->flags & RED_TWOWAY) != 0)
			warning(_("no explicit close of co-process `%s' provided"), rp->target);
		else if ((rp->flags & RED_PIPE) != 0)
			warning(_("no explicit close of pipe `%s' provided"), rp->target);
		else
			warning(_("no explicit close of file `%s' provided"), rp->target);
	}

	// A half-closed co-process stays in the table. After close(cmd, "to") its input can still be
	// read with getline; a later close(cmd, "from") leaves neither side open, and the record is
	// removed.
	if (how != CLOSE_SIDE_BOTH && (rp->input != nullptr || rp->out.stream != nullptr))
		return status;

	unlink_rp(rp);
	free_rp(rp);
	return status;
}

// The arguments come off the stack last first, so the optional "to" or "from" is popped before the
// name. A name that is not open gives -1.
Node *do_close(int nargs)
{
	CloseSide how = CLOSE_SIDE_BOTH;

	if (nargs == 2) {
		Node *tmp2 = POP_STRING();
		// The length test is needed because strncasecmp looks at the first two bytes only, and
		// "total" would pass as "to".
		if (tmp2->stlength == 2 && strncasecmp(tmp2->stptr, "to", 2) == 0)
			how = CLOSE_SIDE_WRITE;
		else if (tmp2->stlength == 4 && strncasecmp(tmp2->stptr, "from", 4) == 0)
			how = CLOSE_SIDE_READ;
		else {
			DEREF(tmp2);
			fatal(_("close: second argument must be `to' or `from'"));
		}
		DEREF(tmp2);
	}

	Node *tmp = POP_STRING();
	Redirection *rp = getredirect(tmp->stptr, tmp->stlength);
	if (rp == nullptr) {
		if (do_lint())
			lintwarn(_("close: `%.*s' is not an open file, pipe or co-process"), (int) tmp->stlength,
				 tmp->stptr);
		if (!do_traditional())
			update_ERRNO_string(_("close of redirection that was never opened"));
		DEREF(tmp);
		return make_number(-1);
	}
	DEREF(tmp);
	errno = 0;
	// Standard output goes first, so that what was printed earlier appears before anything a
	// command such as sort writes once its input ends.
	if (std::fflush(stdout) != 0) {
		warning(_("error writing standard output (%s)"), os_strerror(errno));
		output_lost = true;
	}
	int status = close_redir(rp, false, how);
	// In POSIX mode the program sees 0 for any redirection that was open, whatever its close
	// returned.
	if (do_posix())
		status = 0;
	return make_number((double) status);
}

static void warn_flush_failure(const Redirection *rp, int err)
{
	const char *s = os_strerror(err);
	if ((rp->flags & RED_PIPE) != 0)
		warning(_("pipe flush of `%s' failed (%s)."), rp->target, s);
	else if ((rp->flags & RED_TWOWAY) != 0)
		warning(_("co-process flush of pipe to `%s' failed (%s)."), rp->target, s);
	else
		warning(_("file flush of `%s' failed (%s)."), rp->target, s);
}

// Flushes standard output, standard error and then each open output redirection. A failure does
// not stop the walk, so the others are still flushed; the result is -1 if one or more failed, else
// 0.
int flush_io()
{
	int status = 0;
	errno = 0;
	if (std::fflush(stdout) != 0) {
		warning(_("error writing standard output (%s)"), os_strerror(errno));
		status = -1;
	}
	errno = 0;
	if (std::fflush(stderr) != 0) {
		warning(_("error writing standard error (%s)"), os_strerror(errno));
		status = -1;
	}
	if (status != 0)
		output_lost = true;
	for (Redirection *rp = red_head; rp != nullptr; rp = rp->next) {
		// A file that close_one closed has a null stream and nothing left to flush.
		if ((rp->flags & RED_WRITE) == 0 || rp->out.stream == nullptr)
			continue;
		errno = 0;
		if ((*rp->out.flush_fn)(rp->out.stream, rp->out.ext_private) != 0) {
			warn_flush_failure(rp, errno);
			status = -1;
			output_lost = true;
		}
	}
	return status;
}

// The return value counts failed closes and flushes, while *stdio_problem tells whether output was
// lost. A pipe whose command exits with 1 adds to the count but does not set the flag by itself.
int close_io(bool *stdio_problem)
{
	int status = 0;
	bool lost = false;
	errno = 0;
	Redirection *next;
	for (Redirection *rp = red_head; rp != nullptr; rp = next) {
		// close_redir frees the record, so its successor is fetched first.
		next = rp->next;
		FILE *fp = rp->out.stream;
		bool writes = (rp->flags & RED_WRITE) != 0 && fp != nullptr && fp != stdout && fp != stderr;
		bool warned = false;
		if (writes) {
			errno = 0;
			// The flush shows errors in data still buffered, and error_fn finds a write that
			// failed earlier even when this flush succeeds.
			if ((*rp->out.flush_fn)(fp, rp->out.ext_private) != 0
			    || (*rp->out.error_fn)(fp, rp->out.ext_private) != 0) {
				/* output lost at the end: counted like a failed flush of standard output */
				warn_flush_failure(rp, errno != 0 ? errno : EIO);
				lost = warned = true;
			}
		}
		/* a pipe's close status is its command's, not a write error */
		bool plain_file = writes && (rp->flags & (RED_PIPE | RED_TWOWAY | RED_SOCKET)) == 0;
		errno = 0;
		if (close_redir(rp, do_lint(), CLOSE_SIDE_BOTH) != 0) {
			status++;
			if (plain_file && !warned) {
				warning(_("close of `%s' failed (%s)."), rp->target,
					os_strerror(errno != 0 ? errno : EIO));
				lost = true;
			}
		}
	}
	*stdio_problem = lost || output_lost;
	// This comes after the loop because the standard streams are not closed with their
	// redirections and may still hold text.
	errno = 0;
	if (std::fflush(stdout) != 0) {
		warning(_("error writing standard output (%s)"), os_strerror(errno));
		*stdio_problem = true;
		status++;
	} else if (std::ferror(stdout) != 0) {
		*stdio_problem = true;	/* failed earlier, and said so there */
	}
	errno = 0;
	if (std::fflush(stderr) != 0) {
		warning(_("error writing standard error (%s)"), os_strerror(errno));
		*stdio_problem = true;
		status++;
	}
	return status;
}

} // namespace vesk
