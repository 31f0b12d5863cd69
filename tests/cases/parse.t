# The grammar: syntax errors with their caret line, the context rules of the
# language, the include chain, the message template, parse-time lint, and
# the groupings of the precedence levels.

=== a syntax error shows the source line and a caret under the token
$ vesk 'BEGIN { x = = 1 }'
--- stderr
vesk: cmd. line:1: BEGIN { x = = 1 }
vesk: cmd. line:1:             ^ syntax error
--- status 1
=== two syntax errors on one line are both reported, recovery after ";"
$ vesk 'BEGIN { x = = 1; y = = 2 }'
--- stderr
vesk: cmd. line:1: BEGIN { x = = 1; y = = 2 }
vesk: cmd. line:1:             ^ syntax error
vesk: cmd. line:1: BEGIN { x = = 1; y = = 2 }
vesk: cmd. line:1:                      ^ syntax error
--- status 1
=== a tab before the token is kept in the caret line
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	x = = 1
}
--- stderr
vesk: prog.awk:2: 	x = = 1
vesk: prog.awk:2: 	    ^ syntax error
--- status 1
=== an error at a newline token says so
$ vesk "$(printf '{ x = 1 +\n}')"
--- stderr
vesk: cmd. line:1: { x = 1 +
vesk: cmd. line:1:          ^ unexpected newline or end of string
--- status 1
=== return outside a function
$ vesk 'BEGIN { return 1 }'
--- stderr
vesk: cmd. line:1: BEGIN { return 1 }
vesk: cmd. line:1:         ^ `return' used outside function context
--- status 1
=== next in BEGIN and nextfile in END
$ vesk "$(printf 'BEGIN { next }\nEND { nextfile }')"
--- stderr
vesk: cmd. line:1: error: `next' used in BEGIN action
vesk: cmd. line:2: error: `nextfile' used in END action
--- status 1
=== getline forms in BEGINFILE and ENDFILE
$ vesk "$(printf 'BEGINFILE { getline line }\nENDFILE { getline < "x" }\nBEGINFILE { getline line < "x" }')"
--- stderr
vesk: cmd. line:1: error: `getline var' invalid inside `BEGINFILE' rule
vesk: cmd. line:2: error: `getline' invalid inside `ENDFILE' rule
--- status 1
=== next inside a function is left to run time
$ vesk 'function f(a) { next } BEGIN { print "ok" }'
--- stdout
ok
=== duplicate case values, a number and a string of the same text
$ vesk 'BEGIN { switch (x) { case 1: break; case "1": break } }'
--- stderr
vesk: cmd. line:1: error: duplicate case values in switch body: 1
--- status 1
=== two default labels
$ vesk 'BEGIN { switch (x) { default: break; default: break } }'
--- stderr
vesk: cmd. line:1: error: duplicate `default' detected in switch body
--- status 1
=== duplicate parameters, function name and special variable as parameters
$ vesk "$(printf 'function f(a, b, a) { }\nfunction g(g) { }\nfunction h(NR) { }')"
--- stderr
vesk: cmd. line:1: error: function `f': parameter #3, `a', duplicates parameter #1
vesk: cmd. line:2: error: function `g': can't use function name as parameter name
vesk: cmd. line:3: error: function `h': can't use special variable `NR' as a function parameter
--- status 1
=== a function defined twice stops the parse
$ vesk "$(printf 'function f() { }\nfunction f() { }\nBEGIN { x = = 1 }')"
--- stderr
vesk: cmd. line:2: error: function name `f' previously defined
--- status 1
=== a function named like a global variable
$ vesk "$(printf 'BEGIN { v = 1 }\nfunction v() { }')"
--- stderr
vesk: cmd. line:2: error: function name `v' previously defined
--- status 1
=== a built-in name cannot be a function name
$ vesk 'function substr(s) { }'
--- stderr
vesk: cmd. line:1: function substr(s) { }
vesk: cmd. line:1:          ^ `substr' is a built-in function, it cannot be redefined
--- status 1
=== a function name called with a space before the parenthesis
$ vesk 'function f(x) { return x } BEGIN { f (1) }'
--- stderr
vesk: cmd. line:1: error: function `f' called with space between name and `(',
or used as a variable or an array
--- status 1
=== BEGIN without an action part
$ vesk -f prog.awk
--- file prog.awk
BEGIN
--- stderr
vesk: prog.awk:1: BEGIN blocks must have an action part
--- status 1
=== ENDFILE without an action part
$ vesk 'ENDFILE'
--- stderr
vesk: cmd. line:1: ENDFILE blocks must have an action part
--- status 1
=== an empty rule without an action part
$ vesk ';'
--- stderr
vesk: cmd. line:1: each rule must have a pattern or an action part
--- status 1
=== break and continue outside their constructs
$ vesk 'BEGIN { break; continue; switch (x) { case 1: continue } }'
--- stderr
vesk: cmd. line:1: error: `break' is not allowed outside a loop or switch
vesk: cmd. line:1: error: `continue' is not allowed outside a loop
vesk: cmd. line:1: error: `continue' is not allowed outside a loop
--- status 1
=== a stray break after a do loop
$ vesk "$(printf 'BEGIN { do x++; while (x < 3)\nbreak }')"
--- stderr
vesk: cmd. line:2: error: `break' is not allowed outside a loop or switch
--- status 1
=== break and continue are checked before a loop that follows them
$ vesk 'BEGIN { continue; do x; while (0) } { break; while (0) x } END { continue; for (;;) x } function f() { while (0) x; break; for (;;) x }'
--- stderr
vesk: cmd. line:1: error: `continue' is not allowed outside a loop
vesk: cmd. line:1: error: `break' is not allowed outside a loop or switch
vesk: cmd. line:1: error: `continue' is not allowed outside a loop
vesk: cmd. line:1: error: `break' is not allowed outside a loop or switch
--- status 1
=== continue in a switch inside a loop continues the loop, break leaves the switch
$ vesk 'BEGIN { for (i = 1; i <= 3; i++) { switch (i) { case 2: continue; default: break }; print i } }'
--- stdout
1
3
=== a wrong number of arguments for a built-in
$ vesk 'BEGIN { print substr("x") }'
--- stderr
vesk: cmd. line:1: BEGIN { print substr("x") }
vesk: cmd. line:1:                         ^ 1 is invalid as number of arguments for substr
--- status 1
=== a syntax error in a nested include names every includer
$ vesk -f main.awk
--- file main.awk
@include "a.awk"
--- file a.awk
BEGIN { a = 1 }
@include "b.awk"
--- file b.awk
BEGIN { b = = 1 }
--- stderr
vesk: In file included from a.awk:2,
vesk:                  from main.awk:1:
vesk: b.awk:1: BEGIN { b = = 1 }
vesk: b.awk:1:             ^ syntax error
--- status 1
=== a context error in an included file names the includer
$ vesk -f main.awk
--- file main.awk
BEGIN { x = 1 }

@include "inc.awk"
--- file inc.awk
BEGIN { next }
--- stderr
vesk: In file included from main.awk:3:
vesk: inc.awk:1: error: `next' used in BEGIN action
--- status 1
=== the message template of translatable strings and dcgettext literals
$ vesk --gen-pot -f ./prog.awk
--- file prog.awk
BEGIN { print _"hello" }

BEGIN { print dcgettext("plain"); print _"a \"q\"" }
--- stdout
#: prog.awk:1
msgid "hello"
msgstr ""

#: prog.awk:3
msgid "plain"
msgstr ""

#: prog.awk:3
msgid "a \"q\""
msgstr ""

=== the message template of command-line text has no positions
$ vesk --gen-pot 'BEGIN { print _"hi"; print dcngettext("one", "many", 2) }'
--- stdout
msgid "hi"
msgstr ""

msgid "one"
msgid_plural "many"
msgstr[0] ""
msgstr[1] ""

=== an underscore inside dcgettext is reported under --gen-pot
$ vesk --gen-pot 'BEGIN { print dcgettext(_"x") }'
--- stdout
msgid "x"
msgstr ""

--- stderr
vesk: cmd. line:1: warning: use of dcgettext(_"...") is incorrect: remove leading underscore
=== a statement that has no effect, under lint
$ vesk --lint 'BEGIN { 1 + 2 }'
--- stderr
vesk: cmd. line:1: warning: statement may have no effect
=== a plain print in END, under lint, once
$ vesk --lint 'END { print; print }'
--- stdin
a
--- stdout
a
a
--- stderr
vesk: cmd. line:1: warning: plain `print' in BEGIN or END rule should probably be `print ""'
=== length without parentheses and regexp lint, once each
$ vesk --lint 'END { x = length; y = length; z = //; w = /*a*/ }'
--- stdin
abc
--- stderr
vesk: cmd. line:1: warning: call of `length' without parentheses is not portable
vesk: cmd. line:1: warning: regexp constant `//' looks like a C++ comment, but is not
vesk: cmd. line:1: warning: regular expression on right of assignment
vesk: cmd. line:1: warning: regexp constant `/*a*/' looks like a C comment, but is not
vesk: cmd. line:1: warning: regular expression on right of assignment
=== a regexp constant as a function argument
$ vesk 'function f(a) { return a } BEGIN { print f(/x/) }' < /dev/null
--- stdout
0
--- stderr
vesk: cmd. line:1: warning: regexp constant for parameter #1 yields boolean value
=== a regexp constant on the left of a match
$ vesk 'BEGIN { print /a/ ~ "0" }' < /dev/null
--- stdout
1
--- stderr
vesk: cmd. line:1: warning: regular expression on left of `~' or `!~' operator
=== parse-time lint: an octal constant, goto once, a statement without effect
$ vesk --lint 'BEGIN { x = 011; goto = 1; GOTO = 2; 1 + 2 }'
--- stderr
vesk: cmd. line:1: warning: numeric constant `011' treated as octal
vesk: cmd. line:1: warning: `goto' considered harmful!

vesk: cmd. line:1: warning: statement may have no effect
=== a two-way pipe into a two-way getline
$ vesk 'BEGIN { print "x" |& "cmd" |& getline }'
--- stderr
vesk: cmd. line:1: BEGIN { print "x" |& "cmd" |& getline }
vesk: cmd. line:1:                                       ^ multistage two-way pipelines don't work
--- status 1
=== a special variable cannot be called indirectly
$ vesk 'BEGIN { @NR(1) }'
--- stderr
vesk: cmd. line:1: BEGIN { @NR(1) }
vesk: cmd. line:1:              ^ can not use special variable `NR' for indirect function call
--- status 1
=== indirect calls are an error in POSIX mode
$ vesk --posix 'BEGIN { @f(1) }'
--- stderr
vesk: cmd. line:1: BEGIN { @f(1) }
vesk: cmd. line:1:             ^ indirect function calls are a vesk extension
--- status 1
=== SYMTAB cannot be deleted
$ vesk 'BEGIN { delete SYMTAB }'
--- stderr
vesk: cmd. line:1: fatal: `delete' is not allowed with SYMTAB
--- status 2
=== print 1 " " -1 concatenates 1 and (" " - 1)
$ vesk 'BEGIN { print 1 " " -1 }'
--- stdout
1-1
=== !x ~ "0" is (!x) ~ "0"
$ vesk 'BEGIN { print !x ~ "0"; print !(x ~ "0") }'
--- stdout
0
1
=== unary minus, exponentiation and not
$ vesk 'BEGIN { print -2 ^ 2, 2 ^ 3 ^ 2, ! 0 + 1, 1 - -1 }'
--- stdout
-4 512 2 2
=== the target of a print redirection is a concatenation
$ vesk 'BEGIN { print "x" > "a" "b"; close("ab"); getline line < "ab"; print line }'
--- stdout
x
=== getline < "a" "b" concatenates "b" to getline's result
$ vesk 'BEGIN { x = getline line < "a" "b"; print x; print line }'
--- file a
first
--- stdout
1b
first
=== a print list in parentheses
$ vesk 'BEGIN { print (1, 2) > "f"; close("f"); getline l < "f"; print l; print (1)(2) }'
--- stdout
1 2
12
=== a parenthesised list followed by a term is a syntax error
$ vesk 'BEGIN { print (1, 2) 3 }'
--- stderr
vesk: cmd. line:1: BEGIN { print (1, 2) 3 }
vesk: cmd. line:1:                      ^ syntax error
--- status 1
=== a second comparison at the same level is a syntax error
$ vesk 'BEGIN { print (1 < 2 < 3) }'
--- stderr
vesk: cmd. line:1: BEGIN { print (1 < 2 < 3) }
vesk: cmd. line:1:                      ^ syntax error
--- status 1
=== a blank between subscripts is a syntax error
$ vesk 'BEGIN { a[1] [2] = 3 }'
--- stderr
vesk: cmd. line:1: BEGIN { a[1] [2] = 3 }
vesk: cmd. line:1:              ^ syntax error
--- status 1
=== membership of a parenthesised list and of one subscript
$ vesk 'BEGIN { a[1, 2] = 1; b[3]; print ((1, 2) in a), (3 in b), (4 in b) }'
--- stdout
1 1 0
=== the delete loop clears the array
$ vesk 'BEGIN { a[1]; a[2]; for (k in a) delete a[k]; print length(a) }'
--- stdout
0
=== a program of only BEGIN rules reads no input
$ vesk 'BEGIN { print "b" }'
--- stdin
never read
--- stdout
b
=== an empty END makes the program read all its input
$ vesk 'BEGIN { print "b" } END { print NR }'
--- stdin
one
two
--- stdout
b
2
=== an expression pattern without action prints matching records
$ vesk 'NR == 2'
--- stdin
one
two
three
--- stdout
two
=== deep nesting is memory exhausted, not a crash
$ vesk "BEGIN { x = $(printf '%10000s' '' | tr ' ' '(')1 }"
--- stderr re
vesk: cmd\. line:1: BEGIN \{ x = \(+1 \}\nvesk: cmd\. line:1:  +\^ memory exhausted\n
--- status 1
