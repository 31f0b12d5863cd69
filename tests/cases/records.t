# Records and the main input: RS modes, RT, the ARGV walk, BEGINFILE/ENDFILE.
=== RT of a last record without newline
$ printf 'a\nb' | vesk '{printf "%s:%d\n",$0,length(RT)}'
--- stdout
a:1
b:0
=== an empty line is an empty record with RT newline
$ printf 'x\n\ny\n' | vesk '{print NR ": [" $0 "] " length(RT)}'
--- stdout
1: [x] 1
2: [] 1
3: [y] 1
=== one-character RS
$ printf 'a;b;;c' | vesk -v 'RS=;' '{print NR "<" $0 "><" RT ">"}'
--- stdout
1<a><;>
2<b><;>
3<><;>
4<c><>
=== one-character RS with records split across reads
$ printf 'a;b;;c' | vesk -v 'RS=;' '{print NR "<" $0 "><" RT ">"}'
--- env AWKBUFSIZE=2
--- stdout
1<a><;>
2<b><;>
3<><;>
4<c><>
=== RS newline, lines split across reads
$ printf 'first line\nsecond one\nthird' | vesk '{print NR, length($0), $2}'
--- env AWKBUFSIZE=2
--- stdout
1 10 line
2 10 one
3 5 
=== paragraph mode skips leading blank lines and keeps the blank run in RT
$ printf '\n\na\nb\n\n\nc\n' | vesk 'BEGIN{RS=""} {print NR ":" $0 ":" length(RT)}'
--- stdout
1:a
b:3
2:c:1
=== paragraph mode across reads of two bytes
$ printf '\n\na\nb\n\n\nc\n' | vesk 'BEGIN{RS=""} {print NR ":" $0 ":" length(RT)}'
--- env AWKBUFSIZE=2
--- stdout
1:a
b:3
2:c:1
=== paragraph mode, last paragraph without final newline
$ printf 'a\nb' | vesk 'BEGIN{RS=""} {print NR ":" $0 ":" length(RT)}'
--- env AWKBUFSIZE=2
--- stdout
1:a
b:0
=== paragraph mode: trailing newlines make no record
$ printf 'p\n\n\n\n' | vesk 'BEGIN{RS=""} {n++} END{print n, length(RT)}'
--- stdout
1 4
=== paragraph mode: newline always separates fields
$ printf 'a b\nc d\n\ne\n' | vesk 'BEGIN{RS=""} {print NF ":" $3}'
--- stdout
4:c
1:
=== paragraph mode with a one-character FS splits at newlines too
$ printf 'a,b\nc\n' | vesk 'BEGIN{RS=""; FS=","} {print NF ":" $2 ":" $3}'
--- stdout
3:b:c
=== paragraph mode with a caret FS
$ printf 'a^b\nc\n' | vesk 'BEGIN{RS=""; FS="^"} {print NF ":" $1 ":" $2 ":" $3}'
--- stdout
3:a:b:c
=== regular-expression RS sets RT to the matched text
$ printf 'aXXXbXc' | vesk 'BEGIN{RS="X+"} {print $0 "<" RT ">"}'
--- stdout
a<XXX>
b<X>
c<>
=== regular-expression RS, a terminator run split across reads
$ printf 'aXXXbXc' | vesk 'BEGIN{RS="X+"} {print $0 "<" RT ">"}'
--- env AWKBUFSIZE=2
--- stdout
a<XXX>
b<X>
c<>
=== two-character RS whose characters arrive in different reads
$ printf '1ab2ab3a' | vesk 'BEGIN{RS="ab"} {print $0 "<" RT ">"}'
--- env AWKBUFSIZE=2
--- stdout
1<ab>
2<ab>
3a<>
=== a record of 100000 bytes
$ head -c 100000 /dev/zero | tr '\0' x | vesk '{print length($0), length(RT), NR}'
--- stdout
100000 0 1
=== a record of 100000 bytes read two bytes at a time
$ (head -c 100000 /dev/zero | tr '\0' x; echo; echo y) | vesk '{print length($0), length(RT)}'
--- env AWKBUFSIZE=2
--- stdout
100000 1
1 1
=== a paragraph of 100000 bytes
$ (head -c 100000 /dev/zero | tr '\0' x; printf '\n\n\nz\n') | vesk 'BEGIN{RS=""} {print length($0), length(RT)}'
--- env AWKBUFSIZE=2
--- stdout
100000 3
1 1
=== a regexp-separated record of 100000 bytes
$ (head -c 100000 /dev/zero | tr '\0' x; printf '::z') | vesk 'BEGIN{RS=":+"} {print length($0), RT}'
--- env AWKBUFSIZE=3
--- stdout
100000 ::
1 
=== AWKBUFSIZE of 0 means unset
$ printf 'a\nb\n' | vesk '{print}'
--- env AWKBUFSIZE=0
--- stdout
a
b
=== a copy of RT keeps its text
$ printf 'a;b,' | vesk 'BEGIN{RS="[;,]"} NR==1{t=RT} END{print t RT}'
--- stdout
;,
=== traditional mode sets no RT
$ printf 'a\n' | vesk --traditional '{print length(RT)}'
--- stdout
0
=== FILENAME, FNR, NR, ARGIND and assignment operands
$ vesk '{print FILENAME, FNR, NR, x, ARGIND} END{print x, ARGIND}' x=1 f1 x=2 f2
--- file f1
a
b
--- file f2
c
--- stdout
f1 1 1 1 2
f1 2 2 1 2
f2 1 3 2 4
2 4
=== an assignment after the last file is done before END
$ vesk 'END{print x, NR}' f1 x=3
--- file f1
a
--- stdout
3 1
=== an empty ARGV element is skipped
$ vesk 'BEGIN{ARGV[1]=""} {print FILENAME ": " $0}' f1 f2
--- file f1
one
--- file f2
two
--- stdout
f2: two
=== a deleted ARGV element is skipped, a numeric one names a file
$ vesk 'BEGIN{delete ARGV[1]; ARGV[2]=5} {print FILENAME ": " $0}' f1 f2
--- file f1
one
--- file 5
five
--- stdout
5: five
=== sandbox mode opens no file that the program added to ARGV
$ vesk --sandbox 'BEGIN { ARGV[ARGC++] = "secret" } { print FILENAME ": " $0 }' f1
--- file f1
one
--- file secret
hidden
--- stdout
f1: one
--- stderr
vesk: cmd. line:1: (FILENAME=f1 FNR=1) fatal: input file `secret' not allowed in sandbox mode: the program added or changed this ARGV element
--- status 2
=== sandbox mode opens no file that the program put in place of an operand, also for getline
$ vesk --sandbox 'BEGIN { ARGV[1] = "secret"; ARGC = 2; getline; print }' f1
--- file f1
one
--- file secret
hidden
--- stderr
vesk: cmd. line:1: fatal: input file `secret' not allowed in sandbox mode: the program added or changed this ARGV element
--- status 2
=== sandbox mode reads the operands left, deleted or moved, and program-added assignments
$ vesk --sandbox 'BEGIN { delete ARGV[1]; ARGV[ARGC++] = "x=7"; ARGV[ARGC++] = ARGV[2] } { print FILENAME ": " $0, x }' f1 f2
--- file f1
one
--- file f2
two
--- stdout
f2: two 
f2: two 7
=== lowering ARGC ends the walk early
$ vesk 'BEGIN{ARGC=2} {print FILENAME}' f1 f2
--- file f1
one
--- file f2
two
--- stdout
f1
=== no operand reads standard input as "-"
$ vesk '{print FILENAME, $0}'
--- stdin
hi
--- stdout
- hi
=== only assignment operands: all done, then standard input
$ vesk '{print x, y, $0}' x=5 y=6
--- stdin
a
--- stdout
5 6 a
=== a missing file is fatal
$ vesk '{print}' nosuch
--- stderr re
vesk: (cmd\. line:\d+: )?fatal: cannot open file `nosuch' for reading \(No such file or directory\)\n
--- status 2
=== BEGINFILE checking ERRNO skips a missing file with nextfile
$ vesk 'BEGINFILE{if (ERRNO != "") {print "skip " FILENAME; nextfile}} {print FILENAME, $0} ENDFILE{print "end " FILENAME}' nosuch f1
--- file f1
x
--- stdout
skip nosuch
f1 x
end f1
=== a directory operand is skipped with a warning
$ mkdir d && vesk '{print FILENAME, $0}' d f1
--- file f1
x
--- stdout
f1 x
--- stderr re
vesk: (cmd\. line:\d+: )?warning: command line argument `d' is a directory: skipped\n
=== FNR restarts per file, ENDFILE sees the last FNR
$ vesk 'ENDFILE{print FILENAME, FNR, NR}' f1 f2
--- file f1
a
b
--- file f2
c
--- stdout
f1 2 2
f2 1 3
=== nextfile skips the rest of a file
$ vesk 'FNR==2{nextfile} {print FILENAME, $0}' f1 f2
--- file f1
a
b
c
--- file f2
d
e
--- stdout
f1 a
f2 d
=== assigning NR and FNR
$ printf 'a\nb\nc\n' | vesk 'NR==1{NR=10; FNR=20} {print NR, FNR}'
--- stdout
10 20
11 21
12 22
=== END without main rules reads all input
$ printf 'a\nb\n' | vesk 'END{print NR, $0}'
--- stdout
2 b
=== a BEGIN-only program does not read its input
$ vesk 'BEGIN{print "only"}' nosuch
--- stdout
only
=== a huge AWKBUFSIZE saturates
$ printf 'a\nb\n' | vesk '{print NR, $0}'
--- env AWKBUFSIZE=99999999999999999999999
--- stdout
1 a
2 b
=== each file operand is read in turn
$ vesk '{print FILENAME, $0}' f1 f2
--- file f1
one
--- file f2
two
--- stdout
f1 one
f2 two
=== UTF-8: a two-byte character as RS
$ printf 'xéyéz' | vesk -v 'RS=é' '{print NR, $0, length(RT)}'
--- env LC_ALL=C.UTF-8
--- stdout
1 x 1
2 y 1
3 z 0
=== all-ASCII records among others: lengths count characters, in every read size
$ vesk '{print length($0), length($1), length($2), length($3), substr($0, 3, 3)}' f; vesk 'BEGIN{while ((getline l < "f") > 0) print length(l), substr(l, 2, 2); while ((getline < "g") > 0) print length(), length($2)}'
--- file f
ab cd ef
aé bé cé
ab cd ef
xy zé
é
gh ij
--- file g
abc é
abc def
--- each-env LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,AWKBUFSIZE=2 LC_ALL=C.UTF-8,AWKBUFSIZE=5 LC_ALL=C.UTF-8,AWKBUFSIZE=7
--- stdout
8 2 2 2  cd
8 2 2 2  bé
8 2 2 2  cd
5 2 2 0  zé
1 1 0 0 
5 2 2 0  ij
8 b 
8 é 
8 b 
5 y 
1 
5 h 
5 1
7 3
=== long lines with one wide character at many offsets: the ASCII scan's long steps stop at it
$ vesk 'BEGIN { for (k = 0; k < 12; k++) { s = ""; for (i = 0; i < 300 + k * 37; i++) s = s (i == k * 61 ? "é" : "a"); print s; if (k % 3 == 0) { t = ""; for (i = 0; i < 200 + 50 * k; i++) t = t "b"; print t } } }' > f; vesk '{ print length($0), index($0, "é"), match($0, /é/), RSTART }' f; vesk 'BEGIN { while ((getline l < "f") > 0) print length(l), index(l, "é") }'
--- each-env LC_ALL=C.UTF-8 LC_ALL=C.UTF-8,AWKBUFSIZE=300 LC_ALL=C.UTF-8,AWKBUFSIZE=1000
--- stdout
300 1 1 1
200 0 0 0
337 62 62 62
374 123 123 123
411 184 184 184
350 0 0 0
448 245 245 245
485 306 306 306
522 367 367 367
500 0 0 0
559 428 428 428
596 489 489 489
633 550 550 550
650 0 0 0
670 611 611 611
707 672 672 672
300 1
200 0
337 62
374 123
411 184
350 0
448 245
485 306
522 367
500 0
559 428
596 489
633 550
650 0
670 611
707 672
=== a file of many blocks, read as the main input and by getline
$ seq 1 20000 > f; vesk '{s += $1; n += length($0)} END {while ((getline l < "f") > 0) {m++; t += l}; print NR, s, n, m, t}' f
--- stdout
20000 200010000 88894 20000 200010000
=== FS changed where no field was split takes effect with the next record; a number as $0 before it
$ vesk 'NR == 1 { FS = ":"; next } NR == 2 { print $1; $0 = 1.5; next } { print $0, NF }'
--- stdin
a:b c
d:e f
x y
--- stdout
d
x y 1
=== $0 and its fields stay while getline var reads the rest of a file of many blocks
$ (echo 'alpha beta gamma'; seq 1 30000) > f; vesk 'NR == 1 { a = $2; while ((getline x) > 0) n++; print n, x, NF, $1, $3, a; print; $2 = "B"; print } END { print NR, $0, $3 }' f
--- stdout
30000 30000 3 alpha gamma beta
alpha beta gamma
alpha B gamma
30001 alpha B gamma gamma
=== a record read before getline var crossed a read keeps its fields, split before and after
$ vesk 'NR == 2 { x = $2; while ((getline l) > 0) n++; print $0 "|" x "|" $1 "|" $3 "|" $NF "|" NF "|" n "|" l }' f
--- file f
first record of the file, with words
second record of the file, and more of it
third line of some length, to fill the buffer beyond the splitters' room
fourth line
fifth and last
--- each-env - AWKBUFSIZE=2 AWKBUFSIZE=100 AWKBUFSIZE=150
--- stdout
second record of the file, and more of it|record|second|of|it|9|3|fifth and last
=== the record read when nextfile or the end of the input closes the file stays $0
$ seq 1 30000 > f; vesk 'FNR == 2 { y = $1; nextfile } END { print NR, $0, $1, y }' f f; vesk '{ NF; if (NR == 7) exit } END { print $0, NF, $1 }' f
--- stdout
4 2 2 2
7 1 7
=== a record getline read from a file stays $0 when the file is closed
$ vesk 'BEGIN { getline < "f"; a = $3; close("f"); print $0 "|" $2 "|" a "|" NF; getline < "f"; getline < "f"; print $1; "cat f" | getline; close("cat f"); print $0, NF }'
--- file f
one two three four five six seven eight nine ten eleven twelve
more text after the first line, for the splitters' room past it
last line of the file
--- stdout
one two three four five six seven eight nine ten eleven twelve|two|three|12
more
one two three four five six seven eight nine ten eleven twelve 12
=== the text after a record is not read as part of its last field
$ vesk '{ print NF, length($NF), $NF } END { FS = ","; $0 = "a,b"; print NF }' f; vesk -F, '{ print NF, $NF }' g
--- file f
a b
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
cc  dd	 
eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee
--- file g
x,y
zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz,w
,
vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv
--- stdout
2 1 b
1 103 bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
2 2 dd
1 104 eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee
2
2 y
2 w
2 
1 vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv
=== NR and FNR stop at the largest count
$ printf 'a\nb\nc\nd\ne\n' | vesk 'NR == 1 { NR = FNR = 2^63 } NR > 1 { getline; getline x; print NR, FNR, $0, x }'
--- stdout
9223372036854775808 9223372036854775808 b c
9223372036854775808 9223372036854775808 e c
=== lines read across many full reads keep every byte, by getline and as records
$ vesk 'BEGIN { for (i = 1; i <= 40000; i++) print i, i * 7 > "f"; close("f"); while ((getline l < "f") > 0) { split(l, a, " "); n++; bad += a[2] != a[1] * 7 } print n, bad }' && vesk '$2 != $1 * 7 { bad++ } END { print NR, bad + 0 }' f
--- stdout
40000 0
40000 0
=== a record longer than a read takes from a shared input only what the read size allows
$ printf 'aaaaa\nbb\nccc\ndd\nee\n' | AWKBUFSIZE=3 vesk 'NR == 1 { while ((getline x < "-") > 0) print "x=" x } { print NR ": " $0 }'
--- stdout
x=bb
x=ccc
x=dd
x=ee
1: aaaaa
