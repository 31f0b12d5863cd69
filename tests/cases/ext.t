# Dynamic extensions: loading with -l, @load and extension(), functions
# added by libraries, values, variables and arrays crossing the interface,
# messages, exit callbacks, version strings, input parsers, output
# wrappers and two-way processors. The test libraries (tests/ext/) are
# built into $VESK_TEST_EXTDIR: testext, testext2 (clashing on purpose)
# and the old-style oldext.
# ---- loading
=== -l loads a library and its functions take arguments
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { print ext_sum(1, 2), ext_sum("3x", 4), ext_sum(5) }'
--- stdout
3 7 5
=== @load loads a library while the program is parsed
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -f prog.awk
--- file prog.awk
@load "testext"
BEGIN { print ext_sum(10, 20) }
--- stdout
30
=== a full name with .so loads the same library
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext.so 'BEGIN { print ext_sum(1, 1) }'
--- stdout
2
=== a library found in the current directory is opened there
$ cp $VESK_TEST_EXTDIR/testext.so local.so && AWKLIBPATH=. vesk -l local 'BEGIN { print ext_sum(2, 2) }'
--- stdout
4
=== a file that is no library cannot be opened
$ AWKLIBPATH=. vesk -l bad 'BEGIN { print "not reached" }'
--- file bad.so
not a library
--- stderr re
vesk: fatal: load_ext: cannot open library `(\./)?bad\.so' \(.*bad\.so: .*\)\n\n
--- status 2
=== a library without dl_load cannot be initialised
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l oldext 'BEGIN { print "not reached" }'
--- stderr re
vesk: fatal: load_ext: library `.*/oldext\.so': cannot call function `dl_load' \(.*dl_load.*\)\n\n
--- status 2
=== a failing dl_load is a warning and the run goes on
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { print "go" }'
--- env TESTEXT_FAIL=1
--- stdout
go
--- stderr re
vesk: warning: load_ext: library `.*/testext\.so' initialization routine `dl_load' failed\n\n
=== a library that is not found
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l nosuch 'BEGIN { }'
--- stderr
vesk: fatal: can't open shared library `nosuch' for reading (No such file or directory)
--- status 2
=== sandbox mode refuses -l
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk --sandbox -l testext 'BEGIN { }'
--- stderr
vesk: fatal: extensions are not allowed in sandbox mode
--- status 2
=== sandbox mode refuses @load
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk --sandbox -f prog.awk
--- file prog.awk
@load "testext"
BEGIN { print "not reached" }
--- stderr re
vesk: prog\.awk:\d+: fatal: extensions are not allowed in sandbox mode\n
--- status 2
=== sandbox mode refuses extension()
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk --sandbox 'BEGIN { extension("oldext") }'
--- stderr
vesk: cmd. line:1: fatal: extensions are not allowed in sandbox mode
--- status 2
=== traditional mode refuses -l
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk --traditional -l testext 'BEGIN { }'
--- stderr
vesk: fatal: -l / @load are vesk extensions
--- status 2
=== POSIX mode refuses -l
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk --posix -l testext 'BEGIN { }'
--- stderr
vesk: fatal: -l / @load are vesk extensions
--- status 2
=== traditional mode has no @load
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk --traditional -f prog.awk
--- file prog.awk
@load "testext"
BEGIN { }
--- stderr re
.*syntax error.*
--- status 1
=== --version lists the extension versions, the latest first
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext -l testext2 --version
--- stdout re
[^\n]*, API: 1\.0
testext2 version 2\.0
testext version 1\.0
.*
=== a second library may not take a function name again
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext -l testext2 'BEGIN { print ext_sum(1, 2), ext_second(3, 4) }'
--- stdout
3 7
=== under lint the refused name is reported
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk --lint -l testext -l testext2 'BEGIN { print ext_second(3, 4) }'
--- stdout
7
--- stderr
vesk: warning: make_builtin: function `ext_sum' already defined
--- status 0
# ---- function registration
=== extension functions are listed as such and count as defined
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk --lint -l testext 'BEGIN { for (f in FUNCTAB) if (f == "ext_sum") print f; print PROCINFO["identifiers"]["ext_sum"], ext_sum(1, 2) }'
--- stdout
ext_sum
extension 3
=== names that are no identifiers are refused quietly
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { print ext_addfunc("1abc"), ext_addfunc("a-b"), ext_addfunc("newf"), ext_addfunc("newf"); print newf(2, 3) }'
--- stdout
0 0 1 0
5
=== a built-in name cannot be added
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { ext_addfunc("substr") }'
--- stderr
vesk: cmd. line:1: fatal: make_builtin: can't use vesk built-in `substr' as function name
--- status 2
=== a user-defined function cannot be replaced
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'function myf() { } BEGIN { ext_addfunc("myf") }'
--- stderr
vesk: cmd. line:1: fatal: make_builtin: can't redefine function `myf'
--- status 2
=== a variable name cannot be taken
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { x = 1; ext_addfunc("x") }'
--- stderr
vesk: cmd. line:1: fatal: make_builtin: function name `x' previously defined
--- status 2
=== a negative argument count is fatal
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { ext_addfunc("negf", -1) }'
--- stderr
vesk: cmd. line:1: fatal: make_builtin: negative argument count for function `negf'
--- status 2
=== an empty name is fatal
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { ext_addfunc("") }'
--- stderr
vesk: cmd. line:1: fatal: make_builtin: missing function name
--- status 2
=== a result of no known type gives the empty string
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { print "[" ext_badresult() "]" }'
--- stdout
[]
--- stderr
vesk: cmd. line:1: warning: function `ext_badresult' returned no value; using the null string
--- status 0
# ---- arguments
=== arguments converted as the extension asks
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext -f prog.awk
--- file prog.awk
BEGIN {
	print ext_describe(3.5, 2)	# string
	print ext_describe(3.5)		# any type
	print ext_describe("abc", 1)	# number
	print ext_describe("12abc", 1)
	print ext_describe("abc")
	print ext_describe(5, 4)	# a value is no scalar reference
	print ext_describe(5, 3)	# nor an array
	a[1]; a[2]
	print ext_describe(a, 1)
	print ext_describe(a)
	print ext_describe(a, 3)
	print ext_describe()
	CONVFMT = "%.2f"
	print ext_describe(3.14159, 2)
}
--- stdout
true string <3.5>
true number 3.5
true number 0
true number 12
true string <abc>
false number
false undefined
false undefined
true array 2
true array 2
false undefined
true string <3.14>
=== untyped arguments stay untyped unless a type is asked for
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext -f prog.awk
--- file prog.awk
BEGIN {
	print ext_describe(u)
	print ext_describe(u, 3), isarray(u)
	print ext_describe(v, 2), isarray(v)
	v = v "x"; print v
	print ext_describe(w, 1)
}
--- stdout
true undefined
true array 0 1
true string <> 0
x
true number 0
=== arguments through a user function's parameters
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext -f prog.awk
--- file prog.awk
function g(p) { return ext_describe(p) }
function h(arr) { return ext_count(arr) }
function k(p) { return ext_fill(p) }
BEGIN {
	print g(3.5)
	print g()
	a[1]; a[2]; a[3]
	print h(a)
	print k(q)
	print length(q), q["one"], q[2], q["sub"]["x"]
}
--- stdout
true number 3.5
true undefined
3
1
3 1 two y
=== a parameter bound to a global that became a scalar reads as empty
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'function f(p) { q = 1; return ext_describe(p, 2) "|" ext_describe(p) } BEGIN { print f(q); print q }'
--- stdout
true string <>|true number 0
1
=== an untyped argument becomes the extension's array
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext -f prog.awk
--- file prog.awk
BEGIN {
	print ext_fill(f)
	n = 0
	for (k in f) n++
	print n, f["one"], f[2], isarray(f["sub"]), f["sub"]["x"]
	for (k in f["sub"]) print "sub:", k, f["sub"][k]
	x = 1
	print ext_fill(x), ext_fill(f)
}
--- stdout
1
3 1 two 1 y
sub: x y
0 0
--- status 0
# ---- variables
=== looking up and updating globals
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext -f prog.awk
--- file prog.awk
function f() { }
BEGIN {
	x = 5
	print ext_lookup("x"), "|", ext_lookup("x", 4), "|", ext_lookup("nosuch"), "|", ext_lookup("x", 3)
	print ext_update("x", 7), x
	print ext_update("x", "seven"), x
	print ext_update("newv", "hello"), newv
	print ext_update("fresh", 42), SYMTAB["fresh"]
	print ext_update("u", "", "undefined"), ext_describe(u)
	print ext_update("f", 1), ext_update("arr", "", "array"), isarray(arr)
	print ext_update("made", "", "array"), SYMTAB["made"]["one"], SYMTAB["made"]["sub"]["x"]
	print ext_update("", 1)
}
--- stdout
true number 5 | true scalar | false undefined | false undefined
1 7
1 seven
1 hello
1 42
1 true undefined
0 0 0
1 1 y
0
=== special variables are read-only for extensions
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext '{ n = NR } END { print ext_lookup("NR"); print ext_update("NR", 10), NR; print ext_update("FS", ":"), "[" FS "]"; print ext_scalar("NR", 5) }'
--- stdin
a
b
--- stdout
true number 2
0 2
0 [ ]
0 true number 2
=== a scalar handle updates the variable
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { y = 1; print ext_scalar("y", 42), y; print ext_scalar("y", "str"), y; z = "s"; w = z; print ext_scalar("z", 3), z, w; print ext_scalar("nosuch", 1) }'
--- stdout
1 true number 42 42
1 true string <str> str
1 true number 3 3 s
no scalar
=== value handles
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { print ext_value(3) + 1, ext_value("abc"), ext_value_release(5) }'
--- stdout
4 abc 10
--- status 0
# ---- arrays
=== reading, storing and deleting elements
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext -f prog.awk
--- file prog.awk
BEGIN {
	a[1] = "x"; a["k"] = 2
	print ext_get(a, 1), "|", ext_get(a, "1"), "|", ext_get(a, "k", 2), "|", ext_get(a, "k"), "|", ext_get(a, "zz")
	print ("zz" in a)
	print ext_set(a, 1, "y"), a[1], a["1"]
	print ext_set(a, "n", 5), a["n"]
	print ext_count(a)
	print ext_del(a, "n"), ("n" in a), ext_del(a, "none"), ext_count(a)
	print ext_clear(a), length(a)
}
--- stdout
true string <x> | true string <x> | true string <2> | true number 2 | false undefined
0
1 y y
1 5
3
1 0 1 2
1 0
=== a stored new array becomes a subarray
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { a["p"] = 1; print ext_setsub(a, "s"); for (i in a["s"]) print "s:", i, a["s"][i]; print ext_del(a, "s"), ("s" in a), length(a) }'
--- stdout
1
s: 1 sub1
1 0 1
=== arrays of special variables turn read-only once looked up
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { print ext_set(ENVIRON, "K1", 1), ENVIRON["K1"]; print ext_lookup("ENVIRON", 3) != "", ext_set(ENVIRON, "K2", 2), ("K2" in ENVIRON), ext_del(ENVIRON, "K1"), ext_clear(ENVIRON) }'
--- stdout
1 1
1 0 0 0 0
=== the symbol tables cannot be changed
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { x = 1; print ext_set(SYMTAB, "x", 2), ext_del(SYMTAB, "x"), x }'
--- stdout
0 0 1
=== flattening an array and deleting marked elements
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext -f prog.awk
--- file prog.awk
BEGIN {
	a[1] = "x"; a[2] = 2.5; a[3]
	print ext_flatten(a)
	b["one"] = 1; b["two"] = "zwei"; b["sub"]["in"] = 1
	print ext_flatten(b)
	print ext_flatten(b, "two"), length(b), ("two" in b)
	print ext_flatten(b, 1), length(b)
	print ext_flatten(b)
	print ext_flatten(x)
	c["k"] = 1
	print ext_grow_release(c), length(c)
}
--- stdout
3: "1"="x" "2"=2.5 "3"=0
3: "one"=1 "sub"=array(1) "two"="zwei"
3: "one"=1 "sub"=array(1) "two"="zwei" 2 0
2: "one"=1 "sub"=array(1) 0
flatten failed
flatten failed
1 1
=== marked elements of integer-indexed arrays are deleted too
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { a[1]; a[2]; a[-3]; a["x"]; a[100000] = 1; print ext_flatten(a, 1), length(a); b[1] = 1; b[2] = 2; print ext_flatten(b, "2"), length(b), (1 in b), (2 in b) }'
--- stdout
5: "-3"=0 "1"=0 "100000"=1 "2"=0 "x"=0 0
2: "1"=1 "2"=2 1 1 0
=== an untyped parameter becomes the extension's array
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'function k(p) { print ext_fill(p); return length(p) "," p["sub"]["x"] } BEGIN { print k(); print k() }'
--- stdout
1
3,y
1
3,y
--- status 0
# ---- messages, ERRNO, options
=== warnings and lint warnings from extensions
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { ext_msg("warning", "hi"); ext_msg("lint", "lt"); print "on" }'
--- stdout
on
--- stderr
vesk: cmd. line:1: warning: hi (42)
vesk: cmd. line:1: warning: lt (42)
=== a fatal message from an extension ends the run
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { ext_msg("fatal", "bye"); print "not reached" }'
--- stderr
vesk: cmd. line:1: fatal: bye (42)
--- status 2
=== lint warnings are fatal under --lint=fatal
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk --lint=fatal -l testext 'BEGIN { ext_msg("lint", "lt"); print "not reached" }'
--- stderr
vesk: cmd. line:1: fatal: lt (42)
--- status 2
=== ERRNO set and cleared by an extension
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { ext_errno(2); print ERRNO; ext_errno("my text"); print ERRNO; ext_errno(); print "[" ERRNO "]" }'
--- stdout
No such file or directory
my text
[]
=== the lint option flag follows LINT
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { printf "%d", ext_opt(0); LINT = 1; printf "%d", ext_opt(0); LINT = 0; print ext_opt(0) }'
--- stdout
010
--- stderr
vesk: cmd. line:1: warning: turning off `--lint' due to assignment to `LINT'
=== the lint option flag under --lint
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk --lint -l testext 'BEGIN { print ext_opt(0), ext_opt(1), ext_opt(3) }'
--- stdout
1 0 0
=== the profile option flag
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk --profile=/dev/null -l testext 'BEGIN { print ext_opt(2), ext_opt(4), ext_opt(5) }'
--- stdout
1 0 0
--- status 0
# ---- exit callbacks
=== exit callbacks run newest first with the exit status
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { ext_atexit("first"); ext_atexit("second"); exit 3 }'
--- stdout
exit callback second status 3
exit callback first status 3
--- status 3
=== a callback registered by dl_load runs last
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext '{ n++ } END { ext_atexit("end"); print n }'
--- env TESTEXT_ATEXIT=1
--- stdin
x
--- stdout
1
exit callback end status 0
exit callback load status 0
=== exit callbacks run after a fatal error
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { ext_atexit("cb"); ext_msg("fatal", "stop") }'
--- stdout
exit callback cb status 2
--- stderr
vesk: cmd. line:1: fatal: stop (42)
--- status 2
# ---- old-style extensions
=== an old-style extension in C calls the value makers and conversions by their C names
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk 'BEGIN { print extension("oldextc"); CONVFMT = "%.1f"; print c_twice(21), c_twice("2.5"), c_join("a", 3.25), "[" c_null() "]", c_count(1, 2, 3) }'
--- stdout
oldextc
42 5 a-3.2 [] 3
=== extension() loads once and its functions run
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk 'BEGIN { r = extension("oldext"); print "r=" r; print old_double(21); print "again=[" extension("oldext") "]" }'
--- stdout
dlload oldext
r=loaded
42
again=[]
dlunload
=== extension() with its own entry and exit functions
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk 'BEGIN { r = extension("oldext", "other_init", "other_fini"); print "r=[" r "]"; print old_count(1, 2, 3) }'
--- stdout
r=[]
3
other_fini
=== unload functions run at the end of the run, callbacks at exit
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { extension("oldext"); ext_atexit("cb") }'
--- stdout
dlload oldext
dlunload
exit callback cb status 0
=== after a fatal error callbacks run before the unload functions
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { extension("oldext"); ext_atexit("cb"); ext_msg("fatal", "x") }'
--- stdout
dlload oldext
exit callback cb status 2
dlunload
--- stderr
vesk: cmd. line:1: fatal: x (42)
--- status 2
=== old-style functions read their arguments by position
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk 'BEGIN { extension("oldext"); print old_second(1, "two"), old_optional(1), old_optional(1, 2); print old_size(u), isarray(u); u[1]; u[2]; print old_size(u) }'
--- stdout
dlload oldext
two none 2
0 1
2
dlunload
=== an old-style function missing an argument
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk 'BEGIN { extension("oldext"); print old_second(1) }'
--- stdout
dlload oldext
dlunload
--- stderr
vesk: cmd. line:1: fatal: function `old_second': missing argument #2
--- status 2
=== an old-style function given an array for a scalar
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk 'BEGIN { extension("oldext"); a[1]; print old_second(1, a) }'
--- stdout
dlload oldext
dlunload
--- stderr
vesk: cmd. line:1: fatal: function `old_second': argument #2: attempt to use array as a scalar
--- status 2
=== an old-style function given a scalar for an array
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk 'BEGIN { extension("oldext"); x = 1; print old_size(x) }'
--- stdout
dlload oldext
dlunload
--- stderr
vesk: cmd. line:1: fatal: function `old_size': argument #1: attempt to use scalar as an array
--- status 2
=== an old-style function asking beyond its declared arguments
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk 'BEGIN { extension("oldext"); print old_beyond(1, 2) }'
--- stdout
dlload oldext
dlunload
--- stderr
vesk: cmd. line:1: fatal: function `old_beyond' defined to take no more than 1 argument(s)
--- status 2
=== extension() of a missing entry function
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk 'BEGIN { extension("oldext", "nofunc") }'
--- stderr re
vesk: cmd\. line:1: fatal: extension: library `.*/oldext\.so': cannot call function `nofunc' \(.*nofunc.*\)\n
--- status 2
=== extension() of a missing library
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk 'BEGIN { extension("nosuch") }'
--- stderr
vesk: cmd. line:1: fatal: can't open shared library `nosuch' for reading (No such file or directory)
--- status 2
# ---- input parsers, output wrappers, two-way processors
=== an input parser reads files that do not exist
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext '{ printf "%s: %s [%s]\n", FILENAME, $0, RT }' nosuch.tp real.txt
--- file real.txt
a
--- stdout
nosuch.tp: nosuch.tp:1 [
]
nosuch.tp: nosuch.tp:2 [
]
real.txt: a [
]
=== an input parser serves getline from a file
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { while ((getline line < "x.tp") > 0) print "got", line; print (getline line < "none.txt") }'
--- stdout
got x.tp:1
got x.tp:2
-1
=== a failed take-over is a warning; the file is then opened as usual
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext '{ print }' f.bad
--- stderr
vesk: warning: input parser `badparser' failed to open `f.bad'
vesk: fatal: cannot open file `f.bad' for reading (No such file or directory)
--- status 2
=== two parsers claiming one file
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext -l testext2 '{ print }' z.tp
--- stderr
vesk: fatal: input parser `testparser2' conflicts with previously installed input parser `testparser'
--- status 2
=== an output wrapper takes over a file
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { print "hello world" > "out.up"; printf "%s\n", "more" > "out.up"; print "plain" > "out.txt" }' && cat out.up out.txt
--- stdout
HELLO WORLD
MORE
plain
=== a two-way processor serves a co-process name
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { c = "/testtwo/a"; print "ping" |& c; print "pong" |& c; c |& getline x; print x; c |& getline x; print x; print close(c) }'
--- stdout
reply: ping
reply: pong
0
=== a failed two-way take-over falls back to a co-process
$ AWKLIBPATH=$VESK_TEST_EXTDIR vesk -l testext 'BEGIN { c = "/testtwo/fail"; c |& getline x; close(c); print "after" }'
--- stdout
after
--- stderr re
vesk: cmd\. line:1: warning: two way processor `testtwoway' failed to open `/testtwo/fail'
.*
