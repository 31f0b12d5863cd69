# Everyday programs as users run them: reports, grouping, joins,
# reformatting, string handling, I/O round trips, functions, conversions.

=== column sum and average with a printf report
$ vesk '{s += $2; t += $3} END {printf "total %d avg %.2f\n", s, s/NR; printf "t=%.3f\n", t; print s/NR}' data
--- file data
alice 10 3.5
bob 20 4.25
carol 35 1.0
--- stdout
total 65 avg 21.67
t=8.750
21.6667
=== per-key totals and averages in index order
$ vesk '{sum[$1] += $3; cnt[$1]++} END {PROCINFO["sorted_in"] = "@ind_str_asc"; for (k in sum) printf "%-6s %3d %4.1f\n", k, sum[k], sum[k]/cnt[k]}' data
--- file data
fruit apple 3
veg carrot 2
fruit banana 5
veg pea 1
grain rice 7
--- stdout
fruit    8  4.0
grain    7  7.0
veg      3  1.5
=== maximum and minimum with the line that holds them
$ vesk 'NR == 1 {max = min = $2; maxl = minl = $1; next} $2 > max {max = $2; maxl = $1} $2 < min {min = $2; minl = $1} END {print "max", maxl, max; print "min", minl, min}' temps
--- file temps
mon 12
tue 9
wed 21
thu -3
fri 10
--- stdout
max wed 21
min thu -3
=== an aligned table with a header and a total line
$ vesk 'BEGIN {printf "%-8s %6s %4s\n", "item", "price", "qty"} {printf "%-8s %6.2f %4d\n", $1, $2, $3; tot += $2 * $3} END {printf "%-8s %6.2f\n", "TOTAL", tot}' inv
--- file inv
bolt 0.25 40
nut 0.1 100
washer 0.05 7
--- stdout
item      price  qty
bolt       0.25   40
nut        0.10  100
washer     0.05    7
TOTAL     20.35
=== word frequencies with distinct counts
$ vesk '{for (i = 1; i <= NF; i++) n[tolower($i)]++} END {PROCINFO["sorted_in"] = "@val_num_desc"; for (w in n) print n[w], w; print length(n), "words"}' text
--- file text
Apple pear apple
PEAR fig apple
plum pear APPLE
pear plum plum
pear
--- stdout
5 pear
4 apple
3 plum
1 fig
4 words
=== numeric index order is not string order
$ vesk 'BEGIN {a[10] = "ten"; a[9] = "nine"; a[100] = "hundred"; a[-1] = "minus"; PROCINFO["sorted_in"] = "@ind_num_asc"; for (k in a) printf "%s ", k; print ""; PROCINFO["sorted_in"] = "@ind_str_asc"; for (k in a) printf "%s ", k; print ""}'
--- stdout
-1 9 10 100 
-1 10 100 9 
=== a user comparison function orders the traversal
$ vesk 'function bylen(i1, v1, i2, v2) { return length(v1) - length(v2) } BEGIN {a["x"] = "ccc"; a["y"] = "a"; a["z"] = "bb"; a["w"] = "dddd"; PROCINFO["sorted_in"] = "bylen"; for (k in a) print k, a[k]}'
--- stdout
y a
z bb
x ccc
w dddd
=== delete inside a loop, in, and counting what is left
$ vesk 'BEGIN {n = split("a b c d e", arr); for (i = 1; i <= n; i++) if (i % 2) delete arr[i]; print length(arr), (2 in arr), (3 in arr); delete arr; print length(arr)}'
--- stdout
2 1 0
0
=== two-dimensional array with SUBSEP split back into keys
$ vesk '{m[$1, $2] += $3} END {PROCINFO["sorted_in"] = "@ind_str_asc"; for (k in m) {split(k, p, SUBSEP); print p[1] "/" p[2] "=" m[k]}; print (("east", "q1") in m), (("west", "q9") in m)}' sales
--- file sales
east q1 10
west q2 5
east q1 7
east q2 1
--- stdout
east/q1=17
east/q2=1
west/q2=5
1 0
=== removing duplicate lines keeps the first of each
$ printf 'b\na\nb\nc\na\nb\n' | vesk '!seen[$0]++'
--- stdout
b
a
c
=== keeping the first line per key and counting the rest
$ vesk '!seen[$1]++ {print; next} {dup++} END {print dup " duplicates"}' log
--- file log
u1 login
u2 login
u1 logout
u3 login
u2 logout
--- stdout
u1 login
u2 login
u3 login
2 duplicates
=== joining two files with NR==FNR
$ vesk 'NR == FNR {price[$1] = $2; next} {if ($2 in price) printf "%s %.2f\n", $1, $3 * price[$2]; else print $1, "unknown", $2}' prices orders
--- file prices
apple 1.20
banana 0.50
--- file orders
alice apple 3
bob kiwi 1
carol banana 4
--- stdout
alice 3.60
bob unknown kiwi
carol 2.00
=== lines of the second file that are not in the first
$ vesk 'NR == FNR {have[$0]; next} !($0 in have)' old new
--- file old
red
green
--- file new
green
blue
red
black
--- stdout
blue
black
=== reformatting comma-separated input, skipping the header
$ vesk 'BEGIN {FS = ","; OFS = " | "} NR > 1 {print $2, $1, ($3 == "" ? "-" : $3)}' people.csv
--- file people.csv
name,age,city
ann,31,Oslo
bo,27,
cy,45,Lima
--- stdout
31 | ann | Oslo
27 | bo | -
45 | cy | Lima
=== $1 = $1 rebuilds the record with the new OFS
$ printf 'a,b,,d\n' | vesk -F, -v OFS=';' '{print; $1 = $1; print; print NF}'
--- stdout
a,b,,d
a;b;;d
4
=== sum of a CSV column by header name
$ vesk -F, 'NR == 1 {for (i = 1; i <= NF; i++) col[$i] = i; next} {s += $col["qty"]} END {print "qty", s}' t.csv
--- file t.csv
id,qty,note
1,4,x
2,10,y
3,1,z
--- stdout
qty 15
=== -v is seen in BEGIN, operands only when reached
$ vesk -v pre=X 'BEGIN {print "begin", pre, "[" n "]"} {print pre, n, $0}' n=1 a n=2 b
--- file a
first
--- file b
second
--- stdout
begin X []
X 1 first
X 2 second
=== -v values get escape processing
$ vesk -v 's=a\tb' -v 'n=3' 'BEGIN {print s; print n * 2}'
--- stdout
a	b
6
=== a command-line value that looks numeric compares as a number
$ vesk -v x=10 'BEGIN {print (x < 9), (x < "9"), (x == 10.0)}'
--- stdout
0 1 1
=== an assignment operand after the last file is done before END
$ vesk '{n++} END {print n, tag}' f tag=done
--- file f
1
2
--- stdout
2 done
=== arithmetic in BEGIN
$ vesk 'BEGIN {print 2^10, 7 % 3, -7 % 3, int(-3.7), int("12abc"), 1e6, 0.1 + 0.2, 100000 * 100000, 1/3}'
--- stdout
1024 1 -1 -3 12 1000000 0.3 10000000000 0.333333
=== integral values print as integers whatever OFMT says
$ vesk 'BEGIN {OFMT = "%.2f"; print 10/2, 10/4, 1e3, -0.5 * 4, 2^53}'
--- stdout
5 2.50 1000 -2 9007199254740992
=== CONVFMT for string conversion, OFMT for print
$ vesk 'BEGIN {CONVFMT = "%.2f"; OFMT = "%.3f"; x = 3.14159; y = x ""; print x; print y; print 17 "", 17.0 ""; a[x] = 1; for (k in a) print "key", k; printf "%s %d\n", x, x}'
--- stdout
3.142
3.14
17 17
key 3.14
3.14 3
=== a temperature table with a for loop
$ vesk 'BEGIN {for (c = -10; c <= 30; c += 20) printf "%4d C = %5.1f F\n", c, c * 9 / 5 + 32}'
--- stdout
 -10 C =  14.0 F
  10 C =  50.0 F
  30 C =  86.0 F
=== printf alignment with many conversions
$ vesk 'BEGIN {printf "%-10s|%8.2f|%5d|%e|%x|%o|%c|%5.1s|\n", "name", 3.14159, 42, 12345.678, 255, 8, 65, "xyz"}'
--- stdout
name      |    3.14|   42|1.234568e+04|ff|10|A|    x|
=== printf flags, star widths and a literal percent
$ vesk 'BEGIN {printf "[%05d] [%+d] [%-5d] [%*d] [%.3d] [%X] [%#o] [%c] [%5.1f%%]\n", 42, 42, 42, 6, 7, 5, 255, 8, "hello", 99.44}'
--- stdout
[00042] [+42] [42   ] [     7] [005] [FF] [010] [h] [ 99.4%]
=== split, substr, index, toupper and sprintf on a date
$ vesk 'BEGIN {n = split("2024-01-15", d, "-"); m = substr("JanFebMarApr", (d[2] - 1) * 3 + 1, 3); print n, toupper(m), d[3] + 0; s = sprintf("%02d/%02d/%04d", d[3], d[2], d[1]); print s, length(s), index(s, "/2024")}'
--- stdout
3 JAN 15
15/01/2024 10 6
=== substr at the edges
$ vesk 'BEGIN {s = "hello"; print substr(s, 2, 3) "|" substr(s, 4) "|" substr(s, 0, 3) "|" substr(s, 5, 10) "|" substr(s, 6) "|" substr(s, -1, 3) "|"}'
--- stdout
ell|lo|hel|o||hel|
=== gsub with & and a literal ampersand
$ vesk 'BEGIN {s = "cat hat"; n = gsub(/at/, "[&]", s); print n, s; t = "banana"; gsub(/a/, "\\&", t); print t; u = "a.b.c"; sub(/\./, "-", u); print u; v = "aaa"; print gsub(/x*/, "-", v), v}'
--- stdout
2 c[at] h[at]
b&n&n&
a-b.c
4 -a-a-a-
=== match sets RSTART and RLENGTH
$ echo 'order #A-1234 shipped' | vesk '{if (match($0, /[0-9]+/)) print RSTART, RLENGTH, substr($0, RSTART, RLENGTH); print match($0, /z+/), RSTART, RLENGTH}'
--- stdout
10 4 1234
0 0 -1
=== trimming blanks and squeezing inner runs
$ printf '   too   many    spaces  \n' | vesk '{gsub(/^ +| +$/, ""); gsub(/ +/, " "); print "[" $0 "]", NF}'
--- stdout
[too many spaces] 3
=== a range pattern that is not closed runs to the end
$ vesk '/start/, /end/' f
--- file f
a
start
b
end
c
start
d
--- stdout
start
b
end
start
d
=== NR%2, NF>3, $NF and $(NF-1)
$ vesk 'NR % 2 == 0 {print "even:", $0} NF > 3 {print NR ": " $NF, $(NF-1)}' f
--- file f
a b c d
e f
g h i j k
--- stdout
1: d c
even: e f
3: k j
=== a dynamic regular expression and a negated match
$ vesk -v pat='^[0-9]+$' '$1 ~ pat {n++} $0 !~ /x/ {m++} END {print n, m}' f
--- file f
12 x
ab
007
x
--- stdout
2 2
=== assigning fields and NF rebuilds $0 with OFS
$ echo 'a b c d' | vesk 'BEGIN {OFS = ":"} {$2 = "X"; print; NF = 2; print; $5 = "e"; print; print NF; $0 = "p q r"; print $2, NF}'
--- stdout
a:X:c:d
a:X
a:X:::e
5
q:3
=== a field number from an expression
$ echo '3 x y z' | vesk '{print $$1, $(1+1); i = 1; $(i + 3) = "Y"; print}'
--- stdout
y x
3 x y Y
=== getline from a file counts its lines without touching NR
$ vesk 'BEGIN {while ((getline line < "data") > 0) n++; close("data"); print n, NR, (getline x < "missing")}'
--- file data
l1
l2
l3
--- stdout
3 0 -1
=== getline from a command, with and without a variable, leaves NR alone
$ vesk 'BEGIN {cmd = "printf \"x y z\\nsecond\\n\""; cmd | getline; print NF, $2, NR; cmd | getline v; print v, NR; print (cmd | getline v); close(cmd); cmd | getline v; print v}'
--- stdout
3 y 0
second 0
0
x y z
=== plain getline reads the next record in a rule
$ printf 'h1\nv1\nh2\nv2\n' | vesk '/^h/ {h = $0; getline; print h "=" $0, NR}'
--- stdout
h1=v1 2
h2=v2 4
=== writing a file, closing it, then reading it back and appending
$ vesk 'BEGIN {print "one" > "out.txt"; printf "%s\n", "two" > "out.txt"; close("out.txt"); while ((getline l < "out.txt") > 0) print "read:", l; close("out.txt"); print "three" >> "out.txt"}'; cat out.txt
--- stdout
read: one
read: two
one
two
three
=== output through a pipe is flushed by close
$ printf 'pear\napple\nfig\n' | vesk '{print $1 | "sort"} END {close("sort"); print "done"}'
--- stdout
apple
fig
pear
done
=== splitting a report into one file per key
$ vesk '{print $2 > ($1 ".txt")} END {close("a.txt"); close("b.txt"); while ((getline l < "a.txt") > 0) print "a:", l}' f; cat b.txt
--- file f
a 1
b 2
a 3
--- stdout
a: 1
a: 3
2
=== recursion: factorial and Fibonacci
$ vesk 'function fact(n) { return n <= 1 ? 1 : n * fact(n - 1) } function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) } BEGIN {print fact(10), fib(20), fact(20)}'
--- stdout
3628800 6765 2432902008176640000
=== local arrays are fresh in each recursive call
$ vesk 'function depth(n,   loc) { loc[n] = n; if (n > 0) depth(n - 1); return length(loc) } BEGIN {print depth(5)}'
--- stdout
1
=== arrays are passed by reference, scalars by value
$ vesk 'function fill(a, n,   i) { for (i = 1; i <= n; i++) a[i] = i * i; n = 0 } BEGIN {k = 3; fill(sq, k); print k, length(sq), sq[3]}'
--- stdout
3 3 9
=== a function that joins an array and one that reverses a string
$ vesk 'function join(a, n, sep,   i, s) { s = a[1]; for (i = 2; i <= n; i++) s = s sep a[i]; return s } function rev(s,   r, i) { for (i = length(s); i > 0; i--) r = r substr(s, i, 1); return r } {n = split($0, w); print join(w, n, "-"), rev($0)}' f
--- file f
ab cd ef
--- stdout
ab-cd-ef fe dc ba
=== several -f files make one program
$ vesk -f lib.awk -f main.awk in
--- file lib.awk
function max(a, b) { return a > b ? a : b }
BEGIN { best = -1 }
--- file main.awk
{ best = max(best, $1) }
END { print "best", best }
--- file in
4
17
9
--- stdout
best 17
=== ENVIRON gives the environment
$ GREETING=hello vesk 'BEGIN {print ENVIRON["GREETING"], ("NO_SUCH_VAR_Q" in ENVIRON)}'
--- stdout
hello 0
=== exit in BEGIN gives the status and skips input
$ echo x | vesk 'BEGIN {exit 3} {print "not run"}'
--- status 3
=== exit in a rule still runs END with the status kept, a bare exit keeps it too
$ printf '1\n2\n3\n' | vesk '$1 == 2 {exit 4} {print} END {print "end", NR}'; echo "status $?"; vesk 'BEGIN {exit 4} END {exit}' || echo "status $?"
--- stdout
1
end 2
status 4
status 4
=== division by zero is fatal
$ vesk 'BEGIN {x = 0; print 1 / x}'
--- stderr
vesk: cmd. line:1: fatal: division by zero attempted
--- status 2
=== an uninitialized variable is 0 and the empty string
$ vesk 'BEGIN {print x + 0, "[" x "]", length(x), (x == 0), (x == ""); if (a["k"] == "") print length(a); if (("j" in b) == 0) print length(b)}'
--- stdout
0 [] 0 1 1
1
0
=== input that looks numeric compares as a number, string constants compare as strings
$ vesk '{print $1, ($1 < 9), ($1 == 10), ($1 == "10")}' f
--- file f
10
9
010
abc
1e1
--- stdout
10 0 1 1
9 0 0 0
010 0 1 0
abc 0 0 0
1e1 0 1 0
=== two numeric fields compare as numbers, blanks around a number are allowed
$ printf '10 9\n' | vesk '{print ($1 > $2), ($1 "" > $2 "")}'; echo ' 10 ' | vesk '{print ($0 == 10), length($0)}'
--- stdout
1 0
1 4
=== hexadecimal input is not a number and compares as a string
$ echo '0x1A 1e3 .5' | vesk '{print $1 + 0, $2 + 0, $3 + 0, ($1 < 2)}'
--- stdout
0 1000 0.5 1
=== pasting two files side by side with getline
$ vesk '{if ((getline l < "b") > 0) print $0 "\t" l; else print $0 "\t-"}' a
--- file a
1
2
3
--- file b
one
two
--- stdout
1	one
2	two
3	-
=== paragraph mode reads blank-line separated blocks
$ vesk 'BEGIN {RS = ""; FS = "\n"} {printf "%s: %s (%d lines)\n", NR, $1, NF}' cards
--- file cards


Ann Lee
12 Elm St

Bo Ray
4 Oak Ave
Springfield



Cy Dunn
--- stdout
1: Ann Lee (2 lines)
2: Bo Ray (3 lines)
3: Cy Dunn (1 lines)
=== printf %d truncates, %.0f rounds to even
$ vesk 'BEGIN {printf "%d %d %.0f %.0f %i %d\n", 2.9, -3.5, 2.5, 3.5, "7x", "abc"}'
--- stdout
2 -3 2 4 7 0
=== number to string: large integers stay whole, other values use CONVFMT
$ vesk 'BEGIN {a = 123456789.0; b = 1234567.5; c = 0.1 * 3; print a "", b "", c "", (c "" == "0.3"); print b}'
--- stdout
123456789 1.23457e+06 0.3 1
1.23457e+06
=== the operands in ARGV, and deleting one skips the file
$ vesk 'BEGIN {for (i = 1; i < ARGC; i++) print i, ARGV[i]; delete ARGV[1]} {print FILENAME ": " $0}' skip keep
--- file skip
no
--- file keep
yes
--- stdout
1 skip
2 keep
keep: yes
=== a missing field counts as 0 in a sum
$ printf 'a 1 2\nb 3\nc\n' | vesk '{s2 += $2; s3 += $3} END {print s2, s3, NR}'
--- stdout
4 2 3
=== system flushes pending output and returns the exit status
$ vesk 'BEGIN {printf "a "; r = system("echo b; exit 3"); print "c", r}'
--- stdout
a b
c 3
=== close of a pipe returns the raw wait status
$ vesk 'BEGIN {cmd = "cat; exit 3"; print "piped" | cmd; r = close(cmd); print r, close(cmd); "exit 0" | getline x; print close("exit 0")}'
--- stdout
piped
768 -1
0
=== messages to standard error and standard output by name
$ vesk 'BEGIN {print "to err" > "/dev/stderr"; print "to out" > "/dev/stdout"; printf "%s\n", "plain"}'
--- stdout
to out
plain
--- stderr
to err
=== print with > redirects, parentheses make a comparison
$ vesk 'BEGIN {print 1 > 2; print (1 > 2); close("2"); getline v < "2"; print "file 2 holds", v}'
--- stdout
0
file 2 holds 1
=== reversing the fields of each line
$ printf 'a b c\none\n' | vesk '{for (i = NF; i > 0; i--) printf "%s%s", $i, (i > 1 ? OFS : ORS)}'
--- stdout
c b a
one
=== ORS and OFS shape the output of print
$ printf '1 2\n3 4\n' | vesk 'BEGIN {OFS = "-"; ORS = ";"} {print $1, $2} END {printf "\n"}'
--- stdout
1-2;3-4;
=== incrementing a field and substituting inside one rebuilds the record
$ echo 'x 5 banana' | vesk 'BEGIN {OFS = ","} {$2++; n = gsub(/a/, "o", $3); print; print n, $2 * 2}'
--- stdout
x,6,bonono
3,12
=== a literal backslash before the matched text
$ vesk 'BEGIN {s = "path"; sub(/path/, "\\\\&", s); print s; t = "a&b"; gsub(/&/, " and ", t); print t}'
--- stdout
\\path
a and b
=== split with a regular expression and with a single blank
$ vesk 'BEGIN {n = split("a1b22c333", p, /[0-9]+/); print n, p[1] p[2] p[3] "[" p[4] "]"; m = split("  x  y ", q, " "); print m, q[1] q[2]; k = split("", r); print k, length(r)}'
--- stdout
4 abc[]
2 xy
0 0
=== numbers given to string functions are converted first
$ vesk 'BEGIN {print length(12345), length(1/3), substr(12345, 2, 3), index(3.5, "."), toupper(1e3)}'
--- stdout
5 8 234 2 1000
=== regular expressions with intervals, classes and IGNORECASE
$ vesk '/^[0-9]{3}-[[:digit:]]{4}$/ {print "phone:", $0; next} {IGNORECASE = 1} /^error/ {print "err:", $0}' f
--- file f
555-1234
55-1234
ERROR disk
error net
warning x
--- stdout
phone: 555-1234
err: ERROR disk
err: error net
=== a range whose start and end match the same line
$ printf 'x\n#\ny\n#\nz\n' | vesk '/#/, /#/ {print NR ": " $0}'
--- stdout
2: #
4: #
=== plain getline into a variable counts NR and keeps $0
$ printf 'k1\nv1\nk2\nv2\n' | vesk '{key = $0; getline val; print key "=" val, NR, $0}'
--- stdout
k1=v1 2 k1
k2=v2 4 k2
=== asort and asorti
$ vesk 'BEGIN {a["x"] = 30; a["y"] = 10; a["z"] = 20; n = asort(a, v); for (i = 1; i <= n; i++) printf "%s ", v[i]; print ""; n = asorti(a, k); for (i = 1; i <= n; i++) printf "%s ", k[i]; print ""; print a["x"]}'
--- stdout
10 20 30 
x y z 
30
=== date arithmetic with mktime and strftime in UTC
$ vesk 'BEGIN {t = mktime("2024 01 15 00 00 00"); print t; print strftime("%Y-%m-%d %H:%M", t + 86400 * 20 + 3600 * 5 + 60 * 7, 1); print strftime("%d/%m/%Y", 0)}'
--- stdout
1705276800
2024-02-04 05:07
01/01/1970
=== switch on a field value
$ printf 'add 3\nmul 4\nsub 2\nnop 9\n' | vesk 'BEGIN {acc = 1} {switch ($1) {case "add": acc += $2; break; case "mul": acc *= $2; break; case /^s/: acc -= $2; break; default: print "skip", $1}} END {print acc}'
--- stdout
skip nop
14
=== string comparison of words and the comparison of a field with a string constant
$ printf 'apple 2\nBanana 10\ncherry 9\n' | vesk '$1 < "b" {print "before b:", $1} $2 > "5" {print "gt5:", $1}'
--- stdout
before b: apple
before b: Banana
gt5: cherry
=== very large and negative-zero values print as whole numbers
$ vesk 'BEGIN {CONVFMT = "%.2g"; x = 2^63; print x; print 1e30; y = 1e30 ""; print y; print -0.0, 0 * -1; print 1e300 * 1e300, -1e300 * 1e300}'
--- stdout
9223372036854775808
1000000000000000019884624838656
1000000000000000019884624838656
0 0
inf -inf
=== leading numeric prefixes of strings
$ vesk 'BEGIN {print "+5" + 0, "-3e2x" + 0, ".5." + 0, " 12 " + 0, "1e" + 0, "e5" + 0, "0x10" + 0, "1,5" + 0}'
--- stdout
5 -300 0.5 12 1 0 0 1
=== END still sees the last record
$ printf 'a b\nc d e\n' | vesk 'END {print NR, NF, $0, $NF}'
--- stdout
2 3 c d e e
=== capitalising words and printing the rest of a line from a field on
$ echo 'id7 the quick brown fox' | vesk '{for (i = 2; i <= NF; i++) $i = toupper(substr($i, 1, 1)) substr($i, 2); print; print substr($0, index($0, $4))}'
--- stdout
id7 The Quick Brown Fox
Brown Fox
=== a numeric range pattern and length as a pattern
$ printf 'ab\nabcd\nabcde\nx\nabcdef\n' | vesk 'NR == 2, NR == 3 {print "r", $0} length > 4 {print "long", $0}'
--- stdout
r abcd
r abcde
long abcde
long abcdef
=== elements from split and values read by getline are numeric strings
$ printf '10\n' > f; vesk 'BEGIN {split("10 9", a); print (a[1] > a[2]); getline x < "f"; print (x == 10.0), (x < 9)}'
--- stdout
1
1 0
=== an untyped parameter becomes the caller's array
$ vesk 'function add(set, k) { set[k] = 1 } BEGIN {add(s, "a"); add(s, "b"); print length(s), ("a" in s)}'
--- stdout
2 1
=== a program file with comments, continued lines and a shebang line
$ vesk -f prog.awk in
--- file prog.awk
#!/usr/bin/env vesk -f
# sum the second column of lines that match
/ok/ &&
  $2 > 0 {   # only positives
    total += \
      $2
}
END { print "total:", total }
--- file in
ok 5
bad 7
ok -2
ok 10
--- stdout
total: 15
=== a tab OFS given with -v and a regular-expression FS
$ echo 'a:b,c;d' | vesk -F '[:,;]' -v 'OFS=\t' '{$1 = $1; print; print NF}'
--- stdout
a	b	c	d
4
=== deleting every element while looping over the array
$ vesk 'BEGIN {for (i = 0; i < 50; i++) a[i] = i; for (k in a) delete a[k]; print length(a); a["n"] = 1; for (k in a) print k}'
--- stdout
0
n
=== exit inside a function ends the program with its status
$ vesk 'function check(v) { if (v < 0) { print "negative:", v; exit 5 } return v } {s += check($1)} END {print "sum", s}' f
--- file f
1
-4
8
--- stdout
negative: -4
sum 1
--- status 5
=== fields compared with each other: numeric when both look numeric
$ printf '1.0 1\nabc ABC\n2 10\n2 10x\n' | vesk '{print ($1 == $2), ($1 < $2)}'
--- stdout
1 0
0 0
0 1
0 0
=== printf without a newline at the end
$ vesk 'BEGIN {printf "%s-%s", "no", "newline"}'
--- stdout noeol
no-newline
=== an output file closed and written again starts over
$ vesk 'BEGIN {print "a" > "f"; close("f"); print "b" > "f"; close("f"); while ((getline l < "f") > 0) print "got", l}'
--- stdout
got b
=== numbers through a sort pipe, then a line after close
$ printf '3\n1\n2\n' | vesk '{print $1 * 10 | "sort -n"} END {close("sort -n"); print "end"}'
--- stdout
10
20
30
end
=== uninitialized values in printf and comparisons of string constants with numbers
$ vesk 'BEGIN {printf "%d|%s|%5.1f\n", u, u, u; x = "10"; y = 9; print (x > y), ("abc" > 1), (1 == 1.0), ("1" == 1)}'
--- stdout
0||  0.0
0 1 1 1
=== a field from input, that field plus zero, and that field concatenated
$ echo '5 apples' | vesk '{n = $1 + 0; s = $1 ""; print (n < 10), (s < 10), ($1 < 10)}'
--- stdout
1 0 1
=== truth of fields and constants
$ printf '0\n 0 \n0.0\nx\n' | vesk '{print NR, !$1, ($0 ? "t" : "f")} END {print !0, !"", !"a", !"0", -"3"}'
--- stdout
1 1 f
2 1 f
3 1 f
4 0 t
1 1 0 0 -3
=== FILENAME, FNR and NR across two files with ENDFILE
$ vesk 'BEGIN {print "[" FILENAME "]", NR} FNR == 1 {print "file", FILENAME} {print FNR, NR} ENDFILE {print "end of", FILENAME, FNR} END {print FILENAME, NR}' a b
--- file a
1
2
--- file b
3
--- stdout
[] 0
file a
1 1
2 2
end of a 2
file b
1 3
end of b 1
b 3
=== nextfile skips the rest of a file, the same file may be read twice
$ vesk 'FNR == 2 {nextfile} {print FILENAME, $0}' a b a
--- file a
a1
a2
--- file b
b1
--- stdout
a a1
b b1
a a1
=== loops: while with post-decrement, do-while, for with break and continue
$ vesk 'BEGIN {n = 5; while (n-- > 0) printf "%d ", n; print ""; do k++; while (k < 3); print k; for (;;) {if (++i > 4) break; if (i == 2) continue; printf "%d ", i}; print ""}'
--- stdout
4 3 2 1 0 
3
1 3 4 
=== operators: compound assignment, increments in order, power is right-associative
$ vesk 'BEGIN {x = 5; x ^= 2; x %= 7; print x, x++ + ++x, x; print 1 - - 1, 2 ** 3, -2 ^ 2, 2 ^ 3 ^ 2; print 3 " " -1}'
--- stdout
4 10 6
2 8 -4 512
3-1
=== a ruler made with sprintf and gsub
$ vesk 'BEGIN {line = sprintf("%10s", ""); gsub(/ /, "=", line); print line "|"}'
--- stdout
==========|
=== printf with too few arguments is fatal
$ vesk 'BEGIN {printf "%s\n"}'
--- stderr
vesk: cmd. line:1: fatal: not enough arguments to satisfy format string
	`%s
'
	 ^ ran out for this one
--- status 2
=== the last line without a newline, a one-character RS and a regular-expression RS with RT
$ printf 'a b\nc' | vesk '{print NR ": " $2 "|"}'; printf 'a;b;c' | vesk 'BEGIN {RS = ";"} {print NR, $0}'; printf 'a12b345c' | vesk 'BEGIN {RS = "[0-9]+"} {print NR, $0, "[" RT "]"}'
--- stdout
1: b|
2: |
1 a
2 b
3 c
1 a [12]
2 b [345]
3 c []
=== key=value configuration lines and carriage returns removed
$ printf 'k=v\r\nname=John Smith\r\n' | vesk -F= '{sub(/\r$/, ""); conf[$1] = $2} END {print conf["name"] "!", length(conf["k"])}'
--- stdout
John Smith! 1
=== gensub swaps words and replaces one chosen match
$ vesk 'BEGIN {s = "The Quick"; print gensub(/(\w+) (\w+)/, "\\2 \\1", "g", s); print gensub(/o/, "0", 2, "foo boo"), s}'
--- stdout
Quick The
fo0 boo The Quick
=== reading the current input file again by its name
$ vesk 'FNR == 1 {while ((getline l < FILENAME) > 0) c++; close(FILENAME); print c} END {print NR}' n
--- file n
1
2
3
--- stdout
3
3
=== an empty record's first field is an empty string, not zero
$ echo '' | vesk '{print ($1 == 0), ($1 == ""), ($3 == ""), length($1)}'
--- stdout
0 1 1 0
=== a one-character separator is literal in split and in FS, a regular expression needs escapes
$ echo 'a.b.c|d' | vesk -F. '{n = split($3, p, "|"); print NF, $2, n, p[2]; print split($0, q, /[.|]/)}'
--- stdout
3 b 2 d
4
=== escaped slashes and bracketed slashes in regular expressions
$ printf 'a/b\nab\n' | vesk '/a\/b/ {print "slash:", $0} $0 ~ "^a[/]?b$" {print "either:", $0}'
--- stdout
slash: a/b
either: a/b
either: ab
=== using a scalar as an array is fatal
$ vesk 'BEGIN {x = 1; x[1] = 2}'
--- stderr
vesk: cmd. line:1: fatal: attempt to use scalar `x' as an array
--- status 2
=== a quicksort with recursion and a swap helper
$ printf '5\n3\n10\n1\n-2\n7\n3\n' | vesk -f qs.awk
--- file qs.awk
function qsort(A, left, right,   i, last) {
    if (left >= right) return
    swap(A, left, left + int((right - left + 1) / 2))
    last = left
    for (i = left + 1; i <= right; i++)
        if (A[i] < A[left]) swap(A, ++last, i)
    swap(A, left, last)
    qsort(A, left, last - 1)
    qsort(A, last + 1, right)
}
function swap(A, i, j,   t) { t = A[i]; A[i] = A[j]; A[j] = t }
{ arr[NR] = $0 }
END { qsort(arr, 1, NR); for (i = 1; i <= NR; i++) printf "%s%s", arr[i], (i < NR ? " " : "\n") }
--- stdout
-2 1 3 3 5 7 10
=== recursion that counts: tree leaves and Hanoi moves
$ vesk 'function tree(n, d,   i, s) { if (d == 0) return 1; for (i = 0; i < n; i++) s += tree(n, d - 1); return s } function hanoi(n, from, to, via) { if (n == 0) return 0; return hanoi(n - 1, from, via, to) + 1 + hanoi(n - 1, via, to, from) } BEGIN {print tree(3, 4), hanoi(10, "A", "C", "B")}'
--- stdout
81 1023
=== %c takes a number's character and a string's first character
$ echo '65 hello' | vesk '{printf "%c %c %c\n", $1, $2, $1 ""}'
--- stdout
A h 6
=== arrays of arrays, indirect calls, bit operations and strtonum
$ vesk 'function twice(x) { return x * 2 } BEGIN {a["b"]["c"] = 1; a["b"]["d"] = 2; print length(a), length(a["b"]), isarray(a["b"]), isarray(a["b"]["c"]); f = "twice"; print @f(21); print strtonum("0x1F"), strtonum("017"), and(12, 10), or(12, 3), xor(5, 1), lshift(1, 4), rshift(256, 2)}'
--- stdout
1 2 1 0
42
31 15 8 15 4 16 64
=== a syntax error shows the line and a caret
$ vesk 'BEGIN { print "x" '
--- stderr
vesk: cmd. line:1: BEGIN { print "x" 
vesk: cmd. line:1:                   ^ unexpected newline or end of string
--- status 1
=== a missing input file is fatal after the earlier files were read
$ vesk '{print FILENAME, $0}' a nofile
--- file a
x
--- stdout
a x
--- stderr
vesk: cmd. line:1: fatal: cannot open file `nofile' for reading (No such file or directory)
--- status 2
=== BEGINFILE can skip a file that cannot be read
$ vesk 'BEGINFILE {if (ERRNO != "") {print "skipping", FILENAME; nextfile}} {print FILENAME, $0}' nofile a
--- file a
x
--- stdout
skipping nofile
a x
=== getline in a loop condition without parentheses around the redirection
$ vesk 'BEGIN {while (getline line < "data" > 0) n++; print n; while ("cat data" | getline > 0) m++; print m, $0}'
--- file data
l1
l2
--- stdout
2
2 l2
=== input text prints as it was read, arithmetic results through OFMT
$ echo '0.1000 1e2 007' | vesk '{print $1, $1 + 0, $2 * 1, $3 + 0; print 3.14159265, 1e-5, 123456789012, 0.000001, 100/3*3, 1e6 + 0.5; OFMT = "%.2f"; x = 3.14159; print x, x "", 1.0}'
--- stdout
0.1000 0.1 100 7
3.14159 1e-05 123456789012 1e-06 100 1e+06
3.14 3.14159 1
=== assigned values keep their text and compare as numbers, as do environment values
$ X=10 vesk -v n=3.0 'BEGIN {print n, (n == 3), (n < 10), (ENVIRON["X"] < 9), ENVIRON["X"] + 1} {print m, (m == 3); exit}' m=3.0 data
--- file data
l1
--- stdout
3.0 1 1 0 11
3.0 1
=== standard input named by "-" among file operands and as /dev/stdin
$ printf 's1\ns2\n' | vesk '{print FILENAME ":" $0}' data -; printf 'in\n' | vesk 'BEGIN {getline l < "/dev/stdin"; print l; print "fd" > "/dev/fd/1"}'
--- file data
d1
--- stdout
data:d1
-:s1
-:s2
in
fd
=== appending to an existing file and piping lines to one command
$ echo old > app; vesk 'BEGIN {print "new" >> "app"; close("app"); while ((getline l < "app") > 0) print l; cmd = "wc -l"; print "a" | cmd; print "b" | cmd; close(cmd); print "after"}'
--- stdout
old
new
2
after
=== a new FS applies from the next record on
$ printf 'a,b c\nd,e f\n' | vesk '{FS = ","; print $1}'
--- stdout
a,b
d
=== assigning $0 in BEGIN, and a plain getline in BEGIN takes the first record
$ printf 'r1\nr2\nr3\n' | vesk 'BEGIN {$0 = "a b c"; print NF, $2; $2 = ""; print; print NF; getline; print "first:", $0, NR} {print} END {print (getline line), NR, $0}'
--- stdout
3 b
a  c
3
first: r1 1
r2
r3
0 3 r3
=== next inside a range drops the block, a regular expression as a value
$ printf 'x\nA\nfoo\nB\nz\n' | vesk '/A/, /B/ {next} {v = /x/; print $0, v, !/x/}'
--- stdout
x 1 0
z 0 1
=== a program file over several lines with comments and if/else, plus an -e source
$ printf 'a\nb\n' | vesk -f prog.awk -e 'END { print "done" }  # trailing comment'
--- file prog.awk
# report each line
{
  if ($0 == "a")
    print "yes"
  else
    print "no"
}
--- stdout
yes
no
done
=== minus between fields: subtraction, not concatenation
$ echo '1 2' | vesk '{print $1+$2, $1 $2, $1-$2, $1 -$2, $1 - -$2}'
--- stdout
3 12 -1 -1 3
=== character counts in a UTF-8 locale
$ printf 'h\303\251llo w\303\266rld\n' | vesk '{print length($1), substr($1, 2, 2), index($0, "w"), toupper($2); printf "%-6s|%3s|\n", $1, "\303\251"}'
--- env LC_ALL=C.UTF-8
--- stdout
5 él 7 WÖRLD
héllo |  é|
=== the same text counts bytes in the C locale
$ printf 'h\303\251llo\n' | vesk '{print length($1), index($0, "l")}'
--- stdout
6 4
=== match with an array of groups, and IGNORECASE in gsub and index
$ vesk 'BEGIN {if (match("xaabbby", /(a+)(b+)/, m)) print m[0], m[1], m[2], m[1, "start"], m[2, "length"]; IGNORECASE = 1; s = "Hello HELLO hello"; print gsub(/hello/, "bye", s), s; print ("ABC" ~ /abc/), index("ABC", "b")}'
--- stdout
aabbb aa bbb 2 3
3 bye bye bye
1 2
=== positional printf arguments, srand's previous seed (1 at first) and the math functions
$ vesk 'BEGIN {printf "%2$s %1$s\n", "a", "b"; print srand(5), srand(7), srand(); printf "%.5f %d %d %d %.4f %d %d\n", atan2(0, -1), sqrt(16), exp(0), log(1), exp(1), sin(0), cos(0); print length(3.14159265), int("  42abc"), int(-0.5)}'
--- stdout
b a
1 5 7
3.14159 4 1 0 2.7183 0 1
7 42 0
=== changing CONVFMT or OFMT again gives new conversions of the same value
$ vesk 'BEGIN {x = 3.14159; CONVFMT = "%.2f"; y = x ""; CONVFMT = "%.3f"; z = x ""; print y, z; print x; OFMT = "%.2f"; print x; OFMT = "%.1f"; print x; a[x] = 1; CONVFMT = "%.1f"; a[x] = 2; PROCINFO["sorted_in"] = "@ind_str_asc"; for (k in a) print k, a[k]}'
--- stdout
3.14 3.142
3.14159
3.14
3.1
3.1 2
3.142 1
=== input text used as a subscript keeps its spelling
$ echo '01 3.0' | vesk '{a[$1] = 1; for (k in a) print k; x = $2; print x "", x + 0, (x == 3); b[$2 + 0] = 1; for (k in b) print k; print ((1 in a), ("01" in a))}'
--- stdout
01
3.0 3 1
3
0 1
=== substitutions on array elements, at the ends and with empty matches
$ vesk 'BEGIN {a["k"] = "banana"; gsub(/an/, "AN", a["k"]); print a["k"]; s = "aaa"; print sub(/a/, "b&b", s), s; t = "hello"; gsub(/l*/, "X", t); print t; u = "abc"; gsub(/$/, "!", u); gsub(/^/, ">", u); print u; v = "x y z"; print split(v, v2), v2[3]}'
--- stdout
bANANa
1 babaa
XhXeXoX
>abc!
3 z
=== a dynamic regular expression needs a doubled backslash; a single one draws a warning
$ echo 'a.b axb' | vesk '{print ($1 ~ "a\\.b"), ($2 ~ "a\\.b"), ($2 ~ "a\.b")}'
--- stdout
1 0 1
--- stderr
vesk: cmd. line:1: warning: escape sequence `\.' treated as plain `.'
=== an endless writer stops when the reader of its output goes away
$ vesk 'BEGIN {for (;;) print "y"}' | head -2; seq 1 100000 | vesk '{print}' | head -1
--- stdout
y
y
1
=== a command read twice after close, and a pipe still open at exit is closed before the final flush
$ vesk 'BEGIN {while (("seq 1 5" | getline x) > 0) s += x; close("seq 1 5"); while (("seq 1 5" | getline x) > 0) s += x; print s; print "z" | "cat"; print "y"}'
--- stdout
30
z
y
=== an output file that cannot be created is fatal
$ vesk 'BEGIN {print "x" > "no/such/dir/f"}'
--- stderr
vesk: cmd. line:1: fatal: can't redirect to `no/such/dir/f' (No such file or directory)
--- status 2
