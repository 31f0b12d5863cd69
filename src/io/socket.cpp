// Opening files by name: "-", the /dev/ special names, and the network
// names /inet[4]/protocol/local-port/host/remote-port.
#include "io/io.h"
#include "values/values.h"

#include <cctype>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

namespace vesk {

// Turns a name and a mode into an open descriptor. devopen deals with "-" and the /dev/ names
// first, hands names that inetfile recognises to open_network, and opens the rest as files.
// open_network splits the name into its parts and calls socketopen until it connects or the
// attempts run out. The two variables here hold the number of attempts and the pause between them;
// the first network open may replace them from the environment, and later ones reuse them. A
// failed connection gives -1 with errno set, while a malformed network name ends in fatal.
static unsigned long sock_retries = 20;
static long msec_sleep = 1000;	/* microseconds between attempts */

// The prefixes are compared with their closing slash, so "/inet/" cannot match "/inet4/". length
// receives the offset of the protocol part, 6 or 7. Both outputs may be null, and they stay
// untouched when the result is false.
bool inetfile(const char *str, size_t *length, int *family)
{
	if (std::strncmp(str, "/inet6/", 7) == 0)
		fatal(_("IPv6 communication is not supported"));
	if (std::strncmp(str, "/inet/", 6) == 0) {
		if (length != nullptr)
			*length = 6;
		if (family != nullptr)
			*family = AF_UNSPEC;
		return true;
	}
	if (std::strncmp(str, "/inet4/", 7) == 0) {
		if (length != nullptr)
			*length = 7;
		if (family != nullptr)
			*family = AF_INET;
		return true;
	}
	return false;
}

// Tries the local addresses against the remote ones until one pair gives a usable socket. A remote
// host of "0" selects server mode, which blocks until a peer arrives.
int socketopen(int family, int type, const char *localpname, const char *remotepname,
	       const char *remotehostname)
{
	bool server = std::strcmp(remotehostname, "0") == 0;
	struct addrinfo lhints;
	std::memset(&lhints, 0, sizeof(lhints));
	// With a null host, AI_PASSIVE yields the wildcard address, so bind accepts traffic on every
	// interface.
	lhints.ai_flags = AI_PASSIVE;
	lhints.ai_socktype = type;
	lhints.ai_family = family;

	struct addrinfo *lres = nullptr, *lres0 = nullptr;
	struct addrinfo empty_local;
	bool any_local = false;
	if (getaddrinfo(nullptr, localpname, &lhints, &lres) != 0) {
		if (std::strcmp(localpname, "0") != 0)
			fatal(_("local port %s invalid in `/inet'"), localpname);
		// The zeroed entry has a null ai_next, so the outer loop runs once. It lives on the stack,
		// so any_local keeps it away from freeaddrinfo.
		std::memset(&empty_local, 0, sizeof(empty_local));
		lres = &empty_local;
		any_local = true;
	}
	lres0 = lres;

	int socket_fd = -1;
	int err = ECONNREFUSED;	/* why the last attempt failed */
	while (lres != nullptr) {
		struct addrinfo rhints = lhints;
		struct addrinfo *rres = nullptr, *rres0;
		if (getaddrinfo(server ? nullptr : remotehostname, remotepname, &rhints, &rres) != 0) {
			if (!any_local)
				freeaddrinfo(lres0);
			fatal(_("remote host and port information (%s, %s) invalid"), remotehostname,
			      remotepname);
		}
		rres0 = rres;
		socket_fd = -1;
		for (; rres != nullptr; rres = rres->ai_next) {
			/* a socket of one family cannot be bound to the other's address */
			if (!any_local && lres->ai_family != rres->ai_family)
				continue;
			socket_fd = socket(rres->ai_family, rres->ai_socktype, rres->ai_protocol);
			if (socket_fd < 0) {
				err = errno;
				continue;
			}
			if (type == SOCK_STREAM) {
				int on = 1;
				struct linger linger;
				std::memset(&linger, 0, sizeof(linger));
				// Close on this socket may wait up to 30 seconds for unsent data to go out.
				linger.l_onoff = 1;
				linger.l_linger = 30;
				(void) setsockopt(socket_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
				(void) setsockopt(socket_fd, SOL_SOCKET, SO_LINGER, &linger, sizeof(linger));
			}
			bool ok = bind(socket_fd, lres->ai_addr, lres->ai_addrlen) == 0;
			if (ok && server) {
				struct sockaddr_storage remote_addr;
				socklen_t namelen = sizeof(remote_addr);
				if (type == SOCK_STREAM) {
					// One client is served: after accept the listening socket is closed and the
					// connected one takes its place.
					int clientsocket_fd = -1;
					if (listen(socket_fd, 1) >= 0
					    && (clientsocket_fd = accept(socket_fd, (struct sockaddr *) &remote_addr,
									 &namelen)) >= 0) {
						(void) close(socket_fd);
						socket_fd = clientsocket_fd;
					} else {
						ok = false;
					}
				} else {
					char buf[10];
					// Waits for the first datagram to learn the sender. MSG_PEEK leaves it queued,
					// so the program's first read still gets it; connect then fixes that sender as
					// the peer.
					if (recvfrom(socket_fd, buf, 1, MSG_PEEK, (struct sockaddr *) &remote_addr,
						     &namelen) < 0)
						ok = false;
					else if (namelen != 0
						 && connect(socket_fd, (struct sockaddr *) &remote_addr, namelen) != 0)
						ok = false;
				}
			} else if (ok) {
				ok = connect(socket_fd, rres->ai_addr, rres->ai_addrlen) == 0;
			}
			if (ok)
				break;
			// Saved before close, which may overwrite errno.
			err = errno;
			(void) close(socket_fd);
			socket_fd = -1;
		}
		freeaddrinfo(rres0);
		if (socket_fd != -1)
			break;
		lres = lres->ai_next;
	}
	if (!any_local)
		freeaddrinfo(lres0);
	errno = socket_fd == -1 ? err : 0;
	return socket_fd;
}

/* the network part of devopen: -1 when no connection was made */
static int open_network(const char *name, size_t prefix, int family)
{
	static bool first_time = true;

	// The slashes become terminators below, so the work is done on a copy; name stays intact for
	// the messages.
	char *copy = estrdup(name, std::strlen(name));
	char *cp = copy + prefix;
	int protocol;
	if (std::strncmp(cp, "tcp/", 4) == 0)
		protocol = SOCK_STREAM;
	else if (std::strncmp(cp, "udp/", 4) == 0)
		protocol = SOCK_DGRAM;
	else {
		std::free(copy);
		fatal(_("no (known) protocol supplied in special filename `%s'"), name);
	}
	cp += 4;

	// "/inet/tcp/0/h/80" splits into local port "0", host "h" and remote port "80". The pointers
	// refer into copy, which must outlive the attempts.
	char *localpname = cp;
	char *slash = std::strchr(cp, '/');
	if (slash == nullptr || slash == cp) {
		std::free(copy);
		fatal(_("special file name `%s' is incomplete"), name);
	}
	*slash = '\0';
	char *hostname = slash + 1;
	slash = std::strchr(hostname, '/');
	if (slash == nullptr || slash == hostname) {
		std::free(copy);
		fatal(_("must supply a remote hostname to `/inet'"));
	}
	*slash = '\0';
	char *remotepname = slash + 1;
	if (*remotepname == '\0') {
		std::free(copy);
		fatal(_("must supply a remote port to `/inet'"));
	}

	if (first_time) {
		first_time = false;
		const char *val = std::getenv("VESK_SOCK_RETRIES");
		if (val != nullptr) {
			char *end;
			unsigned long n = std::strtoul(val, &end, 10);
			// Zero is refused because the countdown below decrements before it tests, and an
			// unsigned 0 would wrap to a huge count.
			if (end != val && n != 0)
				sock_retries = n;
		}
		val = std::getenv("VESK_MSEC_SLEEP");
		if (val != nullptr) {
			char *end;
			long ms = std::strtol(val, &end, 10);
			if (end != val && ms >= 0)
				msec_sleep = ms > LONG_MAX / 1000 ? LONG_MAX : ms * 1000;
			else
				msec_sleep = 1000;
		}
	}

	int openfd = -1;
	int err = 0;
	unsigned long retries = sock_retries;
	for (;;) {
		openfd = socketopen(family, protocol, localpname, remotepname, hostname);
		err = errno;
		// The count covers all attempts, the first included: a value of 1 means one try and no
		// sleep.
		retries--;
		if (openfd != -1 || retries == 0)
			break;
		// Splits microseconds for nanosleep: 1500 ms is stored as 1500000, giving 1 second and
		// 500000000 nanoseconds.
		struct timespec ts = { (time_t) (msec_sleep / 1000000), (long) (msec_sleep % 1000000) * 1000 };
		if (nanosleep(&ts, nullptr) != 0)
			break;
	}
	std::free(copy);
	// free and nanosleep may change errno, so the value from the last attempt is put back.
	errno = err;
	return openfd;
}

int devopen(const char *name, const char *mode)
{
	int flag = str2mode(mode);
	/* "-" is standard input to read; written to, it is a file of that name */
	if (std::strcmp(name, "-") == 0 && (flag & O_ACCMODE) == O_RDONLY)
		return fileno(stdin);

	// A /dev/ name that matches no special case leaves this at -1 and falls through to the
	// ordinary open below.
	int openfd = -1;

	if (!do_traditional()) {
		size_t prefix;
		int family;
		if (std::strncmp(name, "/dev/", 5) == 0) {
			const char *cp = name + 5;
			int acc = flag & O_ACCMODE;
			if (std::strcmp(cp, "stdin") == 0 && acc == O_RDONLY)
				openfd = fileno(stdin);
			else if (std::strcmp(cp, "stdout") == 0 && acc == O_WRONLY)
				openfd = fileno(stdout);
			else if (std::strcmp(cp, "stderr") == 0 && acc == O_WRONLY)
				openfd = fileno(stderr);
			else if (std::strncmp(cp, "fd/", 3) == 0) {
				cp += 3;
				// strtoul would accept a sign or leading blanks, so the first character must be a
				// digit.
				if (std::isdigit((unsigned char) *cp)) {
					errno = 0;
					char *end;
					unsigned long l = std::strtoul(cp, &end, 10);
					/* a number beyond int is a file name, never a wrapped descriptor */
					struct stat sbuf;
					if (errno == 0 && l <= (unsigned long) INT_MAX && fstat((int) l, &sbuf) == 0)
						openfd = (int) l;
				}
			}
			if (openfd != -1)
				return openfd;
		} else if (inetfile(name, &prefix, &family)) {
			/* no file stands in for a connection not made: errno says why */
			openfd = open_network(name, prefix, family);
			if (openfd != -1)
				return os_close_on_exec(openfd, name, "file", "");
			return -1;
		}
	}

	errno = 0;
	if ((flag & O_ACCMODE) == O_RDONLY && read_can_timeout && read_timeout_for(name) > 0) {
		/* a FIFO without a writer would block the open for ever; opened
		   without waiting, the first read waits under the time-out */
		openfd = open(name, flag | O_NONBLOCK, 0666);
		if (openfd >= 0) {
			// O_NONBLOCK was needed for the open alone; left on, reads without data would fail
			// with EAGAIN instead of waiting.
			int fl = fcntl(openfd, F_GETFL);
			if (fl != -1)
				(void) fcntl(openfd, F_SETFL, fl & ~O_NONBLOCK);
		}
	} else {
		openfd = open(name, flag, 0666);
	}
	// Descriptors 0 to 2 are left inheritable, since child processes expect them as their standard
	// streams.
	if (openfd > fileno(stderr))
		(void) os_close_on_exec(openfd, name, "file", "");
	return openfd;
}

} // namespace vesk
