# The lexical scanner and the program sources: strings, escapes, regexp
# constants, numbers, newlines, @include, -e/-f mixes and the scanner's
# own diagnostics.

# ---------------------------------------------------------------- strings

=== string escapes are decoded
$ vesk 'BEGIN { print "a\tb\\c\"d" "\101\x42" }'
--- stdout
a	b\c"dAB
=== a backslash-newline inside a string joins the lines
$ vesk -f prog.awk
--- file prog.awk
BEGIN { print "ab\
cd"; print NR "x" }
--- stdout
abcd
0x
=== an unknown escape is taken as the plain character, with one warning
$ vesk 'BEGIN { print "a\qb"; print "\q" }'
--- stdout
aqb
q
--- stderr
vesk: cmd. line:1: warning: escape sequence `\q' treated as plain `q'
=== unterminated string
$ vesk 'BEGIN { print "abc }'
--- stderr
vesk: cmd. line:1: BEGIN { print "abc }
vesk: cmd. line:1:               ^ unterminated string
vesk: cmd. line:1: BEGIN { print "abc }
vesk: cmd. line:1:               ^ syntax error
--- status 1
=== a string cannot span a newline
$ vesk -f prog.awk
--- file prog.awk
BEGIN { x = "ab
cd" }
--- stderr
vesk: prog.awk:1: BEGIN { x = "ab
vesk: prog.awk:1:             ^ unterminated string
vesk: prog.awk:1: BEGIN { x = "ab
vesk: prog.awk:1:             ^ syntax error
--- status 1
=== underscore before a string makes it translatable, after $ it is a name
$ vesk 'BEGIN { _ = 2; $0 = "a b"; print _"x"; print $_"y" }'
--- stdout
x
by
=== regexp constants: escaped slash, slash in brackets, leading bracket
$ vesk 'BEGIN { if ("a/b" ~ /a\/b/) print 1; if ("/" ~ /[/]/) print 2; if ("]" ~ /[]]/) print 3; if ("x" ~ /[^]a]/) print 4 }'
--- stdout
1
2
3
4
=== a regexp of a single "=" after a slash-equal token
$ vesk '/=/'
--- stdin
a=b
ab
--- stdout
a=b
=== slash-equal as an assignment operator
$ vesk 'BEGIN { x = 6; x /= 2; print x }'
--- stdout
3
=== a backslash-newline inside a regexp is dropped
$ vesk -f prog.awk
--- file prog.awk
BEGIN { if ("abcd" ~ /ab\
cd/) print "joined" }
--- stdout
joined
=== a NUL byte in a regexp constant is a literal character
$ printf 'BEGIN { s = "a\\0b"; print ("abc" ~ /b\0/), ("abc" ~ /\0/), (s ~ /a\0b/), (s ~ /^a\0/), gsub(/\0/, "-", s), s }\n' > prog.awk; vesk -f prog.awk
--- stdout
0 0 1 1 1 a-b
=== UTF-8: ASCII bytes, wide characters and invalid bytes in strings, regexps and comments
$ printf 'BEGIN { s = "\303\251\t\303\274"; print length(s), s ~ /\303\274$/, index(s, "\303\274"); t = "a\377b\303"; print length(t), t ~ /^a.b/ } # \303\237\n' > prog.awk; vesk -f prog.awk; vesk 'BEGIN { print length("aé"), "é" ~ /^.$/ } # é'
--- env LC_ALL=C.UTF-8
--- stdout
3 1 3
4 1
2 1
=== unterminated regexp on the command line
$ vesk 'BEGIN { x = /abc'
--- stderr
vesk: cmd. line:1: BEGIN { x = /abc
vesk: cmd. line:1:              ^ unterminated regexp
vesk: cmd. line:1: BEGIN { x = /abc
vesk: cmd. line:1:                 ^ unexpected newline or end of string
--- status 1
=== unterminated regexp ending in a backslash at the end of a file
$ vesk -f prog.awk
--- file prog.awk noeol
BEGIN { x = /ab\
--- stderr
vesk: prog.awk:1: BEGIN { x = /ab\
vesk: prog.awk:1:              ^ unterminated regexp ends with `\' at end of file
vesk: prog.awk:1: BEGIN { x = /ab\
vesk: prog.awk:1:              ^ syntax error
--- status 1
=== tawk regexp modifiers draw a lint warning every time
$ vesk --lint 'BEGIN { i = 1; s = 2; x = "ab" ~ /a/i; y = "ab" ~ /b/s }'
--- stderr
vesk: cmd. line:1: warning: tawk regex modifier `/.../i' doesn't work in vesk
vesk: cmd. line:1: warning: tawk regex modifier `/.../s' doesn't work in vesk
=== numeric constants
$ vesk 'BEGIN { print 1e3, .5, 0x1F, 011, 018, 12x, 1.5e-1, 0X1fe2 }'
--- stdout
1000 0.5 31 9 18 12 0.15 8162
=== octal and hexadecimal constants under lint
$ vesk --lint 'BEGIN { print 011 + 0x1F; print 018 }'
--- stdout
40
18
--- stderr
vesk: cmd. line:1: warning: numeric constant `011' treated as octal
vesk: cmd. line:1: warning: numeric constant `0x1F' treated as hexadecimal
vesk: cmd. line:1: warning: numeric constant `018' treated as octal
=== traditional mode has only decimal constants
$ vesk --traditional 'BEGIN { x1F = "A"; print 0x1F; print 011 }'
--- stdout
0A
11
=== an exponent needs a digit after it
$ vesk 'BEGIN { e = "E"; x = 3; print 1e x; print 1e+x; print 1e5 }'
--- stdout
1E3
13
100000
=== ** and **= outside POSIX mode, with lint
$ vesk --lint 'BEGIN { x = 2 ** 3; x **= 2; y = 2 ** 2; print x, y }'
--- stdout
64 4
--- stderr
vesk: cmd. line:1: warning: POSIX does not allow operator `**'
vesk: cmd. line:1: warning: POSIX does not allow operator `**='
=== ** is two tokens in POSIX mode
$ vesk --posix 'BEGIN { print 2 ** 3 }'
--- stderr
vesk: cmd. line:1: BEGIN { print 2 ** 3 }
vesk: cmd. line:1:                  ^ syntax error
--- status 1
=== old awk operators are warned about once
$ vesk --lint-old 'BEGIN { x = 2 ^ 3; y = 3 ^ 2; x ^= 2; print x, y }'
--- stdout
64 9
--- stderr
vesk: cmd. line:1: warning: operator `^' is not supported in old awk
vesk: cmd. line:1: warning: operator `^=' is not supported in old awk
=== extension words are linted once per word
$ vesk --lint 'BEGIN { a = systime(); b = systime(); c = systime() }'
--- stderr
vesk: cmd. line:1: warning: `systime' is a vesk extension
=== goto is considered harmful, once
$ vesk --lint 'BEGIN { goto = 1; GoTo = 2 }'
--- stderr
vesk: cmd. line:1: warning: `goto' considered harmful!

=== include, load and eval are ordinary names without "@"
$ vesk 'BEGIN { include = 1; load = 2; eval = 3; print include + load + eval }'
--- stdout
6
=== extension keywords are names in traditional mode
$ vesk --traditional 'BEGIN { switch = 3; mktime = 4; BEGINFILE = 5; print switch + mktime + BEGINFILE }'
--- stdout
12
=== func is a name in POSIX mode
$ vesk --posix 'BEGIN { func = 1; print func }'
--- stdout
1
=== > is a redirection only inside print outside parentheses
$ vesk 'BEGIN { print 1 > "out"; close("out"); getline l < "out"; print l; print (2 > 1) }'
--- stdout
1
1
=== invalid character
$ vesk 'BEGIN { x = 1 ` }'
--- stderr
vesk: cmd. line:1: BEGIN { x = 1 ` }
vesk: cmd. line:1:               ^ invalid char '`' in expression
vesk: cmd. line:1: BEGIN { x = 1 ` }
vesk: cmd. line:1:               ^ syntax error
--- status 1
=== backslash not last on a line
$ vesk 'BEGIN { x = 1 \ }'
--- stderr
vesk: cmd. line:1: BEGIN { x = 1 \ }
vesk: cmd. line:1:               ^ backslash not last character on line
vesk: cmd. line:1: BEGIN { x = 1 \ }
vesk: cmd. line:1:               ^ syntax error
--- status 1
=== backslash-newline continues a statement, also with a carriage return
$ printf 'BEGIN { x = 1 + \\\n2; y = 3 + \\\r\n4; print x, y }\n' > p.awk; vesk -f p.awk
--- stdout
3 7
=== newlines after && || ? : and comments are skipped
$ vesk -f prog.awk
--- file prog.awk
BEGIN { if (1 &&   # first
            1 ||
            0) print "ok"
        x = 1 ?
            "yes" :
            "no"
        print x }
--- stdout
ok
yes
=== a comment at the end of command-line text without a newline
$ vesk --lint 'BEGIN { print 1 } # note'
--- stdout
1
=== a program file without a final newline draws a lint warning
$ vesk --lint -f prog.awk
--- file prog.awk noeol
BEGIN { print 1 }
--- stdout
1
--- stderr
vesk: prog.awk:1: warning: source file does not end in newline
=== a comment on the last line without a final newline
$ vesk --lint -f prog.awk
--- file prog.awk noeol
BEGIN { print 2 } # end
--- stdout
2
--- stderr
vesk: prog.awk:1: warning: source file does not end in newline
=== -e and -f texts are concatenated in order
$ vesk -e 'BEGIN { printf "a" }' -f prog.awk -e 'END { print "c" }'
--- file prog.awk
BEGIN { print "b" }
--- stdin
--- stdout
ab
c
=== the same program file twice is parsed twice
$ vesk -f prog.awk -f prog.awk
--- file prog.awk
BEGIN { n++; print n }
--- stdout
1
2
=== -f - reads the program from standard input, named "-"
$ vesk -f -
--- stdin
BEGIN { x = = 1 }
--- stderr
vesk: -:1: BEGIN { x = = 1 }
vesk: -:1:             ^ syntax error
--- status 1
=== a long program line is read whole through a small buffer
$ python3 -c 'print("BEGIN { s = \"" + "x" * 5000 + "\"; print length(s) }")' > long.awk; vesk -f long.awk
--- env AWKBUFSIZE=128
--- stdout
5000
=== the line-at-a-time reader
$ vesk -f prog.awk
--- env AWKREADFUNC=1
--- file prog.awk
BEGIN { x = 1
  y = 2 }
END { print x + y }
--- stdin
--- stdout
3
=== the line-at-a-time reader cannot follow an include
$ vesk -f main.awk
--- env AWKREADFUNC=1
--- file main.awk
@include "lib.awk"
BEGIN { print "main" }
--- file lib.awk
BEGIN { print "lib" }
--- stderr re
vesk: .*fatal: debugging read/close screwed up!\n
--- status 2
=== @include chains, with the includer resumed after its include
$ vesk -f main.awk
--- file main.awk
BEGIN { print "main 1" }
@include "lib"
BEGIN { print "main 2" }
--- file lib.awk
@include "sub.awk"
function twice(x) { return 2 * x }
--- file sub.awk
BEGIN { print "sub", twice(21) }
--- stdout
main 1
sub 42
main 2
=== a file included twice is read once; lint names the repeat
$ vesk --lint -f main.awk
--- file main.awk
@include "lib.awk"
BEGIN { print "main" }
@include "lib.awk"
--- file lib.awk
BEGIN { print "lib" }
--- stdout
lib
main
--- stderr
vesk: main.awk:1: warning: `include' is a vesk extension
vesk: main.awk:3: warning: already included source file `lib.awk'
=== sandbox mode refuses @include in program text, before the file is read
$ vesk --sandbox -f main.awk
--- file main.awk
BEGIN { print "main" }
@include "secret"
--- file secret
the secret } line
--- stderr
vesk: main.awk:2: fatal: @include is not allowed in sandbox mode
--- status 2
=== sandbox mode still reads the -i, -f and -e files the command line names
$ vesk --sandbox -i lib.awk -f main.awk -e 'BEGIN { print "e" }'
--- file lib.awk
BEGIN { print "lib" }
--- file main.awk
BEGIN { print "main" }
--- stdout
lib
main
e
=== a missing include ends the parse
$ vesk -e '@include "nope"' -e 'BEGIN { print 1 }'
--- stderr
vesk: cmd. line:1: error: can't open source file `nope' for reading (No such file or directory)
--- status 1
=== an empty include name is ignored, with lint
$ vesk --lint -e '@include ""' -e 'BEGIN { print 1 }'
--- stdout
1
--- stderr
vesk: cmd. line:1: warning: `include' is a vesk extension
vesk: cmd. line:1: warning: empty filename after @include
=== @include is a syntax error in traditional mode
$ vesk --traditional '@include "x"'
--- stderr
vesk: cmd. line:1: @include "x"
vesk: cmd. line:1:  ^ syntax error
--- status 1
=== a file both included and used as a program file
$ vesk -i lib.awk -f lib.awk
--- file lib.awk
BEGIN { print 1 }
--- stderr
vesk: fatal: can't include `lib.awk' and use it as a program file
--- status 2
=== a program file also included by @include
$ vesk -f lib.awk -f main.awk
--- file lib.awk
BEGIN { print 1 }
--- file main.awk
@include "lib.awk"
--- stderr
vesk: main.awk:1: fatal: can't include `lib.awk' and use it as a program file
--- status 2
=== a syntax error in an included file names the includer
$ vesk -f main.awk
--- file main.awk
BEGIN { x = 1 }
# two
@include "bad.awk"
--- file bad.awk
BEGIN { y = = 2 }
--- stderr
vesk: In file included from main.awk:3:
vesk: bad.awk:1: BEGIN { y = = 2 }
vesk: bad.awk:1:             ^ syntax error
--- status 1
=== an empty program file, under lint, once per run
$ vesk --lint -f empty.awk -f empty2.awk -e 'BEGIN { }'
--- file empty.awk
--- file empty2.awk
--- stderr
vesk: warning: source file `empty.awk' is empty
=== empty program text on the command line, under lint
$ vesk --lint ''
--- stderr
vesk: cmd. line:1: warning: empty program text on command line
vesk: warning: no program text at all!
=== translatable strings go to the message template
$ vesk --gen-pot -f prog.awk
--- file prog.awk
BEGIN { print _"hello" }
BEGIN { print _"tab\there" }
--- stdout
#: prog.awk:1
msgid "hello"
msgstr ""

#: prog.awk:2
msgid "tab\there"
msgstr ""

=== a missing @load library ends the parse
$ vesk '@load "nosuchlib"'
--- stderr
vesk: cmd. line:1: error: can't open shared library `nosuchlib' for reading (No such file or directory)
--- status 1
=== -i of the same file twice includes it once
$ vesk --lint -i lib.awk -i lib.awk 'BEGIN { print "main" }'
--- file lib.awk
BEGIN { print "lib" }
--- stdout
lib
main
--- stderr
vesk: warning: already included source file `lib.awk'
=== a two-level include chain before a diagnostic
$ vesk -f main.awk
--- file main.awk
BEGIN { a = 1 }
@include "mid.awk"
--- file mid.awk


@include "deep.awk"
--- file deep.awk
BEGIN { q = = 1 }
--- stderr
vesk: In file included from mid.awk:3,
vesk:                  from main.awk:2:
vesk: deep.awk:1: BEGIN { q = = 1 }
vesk: deep.awk:1:             ^ syntax error
--- status 1
