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
