# Pretty-printing and profiling: the printed program, its counts, the
# profile file and the dumps on signals. The creation time in each heading
# is replaced by NOW before comparing. The test extensions are found in
# VESK_TEST_EXTDIR, or beside vesk in tests/ext when it is not set.
=== a BEGIN rule: its heading, the rule and a blank line
$ vesk -o 'BEGIN { x = 1 }' && sed '1s/created .*/created NOW/' awkprof.out
--- stdout
	# vesk profile, created NOW

	# BEGIN block(s)

	BEGIN {
		x = 1
	}

=== a rule without pattern under pretty-printing has no counts
$ vesk -o '{ print $1, $2 }' > /dev/null && sed '1s/created .*/created NOW/' awkprof.out
--- stdin
a b
c d
e f
--- stdout
	# vesk profile, created NOW

	# Rule(s)

	{
		print $1, $2
	}

=== profiling over three records counts the rule and the statement
$ vesk -p '{ print $1, $2 }' > /dev/null && sed '1s/created .*/created NOW/' awkprof.out
--- stdin
a b
c d
e f
--- stdout
	# vesk profile, created NOW

	# Rule(s)

     3  {
     3  	print $1, $2
	}

=== a pattern rule shows the tries in the count column and the action runs after #
$ vesk -p '/x/ { n++ } /y/' && sed '1s/created .*/created NOW/' awkprof.out
--- stdin
x
y
x
z
--- stdout
y
	# vesk profile, created NOW

	# Rule(s)

     4  /x/ { # 2
     2  	n++
	}

     4  /y/ { # 1
     1  	print $0
	}

=== under pretty-printing alone a pattern rule has neither count nor # mark
$ vesk -o '/x/ { n++ }' && sed '1s/created .*/created NOW/' awkprof.out
--- stdin
x
--- stdout
	# vesk profile, created NOW

	# Rule(s)

	/x/ {
		n++
	}

=== rule groups in program order, one heading per kind, a range pattern
$ vesk -o 'BEGIN { a = 1 } BEGIN { b = 2 } BEGINFILE { f++ } NR == 1, /z/ { print } $1 == "n" { next } $1 == "f" { nextfile } ENDFILE { g++ } END { exit }' /dev/null && sed '1s/created .*/created NOW/' awkprof.out
--- stdout
	# vesk profile, created NOW

	# BEGIN block(s)

	BEGIN {
		a = 1
	}

	BEGIN {
		b = 2
	}

	# BEGINFILE block(s)

	BEGINFILE {
		f++
	}

	# Rule(s)

	NR == 1, /z/ {
		print $0
	}

	$1 == "n" {
		next
	}

	$1 == "f" {
		nextfile
	}

	# ENDFILE block(s)

	ENDFILE {
		g++
	}

	# END block(s)

	END {
		exit 
	}

=== redirections and the forms of getline; a function without parameters
$ vesk -o -f prog.awk && sed '1s/created .*/created NOW/' awkprof.out
--- file prog.awk
function f() {
  print > "out"
  print a, b > "out"
  print a, b >> "app"
  print a | "cat"
  printf "%s\n", a |& "co"
  printf "%d", 1
  print a, b
  "cmd" | getline d
  getline line < file
  "cmd" |& getline
  getline
  getline x
  while ((getline line < file) > 0) n++
  print > "o" a
}
--- stdout
	# vesk profile, created NOW


	# Functions, listed alphabetically

	function f()
	{
		print $0 > "out"
		print(a, b) > "out"
		print(a, b) >> "app"
		print(a) | "cat"
		printf("%s\n", a) |& "co"
		printf "%d", 1
		print a, b
		"cmd" | getline d
		getline line < file
		"cmd" |& getline
		getline
		getline x
		while ((getline line < file) > 0) {
			n++
		}
		print $0 > ("o" a)
	}
=== parentheses only where precedence needs them
$ vesk -o -f prog.awk && sed '1s/created .*/created NOW/' awkprof.out
--- file prog.awk
function g() {
  (a + b) * c
  a - (b - c)
  a = b = c
  a * b + c
  a + b * c
  a * (b + c)
  -(a + b)
  !(a || b)
  a || b && c
  (a || b) && c
  $(i + 1) = $NF
  i++ + ++j
  x % 3 - y / 2
  1 - 2 - 3
  1 - (2 - 3)
  x = a ? b : c ? d : e
  (k, 2) in arr
  k in arr
  s = s "x" "y"
  a += 2; a -= b; a *= 3; a /= 4; a %= 5; a ^= 6
  $1 ~ /re/ || $2 !~ pat
  f2(a, b) g2() @h2(x)
}
function f2(p, q) { }
function g2() { }
--- stdout
	# vesk profile, created NOW


	# Functions, listed alphabetically

	function f2(p, q)
	{
	}

	function g()
	{
		(a + b) * c
		a - (b - c)
		a = b = c
		a * b + c
		a + b * c
		a * (b + c)
		-(a + b)
		! (a || b)
		a || b && c
		(a || b) && c
		$(i + 1) = $NF
		i++ + ++j
		x % 3 - y / 2
		1 - 2 - 3
		1 - (2 - 3)
		x = (a ? b : (c ? d : e))
		(k, 2) in arr
		k in arr
		s = s "x" "y"
		a += 2
		a -= b
		a *= 3
		a /= 4
		a %= 5
		a ^= 6
		$1 ~ /re/ || $2 !~ pat
		f2(a, b) g2() @h2(x)
	}

	function g2()
	{
	}
=== texts that would change their meaning keep the needed parentheses
$ vesk -o 'BEGIN { x = (2 ^ 3) ^ 4; y = 2 ^ 3 ^ 4; z = 2 ^ (3 ^ 4); s = a (-1); t = (a < b) "c"; u = - -a; delete m[1][2]; delete m[1, 2]; print (a > b) }' > /dev/null && sed '1s/created .*/created NOW/' awkprof.out
--- stdout
	# vesk profile, created NOW

	# BEGIN block(s)

	BEGIN {
		x = (2 ^ 3) ^ 4
		y = 2 ^ 3 ^ 4
		z = 2 ^ 3 ^ 4
		s = a (-1)
		t = (a < b) "c"
		u = -(-a)
		delete m[1][2]
		delete m[1, 2]
		print (a > b)
	}

=== a printed program means what the program meant, by precedence, grouping and numbers
$ vesk -o -f prog.awk && sed 1,4d awkprof.out && vesk -f awkprof.out
--- file prog.awk
BEGIN {
  a = 3; print (-a)^2
  $0 = "p q r"; i = 1; x = $(i++); print x, i
  x = "s"; y = "s"; print (x ~ y) == 1, (x ~ y) < 2
  b = 2; c = 1; print (a < b) < c, (a == b) == 0
  x = (a = 1) ? 2 : 5; print x, a
  arr[1]; print (a && b) in arr, (a = 5) in arr
  for (i = 1234560; i < 1234567; i++) n++; print i, n
}
--- stdout
9
p 2
1 1
1 1
2 1
1 0
1234567 7
	BEGIN {
		a = 3
		print (-a) ^ 2
		$0 = "p q r"
		i = 1
		x = $(i++)
		print x, i
		x = "s"
		y = "s"
		print (x ~ y) == 1, (x ~ y) < 2
		b = 2
		c = 1
		print (a < b) < c, (a == b) == 0
		x = ((a = 1) ? 2 : 5)
		print x, a
		arr[1]
		print (a && b) in arr, (a = 5) in arr
		for (i = 1234560; i < 1234567; i++) {
			n++
		}
		print i, n
	}

9
p 2
1 1
1 1
2 1
1 0
1234567 7
=== signs before ^, a "$" of a sign, ">" inside print items, a regexp after a concatenated operand
$ vesk -o -f prog.awk in && sed 1,4d awkprof.out && vesk -f awkprof.out in
--- file prog.awk
BEGIN {
  $0 = "3 4"; i = -1; c = 0; a[1] = "one"
  print (-2) ^ 2, ($-i) ^ 2, -(2 ^ 2)
  $(-i)++; print
  print (a[(i > -2)]), (x = i > 0), x
  print 1 + (c ? 2 : 3), ((c ? 1 : 0) ? "y" : "n")
  print "a" (/a/), 1 (++c) (-c)
  print (getline v) < 1, v
}
--- file in
line
--- stdout
4 9 -4
4 4
one 0 0
4 n
a0 11-1
0 line
	BEGIN {
		$0 = "3 4"
		i = -1
		c = 0
		a[1] = "one"
		print (-2) ^ 2, ($-i) ^ 2, -(2 ^ 2)
		$(-i)++
		print $0
		print (a[i > -2]), (x = i > 0), x
		print 1 + (c ? 2 : 3), ((c ? 1 : 0) ? "y" : "n")
		print "a" (/a/), 1 (++c) (-c)
		print (getline v) < 1, v
	}

4 9 -4
4 4
one 0 0
4 n
a0 11-1
0 line
=== printf without items keeps no empty list before its redirection
$ vesk --traditional -o 'BEGIN { printf > "f" }' && sed 1,4d awkprof.out && rm f && vesk --traditional -f awkprof.out && ls f
--- stdout
	BEGIN {
		printf > "f"
	}

f
=== loops, switch, if and else, delete
$ vesk -o -f prog.awk && sed '1s/created .*/created NOW/' awkprof.out
--- file prog.awk
function c(a,   k) {
  for (;;) x++
  for (k in a) delete a[k]
  for (i = 0; i < 3; i++) continue
  for (; i < 3; ) break
  while (x) x--
  do x--; while (x > 0)
  switch (x) {
  case 1: y = 1; break
  case "s":
  case /re/: y = 2
  case -2: y = 4
  default: y = 3
  }
  if (x) y = 1; else y = 2
  if (x) y = 1
  if (x) y = 1; else if (z) y = 2; else y = 3
  if (x) ; else ;
  delete a
  return
}
--- stdout
	# vesk profile, created NOW


	# Functions, listed alphabetically

	function c(a, k)
	{
		for (; ; ) {
			x++
		}
		for (k in a) {
			delete a[k]
		}
		for (i = 0; i < 3; i++) {
			continue
		}
		for (; i < 3; ) {
			break
		}
		while (x) {
			x--
		}
		do {
			x--
		} while (x > 0)
		switch (x) {
		case 1:
			y = 1
			break
		case "s":
		case /re/:
			y = 2
		case -2:
			y = 4
		default:
			y = 3
		}
		if (x) {
			y = 1
		} else {
			y = 2
		}
		if (x) {
			y = 1
		}
		if (x) {
			y = 1
		} else {
			if (z) {
				y = 2
			} else {
				y = 3
			}
		}
		if (x) {
		} else {
		}
		delete a
		return 
	}
=== built-in calls, with the arguments the parser supplies
$ vesk -o 'BEGIN { n = length(); n = length; n = length(s); s = substr(s, 2); n = split(s, a); n = split(s, a, /,/); sub(/a/, "b"); gsub("a", "b", s); s = gensub(/a/, "b", "g"); n = index(s, "x"); fflush(); close("f") }' && sed '1s/created .*/created NOW/' awkprof.out
--- stdout
	# vesk profile, created NOW

	# BEGIN block(s)

	BEGIN {
		n = length($0)
		n = length($0)
		n = length(s)
		s = substr(s, 2)
		n = split(s, a, FS)
		n = split(s, a, /,/)
		sub(/a/, "b", $0)
		gsub("a", "b", s)
		s = gensub(/a/, "b", "g", $0)
		n = index(s, "x")
		fflush()
		close("f")
	}

=== string, regexp and number literals
$ vesk -o -f prog.awk && sed '1s/created .*/created NOW/' awkprof.out
--- file prog.awk
BEGIN {
  s = "q\"b\\c\n"
  t = "\351\0\177"
  w = "\a\b\f\r\t\v/"
  n = 0.1
  m = 1000000
  k = 123456789
  p = 1e-5
  r = 3.141592653589793
  h = 1e300
  v = 1e999
  q = -3
  x = _"hello"
  if ($0 ~ /a\/b\.c/) y = ""
}
--- stdout
	# vesk profile, created NOW

	# BEGIN block(s)

	BEGIN {
		s = "q\"b\\c\n"
		t = "\351\000\177"
		w = "\a\b\f\r\t\v/"
		n = 0.1
		m = 1000000
		k = 123456789
		p = 1e-05
		r = 3.141592653589793
		h = 1e+300
		v = 1e+999
		q = -3
		x = _"hello"
		if ($0 ~ /a\/b\.c/) {
			y = ""
		}
	}

=== a long translatable message is cut into quoted pieces of 69 and 70 characters
$ vesk --gen-pot 'BEGIN { print _"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" }'
--- stdout
msgid "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
"xxxxxxxxxxxx"
msgstr ""

=== functions come sorted by name, each with its call count
$ vesk -p 'function zeta(x) { return x * 2 } function alpha() { } BEGIN { for (i = 0; i < 3; i++) s += zeta(i); print s }' && sed '1s/created .*/created NOW/' awkprof.out
--- stdout
6
	# vesk profile, created NOW

	# BEGIN block(s)

	BEGIN {
     3  	for (i = 0; i < 3; i++) {
     3  		s += zeta(i)
		}
     1  	print s
	}


	# Functions, listed alphabetically

	function alpha()
	{
	}

     3  function zeta(x)
	{
     3  	return (x * 2)
	}
=== profile counts of if, else and while lines
$ vesk -p '{ if ($1 == "x") c++; else d++; while (n < 2) n++ }' && sed '1s/created .*/created NOW/' awkprof.out
--- stdin
x
y
x
--- stdout
	# vesk profile, created NOW

	# Rule(s)

     3  {
     3  	if ($1 == "x") { # 2
     2  		c++
     1  	} else {
     1  		d++
		}
     2  	while (n < 2) {
     2  		n++
		}
	}

=== the heading line holds the creation time
$ vesk -p 'BEGIN { }' && head -2 awkprof.out
--- varies the time of day
--- stdout re
	# vesk profile, created (Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z][a-z] [ 123][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9]{4}\n\n
=== --pretty-print with a name writes there, and the program runs first
$ vesk --pretty-print=pp.out 'BEGIN { print "run" }' && test ! -e awkprof.out && sed '1s/created .*/created NOW/' pp.out
--- stdout
run
	# vesk profile, created NOW

	# BEGIN block(s)

	BEGIN {
		print "run"
	}

=== -o to standard output follows the program's own output
$ vesk -o/dev/stdout 'BEGIN { print "run" }' | sed '2s/created .*/created NOW/'
--- stdout
run
	# vesk profile, created NOW

	# BEGIN block(s)

	BEGIN {
		print "run"
	}

=== an unwritable profile file: two warnings and the profile on standard error
$ vesk -o/nonexistent/dir/pp 'BEGIN { }' 2>&1 | sed '3s/created .*/created NOW/'
--- stdout
vesk: warning: could not open `/nonexistent/dir/pp' for writing: No such file or directory
vesk: warning: sending profile to standard error
	# vesk profile, created NOW

	# BEGIN block(s)

	BEGIN {
	}

=== -p and -o together profile into awkprof.out
$ vesk -p -o '{ print }' > /dev/null && sed '1s/created .*/created NOW/' awkprof.out
--- stdin
a
--- stdout
	# vesk profile, created NOW

	# Rule(s)

     1  {
     1  	print $0
	}

=== every named profile file is created; the last one gets the text
$ vesk -ofirst.out -osecond.out 'BEGIN { }' && test -e first.out && test ! -s first.out && grep -c BEGIN second.out
--- stdout
2
=== loaded extensions are listed with their @load lines before the program
$ AWKLIBPATH=${VESK_TEST_EXTDIR:-$(dirname "$(command -v vesk)")/tests/ext} vesk -o -l testext -f prog.awk && sed '1s/created .*/created NOW/' awkprof.out
--- file prog.awk
@load "testext2"
BEGIN { print ext_sum(1, 2) }
--- stdout
3
	# vesk profile, created NOW

	# Loaded extensions (-l and/or @load)

	@load "testext"
	@load "testext2"

	# BEGIN block(s)

	BEGIN {
		print ext_sum(1, 2)
	}

=== a second dump repeats the @load lines without the extension heading
$ AWKLIBPATH=${VESK_TEST_EXTDIR:-$(dirname "$(command -v vesk)")/tests/ext} vesk -p -l testext 'BEGIN { system("kill -USR1 " PROCINFO["pid"]) }' && grep -c 'Loaded extensions' awkprof.out && grep -c '@load "testext"' awkprof.out
--- stdout
1
2
=== a call of an old-style extension function prints like any other call; its library gets no @load
$ export AWKLIBPATH=${VESK_TEST_EXTDIR:-$(dirname "$(command -v vesk)")/tests/ext}; vesk -o 'BEGIN { r = extension("oldext"); print old_double(21) }' && sed '1s/created .*/created NOW/' awkprof.out && vesk -f awkprof.out
--- stdout
dlload oldext
42
dlunload
	# vesk profile, created NOW

	# BEGIN block(s)

	BEGIN {
		r = extension("oldext")
		print old_double(21)
	}

dlload oldext
42
dlunload
=== each SIGUSR1 dumps the profile; the functions heading comes once
$ vesk -p 'function f() { } BEGIN { system("kill -USR1 " PROCINFO["pid"]); system("kill -USR1 " PROCINFO["pid"]); print "done" }' && grep -c 'vesk profile' awkprof.out && grep -c 'BEGIN block' awkprof.out && grep -c 'Functions, listed' awkprof.out
--- stdout
done
3
3
1
=== SIGHUP dumps the profile and ends the run with status 1
$ vesk -p 'BEGIN { cmd = "kill -HUP " PROCINFO["pid"]; cmd | getline x; print "after" }'; echo "status $?"; grep -c 'vesk profile' awkprof.out
--- stdout
status 1
1
