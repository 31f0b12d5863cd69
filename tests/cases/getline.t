# Every form of getline, co-processes and read time-outs.
=== getline from a file until 0, then again after close
$ vesk 'BEGIN{while ((r = (getline l < "f")) > 0) print l; print r; print (getline l < "f"); print NR; close("f"); getline l < "f"; print l}'
--- file f
x
y
--- stdout
x
y
0
0
0
x
=== getline from a missing file gives -1 and ERRNO
$ vesk 'BEGIN{print (getline l < "missing"); print ERRNO}'
--- stdout
-1
No such file or directory
=== getline from a directory gives -1
$ vesk 'BEGIN{print (getline l < ".")}'
--- stdout
-1
=== getline < file sets $0 and NF but not NR
$ vesk 'BEGIN{getline < "f"; print $0; print NF; print NR, FNR}'
--- file f
a b c
--- stdout
a b c
3
0 0
=== getline var < file leaves $0 alone
$ echo orig | vesk '{getline l < "f"; print $0, l, NR}'
--- file f
x
--- stdout
orig x 1
=== command | getline var gives a numeric string
$ vesk 'BEGIN{"echo 042" | getline x; print x; print (x == 42); print (x < 5)}'
--- stdout
042
1
0
=== command | getline sets $0 and NF but not NR
$ vesk 'BEGIN{"echo a b" | getline; print $2, NF, NR}'
--- stdout
b 2 0
=== reading an input pipe to its end, then its close status
$ vesk 'BEGIN{c = "echo a; echo b; exit 3"; while ((c | getline l) > 0) print l; print (c | getline l); print close(c)}'
--- stdout
a
b
0
768
=== a command that cannot be run by the shell
$ vesk 'BEGIN{c = "exec ./nosuchprogram 2>/dev/null"; c | getline; print close(c)}'
--- stdout
32512
=== plain getline advances NR and FNR
$ printf '1\n2\n3\n' | vesk 'NR==1{getline; print "after", $0, NR, FNR}'
--- stdout
after 2 2 2
=== plain getline var advances NR
$ printf '1\n2\n3\n' | vesk 'NR==1{getline x; print $0, x, NR}'
--- stdout
1 2 2
=== plain getline in BEGIN reads the main input to its end
$ printf '1\n2\n3\n' | vesk 'BEGIN{while ((r = getline) > 0) n++; print n, r, NR}'
--- stdout
3 0 3
=== plain getline across files
$ vesk 'BEGIN{while ((getline l) > 0) printf "%s ", l; print ""; print NR}' f1 f2
--- file f1
a
b
--- file f2
c
--- stdout
a b c 
3
=== plain getline in BEGINFILE is refused when parsed
$ vesk 'BEGINFILE{getline}' f
--- file f
x
--- stderr re
vesk: cmd\. line:1: (error: )?`getline' invalid inside `BEGINFILE' rule\n.*
--- status 1
=== a co-process on pipes
$ vesk 'BEGIN{print "b" |& "sort"; print "a" |& "sort"; close("sort", "to"); while (("sort" |& getline l) > 0) print l; print close("sort")}'
--- stdout
a
b
0
=== a co-process after its read side was closed gives 0
$ vesk 'BEGIN{c = "echo x"; c |& getline l; print l; close(c, "from"); print (c |& getline l); close(c)}'
--- stdout
x
0
=== a co-process on a pseudo-terminal
$ vesk 'BEGIN{PROCINFO["cat", "pty"] = 1; print "x" |& "cat"; "cat" |& getline l; print l; close("cat", "to"); print ("cat" |& getline l); close("cat")}'
--- stdout
x
0
=== PROCINFO pty as a string "0" is true, the number 0 false
$ vesk 'BEGIN{PROCINFO["tty", "pty"] = 0; "tty" |& getline a; close("tty"); PROCINFO["tty", "pty"] = "0"; "tty" |& getline b; close("tty"); print (a ~ /not a tty/), (b ~ /^\/dev\//)}'
--- stdout
1 1
=== a read time-out on a silent pipe
$ sleep 2 | { s=$(date +%s%N); vesk 'BEGIN{PROCINFO["-", "READ_TIMEOUT"] = 200; r = getline; print r, ERRNO}'; e=$(date +%s%N); [ $(( (e - s) / 1000000 )) -lt 900 ] && echo quick; }
--- stdout
-1 Connection timed out
quick
=== a read time-out on a command
$ vesk 'BEGIN{c = "sleep 1; echo late"; PROCINFO[c, "READ_TIMEOUT"] = 100; print (c | getline l), ERRNO}'
--- stdout
-1 Connection timed out
=== VESK_READ_TIMEOUT applies without PROCINFO
$ sleep 2 | vesk 'BEGIN{r = getline; print r}'
--- env VESK_READ_TIMEOUT=100
--- stdout
-1
=== the read time-out covers opening a FIFO that has no writer
$ mkfifo ff && timeout 5 vesk 'BEGIN{PROCINFO["ff", "READ_TIMEOUT"] = 100; print (getline l < "ff"), ERRNO}'
--- stdout
-1 Connection timed out
=== the read time-out covers opening a FIFO named as main input
$ mkfifo ff && timeout 5 vesk '{print}' ff
--- env VESK_READ_TIMEOUT=100
--- stderr
vesk: fatal: error reading input file `ff': Connection timed out
--- status 2
=== a FIFO whose writer comes within the time-out is read as before
$ mkfifo ff; (sleep 0.1; echo late > ff) & timeout 5 vesk '{print "got", $0} END {print NR}' ff; wait
--- env VESK_READ_TIMEOUT=3000
--- stdout
got late
1
=== getline < /dev/stdin reads standard input
$ echo hi | vesk 'BEGIN{getline x < "/dev/stdin"; print x}'
--- stdout
hi
=== getline from /dev/fd/N beyond int opens a file of that name
$ vesk 'BEGIN{print (getline x < "/dev/fd/4294967296")}'
--- stdout
-1
=== getline into a variable: values kept elsewhere keep their text
$ vesk 'BEGIN{while ((getline line < "f") > 0) { a[++n] = line; prev = keep; keep = line } for (i = 1; i <= n; i++) print i, a[i]; print prev "|" keep "|" line}' && vesk '{getline x; y = x; getline x; print y, x, length(x), x + 1}' f
--- file f
a much longer first line
b
medium line
12
--- stdout
1 a much longer first line
2 b
3 medium line
4 12
medium line|12|12
b medium line 11 1
medium line medium line 11 1
=== getline into a variable, then $0 and the variable change apart
$ vesk 'NR == 1 {getline x; $0 = x; $2 = "Z"; getline x; print; print x; x = x "!"; print x}' f
--- file f
p q r
s t u
v w
--- stdout
s Z u
v w
v w!
=== one file read again and again, closed, written and read back
$ vesk 'BEGIN{while ((getline l < "f") > 0) n++; close("f"); while ((getline l < "f") > 0) n++; print n > "f"; print n+1 >> "f"; close("f"); print (getline l < "f"), l; close("f"); while ((getline l < "f") > 0) print "got", l; close("f"); printf "x" > "g"; printf "y" > "f"; close("f"); close("g"); getline l < "f"; print l; getline l < "g"; print l}'
--- file f
1
2
--- stdout
0 2
got 4
got 5
y
x
=== getline into one variable: texts growing and shrinking, shared copies kept, the wide form dropped
$ python3 -c 'print("a"); print("é" * 40); print("bc"); print("x" * 300); print("dé")' > f; vesk 'BEGIN { while ((getline l < "f") > 0) { a[++n] = l; print length(l), substr(l, 2, 3) } for (i = 1; i <= n; i++) printf "%d ", length(a[i]); print ""; while ((getline l) > 0) m += length(l); print m }' f
--- env LC_ALL=C.UTF-8
--- stdout
1 
40 ééé
2 c
300 xxx
2 é
1 40 2 300 2 
345
=== getline's value compared with a number constant decides a test, with each operator and a string constant
$ vesk 'BEGIN { while ((getline l < "f") > 0) n++; while ((getline l < "f") >= 1) m++; close("f"); while ((getline l < "f") == 1) k++; if ((getline l < "f") != 0) print "bad"; if ((getline l < "nofile") < 0) print "missing"; if ((getline l < "nofile") < "-0") print "bad"; else print "compared as strings"; if (!((getline l < "nofile") <= -1)) print "bad"; print n, m, k, (getline l < "f"), (getline l < "nofile") }'; printf '1\n2\n3\n' | vesk 'NR == 1 { while ((getline x) > 0) s += x; print s, x; print (getline x), x }'; printf 'a\nb\n' | vesk '{ while ((getline) > 0) print "got", $0; print NR }'
--- file f
x
y
--- stdout
missing
compared as strings
2  2 0 -1
5 3
0 3
got b
2
=== reading loops of getline var, from a constant, a variable that changes, a parameter and the main input, with a value from each
$ vesk 'function rd(file,  l, n) { while ((getline l < file) > 0) n = n l; return n } BEGIN { while ((getline a < "f") > 0) s = s a; close("f"); f = "f"; while ((getline b < f) > 0) { t = t b; f = f == "f" ? "g" : "f" } k = 5; while ((getline c < k) > 0) u = u c; close("f"); f = "f"; while ((getline f < f) > 0) w = w f; close("g"); print s, t, u, w, f, rd("g"), rd("g"), (getline z < "none") } BEGIN { while ((getline l) > 0) x = x l; print x, NR, FNR, l } BEGINFILE { y = y "[" FILENAME "]" } END { print y, NR }' f g
--- file f
1
2
f
--- file g
7
8
--- file 5
five
--- stdout
12f 1728f five 1 1 78  -1
12f78 5 2 8
[f][g] 5
=== getline into a field across files: the field as the rules left it
$ printf 'a\n' > f1 && printf 'b\n' > f2 && vesk '{ getline $2; print } ENDFILE { $5 = "x" }' f1 f2 && vesk 'BEGIN { getline $3; print; print NF } BEGINFILE { $0 = "p q r s t u v w x y z" }' f1 && vesk '{ getline $2 } ENDFILE { print "end"; exit }' f1 f2
--- stdout
a b   x
p q a s t u v w x y z
11
end
=== getline into a field across an operand that sets NF before the first file
$ printf 'b\n' > f1 && vesk 'BEGIN { getline $3; print "[" $0 "]", NF }' NF=5 f1
--- stdout
[  b  ] 5
=== getline into an element across files: the element found after the rules, its subscript as evaluated before
$ printf 'b\n' > f1 && printf 'x\n' > f2 && vesk 'BEGINFILE { delete a } { print (getline a[NR]), NR; for (k in a) print k, a[k] }' f1 f2 && vesk '{ getline a[NR] } ENDFILE { print "end"; exit } END { print length(a) }' f1 f2 && vesk '{ getline a[NR] } ENDFILE { delete a; print "end"; exit }' f1 f2 && vesk 'function f(arr) { return getline arr[NR] } BEGINFILE { delete g; g[7] = 7 } { print f(g), NR, g[1], g[7], length(g) }' f1 f2 && vesk 'BEGINFILE { delete a; n += 10 } { getline a[n++]["k"]; print n; for (k in a) print k, a[k]["k"] }' f1 f2 && vesk '{ getline ENVIRON["ZZ"] } BEGINFILE { delete ENVIRON } END { print ENVIRON["ZZ"], length(ENVIRON) }' f1 f2 && vesk 'BEGIN { while ((getline a[n++]) > 0) ; print n, length(a), a[0] a[1] } BEGINFILE { delete a }' f1 f2
--- stdout
1 2
1 x
end
0
end
1 2 x 7 2
21
10 x
x 1
3 2 x
