# Expressions, comparisons, truth, arrays, for-in orders, asort/asorti,
# division by zero.
=== assignment is an expression
$ vesk 'BEGIN{x=y=5; print x, y; print (x=3)+1}'
--- stdout
5 5
4
=== arithmetic and powers
$ vesk 'BEGIN{print 0^0, 2^-2, 2^10, 7%3, -7%3, (2^0.5 > 1.414), -3, 1/4, 2*3.5, 10-12.5}'
--- stdout
1 0.25 1024 1 -1 1 -3 0.25 7 -2.5
=== a number constant joined to a variable by an operator
$ vesk -f prog.awk
--- file prog.awk
function f(p) { return 3 * p }
BEGIN {
	v = 3; s = "4x"; print 2 * v, 10 - v, 2 ^ v, 7 % v, 1 / v, 2 * s, 2 * s, 2 * u, f(2), f(), f("1e1")
	CONVFMT = "%.2f"; x = 1 / v; print (x ""), 2 * 2 * v + 1
	print 5 / z
}
--- stdout
6 7 8 1 0.333333 8 8 0 6 0 30
0.33 13
--- stderr
vesk: prog.awk:5: fatal: division by zero attempted
--- status 2
=== a number constant joined to an array parameter
$ vesk -f prog.awk
--- file prog.awk
BEGIN { w[1] = 1; print g(w) }
function g(p) { return 1 - p }
--- stderr
vesk: prog.awk:2: fatal: attempt to use array `w' in a scalar context
--- status 2
=== an untyped variable in arithmetic is 0 and stays untyped
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	w = -3; print u * 2, u + w, u * w, w * u, u - u
	s = 1; s += u * 2; t = u * 5; x = u * w; print s, t, x, length(t)
	if (u % 2 == 0) print "even"
	n = u - 1; print n, (u ""), length(u)
}
--- stdout
0 -3 0 0 0
1 0 0 1
even
-1  0
=== operators with constants one after another, the last on a line of its own
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	x = 7; print (x + 1) % 3, (x * 2 + 1) / 5, (x - 1) ^ 2 % 7, -x * 2 - 1, (x "") * 2 + 1
	y = (x * 2 + 1) \
		% 0
}
--- stdout
2 3 1 -15 15
--- stderr
vesk: prog.awk:4: fatal: division by zero attempted in `%'
--- status 2
=== unary plus and minus make numbers
$ vesk 'BEGIN{s = "3x"; print +s, -s, -"", +"1e2"}'
--- stdout
3 -3 0 100
=== increments on shared and untyped values
$ vesk 'BEGIN{x=1; y=x; x++; print x, y; print z++, z; print ++w, w--, w; a["k"]++; print a["k"]}'
--- stdout
2 1
0 1
1 1 0
1
=== compound assignments
$ vesk 'BEGIN{x=6; x*=2; print x; x/=4; print x; x%=2; print x; x+=10; print x; x-=1; print x; x^=2; print x; y=x; y+=1; print x, y}'
--- stdout
12
3
1
11
10
100
100 101
=== truth of values
$ vesk 'BEGIN{print !0, !"", !x, !"0", !" ", !"a", !0.0, !"0.0", !1}'
--- stdout
1 1 1 0 0 0 1 0 0
=== an input field 0 is false, the string constant "0" is true
$ vesk '{ print ($1 ? "t" : "f"), ("0" ? "t" : "f") }'
--- stdin
0
0.0
 1
x
--- stdout
f t
f t
t t
t t
=== strnum values from -v compare as numbers, string constants as strings
$ vesk -v x=0 -v y=" 12 " -v z=10.0 'BEGIN{ if (x) print "x true"; else print "x false"; if ("0") print "s0 true"; print (y==12), ("10.0"==10), (z==10), ("10"<9), (z<9) }'
--- stdout
x false
s0 true
1 0 1 1 0
=== fields compare as numbers when both look numeric
$ vesk '{ print ($1 == 10), ($1 < $2) }'
--- stdin
10.0 9
9 10
9a 10
--- stdout
1 0
0 1
0 0
=== string ordering
$ vesk 'BEGIN{print ("" < "a"), ("" == ""), ("abc" < "abd"), ("ab" < "abc"), ("b" > "abc"), ("a" == "a "), ("B" < "a")}'
--- stdout
1 1 1 1 1 0 1
=== long strings that differ only in length
$ vesk 'BEGIN{a = sprintf("%70000s", ""); b = a "x"; print (a < b), (b > a), (a == b), (a "" == a)}'
--- stdout
1 1 0 1
=== IGNORECASE folds string comparison
$ vesk 'BEGIN{IGNORECASE=1; print ("ABC"=="abc"), ("abc" < "ABD"), ("a" < "B"); IGNORECASE=0; print ("ABC"=="abc")}'
--- stdout
1 1 1
0
=== IGNORECASE from -v is input text tested by its number
$ vesk -v IGNORECASE=yes 'BEGIN{print ("A"=="a"); IGNORECASE="yes"; print ("A"=="a"); IGNORECASE=0; print ("A"=="a")}'
--- stdout
0
1
0
=== IGNORECASE assigned a number that has been printed
$ vesk 'BEGIN{print 0; IGNORECASE=0; print ("A"=="a"); IGNORECASE=1; print ("A"=="a")}'
--- stdout
0
0
1
=== NaN values are true and equal to each other
$ vesk 'BEGIN{n = -log(-1); m = -log(-1); print (n ? "t" : "f"), (n == m), (n > 1e308)}'
--- stdout
t 1 1
--- stderr
vesk: cmd. line:1: warning: log: received negative argument -1
vesk: cmd. line:1: warning: log: received negative argument -1
=== logical operators short-circuit and yield 0 or 1
$ vesk 'function f(){print "called"; return 1} BEGIN{print (0 && f()), (2 && "a"), ("" || 0), (1 || f()), ("x" || f())}'
--- stdout
0 1 0 1 1
=== tests of variables against constants and each other, joined by && and ||
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	a = "x"; b = 2; c = 3
	print (a == "x" || b < c), (a == "y" || b < c), (a == "y" || b > c), (a == "x" && b > c), (a == "x" && b < c)
	v = a == "y" && b < c; w = b < c || a == "y"; print v, w, (b == "2" || 0), (c == "3.0" || 0)
	n = 0; while (b < c && n < 5) n++; print n
	if (a == "y" || b >= c) print "no"; else print "yes"
}
--- stdout
1 1 0 0 1
0 1 1 0
5
yes
=== a variable tested against a string constant deciding a jump
$ vesk -f prog.awk
--- stdin
1e1 b
10 c
--- file prog.awk
function kind(ch) { if (ch == "+") return "plus"; else if (ch != "-") return "other"; return "minus" }
BEGIN {
	print kind("+"), kind("-"), kind("x"), kind(""), kind(), kind("+ ")
	n = 1; if (n == "1") print "one"; x = 0.1; s = x ""; CONVFMT = "%.2f"; if (x == "0.10") print "reformatted"
	if (u == "") print "empty"; if (u != "" || n == "1") print "or"; if (n == "1" && x != "0.1") print "and"
	v = (n == "1" || 0); w = (n == "2" && 1); print v, w
	IGNORECASE = 1; c = "A"; if (c == "a") print "folded"
}
{ if ($1 == "10") print "field", $1 }
--- stdout
plus minus other other other other
one
reformatted
empty
or
and
1 0
folded
field 10
=== conditional expression
$ vesk 'BEGIN{x = 5; print (x > 3 ? "big" : "small"), (x < 3 ? "big" : "small")}'
--- stdout
big small
=== concatenation and appending in place
$ vesk 'BEGIN{s="ab"; s = s s; print s; t = s; s = s "x"; print s, t; n = 12; n = n 3; print n+1, length(n)}'
--- stdout
abab
ababx abab
124 3
=== appending to a number forgets the format that made its text
$ vesk 'BEGIN{x = 0.5; x = x "1"; CONVFMT = "%.2f"; print x ""; y = 3.14159; print (y ""); CONVFMT = "%.6g"; print (y "")}'
--- stdout
0.51
3.14
3.14159
=== a long string built piece by piece
$ vesk 'BEGIN{for (i = 0; i < 20000; i++) s = s "ab"; print length(s), substr(s, 39999)}'
--- stdout
40000 ab
=== range patterns
$ vesk '/a/,/b/'
--- stdin
x
a
m
b
y
ab
z
--- stdout
a
m
b
ab
=== a range whose end never matches stays on
$ vesk 'NR==2,/nomatch/ {print NR}'
--- stdin
1
2
3
4
--- stdout
2
3
4
=== regular-expression matching
$ vesk 'BEGIN{r = "^a.c$"; print ("abc" ~ r), ("abd" ~ r), ("abd" !~ r), ("xabc" ~ /abc/)} /b/ {print "rec", $0} $0 ~ "^c" {print "dyn", $0}'
--- stdin
abc
cde
--- stdout
1 0 1 1
rec abc
dyn cde
=== field references
$ vesk '{ print $1, $(1+1), $NF, NF; $5 = "e"; print; print NF; $0 = "p q"; print $2, NF }'
--- stdin
a b c
--- stdout
a b c 3
a b c  e
5
q 2
=== a field number truncates toward zero
$ vesk '{ print $1.9, $(2.5) }'
--- stdin
a b c
--- stdout
a b
=== a negative field number is fatal
$ vesk '{ print $(-1) }'
--- stdin
a
--- stderr
vesk: cmd. line:1: (FILENAME=- FNR=1) fatal: attempt to access field -1
--- status 2
=== division by zero
$ vesk 'BEGIN{x = 0; print 1/x}'
--- stderr
vesk: cmd. line:1: fatal: division by zero attempted
--- status 2
=== remainder by zero
$ vesk 'BEGIN{x = 0; print 1%x}'
--- stderr
vesk: cmd. line:1: fatal: division by zero attempted in `%'
--- status 2
=== division by negative zero
$ vesk 'BEGIN{x = -0; print 1/x}'
--- stderr
vesk: cmd. line:1: fatal: division by zero attempted
--- status 2
=== compound division by zero
$ vesk 'BEGIN{x = 5; y = 0; x /= y}'
--- stderr
vesk: cmd. line:1: fatal: division by zero attempted in `/='
--- status 2
=== compound remainder by zero
$ vesk 'BEGIN{x = 5; y = 0; x %= y}'
--- stderr
vesk: cmd. line:1: fatal: division by zero attempted in `%='
--- status 2
=== output before a fatal error comes out first
$ vesk 'BEGIN{print "before"; x = 0; print 1/x}' | cat
--- stdout
before
--- stderr
vesk: cmd. line:1: fatal: division by zero attempted
--- status 0
=== reading an element creates it, in does not
$ vesk 'BEGIN{x = a["x"]; print length(a); if ("y" in a) print "no"; print length(a), ("x" in a)}'
--- stdout
1
1 1
=== arrays of arrays and delete
$ vesk 'BEGIN{a[1][2]=3; a[1][3]=4; print length(a), length(a[1]), a[1][2]; delete a[1][2]; print length(a[1]), ((1,2) in a[1] ? "y" : "n"), (2 in a[1]), (3 in a[1]); delete a; print length(a)}'
--- stdout
1 2 3
1 n 0 1
0
=== subscripts joined by SUBSEP from numbers, texts and numbers made under CONVFMT
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	a[1, 2] = "x"; a[-3, 0.5, "z"] = "y"; a[1e20, 2^53] = "w"; a[1, 2, 3, 4, 5, 6] = "v"
	CONVFMT = "%.2f"; a[0.125, 7] = "u"; SUBSEP = "::"; a[3, 4] = "t"; a[i, j] = "s"
	n = 10; k = n / 4; a[n, k] = "r"; a[n "", k ""] = "q"
	for (key in a) out[++m] = key "=" a[key]
	PROCINFO["sorted_in"] = "@ind_str_asc"
	for (key in a) printf "%s=%s|", key, a[key]
	print ""
	SUBSEP = "\034"; print ((1, 2) in a), ((-3, 0.5, "z") in a), length(a)
}
--- stdout
-30.5z=y|0.127=u|12=x|123456=v|1000000000000000000009007199254740992=w|10::2.50=q|3::4=t|::=s|
1 0 8
=== multiple subscripts join with SUBSEP
$ vesk 'BEGIN{b[1,2]=5; print ((1,2) in b), ((2,1) in b); for (k in b) { split(k, p, SUBSEP); print p[1], p[2], length(k) } SUBSEP=":"; c["x","y"]=1; for (k in c) print k}'
--- stdout
1 0
1 2 3
x:y
=== a subscripted scalar is fatal
$ vesk 'BEGIN{a[1]=1; a[1][2]=3}'
--- stderr
vesk: cmd. line:1: fatal: attempt to use scalar `a["1"]' as an array
--- status 2
=== an element holding an array is no scalar
$ vesk 'BEGIN{a[1][2]=3; a[1]=5}'
--- stderr
vesk: cmd. line:1: fatal: attempt to use array `a["1"]' in a scalar context
--- status 2
=== a subarray is named by its subscript
$ vesk 'BEGIN{a["x"][1]=1; b = a["x"]}'
--- stderr
vesk: cmd. line:1: fatal: attempt to use array `a["x"]' in a scalar context
--- status 2
=== delete of a whole array and of elements
$ vesk 'BEGIN{a[1];a[2];a[3]; delete a[2]; print length(a), (2 in a); for (k in a) delete a[k]; print length(a), (k == 1 || k == 3)}'
--- stdout
2 0
0 1
=== SYMTAB reads and assigns variables
$ vesk 'BEGIN{x = 3; print SYMTAB["x"]; SYMTAB["x"] = 5; print x; SYMTAB["newvar"] = 7; print newvar}'
--- stdout
3
5
7
=== SYMTAB["NR"] is current
$ vesk 'END{print SYMTAB["NR"]}'
--- stdin
a
b
--- stdout
2
=== FUNCTAB elements name functions and cannot be assigned
$ vesk 'function f(){} BEGIN{print FUNCTAB["f"]; FUNCTAB["f"] = 1}'
--- stdout
f
--- stderr
vesk: cmd. line:1: fatal: cannot assign to elements of FUNCTAB
--- status 2
=== for-in walks the subscripts it had at its start
$ vesk 'BEGIN{a[1];a[2];a[3]; PROCINFO["sorted_in"]="@ind_num_asc"; for (k in a) { print k; delete a[3]; a[4] } print length(a)}'
--- stdout
1
2
3
3
=== for-in over an empty array skips the body
$ vesk 'BEGIN{n = 0; for (k in e) n++; print n, length(e)}'
--- stdout
0 0
=== for-in lists each kind of array in its own order, again and again
$ vesk -f prog.awk
--- file prog.awk
function keys(arr,   k, s, n) { s = ""; n = 0; for (k in arr) { n++; if (n <= 6) s = s " " k } return n ":" s }
BEGIN {
	for (i = 0; i < 3000; i += 7) c[i] = i          # leaves of several trees
	print "cint", keys(c)
	for (i = -5; i <= 5; i++) n[i] = i              # integer hash, pairs
	print "int", keys(n)
	c["x"] = 1; c[-3] = 2; c[2.5] = 3               # overflow first
	print "mixed", keys(c)
	PROCINFO["sorted_in"] = "@ind_num_desc"; print "desc", keys(c)
	delete PROCINFO["sorted_in"]
	for (k in n) { t += k; u = u k "," ; if (k == 0) delete n }
	print t, length(u), length(n)
	for (i = 1; i <= 3; i++) m[i] = i
	for (i in m) for (j in m) s = s i j " "
	print s
	for (k in m) { k = k "x"; v = v k }
	print v
	for (k in m) w = w (k + 1) length(k) (k < 10)
	print w
	d[1][2] = 3; d[1][5] = 4; d[7][1] = 1
	for (i in d) for (j in d[i]) z = z i "." j "=" d[i][j] " "
	print z
}
--- stdout
cint 429: 2436 2618 2415 2506 2933 2380
int 11: 0 4 5 -4 -1 3
mixed 432: x 2.5 2436 2618 2415 2506
desc 432: 2996 2989 2982 2975 2968 2961
0 27 0
11 12 13 21 22 23 31 32 33 
1x2x3x
211310410
1.2=3 1.5=4 7.1=1 
=== for-in over integer keys in full leaves, leaves with holes, and an overflow
$ vesk 'BEGIN { for (i = 0; i < 40; i++) d[i]; for (k in d) s = s k " "; print s; delete d[17]; delete d[0]; s = ""; for (k in d) s = s k " "; print s; d[-1]; d["x"]; s = ""; for (k in d) s = s k " "; print s }'
--- stdout
0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 
1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 
x -1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 
=== for-in left by return, break, continue and exit, its variable changed in the body
$ vesk -f prog.awk
--- file prog.awk
function first(arr,   k) { for (k in arr) return k }
function count(arr,   k, n) { for (k in arr) { if (k == 3) break; n++ } return n }
BEGIN {
	for (i = 1; i <= 5; i++) { a[i] = i; s["k" i] = i }
	PROCINFO["sorted_in"] = "@ind_num_asc"
	print first(a), count(a), first(s)
	for (k in a) { k = k "x"; out = out k } print out
	out = ""; for (k in a) { k++; out = out k } print out
	out = ""; for (k in s) { delete s[k]; k = k "!"; out = out k } print out, length(s)
	for (i = 1; i <= 3; i++) s["k" i] = i
	out = ""; for (k in s) for (j in s) out = out k j " "; print out
	out = ""; for (k in a) { if (k == 2) continue; out = out k } print out, k
	for (k in a) last = k; print last, k
	n = 0; for (k in a) { for (j in a) { if (j == 2) break; n++ } if (k == 4) break } print n, k, j
	PROCINFO["sorted_in"] = "@val_num_desc"; out = ""; for (k in a) out = out k; print out
	for (k in a) { print "exit at", k; exit }
}
END { for (k in a) if (k == 5) print "end", k }
--- stdout
1 2 k1
1x2x3x4x5x
23456
k1!k2!k3!k4!k5! 0
k1k1 k1k2 k1k3 k2k1 k2k2 k2k3 k3k1 k3k2 k3k3 
1345 5
5 5
4 4 2
54321
exit at 5
end 5
=== for-in's index values: kept by the body, changed, nested over the same array, deleted from, many loops deep
$ vesk -f prog.awk
--- file prog.awk
function rec(n,   k, s) { if (n == 0) return ""; for (k in small) s = s k rec(n - 1); return s "." }
function deep(   a1, a2, a3, a4, a5, a6, s) {
	for (a1 in small) for (a2 in mid) for (a3 in small) for (a4 in big) { for (a5 in small) for (a6 in mid) s++; if (a4 == 3) break }
	return s " " a1 a2 a3 a4 a5 a6
}
BEGIN {
	for (i = 1; i <= 5; i++) a[i] = i
	for (k in a) { kept[k] = k; last = k; s = s k }
	for (k in kept) t = t kept[k] "/" (k + 1)
	print s, t, last, k
	for (k in a) { printf "%s", k; u = k ""; v = k + 0.5 }
	print "", u, v, k
	for (k in a) { w = w k; k = "s" k; w = w k }
	print w, k
	for (k in a) { x = x k; k++; x = x k }
	print x, k
	small[1]; small[2]; for (i = 0; i < 300; i++) mid[i * 3]; for (i = 0; i < 70000; i++) big[i]
	print rec(2), deep()
	for (i = 1; i <= 4; i++) b[i] = i
	for (i in b) for (j in b) { delete b[j]; y = y i j }
	print y, length(b)
	for (i = 1; i <= 4; i++) b[i] = i
	for (k in b) { delete b; z = z k (k in b) }
	print z, length(b)
	c[3]; c[-2]; c["q"]; c[1.5]; c[0]; c[-7]
	for (k in c) { o = o k ","; c[k + 100] }
	print o, length(c)
	for (i = -3; i <= 3; i++) n[i] = i; n["x"]
	for (k in n) { p = p k ","; delete n[k]; delete n[-k] }
	print p, length(n)
	for (k in big) if (k % 10000 == 0) q = q k " "; else if (k == 69999) q = q k
	print q
}
--- stdout
12345 1/22/33/44/55/6 5 5
12345 5 5.5 5
1s12s23s34s45s5 s5
1223344556 6
112.212.. 2880000 2897232897
11121314 0
10203040 0
1.5,q,-7,-2,0,3, 11
x,0,-1,3,-3,-2,2,1, 0
0 10000 20000 30000 40000 50000 60000 69999
=== for-in over a string array lists its keys anew after any change, even to as many keys
$ vesk -f prog.awk
--- file prog.awk
function walk(arr,   k, s) { for (k in arr) s = s k " "; return s }
BEGIN {
	for (i = 1; i <= 4; i++) s["k" i]
	for (i in s) { o = o "[" walk(s) "]"; delete s[i]; s[i "z"] }
	print o
	print walk(s)
	for (k in s) delete s[k]
	for (i = 1; i <= 4; i++) s["k" i]
	print walk(s), walk(s)
	for (i in s) for (j in s) { delete s; p = p i j " " }
	print p, length(s)
	t["a"]; t["b"]; u["a"]; u["b"]
	print walk(t) walk(u) walk(t)
	split("p q r", t)
	print walk(t)
	delete t; t["x"]; t["y"]
	print walk(t)
	v["x"] = "c"; v["y"] = "a"; v["z"] = "b"; for (k in v) for (j in v) n++
	asort(v); print n, walk(v) v[1] v[2] v[3]
}
--- stdout
[k1 k2 k3 k4 ][k2 k3 k4 k1z ][k3 k4 k1z k2z ][k4 k1z k2z k3z ]
k1z k2z k3z k4z 
k1 k2 k3 k4  k1 k2 k3 k4 
k1k1 k1k2 k1k3 k1k4  0
a b a b a b 
1 2 3 
x y 
9 1 2 3 abc
=== for-in over a string array visits keys deleted before it reaches them: by the body, a nested loop, split, more than sixteen walks deep
$ vesk -f prog.awk
--- file prog.awk
function r(n,   k, s) { for (k in w) { s = s k; if (n == 0) delete w; else if (k == "a") s = s "(" r(n - 1) ")" } return s }
BEGIN {
	s["p"]; s["q"]; s["r"]; s["t"]
	for (k in s) { for (j in s) if (j != k) delete s[j]; o = o k length(s) }
	print o, length(s)
	w["a"]; w["b"]; w["c"]
	print r(20), length(w)
	for (i = 1; i <= 4; i++) s["k" i]
	for (k in s) last = k
	o = ""; for (k in s) { delete s[last]; last = ""; o = o k }
	print o, length(s)
	o = ""; for (k in s) { n = split("x y", s); delete t[k]; o = o k }
	print o, length(s), n
	for (i = 1; i <= 3; i++) { u["u" i]; v["v" i] }
	o = ""; for (k in u) for (j in v) { delete u; delete v[j]; o = o k j " " }
	print o, length(u), length(v)
}
--- stdout
p1q0r0t0 0
a(a(a(a(a(a(a(a(a(a(a(a(a(a(a(a(a(a(a(a(abc)bc)bc)bc)bc)bc)bc)bc)bc)bc)bc)bc)bc)bc)bc)bc)bc)bc)bc)bc)bc 0
k1k2k3k4 3
k1k2k3 2 2
u1v3 u1v1 u1v2  0 0
=== every predefined order
$ vesk -f prog.awk
--- file prog.awk
function walk(order,   k, s) {
	PROCINFO["sorted_in"] = order
	s = ""
	for (k in a)
		s = s (s == "" ? "" : " ") k
	print order ": " s
}
BEGIN {
	a["b"] = 3; a["a"] = 10; a[10] = "x"; a[9] = 2
	walk("@ind_str_asc"); walk("@ind_str_desc")
	walk("@ind_num_asc"); walk("@ind_num_desc")
	walk("@val_str_asc"); walk("@val_str_desc")
	walk("@val_num_asc"); walk("@val_num_desc")
	walk("@val_type_asc"); walk("@val_type_desc")
	PROCINFO["sorted_in"] = "@unsorted"
	n = 0
	for (k in a) n++
	print "@unsorted: " n
	PROCINFO["sorted_in"] = ""
	n = 0
	for (k in a) n++
	print "empty: " n
}
--- stdout
@ind_str_asc: 10 9 a b
@ind_str_desc: b a 9 10
@ind_num_asc: a b 9 10
@ind_num_desc: 10 9 b a
@val_str_asc: a 9 b 10
@val_str_desc: 10 b 9 a
@val_num_asc: 10 9 b a
@val_num_desc: a b 9 10
@val_type_asc: 9 b a 10
@val_type_desc: 10 a b 9
@unsorted: 4
empty: 4
=== numeric order over an integer array
$ vesk 'BEGIN{for (i = 12; i >= 1; i--) a[i] = i; PROCINFO["sorted_in"] = "@ind_num_asc"; for (k in a) s = s k " "; print s; PROCINFO["sorted_in"] = "@ind_num_desc"; s = ""; for (k in a) s = s k " "; print s}'
--- stdout
1 2 3 4 5 6 7 8 9 10 11 12 
12 11 10 9 8 7 6 5 4 3 2 1 
=== subarrays sort after scalars by value
$ vesk 'BEGIN{a[1] = 5; a[2][1] = 1; a[3] = "z"; PROCINFO["sorted_in"] = "@val_type_asc"; for (k in a) s = s k; PROCINFO["sorted_in"] = "@val_num_desc"; for (k in a) t = t k; print s, t}'
--- stdout
132 213
=== a user comparison function
$ vesk 'function rev(i1, v1, i2, v2) { return i2 - i1 } BEGIN{for (i = 1; i <= 5; i++) b[i]; PROCINFO["sorted_in"] = "rev"; for (k in b) s = s k; print s}'
--- stdout
54321
=== a comparison function that sorts another array
$ vesk -f prog.awk
--- file prog.awk
function inner(i1, v1, i2, v2) { return i1 - i2 }
function outer(i1, v1, i2, v2,   k, n) {
	PROCINFO["sorted_in"] = "inner"
	n = ""
	for (k in c)
		n = n k
	if (n != "123")
		print "inner order wrong: " n
	PROCINFO["sorted_in"] = "outer"
	return i2 - i1
}
BEGIN {
	c[3]; c[1]; c[2]
	b[1]; b[2]; b[3]; b[4]
	PROCINFO["sorted_in"] = "outer"
	for (k in b)
		s = s k
	print s
}
--- stdout
4321
=== a comparison function that deletes elements
$ vesk 'function cmp(i1, v1, i2, v2) { delete a; return v1 - v2 } BEGIN{a[1] = "3"; a[2] = "1"; a[3] = "2"; PROCINFO["sorted_in"] = "cmp"; n = 0; for (k in a) n++; print n, length(a)}'
--- stdout
3 0
=== an order name that is no function name
$ vesk 'BEGIN{a[1]; PROCINFO["sorted_in"] = "no such"; for (k in a) print k}'
--- stderr
vesk: cmd. line:1: fatal: `no such' is invalid as a function name
--- status 2
=== an order name that names a built-in
$ vesk 'BEGIN{a[1]; PROCINFO["sorted_in"] = "length"; for (k in a) print k}'
--- stderr
vesk: cmd. line:1: fatal: sort comparison function `length' is not defined
--- status 2
=== exit inside a comparison function
$ vesk 'function cmp(i1, v1, i2, v2) { exit 1 } BEGIN{a[1]; a[2]; PROCINFO["sorted_in"] = "cmp"; for (k in a) print k}'
--- stderr
vesk: cmd. line:1: fatal: `exit' cannot be called in the current context
--- status 2
=== POSIX mode ignores sorted_in
$ vesk --posix 'BEGIN{a[1]; PROCINFO["sorted_in"] = "no such"; n = 0; for (k in a) n++; print n}'
--- stdout
1
=== asort orders values, numbers before strings, arrays last
$ vesk 'BEGIN{a[1]=10; a[2]="abc"; a[3]=2; a[4][1]=1; n = asort(a); print n, a[1], a[2], a[3], isarray(a[4]), a[4][1]}'
--- stdout
4 2 10 abc 1 1
=== asorti into a destination leaves the source alone
$ vesk 'BEGIN{a["9"]=1; a["10"]=2; a["x"]=3; n = asorti(a, b); print n, b[1], b[2], b[3], length(a), a["x"]}'
--- stdout
3 10 9 x 3 3
=== asort with an order and with a user function
$ vesk 'function down(i1, v1, i2, v2) { return v2 - v1 } BEGIN{a[1]=1; a[2]=3; a[3]=2; asort(a, b, "@val_num_desc"); print b[1], b[2], b[3]; asort(a, c, "down"); print c[1], c[2], c[3]; print a[1], a[2], a[3]}'
--- stdout
3 2 1
3 2 1
1 3 2
=== asorti with a descending order
$ vesk 'BEGIN{a["b"]; a["c"]; a["a"]; n = asorti(a, d, "@ind_str_desc"); print n, d[1], d[2], d[3]}'
--- stdout
3 c b a
=== asort of an empty array clears the destination
$ vesk 'function cmp(i1, v1, i2, v2) { print "called"; return 0 } BEGIN{b[1] = 1; print asort(e, b), length(b); print asort(e, b, "cmp")}'
--- stdout
0 0
0
=== asort in place
$ vesk 'BEGIN{a["x"] = "b"; a["y"] = "a"; print asort(a, a), a[1], a[2], ("x" in a)}'
--- stdout
2 a b 0
=== the arrays made after asort in place are their own
$ vesk 'BEGIN { c["k"] = 7; asort(c); s[1][1] = 9; print c[1], s[1][1], length(c), length(s[1]) }'
--- stdout
7 9 1 1
=== lint reports uninitialized variables, arguments and elements
$ vesk --lint 'function f(p){ return p } BEGIN{ x = y + 1; z = f(); t = a[""]; print (b[""] = 1) }'
--- stdout
1
--- stderr
vesk: cmd. line:1: warning: reference to uninitialized variable `y'
vesk: cmd. line:1: warning: reference to uninitialized argument `p'
vesk: cmd. line:1: warning: reference to uninitialized element `a[""]'
vesk: cmd. line:1: warning: subscript of array `a' is null string
vesk: cmd. line:1: warning: subscript of array `b' is null string
=== lint reports a for-in array that changed size
$ vesk --lint 'BEGIN{a[1] = 1; for (k in a) a[k + 1] = 1; print (2 in a)}'
--- stdout
1
--- stderr
vesk: cmd. line:1: warning: for loop: array `a' changed size from 1 to 2 during loop execution
=== lint reports odd field references
$ vesk --lint '{ n = "x"; print $n; print $5 }'
--- stdin
a b
--- stdout
a b

--- stderr
vesk: cmd. line:1: (FILENAME=- FNR=1) warning: attempt to field reference from non-numeric value
vesk: cmd. line:1: (FILENAME=- FNR=1) warning: reference to uninitialized field `$5'
=== LINT turns lint on and off at run time
$ vesk 'BEGIN{ LINT = 1; x = y; LINT = 0; x = w }'
--- stderr
vesk: cmd. line:1: warning: reference to uninitialized variable `y'
vesk: cmd. line:1: warning: turning off `--lint' due to assignment to `LINT'
=== LINT = "fatal" makes lint findings fatal
$ vesk 'BEGIN{ LINT = "fatal"; x = y; print "not reached" }'
--- stderr
vesk: cmd. line:1: fatal: reference to uninitialized variable `y'
--- status 2
=== bad number formats are used and reported under lint
$ vesk --lint 'BEGIN{ OFMT = "%d"; CONVFMT = "%g"; CONVFMT = "%.g"; print 3.5 }'
--- stdout
3
--- stderr
vesk: cmd. line:1: warning: bad `OFMT' specification `%d'
vesk: cmd. line:1: warning: bad `CONVFMT' specification `%g'
=== number formats that differ only in case are different formats
$ vesk 'BEGIN{ IGNORECASE = 1; CONVFMT = "%.2e"; x = 1234.5; print (x ""); CONVFMT = "%.2E"; print (x "") }'
--- stdout
1.23e+03
1.23E+03
=== IGNORECASE in traditional mode changes nothing
$ vesk --traditional 'BEGIN{IGNORECASE = 1; print ("A" == "a"); IGNORECASE = 1}'
--- stdout
0
--- stderr
vesk: cmd. line:1: warning: `IGNORECASE' is a vesk extension
=== POSIX mode compares strings by collation
$ vesk --posix 'BEGIN{print ("a" < "b"), ("B" < "a"), ("ab" < "abc"), ("" < "a"), ("x" == "x")}'
--- stdout
1 1 1 1 1
=== translatable strings
$ vesk 'BEGIN{TEXTDOMAIN = "nosuchdomain"; print _"hello", length(_"hello")}'
--- stdout
hello 5
=== comparisons that decide a jump
$ vesk 'BEGIN { x = 10; if (x > 9) print "a"; if (x < 9) print "b"; else print "c"; if ("10" < 9) print "d"; t = "+"; if (t == "+") print "f"; if (t != "+") print "g"; if (t == "-") print "h"; u = ""; if (u == "") print "i"; while (k < 3) k++; print k; IGNORECASE = 1; t = "A"; if (t == "a") print "j" }'
--- stdout
a
c
d
f
i
3
j
=== comparisons as operands of && and ||
$ vesk 'BEGIN { x = 3; if (x > 1 && x < 5) print "in"; if (x > 4 || x < 2) print "out"; else print "notout"; y = (x > 1 && x > 2); z = (x < 1 || x == 3); w = (x < 1 && x == 3); v = (x == 3 || x++); print y, z, w, v, x; while (i < 10 && i * i < 20) i++; print i }'
--- stdout
in
notout
1 1 0 1 3
5
=== an input number against a string constant compares as text
$ vesk '{ if ($1 == "10.0") print "no"; else print "yes"; if ($1 == 10.0) print "num" }'
--- stdin
10
--- stdout
yes
num
=== remainders of whole and fractional numbers keep the dividend's sign
$ vesk 'BEGIN { printf "%g %g %g %g\n", -3 % 3, 7 % -3, -7.5 % 2, 2^53 % 10; y = -4; y %= 2; printf "%g\n", y }'
--- stdout
-0 1 -1.5 2
-0
=== numbers changed in place leave their copies alone
$ vesk 'BEGIN { x = 5; y = x; x++; x += 2; print x, y; a[1] = 1; b = a[1]; a[1]++; print a[1], b; i = 3; c[i] = "v"; i++; print i, c[3]; z = 1; w = z++ + z++; print w, z, -z, z * z - z / 2; x = 7; a[x] = 8; x++; print (7 in a), (8 in a), x }'
--- stdout
8 5
2 1
4 v
3 3 -3 7.5
1 0 8
=== increments and decrements as statements of their own
$ vesk 'function f(n, k) { k = n; n++; ++n; n--; k--; return n " " k } function r(d) { if (d > 0) { d--; return r(d) d } return "" } BEGIN { x = 5; y = x; x++; ++x; print x, y; s = "3x"; s++; print s; t = 2.5; t--; --t; print t; u = 1; u--; print u, (u == 0), length(u); print f(4), r(3); e++; print e; NR++; ++NR; print NR; z = 1e308; z++; print (z == 1e308); i = 7; t = "<" i ">"; i++; print i, t; j = i; t = j ""; j--; print i, j, t }' && echo 'a b c' | vesk '{ NF--; print; NF++; print; print NF }'
--- stdout
7 5
4
0.5
0 1 1
5 3 012
1
2
1
8 <7>
8 7 8
a b
a b 
3
=== fields taken before the record changes keep their old text
$ vesk '{ x = $1 ($0 = "p q") $1; print x; y = $2 $1; $1 = "Z"; print y, $0; print $1, ($1 = "z"), $0; s = tolower($1) substr($0, 1, 1) toupper($2) length($2); print s }'
--- stdin
a b c
--- stdout
ap qp
qp Z q
Z z z q
zzQ1
=== a field printed beside a getline is the one read before it
$ vesk '{ print $1, (getline), $1 }'
--- stdin
a b
c d
--- stdout
a 1 c
=== parameters and locals reached directly
$ vesk 'function f(a, b, c) { c = a; c += b; a = a "x"; return c a } function g(n, arr) { arr[1] = n; return length(arr) } function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) } BEGIN { print f(1, 2), f("p", 3), g(5), fib(15) }'
--- stdout
31x 3px 1 610
=== a returned parameter's value goes back whole, whatever else holds it or the frame lets go of
$ vesk 'function id(p) { return p } function last(s, p) { s = s "-"; return p } function inloop(arr, p,   k) { for (k in arr) return p } function twice(p,   q) { q = p; return p } BEGIN { y = "abc"; z = id(y); y = "q"; print z, y; n = 5; m = id(n) + id(n); print m, n; print last("x", 3.5), last(y, "t"); a[1]; print inloop(a, "in"), twice(7), twice("w") id(id(id(2))) }'
--- stdout
abc q
10 5
3.5 t
in 7 w2
=== a call's parameters start afresh, whatever the last call left in them
$ vesk 'function f(x,  arr, n, k) { arr[x]; for (k in arr) n++; return n } function g(a, b,  r) { r = (b == "") (b == 0) length(b); b = a; return r } function h(p, loc) { if (p) { loc[1] = 1; return length(loc) } loc = "s"; return loc } function big(a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q) { return a + q } function fill(arr, k) { arr[k] = k } BEGIN { print f(1), f(2), f(3); print g(1), g(2); print h(1), h(0), h(1), h(0); print big(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17), big(2), big(3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,4); fill(A, 1); fill(A, 2); print length(A), fill(y, 3), y[3] }'
--- stdout
1 1 1
110 110
1 s 1 s
18 2 7
2  3
=== variables and parameters compared with constants
$ vesk -v s=10.0 'function eq(p) { return (p == "+") (p == "ab") (p == "") (p == 10) (p < "b") } { x = $1; y = $2; z = $3; print (x == "10") (x == "10.0") (x == 10.0) (y == "+") (y == "-") (z == "ab") (z == "ac") (z < "b") (u == "") (u == 0) (s == "10") (s == "10.0") (s == 10) } END { n = 10; m = 0.1 + 0.2; print (n == "10") (m == "0.3") (m != "0.3"); CONVFMT = "%.2f"; pi = 3.14159; print (pi == "3.14") (pi == 3.14159); print eq("+") eq("ab") eq("") eq(10) eq("10"); IGNORECASE = 1; w = "ABC"; print (w == "abc") (w != "abc"); IGNORECASE = 0; print (w == "abc") }'
--- stdin
10 +  ab
--- stdout
1011010111011
110
11
1000101001001010001100011
10
0
=== a variable with a constant added, subtracted or multiplied
$ vesk 'function f(n) { return n - 1 } { v = $1; print f(v), v - 1, v * 2, v + 0.5; $1 = "7"; print f($1), f($0); x = "3x"; print x + 1, x - 1, x * 2; y = 2; z = y * 3; w = y + 0; y++; print z, w, y; print u - 1, u + 1, u * 5 }'
--- stdin
 5 
--- stdout
4 4 10 5.5
6 6
4 2 6
6 2 3
-1 1 0
=== elements read and assigned with a variable or constant subscript
$ vesk -v k=01 'BEGIN { v = a[q]; print length(a), (q in a), ("" in a); v = 5; a[1] = v; v++; print a[1], v; b[k]; for (i in b) print i; x = 0.1; CONVFMT = "%.2g"; c[x] = 1; for (i in c) print i; d[1] = 1; i = 1; d[i] = d[i] + 1; d[2] = d[i]; d[i] = "s"; print d[1], d[2]; SYMTAB["zz"] = 4; print zz; n = 1; t[n] = 1; t[2] = 2; PROCINFO["sorted_in"] = "@ind_num_desc"; for (i in t) print i; e[1][2] = 3; e[1] = 4 }'
--- stdout
1 1 1
5 6
01
0.1
s 2
4
2
1
--- stderr
vesk: cmd. line:1: fatal: attempt to use array `e["1"]' in a scalar context
--- status 2
=== integer keys in random order through an array parameter, sorted, deleted and found
$ vesk -f prog.awk
--- file prog.awk
function qs(a, lo, hi,    i, last, t) {
	if (lo >= hi) return
	t = a[lo]; a[lo] = a[int((lo + hi) / 2)]; a[int((lo + hi) / 2)] = t
	last = lo
	for (i = lo + 1; i <= hi; i++)
		if (a[i] < a[lo]) { last++; t = a[last]; a[last] = a[i]; a[i] = t }
	t = a[lo]; a[lo] = a[last]; a[last] = t
	qs(a, lo, last - 1); qs(a, last + 1, hi)
}
function fill(b, n,    i) { for (i = 1; i <= n; i++) b[(i * 7919) % 5003] = (i * 104729) % 10007 }
BEGIN {
	fill(x, 5000); n = 0
	for (i = 0; i < 5003; i++) if (i in x) y[++n] = x[i]
	qs(y, 1, n)
	for (i = 1; i < n; i++) if (y[i] > y[i + 1]) bad++
	print n, y[1], y[int(n / 2)], y[n], bad + 0
	for (i = 0; i < 5003; i += 3) delete x[i]
	for (i = 4999; i >= 0; i -= 7) s += (i in x) ? x[i] : -1
	print length(x), s
}
--- stdout
5000 1 4995 9990 0
3333 2377319
=== elements of array parameters read, summed and assigned: the caller's, a local, a subarray, SYMTAB, FUNCTAB, an untyped one
$ vesk -f prog.awk
--- file prog.awk
function sum(a, n,   i, s) { for (i = 1; i <= n; i++) s += a[i]; return s }
function fill(a, n, v,   i) { for (i = 1; i <= n; i++) a[i] = v; a[0] = "z"; a["k"] = v v }
function rd(a, k) { return a[k] a[1] a["k"] }
function loc(n,   l, i) { fill(l, n, 2); l[n] = l[1] + 1; return sum(l, n) rd(l, n) length(l) }
function sym(a, k) { a[k] = 5; return a[k] }
function fn(a, k) { return a[k] }
function sub2(a, i) { a[i] = i * 3; return a[i] + a[i - 1] }
BEGIN {
	fill(A, 4, 3); print sum(A, 4), rd(A, 2), length(A)
	print loc(3), loc(2)
	print sym(SYMTAB, "zz"), zz
	print fn(FUNCTAB, "sum")
	B[1][0] = 10; print sub2(B[1], 1), B[1][1]
	print rd(C, 7), length(C), (7 in C)
	print sum(D, 3), length(D)
}
--- stdout
12 3333 6
732225 532224
5 5
sum
13 3
 3 1
0 3
=== numbers moved between elements and variables: each keeps its own value, its text and its use as a key
$ vesk -f prog.awk
--- file prog.awk
function swap(A, i, j,   t) { t = A[i]; A[i] = A[j]; A[j] = t }
BEGIN {
	a[1] = 1.5; a[2] = 2; a[3] = "s"; a[4] = 3e20
	t = a[1]; a[1] = a[2]; print t, a[1], a[2]
	a[2] = 7; print t, a[1], a[2]
	a[1] = a[1]; x = a[1]; x++; print x, a[1]
	u = "text"; u = a[4]; print u, a[4]; CONVFMT = "%.2f"; v = a[4] ""; print v
	w = a[3]; a[3] = 9; print w, a[3]
	swap(a, 1, 4); swap(a, 2, 3); print a[1], a[2], a[3], a[4]
	b[a[2]] = "k"; for (k in b) print k, b[k]
	c[1] = 0.1; c[2] = c[1] + 0.2; y = c[2]; c[1] = y; print (c[1] == y), c[1] y
	split("5 6", d); e = d[1]; d[1] = d[2]; print e, d[1], d[1] + e
	z[1] = 2; z[2] = z[1]; z[1]++; print z[1], z[2]
}
--- stdout
1.5 2 2
1.5 2 7
3 2
300000000000000000000 300000000000000000000
300000000000000000000
s 9
300000000000000000000 9 7 2
9 k
1 0.300.30
5 6 11
3 2
=== an element stored into a local that is an array
$ vesk -f prog.awk
--- file prog.awk
function g(a,  t) {
	t[1] = 1
	t = a[1]
}
BEGIN { q[1] = 2; g(q) }
--- stderr
vesk: prog.awk:3: fatal: attempt to use array `t' in a scalar context
--- status 2
=== integer elements read by turns from leaves far apart, added, tested, deleted
$ vesk -f prog.awk
--- file prog.awk
BEGIN {
	for (i = 0; i < 5000; i += 2) a[i] = i
	for (i = 0; i < 5000; i += 2) s += a[i] - a[4998 - i] + a[70000 + i % 7]
	print s, length(a)
	for (i = 1; i < 5000; i += 2) { n += (i in a); if (i % 3 == 0) a[i] = a[i - 1] + a[4000] }
	print n, length(a)
	for (i = 0; i < 5000; i += 4) { delete a[i]; t += a[4998 - i] + 0 }
	print t, length(a)
	for (i = 4999; i >= 0; i--) if (i in a) u += a[i] * (i % 5) - a[2] + a[6000]
	print u, length(a)
}
--- stdout
0 2507
0 3340
3125000 2090
17080492 2091
=== arrays passed on through calls: untyped, local, a parameter's, deep, and a scalar taken for one
$ vesk -f prog.awk
--- file prog.awk
function g(b, k) { b[k] = k; return length(b) }
function f(a) { g(a, 1); g(a, 2); return length(a) }
function h(  l) { g(l, 1); f(l); return length(l) }
function deep(a, n) { return n > 0 ? deep(a, n - 1) + g(a, n) : 0 }
function k(s) { return g(s, 1) }
BEGIN {
	print f(x), length(x), h(), h()
	print deep(y, 30), length(y), deep(y, 3)
	split("p q", z); print f(z), z[1], z[2]
	print k(5)
}
--- stdout
2 2 2 2
465 30 90
2 1 2
--- stderr
vesk: prog.awk:1: fatal: attempt to use scalar parameter `b' as an array
--- status 2
=== integer elements found again after deletes, clears and local arrays
$ vesk 'function f(n,  loc) { loc[n] = n; return loc[n] + length(loc) } BEGIN { a[1] = 1; a[2] = 2; x = a[1]; delete a[1]; print (1 in a), length(a), a[2]; y = a[2]; delete a; print length(a), a[2] == "", length(a); c[3] = 3; z = c[3]; delete c[3]; c[4] = 4; print c[4], c[3] == "", length(c); for (i = 0; i < 40; i++) { p[i] = i; q[i] = -i } for (i = 0; i < 40; i++) s += p[i] * q[39 - i] + q[i]; print s; print f(1), f(1), f(2); for (i = 0; i < 3000; i += 7) r[i] = i; for (i = 2999; i >= 0; i--) if (i in r) t += r[i]; print t, length(r) }'
--- stdout
0 1 2
0 1 1
4 1 2
-10660
2 2 3
642642 429
=== a call's value stored, dropped or given on
$ vesk 'function f(n) { return n * 2 } function g(p,  l) { l = f(p); p = f(l); f(p); return p l } BEGIN { y = f(3); z = g(y); print y, z; NF = f(1); print NF; $0 = "a b c"; $2 = f(5); print; SYMTAB["w"] = f(4); print w; f(1) }'
--- stdout
6 2412
2
a 10 c
8
=== a call's value stored into an array parameter
$ vesk 'function f() { return 1 } function g(arr) { arr = f() } BEGIN { x[1]; g(x) }'
--- stderr
vesk: cmd. line:1: fatal: attempt to use array `x' in a scalar context
--- status 2
=== a function's errors name its own file and line
$ vesk -f a.awk -f b.awk
--- file a.awk
BEGIN { x = 1
  y = x ? 2 : 3
  print y
  print g(0) }
--- file b.awk


function g(d) {
  return 1 / d }
--- stdout
2
--- stderr
vesk: b.awk:4: fatal: division by zero attempted
--- status 2
=== NF read in a loop that changes it
$ vesk '{ for (i = 1; i <= NF; i++) if (i == 2) NF = 2; print i, $0 }'
--- stdin
a b c
--- stdout
3 a b
=== integer and other numeric subscripts
$ vesk 'BEGIN { a[-1] = 1; a[0] = 2; a[2147483647] = 3; a[2147483648] = 4; a[0.5] = 5; a[1e300] = 6; for (k in a) n++; print n, a[-1], a[0], a[2147483647], a[2147483648], a[0.5], a[1e300] }'
--- stdout
6 1 2 3 4 5 6
=== loop tests and arithmetic done in place keep what the values are
$ vesk -f prog.awk
--- file prog.awk
BEGIN { n = "10"; for (i = 0; i < n; i++) c++; print c, i; s = "5x"; for (i = 0; i < 3; i++) s += i * 2; t = s; for (i = 0; i < 3; i++) s += i * 3; print s, t }
BEGIN { x = 4; y = x; x = y * 3; print x, y; z = x; x = x * 2; print x, z; i = 3; i += i; print i; w = y; w -= y; print w, y; if (u < 1) print "u", length(u) }
function f(n,   i, s) { for (i = 0; i < n; i++) s += i * 2; return s } BEGIN { print f(5), f("3"), f() }
BEGIN { v = log(-1); if (v < 1) print "lt"; else print "ge"; if (v == v) print "eq"; for (k = 9; k >= 0; k--) if (k % 4 == 1) q = q k; print q }
BEGIN { CONVFMT = "%.2g"; p = 3.14159; r = p * 1; print (r ""); for (j = 0; j < 3; j++) { m = j; m = m * 2 } print j, m, (j "") }
--- stdout
2 2
20 11
12 4
24 12
6
0 4
u 0
20 6 
ge
eq
951
3.1
3 4 3
--- stderr
vesk: prog.awk:4: warning: log: received negative argument -1
=== division by zero in arithmetic over several lines names the operator's line
$ vesk -f a.awk; vesk -f b.awk
--- file a.awk
BEGIN { z = 0; i = 1
  x = i \
 / z }
--- file b.awk
BEGIN { z = 0; i = 1
  s += i \
 * 2 + z; for (k = 0; k \
 < 3; k++) s += k \
 / z }
--- stderr
vesk: a.awk:3: fatal: division by zero attempted
vesk: b.awk:5: fatal: division by zero attempted
--- status 2
=== v = v f(x) appends to v only when the call left v as it was
$ vesk -f prog.awk
--- file prog.awk
function f() { v = "new"; return "x" }
function g() { v = v "y"; return "x" }
function h(s) { return s s }
BEGIN { v = "old"; v = v f(); print v; v = "old"; v = v g(); print v; v = "a"; for (i = 0; i < 5; i++) v = v h(i) "-"; print v
 w = 12; w = w h(3); print w, w + 1; CONVFMT = "%.2f"; z = 0.125; z = z ""; z = z h("q"); print z }
--- stdout
oldx
oldx
a00-11-22-33-44-
1233 1234
0.12qq
=== appending numbers and strings to a string in place
$ vesk 'BEGIN { for (i = -2; i < 3; i++) s = s "x" i; print s; t = s; s = s 2^53 "|" -0 "|" 1e20 "|" 0.5 "|" (-2^63); print s; print t; CONVFMT = "%.2f"; u = "v"; u = u 3.14159 "|" 7; print u; w = "ab"; w = w w "c"; print w, length(w); n = 12; m = n; q = "q"; q = q n m; n++; print q, n, m }'
--- stdout
x-2x-1x0x1x2
x-2x-1x0x1x290071992547409920|100000000000000000000|0.5|-9223372036854775808
x-2x-1x0x1x2
v3.14|7
ababc 5
q1212 13 12
=== joined pieces stored over a variable's own value, a shared one and a local
$ vesk -f prog.awk input
--- file prog.awk
function f(x,   loc) { loc = x "-"; loc = loc x; loc = "<" loc ">"; return loc }
{
	v = $1 "-" $2; w = v; print length(v); v = $2 "+" $1; print v, w, length(v), length(w)
	v = "[" v "]" $1; print v, length(v)
	v = $1 NR (NR / 2) "|" 2^53 "|" (NR * -1.5); print v, length(v), f($2)
	v = $1 "abcdefghijklmnopqrstuvwxyz" $2; print length(v)
	v = $2 "." $1
}
--- file input
ab cd
é f
gh ij
--- env LC_ALL=C.UTF-8
--- stdout
5
cd+ab ab-cd 5 5
[cd+ab]ab 9
ab10.5|9007199254740992|-1.5 28 <cd-cd>
30
3
f+é é-f 3 3
[f+é]é 6
é21|9007199254740992|-3 23 <f-f>
28
5
ij+gh gh-ij 5 5
[ij+gh]gh 9
gh31.5|9007199254740992|-4.5 28 <ij-ij>
30
=== elements read and stored by a variable subscript
$ vesk 'function f(arr, i) { arr[i] = i; return arr[i] } function g(i,   loc) { loc[i] = i * 2; return loc[i] + loc[i + 1] } BEGIN { for (i = 0; i < 5; i++) a[i] = i * 2; for (i = 4; i >= 0; i--) s += a[i]; print s, length(a); k = "x"; a[k] = 5; b = a[k]; a[k] = 6; print a[k], b; i = 2; i = "02"; a[i] = 7; print length(a), a[2], a["02"]; i = 2^53; a[i] = 8; print a[2^53]; print f(z, 3), z[3], g(3); SYMTAB["qq"] = 3; v = "qq"; print SYMTAB[v]; v = "OFS"; SYMTAB[v] = "-"; $0 = "p q"; $1 = $1; print; i = 9; c[i] = i; i++; print c[9], length(c), c[i] "", length(c) }'; vesk 'BEGIN { x[1] = 1; i = 1; a[i] = x }'
--- stdout
20 5
6 5
7 4 7
8
3 3 6
3
p-q
9-1--2
--- stderr
vesk: cmd. line:1: fatal: attempt to use array `x' in a scalar context
--- status 2
=== products and quotients of two variables joined to the value below
$ vesk 'BEGIN { a = 2; b = 3; s = "5"; c = s + a * b; d = s - a / b; print c, d; x = "ab"; y = x * a + b; print y; u = 1; v = 2; w = u - v * v; z = w - u * u; print w, z; zr = 0.5; zi = -0.25; for (k = 0; k < 50 && zr * zr + zi * zi < 4; k++) { t = zr * zr - zi * zi + 0.3; zi = 2 * zr * zi + 0.1; zr = t } print k, zr, zi; e = 0; print 1 + a % e }'
--- stdout
11 4.33333
3
-3 -4
50 0.32401 0.285303
--- stderr
vesk: cmd. line:1: fatal: division by zero attempted in `%'
--- status 2
=== statements done at once go on past the jumps and no-ops after them
$ vesk 'BEGIN { while (i < 20) { if (i % 3 == 0) a += i; else if (i % 3 == 1) { b -= i / 2 } else { c = i; d[i] = c } i++ } print a, b, c, length(d); for (;;) { x += 2; if (x > 7) break } print x; do { y = x } while (0); print y; for (j = 0; j < 3; j++) { if (j) continue; z += j * 2 } print z, j }'
--- stdout
63 -35 17 6
8
8
0 3
=== elements added to a variable, numbers or not
$ vesk 'BEGIN { split("3 x 4.5 7y", a); for (i = 1; i <= 5; i++) s += a[i]; print s, length(a); b[1] = 2; i = 1; t = 10; t -= b[i]; t *= b[i]; print t; u = "5"; u += b[i]; print u; k = "z"; c[k] = "2"; w = 1; w += c[k]; print w, length(c) }'
--- stdout
14.5 5
16
7
3 1
=== loop tests against NF and NR read them up to date
$ vesk '{ for (i = 1; i <= NF; i++) n += length($i); if (NF > 2) m++; for (j = NF; j > 0; j--) if (j == 2) NF = 1; print NF, $0; k = 0; while (k < NR) k++; printf "%d ", k } END { print n, m, NR }'
--- stdin
a bb ccc
d

e f g h
--- stdout
1 a
1 1 d
2 0 
3 1 e
4 11 2 4
=== loop variables shared with elements, or strings, stepped by ++
$ vesk 'BEGIN { for (i = 0; i < 3; i++) { a[i] = i; b = i } print a[0], a[1], a[2], b, i; for (x = "1"; x < 4; x++) c = c x; print c; y = "2z"; for (; y < 5; y++) d = d y; print d }'
--- stdout
0 1 2 2 3
123
2z34
=== loop variables stepped by -- before the jump, numbers shared or strings
$ vesk 'BEGIN { for (i = 3; i > 0; i--) { e[i] = i; f = i } print e[1], e[2], e[3], f, i; for (x = "3"; x > 0; --x) g = g x; print g; y = "2z"; while (y > 0) { h = h y; y-- } print h, y }'
--- stdout
1 2 3 1 0
321
2z1 0
=== a fatal error in a loop's test, or a for-in body's first statement, names its own line
$ vesk -f a.awk; vesk -f b.awk; vesk -f c.awk; vesk -f d.awk; vesk -f e.awk
--- file a.awk
BEGIN { for (i = 0; 1 / (2 - i); i++)
	x = 1 }
--- file b.awk
BEGIN {
	while (1 / (3 - j)) {
		x = 2
		j++ }
}
--- file c.awk
BEGIN { for (k = 3; 1 / k;
	k--) x = 3 }
--- file d.awk
function f(s) { a[1]; for (k in a) ;
	for (k in a)
		s }
BEGIN { z[1]; f(z) }
--- file e.awk
function f(s) { b["x"]; k = 0
	for (k in b)
		s }
BEGIN { z[1]; f(z) }
--- stderr
vesk: a.awk:1: fatal: division by zero attempted
vesk: b.awk:2: fatal: division by zero attempted
vesk: c.awk:1: fatal: division by zero attempted
vesk: d.awk:3: fatal: attempt to use array `z' in a scalar context
vesk: e.awk:3: fatal: attempt to use array `z' in a scalar context
--- status 2
=== for-in variables whose last value an element or another variable still holds
$ vesk 'function f(a, k, s) { for (k in a) { b[k] = k; c = k } for (k in b) s += k * b[k]; return s } BEGIN { a[1]; a[2]; a[3]; print f(a); for (k in a) { d[k] = k; w = k } for (k in d) t += k * d[k]; print t, w in a, k in a; x["p"]; x["q"]; for (k in x) { y[k] = k; z = k } for (k in y) u = u (k == y[k]); print u, z in x, k in x; for (k in x) delete x; print length(x), k in y }'
--- stdout
14
14 1 1
11 1 1
0 1
=== special variables as for-in variables, their hooks run at each key
$ vesk 'BEGIN { a[3]; a[1]; a[2]; for (NF in a) s += NF + (NF == NF + 0); print s; b["x"]; for (FS in b) ; $0 = "1x2"; print $2, NF }'
--- stdout
9
2 2
=== elements bumped by ++ and -- as statements keep what the values are
$ vesk '{ c[tolower($1)]++; d[$2]--; ++e[$1 $2]; --e[$1 $2]; --e["n"] } END { for (k in c) print k, c[k]; print d["x"], d[""], e["Ax"], e["n"]; split("3x 4", a); b = a[1]; a[1]++; a[2]++; v = a[2]; a[2]++; print a[1], b, a[2], v; x = 1; SYMTAB["x"]++; print x; f[1][1] = 1; f[1]++ }'
--- stdin
A x
a
--- stdout
a 2
-1 -1 0 -2
4 3x 6 5
2
--- stderr
vesk: cmd. line:1: (FILENAME=- FNR=2) fatal: attempt to use array `f["1"]' in a scalar context
--- status 2
=== keys made by tolower and toupper and bumped keep their own texts
$ vesk '{ for (i = 1; i <= NF; i++) { c[tolower($i)]++; u[toupper($i)]--; ++n[tolower(i)] } } END { for (k in c) print k, c[k], u[toupper(k)]; print length(n), n[1], n[3]; d[1] = 1; d[tolower("X")]++; print d["x"], length(d); e["k"][1]; e[tolower("K")]++ }'
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- stdin
Ab aB x
longer-word-than-sixteen LONGER-WORD-THAN-SIXTEEN X
--- stdout
ab 2 -2
x 2 -2
longer-word-than-sixteen 2 -2
3 2 2
1 2
--- stderr
vesk: cmd. line:1: (FILENAME=- FNR=2) fatal: attempt to use array `e["k"]' in a scalar context
--- status 2
=== keys made by tolower and toupper of the bytes around the letters, bumped
$ vesk '{ for (i = 1; i <= NF; i++) { l[tolower($i)]++; u[toupper($i)]-- } } END { for (k in l) print "l", k, l[k]; for (k in u) print "u", k, u[k] }'
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- stdin
@[`{AZaz Z@ a{ 09~ Q
--- stdout
l z@ 1
l 09~ 1
l q 1
l @[`{azaz 1
l a{ 1
u Q -1
u A{ -1
u 09~ -1
u Z@ -1
u @[`{AZAZ -1
=== keys made by tolower of text not all ASCII, bumped (LC_ALL=C)
$ vesk '{ for (i = 1; i <= NF; i++) c[tolower($i)]++ } END { for (k in c) print k, c[k] }'
--- env LC_ALL=C
--- stdin
étÉ ÉTÉ Ab ab
--- stdout
ab 2
étÉ 1
ÉtÉ 1
=== keys made by tolower of text not all ASCII, bumped (LC_ALL=C.UTF-8)
$ vesk '{ for (i = 1; i <= NF; i++) c[tolower($i)]++ } END { for (k in c) print k, c[k] }'
--- env LC_ALL=C.UTF-8
--- stdin
étÉ ÉTÉ Ab ab
--- stdout
ab 2
été 2
=== elements of a field's key changed by ++, --, +=, -=, *= as statements
$ vesk 'BEGIN { p["a"] = 2 } { c[$1]++; d[$1]--; s[$1] += $2; m[$1] -= $2; p[$1] *= $2; if (NR == 1) v = s[$1] } END { for (k in c) print k, c[k], d[k], s[k], m[k], p[k]; print v; e["a"][1]; e[$1] += 1 }'
--- stdin
a 3x
b 2.5
a 4
--- stdout
a 2 -2 7 -7 24
b 1 -1 2.5 -2.5 0
3
--- stderr
vesk: cmd. line:1: (FILENAME=- FNR=3) fatal: attempt to use array `e["a"]' in a scalar context
--- status 2
=== elements keyed by a field of a variable's number changed as statements
$ vesk -f prog data
--- each-env LC_ALL=C LC_ALL=C.UTF-8
--- file prog
function f(arr, j) { arr[$j]++; arr[toupper($j)] += 2 }
{ for (i = 1; i <= NF; i++) { c[$i]++; l[tolower($i)] -= i; u[toupper($i)] *= 2; ++c[$i] } }
{ x = "2x"; c[$x]++; y = 0; c[$y]++; z = 1.5; c[$z]++; c[$u0]++; c[$9]++; w = 7; c[$w]--; f(g, 1); c[$2] += $1 }
END { for (k in c) print "c", k, c[k]; for (k in l) print "l", k, l[k]; for (k in u) print "u", k, u[k] "|"; for (k in g) print "g", k, g[k]
	t = -1; c[$t]++ }
--- file data
Ab aB 3
xY
--- stdout
c  1
c xY 5
c aB 3
c Ab 3
c Ab aB 3 2
c 3 2
l ab -3
l xy -1
l 3 -3
u AB 0|
u XY 0|
u 3 0|
g xY 1
g AB 2
g Ab 1
g XY 2
--- stderr
vesk: prog:5: (FILENAME=data FNR=2) fatal: attempt to access field -1
--- status 2
=== an element holding an array, keyed by a case-mapped field
$ vesk '{ h["ab"][1] = 1; for (i = 1; i <= NF; i++) h[tolower($i)]++ } END { print h["x"] }'
--- stdin
X
Ab
--- stdout
--- stderr
vesk: cmd. line:1: (FILENAME=- FNR=2) fatal: attempt to use array `h["ab"]' in a scalar context
--- status 2
=== loops over fields whose whole body bumps an element: bounds, steps, shared and mapped keys
$ vesk -f prog data
--- env LC_ALL=C.UTF-8
--- file prog
{ for (i = 1; i <= NF; i++) c[$i]++; print i
  for (i = NF; i > 0; i--) d[tolower($i)]--; print i
  e["Ab"] = 0; n = substr("10", 1); n0 = n + 0; z = 0; for (i = z + 1; i <= n; i++) e[$i]++; print i, n0
  n = $NF; for (i = 9; i <= n; i++) e[$i]++; print i
  for (i = 0.5; i < 3; i++) f[$i]++
  j = i = 1; for (; i <= 4; i++) c[$i]++; print i, j
  for (k = 1; k <= NF; ++k) u[toupper($k)]++; print k }
END { for (w in c) print "c", w, c[w]; for (w in d) print "d", w, d[w]; for (w in e) print "e", w, e[w]; for (w in f) print "f", w, f[w]; for (w in u) print "u", w, u[w] }
--- file data
Ab étÉ ab ÉTÉ x y z b 10
--- stdout
10
0
2 10
11
5 1
10
c ab 2
c x 1
c y 1
c ÉTÉ 2
c z 1
c étÉ 2
c 10 1
c b 1
c Ab 2
d ab -2
d x -1
d y -1
d z -1
d b -1
d été -2
d 10 -1
e  1
e 10 1
e Ab 1
f étÉ 1
f Ab 1
f Ab étÉ ab ÉTÉ x y z b 10 1
u B 1
u AB 2
u ÉTÉ 2
u 10 1
u X 1
u Y 1
u Z 1
=== input texts as keys: integers, and texts that only look like them
$ vesk '{ for (i = 1; i <= NF; i++) a[$i] = i } END { for (k in a) print k, a[k]; print (9 in a), ("9" in a), (-5 in a), (3000000000 in a), (7 in a), ("007" in a), (99999999999999999999 in a) }'
--- stdin
9 -5 007 12a - 3000000000 -0 +4 99999999999999999999 -2147483648 2147483648
--- stdout
99999999999999999999 9
-0 7
12a 4
2147483648 11
+4 8
3000000000 6
007 3
- 5
-2147483648 10
-5 2
9 1
1 1 1 1 0 1 0
=== loops whose whole body stores an element or adds one to a variable
$ vesk -f prog
--- file prog
BEGIN { for (i = 0; i < 5; i++) a[i] = i; for (k in a) printf "%s=%s ", k, a[k]; print i
	v = "w"; for (j = 3; j >= 1; j--) b[j] = v; for (j = 1; j <= 2; ++j) b[j] = "c"; for (j = 1; j < 3; j++) b[j + 10] = 7
	for (k in b) printf "%s=%s ", k, b[k]; print j
	for (i = 0; i < 3; i++) d[i] = u; print length(d), d[2] "|", u "|"
	n = substr("10", 1); for (i = 0; i < n; i++) e[i] = i; print i, length(e)
	for (i = 4; i >= 0; i--) s += a[i]; print s, i
	a[2] = "3x"; t = 0; for (i = 0; i < 5; i++) t += a[i]; print t
	for (i = 0; i < 10; i++) h[i] = 0.5; q = 1; for (i = 0; i < q; i++) q += h[i]; print i, q
	g[1] = 10; for (i = 1; i < 100; i++) i += g[i]; print i, length(g)
	p = 1; for (i = 1; i <= 3; i++) p *= a[i]; print p
	c[1][1] = 1
	for (i = 0; i < 3; i++)
		c[i] = i
}
--- stdout
0=0 1=1 2=2 3=3 4=4 5
1=c 2=c 3=w 11=7 12=7 3
3 | |
2 2
10 -1
11
2 2
100 89
9
--- stderr
vesk: prog:13: fatal: attempt to use array `c["1"]' in a scalar context
--- status 2
=== integer keys put in a scattered order, one deleted, among others
$ vesk 'BEGIN { for (i = 0; i < 40; i++) { k = (i * 37) % 41 * 7; a[k] = i } delete a[7]; a[1000] = "x"; a[-3] = "n"; for (k in a) printf "%s:%s ", k, a[k]; print ""; print length(a), (7 in a), (14 in a), (287 in a) }'
--- stdout
-3:n 0:0 14:20 21:30 35:9 42:19 49:29 56:39 63:8 70:18 77:28 84:38 91:7 98:17 105:27 112:37 119:6 126:16 133:26 140:36 147:5 154:15 161:25 168:35 175:4 182:14 189:24 196:34 203:3 210:13 217:23 224:33 231:2 238:12 245:22 252:32 259:1 266:11 273:21 280:31 1000:x 
41 0 1 0
=== integer keys put in a scattered order with small leaves (NHAT=2)
$ vesk 'BEGIN { for (i = 0; i < 40; i++) { k = (i * 37) % 41 * 7; a[k] = i } delete a[7]; a[1000] = "x"; a[-3] = "n"; for (k in a) printf "%s:%s ", k, a[k]; print ""; print length(a), (7 in a), (14 in a), (287 in a) }'
--- env NHAT=2
--- stdout
105:27 210:13 245:22 91:7 168:35 273:21 147:5 182:14 112:37 189:24 161:25 56:39 1000:x 203:3 98:17 217:23 196:34 35:9 14:20 -3:n 63:8 154:15 238:12 280:31 252:32 84:38 21:30 224:33 175:4 42:19 140:36 119:6 77:28 266:11 126:16 133:26 70:18 49:29 0:0 231:2 259:1 
41 0 1 0
=== integer keys added in runs, then every other one and the rest deleted
$ vesk 'BEGIN { for (r = 0; r < 3; r++) { for (i = 0; i < 5000; i++) a[i * (r + 1)] = i; for (i = 4999; i >= 0; i -= 2) delete a[i * (r + 1)]; n = 0; for (k in a) n += k; printf "%d %d ", n, length(a); for (i = 0; i < 5000; i++) delete a[i * (r + 1)]; for (k in a) print "left", k; print length(a) } }'
--- each-env - NHAT=2
--- stdout
6247500 2500 0
12495000 2500 0
18742500 2500 0
=== fields counted as keys with the other hash and with short chains
$ vesk 'BEGIN { for (i = 0; i < 3000; i++) s = s " k" (i % 700) " K" (i % 300); $0 = s; for (i = 1; i <= NF; i++) c[$i]++; for (i = 1; i <= NF; i++) d[tolower($i)]++; for (k in c) n += c[k]; print NF, length(c), n, c["k5"], c["K299"], length(d), d["k5"], d["k299"]; delete c["k5"]; c["k5"] += 0; print length(c), ("K7" in c), ("k700" in c) }'
--- each-env - AWK_HASH=gst STR_CHAIN_MAX=1
--- stdout
6000 1000 6000 5 10 700 15 14
1000 1 0
=== the order for-in walks string keys in, across the growths of the table
$ vesk 'BEGIN { for (i = 0; i < 1000; i++) { $0 = "w" i " x" (i % 40); c[$1]++; d[$2]++ } for (k in c) { if (m++ < 12) printf "%s ", k; h = (h * 31 + substr(k, 2)) % 1000003 } print h; for (k in d) printf "%s ", k; print "" }'
--- stdout
w70 w71 w30 w72 w31 w73 w32 w74 w33 w75 w34 w76 901501
x20 x21 x22 x23 x24 x25 x26 x27 x28 x29 x0 x10 x11 x1 x12 x2 x13 x3 x14 x4 x5 x15 x6 x16 x30 x7 x17 x31 x8 x18 x32 x9 x19 x33 x34 x35 x36 x37 x38 x39 
=== element loops over a function's local variable
$ vesk 'function g(   i) { for (i = 1; i <= NF; i++) G[$i]++; for (i = 0; i < 3; i++) H[i] = i; for (i = 2; i >= 0; i--) s += H[i]; return i } { r = g() } END { for (k in G) print k, G[k]; print r, s, length(H) }'
--- stdin
a b a
c
--- stdout
a 2
b 1
c 1
-1 6 3
=== a value added to a variable as a statement: numbers, texts, shared values, lines apart
$ vesk -f prog
--- file prog
function f(p,   l) { l += p * 2; l -= 1; l *= 3; p += length("abc"); return l " " p }
BEGIN { CONVFMT = "%.2g"; s += 1.5 + 2; t = "3x"; t += 1; u = s; s += 10; print s, t, u
	v = "abc"; w += v; w -= "2e1"; z *= 2; q = 5; q *= 1 / 3; x = q ""; print w, z, q, x
	for (i = 0; i < 10; i++) r += i * 0.5 + 0; print NR; y = 7; y -= y - 1
	print r, y, f(4); k[1] += 2 + 1; NR += 2 + 1; $0 = "3 4"; c += $1 + $2; c += $1; d += substr("12ab", 1, 2)
	print k[1], NR, c, d
}
--- stdout
13.5 4 3.5
-20 0 1.66667 1.7
0
22.5 1 21 7
3 3 10 12
=== lint turned on by the program reads the record as the compiled records do
$ vesk 'END { LINT = 1; print substr($0, 1.5, 2) index($0, 5) }' </dev/null
--- stdout
0
--- stderr
vesk: cmd. line:1: warning: reference to uninitialized field `$0'
vesk: cmd. line:1: warning: substr: non-integer start index 1.5 will be truncated
vesk: cmd. line:1: warning: substr: source string is zero length
vesk: cmd. line:1: warning: reference to uninitialized field `$0'
vesk: cmd. line:1: warning: index: received non-string second argument
