# Built-in functions: strings, regular expressions, numbers and bits,
# random numbers, time, system and message catalogs.

# --- substr

=== substr rounding and clamps
$ vesk 'BEGIN { s = "hello"; print substr(s,2) "|" substr(s,0) "|" substr(s,-1) "|" substr(s,0,2) "|" substr(s,-1,3) "|" substr(s,2,0.9) "|" substr(s,2,1.9) "|" substr(s,1.5) "|" substr(s,2.9,2) "|" substr(s,6) "|" substr(s,5,10) "|" substr("",1) "|" substr(12345, 2, 3) }'
--- stdout
ello|hello|hello|he|hel||e|hello|el||o||234
=== substr counts characters in UTF-8
$ vesk 'BEGIN { print substr("aéb", 2, 1) "|" substr("aéb", 2) "|" substr("€x€", 3) }'
--- env LC_ALL=C.UTF-8
--- stdout
é|éb|€
=== substr of records with numbers, strnum and constant bounds, long lengths, starts past the end
$ vesk '{ print substr($0, $3 + 2, 3) "|" substr($0, 1, 1e30) "|" substr($0, 12, 1) "|" substr($0, 3, 2) "|" substr(3.14159, 2, 3) "|" substr($0, "2", 2) "|" }'
--- env LC_ALL=C.UTF-8
--- stdin
hello world
hé llo
--- stdout
ell|hello world||ll|.14|el|
é l|hé llo|| l|.14|é |
=== substr lint messages
$ vesk --lint 'BEGIN { x = substr("hello", 0, 0.5); x = substr("hello", 1.5); x = substr("abc", 2, 5) }'
--- stderr
vesk: cmd. line:1: warning: substr: length 0.5 is not >= 1
vesk: cmd. line:1: warning: substr: non-integer start index 1.5 will be truncated
vesk: cmd. line:1: warning: substr: length 5 at start index 2 exceeds length of first argument (3)
=== index
$ vesk 'BEGIN { print index("abc", ""), index("", ""), index("", "a"), index("abcabc", "ca"), index("abc", "abcd"), index("abc", "C") }'
--- stdout
1 1 0 3 0 0
=== index with IGNORECASE
$ vesk 'BEGIN { IGNORECASE = 1; print index("ABC", "bc"), index("xAbC", "c") }'
--- stdout
2 4
=== index in UTF-8 counts characters
$ vesk 'BEGIN { IGNORECASE = 1; print index("aéb", "b"), index("ÀÉB", "éb"); IGNORECASE = 0; print index("aéb", "b"), index("éé", "é") }'
--- env LC_ALL=C.UTF-8
--- stdout
3 2
3 1
=== length of strings, numbers and $0
$ vesk '{ print length(), length, length($0), length(12), length(1/4), length("") }'
--- stdin
abcd
--- stdout
4 4 4 2 4 0
=== length of a number after CONVFMT changes, of an integer, of a text in UTF-8
$ vesk 'function f(p) { return length(p) } BEGIN { x = 3.14159; s = x ""; CONVFMT = "%.2f"; print length(x), length(s); y = 17; t = y ""; print length(y); u = "aé"; print length(u), length(u "b"), length(substr(u, 2)); print f("abc"), f(12.5), f(""), f(z) }'
--- each-env LC_ALL=C.UTF-8
--- stdout
4 7
2
2 3 1
3 5 0 0
=== length of records and fields, ASCII or not, before and after the record changes
$ vesk '{ print length($0), length($2), length($1 x); $3 = "xyz"; print length($0), length() }'
--- env LC_ALL=C.UTF-8
--- stdin
ab cé
12 3
--- stdout
5 2 2
9 9
4 1 2
8 8
=== length of an array
$ vesk 'BEGIN { n = split("a b c", arr); print length(arr) }'
--- stdout
3
=== length of an array is fatal in POSIX mode
$ vesk --posix 'BEGIN { arr[1]; arr[2]; print length(arr) }'
--- stderr
vesk: cmd. line:1: fatal: length: received array argument
--- status 2
=== length in UTF-8 counts characters, invalid bytes count as bytes
$ vesk 'BEGIN { print length("é"), length("aéb"), length("\377\376"), length("€€€") }'
--- env LC_ALL=C.UTF-8
--- stdout
1 3 2 3
=== tolower and toupper
$ vesk 'BEGIN { s = "ABC def"; print tolower(s) "|" toupper("x1y") "|" s }'
--- stdout
abc def|X1Y|ABC def
=== tolower and toupper in C, long texts with other bytes among ASCII
$ vesk 'BEGIN { s = "abc\351defghijklmnopqrstuvwxyz@[`{~ AZaz"; print toupper(s); print tolower(toupper(s)) }' | vesk '{ gsub(/\351/, "<e9>"); print }'
--- env LC_ALL=C
--- stdout
ABC<e9>DEFGHIJKLMNOPQRSTUVWXYZ@[`{~ AZAZ
abc<e9>defghijklmnopqrstuvwxyz@[`{~ azaz
=== tolower and toupper in C, short texts
$ vesk 'BEGIN { print toupper("ab"), toupper("abcd"), toupper("aBcdEf1"), tolower("XYZW\351"), toupper("x\351yz"), tolower("") "|" }' | vesk '{ gsub(/\351/, "<e9>"); print }'
--- env LC_ALL=C
--- stdout
AB ABCD ABCDEF1 xyzw<e9> X<e9>YZ |
=== tolower and toupper in UTF-8
$ vesk 'BEGIN { print toupper("éa"), tolower("ÀB"), toupper("straße") }'
--- env LC_ALL=C.UTF-8
--- stdout
ÉA àb STRAßE
=== ASCII text in UTF-8: a value that stops being ASCII is measured anew
$ vesk -f prog.awk input
--- env LC_ALL=C.UTF-8
--- file prog.awk
{
	s = $0; a = length(s) substr(s, 2, 2) index(s, "c") toupper(s)
	s = s "é"; b = length(s) substr(s, 4) index(s, "é") toupper(s)
	t = $1; n = length(t); sub(/[bB]/, "ü", t); d = length(t) substr(t, 2, 1) index(t, "c")
	$0 = $0 "€x"; c = length($0) index($0, "x") substr($0, 5) tolower($0)
	IGNORECASE = 1; e = index("ABC", "b") index(s, "É") index("xÀy", "Y"); IGNORECASE = 0
	print a "|" b "|" c "|" d "|" e
	t = substr(tolower("X" a), 2, 3); u = t; sub(/b/, "é", u); print length(t), length(t "é"), index(t "é", "é"), toupper(substr(t, 2)), length(u), substr(u, 2, 1)
}
--- file input
abc
aBcD
--- stdout
3bc3ABC|4é4ABCÉ|55xabc€x|3ü3|243
3 4 4 BC 3 é
4Bc3ABCD|5Dé5ABCDÉ|66€xabcd€x|4ü3|253
3 4 4 BC 3 é
=== UTF-8: ASCII pieces, case mapping of every length around a word, byte searches
$ vesk -f prog.awk
--- env LC_ALL=C.UTF-8
--- file prog.awk
BEGIN {
	s = "abcdéf"
	print substr(s, 2, 3) "|" substr(s, 2, 4) "|" substr(s, 4, 3) "|" substr(s, 5) "|" length(substr(s, 1, 4) "é") "|" length(s)
	split("0 3 4 7 8 9 15 16 17", lens)
	for (i = 1; i in lens; i++) {
		t = substr("abcdefghijklmnopq", 1, lens[i])
		print toupper(t "é") "," tolower(toupper(t) "À") "," toupper("é" t) "," length(toupper(t) "é")
	}
	print index("thx the", "the"), index("abab", "ab"), index("aab", "ab"), index("xyz", "xyzw"), index("hello", "o"), index("tthe", "the"), index("the thing", "thing"), index("thinthing", "thing"), index("ba", "ab"), index("aXb aYb", "aYb"), index("é the", "the")
	print index("abcdefghijklmnopqrstuvwxyz", "xyz"), index("aaaaaaaaaaaaaaaaaaaaaaab", "ab"), index("the quick brown fox jumps", "fox j"), index("abcdefghijklmnopqrstuvwxyz0123456789", "pqrstuvwxyz0123456"), index("xxxxxxxxxxxxxxxxxxxx", "xy"), index("ab_________________ab", "b_"), index("_________________ab", "ab"), index("________________a_b", "a_b"), index("_______________a_c_a_b", "a_b")
	s = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"; x = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
	print index(s, "uvw"), index(s, "89A"), index(s, "XYZ"), index(s, "YZ"), index(s, "Z0"), index(x x "xxxxxxxx" "ab", "ab"), index(x "ab" x x, "ab"), index(x "xx" "ab" x x, "ab")
}
--- stdout
bcd|bcdé|déf|éf|5|6
É,à,É,1
ABCÉ,abcà,ÉABC,4
ABCDÉ,abcdà,ÉABCD,5
ABCDEFGÉ,abcdefgà,ÉABCDEFG,8
ABCDEFGHÉ,abcdefghà,ÉABCDEFGH,9
ABCDEFGHIÉ,abcdefghià,ÉABCDEFGHI,10
ABCDEFGHIJKLMNOÉ,abcdefghijklmnoà,ÉABCDEFGHIJKLMNO,16
ABCDEFGHIJKLMNOPÉ,abcdefghijklmnopà,ÉABCDEFGHIJKLMNOP,17
ABCDEFGHIJKLMNOPQÉ,abcdefghijklmnopqà,ÉABCDEFGHIJKLMNOPQ,18
5 1 2 0 5 2 5 5 0 5 3
24 23 17 16 0 2 18 17 20
21 35 60 61 0 71 32 34
=== tolower and toupper of 16 to 33 bytes, with the range edges and another byte in each place, in C and UTF-8
$ vesk -v X="$(printf '\351')" -f prog.awk | vesk '{ gsub(/\351/, "<e9>"); print }'; LC_ALL=C.UTF-8 vesk -v X=é -f prog.awk
--- file prog.awk
BEGIN { a = "@[`{azAZ~abcdefghijklmnopqrstuvwxyzABCDEFGHIJ"; split("16 17 31 32 33", n)
  for (i = 1; i <= 5; i++) { t = substr(a, 1, n[i]); u = substr(t, 1, n[i] - 2) X substr(t, n[i]); v = X substr(t, 2)
    print toupper(t) " " tolower(t) " " toupper(u) " " tolower(toupper(v)) " " toupper(substr(t, 1, 5) X substr(t, 7)) } }
--- stdout
@[`{AZAZ~ABCDEFG @[`{azaz~abcdefg @[`{AZAZ~ABCDE<e9>G <e9>[`{azaz~abcdefg @[`{A<e9>AZ~ABCDEFG
@[`{AZAZ~ABCDEFGH @[`{azaz~abcdefgh @[`{AZAZ~ABCDEF<e9>H <e9>[`{azaz~abcdefgh @[`{A<e9>AZ~ABCDEFGH
@[`{AZAZ~ABCDEFGHIJKLMNOPQRSTUV @[`{azaz~abcdefghijklmnopqrstuv @[`{AZAZ~ABCDEFGHIJKLMNOPQRST<e9>V <e9>[`{azaz~abcdefghijklmnopqrstuv @[`{A<e9>AZ~ABCDEFGHIJKLMNOPQRSTUV
@[`{AZAZ~ABCDEFGHIJKLMNOPQRSTUVW @[`{azaz~abcdefghijklmnopqrstuvw @[`{AZAZ~ABCDEFGHIJKLMNOPQRSTU<e9>W <e9>[`{azaz~abcdefghijklmnopqrstuvw @[`{A<e9>AZ~ABCDEFGHIJKLMNOPQRSTUVW
@[`{AZAZ~ABCDEFGHIJKLMNOPQRSTUVWX @[`{azaz~abcdefghijklmnopqrstuvwx @[`{AZAZ~ABCDEFGHIJKLMNOPQRSTUV<e9>X <e9>[`{azaz~abcdefghijklmnopqrstuvwx @[`{A<e9>AZ~ABCDEFGHIJKLMNOPQRSTUVWX
@[`{AZAZ~ABCDEFG @[`{azaz~abcdefg @[`{AZAZ~ABCDEÉG é[`{azaz~abcdefg @[`{AÉAZ~ABCDEFG
@[`{AZAZ~ABCDEFGH @[`{azaz~abcdefgh @[`{AZAZ~ABCDEFÉH é[`{azaz~abcdefgh @[`{AÉAZ~ABCDEFGH
@[`{AZAZ~ABCDEFGHIJKLMNOPQRSTUV @[`{azaz~abcdefghijklmnopqrstuv @[`{AZAZ~ABCDEFGHIJKLMNOPQRSTÉV é[`{azaz~abcdefghijklmnopqrstuv @[`{AÉAZ~ABCDEFGHIJKLMNOPQRSTUV
@[`{AZAZ~ABCDEFGHIJKLMNOPQRSTUVW @[`{azaz~abcdefghijklmnopqrstuvw @[`{AZAZ~ABCDEFGHIJKLMNOPQRSTUÉW é[`{azaz~abcdefghijklmnopqrstuvw @[`{AÉAZ~ABCDEFGHIJKLMNOPQRSTUVW
@[`{AZAZ~ABCDEFGHIJKLMNOPQRSTUVWX @[`{azaz~abcdefghijklmnopqrstuvwx @[`{AZAZ~ABCDEFGHIJKLMNOPQRSTUVÉX é[`{azaz~abcdefghijklmnopqrstuvwx @[`{AÉAZ~ABCDEFGHIJKLMNOPQRSTUVWX
=== fields handed straight to length, index and substr: sums, stored pieces, bounds
$ vesk -f prog.awk input; LC_ALL=C.UTF-8 vesk -f prog.awk input
--- file prog.awk
BEGIN { a3 = 1 }
{ a1 += length($0) + index($0, "t"); a2 -= index($0, "e") - length($1); a3 *= 1 + length($2); a5 -= length($0); a6 -= index($0, "th") }
{ n += length($0) + index($0, "the"); t = substr($0, 3, 4); m += length(t); u = t; a4 += length(t)
  q -= length($2) - index($3, "h"); p = substr($1, 2); r = substr($0, 2, 1e30) "|" substr($0, 0, 2) "|" substr($0, 20, 1) "|" substr($0, 1.5, 2.9) "|" substr($5, 1, 2)
  print NR ": " n, m, t "|" u, q, p "|" r, length($0) * 2, index($0, "") index($0, "é") index($0, 1) }
END { print n, m, t, u, q, p; print a1, a2, a3, a4, a5, a6 }
--- file input
the cat sat
the end hé x

ab
xyzzy the other thing
--- stdout
1: 12 4 e ca|e ca -3 he|he cat sat|th||th| 22 100
2: 26 8 e en|e en -5 he|he end hé x|th||th| 26 1100
3: 26 8 | -5 ||||| 0 100
4: 28 8 | -5 b|b|ab||ab| 4 100
5: 56 12 zzy |zzy  -5 yzzy|yzzy the other thing|xy|n|xy| 42 100
56 12 zzy  zzy  -5 yzzy
56 -2 64 12 -47 -9
1: 12 4 e ca|e ca -3 he|he cat sat|th||th| 22 100
2: 25 8 e en|e en -5 he|he end hé x|th||th| 24 1100
3: 25 8 | -5 ||||| 0 100
4: 27 8 | -5 b|b|ab||ab| 4 100
5: 55 12 zzy |zzy  -5 yzzy|yzzy the other thing|xy|n|xy| 42 100
55 12 zzy  zzy  -5 yzzy
55 -2 64 12 -46 -9
=== substr of a field with infinite, huge and fractional constant bounds
$ vesk '{ print substr($0, 2, 1e400) "|" substr($0, 1e400) "|" substr($0, 11, 1e300) "|" substr($0, 12, 1) "|" substr($0, 11.99, 1) "|" substr($1, 2, 3.999) }'
--- stdin
hello world
--- stdout
ello world||d||d|ell
=== pieces of fields stored again in a variable's own text, shorter and longer
$ vesk -f prog.awk input
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- file prog.awk
{ w = substr($0, 2, 3); p = substr($1, 2); print w "|" p "|" length(w) length(p) index(p, "c") }
END { w = w "x"; print w, length(w), toupper(p) }
--- file input
abcdefgh ijklmnopqrstuvwxyz0123456789
abcd e
abc
ab
a b
xyzzy
--- stdout
bcd|bcdefgh|372
bcd|bcd|332
bc|bc|222
b|b|110
 b||200
yzz|yzzy|340
yzzx 4 YZZY
=== built-ins of fields joined to sums that are not plain numbers, records changed, keys and shared pieces
$ vesk -f prog.awk input
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- file prog.awk
BEGIN { s = "5x"; c = "" }
{ s += length($0); k = s; s -= index($0, "b"); w = "7"; w *= length($1) + 0; c = c + length($2); z = "3x" + length($0); y = $1 - index($0, "b") }
{ print toupper($0); print tolower($2); $2 = "QQ"; print length($0), index($0, "Q"), substr($0, 2, 3), toupper($0) }
{ a[tolower($1)]++; v = substr($0, 1, 2); g[v] = length(v); split($0, arr); e = e length(arr); n = $1; o = length(n) }
{ t = substr($0, 1, 3); h[t]; b[NR] = t; $3 = t; d = d $3 "," }
END { print s, k, w, c, z, y, a["ab"], a["x"], e, length(x), length(g), g["AB"], o
      print length(h), ("ab " in h), ("X Q" in h), b[1] b[2] b[3] b[4], d, t }
--- file input
ab Cd
X bB
12.50
AB
--- stdout
AB CD
cd
5 4 b Q AB QQ
X BB
bb
4 3  QQ X QQ
12.50

8 7 2.5 12.50 QQ
AB

5 4 B Q AB QQ
16 16 14 4 5 0 2 1 2222 0 4 2 2
4 1 1 ab X Q12.AB  ab ,X Q,12.,AB , AB 
=== print toupper($0) with ORS, IGNORECASE and LINT changed as the program runs
$ vesk -f prog.awk input
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- file prog.awk
NR == 2 { IGNORECASE = 1 }
NR == 3 { IGNORECASE = 0; ORS = "|\n" }
NR == 4 { ORS = "" }
{ print toupper($0); print tolower($0) > "/dev/stderr"; n = index($0, "B"); print n "\n"; x = x substr($1, 2, 2) }
END { ORS = "\n"; print x; LINT = 1 }
END { print substr($0, 1.5, 2) length(u) index($0, 5) }
END { print length($-1) }
--- file input
ab Cd
X bB
abc
zz
--- stdout
AB CD
0

X BB
3

ABC|
0
|
ZZ0
bbcz
zz00
--- stderr
ab cd
x bb
abc|
zzvesk: prog.awk:6: (FILENAME=input FNR=4) warning: substr: non-integer start index 1.5 will be truncated
vesk: prog.awk:6: (FILENAME=input FNR=4) warning: reference to uninitialized variable `u'
vesk: prog.awk:6: (FILENAME=input FNR=4) warning: index: received non-string second argument
vesk: prog.awk:7: (FILENAME=input FNR=4) fatal: attempt to access field -1
--- status 2
=== tolower in the C locale leaves other bytes alone
$ vesk 'BEGIN { print tolower("ÀB") }'
--- stdout
Àb
=== isarray
$ vesk 'BEGIN { a[1] = 1; print isarray(x), isarray(a), isarray(1); x = 3; print x }'
--- stdout
0 1 0
3
=== match sets RSTART and RLENGTH
$ vesk 'BEGIN { print match("foobar", /o+/), RSTART, RLENGTH; print match("abc", /x/), RSTART, RLENGTH; print match("abc", /^/), RSTART, RLENGTH }'
--- stdout
2 2 2
0 0 -1
1 1 0
=== UTF-8: match, split and sub over records ASCII up to the match, wide or invalid before it, and a field assigned a wide character
$ printf 'ab12.5c\303\251\n\303\25112.5\nab\377 12.5\nab 12.5 x\n' > in; vesk '{ if (NR == 4) $3 = "\303\274"; print match($0, /[0-9]+\.[0-9]+/), RSTART, RLENGTH, length($0); n = split($0, a, /[0-9]+\.[0-9]+/); print n, length(a[1]), length(a[2]); s = $0; print sub(/[0-9]+\.[0-9]+/, "<&>", s), length(s), index(s, ">") }' in
--- each-env LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,AWKBUFSIZE=3
--- stdout
3 3 4 8
2 2 2
1 10 8
2 2 4 5
2 1 0
1 7 7
5 5 4 8
2 4 0
1 10 10
4 4 4 9
2 3 2
1 11 9
=== UTF-8: the all-ASCII mark through joins, appends, constants, split's pieces and whole matches beside wide and invalid bytes
$ vesk -f prog.awk
--- env LC_ALL=C.UTF-8
--- file prog.awk
BEGIN {
	a = "ab"; w = "é"; e = "\303\251x"; v = "a\377b"
	print length(a), length(w), length(e), length(v), index(e, "x"), index(v, "b")
	j = a w a; k = a "" a; n = 12 a; m = a v
	print length(j), index(j, "b" w), substr(j, 4), length(k), length(n), index(m, "b")
	CONVFMT = "%.1fé"; x = 1.5; c = x "a"; print length(c), index(c, "a"); CONVFMT = "%.6g"
	s = ""; s = s "ab"; s = s w; s = s "cd"
	print length(s), index(s, "c"), substr(s, 3)
	t = substr("xyz", 1, 2); t = t "q"; t = t ""; u = t; t = t w; u = u "\377"
	print length(t), index(t, w), substr(t, 4), length(u), index(u, "\377"), substr(u, 3)
	for (r = 1; r <= 3; r++) {
		q = split(r == 1 ? "ab,,cd," : r == 2 ? "é,,cd" : "xy,,z,", p, ",")
		p[2] = p[2] w; p[3] = p[3] w "e"
		print q, length(p[1]), length(p[2]), length(p[3]), index(p[3], "e"), substr(p[1], 2), length(p[4])
	}
	q = split("a,b,c,d,éa,üb,éc", p, ","); print q, length(p[5]), index(p[5], "a"), length(p[6]), length(p[7]), index(p[7], "c")
	g = "aé bü c"; print gsub(/[a-zéü]+/, "<&>", g), g, length(g)
	h = "ab\377cd é"; print gsub(/[a-d]+/, "<&>", h), h, length(h), index(h, "é")
	print match("xxéü", /[éü]+/), RSTART, RLENGTH, match("ab" w "cd", /c+d/), RSTART, RLENGTH
	z = ""; z = z w; y = ""; y = y "ab"; y = y "\377é"
	print length(z), index(z "b", "b"), index(w, "\251"), index(w, "b"), length(y), index(y, "é")
}
--- stdout
2 1 2 3 2 3
5 2 ab 4 4 2
5 5
5 4 écd
4 4 é 4 4 q�
4 2 1 4 4 b 0
3 1 1 4 4  0
4 2 1 3 3 y 0
7 2 2 2 2 2
3 <aé> <bü> <c> 13
2 <ab>�<cd> é 11 11
3 3 2 4 4 2
1 2 0 0 4 4
=== UTF-8 with --characters-as-bytes: length, index and substr count bytes
$ vesk -b 'BEGIN { w = "é"; print length(w), index(w "x", "x"), length(substr(w, 2)), length(w w) }'
--- env LC_ALL=C.UTF-8
--- stdout
2 3 1 4
=== match with an array
$ vesk 'BEGIN { match("foobar", /(o+)(b)(x)?/, a); print a[0], a[1], a[2], (3 in a), a[1, "start"], a[1, "length"], a[0, "start"], a[2, "length"]; n = 0; for (k in a) n++; print n }'
--- stdout
oob oo b 0 2 2 2 1
9
=== match clears the array when nothing matches
$ vesk 'BEGIN { a["x"] = 1; print match("abc", /z/, a), length(a) }'
--- stdout
0 0
=== match elements may be numbers
$ vesk 'BEGIN { match("ab12cd", /[0-9]+/, a); print (a[0] == 12.0), a[0] + 1 }'
--- stdout
1 13
=== match with a dynamic pattern
$ vesk 'BEGIN { re = "c+"; print match("abccd", re), RLENGTH }'
--- stdout
3 2
=== match in UTF-8 counts characters
$ vesk 'BEGIN { match("aéb", /b/); print RSTART; match("aéb", /é/); print RSTART, RLENGTH; match("xéé!", /(é+)/, m); print m[1, "start"], m[1, "length"] }'
--- env LC_ALL=C.UTF-8
--- stdout
3
2 1
2 2
=== UTF-8: a byte that forms no character is kept and counts as one character
$ printf 'a\377b\n' | vesk '{ print length($0), index($0, "b"), index($0, "\377"), substr($0, 2) "|" substr($0, 2, 1) "|" substr($0, 3) "|" toupper($0) "|" tolower("X" $0), split($0, c, ""), (c[2] == substr($0, 2, 1)); print match($0, /b/), RSTART, RLENGTH, match($0, /\377b/), RLENGTH; printf "%.2s|%3s|%c|\n", $0, substr($0, 2), substr($0, 2); t = $0; print gsub(/x*/, "-", t), t, length(t) }' | LC_ALL=C vesk '{ gsub(/\377/, "<ff>"); print }'
--- env LC_ALL=C.UTF-8
--- stdout
3 3 2 <ff>b|<ff>|b|A<ff>B|xa<ff>b 3 1
3 3 1 2 2
a<ff>| <ff>b|<ff>|
4 -a-<ff>-b- 7
=== UTF-8: an empty match never starts inside a character
$ vesk 'BEGIN { t = "é"; n = gsub(/x*/, "-", t); print n, t; t = "aé"; print sub(/x*$/, "-", t), t; print gensub(/x*/, "-", "g", "éé"); print match("é", /$/), RSTART, RLENGTH; match("aé", /(x*)$/, m); print m[1, "start"], m[1, "length"]; n = patsplit("éé", p, /x*/, s); print n, s[0] "|" s[1] "|" s[2] "|" s[3]; print split("éxé", q, /x*/), q[1], q[2]; print match("é", /\xa9/), match("é", /\xc3/), match("aé", /[\xa9]/) }'
--- env LC_ALL=C.UTF-8
--- stdout
2 -é-
1 aé-
-é-é-
2 2 0
3 0
3 |é|é|
2 é é
0 0 0
=== match with a third argument that is not an array
$ vesk 'function f(x) { x = 1; return match("a", /a/, x) } BEGIN { f() }'
--- stderr
vesk: cmd. line:1: fatal: match: third argument is not an array
--- status 2
=== sub and gsub counts and targets
$ vesk 'BEGIN { x = "aaa"; n = sub(/a/, "b", x); print n, x; x = "aaa"; n = gsub(/a/, "b", x); print n, x; n = gsub(/x/, "y", x); print n, x }'
--- stdout
1 baa
3 bbb
0 bbb
=== gsub with texts of ordinary bytes that nearly match
$ vesk 'BEGIN { t = "aaab aab"; n = gsub(/aab/, "X", t); u = "xyxy yx"; m = gsub(/yx/, "<&>", u); v = "the then"; k = gsub(/the /, "-", v); print n, t, m, u, k, v }'
--- stdout
2 aX X 2 x<yx>y <yx> 1 -then
=== gsub with empty matches
$ vesk 'BEGIN { s = "abc"; gsub(/x*/, "-", s); print s; s = "abc"; gsub(/b*/, "-", s); print s; s = "aaa"; gsub(/^a/, "x", s); print s; s = ""; print gsub(/x*/, "-", s), s }'
--- stdout
-a-b-c-
-a-c-
xaa
1 -
=== gsub and gensub with a bracket, all matches at once
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	s = "aeiou xyz"; print gsub(/[aeiou]/, "&&", s), s
	s = "beautiful queue"; print gsub(/[aeiou]+/, "<&>", s), s
	s = "aax bb xaa"; print gsub(/[a]+/, "-", s), s, gsub(/[b]/, "\\&", s), s
	s = "xay"; print gsub(/[a]/, "", s), s
	s = "rhythms: bcdfghjklmnpqrstvwxz, a"; print gsub(/[aeiou]/, "[a replacement longer than 16]", s), s
	s = sprintf("%200s", "") "."; n = gsub(/[ ]/, "ab", s); print n, length(s), substr(s, 395)
	print gensub(/[b-d]+/, "(\\1&)", "g", "abcde"), gensub(/[aeiou]/, "#", 2, "banana"), gensub(/[n]/, "N", "G", "banana")
	s = "xAbCx"; IGNORECASE = 1; print gsub(/[a-c]/, "#", s), s; IGNORECASE = 0
	s = "queue aeiou bcd xyz aaa bbb eee ooo uu iii"; print gsub(/[aeiou]+/, "<&&>", s), s
}
--- stdout
5 aaeeiioouu xyz
4 b<eau>t<i>f<u>l q<ueue>
2 -x bb x- 2 -x && x-
1 xy
1 rhythms: bcdfghjklmnpqrstvwxz, [a replacement longer than 16]
200 401 ababab.
a(bcd)e ban#na baNaNa
3 x###x
7 q<ueueueue> <aeiouaeiou> bcd xyz <aaaaaa> bbb <eeeeee> <oooooo> <uuuu> <iiiiii>
=== gsub with matches at every place near the end of a text, its last sixteen bytes above all
$ vesk -f prog.awk
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- file prog.awk
function run(s, re, r, want,   t, n) { t = s; n = gsub(re, r, t); total += n; if (t != want) { bad++; print "bad:", s, re, r, t } }
BEGIN {
	for (len = 1; len <= 36; len++)
		for (p = 1; p <= len; p++)
			for (q = p; q <= len; q++) {
				s = w1 = w2 = ""
				for (i = 1; i <= len; i++) {
					c = i >= p && i <= q ? "a" : i == q + 1 ? "e" : "x"
					s = s c
					w1 = w1 (c == "x" ? c : "<" c c ">")
					if (i == p) w2 = w2 "["
					w2 = w2 c
					if (i == (q < len ? q + 1 : q)) w2 = w2 "]"
				}
				run(s, "[ae]", "<&&>", w1)
				run(s, "a+e?", "[&]", w2)
			}
	print bad + 0, total
}
--- stdout
0 98457
=== gsub over more matches than are looked for at once
$ vesk -f prog.awk
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- file prog.awk
function rep(t,   k) { for (k = 0; k < 18; k++) t = t t; return t }
function try(re, r, want,   t, n) { t = s; n = gsub(re, r, t); print n, length(t), t == rep(want) }
BEGIN {
	s = rep("xaab")
	try("a", "c", "xccb"); try("a+", "<&>", "x<aa>b"); try("ab", "Y", "xaY")
	try("aab", "Z", "xZ"); try("a[ab]b", "W", "xW"); try("x", "", "aab"); try("[xb]", "-&-", "-x-aa-b-")
	t = rep("xa") "\303\251" rep("xa"); n = gsub(/a/, "b", t); print n, t == rep("xb") "\303\251" rep("xb")
	t = rep("xa") "\303\251" rep("xa"); n = gsub(/xa/, "b", t); print n, t == rep("b") "\303\251" rep("b")
}
--- stdout
524288 1048576 1
262144 1572864 1
262144 786432 1
262144 524288 1
262144 524288 1
262144 786432 1
524288 2097152 1
524288 1
524288 1
=== gsub on a huge text takes about the text and its result
$ head -c 8000000 /dev/zero | tr '\0' a > line; python3 peak.py
--- file peak.py
import os, subprocess
def peak(prog):
    p = subprocess.Popen(["vesk", prog, "line"], stdout=subprocess.PIPE)
    out = p.stdout.read().decode()
    ru = os.wait4(p.pid, 0)[2]
    return out, ru.ru_maxrss * 1024
out0, none = peak('{ print gsub(/x/, "b"), length($0) }')
out1, same = peak('{ print gsub(/a/, "b"), length($0) }')
out2, twice = peak('{ print gsub(/a/, "bb"), length($0) }')
print(out0 + out1 + out2, end="")
print(same - none < 3 * 8000000, twice - none < 5 * 8000000)
--- stdout
0 8000000
8000000 8000000
8000000 16000000
True True
=== gsub with a bracket over characters of more than one byte
$ vesk 'BEGIN { s = "a\303\251a"; print gsub(/[^x]/, "<&>", s), s; s = "\303\251a\303\251"; print gsub(/[a]/, "-", s), s; s = "h\303\251llo w\303\266rld"; print gsub(/[[:alpha:]]+/, "<&>", s), s, match("ab\303\251 c", /[[:alpha:]]+/), RLENGTH }'
--- env LC_ALL=C.UTF-8
--- stdout
3 <a><é><a>
1 é-é
2 <héllo> <wörld> 1 3
=== split by a two-item sequence, its separators at every place of a block
$ vesk -f prog.awk
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- file prog.awk
BEGIN {
	x = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
	for (k = 0; k <= 40; k++) {
		t = substr(x, 1, k) "esxeee r"
		if (split(t, a, /e[ rs]/) != 3 || length(a[1]) != k || a[2] != "xee" || a[3] != "r")
			bad = bad " " k
		t = substr(x, 1, k) "e\303\251es"
		if (split(t, a, /e[ rs]/) != 2 || a[1] != substr(x, 1, k) "e\303\251" || a[2] != "")
			bad = bad " u" k
	}
	print "bad:" bad
	print split("see day", a, /e[ rs]/), a[1] "|" a[2], split("eee e", a, /e[ e]/), a[1] "|" a[2] "|" a[3]
	print split(substr(x, 1, 20) "eee e", a, /e[ e]/), length(a[1]) "|" a[2] "|" a[3]
}
--- stdout
bad:
2 se|day 3 ||e
3 20||e
=== replacements kept from call to call: texts taking turns, the same text for gsub and gensub
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	split("[&] <&> {&}", r, " ")
	for (i = 1; i <= 6; i++) { s = "abab"; gsub(/b/, r[i % 3 + 1], s); out = out s " " }
	print out
	for (i = 1; i <= 2; i++) { s = "ab"; gsub(/(a)/, "<\\1>", s); print s, gensub(/(a)/, "<\\1>", "g", "ab"), gensub(/[a]/, "<\\1&>", "g", "ab") }
	t = "x&"; s = "ab"; sub(/a/, t, s); t = "y&"; u = "ab"; sub(/a/, t, u); print s, u
}
--- stdout
a<b>a<b> a{b}a{b} a[b]a[b] a<b>a<b> a{b}a{b} a[b]a[b] 
<\1>b <a>b <a>b
<\1>b <a>b <a>b
xab yab
=== a plain text found at every place of a long line, after near misses
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	x = sprintf("%80s", ""); gsub(/ /, "x", x)
	for (k = 0; k <= 80; k++) {
		t = substr(x, 1, k) "t  t h  thx the " substr(x, 1, 80 - k)
		if (match(t, /the /) != k + 13 || sub(/the /, "THE ", t) != 1 || index(t, "THE ") != k + 13)
			bad = bad " " k
		u = substr(x, 1, k) "thethe" substr(x, 1, 80 - k)
		if (match(u, /the /) != 0)
			bad = bad " u" k
		v = substr(x, 1, k) "abcdeXg abcdefg" substr(x, 1, 80 - k)
		w = substr(x, 1, k) "abcdefghijXl abcdefghijkl"
		if (match(v, /abcdefg/) != k + 9 || match(w, /abcdefghijkl/) != k + 14)
			bad = bad " v" k
	}
	print "bad:" bad
}
--- stdout
bad:
=== sub's one match: empty at either end, the match copied twice, characters of two bytes
$ vesk 'BEGIN { s = "abc"; sub(/x*/, "-", s); t = "abc"; sub(/x*$/, "-", t); u = "aXYZb"; sub(/[X-Z]+/, "<&&>", u); v = "éaé"; sub(/a/, "[&é]", v); print s, t, u, v, length(v) }'
--- env LC_ALL=C.UTF-8
--- stdout
-abc abc- a<XYZXYZ>b é[aé]é 6
=== sub and gsub on $0 and fields
$ vesk '{ gsub(/o/, "0"); print; sub(/b/, "B", $2); print; print NF }'
--- stdin
foo bar boo
--- stdout
f00 bar b00
f00 Bar b00
3
=== sub on a constant changes nothing
$ vesk 'BEGIN { print sub(/a/, "b", "aaa") }'
--- stdout
1
=== replacement texts with no escapes
$ vesk 'BEGIN { s = "abcb"; print sub(/b/, "", s), s; s = "abcb"; print gsub(/b/, "éé", s), s; s = "ab"; print gsub(/x*/, "-", s), s; s = "aXa"; print sub(/X/, s, s), s; print gensub(/(b)/, "<x>", "g", "abb"), gensub(/b/, 12, 2, "abb") }'
--- env LC_ALL=C.UTF-8
--- stdout
1 acb
2 aéécéé
3 -a-b-
1 aaXaa
a<x><x> ab12
=== a constant regexp follows IGNORECASE as it changes between calls
$ printf 'AbA\nAbA\nAbA\n' | vesk '{ IGNORECASE = (NR == 2); s = $0; n = gsub(/a/, "x", s); print n, s, split($0, q, /B/) }'
--- stdout
0 AbA 1
2 xbx 2
0 AbA 1
=== replacement texts, default rules
$ vesk 'BEGIN { r[1] = "[&]"; r[2] = "\\&"; r[3] = "\\\\&"; r[4] = "\\\\\\&"; r[5] = "\\q"; r[6] = "x\\"; for (i = 1; i <= 6; i++) { s = "abc"; sub(/b/, r[i], s); print s } }'
--- stdout
a[b]c
a&c
a\bc
a\&c
a\qc
ax\c
=== replacement texts, POSIX rules
$ vesk --posix 'BEGIN { r[1] = "[&]"; r[2] = "\\&"; r[3] = "\\\\&"; r[4] = "\\\\\\&"; r[5] = "\\q"; r[6] = "x\\"; for (i = 1; i <= 6; i++) { s = "abc"; sub(/b/, r[i], s); print s } }'
--- stdout
a[b]c
a&c
a\bc
a\&c
a\qc
ax\c
=== gsub replacement with the match in UTF-8
$ vesk 'BEGIN { s = "aéaé"; n = gsub(/é/, "<&>", s); print n, s; s = "éé"; sub(/é$/, "\\\\&", s); print s }'
--- env LC_ALL=C.UTF-8
--- stdout
2 a<é>a<é>
é\é
=== @text one-char-patterns
BEGIN {
	s = "Ab  c\td\342\200\203e\n\nf"; t = s; print gsub(/[[:space:]]+/, "_", t), t
	print match("x\342\200\203  y", /[[:space:]]+/), RSTART, RLENGTH, match("a  \342\200\203b", /[[:space:]]+/), RLENGTH
	print split("a1b\303\2512c", p, /[^[:alpha:]]+/), p[1] "|" p[2] "|" p[3]
	t = "xAaBb"; IGNORECASE = 1; print gsub(/[ab]+/, "<&>", t), t; IGNORECASE = 0
	t = "a\nb"; print gsub(/[^ab]/, "#", t), t
	t = "+a++"; print gsub(/a+/, "-", t), t, gsub(/[+]/, "P", t), t
	t = "\303\251 the th\303\251 ab"; print gsub(/th/, "TH", t), t, match(t, /ab/), sub(/Th/, "x", t)
	t = "a\303\251b aXb"; print gsub(/a[^ ]b/, "<&>", t), t, split("one two three", w, /e[ rs]/), w[1] "|" w[2]
	t = "cats\nx"; u = "ab cs"; IGNORECASE = 1; print sub(/s$/, "S", t), length(t), gsub(/[a-z]S$/, "<&>", u), u; IGNORECASE = 0
	v = "foo\303\251"; print gsub(/[[:alpha:]]$/, "#", v), v, match("dogs", /[gs]s$/), RSTART, RLENGTH, split("xs1s", q, /s$/), q[1], gsub(/x*$/, "-", v), v
	s = "a\303\251b ex \303\251ers, ERx\303\251e"; n = split(s, pw, /e[ rs]/); IGNORECASE = 1; m = split(s, pv, /e[ rs]/); IGNORECASE = 0; print n, pw[1] "|" pw[2], m, pv[1] "|" pv[2] "|" pv[3], split("xe", pu, /e[ rs]/), split("e e", pu, /e[ rs]/)
}

=== regex built-ins with one-character patterns, in C
$ vesk -f prog.awk
--- file prog.awk
@@ one-char-patterns
--- stdout
3 Ab_c_d e_f
5 5 2 2 2
3 a|b|c
1 x<AaBb>
1 a#b
1 +-++ 3 P-PP
2 é THe THé ab 13 0
1 aéb <aXb> 2 on|two three
0 6 1 ab <cs>
0 fooé 3 3 2 2 xs1 1 fooé-
2 aéb ex é|s, ERxée 3 aéb ex é|s, |xée 1 2
=== regex built-ins with one-character patterns, in UTF-8: other characters go to the matcher
$ vesk -f prog.awk
--- env LC_ALL=C.UTF-8
--- file prog.awk
@@ one-char-patterns
--- stdout
4 Ab_c_d_e_f
2 2 3 2 3
3 a|bé|c
1 x<AaBb>
1 a#b
1 +-++ 3 P-PP
2 é THe THé ab 11 0
2 <aéb> <aXb> 2 on|two three
0 6 1 ab <cs>
1 foo# 3 3 2 2 xs1 1 foo#-
2 aéb ex é|s, ERxée 3 aéb ex é|s, |xée 1 2
=== gensub groups, g, G and numbers
$ vesk 'BEGIN { print gensub(/(a)(b)/, "\\2\\1", "g", "abab"); print gensub(/b/, "x", 2, "abcb"); print gensub(/b/, "x", "G", "abcb"); s = "abc"; print gensub(/z/, "x", "g", s); print gensub(/b/, "[\\0]", "g", "abc"); print gensub(/b/, "\\&|&", 1, "abc"); print gensub(/(b)(x)?/, "[\\2\\9]", "g", "abc") }'
--- stdout
baba
abcx
axcx
abc
a[b]c
a&|bc
a[]c
=== gensub third argument of 0
$ vesk 'BEGIN { print gensub(/b/, "x", 0, "abcb"); print gensub(/b/, "x", "", "abcb"); print gensub(/b/, "x", "junk", "abcb") }'
--- stdout
axcb
axcb
axcb
--- stderr
vesk: cmd. line:1: warning: gensub: third argument of 0 treated as 1
=== gensub on $0 by default and a final backslash
$ vesk '{ print gensub(/o/, "0", "g"); print gensub(/b/, "x\\", "g", "abc"); print }'
--- stdin
foo
--- stdout
f00
ax\c
foo
=== int and the math functions
$ vesk 'BEGIN { print int(3.9), int(-3.9), int("12abc"), sqrt(16), exp(0), log(1), sin(0), cos(0), atan2(0, -1), exp(1) }'
--- stdout
3 -3 12 4 1 0 0 1 3.14159 2.71828
=== math warnings
$ vesk 'BEGIN { x = exp(1000); x = log(-1); x = sqrt(-4); x = log(0) }'
--- stderr
vesk: cmd. line:1: warning: exp: argument 1000 is out of range
vesk: cmd. line:1: warning: log: received negative argument -1
vesk: cmd. line:1: warning: sqrt: called with negative argument -4
=== math functions of computed values, which may take the result in place
$ vesk 'BEGIN { a = 7; x = int(a / 2); y = x; x = sqrt(a * a + 15); print x, y, int(a / 2) + int(a / 3), exp(a - 7), log(a - 6), sin(a - 7), cos(a - 7), int(-a / 2) ""; x = exp(a * 200); x = log(a - 8); x = sqrt(a - 11); print x }'
--- stdout
8 3 5 1 0 0 1 -3
-nan
--- stderr
vesk: cmd. line:1: warning: exp: argument 1400 is out of range
vesk: cmd. line:1: warning: log: received negative argument -1
vesk: cmd. line:1: warning: sqrt: called with negative argument -4
=== math functions of variables and parameters, read where they lie
$ vesk -f m.awk
--- file m.awk
function f(p, q) { return sin(p) + cos(p) + int(p) + sqrt(p) + exp(q) + log(p) }
BEGIN { a = 2.5; s = "9x"; print int(a), sqrt(s), int(s), s; print f(a, 1), f(4, -2), sin(u) + cos(u) + int(u) + exp(u)
	for (i = -2; i <= 2; i++) t = t " " int(i / 2) exp(i) sqrt(i * i); print t
	big = 1000; neg = -1; print exp(big), exp(-big), log(neg) < 0, sqrt(neg) < 0
	LINT = 1; x = sqrt(s); LINT = 0; y = log("e" s); print x, y
}
--- stdout
2 3 9 9x
7.01304 6.11118 2
 -10.1353352 00.3678791 010 02.718281 17.389062
inf 0 0 0
3 -inf
--- stderr
vesk: m.awk:4: warning: exp: argument 1000 is out of range
vesk: m.awk:4: warning: exp: argument -1000 is out of range
vesk: m.awk:4: warning: log: received negative argument -1
vesk: m.awk:4: warning: sqrt: called with negative argument -1
vesk: m.awk:5: warning: sqrt: received non-numeric argument
vesk: m.awk:5: warning: turning off `--lint' due to assignment to `LINT'
=== a math function of an array
$ vesk 'function g(p) { return exp(p) } BEGIN { split("a", arr); x = g(arr) }'
--- stderr
vesk: cmd. line:1: fatal: attempt to use array `arr' in a scalar context
--- status 2
=== int under lint
$ vesk --lint 'BEGIN { x = int("12abc") }'
--- stderr
vesk: cmd. line:1: warning: int: received non-numeric argument
=== and, or, xor
$ vesk 'BEGIN { print and(12, 10), or(12, 10), xor(12, 10), and(1, 3, 5), or(1, 2, 4, 8), xor(7, 1, 2), and(7.9, 3) }'
--- stdout
8 14 6 1 15 4 3
=== shifts and complement
$ vesk 'BEGIN { print lshift(1, 3), rshift(256, 4), lshift(1, 52), lshift(1, 53), lshift(1, 64), rshift(8, 67), compl(0), compl(9007199254740991), compl(1) }'
--- stdout
8 16 4503599627370496 0 1 1 9007199254740991 0 9007199254740990
=== shift lint messages
$ vesk --lint 'BEGIN { x = lshift(1, 64) }'
--- stderr
vesk: cmd. line:1: warning: `lshift' is a vesk extension
vesk: cmd. line:1: warning: lshift(1.000000, 64.000000): too large shift value will give strange results
=== and needs two arguments
$ vesk 'BEGIN { print and(7) }'
--- stderr
vesk: cmd. line:1: fatal: and: called with less than two arguments
--- status 2
=== and with a non-numeric argument under lint
$ vesk --lint 'BEGIN { x = and("x", 2) }'
--- stderr
vesk: cmd. line:1: warning: `and' is a vesk extension
vesk: cmd. line:1: warning: and: argument 1 is non-numeric
=== strtonum
$ vesk 'BEGIN { print strtonum("0x1A"), strtonum("0X1a"), strtonum("017"), strtonum("018"), strtonum("012abc"), strtonum("0x"), strtonum("0x1G"), strtonum("1e3"), strtonum(17), strtonum(" 12 ") }'
--- stdout
26 26 15 18 10 0 1 1000 17 12
=== rand without srand
$ vesk 'BEGIN { printf "%.17g\n", rand(); print rand(); print rand() }'
--- stdout
0.23778751224176375
0.291066
0.845814
=== srand values
$ vesk 'BEGIN { srand(10); print rand(); srand(0); print rand(); srand(1); printf "%.17g\n", rand() }'
--- stdout
0.255219
0.566305
0.23778751224176375
=== srand returns the previous seed
$ vesk 'BEGIN { print srand(5); print srand(); srand(1.9); a = rand(); srand(1); b = rand(); print (a == b); srand(4294967301); a = rand(); print srand(5); b = rand(); print (a == b) }'
--- stdout
1
5
1
4294967301
1
=== srand without an argument uses the time
$ vesk 'BEGIN { srand(); t = srand(); print (t > 1000000000) }'
--- stdout
1
=== strftime with a timestamp, default format and utc flag
$ vesk 'BEGIN { print strftime("%Y-%m-%d %H:%M:%S", 0); print strftime(PROCINFO["strftime"], 1356048000); print strftime(PROCINFO["strftime"], 1356048000, 1); print strftime("%Z", 1356048000, "0"), strftime("%Z", 1356048000, 0); print "[" strftime("") "]" }'
--- stdout
1970-01-01 00:00:00
Fri Dec 21 00:00:00 UTC 2012
Fri Dec 21 00:00:00 GMT 2012
GMT UTC
[]
=== strftime without arguments
$ vesk 'BEGIN { print strftime() }'
--- varies the time of day
--- stdout re
[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} UTC [0-9]{4}\n
=== strftime follows PROCINFO["strftime"]
$ vesk 'BEGIN { PROCINFO["strftime"] = "%Y"; x = strftime(); print (x == strftime("%Y")) }'
--- stdout
1
=== strftime in another time zone
$ vesk 'BEGIN { print strftime("%H:%M %Z", 0) }'
--- env TZ=EST5
--- stdout
19:00 EST
=== strftime with a long result
$ vesk 'BEGIN { f = sprintf("%2000s", "") "%Y"; print length(strftime(f, 0)) }'
--- stdout
2004
=== strftime with a negative timestamp is fatal
$ vesk 'BEGIN { print strftime("%Y", -1) }'
--- stderr
vesk: cmd. line:1: fatal: strftime: second argument less than 0 or too big for time_t
--- status 2
=== strftime with a time too big to break down is fatal
$ vesk 'BEGIN { print strftime("%Y", 1e30) }'
--- stderr
vesk: cmd. line:1: fatal: strftime: second argument less than 0 or too big for time_t
--- status 2
=== mktime
$ vesk 'BEGIN { print mktime("2012 12 21 0 0 0"); print mktime("2012 12 21 0 0"); print mktime("2012 13 21 0 0 0"); print mktime("  2012  12  21  1  2  3  0") }'
--- stdout
1356048000
-1
1358726400
1356051723
=== mktime lints a month out of range
$ vesk --lint 'BEGIN { x = mktime("2012 13 21 0 0 0") }'
--- stderr
vesk: cmd. line:1: warning: `mktime' is a vesk extension
vesk: cmd. line:1: warning: mktime: at least one of the values is out of the default range
=== systime
$ vesk 'BEGIN { t = systime(); print (t > 1000000000 && t == int(t)) }'
--- stdout
1
=== system flushes earlier output and returns the status
$ vesk 'BEGIN { print "before"; r = system("echo inside; exit 3"); print "after", r; print system(""), system("true") }'
--- stdout
before
inside
after 3
0 0
=== system of a command killed by a signal returns what close gives for it
$ vesk 'BEGIN { c = "kill -9 $$"; print system(c), system("kill -TERM $$"); c | getline; print close(c) }'
--- stdout
9 15
9
=== system refused in sandbox mode
$ vesk --sandbox 'BEGIN { system("echo hi") }'
--- stderr
vesk: cmd. line:1: fatal: 'system' function not allowed in sandbox mode
--- status 2
=== dcgettext without a catalog returns the text
$ vesk 'BEGIN { print dcgettext("hello"), dcgettext("hello", "nosuch"), dcgettext("hello", "nosuch", "LC_TIME"), dcngettext("file", "files", 1), dcngettext("file", "files", 2) }'
--- stdout
hello hello hello file files
=== dcgettext with a bad category
$ vesk 'BEGIN { print dcgettext("hello", "nosuch", "LC_BOGUS") }'
--- stderr
vesk: cmd. line:1: fatal: dcgettext: `LC_BOGUS' is not a valid locale category
--- status 2
=== categories are case-sensitive, also for dcngettext
$ vesk 'BEGIN { print dcngettext("a", "b", 1, "d", "lc_all") }'
--- stderr
vesk: cmd. line:1: fatal: dcgettext: `lc_all' is not a valid locale category
--- status 2
=== bindtextdomain
$ vesk 'BEGIN { print bindtextdomain("/tmp/x"); print bindtextdomain(""); print bindtextdomain("/tmp/y", "other"); print "[" bindtextdomain("/tmp/z", "") "]" }'
--- stdout
/tmp/x
/tmp/x
/tmp/y
[]
=== translations from a catalog
$ mkdir -p loc/fr/LC_MESSAGES && printf 'msgid "hello"\nmsgstr "bonjour"\n\nmsgid "file"\nmsgid_plural "files"\nmsgstr[0] "fichier"\nmsgstr[1] "fichiers"\n' > t.po && printf 'msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\nPlural-Forms: nplurals=2; plural=(n > 1);\\n"\n\n' > h.po && cat h.po t.po > all.po && msgfmt -o loc/fr/LC_MESSAGES/test.mo all.po && vesk 'BEGIN { TEXTDOMAIN = "test"; bindtextdomain("loc"); print dcgettext("hello"), dcgettext("hello", "test", "LC_MESSAGES"), dcngettext("file", "files", 1), dcngettext("file", "files", 5), dcgettext("bye") }'
--- env LC_ALL=C.UTF-8 LANGUAGE=fr
--- stdout
bonjour bonjour fichier fichiers bye
=== case-insensitive comparison of multibyte text
$ vesk 'BEGIN { IGNORECASE = 1; print ("Éa" == "éA"), ("Éa" < "éb"), ("x" == "y"), ("ÀÉ" == "àé") }'
--- env LC_ALL=C.UTF-8
--- stdout
1 1 0 1
=== one-byte pieces of substr are values like any other; index of plain texts
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	s = "a1b2"
	for (i = 1; i <= length(s); i++) {
		c = substr(s, i, 1); d = c; c = c "x"; e = substr(s, i, 1); e++
		f = substr(s, i, 1); sub(/[a-z]/, "<&>", f); g = toupper(substr(s, i, 1))
		out = out c d e f g index("ab12", d) " "
	}
	print out
	h = substr(s, 2, 1); h += 5; print h, substr(s, 2, 1), substr(s, 2, 1) + 0, (substr(s, 2, 1) < 10)
	x = 3.25; CONVFMT = "%.1f"; print index(x, "2"), index(1234, 3), index("abc", ""), index("", "a")
	IGNORECASE = 1; print index("xAeIoU", "i"), index("ABC", substr("zbz", 2, 1)); IGNORECASE = 0
	print index("xAeIoU", "i"), index("abcabcabcabcabcabcabc", "c")
}
--- stdout
axa1<a>A1 1x12113 bxb1<b>B2 2x23224 
6 1 1 1
3 3 1 0
4 2
0 3
=== a character loop over UTF-8 text takes whole characters
$ vesk -f prog.awk in.txt
--- file prog.awk
{ for (i = 1; i <= length($0); i++) { c = substr($0, i, 1); s = s c "|"; n += index("éö", c) } print s, n, index($0, "w"), length(c) }
--- file in.txt
héllo wörld
--- env LC_ALL=C.UTF-8
--- stdout
h|é|l|l|o| |w|ö|r|l|d| 3 7 1
=== substr of a variable at a variable start: stored, handed to index, compared, at every bound
$ vesk -f prog.awk
--- file prog.awk
function piece(s, i) { return substr(s, i, 2) }
function first(s, i, w) { w = substr(s, i); return w }
BEGIN {
	s = "hello"
	for (i = -1; i <= 7; i += 1.5) { p = substr(s, i, 2); q = substr(s, i); out = out p "," q "|" }
	print out
	c = "x"; d = c; c = substr(s, 2, 3); print c, d
	t = "abcdef"; t = substr(t, 2, 3); print t; t = substr(t, 2); print t
	n = 42; n = substr(s, 4, 2); print n, n + 1
	for (i = 1; i <= length(s); i++) {
		if (index("aeiou", substr(s, i, 1))) v++
		if (substr(s, i, 1) == "l") l++
		if (substr(s, i, 1) != "l" && i > 1) m++
		w += index("lol", substr(s, i, 2))
		x = x (substr(s, i, 1) == "o" || i == 1)
	}
	print v, l, m, w, x
	print piece(s, 2) piece(s, 4.9) first(s, 3) first(s)
	big = -log(0); nan = big - big
	print substr(s, big, 2) "|" substr(s, -big, 2) "|" substr(s, nan, 2) "|" substr(s, 2, 1e400) "|" substr(s, big) "|" substr(s, nan)
	IGNORECASE = 1; s = "HELLO"
	for (i = 1; i <= length(s); i++) { if (index("aeiou", substr(s, i, 1))) q2++; if (substr(s, i, 1) == "l") r2++ }
	print q2, r2
}
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- stdout
he,hello|he,hello|el,ello|ll,llo|o,o|,|
ell x
bcd
cd
lo 1
2 2 2 3 10001
ellollohello
|he|he|ello||hello
2 2
=== substr of a field at a variable start, the record changed between
$ vesk -f prog.awk in.txt
--- file prog.awk
{
	for (i = 0; i <= length($0) + 1; i++) { c = substr($0, i, 1); r = r c "." }
	for (i = 1; i < length($1); i++) if (substr($2, i) == "ar") n++; else if (substr($3, i, 2) != "") e++
	$2 = "Q"; p = substr($0, 2, 3) substr($0, i)
	print r, n + 0, e + 0, p, (substr($0, i, 2) == "o")
	r = ""
}
--- file in.txt
foo bar baz
x
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- stdout
f.f.o.o. .b.a.r. .b.a.z.. 1 1 oo o Q baz 0
x.x.. 1 1  Qx Q 0
=== a counter compared with a length: numbers, strings, untyped and untouched values
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	s = 12345; for (i = 1; i <= length(s); i++) a = a substr(s, i, 1) "-"; print a
	w = "abc"; v = "10"; n = v + 1; if (v < length(w)) print "string order"; else print "number order"
	u = "10"; u += 0; if (u < length(w)) print "yes"; else print "no"
	for (j = 1; j <= length(z); j++) print "never"; print j, length(z)
	k = 2; while (k <= length(w) && substr(w, k, 1) != "c") k++; print k
	if (k > length(w) || substr(w, k, 1) == "c") print "found"
	for (i = 1; i <= length($0); i++) print "no record"; print i
}
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- stdout
1-2-3-4-5-
string order
no
1 0
3
found
1
=== substr and length of UTF-8 text in a character loop of a variable
$ vesk 'BEGIN { s = "héllo wörld"; for (i = 1; i <= length(s); i++) { c = substr(s, i, 1); if (index("éöo", c)) n++; if (substr(s, i, 2) == "ll") m = i; out = out c "|" } print out, n, m, length(s); t = "plain"; for (i = 1; i <= length(t); i++) if (substr(t, i, 1) == "a") p = i; print p, substr(s, p, 3) substr(t, p) }'
--- env LC_ALL=C.UTF-8
--- stdout
h|é|l|l|o| |w|ö|r|l|d| 3 3 11
3 lloain
=== LINT turned on by the program: substr at a variable start warns as always
$ vesk 'BEGIN { s = "abc"; i = 1.5; LINT = 1; x = substr(s, i, 1); if (i <= length(s)) y = substr(s, i, 9); print x y }'
--- stdout
aabc
--- stderr
vesk: cmd. line:1: warning: substr: non-integer start index 1.5 will be truncated
vesk: cmd. line:1: warning: substr: non-integer start index 1.5 will be truncated
vesk: cmd. line:1: warning: substr: length 9 at start index 1.5 exceeds length of first argument (3)
=== texts made by sub, gsub, gensub and split from ASCII texts, with and without other characters
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	s = "axbxc"; gsub(/x/, "-", s); t = s "é"
	print s, length(s), length(t), substr(t, 6, 1), index(t, "é")
	s = "axb"; sub(/x/, "é", s); print s, length(s), substr(s, 2, 1), index(s, "b")
	s = "axb"; gsub(/x/, "&é&", s); print s, length(s), substr(s, 3), index(s, "b")
	s = "axbx"; print length(gensub(/(x)/, "\\1ü", "g", s)), substr(gensub(/b/, "ö", 1, s), 3, 2)
	s = "éxé"; gsub(/x/, "y", s); print s, length(s), substr(s, 2, 1), index(s, "y")
	s = "x"; sub(/x/, "", s); u = s "é"; print length(s), length(u)
	s = "ab cd"; gsub(/ /, ",", s); n = split(s, A, ","); print n, length(A[1]), A[2]
	n = split("é,ü,öö", A, ","); print n, length(A[1]), length(A[3]), substr(A[3], 2), index(A[3], "ö")
	s = "a:b:cd"; sub(/a/, "a", s); n = split(s, A, ":"); m = length(A[3]); n = split("ü:ä:é", A, ":"); print m, length(A[3]), A[3] A[1]
	n = split("aa bb", A, / /); m = length(A[1]); n = split("ää bb", A, / /); print m, length(A[1]), substr(A[1], 2)
	s = "a.b"; gsub(/[.]/, "", s); n = split(s "é", B, ""); print n, B[3]
	s = "p q"; sub(/q/, "r", s); s = s "ß"; gsub(/ß/, "ss", s); print s, length(s)
}
--- each-env LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_FULL_MATCHER=1 LC_ALL=C.UTF-8,VESK_NO_DFA=1
--- stdout
a-b-c 5 6 é 6
aéb 3 é 3
axéxb 5 éxb 5
6 öx
éyé 3 y 2
0 1
2 2 cd
3 1 2 ö 1
2 1 éü
2 2 ä
3 é
p rss 5
