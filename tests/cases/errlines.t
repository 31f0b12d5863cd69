# Syntax errors name the line they show: the number on both lines of the
# report is that of the source line printed above the caret, also when the
# offending token is a newline, the end of the text, or a token that a
# continued line or an included file has scanned past.

=== an error at the end of a line names that line, not the next
$ vesk -f b3.awk
--- file b3.awk
BEGIN {
x = 1 +
}
--- stderr
vesk: b3.awk:2: x = 1 +
vesk: b3.awk:2:        ^ unexpected newline or end of string
--- status 1

=== an error at the end of the last line, which has its newline
$ vesk -f p.awk
--- file p.awk
BEGIN {
x = 1 +
--- stderr
vesk: p.awk:2: x = 1 +
vesk: p.awk:2:        ^ unexpected newline or end of string
--- status 1

=== an error at the end of a file that lacks its last newline
$ vesk -f p.awk
--- file p.awk noeol
BEGIN {
x = 1 +
--- stderr
vesk: p.awk:2: x = 1 +
vesk: p.awk:2:       ^ syntax error
--- status 1

=== a comment after the error is the line's end
$ vesk -f p.awk
--- file p.awk
BEGIN {
x = 1 + # more to come
}
--- stderr
vesk: p.awk:2: x = 1 + # more to come
vesk: p.awk:2:         ^ syntax error
--- status 1

=== an error at the end of the second part of a continued line
$ vesk -f p.awk
--- file p.awk
BEGIN {
x = (1 \
 +
}
--- stderr
vesk: p.awk:3:  +
vesk: p.awk:3:   ^ unexpected newline or end of string
--- status 1

=== an error after a continued line is on its second part
$ vesk -f p.awk
--- file p.awk
BEGIN {
x = 1 \
 + * 2
}
--- stderr
vesk: p.awk:3:  + * 2
vesk: p.awk:3:    ^ syntax error
--- status 1

=== a string continued onto the next line is reported where it starts
$ vesk -f p.awk
--- file p.awk
BEGIN { x = 1 }
function "ab\
cd"() { }
--- stderr
vesk: p.awk:2: function "ab\
vesk: p.awk:2:          ^ syntax error
vesk: p.awk:3: cd"() { }
vesk: p.awk:3:       ^ syntax error
--- status 1

=== an error after a continued string is on the string's last line
$ vesk -f p.awk
--- file p.awk
BEGIN {
x = "ab\
cd" +
}
--- stderr
vesk: p.awk:3: cd" +
vesk: p.awk:3:      ^ unexpected newline or end of string
--- status 1

=== an unterminated regexp continued onto the next line
$ vesk -f p.awk
--- file p.awk
BEGIN {
if ($0 ~ /ab\
cd
) x = 1
}
--- stderr
vesk: p.awk:2: if ($0 ~ /ab\
vesk: p.awk:2:           ^ unterminated regexp
vesk: p.awk:3: cd
vesk: p.awk:3:   ^ unexpected newline or end of string
--- status 1

=== a continuation at the very end names the empty line it joins
$ vesk -f p.awk
--- file p.awk
BEGIN { x = 1 + \
--- stderr
vesk: p.awk:2: 
vesk: p.awk:2: ^ syntax error
--- status 1

=== an error at the end of a line of an included file
$ vesk -f main.awk
--- file main.awk
@include "inc.awk"
BEGIN { }
--- file inc.awk
function f() {
 y = 2 *
}
--- stderr
vesk: In file included from main.awk:1:
vesk: inc.awk:2:  y = 2 *
vesk: inc.awk:2:         ^ unexpected newline or end of string
--- status 1

=== an error at the end of an included file that lacks its last newline
$ vesk -f main.awk
--- file main.awk
@include "inc.awk"
BEGIN { }
--- file inc.awk noeol
function f() {
 y = 2 *
--- stderr
vesk: In file included from main.awk:1:
vesk: inc.awk:2:  y = 2 *
vesk: inc.awk:2:        ^ syntax error
--- status 1

=== an error in the includer after the included file
$ vesk -f main.awk
--- file main.awk
@include "inc.awk"
+
--- file inc.awk
function f() {
 y = 2
}
--- stderr
vesk: main.awk:2: +
vesk: main.awk:2:  ^ unexpected newline or end of string
--- status 1

=== an error at the end of a line of program text
$ vesk "$(printf 'BEGIN {\nx = 1 +\n}')"
--- stderr
vesk: cmd. line:2: x = 1 +
vesk: cmd. line:2:        ^ unexpected newline or end of string
--- status 1

=== an error at the end of an -e text
$ vesk -e 'BEGIN { x = 1 +' -e '}'
--- stderr
vesk: cmd. line:1: BEGIN { x = 1 +
vesk: cmd. line:1:                ^ unexpected newline or end of string
--- status 1

=== an error at the end of the second line of an -e text
$ vesk -e "$(printf 'BEGIN {\ny = 2')" -e 'x = 1 +' -e '}'
--- stderr
vesk: cmd. line:2: y = 2
vesk: cmd. line:2:      ^ unexpected newline or end of string
--- status 1

=== an -f file after an -e text counts its own lines
$ vesk -e 'BEGIN { }' -f p.awk
--- file p.awk
BEGIN {
x = 1 +
}
--- stderr
vesk: p.awk:2: x = 1 +
vesk: p.awk:2:        ^ unexpected newline or end of string
--- status 1

=== a line longer than the read buffer, kept across the refill
$ AWKBUFSIZE=128 vesk -f p.awk
--- file p.awk
BEGIN {
  x = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
  y = bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb +
}
--- stderr
vesk: p.awk:3:   y = bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb +
vesk: p.awk:3:                                                                                                                                                                         ^ unexpected newline or end of string
--- status 1

=== a line read one at a time
$ AWKREADFUNC=1 vesk -f p.awk
--- file p.awk
BEGIN {
x = 1 +
}
--- stderr
vesk: p.awk:2: x = 1 +
vesk: p.awk:2:        ^ unexpected newline or end of string
--- status 1
