# Texts other values view: fields in $0, $0 in an input buffer, array keys.
# Whatever formats, rebuilds, moves or frees such a text leaves every view
# intact (the sanitizer build sees most faults; the output bytes show some).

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
