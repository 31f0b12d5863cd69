#!/bin/sh
# Installs the build into a staging directory, twice (with DESTDIR and with
# --prefix), and runs the installed program: the compiled-in search paths
# name the installed directories, and an @include from share/awk and an
# @load from lib/vesk work.
#   install_test.sh CMAKE BUILD_DIR STAGE_DIR PREFIX DATADIR LIBDIR EXTDIR
set -e
cmake="$1" build="$2" stage="$3" prefix="$4" datadir="$5" libdir="$6" extdir="$7"
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$stage"
DESTDIR="$stage/destdir" "$cmake" --install "$build" >/dev/null
root="$stage/destdir$prefix"
for f in bin/vesk libexec/vesk/kinlist libexec/vesk/acctlist include/veskapi.h share/man/man1/vesk.1; do
	[ -f "$root/$f" ] || fail "$f not installed under $root"
done
[ -x "$root/bin/vesk" ] && [ -x "$root/libexec/vesk/kinlist" ] || fail "programs not executable"
[ -d "$stage/destdir$datadir/awk" ] || fail "$datadir/awk not created"
[ -d "$stage/destdir$libdir/vesk" ] || fail "$libdir/vesk not created"
[ ! -e "$root/bin/kinlist" ] || fail "kinlist installed as a user command"

# the defaults the program is built with
paths=$(env -u AWKPATH -u AWKLIBPATH "$root/bin/vesk" 'BEGIN { print ENVIRON["AWKPATH"] "|" ENVIRON["AWKLIBPATH"] }')
[ "$paths" = ".:$datadir/awk|$libdir/vesk" ] || fail "search paths are '$paths'"

# an installation with --prefix, used through the directories it made
top="$stage/prefix"
"$cmake" --install "$build" --prefix "$top" >/dev/null
awkdir=$(ls -d "$top"/share/awk) || fail "no share/awk under --prefix"
vlibdir=$(ls -d "$top"/lib*/vesk | head -n 1)
[ -d "$vlibdir" ] || fail "no lib/vesk under --prefix"
printf 'function greet(who) { return "hello, " who }\n' >"$awkdir/greet.awk"
cp "$extdir/testext.so" "$vlibdir/"
out=$(cd "$stage" && AWKPATH="$awkdir" AWKLIBPATH="$vlibdir" "$top/bin/vesk" \
	-e '@include "greet"' -e '@load "testext"' -e 'BEGIN { print greet("staging"), ext_sum(2, 3) }')
[ "$out" = "hello, staging 5" ] || fail "installed vesk printed '$out'"
"$top/libexec/vesk/kinlist" >/dev/null || fail "installed kinlist failed"
echo "installed and ran"
