# kinlist and acctlist: the group and password databases as colon-separated
# lines. Expected lines are rebuilt from the same databases with python3
# (ids as signed 32-bit numbers, members joined by commas).
=== kinlist prints every group as name:password:gid:members
$ kinlist > got && python3 -c 'import grp; s = lambda n: n - (1 << 32) if n >= 1 << 31 else n; print("".join("%s:%s:%d:%s\n" % (g.gr_name, g.gr_passwd, s(g.gr_gid), ",".join(g.gr_mem)) for g in grp.getgrall()), end="")' > want && cmp got want && test -s got && echo same
--- stdout
same
=== acctlist prints every account as name:password:uid:gid:gecos:home:shell
$ acctlist > got && python3 -c 'import pwd; s = lambda n: n - (1 << 32) if n >= 1 << 31 else n; print("".join("%s:%s:%d:%d:%s:%s:%s\n" % (p.pw_name, p.pw_passwd, s(p.pw_uid), s(p.pw_gid), p.pw_gecos, p.pw_dir, p.pw_shell) for p in pwd.getpwall()), end="")' > want && cmp got want && test -s got && echo same
--- stdout
same
=== kinlist lines have four fields, the last a comma-separated member list
$ kinlist | python3 -c 'import re, sys; bad = [l for l in sys.stdin if not re.fullmatch(r"[^:]*:[^:]*:-?[0-9]+:([^:,]+(,[^:,]+)*)?\n", l)]; print(len(bad))'
--- stdout
0
=== acctlist lines have seven fields with numeric ids
$ acctlist | python3 -c 'import re, sys; bad = [l for l in sys.stdin if not re.fullmatch(r"([^:]*:){2}-?[0-9]+:-?[0-9]+:([^:]*:){2}[^:]*\n", l)]; print(len(bad))'
--- stdout
0
=== the root account and group come out as their lines of the database files
$ a=$(acctlist | grep '^root:'); p=$(grep '^root:' /etc/passwd); k=$(kinlist | grep '^root:'); g=$(grep '^root:' /etc/group); test -n "$a" && test "$a" = "$p" && test "$k" = "$g" && echo "$a" | cut -d: -f3,4
--- stdout
0:0
=== arguments are ignored and nothing goes to standard error
$ kinlist -x --help junk > a; kinlist > b; acctlist -z > c; acctlist > d; cmp a b && cmp c d && echo ignored
--- stdout
ignored
