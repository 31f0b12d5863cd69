# print, loops, switch, functions, recursion, indirect calls, rule control,
# exit status and output failures.

# ---------------------------------------------------------------- print
=== print formats numbers with OFMT, integers as integers
$ vesk 'BEGIN{print 0.1+0.2, 3.0, 17, 2^-2, 1e6, 123456789.5, 2^63, -0}'
--- stdout
0.3 3 17 0.25 1000000 1.23457e+08 9223372036854775808 0
=== input text prints as it came
$ vesk '{print $1, $1+0, $2}'
--- stdin
3.0 0x1A
--- stdout
3.0 3 0x1A
=== OFS and ORS
$ vesk 'BEGIN{OFS="-"; ORS="|"; print 1, "a"; print "b"; OFS=""; print "c", "d"; ORS=""; print "e"}'
--- stdout noeol
1-a|b|cd|e
=== a numeric OFS
$ vesk 'BEGIN{OFS = 1.5; print "a", "b"; CONVFMT = "%.3f"; x = OFS ""; print "c", "d", x}'
--- stdout
a1.5b
c1.5d1.51.5
=== OFMT applies to print, CONVFMT to conversions
$ vesk 'BEGIN{OFMT="%.2f"; x = 3.14159; print x, 17, x ""; CONVFMT="%.3f"; print x, x ""}'
--- stdout
3.14 17 3.14159
3.14 3.142
=== print without a list prints the record
$ vesk '{print; $2 = "X"; print}'
--- stdin
a b c
--- stdout
a b c
a X c
=== a pattern without an action prints the record
$ vesk 'NR % 2'
--- stdin
1
2
3
--- stdout
1
3
=== SYMTAB assignment runs the special variable's hook
$ vesk 'BEGIN{SYMTAB["OFS"] = "-"; print 1, 2; SYMTAB["ORS"] = "!\n"; print 3}'
--- stdout
1-2
3!
=== print to a file and to standard error
$ vesk 'BEGIN{print "one" > "out"; print "two" >> "out"; close("out"); while ((getline line < "out") > 0) print "got", line; print "err" > "/dev/stderr"}'
--- stdout
got one
got two
--- stderr
err
=== print to a pipe
$ vesk 'BEGIN{print "b" | "sort"; print "a" | "sort"; close("sort"); print "done"}'
--- stdout
a
b
done
=== fflush results
$ vesk 'BEGIN{print "x"; print fflush(), fflush(""), fflush("/dev/stderr"); print fflush("nosuch")}'
--- stdout
x
0 0 0
-1
--- stderr
vesk: cmd. line:1: warning: fflush: `nosuch' is not an open file, pipe or co-process
=== fflush of a pipe opened for reading
$ vesk 'BEGIN{"echo hi" | getline x; print x, fflush("echo hi")}'
--- stdout
hi -1
--- stderr
vesk: cmd. line:1: warning: fflush: cannot flush: pipe `echo hi' opened for reading, not writing
=== a failed final flush makes the status 1
$ vesk 'BEGIN{print "x"}' >/dev/full
--- stderr
vesk: warning: error writing standard output (No space left on device)
--- status 1
=== a failed final flush after exit keeps the exit status
$ vesk 'BEGIN{print "x"; exit 0}' >/dev/full
--- stderr
vesk: warning: error writing standard output (No space left on device)
--- status 0
=== a failed final flush does not hide a non-zero exit status
$ vesk 'BEGIN{print "x"; exit 4}' >/dev/full
--- stderr
vesk: warning: error writing standard output (No space left on device)
--- status 4
=== a redirected file that cannot be written at the end makes the status 1
$ vesk 'BEGIN { print "x" > "/dev/full"; print "y" > "ok" }'; echo "status $?"; cat ok
--- stdout
status 1
y
--- stderr
vesk: warning: file flush of `/dev/full' failed (No space left on device).
=== the lost output of a redirected file after a bare exit
$ vesk 'BEGIN { printf "x" > "/dev/full"; exit }'
--- stderr
vesk: warning: file flush of `/dev/full' failed (No space left on device).
--- status 1
=== the lost output of a redirected file keeps the status that exit set
$ vesk 'BEGIN { print "x" >> "/dev/full"; exit 0 } END { exit 5 }'
--- stderr
vesk: warning: file flush of `/dev/full' failed (No space left on device).
--- status 5
=== output lost at fflush() while the run goes on makes the status 1
$ vesk 'BEGIN { print 1; fflush(); print "on" > "/dev/stderr" }' >/dev/full
--- stderr
vesk: cmd. line:1: warning: error writing standard output (No space left on device)
on
--- status 1
=== output lost at system("") makes the status 1
$ vesk 'BEGIN { print 1; system("") }' >/dev/full
--- stderr
vesk: cmd. line:1: warning: error writing standard output (No space left on device)
--- status 1
=== output lost at close("/dev/stdout") is reported and makes the status 1
$ vesk 'BEGIN { print 1 > "/dev/stdout"; close("/dev/stdout") }' >/dev/full
--- stderr
vesk: cmd. line:1: warning: error writing standard output (No space left on device)
--- status 1
=== output lost at fflush() for each record from a pipe makes the status 1
$ yes | head -2 | vesk '{ print; fflush() }' >/dev/full
--- stderr
vesk: cmd. line:1: (FILENAME=- FNR=1) warning: error writing standard output (No space left on device)
vesk: cmd. line:1: (FILENAME=- FNR=2) warning: error writing standard output (No space left on device)
--- status 1
=== output lost at fflush("/dev/stdout") makes the status 1
$ vesk 'BEGIN { print 1; print fflush("/dev/stdout") > "/dev/stderr" }' >/dev/full
--- stderr
-1
--- status 1
=== a file whose close fails makes the status 1
$ vesk 'BEGIN { print 1 > "/dev/full"; print close("/dev/full") }'
--- stdout
-1
--- status 1
=== lost output keeps the status an exit with a value gave
$ vesk 'BEGIN { print 1; fflush(); exit 0 }' >/dev/full; echo "status $?" >&2; vesk 'BEGIN { print 1; fflush(); exit 3 }' >/dev/full; echo "status $?" >&2; vesk 'BEGIN { print 1; fflush(); exit }' >/dev/full; echo "status $?" >&2
--- stderr
vesk: cmd. line:1: warning: error writing standard output (No space left on device)
status 0
vesk: cmd. line:1: warning: error writing standard output (No space left on device)
status 3
vesk: cmd. line:1: warning: error writing standard output (No space left on device)
status 1
=== a write that fails while running is fatal
$ vesk 'BEGIN{for (i = 0; i < 200000; i++) print "xxxxxxxxxx"}' >/dev/full
--- stderr
vesk: cmd. line:1: fatal: print to "standard output" failed (No space left on device)
--- status 2
=== while, do, for, break and continue
$ vesk 'BEGIN{i=0; while (i<3) { i++; if (i==2) continue; s = s i } do { s = s "d" } while (0); for (j=0;;j++) { if (j==2) break; s = s j } print s}'
--- stdout
13d01
=== if and else chains
$ vesk '{ if ($1 < 0) print "neg"; else if ($1 == 0) print "zero"; else print "pos" }'
--- stdin
-2
0
7
--- stdout
neg
zero
pos
=== switch with number, regexp and string cases, fall-through and continue
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	n = split("10 abc 3 x7 zz", v, " ")
	for (i = 1; i <= n; i++) {
		switch (v[i]) {
		case 10:
			print v[i], "ten"
			break
		case /^a/:
			print v[i], "starts with a"
			break
		case "3":
			print v[i], "three"
		case "fall":
			print v[i], "fell through"
			break
		case /[0-9]/:
			print v[i], "has digit"
			continue
		default:
			print v[i], "default"
		}
		print "after", v[i]
	}
}
--- stdout
10 ten
after 10
abc starts with a
after abc
3 three
3 fell through
after 3
x7 has digit
zz default
after zz
=== switch without a matching case or default
$ vesk 'BEGIN{switch (5) { case 1: print "one" } print "out"}'
--- stdout
out
=== a string case against a number compares strings
$ vesk 'BEGIN{x = 1.0; switch (x) { case "1.0": print "str"; break; case "1": print "num as str" }}'
--- stdout
num as str
=== recursion
$ vesk 'function f(n){return n?n+f(n-1):0} BEGIN{print f(1000)}'
--- stdout
500500
=== values of two calls joined, returned at once, or chosen by ?:
$ vesk -f prog.awk
--- file prog.awk
function one(x) { return x + 0 }
function str(x) { return x "" }
function id(v) { return v }
function sum(a, b) { return one(a) + one(b) }
function pick(c, a, b) { return c ? a : b }
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }
function fact(n) { return n < 2 ? 1 : n * fact(n - 1) }
function down(s) { return s - one(1) }
BEGIN {
	print one(7) - one(2), one(3) * one(4), one(1) + one("2abc"), sum(2, 3)
	print str(1) + str(2), one(1) + str("x"), str("3") - one(1), one(5) - str(" 2 ")
	x = "007"; y = id(x); print y, y + 0, id(x) + one(1)
	print pick(1, "a", "b"), pick(0, "a", "b"), "[" pick(0, 1) "]", "[" id() "]"
	print fib(20), fib(10) + 1, fib(1) - fib(0), fact(10), down("5x"), down(2.5)
	CONVFMT = "%.2g"; z = one(0.125) + one(1); print (z "")
	q = one(1) + one(2)
	q = q / 0
}
--- stdout
5 12 3 5
3 1 2 3
007 7 8
a b [] []
6765 56 1 3628800 4 1.5
1.1
--- stderr
vesk: prog.awk:17: fatal: division by zero attempted
--- status 2
=== a variable returned as it is: a global, an empty one, a chosen one, an array
$ vesk -f prog.awk
--- file prog.awk
function id(v) { return v }
function glob() { return g }
function pickv(c, a,   b) { b = a "!"; return c ? b : a }
function arr(a) { return a }
BEGIN {
	g = 5; y = glob(); g = 6; print y, glob()
	print "[" id(u) "]" length(u), id(id(3) + 1)
	print pickv(1, "x"), pickv(0, "x")
	w[1] = 1
	arr(w)
}
--- stdout
5 6
[]0 4
x! x
--- stderr
vesk: prog.awk:4: fatal: attempt to use array `w' in a scalar context
--- status 2
=== a constant returned, and the empty value of a bare return
$ vesk -f prog.awk
--- file prog.awk
function a() { return "lit" }
function b() { return 5 }
function c() { return }
function d(x) { if (x) return 1; return "no" }
BEGIN { print a(), b() + 1, "[" c() "]", d(1), d(0); z = b(); z++; print z, b(); b(); print length(c()) }
--- stdout
lit 6 [] 1 no
6 5
0
=== recursion with a one-slot stack
$ vesk 'function f(n){return n?n+f(n-1):0} BEGIN{print f(1000)}'
--- env VESK_STACKSIZE=1
--- stdout
500500
=== VESK_STACKSIZE that is no number
$ vesk 'function f(n){return n?n+f(n-1):0} BEGIN{print f(300)}'
--- env VESK_STACKSIZE=abc
--- stdout
45150
=== an absurd VESK_STACKSIZE is an allocation error
$ vesk 'BEGIN{print 1}'
--- env VESK_STACKSIZE=9223372036854775807
--- stderr re
vesk: fatal: grow_stack: stack_bottom: can't allocate [0-9]+ bytes of memory \(.*\)\n
--- status 2
=== endless recursion ends with a fatal error naming the function, the output before it kept
$ vesk 'function g(n) { return f(n) } function f(n) { return g(n + 1) + 1 } BEGIN { printf "before\n"; f(1) }'
--- env VESK_CALL_MEMORY=4000
--- stdout
before
--- stderr re
vesk: cmd\. line:1: fatal: recursion too deep in function `[fg]' \([0-9]+ calls in progress\)\n
--- status 2
=== endless recursion of a function of many parameters, and of none
$ vesk 'function f(a, b, c, d, e, f1, g, h, i, j, k, l, m, n, o, p, q) { f(1, 2) } BEGIN { f() }'; vesk 'function f() { f() } BEGIN { f() }'
--- env VESK_CALL_MEMORY=2000
--- stderr re
vesk: cmd\. line:1: fatal: recursion too deep in function `f' \([0-9]+ calls in progress\)
vesk: cmd\. line:1: fatal: recursion too deep in function `f' \([0-9]+ calls in progress\)\n
--- status 2
=== the frames of finished calls leave the memory allowed for calls as it was
$ vesk 'function f(n, a, b, c, d, e, f1, g, h, i, j, k, l, m, o, p, q) { return n ? 1 + f(n - 1) : 0 } function z(n) { return n ? 1 + z(n - 1) : 0 } BEGIN { for (r = 0; r < 60; r++) s += f(500) + z(3000); print s }'
--- env VESK_CALL_MEMORY=2000
--- stdout
210000
=== deep but finite recursion: 200,000 levels
$ vesk 'function f(n) { return n == 0 ? 0 : 1 + f(n - 1) } BEGIN { print f(200000); print f(200000) }'
--- stdout
200000
200000
=== arrays are passed by reference, untyped arguments become arrays
$ vesk 'function fill(arr, n,   i){ for (i = 1; i <= n; i++) arr[i] = i*i } BEGIN{fill(sq, 3); print length(sq), sq[3]; fill(sq, 4); print length(sq)}'
--- stdout
3 9
4
=== scalars are passed by value
$ vesk 'function h(x){ x = 5; return x } BEGIN{ y = 1; print h(y), y; print h(z), "[" z "]" }'
--- stdout
5 1
5 []
=== local arrays are emptied at the return
$ vesk 'function g(   loc, k, n){ loc[++calls] = 1; for (k in loc) n++; return n } BEGIN{print g(), g(), calls}'
--- stdout
1 1 2
=== missing arguments are empty locals
$ vesk 'function f(a, b){ return "[" a "][" b "]" } BEGIN{print f(1)}'
--- stdout
[1][]
=== a function that falls off its end returns the empty value
$ vesk 'function f(){ x = 1 } BEGIN{ y = f(); print "[" y "]", length(y) }'
--- stdout
[] 0
=== return from inside nested for-in loops
$ vesk 'function f(a,   i, j){ for (i in a) for (j in a) return i + j } BEGIN{x[1]; print f(x), f(x)}'
--- stdout
2 2
=== more arguments than declared
$ vesk 'function f(a){ return a } BEGIN{print f(1, 2, 3)}'
--- stdout
1
--- stderr
vesk: cmd. line:1: warning: function `f' called with more arguments than declared
=== a parameter passed on to another function
$ vesk 'function inner(arr) { arr["k"] = 1 } function outer(arr) { inner(arr) } BEGIN{outer(a); print length(a), a["k"]}'
--- stdout
1 1
=== a function defined after its call
$ vesk 'BEGIN{print later(2)} function later(x){ return x * 10 }'
--- stdout
20
=== indirect calls
$ vesk 'function twice(x){ return 2*x } function thrice(x){ return 3*x } BEGIN{f = "twice"; print @f(21); f = "thrice"; print @f(21)}'
--- stdout
42
63
=== an indirect call of a name that is no function
$ vesk 'BEGIN{f = "nosuch"; @f(1)}'
--- stderr
vesk: cmd. line:1: fatal: function called indirectly through `f' does not exist
--- status 2
=== an indirect call with an empty name
$ vesk 'function g(){} BEGIN{@f()}'
--- stderr
vesk: cmd. line:1: fatal: function called indirectly through `f' does not exist
--- status 2
=== an indirect call of a variable's name
$ vesk 'BEGIN{v = 1; f = "v"; @f()}'
--- stderr
vesk: cmd. line:1: fatal: function called indirectly through `f' does not exist
--- status 2
=== exit in BEGIN still runs END
$ vesk 'BEGIN{exit 3} END{print "end"}'
--- stdout
end
--- status 3
=== exit without a value in END keeps the earlier status
$ vesk 'BEGIN{exit 3} END{exit}'
--- status 3
=== exit without a value keeps the status from BEGIN, also from a function
$ vesk 'function f() { exit } BEGIN { exit 42 } END { f() }'
--- status 42
=== exit without a value and no earlier exit gives 0
$ vesk 'BEGIN { exit } END { exit }'
--- status 0
=== exit with an expression still replaces the status, even an empty one
$ vesk 'BEGIN { exit 4 } END { exit x }'
--- status 0
=== exit in END stops at once
$ vesk 'END{print 1; exit 5; print 2}'
--- stdout
1
--- status 5
=== exit with an out-of-range status saturates
$ vesk 'BEGIN{exit 1e30}'
--- status 255
=== exit with NaN saturates
$ vesk 'BEGIN{exit log(-1)}'
--- stderr
vesk: cmd. line:1: warning: log: received negative argument -1
--- status 255
=== exit inside a function
$ vesk 'function f(){ exit 7 } BEGIN{f(); print "no"} END{print "end"}'
--- stdout
end
--- status 7
=== next skips the rest of the rules
$ vesk 'NR == 1 {next} {print}'
--- stdin
a
b
--- stdout
b
=== next inside a function called from a rule
$ vesk 'function skip(){ next } $1 == "x" { skip() } {print}'
--- stdin
x
y
--- stdout
y
=== next in a function called from BEGIN
$ vesk 'function f(){ next } BEGIN{ f() }'
--- stderr
vesk: cmd. line:1: fatal: `next' cannot be called from a `BEGIN' rule
--- status 2
=== nextfile in a function called from END
$ vesk 'function f(){ nextfile } END{ f() }' /dev/null
--- stderr
vesk: cmd. line:1: fatal: `nextfile' cannot be called from a `END' rule
--- status 2
=== plain getline in a function called from BEGINFILE
$ vesk 'function g(){ getline } BEGINFILE{ g() }' f
--- file f
a
--- stderr
vesk: cmd. line:1: fatal: non-redirected `getline' invalid inside `BEGINFILE' rule
--- status 2
=== nextfile, BEGINFILE and ENDFILE
$ vesk 'BEGINFILE{print "begin", FILENAME} FNR == 2 {nextfile} {print FILENAME, $0} ENDFILE{print "end", FILENAME, FNR}' a b
--- file a
a1
a2
a3
--- file b
b1
b2
--- stdout
begin a
a a1
end a 2
begin b
b b1
end b 2
=== getline in BEGIN runs BEGINFILE first
$ vesk 'BEGINFILE{print "bf", FILENAME} ENDFILE{print "ef", FILENAME} BEGIN{getline; print "got", $0} {print} END{print NR}' a b
--- file a
a1
a2
--- file b
b1
b2
--- stdout
bf a
got a1
a2
ef a
bf b
b1
b2
ef b
4
=== getline at the end of the input returns 0
$ vesk 'BEGIN{while ((getline line) > 0) n++; print n, (getline line)}'
--- stdin
1
2
3
--- stdout
3 0
=== a BEGIN-only program reads no input
$ vesk 'BEGIN{print "only"}' /nonexistent
--- stdout
only
=== exit in ENDFILE runs END
$ vesk 'ENDFILE{exit 2} END{print "end", NR}' a b
--- file a
a1
--- file b
b1
--- stdout
end 1
--- status 2
=== a read-only variable loop with getline var
$ vesk '{ while ((getline line) > 0) last = line } END{ print NR, last }'
--- stdin
1
2
3
--- stdout
3 3
=== a program with only END reads all input
$ vesk 'END{print NR, $0}'
--- stdin
x
y
--- stdout
2 y
=== OFS from the command line
$ vesk -v OFS=: -v ORS='|\n' 'BEGIN{print 1, 2}'
--- stdout
1:2|
=== getline from a file without a variable in a function called from BEGINFILE
$ vesk 'function g(){ getline < "f" } BEGINFILE{ g() }' f
--- file f
a
--- stderr
vesk: cmd. line:1: fatal: `getline' invalid inside `BEGINFILE' rule
--- status 2
=== getline into a variable from a file in BEGINFILE
$ vesk 'BEGINFILE{ getline first < FILENAME; print "first", first } {print}' f
--- file f
a
b
--- stdout
first a
a
b
=== nextfile in BEGINFILE skips a file that cannot be opened
$ vesk 'BEGINFILE{ if (ERRNO != "") { print "skip", FILENAME; nextfile } } {print} ENDFILE{print "end", FILENAME}' nosuch a
--- file a
a1
--- stdout
skip nosuch
a1
end a
=== exit in BEGINFILE runs END
$ vesk 'BEGINFILE{ exit 6 } {print} END{print "end"}' a
--- file a
a1
--- stdout
end
--- status 6
=== exit with a negative status
$ vesk 'BEGIN{exit -1}'
--- status 255
=== an undefined function
$ vesk 'function g(){} BEGIN{ if (0) nosuch(); print "ok" }'
--- stdout
ok
