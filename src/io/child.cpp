// Child processes: input pipes, co-processes on two pipes or on a
// pseudo-terminal, and reaping.
#include "io/io.h"
#include "values/values.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

namespace vesk {

// Starts shell commands as child processes and joins them to the program through a Redirection:
// its input buffer reads what the child writes, its output stream feeds the child, and its pid and
// status serve the later wait. vesk_popen sets up reading alone, while two_way_open tries a
// network connection, an extension's processor, a pseudo-terminal and then two pipes. The forked
// child sets in_io_child, moves its descriptors into place and ends in exec_shell or child_fatal,
// so it does not return to the callers' code. vesk_pclose closes the input and collects the exit
// status through wait_any.
bool in_io_child;

/* pseudo-terminal state, for the whole run */
static bool pty_survey_done;
static bool ptmx_available;
// Zero means that no old-style device was found, or that one co-process has already started on a
// pseudo-terminal.
static char bsd_pty_first_letter;
// Once true, two_way_open goes straight to pipes without asking pty_vs_pipe.
static bool ptys_disabled;

// Search order of the old-style device names; open_old_pty starts at the first letter found and
// wraps round at the end.
static const char pty_letters[] = "pqrstuvwxyzabcdefghijklmno";

// mesg is a format that takes one %s, the text of errnum.
[[noreturn]] void child_fatal(const char *mesg, int errnum)
{
	/* no stdio here: the parent's buffered output must not be written twice */
	char text[512];
	char body[400];
	std::snprintf(body, sizeof(body), mesg, os_strerror(errnum));
	int n = std::snprintf(text, sizeof(text), "%s: %s%s\n", myname != nullptr ? myname : "vesk",
			      _("fatal: "), body);
	if (n > 0) {
		// snprintf returns the length the whole text would have had, so a cut message is written
		// as the 511 bytes that fit, not as n bytes.
		size_t len = (size_t) n < sizeof(text) ? (size_t) n : sizeof(text) - 1;
		ssize_t w = write(2, text, len);
		(void) w;
	}
	// _exit runs no exit handlers and flushes no stdio buffers, which the child shares as copies
	// with the parent.
	_exit(2);
}

[[noreturn]] static void exec_shell(const char *command)
{
	execl("/bin/sh", "sh", "-c", command, (char *) nullptr);
	// Reached only when execl fails. The codes follow the shell's custom: 127 for not found, 126
	// for found but not runnable.
	_exit(errno == ENOENT ? 127 : 126);
}

/* make 'from' the descriptor 'to' in a child */
static void child_move(int from, int to, const char *mesg)
{
	if (from != to && dup2(from, to) != to)
		child_fatal(mesg, errno);
}

// Descriptors 0 to 2 are left open: when a pipe end already had the number it was wanted at,
// child_move did nothing, and closing it here would take away the child's standard stream.
static void child_close(int fd, const char *mesg)
{
	if (fd > 2 && close(fd) == -1)
		child_fatal(mesg, errno);
}

// With a positive pid, blocks until that child ends and returns its raw wait status, leaving the
// Redirection to the caller. Otherwise it polls the children in the red_head list without blocking
// and updates their entries itself.
int wait_any(int interesting)
{
	int status = 0;
	int ret_status = 0;

	if (interesting > 0) {
		// Interrupt, quit and hangup are ignored during the wait, so a Ctrl-C meant for the child
		// does not end the program first. The old handlers are put back afterwards.
		struct sigaction ign, hstat, istat, qstat;
		std::memset(&ign, 0, sizeof(ign));
		ign.sa_handler = SIG_IGN;
		sigemptyset(&ign.sa_mask);
		sigaction(SIGHUP, &ign, &hstat);
		sigaction(SIGINT, &ign, &istat);
		sigaction(SIGQUIT, &ign, &qstat);
		/* wait for this child only: a live co-process must not block us,
		   and pclose must still find its own child */
		for (;;) {
			pid_t pid = waitpid((pid_t) interesting, &status, 0);
			if (pid == (pid_t) interesting) {
				ret_status = status;
				break;
			}
			if (pid == -1 && errno == EINTR)
				continue;
			// Any other error, such as a child already reaped, ends the wait with status 0.
			break;
		}
		sigaction(SIGHUP, &hstat, nullptr);
		sigaction(SIGINT, &istat, nullptr);
		sigaction(SIGQUIT, &qstat, nullptr);
		return ret_status;
	}

	/* no particular child: collect the listed ones that have finished */
	for (Redirection *rp = red_head; rp != nullptr; rp = rp->next) {
		// waitpid gives 0 and negative numbers a wider meaning (a process group or any child), so
		// they must not reach it.
		if (rp->pid <= 0)
			continue;
		pid_t pid;
		do
			pid = waitpid((pid_t) rp->pid, &status, WNOHANG);
		while (pid == -1 && errno == EINTR);
		if (pid == (pid_t) rp->pid) {
			// The pid is cleared and the status kept, so a later vesk_pclose returns this status
			// instead of waiting for a child that is gone.
			rp->pid = -1;
			rp->status = status;
			ret_status = status;
		}
	}
	// When several children had finished, this is the status of the last one in list order; 0 when
	// none had.
	return ret_status;
}

int vesk_pclose(Redirection *rp)
{
	// The read side is closed before the wait: a child blocked on a full pipe would otherwise
	// never end, and neither would the wait.
	if (rp->input != nullptr) {
		(void) iop_close(rp->input);
		rp->input = nullptr;
	}
	if (rp->pid != -1) {
		rp->status = wait_any(rp->pid);
		rp->pid = -1;
	}
	return rp->status;
}

/* release the read side of a failed start: ERRNO from its error */
static void drop_input(Redirection *rp)
{
	// Needs a non-null rp->input, and reads open_error before the buffer is closed.
	if (!do_traditional() && rp->input->open_error != 0)
		update_ERRNO_int(rp->input->open_error);
	(void) iop_close(rp->input);
	rp->input = nullptr;
}

InputBuffer *vesk_popen(const char *cmd, Redirection *rp)
{
	int p[2];
	if (pipe(p) < 0)
		fatal(_("cannot open pipe `%s' (%s)"), cmd, os_strerror(errno));

	pid_t pid = fork();
	if (pid == 0) {
		in_io_child = true;
		child_move(p[1], 1, _("moving pipe to stdout in child failed (dup: %s)"));
		child_close(p[0], _("close of pipe failed (%s)"));
		child_close(p[1], _("close of pipe failed (%s)"));
		exec_shell(cmd);
	}
	if (pid == -1) {
		// close may change errno, so the fork error is saved for the message.
		int e = errno;
		(void) close(p[0]);
		(void) close(p[1]);
		fatal(_("cannot create child process for `%s' (fork: %s)"), cmd, os_strerror(e));
	}

	rp->pid = (int32_t) pid;
	// The parent must give up its write end, or reading p[0] would never reach end of file after
	// the child exits.
	if (close(p[1]) == -1) {
		int e = errno;
		(void) close(p[0]);
		fatal(_("close of pipe failed (%s)"), os_strerror(e));
	}
	(void) os_close_on_exec(p[0], cmd, "pipe", "from");
	rp->input = iop_alloc(p[0], cmd, 0);
	find_input_parser(rp->input);
	(void) iop_finish(rp->input);
	if (!rp->input->usable)
		drop_input(rp);
	// Null when the input was not usable; rp->pid is still set then, so vesk_pclose can reap the
	// child.
	return rp->input;
}

bool pty_vs_pipe(const char *command)
{
	if (PROCINFO_node == nullptr)
		return false;
	Node *val = in_PROCINFO(command, "pty", nullptr);
	if (val == nullptr)
		return false;
	// Text that looks like a number is settled first: an input value "0" then counts as the number
	// 0 and gives false, while a plain string "0" is non-empty and gives true.
	if ((val->flags & MAYBE_NUM) != 0)
		(void) force_number(val);
	if ((val->flags & NUMBER) != 0)
		return val->num != 0.0;
	return force_string(val)->stlength != 0;
}

/* A master read after the child has gone fails with EIO on this system:
   that is the end of the input. */
static ssize_t pty_read(int fd, void *buf, size_t count)
{
	ssize_t n = read_with_timeout(fd, buf, count);
	if (n < 0 && errno == EIO)
		return 0;
	return n;
}

/* The master of a new pseudo-terminal, its slave's name in slavenam.
   There are no STREAMS modules to push on this system. */
static int os_open_pty(char *slavenam, size_t size)
{
	int master = posix_openpt(O_RDWR | O_NOCTTY);
	if (master < 0)
		return -1;
	// The slave can be opened only after grantpt and unlockpt; ptsname_r also fails when the name
	// does not fit in size bytes.
	if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, slavenam, size) != 0) {
		(void) close(master);
		return -1;
	}
	return master;
}

// Run once, by the first pty_open. It only looks for the device names and opens none.
static void pty_survey()
{
	struct stat statb;
	pty_survey_done = true;
	ptmx_available = stat("/dev/ptmx", &statb) == 0;
	for (const char *cp = pty_letters; *cp != '\0'; cp++) {
		char name[32];
		std::snprintf(name, sizeof(name), "/dev/pty%c0", *cp);
		if (stat(name, &statb) == 0) {
			bsd_pty_first_letter = *cp;
			break;
		}
	}
}

/* the old-style pseudo-terminals: -1 when none can be used */
static int open_old_pty(char *slavenam, size_t size)
{
	const char *first = std::strchr(pty_letters, bsd_pty_first_letter);
	if (first == nullptr)
		return -1;
	const char *cp = first;
	do {
		// Sixteen units for each letter, numbered in hexadecimal: /dev/ptyp0 up to /dev/ptypf.
		for (int i = 0; i < 16; i++) {
			char name[32];
			struct stat statb;
			std::snprintf(name, sizeof(name), "/dev/pty%c%x", *cp, i);
			// A missing name ends the search and turns pseudo-terminals off for the rest of the
			// run; a device that exists but cannot be opened only moves on to the next.
			if (stat(name, &statb) < 0) {
				ptys_disabled = true;
				return -1;
			}
			int master = open(name, O_RDWR | O_NOCTTY);
			if (master >= 0) {
				std::snprintf(slavenam, size, "%s", name);
				// The slave's name differs in one letter: /dev/ptyp3 becomes /dev/ttyp3.
				char *p = std::strstr(slavenam, "/pty");
				if (p != nullptr)
					p[1] = 't';
				if (access(slavenam, R_OK | W_OK) == 0)
					return master;
				(void) close(master);
			}
		}
		cp++;
		if (*cp == '\0')
			cp = pty_letters;
	} while (cp != first);
	return -1;
}

static void set_pty_modes(int slave)
{
	struct termios st;
	if (tcgetattr(slave, &st) != 0)
		return;
	st.c_iflag &= ~(ISTRIP | INLCR | IGNCR | IXOFF);
	st.c_iflag |= (BRKINT | IGNPAR | ICRNL | IXON);
	// Without output processing the child's newlines arrive as written, not as carriage return and
	// newline.
	st.c_oflag &= ~OPOST;
	st.c_cflag &= ~CSIZE;
	st.c_cflag |= CREAD | CS8 | CLOCAL;
	// Echo must be off, or what the program sends to the child would come back as the child's
	// output.
	st.c_lflag &= ~(ECHO | ECHOE | ECHOK | NOFLSH | TOSTOP);
	st.c_lflag |= ISIG;
	st.c_cc[VINTR] = '\003';
	st.c_cc[VQUIT] = '\034';
	st.c_cc[VERASE] = '\177';
	st.c_cc[VKILL] = '\025';
	st.c_cc[VEOF] = '\004';
	(void) tcsetattr(slave, TCSANOW, &st);
}

/* 1: started; 0: failed (errno set); -1: no pseudo-terminal, use pipes */
static int pty_open(const char *str, Redirection *rp)
{
	if (!pty_survey_done)
		pty_survey();

	char slavenam[128];
	int master = -1;
	if (ptmx_available)
		master = os_open_pty(slavenam, sizeof(slavenam));
	if (master < 0) {
		// With neither kind of device, later co-processes need not try again.
		if (bsd_pty_first_letter == 0) {
			ptys_disabled = true;
			return -1;
		}
		master = open_old_pty(slavenam, sizeof(slavenam));
		if (master < 0)
			return -1;
	}

	int slave = open(slavenam, O_RDWR | O_NOCTTY);
	if (slave < 0) {
		(void) close(master);
		fatal(_("could not open `%s', mode `%s'"), slavenam, "r+");
	}
	set_pty_modes(slave);

	pid_t pid = fork();
	if (pid < 0) {
		int save_errno = errno;
		(void) close(master);
		(void) close(slave);
		errno = save_errno;
		return 0;
	}
	if (pid == 0) {
		in_io_child = true;
		(void) setsid();
		(void) ioctl(slave, TIOCSCTTY, 0);	/* the slave becomes the child's terminal */
		if (close(master) == -1)
			child_fatal(_("close of master pty failed (%s)"), errno);
		child_move(slave, 1, _("moving slave pty to stdout in child failed (dup: %s)"));
		child_move(slave, 0, _("moving slave pty to stdin in child failed (dup: %s)"));
		child_close(slave, _("close of slave pty failed (%s)"));
		// An ignored signal stays ignored across exec, so SIGPIPE gets its default action back
		// before the shell starts.
		struct sigaction dfl;
		std::memset(&dfl, 0, sizeof(dfl));
		dfl.sa_handler = SIG_DFL;
		sigemptyset(&dfl.sa_mask);
		sigaction(SIGPIPE, &dfl, nullptr);
		exec_shell(str);
	}

	// While the parent held the slave open, reading the master would not report that the child has
	// gone.
	if (close(slave) != 0) {
		int e = errno;
		(void) close(master);
		(void) kill(pid, SIGKILL);
		fatal(_("close of slave pty failed (%s)"), os_strerror(e));
	}
	rp->pid = (int32_t) pid;
	rp->input = iop_alloc(master, str, 0);
	find_input_parser(rp->input);
	(void) iop_finish(rp->input);
	if (!rp->input->usable) {
		drop_input(rp);
		(void) kill(pid, SIGKILL);
		return 0;
	}
	// Only the plain read is replaced; a read function that an input parser installed stays.
	if (rp->input->public_.read_fn == ::read)
		rp->input->public_.read_fn = pty_read;

	rp->out.name = str;
	rp->out.mode = "w";
	// Reading and writing get a descriptor each, so one side can be closed without the other.
	int dup_master = dup(master);
	FILE *fp = dup_master >= 0 ? fdopen(dup_master, "w") : nullptr;
	if (fp == nullptr) {
		int save_errno = errno;
		(void) iop_close(rp->input);
		rp->input = nullptr;
		(void) kill(pid, SIGKILL);
		if (dup_master >= 0)
			(void) close(dup_master);
		errno = save_errno;
		return 0;
	}
	rp->out.stream = fp;
	(void) find_output_wrapper(&rp->out);
	rp->flags |= RED_PTY;
	(void) os_close_on_exec(master, str, "pipe", "from");
	(void) os_close_on_exec(dup_master, str, "pipe", "to");
	/* from now on a co-process that cannot use the master device uses pipes */
	bsd_pty_first_letter = 0;
	return 1;
}

// On false the caller finds no usable two-way channel in rp. The kinds are tried in a fixed order,
// and a string that inetfile accepts never falls through to a command.
bool two_way_open(const char *str, Redirection *rp)
{
	/* a network connection */
	if (inetfile(str, nullptr, nullptr)) {
		int fd = devopen(str, "rw");
		if (fd == -1)
			return false;
		FILE *fp = fdopen(fd, "w");
		if (fp == nullptr) {
			int e = errno;
			(void) close(fd);
			errno = e;
			return false;
		}
		int newfd = dup(fd);
		if (newfd < 0) {
			int e = errno;
			(void) (*rp->out.close_fn)(fp, rp->out.ext_private);
			errno = e;
			return false;
		}
		(void) os_close_on_exec(fd, str, "socket", "to/from");
		(void) os_close_on_exec(newfd, str, "socket", "to/from");
		rp->out.stream = fp;
		rp->input = iop_alloc(newfd, str, 0);
		rp->out.name = str;
		find_input_parser(rp->input);
		(void) iop_finish(rp->input);
		if (!rp->input->usable) {
			drop_input(rp);
			(void) (*rp->out.close_fn)(fp, rp->out.ext_private);
			rp->out.stream = nullptr;
			return false;
		}
		rp->flags |= RED_SOCKET;
		return true;
	}

	/* an extension's two-way processor */
	if (find_two_way_processor(str, rp))
		return true;

	/* a pseudo-terminal */
	if (!ptys_disabled && pty_vs_pipe(str)) {
		int r = pty_open(str, rp);
		// 1 is success and 0 a failure that is final; only -1 goes on to the pipes below.
		if (r >= 0)
			return r == 1;
	}

	/* two pipes */
	int ptoc[2], ctop[2];
	// ptoc carries data from parent to child, ctop from child to parent; in both, index 0 is the
	// reading end.
	if (pipe(ptoc) < 0)
		return false;
	if (pipe(ctop) < 0) {
		int save_errno = errno;
		(void) close(ptoc[0]);
		(void) close(ptoc[1]);
		errno = save_errno;
		return false;
	}
	pid_t pid = fork();
	if (pid < 0) {
		int save_errno = errno;
		(void) close(ptoc[0]);
		(void) close(ptoc[1]);
		(void) close(ctop[0]);
		(void) close(ctop[1]);
		errno = save_errno;
		return false;
	}
	if (pid == 0) {
		in_io_child = true;
		child_move(ctop[1], 1, _("moving pipe to stdout in child failed (dup: %s)"));
		child_move(ptoc[0], 0, _("moving pipe to stdin in child failed (dup: %s)"));
		child_close(ptoc[0], _("close of pipe failed (%s)"));
		// If the child kept this write end of its own input, it would never see end of file there
		// after the parent closes its end.
		child_close(ptoc[1], _("close of pipe failed (%s)"));
		child_close(ctop[0], _("close of pipe failed (%s)"));
		child_close(ctop[1], _("close of pipe failed (%s)"));
		exec_shell(str);
	}

	rp->pid = (int32_t) pid;
	rp->input = iop_alloc(ctop[0], str, 0);
	find_input_parser(rp->input);
	(void) iop_finish(rp->input);
	if (!rp->input->usable) {
		drop_input(rp);
		(void) close(ctop[1]);
		(void) close(ptoc[0]);
		(void) close(ptoc[1]);
		(void) kill(pid, SIGKILL);
		return false;
	}

	FILE *fp = fdopen(ptoc[1], "w");
	if (fp == nullptr) {
		// The clean-up calls may change errno, and the caller should see fdopen's error.
		int save_errno = errno;
		(void) iop_close(rp->input);
		rp->input = nullptr;
		(void) close(ctop[1]);
		(void) close(ptoc[0]);
		(void) close(ptoc[1]);
		(void) kill(pid, SIGKILL);
		errno = save_errno;
		return false;
	}
	rp->out.stream = fp;
	rp->out.mode = "w";
	rp->out.name = str;
	(void) find_output_wrapper(&rp->out);
	(void) os_close_on_exec(ctop[0], str, "pipe", "from");
	(void) os_close_on_exec(ptoc[1], str, "pipe", "to");
	(void) close(ptoc[0]);
	(void) close(ctop[1]);
	return true;
}

} // namespace vesk
