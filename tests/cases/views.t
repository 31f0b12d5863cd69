# Texts other values view: fields in $0, $0 in an input buffer, array keys.
# Whatever formats, rebuilds, moves or frees such a text leaves every view
# intact (the sanitizer build sees most faults; the output bytes show some).

=== print under OFMT keeps the text the fields of a number $0 view
$ vesk 'BEGIN { OFMT = "%.2f"; $0 = 3.14159; print $0, $1 }' | od -An -c
--- stdout
   3   .   1   4       3   .   1   4   1   5   9  \n
=== print under OFMT of a number $0 made from a field
$ echo 100 | vesk '{ OFMT = "%.3g"; $0 = $1 / 7; print $0, $1; print NF, $1 }'
--- stdout
14.3 14.2857
1 14.2857
=== a CONVFMT change formats a number $0 anew, its fields stay
$ vesk 'BEGIN { $0 = 3.14159; n = NF; CONVFMT = "%.2f"; y = $0 ""; print $1, y, n }' | od -An -c
--- stdout
   3   .   1   4   1   5   9       3   .   1   4       1  \n
=== the fields of $0 are those of the text it was given
$ vesk 'BEGIN { x = 3.14159; $0 = x; CONVFMT = "%.2f"; y = x ""; print $1, NF; OFMT = "%.1f"; print x; print $1 }'
--- stdout
3.14159 1
3.1
3.14159
=== print under OFMT keeps the text of an array key
$ vesk 'BEGIN { OFMT = "%.2f"; b["x"]; m = 1; b[m]; print m; b[m]; print length(b) }'
--- stdout
1
2
=== array keys from shared counts, NR and length under OFMT
$ printf 'abc\n' | vesk -v OFMT=%.2f '{ b["x"]; b[m]; m = split("1", a); print m; b[m]; m = split("1", a); print m; b[m]; b[NR]; print NR; b[NR]; n = length($0); b[n]; print n; b[n]; print length(b) }'
--- stdout
1
1
1
3
4
=== printf %c of an empty text is a NUL
$ printf 'a,,b\nx\n\ny\n' | vesk -F, '{ printf "[%c][%c][%2c]\n", $2, $0, "" }' | tr '\000' @
--- stdout
[@][a][ @]
[@][x][ @]
[@][@][ @]
[@][y][ @]
=== printf %c of an empty FPAT field
$ printf 'a,,b\n' | vesk -v 'FPAT=[^,]*' '{ printf "%d[%c][%c]\n", NF, $2, $3 }' | tr '\000' @
--- stdout
3[@][b]
=== empty fields move with a rebuilt record
$ echo "a::b" | vesk -F: '{ sub(/a/, "A"); $1 = $1; print; print match($2, /x+$/), match($2, /^$/), $2 ~ /./; $5 = "e"; print; print match($4, /x+$/) }'
--- stdout
A  b
0 1 0
A  b  e
0
=== empty fields of a rebuilt record outlive the input buffer
$ { printf ',\n'; printf 'x%.0s' $(seq 63); printf '\n'; } > f && vesk -F, '{ $2 = "q"; x = $0; getline line; getline line; printf "[%c][%s]\n", $1, $0 }' f | tr '\000' @
--- stdout
[@][ q]
=== empty fields of a rebuilt record outlive a grown input buffer
$ { printf ',\n'; head -c 300000 /dev/zero | tr '\000' x; printf '\n'; } > f && vesk -F, '{ $2 = "q"; x = $0; getline line; printf "[%c][%s]%d\n", $1, $0, length(line); print match($1, /x+$/) }' f | tr '\000' @
--- stdout
[@][ q]300000
0
=== empty fields of a rebuilt record outlive a closed getline source
$ printf ',\nnext\n' > f && vesk -F, 'BEGIN { getline < "f"; $2 = "q"; x = $0; close("f"); printf "[%c][%s]\n", $1, $0; print match($1, /x+$/), $1 ~ /^$/ }' | tr '\000' @
--- stdout
[@][ q]
0 1
=== empty fields after nextfile, read by ENDFILE
$ { printf '2:12::bc:a\n::\na\n12\n'; head -c 1012 /dev/zero | tr '\000' y; } > seg1 && vesk 'BEGIN { PROCINFO["sorted_in"] = "@ind_str_asc"; FS = ":" } NR % 2 { $(NF + 2) = "z"; print $0; nextfile } ENDFILE { m = m gsub(/(a)(b)?/, "-", $3); m = m length($3); print m, "[" $3 "]" }' seg1
--- stdout
2 12  bc a  z
00 []
