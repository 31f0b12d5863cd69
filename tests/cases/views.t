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
