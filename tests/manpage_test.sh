#!/bin/sh
# Lints the manual page with groff and checks that it names every option of
# the usage text.
#   manpage_test.sh PAGE VESK
page="$1" vesk="$2"
warnings=$(groff -ww -z -man -Tutf8 "$page" 2>&1)
if [ -n "$warnings" ]; then
	echo "$warnings"
	exit 1
fi
status=0
for opt in $("$vesk" --help | sed -n 's/.*\(--[a-z][a-z-]*\).*/\1/p' | sort -u); do
	roff=$(printf '%s' "$opt" | sed 's/-/\\\\-/g')
	grep -q -- "$roff" "$page" || { echo "the manual page does not describe $opt"; status=1; }
done
for opt in $("$vesk" --help | sed -n 's/^\t\(-[A-Za-z]\)[ \t[].*/\1/p'); do
	roff=$(printf '%s' "$opt" | sed 's/-/\\\\-/g')
	grep -q -- "^\.B.* $roff\|^\.BR* $roff\|$roff" "$page" || { echo "the manual page does not describe $opt"; status=1; }
done
exit $status
