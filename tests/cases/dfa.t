# The DFA pre-filter: every case runs once with it and once without it
# (VESK_NO_DFA), and both runs must give the same output.
--- each-env - VESK_NO_DFA=1

=== patterns over records
$ vesk -f prog.awk input
--- file prog.awk
{
	r = ($0 ~ /th[aeiou]+n/) ($0 ~ /^a/) ($0 ~ /c$/) ($0 ~ /[RD].*ION[0-2]/)
	r = r ($0 ~ /\<c/) ($0 ~ /o\./) ($0 ~ /(ab)+c/) ($0 ~ /\w+_\w/)
	r = r ($0 ~ /^$/) ($0 ~ /x|y/) ($0 ~ /b{2}/) ($0 ~ /a.b/)
	print r
}
--- file input
then the cat
thin ice
Thorn
a	b

xION1 R
RION2
abcabc
foo.bar
word_1 x
--- stdout
100010000000
100000000000
000000000000
010000000001
000000001000
000000000100
000100000000
011000100000
000001000000
000000010100
=== pattern rules count matches
$ vesk '/th[aeiou]+n/ { n++ } !/e/ { m++ } END { print n, m }' input
--- file input
then the cat
thin ice
Thorn
a	b

xION1 R
RION2
abcabc
foo.bar
word_1 x
--- stdout
2 8
=== table column test
$ vesk -F'\t' '$3 ~ /[RD].*ION[0-2]/ { n++; print NR } END { print n + 0 }' input
--- file input
a	b	RxION1
c	d	ION1
		DION3
x	y	zDzION0z
--- stdout
1
4
2
=== IGNORECASE folds the DFA as the full matcher
$ vesk 'BEGIN { IGNORECASE = 1 } { print ($0 ~ /th[aeiou]+n/), ($0 ~ /^T/), ($0 ~ /[a-c]+Z/) }'
--- stdin
THEN
Thorn
xyBcAz
--- stdout
1 1 0
0 1 0
0 0 1
=== dynamic regexp recompiled many times still matches
$ vesk 'BEGIN { n = split("a b c d e f g h i j k l m", w, " "); for (i = 1; i <= n; i++) { re = w[i] "+x"; print ("zz" w[i] w[i] "x" ~ re), ("zzx" ~ re), ("x" w[i] ~ re) } }'
--- stdout
1 0 0
1 0 0
1 0 0
1 0 0
1 0 0
1 0 0
1 0 0
1 0 0
1 0 0
1 0 0
1 0 0
1 0 0
1 0 0
=== a NUL byte is not a line end
$ vesk 'BEGIN { s = "a\0b"; print (s ~ /^b/), (s ~ /b$/), (s ~ /a.b/), (s ~ /a$/) }'
--- stdout
0 1 1 0
=== anchors match only at the ends of a text with newlines
$ vesk 'BEGIN { s = "a\nb"; print (s ~ /^b/), (s ~ /a$/), (s ~ /\`b/), (s ~ /a\x24/), (s ~ /a.b/), (s ~ /b\'"'"'/) }'
--- stdout
0 0 0 0 1 1
=== a backslash and digit in a regexp is an octal escape, not a back reference
$ vesk 'BEGIN { print ("abab" ~ /(ab)\1/), ("ab\001" ~ /(ab)\1/), ("ab\001" ~ "(ab)\\1") }'
--- stdout
0 1 1
=== intervals beyond the DFA's budget
$ vesk 'BEGIN { print ("xx" ~ /x{1,3000}/), ("y" ~ /x{1,3000}/), ("aaab" ~ /((a{1,20}){1,20}){1,20}b/) }'
--- stdout
1 0 1
=== UTF-8 subjects and patterns
$ vesk '{ print ($0 ~ /caf./), ($0 ~ /[é]/), ($0 ~ /^.$/), ($0 ~ /\yx/), ($0 ~ /[^a]x/) }'
--- stdin
café
é
éx
caf x
--- env LC_ALL=C.UTF-8
--- stdout
1 1 0 0 0
0 1 1 0 0
0 1 0 0 1
1 0 0 1 1
=== UTF-8: a byte that forms no character is matched as one character
$ printf 'a\377b\n\303\251\n\251\303\251\n' | vesk '{ r = ($0 ~ /[\377]/) ($0 ~ /\377/) ($0 ~ /a.b/) ($0 ~ /^...$/) ($0 ~ /^a[^x]b$/) ($0 ~ /ÿ/) ($0 ~ /[ÿ]/); r = r ($0 ~ /\251/) ($0 ~ /[\251]/) ($0 ~ /^\303/) ($0 ~ /^.$/) ($0 ~ /^..$/); print r, match($0, /.$/), RSTART, RLENGTH; IGNORECASE = 1; print ($0 ~ /A.B/), ($0 ~ /[\377]/), ($0 ~ /\251$/); IGNORECASE = 0 }'
--- env LC_ALL=C.UTF-8
--- stdout
111110000000 3 3 1
1 1 0
000000000010 1 1 1
0 0 0
000000011001 2 2 1
0 0 0
=== IGNORECASE in UTF-8
$ vesk 'BEGIN { IGNORECASE = 1; print ("CAFÉ" ~ /café/), ("ABC" ~ /abc/), ("abc" ~ /[B]/) }'
--- env LC_ALL=C.UTF-8
--- stdout
1 1 1
=== many automaton states over a long text
$ vesk 'BEGIN { x = 1; for (i = 0; i < 300; i++) { t = ""; for (j = 0; j < 100; j++) { x = (x * 75 + 74) % 65537; t = t (x % 2 ? "a" : "b") } s = s t } re = "a[ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab]c"; print (s ~ re), (s "aabababababab" "c" ~ re), (s "xc" ~ re) }'
--- stdout
0 1 0
=== an interval above 32767 is literal text
$ vesk 'BEGIN { print ("x" ~ /a{32768}/), ("a{32768}" ~ /a{32768}/), match("xa{32768}", /a{32768}/), ("a{1,99999}" ~ "a{1,99999}"), ("aa" ~ /a{40000,}/) }'
--- stdout
0 1 2 1 0
=== an interval above 32767 is literal text in POSIX mode and with --re-interval
$ vesk --posix 'BEGIN { print match("xa{32768}", /a{32768}/), ("aaa" ~ /^a{3}$/) }'; vesk --traditional -r 'BEGIN { print match("xa{32768}", /a{32768}/) }'
--- stdout
2 1
2
=== repeated repetitions of nullable items compile at once
$ timeout 10 vesk 'BEGIN { print match("xaa", /xa*++++++++++++++++++++++++/), RLENGTH, match("ab", /(^)*{30}b/), match("ba", /b(a*)+{25}$/), match("aaa", /a?{20}+*?/), RLENGTH, match("aab", /a+++++++++++++++++++++++++b/) }'
--- stdout
1 3 2 1 1 3 1
=== a long counted repetition compiles at once
$ timeout 30 vesk 'BEGIN { s = sprintf("%10001s", ""); gsub(/ /, "a", s); print match("x" s, /a{10000}/), (s ~ /^(ab){4000}$/), match(s "b", /a{9999}b/) }'
--- stdout
2 0 3
=== a long counted repetition over a long text: states of many positions are built in linear time
$ timeout 60 vesk 'BEGIN { s = sprintf("%1500s", ""); gsub(/ /, "a", s); print (substr(s, 2) ~ /a{1500}/), (s ~ /a{1500}/), (s "b" ~ /a{1499}[bc]/) }'
--- stdout
0 1 1
=== regex built-ins without a match answer at once
$ timeout 20 vesk -f prog.awk
--- each-env -
--- file prog.awk
BEGIN {
	s = sprintf("%100000s", ""); gsub(/ /, "a", s)
	print match(s, /(a*)*b/), RSTART, RLENGTH, match(s, /(.*)*b/)
	t = s; print sub(/(a*)*b/, "x", t), gsub(/(a*)*b/, "x", t), t == s, length(gensub(/(a*)*b/, "x", "g", s))
	print split(s, parts, /(a*)*b/), match(s "b", /a(a*)*b$/), RLENGTH
}
--- stdout
0 0 -1 0
0 0 1 100000
1 1 100001
=== regex built-ins: the DFA's no-match answer keeps anchors, newlines and words
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	s = "ab\ncd"
	print match(s, /^cd/), match(s, /b$/), match(s, /\<cd/), match(s, /b\ncd$/), match(s, /x|c/)
	print gsub(/^a|d$/, "#", s), s
	print split("one two", w, /\<t/), w[1] "," w[2], match("a.b", /\./), match("aXb", /\Bx/)
}
--- stdout
0 0 4 2 4
2 #b
c#
2 one ,wo 2 0
=== patterns anchored at the record's end
$ vesk -f prog.awk input
--- file prog.awk
{
	r = ($0 ~ /x$/) ($0 ~ /.$/) ($0 ~ /[0-9]$/) ($0 ~ /(ab|c)$/) ($0 ~ /a$|^b/)
	r = r ($0 ~ /x+$/) ($0 ~ /\<x$/) ($0 ~ /é$/) ($0 ~ /^.$/) ($0 ~ /[^a]$/)
	print r
}
--- file input
x
ax
a9
9a
abab
b
cab

xx x
aé
é
a x9
--- stdout
1100011011
1100010001
0110000001
0100100000
0101000001
0100100011
0101000001
0000000000
1100011001
0100000101
0100000111
0110000001
--- each-env LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_NO_DFA=1
=== end anchors with newlines inside the record and at its end
$ vesk 'BEGIN { RS = ";" } { printf "%d%d%d%d|", ($0 ~ /x$/), ($0 ~ /.$/), ($0 ~ /[0-9]$/), ($0 ~ /^y/) } END { print "" }' input
--- file input
ax
y;x
;y9;
;5
--- stdout
0100|0100|0111|0100|0100|
=== positions of ASCII patterns in ASCII and other texts of a multibyte locale
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	s = "ab12 cd345 ef6"
	print match(s, /[0-9]+/), RSTART, RLENGTH
	print match(s, /([a-z]+)([0-9]+)/, m), m[1], m[2], m[0]
	t = s; print gsub(/[0-9]+/, "<&>", t), t
	t = s; print sub(/ ([a-z]+)/, "[&]", t), t
	print gensub(/([a-z]+)([0-9]+)/, "\\2\\1", "g", s)
	print match("é ab12", /[0-9]+/), RSTART, RLENGTH
	print match("xab ab", /\<ab/), RSTART, RLENGTH
	t = "abc"; print gsub(/x*/, "-", t), t
	match(s, /([a-z]+)([0-9]+)/); print match(s, /([a-z]+)([0-9]+)/, m), m[1], m[2]
	print match(s, /c([a-z]+)([0-9]+)/, m), m[1], m[2]
	t = "é1é22"; print gsub(/[0-9]+/, "#", t), t
	print match("aé", /a./), RSTART, RLENGTH
}
--- stdout
3 3 2
1 ab 12 ab12
3 ab<12> cd<345> ef<6>
1 ab12[ cd]345 ef6
12ab 345cd 6ef
5 5 2
5 5 2
4 -a-b-c-
1 ab 12
6 d 345
2 é#é#
1 1 2
--- each-env LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_NO_DFA=1
=== braces in bracket expressions and counted repetitions, ASCII and other texts
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	t = "{\"a\":[1,{\"b\":\"x{2}\"}]}"; print gsub(/"([^"\\]|\\.)*"|-?[0-9]+|[][{}:,]/, "<&>", t), t
	t = "x{2}"; print gsub(/[{}]/, "<&>", t), t
	t = "aa{2}aaa"; print gsub(/a{2}/, "X", t), t
	t = "x{y}z"; print gsub(/[[:alpha:]{]+/, "<&>", t), t
	print match("ab{}c", /[]{]+/), RSTART, RLENGTH
	t = "é{é}"; print gsub(/[{}]/, "<&>", t), t
}
--- stdout
13 <{><"a"><:><[><1><,><{><"b"><:><"x{2}"><}><]><}>
2 x<{>2<}>
2 X{2}Xa
2 <x{y>}<z>
3 3 1
2 é<{>é<}>
--- each-env LC_ALL=C LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_FULL_MATCHER=1
=== end-anchored patterns of bounded length over long records
$ vesk -f prog.awk input
--- file prog.awk
BEGIN { RS = ";" }
{ printf "%d%d%d%d%d\n", ($0 ~ /[0-9]$/), ($0 ~ /(ab|xyz)$/), ($0 ~ /é.$/), ($0 ~ /^a.*z$/), ($0 ~ /b.$/) }
--- file input
aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1;9aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaxyz;éééééééééééééééééééab;ab
xyz;zzzzzzzzzzzzzzzzzzzzéx;azzzzzzzzzzzzzzzzzbz;
--- stdout
10000
01000
01000
01010
00100
00011
00000
--- each-env - LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_NO_DFA=1
=== @text end sequence records
d|1 1 1|0 -1
d2|3 3 1|0 -1
d2|3 3 1|0 -1
=== @text end sequence rest
b|0 0 -1|0 -1
dan2|2 2 1|1 2
d2|2 2 1|0 -1
d2b|2 2 1|0 -1
d|1 1 1|0 -1
1 1 2 1 0 1 1
=== pattern rules of a few items before the end anchor, "." among them
$ printf 'a;ab\n;x\ny;a\303\251;a\303;;a1;b\n;\nb;9' | vesk -f prog.awk
--- file prog.awk
BEGIN { RS = ";" }
/.$/ { printf "d" }
/a.$/ { printf "a" }
/.[0-9]$/ { printf "n" }
/..$/ { printf "2" }
!/[^b]$/ { printf "b" }
{ printf "|%d %d %d|%d %d\n", match($0, /.$/), RSTART, RLENGTH, match($0, /a.$/), RLENGTH }
END {
	s = "a\0"; t = "\0b"
	print (s ~ /.$/), (s ~ /a.$/), match(s, /.$/), (t ~ /.b$/), ("" ~ /.$/), ("\n" ~ /.$/), ("ab" ~ /[[:alpha:]].$/)
}
--- stdout
@@ end sequence records
d2|3 3 1|0 -1
da2|2 2 1|1 2
@@ end sequence rest
--- each-env - VESK_NO_DFA=1 VESK_FULL_MATCHER=1
=== pattern rules of a few items before the end anchor in UTF-8: a last character of two bytes
$ printf 'a;ab\n;x\ny;a\303\251;a\303;;a1;b\n;\nb;9' | vesk -f prog.awk
--- file prog.awk
BEGIN { RS = ";" }
/.$/ { printf "d" }
/a.$/ { printf "a" }
/.[0-9]$/ { printf "n" }
/..$/ { printf "2" }
!/[^b]$/ { printf "b" }
{ printf "|%d %d %d|%d %d\n", match($0, /.$/), RSTART, RLENGTH, match($0, /a.$/), RLENGTH }
END {
	s = "a\0"; t = "\0b"
	print (s ~ /.$/), (s ~ /a.$/), match(s, /.$/), (t ~ /.b$/), ("" ~ /.$/), ("\n" ~ /.$/), ("ab" ~ /[[:alpha:]].$/)
}
--- stdout
@@ end sequence records
da2|2 2 1|1 2
da2|2 2 1|1 2
@@ end sequence rest
--- each-env LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_NO_DFA=1 LC_ALL=C.UTF-8,VESK_FULL_MATCHER=1
=== a line-anchored pattern over a long text with a newline is decided in one pass, not from every place
$ timeout 20 vesk -v n=40000 -f prog.awk
--- file prog.awk
BEGIN {
	s = sprintf("%*s", n, ""); gsub(/ /, "x", s); t = s "\n"
	print (t ~ /x+$/), match(t, /x+$/), (t ~ /[xy]+$/), (t "x" ~ /x+$/), (t ~ /^x+\n$/), (t ~ /x+$|^y/)
	u = t s "y"; print (u ~ /x+y$/), match(u, /\nx+y$/), RLENGTH, (u ~ /x+z$/), (u ~ /(x|\n)+z$/)
}
--- stdout
0 0 0 1 1 0
1 40001 40002 0 0
--- each-env - VESK_NO_DFA=1 LC_ALL=C.UTF-8
=== pattern tests of the record deciding rules, joined by && and ||, negated, in ranges and in conditions
$ vesk -f prog.awk input
--- file prog.awk
/b$/ { printf "1" }
/a/ && /c$/ { printf "2" }
/^x/ || /y$/ { printf "3" }
!/a/ { printf "4" }
/^s/, /^e/ { printf "5" }
{ if (/a/) printf "6"; x = /b/ ? "7" : "-"; printf "%s", x; while (/^a/ && !done) { printf "8"; $0 = "z" } print "" }
--- file input
ab
ac
xy
s
abc
e
zy
--- stdout
1678
26-8
34-
45-
25678
45-
34-
=== plain texts and patterns that must hold a text, tested without positions, over texts of every short length
$ vesk -f prog.awk input
--- file prog.awk
function text(len,    s, i) {
	s = ""
	for (i = 0; i < len; i++) {
		seed = (seed * 69069 + 1) % 65536
		s = s substr("pelo", int(seed / 4096) % 4 + 1, 1)
	}
	return s
}
BEGIN {
	n = split("p pe peo pelo people lopelope", lits, " ")
	for (k = 1; k <= n; k++) {
		lit = lits[k]; seed = k; a = b = c = d = 0
		for (len = 0; len <= 262; len++) {
			if (len == 71)
				len = 250
			s = text(len)
			if (s ~ lit) a++
			if (("é" s) ~ lit) b++
			if (s ~ ("q*" lit)) d++
			if (len % 7 == 0) s = s lit
			if (s ~ lit) c++
			if (s ~ ("q*" lit)) d++
		}
		print lit, a, b, c, d, ("xxpeoplexx" ~ /people/), ("peopl" ~ /people/), ("xpeople" ~ /people/)
	}
}
/people/ { p++ }
/e/ { e++ }
!/lo/ { l++ }
$2 ~ /le/ { f++ }
END { print p, e, l, f }
--- file input
people
 people x
peopl eople
é people
lo e
xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxpeople
xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxpeopl

--- stdout
p 81 81 82 163 1 0 1
pe 68 68 71 139 1 0 1
peo 36 36 42 78 1 0 1
pelo 16 16 28 44 1 0 1
people 2 2 15 17 1 0 1
lopelope 0 0 13 13 1 0 1
4 7 7 2
--- each-env - VESK_FULL_MATCHER=1 VESK_NO_DFA=1 LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_FULL_MATCHER=1 LC_ALL=C.UTF-8,VESK_NO_DFA=1
=== the automaton narrows where the full matcher starts: a state with no match under way, and patterns whose first items repeat
$ vesk -f prog.awk in1 RS=";" in2
--- file prog.awk
FNR == 1 { f++ }
f == 1 {
	s = $0; n = gsub(/(th|wh)(e|at|ere) /, "[&]", s); print match($0, /(th|wh)(e|at|ere) /), RLENGTH, n, s
	s = $0; n = gsub(/x*ab/, "[&]", s); print match($0, /x*ab/), RLENGTH, n, s
	s = $0; n = gsub(/(ab)*c/, "[&]", s); print match($0, /(ab)*c/), RLENGTH, n, s
}
f == 2 {
	s = $0; n = gsub(/(th|wh)(e|at|ere) /, "[&]", s); print match($0, /(th|wh)(e|at|ere) /), RLENGTH, n, s
}
--- file in1
xx thx wha the where what thee
xxxab xab ab
ababxabc abababc
tttttttttttttttttttttthhhhhhhhhhh thx whx the end
--- file in2
th
e the 
what ;thwhthwh;;what ;
--- stdout
12 4 3 xx thx wha [the ][where ][what ]thee
0 -1 0 xx thx wha the where what thee
0 -1 0 xx thx wha the where what thee
0 -1 0 xxxab xab ab
1 5 3 [xxxab] [xab] [ab]
0 -1 0 xxxab xab ab
0 -1 0 ababxabc abababc
1 2 6 [ab][ab][xab]c [ab][ab][ab]c
6 3 2 ababx[abc] [abababc]
43 4 1 tttttttttttttttttttttthhhhhhhhhhh thx whx [the ]end
0 -1 0 tttttttttttttttttttttthhhhhhhhhhh thx whx the end
0 -1 0 tttttttttttttttttttttthhhhhhhhhhh thx whx the end
6 4 2 th
e [the ]
[what ]
0 -1 0 thwhthwh
0 -1 0 
1 5 1 [what ]
0 -1 0 

--- each-env - VESK_NO_DFA=1 LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_NO_DFA=1

=== searches for the whole match: leftmost, then longest, across alternatives and repetitions; split, patsplit, gsub, gensub and match agree
$ vesk -f prog.awk in
--- file prog.awk
function show(n, a, s,    o, i) {
	o = n ":"
	for (i = 1; i <= n; i++)
		o = o a[i] (i in s ? "<" s[i] ">" : "")
	return o
}
{
	s = $0; n = gsub(/ab|xabc/, "<&>", s); print n, s, match($0, /ab|xabc/), RLENGTH, show(split($0, A, /ab|xabc/, S), A, S)
	s = $0; n = gsub(/b|abcd/, "<&>", s); print n, s, match($0, /b|abcd/), RLENGTH, show(split($0, A, /b|abcd/, S), A, S)
	s = $0; n = gsub(/a|ab|abc/, "<&>", s); print n, s, match($0, /a|ab|abc/), RLENGTH, show(split($0, A, /a|ab|abc/, S), A, S)
	s = $0; n = gsub(/x(a|ab)(c|bcd)/, "<&>", s); print n, s, match($0, /x(a|ab)(c|bcd)/), RLENGTH
	s = $0; n = gsub(/c|[a-c]+d/, "<&>", s); print n, s, match($0, /c|[a-c]+d/), RLENGTH, show(split($0, A, /c|[a-c]+d/, S), A, S)
	s = $0; n = gsub(/[0-9]+\.[0-9]+/, "<&>", s); print n, s, match($0, /[0-9]+\.[0-9]+/), RLENGTH
	print show(split($0, A, /\t[0-9]+\.[0-9]+\t/, S), A, S), gensub(/[0-9]+\.[0-9]+|x/, "[\\0]", "g"), patsplit($0, a, /[0-9]+\.[0-9]+/), a[1] a[2]
}
--- file in
xabc
abcd
xabcdabc abcd
aabcbcd xabcd
1.5	22	3.25	.5	7.	10.125	x
7.5	8.25		9.0	
--- stdout
1 <xabc> 1 4 2:<xabc>
1 xa<b>c 3 1 2:xa<b>c
1 x<abc> 2 3 2:x<abc>
1 <xabc> 1 4
1 xab<c> 4 1 2:xab<c>
0 xabc 0 -1
1:xabc [x]abc 0 
1 <ab>cd 1 2 2:<ab>cd
1 <abcd> 1 4 2:<abcd>
1 <abc>d 1 3 2:<abc>d
0 abcd 0 -1
1 <abcd> 1 4 2:<abcd>
0 abcd 0 -1
1:abcd abcd 0 
3 <xabc>d<ab>c <ab>cd 1 4 4:<xabc>d<ab>c <ab>cd
3 x<abcd>a<b>c <abcd> 2 4 4:x<abcd>a<b>c <abcd>
3 x<abc>d<abc> <abc>d 2 3 4:x<abc>d<abc> <abc>d
1 <xabcd>abc abcd 1 5
3 x<abcd>ab<c> <abcd> 2 4 4:x<abcd>ab<c> <abcd>
0 xabcdabc abcd 0 -1
1:xabcdabc abcd [x]abcdabc abcd 0 
2 a<ab>cbcd <xabc>d 2 2 3:a<ab>cbcd <xabc>d
3 aa<b>c<b>cd x<abcd> 3 1 4:aa<b>c<b>cd x<abcd>
3 <a><abc>bcd x<abc>d 1 1 4:<a><abc>bcd x<abc>d
1 aabcbcd <xabcd> 9 5
2 <aabcbcd> x<abcd> 1 7 3:<aabcbcd> x<abcd>
0 aabcbcd xabcd 0 -1
1:aabcbcd xabcd aabcbcd [x]abcd 0 
0 1.5	22	3.25	.5	7.	10.125	x 0 -1 1:1.5	22	3.25	.5	7.	10.125	x
0 1.5	22	3.25	.5	7.	10.125	x 0 -1 1:1.5	22	3.25	.5	7.	10.125	x
0 1.5	22	3.25	.5	7.	10.125	x 0 -1 1:1.5	22	3.25	.5	7.	10.125	x
0 1.5	22	3.25	.5	7.	10.125	x 0 -1
0 1.5	22	3.25	.5	7.	10.125	x 0 -1 1:1.5	22	3.25	.5	7.	10.125	x
3 <1.5>	22	<3.25>	.5	7.	<10.125>	x 1 3
3:1.5	22<	3.25	>.5	7.<	10.125	>x [1.5]	22	[3.25]	.5	7.	[10.125]	[x] 3 1.53.25
0 7.5	8.25		9.0	 0 -1 1:7.5	8.25		9.0	
0 7.5	8.25		9.0	 0 -1 1:7.5	8.25		9.0	
0 7.5	8.25		9.0	 0 -1 1:7.5	8.25		9.0	
0 7.5	8.25		9.0	 0 -1
0 7.5	8.25		9.0	 0 -1 1:7.5	8.25		9.0	
3 <7.5>	<8.25>		<9.0>	 1 3
3:7.5<	8.25	><	9.0	> [7.5]	[8.25]		[9.0]	 3 7.58.25
--- each-env - VESK_NO_DFA=1 LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_NO_DFA=1

=== searches for the whole match: a regexp FS and FPAT
$ vesk -F'\t[0-9]+[.][0-9]+\t' '{ print NF, $1, $2, $NF }' in && vesk 'BEGIN { FPAT = "[0-9]+[.][0-9]+|[a-c]+d" } { print NF, $1, $2, $NF }' in
--- file in
xabc
abcd
xabcdabc abcd
aabcbcd xabcd
1.5	22	3.25	.5	7.	10.125	x
7.5	8.25		9.0	
--- stdout
1 xabc  xabc
1 abcd  abcd
1 xabcdabc abcd  xabcdabc abcd
1 aabcbcd xabcd  aabcbcd xabcd
3 1.5	22 .5	7. x
3 7.5  
0   xabc
1 abcd  abcd
2 abcd abcd abcd
2 aabcbcd abcd abcd
3 1.5 3.25 10.125
3 7.5 8.25 9.0
--- each-env - VESK_NO_DFA=1 LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_NO_DFA=1

=== searches for the whole match: empty matches, anchors after the first match, a search that gives up to the full matcher, a character of two bytes, IGNORECASE
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	s = "abc"; n = gsub(/x*/, "-", s); print n, s
	s = "abc"; n = gsub(/b*/, "-", s); print n, s
	n = split("axbxxc", a, /x*/); print n, a[1] "|" a[2] "|" a[3]
	s = "aaa"; gsub(/^a/, "-", s); t = "aaa"; gsub(/a$/, "-", t); print s, t
	n = split("abab", a, /^a/); print n, "[" a[1] "][" a[2] "]"
	print match("abab", /b$|ab/), RLENGTH, match("xx ab", /\<ab|b/), RLENGTH
	for (i = 1; i <= 2; i++) {
		s = sprintf("%3000s", ""); gsub(/ /, "a", s); s = s "bb"
		print match(s, /a[^x]*bc|b/), RLENGTH, gsub(/a[^x]*bc|b/, "", s), length(s)
	}
	s = "x\té1.5é\t2.25\t"; print match(s, /[0-9]+\.[0-9]+/), RLENGTH, split(s, a, /\t[0-9]+\.[0-9]+\t/), a[1], a[2]
	IGNORECASE = 1; s = "XABC xAbC ab"; n = gsub(/ab|xabc/, "<&>", s); print n, s
}
--- stdout
4 -a-b-c-
3 -a-c-
3 a|b|c
-aa aa-
2 [][bab]
1 2 4 2
3001 1 2 3000
3001 1 2 3000
5 3 2 x	é1.5é 
3 <XABC> <xAbC> <ab>
--- each-env - VESK_NO_DFA=1

=== searches for the whole match: the same in UTF-8
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	s = "abc"; n = gsub(/x*/, "-", s); print n, s
	s = "abc"; n = gsub(/b*/, "-", s); print n, s
	n = split("axbxxc", a, /x*/); print n, a[1] "|" a[2] "|" a[3]
	s = "aaa"; gsub(/^a/, "-", s); t = "aaa"; gsub(/a$/, "-", t); print s, t
	n = split("abab", a, /^a/); print n, "[" a[1] "][" a[2] "]"
	print match("abab", /b$|ab/), RLENGTH, match("xx ab", /\<ab|b/), RLENGTH
	for (i = 1; i <= 2; i++) {
		s = sprintf("%3000s", ""); gsub(/ /, "a", s); s = s "bb"
		print match(s, /a[^x]*bc|b/), RLENGTH, gsub(/a[^x]*bc|b/, "", s), length(s)
	}
	s = "x\té1.5é\t2.25\t"; print match(s, /[0-9]+\.[0-9]+/), RLENGTH, split(s, a, /\t[0-9]+\.[0-9]+\t/), a[1], a[2]
	IGNORECASE = 1; s = "XABC xAbC ab"; n = gsub(/ab|xabc/, "<&>", s); print n, s
}
--- stdout
4 -a-b-c-
3 -a-c-
3 a|b|c
-aa aa-
2 [][bab]
1 2 4 2
3001 1 2 3000
3001 1 2 3000
4 3 2 x	é1.5é 
3 <XABC> <xAbC> <ab>
--- each-env LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_NO_DFA=1
