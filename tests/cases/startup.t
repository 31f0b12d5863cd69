# Start-up: the command line, usage and version texts, option errors,
# special variables, -v and operand assignments, program files.

# ---- usage, help, version
# the usage text of -h, --help and option errors, then the same as a
# pattern after an error's first line
=== @text usage
Usage: vesk [POSIX or TOV style options] -f progfile [--] file ...
Usage: vesk [POSIX or TOV style options] [--] 'program' file ...
POSIX options:		TOV long options: (standard)
	-f progfile		--file=progfile
	-F fs			--field-separator=fs
	-v var=val		--assign=var=val
Short options:		TOV long options: (extensions)
	-b			--characters-as-bytes
	-c			--traditional
	-C			--copyright
	-d[file]		--dump-variables[=file]
	-D[file]		--debug[=file]
	-e 'program-text'	--source='program-text'
	-E file			--exec=file
	-g			--gen-pot
	-h			--help
	-i includefile		--include=includefile
	-l library		--load=library
	-L [fatal]		--lint[=fatal]
	-n			--non-decimal-data
	-M			--bignum
	-N			--use-lc-numeric
	-o[file]		--pretty-print[=file]
	-O			--optimize
	-p[file]		--profile[=file]
	-P			--posix
	-r			--re-interval
	-S			--sandbox
	-t			--lint-old
	-V			--version

To report bugs, see node `Bugs' in `vesk.info', which is
section `Reporting Problems and Bugs' in the printed version.

vesk is a pattern scanning and processing language.
By default it reads standard input and writes standard output.

Examples:
	vesk '{ sum += $1 }; END { print sum }' file
	vesk -F: '{ print $1 }' /etc/passwd

=== @text usage-re
Usage: vesk \[POSIX or TOV style options\] -f progfile \[--\] file \.\.\.\n.*\tvesk -F: '\{ print \$1 \}' /etc/passwd\n
=== no argument at all: usage on stderr
$ vesk
--- stderr
@@ usage
--- status 1

=== -h: usage on stdout
$ vesk -h
--- stdout
@@ usage
--- status 0

=== --help: usage on stdout
$ vesk --help
--- stdout
@@ usage
--- status 0

=== --he is a unique abbreviation of --help
$ vesk --he
--- stdout
@@ usage
--- status 0

=== --help with a failing stdout
$ vesk --help >/dev/full
--- stderr
vesk: warning: error writing standard output (No space left on device)
--- status 1

=== --help with stdout closed
$ vesk --help >&-
--- stderr
vesk: warning: error writing standard output (Bad file descriptor)
--- status 1

=== --version
$ vesk --version
--- stdout
TOV Awk 4.1.0, API: 1.0
Copyright (C) 2026 the vesk developers.

This program is free software: you may use, copy, modify and
distribute it under the terms of the license that comes with it.

This program is distributed in the hope that it will be useful,
but WITHOUT ANY WARRANTY; without even the implied warranty of
MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.
--- status 0

=== -V
$ vesk -V 'BEGIN { print "not run" }'
--- stdout
TOV Awk 4.1.0, API: 1.0
Copyright (C) 2026 the vesk developers.

This program is free software: you may use, copy, modify and
distribute it under the terms of the license that comes with it.

This program is distributed in the hope that it will be useful,
but WITHOUT ANY WARRANTY; without even the implied warranty of
MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.
--- status 0

=== --version with a failing stdout
$ vesk --version >/dev/full
--- stderr
vesk: warning: error writing standard output (No space left on device)
--- status 1

=== --copyright
$ vesk --copyright
--- stdout
Copyright (C) 2026 the vesk developers.

This program is free software: you may use, copy, modify and
distribute it under the terms of the license that comes with it.

This program is distributed in the hope that it will be useful,
but WITHOUT ANY WARRANTY; without even the implied warranty of
MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.
--- status 0

=== -C ends before the program runs
$ vesk -C 'BEGIN { print "not run" }'
--- stdout
Copyright (C) 2026 the vesk developers.

This program is free software: you may use, copy, modify and
distribute it under the terms of the license that comes with it.

This program is distributed in the hope that it will be useful,
but WITHOUT ANY WARRANTY; without even the implied warranty of
MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.
--- status 0

=== --copyright with a failing stdout
$ vesk -C >/dev/full
--- stderr
vesk: warning: error writing standard output (No space left on device)
--- status 1

=== --nostalgia aborts
$ vesk --nostalgia 'BEGIN { print "not run" }'
--- stderr re
awk: bailing out near line 1
.*
--- status 134

=== -W nostalgia is --nostalgia
$ vesk -W nostalgia
--- stderr re
awk: bailing out near line 1
.*
--- status 134

# ---- option errors
=== -L needs an argument in its short form
$ vesk -L
--- stderr
vesk: option requires an argument -- L
@@ usage
--- status 1

=== -v without an argument
$ vesk -v
--- stderr re
vesk: option requires an argument -- v
@@ usage-re
--- status 1

=== -f as the last element
$ vesk -f
--- stderr re
vesk: option requires an argument -- f
@@ usage-re
--- status 1

=== -f with an empty name as the last element
$ vesk -f ''
--- stderr re
vesk: option requires an argument -- f
@@ usage-re
--- status 1

=== --file= as the last element
$ vesk --file=
--- stderr re
vesk: option requires an argument -- f
@@ usage-re
--- status 1

=== -E as the last element
$ vesk -E
--- stderr re
vesk: option requires an argument -- E
@@ usage-re
--- status 1

=== -E with an empty name as the last element
$ vesk -E ''
--- stderr re
vesk: option requires an argument -- E
@@ usage-re
--- status 1

=== -W with an unknown name goes on
$ vesk -W foo 'BEGIN { print "ran" }'
--- stdout
ran
--- stderr
vesk: option `-W foo' unrecognized, ignored
--- status 0

=== -W with an unknown name and no program
$ vesk -W foo
--- stderr re
vesk: option `-W foo' unrecognized, ignored
@@ usage-re
--- status 1

=== -W message names the program as invoked
$ ln -s "$(command -v vesk)" ./myawk && ./myawk -W foo 'BEGIN { }'
--- stderr
./myawk: option `-W foo' unrecognized, ignored
--- status 0

=== a long option with a letter used with an argument
$ vesk --posix=1 'BEGIN { }'
--- stderr re
vesk: option requires an argument -- P
@@ usage-re
--- status 1

=== --p is ambiguous: it becomes the program text
$ vesk --p 'BEGIN{}'
--- file BEGIN{}
one
two
--- stdout
one
two
--- status 0

=== -Y outside POSIX mode is the program text
$ vesk -Y 'BEGIN{}'
--- file BEGIN{}
one
--- stdout
--- status 0

=== an unknown letter stops option scanning
$ vesk -x 'BEGIN{}'
--- file BEGIN{}
one
--- stdout
--- status 0

=== in POSIX mode an ambiguous option is skipped silently at first
$ vesk -P --p 'BEGIN { print "ran" }'
--- stdout
ran
--- status 0

=== in POSIX mode the scanner speaks from the second option on
$ vesk -P -c --p 'BEGIN { print "ran" }'
--- stdout
ran
--- stderr
vesk: option '--p' is ambiguous; possibilities: '--posix' '--pretty-print' '--profile'
vesk: warning: `--posix' overrides `--traditional'
--- status 0

=== in POSIX mode -Y is ignored
$ vesk -P -Y 'BEGIN { print "ran" }'
--- stdout
ran
--- status 0

=== in POSIX mode an unknown letter is an error
$ vesk -P -c -x 'BEGIN { }'
--- stderr re
vesk: invalid option -- 'x'
vesk: option requires an argument -- x
@@ usage-re
--- status 1

=== -e with an empty text
$ vesk -e '' -e 'BEGIN { print "ran" }'
--- stdout
ran
--- stderr
vesk: warning: empty argument to `-e/--source' ignored
--- status 0

# ---- -v assignments
=== -v not in var=value form
$ vesk -v x 'BEGIN{}'
--- stderr
vesk: `x' argument to `-v' not in `var=value' form

@@ usage
--- status 1

=== -v with an illegal name
$ vesk -v 1x=2 'BEGIN{}'
--- stderr
vesk: fatal: `1x' is not a legal variable name
--- status 2

=== -v with an empty name
$ vesk -v =2 'BEGIN{}'
--- stderr
vesk: fatal: `' is not a legal variable name
--- status 2

=== -v with a built-in name
$ vesk -v length=1 'BEGIN{}'
--- stderr
vesk: fatal: cannot use vesk builtin `length' as variable name
--- status 2

=== -v with a keyword
$ vesk -v BEGIN=1 'BEGIN{}'
--- stderr
vesk: fatal: cannot use vesk builtin `BEGIN' as variable name
--- status 2

=== -v ENVIRON=1 is an array in a scalar context
$ vesk -v ENVIRON=1 'BEGIN{}'
--- stderr
vesk: fatal: attempt to use array `ENVIRON' in a scalar context
--- status 2

=== --assign is -v
$ vesk --assign=1x=2 'BEGIN{}'
--- stderr
vesk: fatal: `1x' is not a legal variable name
--- status 2

=== diagnostics name the program after the last slash
$ ln -s "$(command -v vesk)" ./myawk && "$PWD/myawk" -v 1x=2 'BEGIN{}'
--- stderr
myawk: fatal: `1x' is not a legal variable name
--- status 2

=== -v decodes escapes
$ vesk -v 'x=a\tb' 'BEGIN { print x }'
--- stdout
a	b
--- status 0

=== -v value is a strnum
$ vesk -v n=010 -v x=3.0 'BEGIN { print n + 0, (x == 3), x }'
--- stdout
10 1 3.0
--- status 0

=== -v NR takes effect at once
$ vesk -v NR=10 'BEGIN { print NR }'
--- stdout
10
--- status 0

=== -v FNR survives the restore of FNR
$ vesk -v FNR=5 'BEGIN { print FNR }'
--- stdout
5
--- status 0

=== -v FS applies its hook
$ vesk -v FS=: '{ print $2 }'
--- stdin
a:b:c
--- stdout
b
--- status 0

=== -v and -F apply in command-line order
$ vesk -F, -v FS=: '{ print $2 }'
--- stdin
a:b,c
--- stdout
b,c
--- status 0

# ---- -F
=== -Ft is the letter t
$ vesk -Ft '{ print $2 }'
--- stdin
atb	c
--- stdout
b	c
--- status 0

=== -Ft in traditional mode is a tab
$ vesk -c -Ft '{ print $2 }'
--- stdin
atb	c
--- stdout
c
--- status 0

=== -F '\t' is a tab
$ vesk -F '\t' '{ print $2 }'
--- stdin
atb	c
--- stdout
c
--- status 0

=== -Ft under lint
$ vesk --lint -Ft 'BEGIN { }'
--- stderr
vesk: warning: -Ft does not set FS to tab in POSIX awk
--- status 0

=== -Ft under fatal lint
$ vesk --lint=fatal -Ft 'BEGIN { }'
--- stderr
vesk: fatal: -Ft does not set FS to tab in POSIX awk
--- status 2

# ---- modes
=== POSIXLY_CORRECT with fatal lint
$ vesk --lint=fatal 'BEGIN{}'
--- env POSIXLY_CORRECT=1
--- stderr
vesk: fatal: environment variable `POSIXLY_CORRECT' set: turning on `--posix'
--- status 2

=== POSIXLY_CORRECT with lint
$ vesk --lint 'BEGIN { print "ran" }'
--- env POSIXLY_CORRECT=1
--- stdout
ran
--- stderr
vesk: warning: environment variable `POSIXLY_CORRECT' set: turning on `--posix'
--- status 0

=== POSIXLY_CORRECT makes ARGV[0] the invoked name
$ "$(command -v vesk)" 'BEGIN { n = split(ARGV[0], p, "/"); print (n > 1), p[n] }'
--- env POSIXLY_CORRECT=1
--- stdout
1 vesk
--- status 0

=== --posix overrides --traditional
$ vesk --posix --traditional 'BEGIN { }'
--- stderr
vesk: warning: `--posix' overrides `--traditional'
--- status 0

=== traditional mode overrides --non-decimal-data
$ vesk -c -n 'BEGIN { }'
--- stderr
vesk: warning: `--posix'/`--traditional' overrides `--non-decimal-data'
--- status 0

=== --posix overrides --characters-as-bytes
$ vesk -b --posix 'BEGIN { }'
--- stderr
vesk: warning: `--posix' overrides `--characters-as-bytes'
--- status 0

=== -W posix is --posix
$ vesk -W posix -c 'BEGIN { }'
--- stderr
vesk: warning: `--posix' overrides `--traditional'
--- status 0

=== TIDYMEM releases the variables at exit
$ vesk 'BEGIN { x = 1; a[1] = 2; print "ok" }'
--- env TIDYMEM=1
--- stdout
ok
--- status 0

=== no program text at all under lint
$ vesk --lint 'function f() { }'
--- stderr re
.*vesk: (cmd\. line:\d+: )?warning: no program text at all!\n
--- status 0

# ---- ARGV, ARGC, ENVIRON, PROCINFO
=== ARGC and ARGV
$ vesk 'BEGIN { print ARGC, ARGV[0], ARGV[1], ARGV[2] }' a b
--- stdout
3 vesk a b
--- status 0

=== ARGV[0] is the name after the last slash
$ "$(command -v vesk)" 'BEGIN { print ARGV[0] }'
--- stdout
vesk
--- status 0

=== -- ends the options
$ vesk -- 'BEGIN { print ARGC, ARGV[1] }' -x
--- stdout
2 -x
--- status 0

=== -M is accepted and says once that numbers stay double precision
$ vesk -M --bignum 'BEGIN { print 2^53 + 1 }'
--- stdout
9007199254740992
--- stderr
vesk: warning: -M/--bignum: arbitrary-precision arithmetic is not available; numbers stay double precision
--- status 0

=== ENVIRON defaults for the search paths
$ vesk 'BEGIN { print ENVIRON["AWKPATH"]; print ENVIRON["AWKLIBPATH"] }'
--- stdout
.:/usr/local/share/awk
/usr/local/lib/vesk
--- status 0

=== ENVIRON holds the environment
$ vesk 'BEGIN { print ENVIRON["VESK_T"], ENVIRON["AWKPATH"] }'
--- env VESK_T=hello AWKPATH=/x
--- stdout
hello /x
--- status 0

=== ENVIRON values are strnums
$ vesk 'BEGIN { print (ENVIRON["VESK_N"] == 10) }'
--- env VESK_N=10.0
--- stdout
1
--- status 0

=== PROCINFO fixed entries
$ vesk 'BEGIN { print PROCINFO["version"], PROCINFO["api_major"] "." PROCINFO["api_minor"], PROCINFO["FS"]; print PROCINFO["strftime"] }'
--- stdout
4.1.0 1.0 FS
%a %b %e %H:%M:%S %Z %Y
--- status 0

=== PROCINFO ids
$ test "$(vesk 'BEGIN { print PROCINFO["uid"], PROCINFO["gid"], PROCINFO["euid"], PROCINFO["egid"] }')" = "$(id -ru) $(id -rg) $(id -u) $(id -g)" && echo same
--- stdout
same
--- status 0

=== PROCINFO pid is the process id
$ vesk 'BEGIN { print (PROCINFO["pid"] > 0), (PROCINFO["ppid"] > 0), (PROCINFO["pgrpid"] > 0) }'
--- stdout
1 1 1
--- status 0

=== PROCINFO is an ordinary array in traditional mode
$ vesk -c 'BEGIN { n = 0; for (k in PROCINFO) n++; print n }'
--- stdout
0
--- status 0

=== stdin closed: reads fail
$ vesk 'BEGIN { print (getline line) }' <&-
--- stdout
-1
--- status 0

# ---- operands
=== an operand assignment sets FS before the next file
$ vesk '{ print $2 }' FS=: f
--- file f
a:b
--- stdout
b
--- status 0

=== an operand with an illegal name is a file
$ vesk '{ print }' 1x=5
--- file 1x=5
q
--- stdout
q
--- status 0

=== an operand with an illegal name under lint
$ vesk --lint '{ print }' 1x=5
--- file 1x=5
q
--- stdout
q
--- stderr
vesk: warning: `1x' is not a variable name, looking for file `1x=5'
--- status 0

# ---- program files
=== -f with an empty file runs
$ vesk -f prog.awk
--- file prog.awk
--- status 0

=== -f then an input file
$ vesk -f p.awk x
--- file p.awk
{ print FILENAME ": " $0 }
--- file x
line
--- stdout
x: line
--- status 0

=== -f - reads the program from stdin
$ vesk -f - x
--- file x
a
--- stdin
{ print "<" $0 ">" }
--- stdout
<a>
--- status 0

=== -f with an empty name takes the next element
$ vesk -f '' prog.awk
--- file prog.awk
BEGIN { print "ok" }
--- stdout
ok
--- status 0

=== -f with leading blanks in an attached name
$ vesk '-f  prog.awk'
--- file prog.awk
BEGIN { print "ok" }
--- stdout
ok
--- status 0

=== -E: operands after the file are not options or assignments
$ vesk -E prog.awk x=1 -v
--- file prog.awk
{ print FILENAME, $0 }
--- file x=1
hi
--- file -v
there
--- stdout
x=1 hi
-v there
--- status 0

=== -f finds prog as prog.awk along AWKPATH
$ vesk -f prog
--- env AWKPATH=lib
--- file lib/prog.awk
BEGIN { print "found" }
--- stdout
found
--- status 0

=== -f along AWKPATH in order, empty entries skipped
$ vesk -f prog
--- env AWKPATH=:one::two:
--- file one/prog
BEGIN { print "one" }
--- file two/prog
BEGIN { print "two" }
--- stdout
one
--- status 0

=== -f prefers the current directory
$ vesk -f prog
--- env AWKPATH=lib
--- file prog
BEGIN { print "here" }
--- file lib/prog
BEGIN { print "lib" }
--- stdout
here
--- status 0

=== -f tries the name before name.awk along the whole path
$ vesk -f prog
--- env AWKPATH=a:b
--- file a/prog.awk
BEGIN { print "a" }
--- file b/prog
BEGIN { print "b" }
--- stdout
b
--- status 0

=== -f in traditional mode does not add .awk
$ vesk -c -f prog
--- env AWKPATH=lib
--- file lib/prog.awk
BEGIN { print "found" }
--- stderr
vesk: fatal: can't open source file `prog' for reading (No such file or directory)
--- status 2

=== -f with a missing file
$ vesk -f nope
--- stderr
vesk: fatal: can't open source file `nope' for reading (No such file or directory)
--- status 2

=== -f with a slash is not searched
$ vesk -f sub/prog
--- env AWKPATH=lib
--- file lib/sub/prog
BEGIN { print "lib" }
--- stderr
vesk: fatal: can't open source file `sub/prog' for reading (No such file or directory)
--- status 2

=== -i then -f of the same file
$ vesk -i x -f x
--- file x
BEGIN { }
--- stderr
vesk: fatal: can't include `x' and use it as a program file
--- status 2

=== -f then -i of the same file
$ vesk -f x -i x
--- file x
BEGIN { }
--- stderr
vesk: fatal: can't include `x' and use it as a program file
--- status 2

=== -i found as name.awk, then -f of that file
$ vesk -i x -f x.awk
--- file x.awk
BEGIN { }
--- stderr
vesk: fatal: can't include `x.awk' and use it as a program file
--- status 2

=== -i is not a program source
$ vesk -i lib.awk 'BEGIN { f() }'
--- file lib.awk
function f() { print "f" }
--- stdout
f
--- status 0

=== the same program file twice is read twice
$ vesk -f p -f p
--- file p
BEGIN { print "p" }
--- stdout
p
p
--- status 0

=== -e texts are concatenated
$ vesk -e 'BEGIN { printf "a" }' -e 'BEGIN { print "b" }'
--- stdout
ab
--- status 0

=== a missing library
$ vesk -l nosuch 'BEGIN { }'
--- stderr
vesk: fatal: can't open shared library `nosuch' for reading (No such file or directory)
--- status 2

=== a syntax error ends with status 1
$ vesk 'BEGIN {'
--- stderr re
.+
--- status 1

=== -o without an argument writes awkprof.out
$ vesk -o 'BEGIN { }' && test -f awkprof.out && echo made
--- stdout
made
--- status 0

# ---- includes
=== -i twice reads the file once
$ vesk -i lib.awk -i lib.awk 'BEGIN { f() }'
--- file lib.awk
function f() { print "f" }
--- stdout
f
--- status 0

=== @include finds name.awk along AWKPATH
$ vesk -f main.awk
--- env AWKPATH=inc
--- file main.awk
@include "lib"
BEGIN { f() }
--- file inc/lib.awk
function f() { print "from inc" }
--- stdout
from inc
--- status 0

=== @include of the same file twice is silent without lint
$ vesk -f main.awk
--- file main.awk
@include "lib.awk"
@include "lib.awk"
BEGIN { f() }
--- file lib.awk
function f() { print "f" }
--- stdout
f
--- status 0

=== @include of the same file twice under lint
$ vesk --lint -f main.awk
--- file main.awk
@include "lib.awk"
@include "lib.awk"
BEGIN { f() }
--- file lib.awk
function f() { print "f" }
--- stdout
f
--- stderr re
.*already included source file `lib\.awk'\n.*
--- status 0

=== @include of a program file is refused
$ vesk -f x.awk -e '@include "x.awk"'
--- file x.awk
BEGIN { }
--- stderr re
.*fatal: can't include `x\.awk' and use it as a program file\n
--- status 2

# ---- signals and odd command lines
=== SIGFPE is a fatal error
$ vesk 'BEGIN { system("kill -FPE " PROCINFO["pid"]); print "not reached" }'
--- stderr
vesk: cmd. line:1: fatal: floating point exception
--- status 2

=== SIGSEGV reports an internal error and aborts
$ vesk 'BEGIN { system("kill -SEGV " PROCINFO["pid"]); print "not reached" }'
--- stderr re
vesk: cmd\. line:1: fatal error: internal error\n.*
--- status 134

=== -- alone leaves no program text
$ vesk --
--- stderr re
Usage: vesk \[POSIX or TOV style options\] -f progfile \[--\] file \.\.\.\n.*
--- status 1

=== --gen-pot ends after the template
$ vesk --gen-pot 'BEGIN { print _"hello"; print "not run" > "/dev/stderr" }'
--- stdout re
.*msgid "hello"\nmsgstr ""\n.*
--- status 0

=== -d writes awkvars.out after the run
$ vesk -d 'BEGIN { x = "a"; y = 1 }' && grep -E '^(x|y):' awkvars.out
--- stdout
x: "a"
y: 1
--- status 0

=== -d with a file name
$ vesk -dvars.txt 'BEGIN { z = 2 }' && grep '^z:' vars.txt
--- stdout
z: 2
--- status 0

# ---- which names are special variables
=== a special variable cannot be a parameter
$ vesk 'function f(NR) { } BEGIN { print "not run" }'
--- stderr
vesk: cmd. line:1: error: function `f': can't use special variable `NR' as a function parameter
--- status 1

=== an extension variable is special outside traditional mode
$ vesk 'function f(ERRNO) { } BEGIN { print "not run" }'
--- stderr
vesk: cmd. line:1: error: function `f': can't use special variable `ERRNO' as a function parameter
--- status 1

=== extension variables are ordinary names in traditional mode
$ vesk -c 'function f(PROCINFO, ERRNO, NF0) { } BEGIN { print "ok" }'
--- stdout
ok
--- status 0

=== in POSIX mode NR is still special
$ vesk --posix 'function f(NR) { } BEGIN { print "not run" }'
--- stderr
vesk: cmd. line:1: error: function `f': can't use special variable `NR' as a function parameter
--- status 1
