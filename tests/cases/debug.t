# The interactive debugger driven by commands on standard input or from a
# command file: start-up, breakpoints, stepping, frames, printing and
# setting, watchpoints and displays, command lists, eval, printf,
# listing, options, dump and trace, restart.

# ---------------------------------------------------------------- start-up
=== only programs from -f files can be debugged
$ vesk -D 'BEGIN { print 1 }'
--- stdout
Can only debug programs provided with the `-f' option.
--- status 1
=== end of standard input exits with status 2
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { print "hi" }
--- stdin
run
--- stdout
Starting program: 
hi
Program exited normally with exit value: 0
--- status 2
=== quit exits with the program's status
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { print "hi"; exit 3 }
--- stdin
run
quit
--- stdout
Starting program: 
hi
Program exited normally with exit value: 3
--- status 3
=== a fatal error ends the run, not the debugger
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	x = 0
	y = 1 / x
	print "not reached"
}
--- stdin
run
print x
quit
--- stdout
Starting program: 
Program exited abnormally with exit value: 2
x = 0
--- stderr
vesk: prog.awk:3: fatal: division by zero attempted
--- status 2
=== a command file quits at its end
$ vesk --debug=cmds -f prog.awk
--- file prog.awk
BEGIN {
	x = 1
	print x
}
--- file cmds
break 3
run
print x
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       	print x
x = 1
=== an unreadable command file
$ vesk --debug=nosuch -f prog.awk
--- file prog.awk
BEGIN { }
--- stderr noeol
can't open source file `nosuch' for reading (No such file or directory)
--- status 1
=== a command file: comments, CRLF and a last line without newline
$ vesk --debug=cmds -f prog.awk
--- file prog.awk
BEGIN {
	x = 5
}
--- file cmds
# a comment line
set x = 2	# trailing comment
print x
--- stdout
x = 2
x = 2
=== the option file runs first
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { }
--- file .veskrc
option listsize = 3
--- stdin
option listsize
quit
--- stdout
listsize = 3
--- status 0

# ---------------------------------------------------------------- command words
=== abbreviations, exact names and unique prefixes
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	a = 1
	b = 2
	c = 3
}
--- stdin
b 2
break 3
br 4
dis 1
D
? x
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 2
Breakpoint 2 set at file `prog.awk', line 3
Breakpoint 3 set at file `prog.awk', line 4
error: unknown command - "dis", try help
error: unknown command - "D", try help
error: invalid character in command
=== help on one command and on option
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { }
--- stdin
help step
help nosuch
help option
quit
--- stdout
step [COUNT] - step program until it reaches a different source line.
undefined command: nosuch
option [name[=value]] - set or display debugger option(s).
	history_size    - set or show the number of lines to keep in history file.
	listsize        - set or show the list command window size.
	outfile         - set or show vesk output file.
	prompt          - set or show debugger prompt.
	save_history    - (un)set or show saving of command history (value=on|off).
	save_options    - (un)set or show saving of options (value=on|off).
	trace           - (un)set or show instruction tracing (value=on|off).
=== grammar errors
$ vesk -D -f prog.awk
--- file prog.awk
function f(a) { return a }
BEGIN {
	x = 1
}
--- stdin
info foo
info
info on
frame -1
print $"a"
print a[x]
break f "x"
break 3 5
list 5-3
list 0
end
silent
print "abc
option nosuch = 1
eval "x"
quit
--- stdout
error: info: invalid option - "foo"
error: syntax error
error: info: invalid option - "on"
error: invalid frame number: -1
error: non-numeric value for field number
error: syntax error
error: syntax error
error: argument not a string
error: invalid range specification: 5 - 3
error: non-zero integer value
error: `end' valid only in command `commands' or `eval'
error: `silent' valid only in command `commands'
error: unterminated string
error: syntax error
error: option: invalid parameter - "nosuch"
=== commands that need a running program
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { }
--- stdin
continue
step
next
finish
backtrace
frame
info locals
info frame
break
quit
--- stdout
error: program not running.
error: program not running.
error: program not running.
error: program not running.
error: program not running.
error: program not running.
error: program not running.
error: program not running.
error: program not running.
--- status 0

# ---------------------------------------------------------------- stepping
=== break, next, step into a function, backtrace, args, locals, finish
$ vesk -D -f prog.awk
--- file prog.awk
function f(a, b,   c)
{
	c = a + b
	return c * 2
}
BEGIN {
	x = 1
	y = f(x, 3)
	print "y is", y
}
--- stdin
break 7
run
next
print x
step
bt
info args
info locals
finish
continue
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 7
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':7
7       	x = 1
8       	y = f(x, 3)
x = 1
f(a, b, c) at `prog.awk':3
3       	c = a + b
#0	 f(a, b, c) at `prog.awk':3
#1	in main() at `prog.awk':8
a = 1
b = 3
c = untyped variable
Run till return from #0	 f(a, b, c) at `prog.awk':3
Returned value = 8
main() at `prog.awk':8
8       	y = f(x, 3)
y is 8
Program exited normally with exit value: 0
=== next steps over calls; step counts lines
$ vesk -D -f prog.awk
--- file prog.awk
function f(a)
{
	return a + 1
}
BEGIN {
	x = f(1)
	y = f(x)
	z = 3
	print x, y, z
}
--- stdin
break 6
run
next
next 2
print y z
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 6
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':6
6       	x = f(1)
7       	y = f(x)
9       	print x, y, z
y = 3
z = 3
=== info locals in main, missing arguments listed as locals
$ vesk -D -f prog.awk
--- file prog.awk
function f(a, b)
{
	return a
}
BEGIN {
	f(1)
}
--- stdin
break 3
run
info args
info locals
up
info locals
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, f(a, b) at `prog.awk':3
3       	return a
a = 1
b = untyped variable
#1	in main() at `prog.awk':6
6       	f(1)
None in main().
=== frames: up, down, frame, backtrace counts, info frame
$ vesk -D -f prog.awk
--- file prog.awk
function g(x)
{
	return x + 1
}
function f(y)
{
	return g(y) * 2
}
BEGIN {
	r = f(5)
}
--- stdin
break g
run
backtrace 1
backtrace -1
bt 0
frame 1
info frame
up 10
down
frame 7
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, g(x) at `prog.awk':3
3       	return x + 1
#0	 g(x) at `prog.awk':3
More stack frames follow ...
#2	in main() at `prog.awk':10
More stack frames follow ...
#1	in f(y) at `prog.awk':7
7       	return g(y) * 2
Current frame: #1	in f(y) at `prog.awk':7
Called by frame: #2	in main() at `prog.awk':10
Caller of frame: #0	 g(x) at `prog.awk':3
#2	in main() at `prog.awk':10
10      	r = f(5)
#1	in f(y) at `prog.awk':7
7       	return g(y) * 2
error: invalid frame number
=== return makes the function return a value at once
$ vesk -D -f prog.awk
--- file prog.awk
function f(a)
{
	a = a * 2
	return a
}
BEGIN {
	y = f(3)
	print "y", y
}
--- stdin
break 3
run
return 42
next
print y
return
finish
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, f(a) at `prog.awk':3
3       	a = a * 2
main() at `prog.awk':7
7       	y = f(3)
8       	print "y", y
y = 42
'return' not meaningful in the outermost frame main()
'finish' not meaningful in the outermost frame main()
=== until a line, stepi and nexti
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	n = 0
	for (i = 1; i <= 3; i++)
		n += i
	print n
}
--- stdin
break 2
run
until 5
print n
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 2
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':2
2       	n = 0
5       	print n
n = 6
=== continue with a count ignores the breakpoint's crossings
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	for (i = 1; i <= 5; i++)
		n += i
}
--- stdin
break 3
run
continue 2
print i
next
continue 1
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       		n += i
Will ignore next 2 crossings of breakpoint 1.
Breakpoint 1, main() at `prog.awk':3
3       		n += i
i = 4
2       	for (i = 1; i <= 5; i++)
Not stopped at any breakpoint; argument ignored.
Breakpoint 1, main() at `prog.awk':3
3       		n += i
=== finish cancelled by exit
$ vesk -D -f prog.awk
--- file prog.awk
function f()
{
	exit 4
}
BEGIN {
	f()
}
--- stdin
break f
run
finish
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, f() at `prog.awk':3
3       	exit 4
Run till return from #0	 f() at `prog.awk':3
'finish' not meaningful with non-local jump 'exit'
Program exited normally with exit value: 4
--- status 4

# ---------------------------------------------------------------- breakpoints
=== breakpoints and watchpoints share numbers; a second one on a line
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	x = 1
	y = 2
}
--- stdin
break 2
watch x
break 2
tbreak 3
enable once 1
info break
break 9
break 1
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 2
Watchpoint 2: x
Note: breakpoint 1 (enabled), also set at prog.awk:2Breakpoint 3 set at file `prog.awk', line 2
Breakpoint 4 set at file `prog.awk', line 3
Number  Disp  Enabled  Location

1       dis   yes      file prog.awk, line #2
3       keep  yes      file prog.awk, line #2
4       del   yes      file prog.awk, line #3
error: line number 9 in file `prog.awk' out of range
Note: breakpoint 1 (enabled), also set at prog.awk:2Note: breakpoint 3 (enabled), also set at prog.awk:2Breakpoint 5 set at file `prog.awk', line 2
=== a line between rules
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { x = 1 }

END { y = 2 }
--- stdin
break 2
quit
--- stdout
Can't find rule!!!
Can't set breakpoint at `prog.awk':2
=== ignore, disable, enable, delete ranges, clear
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	for (i = 1; i <= 6; i++)
		n += i
	m = n
}
--- stdin
break 3
break 3
break 4
ignore 1 2
ignore 2 0
disable 2
run
print i
info break
delete 2-9
delete 9
clear 3
clear 3
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Note: breakpoint 1 (enabled), also set at prog.awk:3Breakpoint 2 set at file `prog.awk', line 3
Breakpoint 3 set at file `prog.awk', line 4
Will ignore next 2 crossing(s) of breakpoint 1.
Will stop next time breakpoint 2 is reached.
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       		n += i
i = 3
Number  Disp  Enabled  Location

1       keep  yes      file prog.awk, line #3
	no of hits = 1
2       keep  no       file prog.awk, line #3
3       keep  yes      file prog.awk, line #4
error: invalid breakpoint number
Deleted breakpoint 1
No breakpoint at file `prog.awk', line #3
=== clear reports every breakpoint of the line
$ vesk -D -f prog.awk
--- file prog.awk
function f() { return 1 }
BEGIN {
	x = f()
}
--- stdin
break 3
tbreak 3
break f
clear 3
clear f
clear f
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Note: breakpoint 1 (enabled), also set at prog.awk:3Breakpoint 2 set at file `prog.awk', line 3
Breakpoint 3 set at file `prog.awk', line 1
Deleted breakpoint 1, 2
Deleted breakpoint 3
No breakpoint(s) at entry to function `f'
=== a temporary breakpoint stops once
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	for (i = 1; i <= 3; i++)
		n += i
	print n
}
--- stdin
tbreak 3
run
info break
continue
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       		n += i
Number  Disp  Enabled  Location

6
Program exited normally with exit value: 0
=== break without an argument passes the first crossing
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	for (i = 1; i <= 3; i++)
		n += i
}
--- stdin
break 3
run
delete 1
break
continue
print i
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       		n += i
Breakpoint 2 set at file `prog.awk', line 3
Breakpoint 2, main() at `prog.awk':3
3       		n += i
i = 3
--- status 0

# ---------------------------------------------------------------- conditions
=== a breakpoint condition, changed and removed
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	for (i = 1; i <= 6; i++)
		n += i
}
--- stdin
break 3 "i > 3"
run
print i
condition 1 "i == 6"
continue
print i
condition 1 "nosuch > 1"
info break
condition 9
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       		n += i
i = 4
Breakpoint 1, main() at `prog.awk':3
3       		n += i
i = 6
error: No symbol `nosuch' in current context
Number  Disp  Enabled  Location

1       keep  yes      file prog.awk, line #3
	no of hits = 2
	stop condition: i == 6
error: condition: invalid breakpoint/watchpoint number
=== a condition that does not compile
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	x = 1
}
--- stdin
break 2 "nosuch == 1"
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 2
error: No symbol `nosuch' in current context
breakpoint 1 set at file `prog.awk', line 2 is unconditional
=== a fatal error in a condition counts as false
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	z = 0
	x = 1
	print "done"
}
--- stdin
break 3 "1 / z"
run
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
done
Program exited normally with exit value: 0
--- stderr
vesk: cmd. line:1: fatal: division by zero attempted
--- status 0

# ---------------------------------------------------------------- watch and display
=== watch reports old and new values
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	x = 1
	x = 1
	x = "b"
	a["k"] = 1
}
--- stdin
watch x
watch a
run
continue
continue
continue
quit
--- stdout
Watchpoint 1: x
Watchpoint 2: a
Starting program: 
Stopping in BEGIN ...
Watchpoint 1: x
  Old value: untyped variable
  New value: 1
main() at `prog.awk':3
3       	x = 1
Watchpoint 1: x
  Old value: 1
  New value: "b"
main() at `prog.awk':5
5       	a["k"] = 1
Watchpoint 2: a
  Old value: untyped variable
  New value: array, 1 elements
main() at `prog.awk':5
5       	a["k"] = 1
Program exited normally with exit value: 0
=== watch an element and a field, conditional watch
$ vesk -D -f prog.awk in
--- file prog.awk
BEGIN { a["z"] = 0 }
{
	a[$1] = $2
	n = n + 1
}
--- file in
x 1
y 2
x 3
--- stdin
break 3
run
watch a["x"]
watch $2
watch n "n > 1"
unwatch 3
delete 1
info watch
continue
continue
continue
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in Rule ...
Breakpoint 1, main() at `prog.awk':3
3       	a[$1] = $2
Watchpoint 2: a["x"]
Watchpoint 3: $2
Watchpoint 4: n
Watch variables:

2:	a["x"]
4:	n
	stop condition: n > 1
Watchpoint 2: a["x"]
  Old value: element not in array
  New value: uninitialized scalar
main() at `prog.awk':3
3       	a[$1] = $2
Watchpoint 2: a["x"]
  Old value: uninitialized scalar
  New value: "1"
main() at `prog.awk':4
4       	n = n + 1
Watchpoint 4: n
  Old value: untyped variable
  New value: 2
main() at `prog.awk':3
3       	a[$1] = $2
=== displays are shown at every stop; parameters go out of scope
$ vesk -D -f prog.awk
--- file prog.awk
function f(p)
{
	return p + 1
}
BEGIN {
	x = f(5)
	x = 7
}
--- stdin
display x
break 3
run
display p
watch p
display
undisplay 1
next
next
undisplay 9
quit
--- stdout
1: x = untyped variable
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, f(p) at `prog.awk':3
3       	return p + 1
1: x = untyped variable
2: p = 5
Watchpoint 2: p
1: x = untyped variable
2: p = 5
Watchpoint 2 deleted because parameter is out of scope.
Display 2 deleted because parameter is out of scope.
main() at `prog.awk':6
6       	x = f(5)
7       	x = 7
error: No display item numbered 9
=== watch refuses functions and scalars used as arrays
$ vesk -D -f prog.awk
--- file prog.awk
function f() { }
BEGIN { s = 1 }
--- stdin
watch f
watch nosuch
display s["a"]
quit
--- stdout
error: `f' is a function
no symbol `nosuch' in current context
error: `s' is not an array

--- status 0

# ---------------------------------------------------------------- command lists
=== a silent breakpoint with commands that continue
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	for (i = 1; i <= 3; i++)
		n += i
	print "n =", n
}
--- stdin
break 3
commands
silent
print i
continue
print n
end
run
info break
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
i = 1
i = 2
i = 3
n = 6
Program exited normally with exit value: 0
Number  Disp  Enabled  Location

1       keep  yes      file prog.awk, line #3
	no of hits = 3
	commands:
	silent
	print i
	continue
	print n
=== commands without a number take the newest item; a new list replaces the old
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	x = 1
	x = 2
}
--- stdin
commands
break 2
watch x
commands
print x
end
commands 2
end
commands 3
commands 1
print x
end
run
quit
--- stdout
error: no breakpoint/watchpoint has been set yet
Breakpoint 1 set at file `prog.awk', line 2
Watchpoint 2: x
error: invalid breakpoint/watchpoint number
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':2
2       	x = 1
x = untyped variable
--- status 0

=== a command list that deletes its own breakpoint stops there
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	for (i = 1; i <= 3; i++)
		n += i
	print n
}
--- stdin
break 3
commands
print i
delete 1
print n
end
run
continue
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       		n += i
i = 1
6
Program exited normally with exit value: 0
--- status 0

# ---------------------------------------------------------------- print, set, printf, eval
=== print variables, fields, elements and whole arrays
$ vesk -D -f prog.awk in
--- file prog.awk
{
	a["x"] = 1; a[10] = "ten"; a[9] = 9; a["s"]["t"] = 2
	e["k"]; delete e["k"]
	s = "str"
	print "done"
}
--- file in
one two
--- stdin
break 5
run
print s NR, $2 $0
print a
print @a
print a["x"] a["nosuch"] a["s"]
print @a["s"]
print @e
print @s
print $5
print nosuch
printf "%s-%d-%s|%s\n", s, a[10], $1, a["missing"]
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 5
Starting program: 
Stopping in Rule ...
Breakpoint 1, main() at `prog.awk':5
5       	print "done"
s = "str"
NR = 1
$2 = "two"
$0 = "one two"
a = array, 4 elements
a["10"] = "ten"
a["9"] = 9
s["t"] = 2
a["x"] = 1
a["x"] = 1
["nosuch"] not in array `a'
s = array, 1 elements
s["t"] = 2
array `e' is empty
`s' is not an array
$5 = uninitialized field
no symbol `nosuch' in current context
str-0-one|
=== set variables, fields, special variables and elements
$ vesk -D -f prog.awk in
--- file prog.awk
function f() { }
BEGIN { x = y = z = 0 }
{
	a["k"] = 1
	print $0, NF
}
--- file in
a b c
--- stdin
break 5
run
set x = 5
set y = "q\tz"
set z = -2.5
set NF = 2
set $3 = "X"
set a["k"]["j"] = 2
set a["n"]["j"] = 2
print @a
set a["n"] = 1
set f = 1
set $0 = "p q r s"
print NF
continue
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 5
Starting program: 
Stopping in Rule ...
Breakpoint 1, main() at `prog.awk':5
5       	print $0, NF
x = 5
y = "q\tz"
z = -2.5
NF = 2
$3 = "X"
error: attempt to use scalar `a["k"]' as array
n["j"] = 2
a["k"] = 1
n["j"] = 2
error: attempt to use array `a["n"]' in a scalar context
error: `f' is not a scalar variable
$0 = "p q r s"
NF = 4
p q r s 4
Program exited normally with exit value: 0
=== printf of missing elements and format errors
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { }
--- stdin
printf "[%s]\n", nosuch
printf "%d %d\n", 1
printf "ok %d\n", 3
quit
--- stdout
no symbol `nosuch' in current context
ok 3
--- stderr
vesk: fatal: not enough arguments to satisfy format string
	`%d %d
'
	    ^ ran out for this one
=== eval creates globals and refuses control statements
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	x = 1
	print "x", x
}
--- stdin
eval "y = 5"
print y
break 3
run
eval "x = x + 10; exit 1; print \"after\""
eval
x = x * 2
end
print x
eval "x = 1/0"
print x
continue
quit
--- stdout
y = 5
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       	print "x", x
error: `exit' not allowed in current context; statement ignored
after
x = 22
x = 22
x 22
Program exited normally with exit value: 0
--- stderr
vesk: cmd. line:1: fatal: division by zero attempted
=== eval inside a function sees its parameters and keeps its own locals
$ vesk -D -f prog.awk
--- file prog.awk
function f(a,   b)
{
	b = a * 2
	return b
}
BEGIN {
	print f(4)
}
--- stdin
break 4
run
eval v
v = a + b
print "v", v
a = 100
end
info locals
print a v
eval "return 7"
continue
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 4
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, f(a, b) at `prog.awk':4
4       	return b
v 12
b = 8
a = 100
no symbol `v' in current context
error: `return' not allowed in current context; statement ignored
8
Program exited normally with exit value: 0
--- status 0

# ---------------------------------------------------------------- listing
=== list windows: centred, continued, backwards, ranges
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	a = 1
	b = 2
	c = 3
	d = 4
	e = 5
	f = 6
	g = 7
	h = 8
	i = 9
	j = 10
	k = 11
	l = 12
	m = 13
	n = 14
	o = 15
	p = 16
	q = 17
	r = 18
	s = 19
	t = 20
}
--- stdin
option listsize = 5
list 3
list
list -
list -
list 20-30
list 40
list 2-3
list prog.awk:21
quit
--- stdout
1       BEGIN {
2       	a = 1
3       	b = 2
4       	c = 3
5       	d = 4
6       	e = 5
7       	f = 6
8       	g = 7
9       	h = 8
10      	i = 9
1       BEGIN {
2       	a = 1
3       	b = 2
4       	c = 3
5       	d = 4
20      	s = 19
21      	t = 20
22      }
error: line number 38 out of range; `prog.awk' has 22 lines
2       	a = 1
3       	b = 2
19      	r = 18
20      	s = 19
21      	t = 20
22      }
=== list a function; marks for breakpoints and the current line
$ vesk -D -f prog.awk
--- file prog.awk
function f(x)
{
	return x
}
BEGIN {
	y = f(1)
	z = 2
}
--- stdin
option listsize = 4
list f
break 7
break 6
run
list 5-8
info source
info sources
quit
--- stdout
1       function f(x)
2       {
3       	return x
4       }
Breakpoint 1 set at file `prog.awk', line 7
Breakpoint 2 set at file `prog.awk', line 6
Starting program: 
Stopping in BEGIN ...
Breakpoint 2, main() at `prog.awk':6
6       	y = f(1)
5       BEGIN {
6   :b=>	y = f(1)
7   :b  	z = 2
8       }
Current source file: prog.awk
Number of lines: 8
Source file (lines): prog.awk (8)
=== a last line without a newline is listed with one
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { x = 1 }
# end
--- stdin
list 1-2
quit
--- stdout
1       BEGIN { x = 1 }
2       # end
--- status 0

# ---------------------------------------------------------------- options and output
=== options: listing, numbers, flags, prompt
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { }
--- stdin
option
option listsize = 0x10
option listsize
option listsize = 0
option listsize=abc
option trace = yes
option trace
option trace = 2
option trace
option prompt = dbg>
option prompt
quit
--- stdout
history_size = 100
listsize = 15
outfile = "/dev/stdout"
prompt = "vesk> "
save_history = 1
save_options = 1
trace = 0
listsize = 16
error: invalid number
error: invalid number
trace = 0
trace = 1
prompt = "dbg>"
=== the program's output goes to the outfile
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { print "to the file"; printf "%s\n", "also" }
--- stdin
option outfile = out.txt
run
option outfile
option outfile = nodir/x
quit
--- stdout
Starting program: 
Program exited normally with exit value: 0
outfile = "out.txt"
error: could not open `nodir/x' for writing (No such file or directory)
sending output to stdout
=== the program's output goes to standard error
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { print "err" }
--- stdin
option outfile = /dev/stderr
run
quit
--- stdout
Starting program: 
Program exited normally with exit value: 0
--- stderr
err
--- status 0

# ---------------------------------------------------------------- dump and trace
=== dump to a file
$ vesk -D -f prog.awk && cat d.txt | sed 's/0x[0-9a-f]*/ADDR/g'
--- file prog.awk
function f(a, b) { return a b }
BEGIN { print "hi" }
--- stdin
dump d.txt
dump nodir/d.txt
quit
--- stdout
error: could not open `nodir/d.txt' for writing (No such file or directory)

	# BEGIN

[     2:ADDR] Op_rule             : [in_rule = BEGIN] [source_file = prog.awk]
[     2:ADDR] Op_push_i           : "hi" [MALLOC|STRING|STRCUR]
[     2:ADDR] Op_K_print          : [expr_count = 1] [redir_type = ""]
[      :ADDR] Op_no_op            : 
[      :ADDR] Op_atexit           : 
[      :ADDR] Op_stop             : 
[      :ADDR] Op_no_op            : 
[      :ADDR] Op_after_beginfile  : 
[      :ADDR] Op_no_op            : 
[      :ADDR] Op_after_endfile    : 

	# Function: f (a, b)

[     1:ADDR] Op_func             : [param_cnt = 2] [source_file = prog.awk]
[     1:ADDR] Op_push             : a
[     1:ADDR] Op_push             : b
[     1:ADDR] Op_concat           : [expr_count = 2] [concat_flag = 0]
[     1:ADDR] Op_K_return         : 
[      :ADDR] Op_push_i           : Nnull_string [MALLOC|STRING|STRCUR|NUMCUR|NUMBER]
[      :ADDR] Op_K_return         : 
=== trace prints every instruction before it runs
$ vesk -D -f prog.awk | sed 's/0x[0-9a-f]*/ADDR/g'
--- file prog.awk
BEGIN { x = 1 }
--- stdin
trace on
run
trace off
quit
--- stdout
Starting program: 
[     1:ADDR] Op_rule             : [in_rule = BEGIN] [source_file = prog.awk]
[     1:ADDR] Op_store_var        : x = 1 [MALLOC|NUMCUR|NUMBER|NUMINT]
[      :ADDR] Op_no_op            : 
[      :ADDR] Op_atexit           : 
[      :ADDR] Op_stop             : 
Program exited normally with exit value: 0
--- status 0

# ---------------------------------------------------------------- sources and restart
=== source a command file; a file that sources itself; a directory
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { x = 3 }
--- file sub.cmd
print x
source sub.cmd
print x
--- stdin
source sub.cmd
source nosuch
source .
quit
--- stdout
x = untyped variable
error: source "sub.cmd": already sourced.
x = untyped variable
error: can't open source file `nosuch' for reading (No such file or directory)
error: can't open source file `.' for reading (Is a directory)
=== run again restarts with breakpoints, watchpoints, displays and options
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	x = 1
	y = 2
	print "end", x, y
}
--- stdin
break 3
commands
print x
end
watch y
display x
option listsize = 7
run
continue
continue
run
info break
info watch
info display
option listsize
continue
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Watchpoint 2: y
1: x = untyped variable
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       	y = 2
1: x = 1
x = 1
Watchpoint 2: y
  Old value: untyped variable
  New value: 2
main() at `prog.awk':4
4       	print "end", x, y
1: x = 1
end 1 2
Program exited normally with exit value: 0
Restarting ...
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       	y = 2
1: x = 1
x = 1
Number  Disp  Enabled  Location

1       keep  yes      file prog.awk, line #3
	no of hits = 2
	commands:
	print x
Watch variables:

2:	y
Auto-display variables:

1:	x
listsize = 7
Watchpoint 2: y
  Old value: untyped variable
  New value: 2
main() at `prog.awk':4
4       	print "end", x, y
1: x = 1
--- status 0

=== a refused getline in eval is skipped and the rest of the text runs
$ vesk -D -f prog.awk in
--- file prog.awk
BEGIN {
	x = 1
}
{
	print "rec", $0
}
--- file in
a
b
c
--- stdin
break 5
run
eval "getline; newy = 7"
print newy
eval "getline x; z = (getline) + 5"
print x z NR
eval "getline a[x]; getline b[1][x]; w = 3"
print w
next
delete 1
continue
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 5
Starting program: 
Stopping in Rule ...
Breakpoint 1, main() at `prog.awk':5
5       	print "rec", $0
error: `getline' not allowed in current context; statement ignored
newy = 7
error: `getline' not allowed in current context; statement ignored
error: `getline' not allowed in current context; statement ignored
x = 1
z = 5
NR = 1
error: `getline' not allowed in current context; statement ignored
error: `getline' not allowed in current context; statement ignored
w = 3
rec a
Breakpoint 1, main() at `prog.awk':5
5       	print "rec", $0
rec b
rec c
Program exited normally with exit value: 0
=== a breakpoint condition with getline is refused and the session goes on
$ vesk -D -f prog.awk in
--- file prog.awk
BEGIN {
	x = 1
}
{
	print "rec", $0
}
--- file in
a
b
c
--- stdin
break 5
condition 1 "(getline) || NR > 1"
run
print NR
delete 1
continue
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 5
Starting program: 
error: `getline' not allowed in current context; statement ignored
rec a
error: `getline' not allowed in current context; statement ignored
Stopping in Rule ...
Breakpoint 1, main() at `prog.awk':5
5       	print "rec", $0
NR = 2
rec b
rec c
Program exited normally with exit value: 0
=== watchpoints on array elements survive a restart, before the array exists
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	a["q"] = 1
	b[1][2] = 3
	c[1][2][3][4][5][6][7][8][9][10][11][12] = 4
	print a["q"], b[1][2]
}
--- stdin
break 5
run
watch a["q"]
watch b[1][2]
watch c[1][2][3][4][5][6][7][8][9][10][11][12]
run
info watch
delete 1
continue
continue
continue
continue
continue
continue
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 5
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':5
5       	print a["q"], b[1][2]
Watchpoint 2: a["q"]
Watchpoint 3: b["1"]["2"]
Watchpoint 4: c["1"]["2"]["3"]["4"]["5"]["6"]["7"]["8"]["9"]["10"]["11"]["12"]
Restarting ...
Starting program: 
Stopping in BEGIN ...
Watchpoint 2: a["q"]
  Old value: element not in array
  New value: uninitialized scalar
main() at `prog.awk':2
2       	a["q"] = 1
Watch variables:

2:	a["q"]
3:	b["1"]["2"]
4:	c["1"]["2"]["3"]["4"]["5"]["6"]["7"]["8"]["9"]["10"]["11"]["12"]
Watchpoint 2: a["q"]
  Old value: uninitialized scalar
  New value: 1
main() at `prog.awk':3
3       	b[1][2] = 3
Watchpoint 3: b["1"]["2"]
  Old value: element not in array
  New value: uninitialized scalar
main() at `prog.awk':3
3       	b[1][2] = 3
Watchpoint 3: b["1"]["2"]
  Old value: uninitialized scalar
  New value: 3
main() at `prog.awk':4
4       	c[1][2][3][4][5][6][7][8][9][10][11][12] = 4
Watchpoint 4: c["1"]["2"]["3"]["4"]["5"]["6"]["7"]["8"]["9"]["10"]["11"]["12"]
  Old value: element not in array
  New value: uninitialized scalar
main() at `prog.awk':4
4       	c[1][2][3][4][5][6][7][8][9][10][11][12] = 4
Watchpoint 4: c["1"]["2"]["3"]["4"]["5"]["6"]["7"]["8"]["9"]["10"]["11"]["12"]
  Old value: uninitialized scalar
  New value: 4
main() at `prog.awk':5
5       	print a["q"], b[1][2]
1 3
Program exited normally with exit value: 0
--- status 0

# ---------------------------------------------------------------- more stepping and lists
=== stepi, nexti and until without an argument
$ vesk -D -f prog.awk
--- file prog.awk
function f(v) { return v }
BEGIN {
	x = f(1)
	for (i = 1; i <= 2; i++)
		n += i
	print n
}
--- stdin
break 3
run
nexti 3
stepi
step
until
until
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       	x = f(1)
3       	x = f(1)
4       	for (i = 1; i <= 2; i++)
5       		n += i
6       	print n
3
Program exited normally with exit value: 0
=== a breakpoint in a switch case body
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	x = 2
	switch (x) {
	case 1:
		y = "one"
		break
	case 2:
		y = "two"
		print y
		break
	}
}
--- stdin
break 8
run
print y
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 9
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':9
9       		print y
y = "two"
=== enable del, disable and delete without numbers
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN {
	for (i = 1; i <= 3; i++)
		n += i
	print n
}
--- stdin
break 3
break 4
disable
info break
enable del 1
run
info break
continue
delete
info break
quit
--- stdout
Breakpoint 1 set at file `prog.awk', line 3
Breakpoint 2 set at file `prog.awk', line 4
Number  Disp  Enabled  Location

1       keep  no       file prog.awk, line #3
2       keep  no       file prog.awk, line #4
Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       		n += i
Number  Disp  Enabled  Location

2       keep  no       file prog.awk, line #4
6
Program exited normally with exit value: 0
Number  Disp  Enabled  Location

=== an empty line inside a multi-line eval abandons it
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { }
--- stdin
eval
x = 1

print x
eval a, b
a = 2; b = 3; x = a + b
end 
end
print x a
quit
--- stdout
error: syntax error
no symbol `x' in current context
x = 5
no symbol `a' in current context
=== info functions and variables
$ vesk -D -f prog.awk
--- file prog.awk
function zed(a, b) { }
function alpha() { }
BEGIN { myvar = 1 }
--- stdin
info functions
info variables
quit
--- stdout re
All defined functions:

alpha\(\) in file `prog\.awk', line 2
zed\(a, b\) in file `prog\.awk', line 1
All defined variables:

(.*\n)*myvar: untyped variable
(.*\n)*
=== help lists every command
$ vesk -D -f prog.awk | head -4
--- file prog.awk
BEGIN { }
--- stdin
?
help
--- stdout
backtrace:
	backtrace [N] - print trace of all or N innermost (outermost if N < 0) frames.
break:
	break [[filename:]N|function] - set breakpoint at the specified location.
=== no restart with a command file; a sourced file is abandoned
$ vesk --debug=cmds -f prog.awk
--- file prog.awk
BEGIN { print "p" }
--- file cmds
run
run
print "never"
--- stdout
Starting program: 
p
Program exited normally with exit value: 0
--- stderr
error: cannot restart, operation not allowed
--- status 1
=== run inside a sourced file cannot restart
$ vesk -D -f prog.awk
--- file prog.awk
BEGIN { print "p" }
--- file sub.cmd
run
run
option listsize
--- stdin
source sub.cmd
option trace
quit
--- stdout
Starting program: 
p
Program exited normally with exit value: 0
error (sub.cmd): cannot restart, ignoring rest of the commands
trace = 0
--- status 0

# ---------------------------------------------------------------- terminal
=== on a terminal: prompts, repeated commands, questions, the saved option file
$ python3 drive.py vesk -D -f prog.awk && cat .veskrc
--- file drive.py
import os, pty, sys, time, select, termios, stat
prog = sys.argv[1:]
pid, fd = pty.fork()
if pid == 0:
    attrs = termios.tcgetattr(0)
    attrs[3] &= ~termios.ECHO
    attrs[1] &= ~termios.ONLCR
    termios.tcsetattr(0, termios.TCSANOW, attrs)
    os.execvp(prog[0], prog)
out = b''
def drain(t):
    global out
    end = time.time() + t
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                data = os.read(fd, 4096)
            except OSError:
                return
            if not data:
                return
            out += data
for line in open('keys').read().split('\n')[:-1]:
    drain(0.3)
    os.write(fd, (line + '\n').encode())
drain(1.0)
os.waitpid(pid, 0)
sys.stdout.write(out.decode())
st = os.stat('.veskrc')
print(oct(stat.S_IMODE(st.st_mode)))
--- file keys
break 3
run
next

print n
run
n
option save_options
quit
y
--- file prog.awk
BEGIN {
	for (i = 1; i <= 3; i++)
		n += i
}
--- stdout
vesk> Breakpoint 1 set at file `prog.awk', line 3
vesk> Starting program: 
Stopping in BEGIN ...
Breakpoint 1, main() at `prog.awk':3
3       		n += i
vesk> 2       	for (i = 1; i <= 3; i++)
vesk> Breakpoint 1, main() at `prog.awk':3
3       		n += i
vesk> n = 1
vesk> Program already running. Restart from beginning (y/n)? Program not restarted
vesk> save_options = 1
vesk> The program is running. Exit anyway (y/n)? 0o600
option history_size = 100
option listsize = 15
option outfile = "/dev/stdout"
option prompt = "vesk> "
option save_history = 1
option save_options = 1
option trace = 0
