# Field splitting, field and NF assignment, field-separator settings,
# split and patsplit.
=== default splitting ignores leading and trailing blanks
$ printf '  a  b\tc  \n' | vesk '{print NF; print $1 "|" $2 "|" $3}'
--- stdout
3
a|b|c
=== a field beyond NF is empty and does not change NF
$ echo 'a b c' | vesk '{x = $5; print NF "[" x "]"}'
--- stdout
3[]
=== one-character FS gives empty fields
$ printf ',a,,b,\n' | vesk -F, '{print NF; for (i = 1; i <= NF; i++) printf "[%s]", $i; print ""}'
--- stdout
5
[][a][][b][]
=== a tab FS keeps leading empty fields
$ printf '\ta\tb\n' | vesk -F'\t' '{print NF "[" $1 "][" $2 "]"}'
--- stdout
3[][a]
=== a bar FS is a plain character
$ echo 'a|b|c' | vesk -F'|' '{print NF, $2}'
--- stdout
3 b
=== -F t is the letter t, -F '\t' is a tab
$ printf 'atb\tc\n' | vesk -F t '{print NF ":" $1}'; printf 'atb\tc\n' | vesk -F '\t' '{print NF ":" $1}'
--- stdout
2:a
2:atb
=== a two-character FS is a regular expression
$ echo 'xa|by' | vesk -F'a|' '{print NF ":" $1 ":" $2}'
--- stdout
2:x:|by
=== a regular-expression FS matching at the end leaves an empty field
$ echo 'a::b::' | vesk -F'::' '{print NF ":" $2 ":" $3 ":"}'
--- stdout
3:b::
=== empty FS makes every character a field
$ echo abc | vesk 'BEGIN{FS=""} {print NF, $1, $3}'
--- stdout
3 a c
=== FIELDWIDTHS
$ printf 'abcdef\na\n' | vesk 'BEGIN{FIELDWIDTHS="2 3"} {print NF ":" $1 ":" $2 ":"}'
--- stdout
2:ab:cde:
2:a::
=== FIELDWIDTHS counts its widths even after a first field was read
$ printf 'ab\n' | vesk 'BEGIN{FIELDWIDTHS="2 3"} {x = $1; print NF}'
--- stdout
2
=== FIELDWIDTHS with a negative width is fatal
$ echo x | vesk 'BEGIN{FIELDWIDTHS="2 -3"}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: invalid FIELDWIDTHS value, near `-3'\n
--- status 2
=== FIELDWIDTHS with a letter is fatal
$ echo x | vesk 'BEGIN{FIELDWIDTHS="2 3x 4"}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: invalid FIELDWIDTHS value, near `3x 4'\n
--- status 2
=== FPAT fields
$ echo 'abc,"d,e",f' | vesk 'BEGIN{FPAT="([^,]*)|(\"[^\"]*\")"} {print NF; print $2}'
--- stdout
3
"d,e"
=== FPAT with a possibly empty match after a comma gives an empty last field
$ echo 'a,' | vesk 'BEGIN{FPAT="[^,]*"} {print NF "[" $1 "][" $2 "]"}'
--- stdout
2[a][]
=== FPAT and patsplit: ^ matches only at the start of the record
$ echo 'aaa' | vesk 'BEGIN { FPAT = "^a" } { print NF, $1; n = patsplit($0, p, /^a/); print n; n = patsplit("abab", p, /^ab|b/, s); print n, p[1], p[2], "[" s[1] "]" }'
--- stdout
1 a
1
2 ab b [a]
=== UTF-8: FPAT steps over whole characters after an empty match
$ printf 'éé\n' | vesk 'BEGIN { FPAT = "x*" } { print NF; n = patsplit($0, p, "x*", s); print s[0] "|" s[1] "|" s[2] }'
--- env LC_ALL=C.UTF-8
--- stdout
3
|é|é
=== PROCINFO["FS"] follows the splitting mode
$ vesk 'BEGIN{print PROCINFO["FS"]; FIELDWIDTHS="1"; print PROCINFO["FS"]; FPAT="x"; print PROCINFO["FS"]; FS=FS; print PROCINFO["FS"]}'
--- stdout
FS
FIELDWIDTHS
FPAT
FS
=== assigning a field beyond NF extends the record
$ echo 'a b c' | vesk '{$5 = "e"; print; print NF}'
--- stdout
a b c  e
5
=== NF=2 truncates the record, even before anything read NF
$ echo 'a b c' | vesk -v OFS=- '{NF = 2; print; print NF}'
--- stdout
a-b
2
=== NF=5 then a field assignment keeps NF
$ echo 'a b c' | vesk '{NF = 5; $4 = "x"; print NF; print $0 "|"}'
--- stdout
5
a b c x |
=== NF=0 empties the record
$ echo 'a b c' | vesk '{NF = 0; print length($0) ":" $0 ":"}'
--- stdout
0::
=== fields read before and after the record changes under them, in the same statement too
$ vesk -f prog.awk input
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- file prog.awk
NR == 1 { k = $1; e[1] = $2; j = $3 }
{ print $1, ($1 = "q"), $1; x = $2; $2 = "z"; print x, $2; y = $3 $1; NF = 2; print y, $3 "|", $0; if ($1 == "q") n++; s += $4 }
$2 ~ /z/ { print "m", $(1), $5 "" }
END { print n, s, $1, $2, k, e[1], j }
--- file input
a b c 4
d e f 5
--- stdout
a q q
b z
cq | q z
m q 
d q q
e z
fq | q z
m q 
2 0 q z a b c
=== fields added to sums as statements keep their text and how they compare
$ vesk -f prog.awk input
--- file prog.awk
BEGIN { u = 1 }
{ s += $2; t -= $3; u *= $1; v += $9 }
{ print $2, $3, ($2 == 10), ($3 == "1e2"), ($3 == 100), ($1 < 2), length($2) }
END { print s, t, u, v, $2 $3 }
--- file input
x 010 1e2
 3  12  -.5e1 
2 abc +4
1.5 0x1A 1e2
--- stdout
010 1e2 1 1 1 0 3
12 -.5e1 0 0 0 0 2
abc +4 0 0 0 0 3
0x1A 1e2 0 1 1 1 4
22 -199 0 0 0x1A1e2
=== a number in a field is formatted with CONVFMT
$ echo 'a b c' | vesk -v CONVFMT=%.2g '{$3 = 3.14159; print}'
--- stdout
a b 3.1
=== a field assignment rebuilds with OFS
$ echo 'a b c' | vesk -v OFS=: '{$2 = "X"; print; print $3}'
--- stdout
a:X:c
c
=== setting NF negative is fatal
$ echo a | vesk '{NF = -1}'
--- stderr re
vesk: (cmd\. line:\d+: )?\(FILENAME=- FNR=1\) fatal: NF set to negative value\n
--- status 2
=== assigning a field at the largest field number fails cleanly
$ vesk 'BEGIN { $(9223372036854775807) = 1; print "not reached" }'
--- stderr re
vesk: cmd\. line:1: fatal: .*
--- status 2
=== assigning $0 splits the new text
$ echo 'a b' | vesk '{$0 = "x y z"; print NF, $2}'
--- stdout
3 y
=== a number assigned to $0 is split as its text
$ echo 'a' | vesk '{$0 = 12; print NF, $1 + 1}'
--- stdout
1 13
=== a change of FS applies from the next record
$ printf 'a b\nc,d\n' | vesk '{FS = ","; print $1}'
--- stdout
a
c
=== fields that look like numbers compare as numbers
$ echo '10 9' | vesk '{print ($1 > $2)}'
--- stdout
1
=== POSIX mode keeps newlines inside fields
$ vesk --posix 'BEGIN{n = split("a\nb c", x, " "); print n}'
--- stdout
2
=== split with separators rebuilds the text
$ vesk 'BEGIN{s = "  a   b\tc  "; n = split(s, a, " ", sep); t = sep[0]; for (i = 1; i <= n; i++) t = t a[i] sep[i]; print n, (t == s), "[" sep[0] "][" sep[1] "][" sep[3] "]"}'
--- stdout
3 1 [  ][   ][  ]
=== split with the default FS ignores leading and trailing blanks
$ vesk 'BEGIN{n = split("  x  y  ", a); print n, a[1], a[2]}'
--- stdout
2 x y
=== split at a single character is not a regular expression
$ vesk 'BEGIN{n = split("a.b.c", a, "."); print n, a[3]}'
--- stdout
3 c
=== split with a regular-expression constant
$ vesk 'BEGIN{n = split("a1b22c", a, /[0-9]+/, s); print n, a[3], s[2]}'
--- stdout
3 c 22
=== split with an empty separator gives one piece per character
$ vesk 'BEGIN{n = split("abc", a, "", s); print n, a[2], length(s), "[" s[1] "]"}'
--- stdout
3 b 2 []
=== split of an empty string clears the arrays
$ vesk 'BEGIN{a[1] = 1; s[1] = 1; n = split("", a, ",", s); print n, length(a), length(s)}'
--- stdout
0 0 0
=== split pieces compare as numbers
$ vesk 'BEGIN{split("10 9", a); print (a[1] > a[2])}'
--- stdout
1
=== a text compared with a text constant is tested as a number once, and a rebuilt record keeps what it found
# the second program compares nothing: its rebuilt field is a text
$ vesk -f s.awk s.txt; vesk '{ $1 = $1; y = $0; print ($1 < 10) }' s.txt
--- file s.awk
{ $1 = $1; if ($1 == "x") n++; y = $0; print ($1 < 10) }
{ v = $2; if (v != "x") n++; $3 = v; y = $0; print ($3 < 10) }
{ split($0, a); if (a[2] == "x") n++; $3 = a[2]; y = $0; print ($3 < 10) }
{ v = $1; if (v == "x" || n > 99) n++; $3 = v; y = $0; print ($3 < 10) }
{ v = $1; t = (v == "x"); $3 = v; y = $0; print ($3 < 10) }
--- file s.txt
9.5 8.25 z
--- stdout
1
1
1
1
1
0
=== split with the same array twice is fatal
$ vesk 'BEGIN{split("a b", a, " ", a)}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: split: cannot use the same array for second and fourth args\n
--- status 2
=== split with a fourth argument in traditional mode is fatal
$ vesk --traditional 'BEGIN{split("a b", a, " ", s)}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: split: fourth argument is a vesk extension\n
--- status 2
=== patsplit with separators
$ vesk 'BEGIN{n = patsplit("ab12cd345e", a, "[0-9]+", s); print n, a[1], a[2], s[0], s[1], s[2]}'
--- stdout
2 12 345 ab cd e
=== patsplit with an empty pattern is fatal
$ vesk 'BEGIN{patsplit("a", a, "")}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: patsplit: third argument must be non-null\n
--- status 2
=== patsplit with the same array twice is fatal
$ vesk 'BEGIN{patsplit("a1", a, "[0-9]", a)}'
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: patsplit: cannot use the same array for second and fourth args\n
--- status 2
=== paragraph mode: trailing blanks make no empty field
$ printf 'a b  \nc \n\nd\n' | vesk 'BEGIN{RS=""} {print NF ":" $NF}'
--- stdout
3:c
1:d
=== split with an explicit separator in paragraph mode
$ printf 'x\n' | vesk 'BEGIN{RS=""} {n = split(" a::b::", p, "::"); print n "[" p[1] "][" p[3] "]"}'
--- stdout
3[ a][]
=== UTF-8: empty FS, FIELDWIDTHS and split count characters
$ echo 'aébcd' | vesk 'BEGIN{FS=""} {print NF, $2; FIELDWIDTHS="2 2"; $0 = $0; print NF, $1, $2; n = split("xéy", a, ""); print n, a[2]}'
--- env LC_ALL=C.UTF-8
--- stdout
5 é
2 aé bc
3 é
=== UTF-8: fields read by length, index and substr survive a rebuilt record
$ vesk '{ a = substr($1, 2); b = length($2) index($2, "r"); $3 = "x"; c = length($0); print a, b, length($1), substr($1, 2, 2), index($2, "r"), substr($2, 2), c; print }' in
--- file in
héllo wörld ñu
αβγ δε ζ
plain ascii text
--- env LC_ALL=C.UTF-8
--- stdout
éllo 53 5 él 3 örld 13
héllo wörld x
βγ 20 3 βγ 0 ε 8
αβγ δε x
lain 50 5 la 0 scii 13
plain ascii x
=== split into an array an earlier split filled: new values, keys, count and order
$ vesk -f prog
--- file prog
BEGIN {
	n = split("a b c d e", a); x = a[2]; a[3] = a[3] + 0; a[4] = 7
	m = split("p q", a); print n, m, length(a), x, (3 in a), a[1] a[2]
	m = split("1 2 3 4 5 6", a); s = ""; for (k = 1; k <= m; k++) s = s a[k] "+"; print m, length(a), s, a[6] + 1
	delete a[2]; a[2][1] = "deep"; print split("u v w", a), length(a), a[1] a[2] a[3]
	split("a b", a); print split("", a), length(a); split("a b", a); print split("   ", a), length(a)
	split("x y z", a); a[1] = split("k l m n", a); print a[1], a[4], length(a)
	for (i = 1; i <= 1100; i++) big = big i " "
	split(big, b); split("q r s", b); delete c; split("q r s", c); print split(big, b), length(b), b[1100]
	split("q r s", b); sb = sc = ""; for (k in b) sb = sb k b[k]; for (k in c) sc = sc k c[k]; print (sb == sc), sb
}
--- each-env - NHAT=2
--- stdout
5 2 2 b 0 pq
6 6 1+2+3+4+5+6+ 7
3 3 uvw
0 0
0 0
4 n 4
1100 1100 1100
1 1q2r3s
=== split refills earlier pieces of every length with longer and shorter text
$ vesk -f prog
--- file prog
BEGIN {
	s = ""; for (k = 0; k <= 20; k++) s = s substr("abcdefghijklmnopqrstuvwxyz", 1, k) ","
	t = ""; for (k = 0; k <= 20; k++) t = t toupper(substr("abcdefghijklmnopqrstuvwxyz", k + 1, 20 - k)) "e "
	split(s, a, ","); n = split(t, a, /e[ rs]/); r = ""; for (k = 1; k <= n; k++) r = r a[k] "|"; print n, r
	m = split(s, a, ","); r = ""; for (k = 1; k <= m; k++) r = r a[k] "|"; print m, r
}
--- stdout
22 ABCDEFGHIJKLMNOPQRST|BCDEFGHIJKLMNOPQRST|CDEFGHIJKLMNOPQRST|DEFGHIJKLMNOPQRST|EFGHIJKLMNOPQRST|FGHIJKLMNOPQRST|GHIJKLMNOPQRST|HIJKLMNOPQRST|IJKLMNOPQRST|JKLMNOPQRST|KLMNOPQRST|LMNOPQRST|MNOPQRST|NOPQRST|OPQRST|PQRST|QRST|RST|ST|T|||
22 |a|ab|abc|abcd|abcde|abcdef|abcdefg|abcdefgh|abcdefghi|abcdefghij|abcdefghijk|abcdefghijkl|abcdefghijklm|abcdefghijklmn|abcdefghijklmno|abcdefghijklmnop|abcdefghijklmnopq|abcdefghijklmnopqr|abcdefghijklmnopqrs|abcdefghijklmnopqrst||
=== split refills an array across leaves: shrinking empties one, growing makes it again
$ vesk 'BEGIN { for (i = 1; i <= 70; i++) t = t i " "; n = split(t, a); m = split("x y z", a); k = split(t, a); r = ""; for (i = 30; i <= 70; i += 20) r = r a[i] ","; delete c; split(t, c); sa = sc = ""; for (j in a) sa = sa j; for (j in c) sc = sc j; print n, m, k, length(a), r, (sa == sc), (34 in a) }'
--- each-env - NHAT=4
--- stdout
70 3 70 70 30,50,70, 1 1
=== split shrinking an array forgets the leaf an element read before was found in
$ vesk 'BEGIN { for (i = 1; i <= 40; i++) t = t i " "; split(t, a); x = a[35]; split("p q r", a); y = a[35]; print x, "[" y "]", length(a) }'
--- stdout
35 [] 4
=== split refills an array changed between calls: keys added, deleted and made again, sorted, another array between
$ vesk -f prog
--- file prog
function f(s, loc,   n) { n = split(s, loc); split("p", loc); return n loc[1] length(loc) ";" }
BEGIN {
	split("a b c", a); a[0] = "z"; n = split("d e f", a); print n, length(a), (0 in a), a[1] a[2] a[3]
	split("a b c", a); a[4] = "extra"; n = split("g h i", a); print n, length(a), (4 in a), a[1] a[2] a[3]
	split("a b c", a); delete a[2]; a[2] = "q"; n = split("j k l m", a); print n, length(a), a[1] a[2] a[3] a[4]
	split("c b a", a); asort(a); n = split("x y", a); print n, length(a), a[1] a[2]
	split("1 2 3", a); split("4 5", b); n = split("6 7 8 9", a); print n, length(a), length(b), a[1] a[4] b[2]
	for (i = 1; i <= 3; i++) r = r f(i " x y" substr(" z", 1, 2 * (i == 2)))
	print r
}
--- stdout
3 3 0 def
3 3 0 ghi
4 4 jklm
2 2 xy
4 4 2 695
3p1;4p1;3p1;
=== split refills pieces an earlier use made numbers
$ vesk 'BEGIN { split("10 20 3e1", a); s = a[1] + a[2] + a[3]; split("x 5", a); print s, (a[1] == 0), a[1], a[2] + 1, (a[2] < 10), length(a) }'
--- stdout
60 0 x 6 1 2
=== split of a field keeps its pieces when the record changes
$ printf 'one two three\nfour five\na-b-c -\n' | vesk '{ n = split($0, w); $0 = "zz"; print n, w[1], w[n], length(w), $0 }'
--- stdout
3 one three 3 zz
2 four five 2 zz
2 a-b-c - 2 zz
=== split of a field by a separator taken from another field
$ printf 'a-b-c -\nx.y .\n' | vesk '{ print split($1, p, $2), p[3], p[1] }'
--- stdout
3 c a
2  x
=== rebuilt records: fields move to the new text, those still held keep theirs
$ echo 'a b c d' | vesk '{ $3 = "Z"; print; print $2, $3, NF; $1 = "Q"; print; $5 = "e"; print; print length($4); $3 = "W"; print $2, $0, $2; print $2 ($3 = "Y") $2, $0 }'
--- stdout
a b Z d
b Z 4
Q b Z d
Q b Z d e
1
b Q b W d e b
bYb Q b Y d e
=== UTF-8: rebuilt and split fields count characters
$ echo 'é b cé d' | vesk '{ $2 = "x"; print length($1), length($3), substr($3, 2), length($0); $1 = $1; print toupper($0), index($0, "d"), length($NF) }'
--- env LC_ALL=C.UTF-8
--- stdout
1 2 é 8
É X CÉ D 8 1
=== UTF-8: regexp FS, FPAT, split and patsplit count characters, record after record and in texts made while the program runs
$ vesk -f prog.awk input; vesk -f fpat.awk input
--- file prog.awk
BEGIN { FS = ",|:.:"; OFS = "," }
{ a = $1; print NR ": " a, NF, $NF }
NR == 3 { $2 = "é:é:é"; n = split($0, p); print "split", n, p[2]; $0 = $0; print "rebuilt", NF, $3 }
NR == 4 { $0 = "b,é:é:é"; print "assigned", NF, $2; $0 = "c,x:y:z"; print "ascii", NF, $3 }
END {
	while ((getline v < "words") > 0) print "split", split(v, p, /,|:.:/), p[2]
	close("words")
	while ((getline v < "words") > 0) print "patsplit", patsplit(v, p, /[a-z]+|:.:/), p[3]
}
--- file fpat.awk
BEGIN { FPAT = "[a-z]+|:.:" }
{ a = $1; print NR, a, NF, $NF }
--- file input
ab:q:cd,e
ab:é:cd,e
x,y:q:z
w,v
ab,cd:é:ef
--- file words
q,r:s:t
q,r:é:t
é:é:é
--- stdout
1: ab,3,e
2: ab,3,e
3: x,3,z
split,4,é
rebuilt,4,é
4: w,2,v
assigned,3,é
ascii,3,z
5: ab,3,ef
split,3,r
split,3,r
split,2,é
patsplit,4,:s:
patsplit,4,:é:
patsplit,1,
1 ab 4 e
2 ab 4 e
3 x 4 z
4 w 2 v
5 ab 4 ef
--- each-env LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,VESK_FULL_MATCHER=1 LC_ALL=C.UTF-8,VESK_NO_DFA=1
=== default splitting of long records: fields across 64-byte blocks, split lazily
$ python3 -c 'print(" " * 70 + "x" + "\t" * 64 + "yy   "); print("a" * 130 + " b"); print(" " * 63 + "z"); print(" " * 64 + "z" + " " * 64); print(" ".join("f%d" % i for i in range(1, 41))); print()' > f; vesk '{ a = $3; n = NF; print a "|" n "|" $NF "|" length($1) "|" substr($1, 1, 2) }' f; vesk --posix '{ print NF, $2 }' f
--- stdout
|2|yy|1|x
|2|b|130|aa
|1|z|1|z
|1|z|1|z
f3|40|f40|2|f1
|0||0|
2 yy
2 b
1 
1 
40 f2
0 
=== one-character FS on long records: empty fields at block edges, a separator at the end, lazy splitting
$ python3 -c 'print("a" * 63 + ":" + ":" * 64 + "b:"); print(":".join("f%d" % i for i in range(1, 41)) + ":"); print("x" * 200)' > f; vesk -F: '{ a = $3; print NF, length($1), a, $(NF - 1), $NF "|" }' f; vesk -F: '{ n = 0; for (i = 1; i <= NF; i++) n += length($i); print n }' f
--- stdout
67 63  b |
41 2 f3 f40 |
1 200  xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx|
64
111
200
=== split by a short sequence finds every separator, in long texts and beside other characters
$ vesk -f prog
--- file prog
BEGIN {
	n = split("one two three four five six seven eight nine ten", p, /e[ rs]/, q)
	print n; for (i = 1; i <= n; i++) printf "%s|", p[i]; print ""; for (i = 1; i < n; i++) printf "%s|", q[i]; print ""
	n = split("aeébe rc", p, /e[ rs]/); print n, p[1], p[2]
	n = split("es" "eser" "eres" "e e e", p, /e[ rs]/); print n, p[n - 1] "|" p[n]
}
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- stdout
5
on|two thre|four fiv|six seven eight nin|ten|
e |e |e |e |
2 aeéb rc
8 |e
=== a field taken by a concatenation or a built-in, before and after a variable gets its first value, then the field changed
$ vesk '{ s = $1 v; n = length($2 w); v = "x"; w = "yy"; $1 = "z"; $2 = "q"; print s, n, $1 v, length($2 w), $0 }'
--- stdin
a bb
c dd
--- stdout
a 2 zx 3 z q
cx 4 zx 3 z q
=== a shorter record after a longer one: the fields past its own are empty, also when assigned or NF grows
$ vesk '{ print NF, $4 "|" $6; if (NR == 2) { $5 = "z"; print; print NF } if (NR == 3) { NF = 6; print; $6 = "w"; print } if (NR == 4) print $0 "|" $7 }' f
--- file f
a b c d e f g
x y
p
q r s t u v w x
--- stdout
7 d|f
2 |
x y   z
5
1 |
p     
p     w
8 t|v
q r s t u v w x|w
=== fields of a record that were assigned, shared or made wide are not the next record's
$ vesk '{ if (NR == 1) { $2 = "ASSIGNED"; n = length($3); s = $4 $4; a[$1] = $3 } print $1, $2, $3, $4, NF, length($3) } END { print n, s, a["aé"] }' f; vesk -v FIELDWIDTHS='2 2 2' '{ if (NR == 1) $2 = "long text"; print $1 "|" $2 "|" $3 "|" NF }' g; vesk -v 'FPAT=[a-zé]+' '{ if (NR == 1) { $1 = "X"; x = length($3) } print $1, $2, $3, NF }' f
--- env LC_ALL=C.UTF-8
--- file f
aé bé cé dé
w x y
--- file g
aabbcc
ddeeff
--- stdout
aé ASSIGNED cé dé 4 2
w x y  3 1
2 dédé cé
aa|long text|cc|3
dd|ee|ff|3
X bé cé 4
w x y 3
=== a sum of a field leaves the field a string to a store and a rebuilt record
$ printf 'a 1.0\nb 1.0\nc 65\n' | vesk '{ s += $2; $2 = $2; x = $0; printf "%d %c|", ($2 == 1), $2 } END { print s }'
--- stdout
0 1|0 1|0 6|67
=== a field read as a number by printf, sprintf or an operator keeps no number for a store and a rebuilt record
$ printf '+65,66\n+66,66\n' | vesk -F, '{ printf "%c %d|", $1, $1; s = sprintf("%d", $2); print $1 + 0, substr("abcdef", $2 - 63), $($2 - 65) s; $1 = $1; $2 = $2; x = $0; printf "%c%c|\n", $1, $2 }'
--- stdout
A 65|65 cdef +6566
+6|
B 66|66 cdef +6666
+6|
=== a field looked up as a subscript keeps no number for a store and a rebuilt record
$ printf '100 66\n101 67\n' | vesk '{ y = a[1] b[1]; z = a[$1]; for (i = 1; i <= NF; i++) b[$i]++; $1 = $1; x = $0; printf "%c|", $1; c[$2] = c[1] $NF; $2 = $2; x = $0; printf "%c|\n", $2 }'
--- stdout
1|6|
1|6|
=== a field the program assigned keeps the number a subscript lookup gave it, as the value it shares does
$ printf '65 x\n66 y\n' | vesk '{ a[1] = a[1] $1; $1 = $1; a[2] = a[$1] $0; printf "%c|", $1 } END { print "" }'
--- stdout
A|B|
=== a field looked up as a key of a string array keeps no number either
$ printf '100 66\n101 67\n' | vesk '{ a["x"]; z = a[$1]; for (i = 1; i <= NF; i++) a[$i]++; $1 = $1; x = $0; printf "%c|", $1; $2 = $2; x = $0; printf "%c|\n", $2 }'
--- stdout
1|6|
1|6|
