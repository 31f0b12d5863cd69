# Hostile programs: subscripts and comparators that delete what is being
# used, deep nesting and recursion, odd targets, huge field numbers. Each
# ends with a result or a clear fatal error, never a crash.

=== a subscript that deletes the whole array before its element is stored
$ vesk 'function f() { delete b; return 1 } BEGIN { b["x"]["y"] = 2; b["x"][f()] = 1; print length(b), length(b["x"]), b["x"][1] }'
--- stdout
1 1 1
=== a subscript that clears the array with split
$ vesk 'BEGIN { b["x"][split("a b", b)] = 1; print length(b), b[1], b[2], b["x"][2] }'
--- stdout
3 a b 1
=== a subscript that deletes the subarray being indexed
$ vesk 'function f() { delete b["x"]; return 1 } BEGIN { b["x"]["y"] = 2; b["x"][f()] = 1; print length(b["x"]), b["x"][1], ("y" in b["x"]) }'
--- stdout
1 1 0
=== deleting subscripts in reads, updates and deeper chains
$ vesk 'function f() { delete b; return 1 } BEGIN { b["x"]["y"]["z"] = 2; print "[" b["x"]["y"][f()] "]", length(b); b["x"]["y"][f()] += 5; b["x"]["y"][f()]++; print b["x"]["y"][1]; c[1][2,3][4] = 5; print c[1][2,3][4] }'
--- stdout
[] 1
1
5
=== a comparison function that clears the array being sorted, with subarrays
$ vesk 'function cmp(i1, v1, i2, v2) { n = split("a b c", a); return i1 < i2 ? -1 : i1 > i2 } BEGIN { a["x"][1] = 1; a["y"][1] = 2; a["z"] = 3; PROCINFO["sorted_in"] = "cmp"; for (k in a) print k; print length(a), a[3] }'
--- stdout
x
y
z
3 c
=== a comparison function that deletes the array asort is sorting
$ vesk 'function cmp(i1, v1, i2, v2) { delete a; return i1 < i2 ? -1 : i1 > i2 } BEGIN { a["w"]["q"] = 1; a["x"][1] = 1; a["y"] = 2; print asort(a, b, "cmp"); for (i = 1; i <= 3; i++) print i, isarray(b[i]), length(b[i]); print length(a) }'
--- stdout
3
1 1 0
2 1 0
3 0 1
0
=== a comparison function that deletes one subarray, asort in place
$ vesk 'function cmp(i1, v1, i2, v2) { delete a["x"]; return i1 < i2 ? -1 : i1 > i2 } BEGIN { a["w"]["q"] = 1; a["x"]["r"] = 1; a["y"] = 2; print asort(a, a, "cmp"); print length(a[1]), length(a[2]), a[3] }'
--- stdout
3
1 0 2
=== a comparison function that lists the array it sorts
$ vesk 'function cmp(i1, v1, i2, v2,   k) { for (k in a) break; return i1 < i2 ? -1 : i1 > i2 } BEGIN { a[1]; a[2]; print "start"; PROCINFO["sorted_in"] = "cmp"; for (k in a) print k }'
--- stdout
start
--- stderr
vesk: cmd. line:1: fatal: sort comparison function `cmp' called more than 1000 levels deep
--- status 2
=== a comparison function that sorts the array again with asort
$ vesk 'function cmp(i1, v1, i2, v2) { asort(a, b, "cmp"); return 0 } BEGIN { a[1]; a[2]; asort(a, b, "cmp") }'
--- stderr
vesk: cmd. line:1: fatal: sort comparison function `cmp' called more than 1000 levels deep
--- status 2
=== an array nested 100000 levels deep is deleted, sorted and copied
$ vesk -f deep.awk
--- file deep.awk
function build(a, n) { if (n > 0) { a[1][0]; delete a[1][0]; build(a[1], n - 1) } else a[1] = 1 }
function depth(a) { return isarray(a[1]) ? 1 + depth(a[1]) : 0 }
BEGIN {
	build(a, 100000); print "built"; delete a; print length(a)
	build(a, 100000); print asort(a), depth(a)
	build(c, 100000); print asort(c, d), depth(d); delete c; delete d; print "done"
}
--- stdout
built
0
1 100000
1 100000
done
=== an incremented field concatenated with an incremented field
$ vesk '{ x = $1++++$2; print $1, x; print; y = $1-- --$2; print y, $0 }'
--- stdin
1 3
--- stdout
2 14
2 4
23 1 3
=== an incremented field is not a target of assignment or getline
$ vesk 'BEGIN { $x++ = 1 }'
--- stderr
vesk: cmd. line:1: BEGIN { $x++ = 1 }
vesk: cmd. line:1:              ^ syntax error
--- status 1
=== an incremented field is not a getline target
$ vesk 'BEGIN { getline $x++ }'
--- stderr
vesk: cmd. line:1: BEGIN { getline $x++ }
vesk: cmd. line:1:                      ^ syntax error
--- status 1
=== an incremented field is not a target of a compound assignment or another increment
$ vesk 'BEGIN { $x-- += 1; $y++-- }'
--- stderr
vesk: cmd. line:1: BEGIN { $x-- += 1; $y++-- }
vesk: cmd. line:1:              ^ syntax error
vesk: cmd. line:1: BEGIN { $x-- += 1; $y++-- }
vesk: cmd. line:1:                           ^ syntax error
--- status 1
=== a field array larger than the machine is refused before it is touched
$ vesk 'BEGIN { print "before"; $(2^31) = 1 }'; vesk 'BEGIN { $(2^31 - 1) = 1 }'; vesk 'BEGIN { NF = 2^31 }'
--- stdout
before
--- stderr
vesk: cmd. line:1: fatal: grow_fields_arr: fields_arr: can't allocate 171798691848 bytes of memory (Cannot allocate memory)
vesk: cmd. line:1: fatal: grow_fields_arr: fields_arr: can't allocate 171798691768 bytes of memory (Cannot allocate memory)
vesk: cmd. line:1: fatal: grow_fields_arr: fields_arr: can't allocate 171798691848 bytes of memory (Cannot allocate memory)
--- status 2
=== a large field number that fits is still assigned
$ vesk 'BEGIN { $(2^16) = "x"; print NF, length($0), $(2^16) }'
--- stdout
65536 65536 x
=== a subarray passed on while a later argument or the callee lets it go
$ vesk -f prog.awk
--- file prog.awk
function g() { delete b; return 1 }
function gs() { delete b; return " " }
function ge() { delete b; return "" }
function f(arr, n) { arr[n] = 1; return length(arr) }
function h(arr) { split("a", b); arr[1] = 1; return length(arr) }
function k(arr) { asort(b); arr[1] = 1; return length(arr) }
BEGIN {
	b["x"]["y"] = 1; print f(b["x"], g()), length(b)
	b["x"]["y"] = 1; print split("p q", b["x"], gs()), length(b)
	b["x"]["y"] = 1; print asort(b["x"], c, ge()), length(b)
	b["x"]["y"] = 1; print h(b["x"]), length(b), b[1]
	delete b; b["x"]["y"] = 1; print k(b["x"]), length(b), length(b[1])
}
--- stdout
1 0
2 0
0 0
1 1 a
1 1 1
=== a for-in body that deletes the array it walks, with lint on
$ vesk --lint -f prog.awk
--- file prog.awk
BEGIN {
	n = 0; b["x"]["y"] = 1; b["x"]["z"] = 2
	for (k in b["x"]) delete b
	for (k in b) n++
	print n
}
--- stdout
0
--- stderr
vesk: prog.awk:3: warning: for loop: array `x' changed size from 2 to 0 during loop execution
