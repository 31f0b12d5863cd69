# printf and sprintf: the formatting engine's flags, widths, precisions,
# argument forms and fatal errors.

=== flags, widths and precisions
$ vesk 'BEGIN { printf "%5.2f|%-5d|%05d|%+d|% d\n", 3.14159, 42, 42, 42, 42 }'
--- stdout
 3.14|42   |00042|+42| 42
=== zero padding goes after the sign
$ vesk 'BEGIN { printf "[%+05d][%05d][%-05d][%.3d][%10.4d][%08.3f][%#08x][%-#8x]\n", 42, -42, 42, 7, 42, 3.14159, 255, 255 }'
--- stdout
[+0042][-0042][42   ][007][      0042][0003.142][0x0000ff][0xff    ]
=== integer bases and two's complement of negatives
$ vesk 'BEGIN { printf "%x %X %o %#x %#o %u\n", 255, 255, 8, 255, 8, -1; printf "%x\n", -1 }'
--- stdout
ff FF 10 0xff 010 18446744073709551615
ffffffffffffffff
=== integers beyond 2^53 print every digit of the double
$ vesk 'BEGIN { printf "%d %d %i\n", 2^53 + 1, 1e30, -1e20 }'
--- stdout
9007199254740992 1000000000000000019884624838656 -100000000000000000000
=== decimal field texts convert as the C library does, short ones without it
$ vesk '{ printf "%s|%.17g|%d|%s|%s\n", $1, $1, $1, ($1 == $1 + 0), -$1 }' input
--- file input
0
-0
+3
1.5
-7.25
.5
5.
0.1
0.3
9007199254740993
123456789.123456789
12345678901234567890
0.0000000000000000000001
0.00000000000000000000001
1e5
00012.500
1.5x
--- stdout
0|0|0|1|0
-0|-0|0|1|0
+3|3|3|1|-3
1.5|1.5|1|1|-1.5
-7.25|-7.25|-7|1|7.25
.5|0.5|0|1|-0.5
5.|5|5|1|-5
0.1|0.10000000000000001|0|1|-0.1
0.3|0.29999999999999999|0|1|-0.3
9007199254740993|9007199254740992|9007199254740992|1|-9007199254740992
123456789.123456789|123456789.12345679|123456789|1|-1.23457e+08
12345678901234567890|1.2345678901234567e+19|12345678901234567168|1|-12345678901234567168
0.0000000000000000000001|1e-22|0|1|-1e-22
0.00000000000000000000001|9.9999999999999996e-24|0|1|-1e-23
1e5|100000|100000|1|-100000
00012.500|12.5|12|1|-12.5
1.5x|1.5|1|0|-1.5
=== fields given to printf and sprintf, then the record changes
$ printf 'a 010 c\nd 2.5 f\n' | vesk '{ s = sprintf("%s:%d:%s", $1, $2, $3); t = $2; printf "%s %x %s|", $2, $2, $1; $0 = "x y"; print s, t, sprintf("%s", $1), ($2 == "y") } END { $2 = 3.14159; printf "%s ", $2; CONVFMT = "%.2f"; printf "%s %s\n", $2, sprintf("%s", $2) }'
--- stdout
010 a a|a:10:c 010 x 1
2.5 2 d|d:2:f 2.5 x 1
3.14159 3.14 3.14
=== out-of-range values fall back to %g
$ vesk 'BEGIN { printf "%x|%u|%d|%5d|\n", 1e30, -1e30, -log(0), log(0) }'
--- stdout
1e+30|-1e+30|inf| -inf|
=== out of range under lint
$ vesk --lint 'BEGIN { printf "%x\n", 1e30 }'
--- stdout
1e+30
--- stderr
vesk: cmd. line:1: warning: [s]printf: value 1e+30 is out of range for `%x' format
=== truncation, negative zero and precision zero
$ vesk 'BEGIN { printf "[%d][%d][%.0d][%#.0o][%.0x][%+.0d]\n", -0.5, -3.9, 0, 0, 0, 0 }'
--- stdout
[0][-3][][0][][]
=== %c of numbers and strings
$ vesk 'BEGIN { printf "%c%c|%3c|%-3c|\n", 65, "ABC", "x", 66 }'
--- stdout
AA|  x|B  |
=== %c of 256 and of the empty string give a NUL byte
$ vesk 'BEGIN { printf "%c|%c|", 256, "" }' | tr '\000' Z
--- stdout noeol
Z|Z|
=== %c too big under lint
$ vesk --lint 'BEGIN { printf "%c", 321 }' | tr '\000' Z
--- stdout noeol
A
--- stderr
vesk: cmd. line:1: warning: [s]printf: value 321 is too big for %c format
=== %c in UTF-8 is a wide character
$ vesk 'BEGIN { printf "%c|%c|%c|\n", 233, "\303\251a", 8364 }'
--- env LC_ALL=C.UTF-8
--- stdout
é|é|€|
=== %s with precision and width
$ vesk 'BEGIN { printf "%.2s|%-4s|%4s|%s|%.0s|\n", "abcdef", "ab", "ab", 3.25, "x" }'
--- stdout
ab|ab  |  ab|3.25||
=== %s counts characters in UTF-8
$ vesk 'BEGIN { printf "%.1s|%3s|%-3s|\n", "éa", "é", "éb"; printf "%.2s|%-4s|%.3s|%5.2s|\n", "aéb", "abé", "ab\303\251cd", "xyé" }'
--- env LC_ALL=C.UTF-8
--- stdout
é|  é|éb |
aé|abé |abé|   xy|
=== star widths and precisions
$ vesk 'BEGIN { printf "%*d|%.*d|%-*d|%*.*f|\n", -5, 7, -1, 7, 3, 1, 6, 2, 3.14159 }'
--- stdout
7    |7|1  |  3.14|
=== positional arguments
$ vesk 'BEGIN { printf "%2$s %1$s\n", "a", "b"; printf "%1$*2$d|%2$s\n", 5, 4 }'
--- stdout
b a
   5|4
=== mixing positional and sequential arguments is fatal
$ vesk 'BEGIN { printf "%1$s %s", "a", "b" }'
--- stderr
vesk: cmd. line:1: fatal: must use `count$' on all formats or none
--- status 2
=== positional count of zero and beyond the arguments
$ vesk 'BEGIN { printf "%0$s", "a" }'; vesk 'BEGIN { printf "%3$s", "a" }'
--- stderr
vesk: cmd. line:1: fatal: arg count with `$' must be > 0
vesk: cmd. line:1: fatal: arg count 3 greater than total number of supplied arguments
--- status 2
=== $ after the period
$ vesk 'BEGIN { printf "%.2$s", "a" }'
--- stderr
vesk: cmd. line:1: fatal: `$' not permitted after period in format
--- status 2
=== percent, unknown letters and unfinished conversions stay literal
$ vesk 'BEGIN { printf "%5%|%z|%5.2.3d|abc%" }'
--- stdout noeol
%|%z|%5.2.3d|abc%
=== percent with a width under lint
$ vesk --lint 'BEGIN { printf "%5%\n" }'
--- stdout
%
--- stderr
vesk: cmd. line:1: warning: field width is ignored for `%' specifier
=== size letters are ignored, and fatal in POSIX mode
$ vesk 'BEGIN { printf "%ld %hd %Lf\n", 5, 6, 1.5 }'; vesk --posix 'BEGIN { printf "%ld\n", 5 }'
--- stdout
5 6 1.500000
--- stderr
vesk: cmd. line:1: fatal: `l' is not permitted in POSIX awk formats
--- status 2
=== float conversions
$ vesk 'BEGIN { printf "%i|%.2e|%G|%F|%g|%E\n", 3.9, 12345, 1e-10, 2.5, 100000000, 1 }'
--- stdout
3|1.23e+04|1E-10|2.500000|1e+08|1.000000E+00
=== the grouping flag has no effect in the C locale
$ vesk "BEGIN { printf \"%'d|%'.2f\n\", 1234567, 1234.5 }"
--- stdout
1234567|1234.50
=== not enough arguments points at the conversion that ran out
$ vesk 'BEGIN{printf "%d %d", 1}'
--- stderr
vesk: cmd. line:1: fatal: not enough arguments to satisfy format string
	`%d %d'
	    ^ ran out for this one
--- status 2
=== a star that runs out
$ vesk 'BEGIN{printf "ab%*d"}'
--- stderr
vesk: cmd. line:1: fatal: not enough arguments to satisfy format string
	`ab%*d'
	   ^ ran out for this one
--- status 2
=== width digits too large for the C library are fatal
$ vesk 'BEGIN { printf "%99999999999d", 1 }'
--- stderr
vesk: cmd. line:1: fatal: field width or precision in format is too large
--- status 2
=== sprintf returns the text
$ vesk 'BEGIN { x = sprintf("%d|%s|%5.1f|%c", "12abc", 3.25, 2.75, 66); print x; print length(sprintf("%10s", "")) }'
--- stdout
12|3.25|  2.8|B
10
=== too many arguments under lint
$ vesk --lint 'BEGIN { printf "%s\n", "a", "b" }'
--- stdout
a
--- stderr
vesk: cmd. line:1: warning: too many arguments supplied for format string
=== printf to a file redirection
$ vesk 'BEGIN { printf "%s-%d\n", "x", 3 > "out"; close("out"); getline l < "out"; print l }'
--- stdout
x-3
=== printf and sprintf without arguments
$ vesk 'BEGIN { printf }'; vesk 'BEGIN { x = sprintf() }'
--- stderr
vesk: cmd. line:1: fatal: printf: no arguments
vesk: cmd. line:1: fatal: sprintf: no arguments
--- status 2
=== printf without arguments in traditional mode only opens its redirection
$ vesk --traditional 'BEGIN { printf > "f" }' && ls f && wc -c < f
--- stdout
f
0
=== a number format that asks for a string does not recurse
$ vesk 'BEGIN { CONVFMT = "%s"; x = 0.5; print (x ""); OFMT = "%s"; print 0.25; printf "%s\n", 0.75 }'
--- stdout
0.5
0.25
0.75
=== printf to standard error
$ vesk 'BEGIN { printf("%s-%s\n", "a", "b") > "/dev/stderr" }'
--- stderr
a-b
=== %c of input text that looks numeric is a character code
$ vesk '{ printf "%c|%c|%d|%s\n", $1, $2, $3, $1 }'
--- stdin
65 B7 12.9
--- stdout
A|B|12|65
=== integer and fixed-point conversions at their limits
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	printf "%d|%d|%d|%i|%5d|%-5d|%05d\n", 2^53, -2^63, 2^64, 1e20, 42, -42, -42
	printf "%.2f|%.2f|%.1f|%.0f|%.0f|%.0f\n", 0.125, 0.375, 0.25, 0.5, 1.5, 2.5
	printf "%08.3f|%-8.1f|%+.0f|%#.0f|% .4f|%.2f|%7.3F|\n", -1.5, -2.25, 2.5, 3, 0.25, -0.001, 2
	printf "%.4f|%.4f|%.3f\n", 922337203685477.5, 1e15, 123456.0005
}
--- stdout
9007199254740992|-9223372036854775808|18446744073709551616|100000000000000000000|   42|-42  |-0042
0.12|0.38|0.2|0|2|2
-001.500|-2.2    |+2|3.| 0.2500|-0.00|  2.000|
922337203685477.5000|1000000000000000.0000|123456.000
=== a format in a variable that changes between calls
$ vesk 'BEGIN { f = "%d-%s"; for (i = 1; i <= 2; i++) print sprintf(f, i, "x"); f = "%s-%d"; print sprintf(f, "y", 7); f = "%5d|"; print sprintf(f, 3) sprintf(f, 4); f = "%-4d|"; print sprintf(f, 3) sprintf(f, 4) }'
--- stdout
1-x
2-x
y-7
    3|    4|
3   |4   |
=== formats built at run time, used in turn
$ vesk 'BEGIN { for (r = 0; r < 2; r++) for (i = 1; i <= 3; i++) printf("%" i "d|%%|\n", i) }'
--- stdout
1|%|
 2|%|
  3|%|
1|%|
 2|%|
  3|%|
=== a format whose conversions format numbers through CONVFMT and OFMT
$ vesk 'BEGIN { CONVFMT = "%.2f"; for (i = 0; i < 3; i++) print sprintf("%s|%d|%s", 3.14159 + i, i, "a" (0.5 + i)), 1 / 3 }'
--- stdout
3.14|0|a0.50 0.333333
4.14|1|a1.50 0.333333
5.14|2|a2.50 0.333333
=== a format used before runs out of arguments
$ vesk 'BEGIN { f = "%d %d"; print sprintf(f, 1, 2); printf f, 1 }'
--- stdout
1 2
--- stderr
vesk: cmd. line:1: fatal: not enough arguments to satisfy format string
	`%d %d'
	    ^ ran out for this one
--- status 2
=== lint turned on after a format was used
$ vesk 'BEGIN { for (i = 0; i < 2; i++) s = sprintf("%s", "a", "b"); LINT = 1; s = sprintf("%s", "a", "b"); print s }'
--- stdout
a
--- stderr
vesk: cmd. line:1: warning: too many arguments supplied for format string
=== integer conversions of a format used again, at their edges
$ vesk '{ v = $1 == "inf" ? -log(0) : $1; printf "%d|%5d|%-5d|%05d|%+d|% d|%x|%-6X|%06o|%u|%+05d|%-+5d|\n", v, v, v, v, v, v, v, v, v, v, v, v }' input
--- file input
0
-0.5
42
-42
-3.9
255
123456789012
1e19
-1e19
-9223372036854775808
inf
--- stdout
0|    0|0    |00000|+0| 0|0|0     |000000|0|+0000|+0   |
0|    0|0    |00000|+0| 0|0|0     |000000|0|+0000|+0   |
42|   42|42   |00042|+42| 42|2a|2A    |000052|42|+0042|+42  |
-42|  -42|-42  |-0042|-42|-42|ffffffffffffffd6|FFFFFFFFFFFFFFD6|1777777777777777777726|18446744073709551574|-0042|-42  |
-3|   -3|-3   |-0003|-3|-3|fffffffffffffffd|FFFFFFFFFFFFFFFD|1777777777777777777775|18446744073709551613|-0003|-3   |
255|  255|255  |00255|+255| 255|ff|FF    |000377|255|+0255|+255 |
123456789012|123456789012|123456789012|123456789012|+123456789012| 123456789012|1cbe991a14|1CBE991A14|1627646215024|123456789012|+123456789012|+123456789012|
10000000000000000000|10000000000000000000|10000000000000000000|10000000000000000000|+10000000000000000000| 10000000000000000000|8ac7230489e80000|8AC7230489E80000|1053071060221172000000|10000000000000000000|+10000000000000000000|+10000000000000000000|
-10000000000000000000|-10000000000000000000|-10000000000000000000|-10000000000000000000|-10000000000000000000|-10000000000000000000|-1e+19|-1e+19|-1e+19|-1e+19|-10000000000000000000|-10000000000000000000|
-9223372036854775808|-9223372036854775808|-9223372036854775808|-9223372036854775808|-9223372036854775808|-9223372036854775808|8000000000000000|8000000000000000|1000000000000000000000|9223372036854775808|-9223372036854775808|-9223372036854775808|
inf|  inf|inf  |  inf|+inf| inf|inf|inf   |   inf|inf| +inf|+inf |
=== %s of fields in a format used again counts characters in UTF-8
$ vesk '{ printf "%s|%3s|%-3s|%.2s|%5.1s|%-4.3s|\n", $1, $1, $1, $1, $1, $1 }' input
--- env LC_ALL=C.UTF-8
--- file input
ab
é
abcdé

xy é
--- stdout
ab| ab|ab |ab|    a|ab  |
é|  é|é  |é|    é|é   |
abcdé|abcdé|abcdé|ab|    a|abc |
|   |   ||     |    |
xy| xy|xy |xy|    x|xy  |
=== %s of fields in a format used again counts bytes in the C locale
$ vesk '{ printf "%3s|%-4s|%.3s|\n", $1, $1, $1 }' input
--- file input
ab
é
abcdé

xy é
--- stdout
 ab|ab  |ab|
 é|é  |é|
abcdé|abcdé|abc|
   |    ||
 xy|xy  |xy|
=== sprintf stored over a variable's own value, a shared one and a local
$ vesk -f prog.awk input
--- file prog.awk
function f(x,   loc) { loc = sprintf("%s%s", x, x); loc = sprintf("%s|%d", loc, length(loc)); return loc }
{
	s = sprintf("%s:%d", $1, NR); t = s; s = sprintf("%s:%d", $1, NR + 10); print s, t, length(s)
	s = sprintf("%s", s "é"); print s, length(s), f($1)
}
--- file input
ab
é
cd
--- env LC_ALL=C.UTF-8
--- stdout
ab:11 ab:1 5
ab:11é 6 abab|4
é:12 é:2 4
é:12é 5 éé|2
cd:13 cd:3 5
cd:13é 6 cdcd|4
=== field texts taken as numbers by a format used again
$ vesk -F, '{ printf "%d|%x|%.2f|%6.1f|\n", $1, $1, $1, $1 }' input; vesk --non-decimal-data '{ printf "%d|%x|%.2f|\n", $1, $1, $1 }' input2
--- file input
0
+3
-0
007
1.5
.5
5.
-7.25
9007199254740993
0.125
12abc
1e5
010
 12
3 
--- file input2
12
010
0x1A
--- stdout
0|0|0.00|   0.0|
3|3|3.00|   3.0|
0|0|-0.00|  -0.0|
7|7|7.00|   7.0|
1|1|1.50|   1.5|
0|0|0.50|   0.5|
5|5|5.00|   5.0|
-7|fffffffffffffff9|-7.25|  -7.2|
9007199254740992|20000000000000|9007199254740992.00|9007199254740992.0|
0|0|0.12|   0.1|
12|c|12.00|  12.0|
100000|186a0|100000.00|100000.0|
10|a|10.00|  10.0|
12|c|12.00|  12.0|
3|3|3.00|   3.0|
12|c|12.00|
8|8|8.00|
26|1a|26.00|
=== many printf texts to a file, short ones and ones longer than a frame
$ vesk 'BEGIN { for (i = 1; i <= 3000; i++) printf "%d:%s|", i, (i % 1000 == 0 ? sprintf("%300s", "x") : "y") > "out"; close("out"); getline l < "out"; print length(l), substr(l, 1, 12), substr(l, length(l) - 5) }'
--- stdout
20790 1:y|2:y|3:y|     x|
=== fixed conversions of decimal field texts, at the edge of the digits a double holds
$ vesk '{ printf "%+08.2f|%-8.3f|%08.1f|%.2f|\n", $1, $1, $1, $1 }' input
--- file input
0
-1.5
2
0.05
99999999999999.9
9999999999999.9
123456789012.5
-00.50
--- stdout
+0000.00|0.000   |000000.0|0.00|
-0001.50|-1.500  |-00001.5|-1.50|
+0002.00|2.000   |000002.0|2.00|
+0000.05|0.050   |000000.1|0.05|
+99999999999999.91|99999999999999.906|99999999999999.9|99999999999999.91|
+9999999999999.90|9999999999999.900|9999999999999.9|9999999999999.90|
+123456789012.50|123456789012.500|123456789012.5|123456789012.50|
-0000.50|-0.500  |-00000.5|-0.50|
=== fixed and integer conversions of field texts with the locale's point
$ vesk --posix '{ printf "%.2f|%d|%5.1f|\n", $1, $1, $1 / 3 }' input; vesk -N '{ printf "%.2f|%x|\n", $1, $1 }' input
--- file input
0
1.5
7
--- stdout
0.00|0|  0.0|
1.50|1|  0.5|
7.00|7|  2.3|
0.00|0|
1.50|1|
7.00|7|
