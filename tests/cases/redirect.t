# Output redirections, pipes, close results, multiplexing, special files,
# network connections and sandbox refusals.
=== ">" then ">>" write one file, read back with getline
$ vesk 'BEGIN{print "a" > "o"; print "b" >> "o"; close("o"); while ((getline l < "o") > 0) print "got " l}'
--- stdout
got a
got b
=== ">" and ">>" to one name share one stream
$ vesk 'BEGIN{print "1" > "f"; print "2" >> "f"; print "3" > "f"}' && cat f
--- stdout
1
2
3
=== ">>" appends to an existing file
$ vesk 'BEGIN{print "new" >> "f"}' && cat f
--- file f
old
--- stdout
old
new
=== print > 1 writes a file named 1
$ vesk 'BEGIN{print "x" > 1}' && cat 1
--- stdout
x
=== close of an output pipe returns the exit status
$ vesk 'BEGIN{c = "cat >/dev/null; exit 3"; print "x" | c; print close(c)}'
--- stdout
768
=== close of an output pipe in POSIX mode returns 0
$ vesk --posix 'BEGIN{c = "cat >/dev/null; exit 3"; print "x" | c; print close(c)}'
--- stdout
0
=== close of a file returns 0
$ vesk 'BEGIN{print "x" > "f"; print close("f")}'
--- stdout
0
=== close of a name never opened
$ vesk 'BEGIN{print close("nope"); print ERRNO}'
--- stdout
-1
close of redirection that was never opened
=== close with a second argument other than to or from is fatal
$ vesk 'BEGIN{close("x", "both")}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: close: second argument must be `to' or `from'\n
--- status 2
=== close accepts TO and From in any case
$ vesk 'BEGIN{print "b\na" |& "sort"; close("sort", "TO"); while (("sort" |& getline l) > 0) print l; print close("sort", "From")}'
--- stdout
a
b
0
=== output pipe ordering with system and close
$ vesk 'BEGIN{printf "a"; system("printf b"); print "c" | "cat"; close("cat"); print "d"}'
--- stdout
abc
d
=== output to a pipe is complete at the end of the run
$ vesk 'BEGIN{for (i = 3; i >= 1; i--) print i | "sort"}'
--- stdout
1
2
3
=== twenty output files under a limit of twelve descriptors
$ ulimit -n 12 && vesk 'BEGIN{for (r = 1; r <= 3; r++) for (i = 1; i <= 20; i++) print "line" r > ("f" i); for (i = 1; i <= 20; i++) close("f" i)}' && cat f7 && cat f* | sort | uniq -c | sed 's/^ *//'
--- stdout
line1
line2
line3
20 line1
20 line2
20 line3
=== /dev/stdout and /dev/stderr
$ vesk 'BEGIN{print "x" > "/dev/stderr"; print "y" > "/dev/stdout"; print "z" | "cat 1>&2"}'
--- stdout
y
--- stderr
x
z
=== /dev/fd/N with N beyond int is an ordinary file name
$ vesk 'BEGIN{print "x" > "/dev/fd/4294967297"}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: can't redirect to `/dev/fd/4294967297' \(.*\)\n
--- status 2
=== /dev/fd/1 is standard output
$ vesk 'BEGIN{print "x" > "/dev/fd/1"}'
--- stdout
x
=== an empty redirection target is fatal
$ vesk 'BEGIN{print "x" > ""}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: expression for `>' redirection has null string value\n
--- status 2
=== an unwritable file is fatal
$ vesk 'BEGIN{print "x" > "nodir/f"}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: can't redirect to `nodir/f' \(No such file or directory\)\n
--- status 2
=== sandbox mode refuses output redirections
$ vesk --sandbox 'BEGIN{print "x" > "f"}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: redirection not allowed in sandbox mode\n
--- status 2
=== sandbox mode refuses pipes
$ vesk --sandbox 'BEGIN{print "x" | "cat"}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: redirection not allowed in sandbox mode\n
--- status 2
=== IPv6 names are refused
$ vesk 'BEGIN{print "x" |& "/inet6/tcp/0/localhost/80"}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: IPv6 communication is not supported\n
--- status 2
=== a network name without remote port
$ vesk 'BEGIN{"/inet/tcp/0/localhost/" |& getline}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: must supply a remote port to `/inet'\n
--- status 2
=== a network name with an unknown protocol
$ vesk 'BEGIN{"/inet/sctp/0/h/1" |& getline}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: no \(known\) protocol supplied in special filename `/inet/sctp/0/h/1'\n
--- status 2
=== a TCP round trip between two processes on loopback
$ port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'); timeout 20 vesk -v p="$port" 'BEGIN{s = "/inet4/tcp/" p "/0/0"; s |& getline x; print "server got " x; print "pong" |& s; close(s)}' >server.out & VESK_SOCK_RETRIES=400 VESK_MSEC_SLEEP=25 timeout 20 vesk -v p="$port" 'BEGIN{s = "/inet4/tcp/0/127.0.0.1/" p; print "ping" |& s; s |& getline y; print "client got " y; close(s)}'; wait; cat server.out
--- stdout
client got pong
server got ping
=== @text refusing
# Runs a shell script with $p a port that refuses connections: the port stays
# bound, never listened on, until the script ends, so no test running beside
# this one can take it, nor can a connection from a port the system picks
# meet itself there.
import os, socket, subprocess, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
os.environ["p"] = str(s.getsockname()[1])
sys.exit(subprocess.call(["/bin/sh", sys.argv[1]]))

=== a connection that cannot be made gives -1
$ python3 refusing.py run.sh
--- file refusing.py
@@ refusing
--- file run.sh
VESK_SOCK_RETRIES=2 VESK_MSEC_SLEEP=1 vesk -v p="$p" 'BEGIN{s = "/inet4/tcp/0/127.0.0.1/" p; print (s |& getline y)}'
--- stdout
-1
=== a refused connection is reported with its reason
$ python3 refusing.py run.sh
--- file refusing.py
@@ refusing
--- file run.sh
VESK_SOCK_RETRIES=2 VESK_MSEC_SLEEP=1 vesk -v p="$p" 'BEGIN { s = "/inet4/tcp/0/127.0.0.1/" p; print "x" |& s; print "print:", ERRNO; ERRNO = ""; print "getline:", (s |& getline y), ERRNO; ERRNO = ""; print "<:", (getline y < s), ERRNO }'; echo "status $?"
VESK_SOCK_RETRIES=1 vesk -v p="$p" 'BEGIN { print "x" > ("/inet4/tcp/0/127.0.0.1/" p) }'; echo "status $?"
--- varies the port the system gives
--- stdout
print: Connection refused
getline: -1 Connection refused
<: -1 Connection refused
status 1
status 2
--- stderr re
vesk: cmd\. line:1: warning: can't open two way socket `/inet4/tcp/0/127\.0\.0\.1/[0-9]+' for input/output \(Connection refused\)
vesk: cmd\. line:1: fatal: can't redirect to `/inet4/tcp/0/127\.0\.0\.1/[0-9]+' \(Connection refused\)\n
=== "-" written to is a file of that name, read from is standard input
$ vesk 'BEGIN { print "x" > "-"; printf "y\n" >> "-"; close("-"); while ((getline l < "-") > 0) print "in:", l }' && cat ./-
--- stdin
z
--- stdout
in: z
x
y
=== -o-, -p- and -d- write files named "-"
$ vesk -o- 'BEGIN { a = 1 }' && sed -n 3p ./- && vesk -p- 'BEGIN { a = 2 }' && grep -c 'a = 2' ./- && vesk -d- 'BEGIN { a = 3 }' && grep '^a:' ./-
--- stdout
	# BEGIN block(s)
1
a: 3
=== lint warns about redirections left open
$ vesk --lint 'BEGIN{print "x" > "f"; print "y" | "cat"}' 2>&1 | grep 'no explicit close' | sed 's/.*warning: //'
--- stdout
no explicit close of pipe `cat' provided
no explicit close of file `f' provided
=== lint reports the start of multiplexing once
$ ulimit -n 12 && vesk --lint 'BEGIN{for (r = 1; r <= 2; r++) for (i = 1; i <= 20; i++) print "x" > ("f" i); for (i = 1; i <= 20; i++) close("f" i)}' 2>&1 | grep -c 'starting to multiplex file descriptors'
--- stdout
1
=== a reopened multiplexed file is appended to, not truncated
$ ulimit -n 12 && vesk 'BEGIN{print "first" > "keep"; for (i = 1; i <= 20; i++) print "x" > ("f" i); print "second" > "keep"; close("keep")}' && cat keep
--- stdout
first
second
=== many prints to standard output and a file, past every buffer, in order with printf and system
$ seq 1 5000 | vesk '{ print $1, "x"; printf "%s\n", $1 > "o" } END { close("o"); while ((getline l < "o") > 0) { n++; s += l }; print n, s; printf "a"; system("printf b"); print "c" }' | tail -4
--- stdout
4999 x
5000 x
5000 12502500
abc
=== print of the record: ORS of several bytes, none, and a record longer than the output buffer
$ vesk 'BEGIN { ORS = "|\n" } { print } NR == 2 { ORS = ""; print; ORS = "<>\n" } NR == 3 { system("echo sys"); while (i++ < 3000) s = s "xyz"; $0 = s; print; ORS = "\n"; print length($0) }' | sed 's/\(xyz\)\{3000\}/LONG/'
--- stdin
a b
c
d
--- stdout
a b|
c|
cd<>
sys
LONG<>
9000
