"""Random programs and inputs aimed at records and fields, one per seed.

generate(seed) returns a case: a dict with
  "rules"  list of (head, [statement, ...]) pairs; head is "BEGIN", a
           pattern, "function f(a)" ... ; the program is their join
  "files"  {name: bytes}: the main inputs f1.. and the getline sources g1..
  "args"   the command-line words after the program (-v, -F come first)
  "env"    extra environment (AWKBUFSIZE, LC_ALL)
  "stdin"  bytes
The same seed gives the same case. Programs end: every loop is bounded
by a constant or by a count that its body cannot raise, and every
getline loop tests "> 0".
"""
import random
import re

SORTS = ["@ind_str_asc", "@ind_str_desc", "@ind_num_asc", "@val_str_asc",
         "@val_num_desc", "@val_type_asc", "@ind_num_desc"]
OFMTS = ['"%.2f"', '"%.3g"', '"%d"', '"%.6g"', '"%5.1f"', '"%.0f"', '"%e"', '"%x"']
CMDS = ['"echo a b c"', '"echo"', '"printf \'p:q::r\'"', '"printf \'1\\n\\n2 3\\n\'"',
        '"cat g1"', '"cat f1"', '"printf \'%s\' x"']
REGEXES = ["/a/", "/[ab]/", "/x+$/", "/^/", "/$/", "/x*/", "/(a)(b)?/", "/:/", "/[0-9]+/",
           "/^$/", "/b|$/", "/ +/", "/\\./", "/[^a-z]/", "/.$/", "/y*/"]
REPLS = ['"A"', '"<&>"', '""', '"-"', '"\\\\&"', '"&&"', '"xx"', '" "']
WORDS = ["", "a", "abc", "3.14159", "100", "-0", "1e3", " 12 ", "0x1A", "aaa", "ab ab",
         "b", "x", "xx", "7", "0.1", "+5", "nan", "é", "aé", "  ", "a:b", "c,d", "0", "1.0"]


# BEGINFILE and ENDFILE take only "getline var < file" and "cmd | getline"
FILE_RULE_GETLINE = re.compile(r"(?<!\| )getline(?! \w+(\[[^]]*\])? < )")


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.depth = 0
        self.loops = 0
        self.pure = 0

    def chance(self, p):
        return self.r.random() < p

    def pick(self, xs):
        return self.r.choice(xs)

    # ---- input ----------------------------------------------------------
    def field_text(self):
        r = self.r
        if self.chance(0.02):
            return self.pick(["x", "ab", "a:b "]) * r.randint(300, 2000)
        if self.chance(0.15):
            return ""
        return self.pick(WORDS)

    def record(self, sep):
        r = self.r
        if self.chance(0.06):
            return ""
        if self.chance(0.05):
            # longer than any input buffer's spare room
            n = self.pick([self.bufsize * 3 + 1 if self.bufsize else 70000, 65537, 70001, 4097, 1025])
            unit = self.pick(["x", "ab" + sep, "a" + sep + sep, "yy"])
            return (unit * (n // len(unit) + 1))[:n]
        k = r.randint(1, 7)
        fields = [self.field_text() for _ in range(k)]
        return sep.join(fields)

    def input_file(self, sep, rs_sep):
        r = self.r
        if self.chance(0.06):
            return b""
        recs = [self.record(sep) for _ in range(r.randint(1, 8))]
        text = rs_sep.join(recs)
        if not self.chance(0.3):
            text += rs_sep
        return text.encode("utf-8")

    # ---- expressions ----------------------------------------------------
    def field(self):
        return self.pick(["$0", "$1", "$2", "$3", "$1", "$2", "$NF", "$(NF ? NF : 1)", "$4", "$7",
                          "$(NF + 1)", "$i" if self.loops else "$2"])

    def fieldlv(self):
        return self.pick(["$0", "$1", "$2", "$3", "$NF", "$5", "$(NF + 2)", "$(NF ? NF : 1)",
                          "$i" if self.loops else "$1"])

    def var(self):
        return self.pick(["x", "y", "s", "line", "v", "a[1]", "a[$1]", "w"])

    def num(self):
        r = self.r
        c = r.randint(0, 15)
        if c == 0:
            return self.pick(["3.14159", "100", "0", "-1", "2.5", "1e6", "0.1", "17"])
        if c == 1:
            return self.field() + " / 7"
        if c == 2:
            return self.field() + " * 1.5"
        if c == 3:
            return self.field() + " + 0"
        if c == 4:
            return self.pick(["NF", "NR", "FNR", "RSTART", "RLENGTH", "n", "length()"])
        if c == 5:
            return "length(%s)" % self.field()
        if c == 6:
            return "index(%s, \"%s\")" % (self.field(), self.pick(["a", "b", ":", ""]))
        if c == 7:
            return "split(%s, arr%s)" % (self.field(), self.pick(["", ", \":\"", ", //", ", /[ :]/", ", \"\""]))
        if c == 8:
            return "match(%s, %s)" % (self.field(), self.pick(REGEXES))
        if c == 9:
            return "(%s %s %s)" % (self.var(), self.pick(["+", "-", "*", "%"]), self.pick(["1", "7", "0.5"]))
        if c == 10:
            return "NR * 0.1"
        if c == 11 and not self.pure and not self.loops:
            return "%s(%s, %s)" % (self.pick(["sub", "gsub"]), self.pick(REGEXES), self.pick(REPLS))
        if c == 12:
            return "length(%s)" % self.var()
        if c == 13:
            return "int(%s)" % self.field()
        if c == 14:
            return "(%s == \"%s\")" % (self.var(), self.pick(["a", "", "3.14159"]))
        return self.field()

    def str_(self):
        r = self.r
        c = r.randint(0, 14)
        if c == 0:
            return '"%s"' % self.pick(["", "q", "a b", "3.14159", "x:y", "  z  ", ",,", "é"])
        if c == 1:
            return "%s %s" % (self.field(), self.field())
        if c == 2:
            return self.field() + ' ""'
        if c == 3:
            return "substr(%s, %d%s)" % (self.field(), r.randint(0, 3), self.pick(["", ", 2", ", 0", ", 100"]))
        if c == 4:
            return "%s(%s)" % (self.pick(["toupper", "tolower"]), self.field())
        if c == 5:
            return 'sprintf("%s", %s, %s)' % (self.pick(["%s|%d", "%c%c", "%.3s:%5s", "%d %s", "%x|%s"]),
                                              self.field(), self.field())
        if c == 6:
            return self.var()
        if c == 7:
            return "%s %s" % (self.var(), self.field())
        if c == 8:
            return 'gensub(%s, %s, "%s", %s)' % (self.pick(REGEXES), self.pick(REPLS),
                                                 self.pick(["g", "1", "2"]), self.field())
        if c == 9:
            return "(%s %s)" % (self.num(), '""')
        if c == 10:
            return "$0"
        if c == 11:
            return 'substr($0, length($0) - %d)' % r.randint(0, 3)
        return self.field()

    def expr(self):
        return self.num() if self.chance(0.45) else self.str_()

    def cond(self):
        c = self.r.randint(0, 9)
        if c == 0:
            return "NR % 2"
        if c == 1:
            return "%s == \"\"" % self.field()
        if c == 2:
            return "NF > %d" % self.r.randint(0, 4)
        if c == 3:
            return "%s ~ %s" % (self.field(), self.pick(REGEXES))
        if c == 4:
            return "FNR == 1"
        if c == 5:
            return "length(%s) > %d" % (self.field(), self.pick([0, 2, 100, 1000]))
        if c == 6:
            return "%s in a" % self.field()
        if c == 7:
            return "%s == \"%s\"" % (self.var(), self.pick(["a", "", "abc"]))
        if c == 8:
            return "%s > %s" % (self.field(), self.field())
        return "!seen[%s]++" % self.field()

    # ---- statements -----------------------------------------------------
    def getline_src(self):
        return self.pick(['"g1"', '"g2"', '"f1"', '"nofile"', '"g1"', "FILENAME"])

    def stmt(self, pure=False):
        """One statement; a pure one cannot raise NF or read input."""
        r = self.r
        kinds = [("print", 14), ("printf", 8), ("assign", 6), ("fmt", 3), ("regex", 8),
                 ("split", 3), ("array", 4), ("forin", 2), ("if", 4), ("substr", 2)]
        if not pure:
            kinds += [("recipe", 8), ("field", 10), ("nf", 4), ("getline", 8), ("getloop", 3), ("close", 3),
                      ("loop", 3), ("control", 2), ("rebuild", 3), ("seps", 1), ("redir", 2)]
        total = sum(w for _, w in kinds)
        x = r.uniform(0, total)
        for k, w in kinds:
            x -= w
            if x <= 0:
                break
        if (self.depth > 2 and k in ("if", "loop", "getloop", "forin")) or (self.loops and k == "loop"):
            k = "print"
        self.pure += pure
        try:
            text = getattr(self, "s_" + k)(pure)
        finally:
            self.pure -= pure
        if self.in_file and FILE_RULE_GETLINE.search(text):
            return "print FNR, NF"
        return text

    def block(self, n, pure=False):
        self.depth += 1
        body = [self.stmt(pure) for _ in range(n)]
        self.depth -= 1
        return "{ " + "; ".join(body) + " }"

    def s_print(self, pure):
        c = self.r.randint(0, 9)
        if c == 0:
            return "print"
        if c == 1:
            return "print $0, $1"
        if c == 2:
            return "print NF, %s" % self.field()
        if c == 3:
            return "print %s" % self.expr()
        if c == 4:
            return "print %s, %s" % (self.expr(), self.expr())
        if c == 5:
            return "print toupper($0)"
        if c == 6:
            return "print NR, FNR, %s" % self.field()
        if c == 7:
            return "print %s, %s" % (self.num(), self.field())
        if c == 8:
            return "print length(%s), %s" % (self.field(), self.var())
        return "print %s" % self.field()

    def s_printf(self, pure):
        c = self.r.randint(0, 5)
        if c == 0:
            return 'printf "[%%c]|%%s\\n", %s, %s' % (self.field(), self.expr())
        if c == 1:
            return 'printf "%%c%%c|\\n", %s, %s' % (self.expr(), self.field())
        if c == 2:
            return 'printf "%%s %%d %%.3f|\\n", %s, %s, %s' % (self.field(), self.num(), self.field())
        if c == 3:
            return 'printf "%%5s|%%-4s|%%x\\n", %s, %s, %s' % (self.field(), self.var(), self.num())
        if c == 4:
            return 'printf "%%c", %s' % self.pick(['""', "65", "256", "$NF", "x", "$(NF + 1)", "\"\" $1"])
        return 'printf "%%s\\n", %s' % self.expr()

    def s_assign(self, pure):
        c = self.r.randint(0, 6)
        v = self.pick(["x", "y", "s", "v", "w"])
        if c == 0:
            return "%s = %s" % (v, self.field())
        if c == 1:
            return "%s = %s %s" % (v, v, self.field())
        if c == 2:
            return "%s += %s" % (v, self.field())
        if c == 3:
            return "%s = %s" % (v, self.expr())
        if c == 4:
            return "%s = sprintf(\"%%s-%%s\", %s, %s)" % (v, self.field(), v)
        if c == 5:
            return "n = %s" % self.num()
        return "%s = %s \"\"" % (v, self.field())

    def s_fmt(self, pure):
        c = self.r.randint(0, 8)
        if c == 6:
            return "IGNORECASE = %d" % self.r.randint(0, 1)
        if c == 7:
            return 'print "RT", length(RT), RT == "\\n"'
        if c == 8:
            return "n = %s(%s); print n, length(%s)" % (self.pick(["asort", "asorti"]),
                                                      self.pick(["a", "c", "arr"]), self.pick(["a", "c", "arr"]))
        if c == 0:
            return "OFMT = %s" % self.pick(OFMTS)
        if c == 1:
            return "CONVFMT = %s" % self.pick(OFMTS)
        if c == 2:
            return 'OFS = "%s"' % self.pick(["-", "", ":", "  ", ","])
        if c == 3:
            return 'PROCINFO["sorted_in"] = "%s"' % self.pick(SORTS)
        if c == 4:
            return 'OFMT = "%.6g"; CONVFMT = "%.6g"'
        return 'CONVFMT = %s; y = %s ""' % (self.pick(OFMTS), self.num())

    def s_regex(self, pure):
        c = self.r.randint(0, 6)
        # a variable starts afresh: texts edited again and again would grow without bound
        tgt = self.pick([self.fieldlv(), self.fieldlv(), "x", "$0", "line"]) if not (pure or self.loops) \
            else self.pick(["x", "line", "y"])
        pre = "" if tgt.startswith("$") else "%s = %s; " % (tgt, self.field())
        if c <= 2:
            return "%s%s = %s(%s, %s, %s)" % (pre, self.pick(["n", "m"]), self.pick(["sub", "gsub", "gsub"]),
                                              self.pick(REGEXES), self.pick(REPLS), tgt)
        if c == 3:
            return "m = m match(%s, %s); m = m RSTART RLENGTH" % (self.field(), self.pick(REGEXES))
        if c == 4:
            return "if (match(%s, %s, mm)) print mm[0], mm[1], RSTART" % (self.field(), self.pick(REGEXES))
        if c == 5:
            return "print match(%s, %s), RSTART, RLENGTH" % (self.field(), self.pick(REGEXES))
        if pure or self.loops:
            return "y = %s; %s(%s, %s, y)" % (self.field(), self.pick(["sub", "gsub"]), self.pick(REGEXES),
                                             self.pick(REPLS))
        return "%s(%s, %s)" % (self.pick(["sub", "gsub"]), self.pick(REGEXES), self.pick(REPLS))

    def s_split(self, pure):
        c = self.r.randint(0, 3)
        if c == 0:
            return "n = split(%s, arr, %s); print n, arr[1], arr[n]" % (
                self.field(), self.pick(['":"', '" "', "/[ :]+/", '""', '","', "//"]))
        if c == 1:
            return "n = split(%s, arr, %s, sp); print n, sp[1], arr[2]" % (
                self.field(), self.pick(['":"', "/[ :]/", '"a"']))
        if c == 2:
            return "n = patsplit(%s, arr, /[a-z]+/); print n, arr[1]" % self.field()
        return "n = split(%s, arr); for (k = 1; k <= n && k < 9; k++) printf \"%%s|\", arr[k]; print \"\"" % self.str_()

    def s_array(self, pure):
        c = self.r.randint(0, 5)
        if c == 0:
            return "a[%s]++" % self.field()
        if c == 1:
            return "a[%s] = %s" % (self.field(), self.expr())
        if c == 2:
            return "c[tolower(%s)]++" % self.field()
        if c == 3:
            return "a[%s] = a[%s] %s" % (self.pick(["NR", "1", "$1"]), self.pick(["NR", "1", "$1"]), self.field())
        if c == 4:
            return "b[%s]; b[%s]" % (self.num(), self.pick(["m", "n", "NR", "x"]))
        return "delete a[%s]" % self.field()

    def s_forin(self, pure):
        arr = self.pick(["a", "c", "arr", "seen"])
        self.depth += 1
        body = "print k, %s[k]" % arr if self.chance(0.6) else self.stmt(True)
        self.depth -= 1
        return 'PROCINFO["sorted_in"] = "%s"; for (k in %s) { %s }' % (self.pick(SORTS), arr, body)

    def s_if(self, pure):
        s = "if (%s) %s" % (self.cond(), self.block(self.r.randint(1, 3), pure))
        if self.chance(0.3):
            s += " else %s" % self.block(1, pure)
        return s

    def s_substr(self, pure):
        return "%s = substr(%s, %d, %d)" % (self.pick(["x", "y"]), self.field(), self.r.randint(-1, 4),
                                            self.r.randint(0, 5))

    def s_field(self, pure):
        c = self.r.randint(0, 7)
        if c == 0:
            return "$0 = %s" % self.expr()
        if c == 1:
            return "%s = %s" % (self.fieldlv(), self.expr())
        if c == 2:
            return "$(NF + %d) = %s" % (self.r.randint(1, 3), self.expr())
        if c == 3:
            return "$0 = %s" % self.pick(["3.14159", "$1 / 7", "100", "x", "$2", "\"\"", "\" a  b \""])
        if c == 4:
            return "%s = %s" % (self.fieldlv(), self.pick(['""', "3.14159", "$0", "$1", "x"]))
        if c == 5:
            return "$%d = %s; x = $0" % (self.r.randint(1, 4), self.expr())
        if c == 6:
            return "$NF = \"\""
        return "$0 = $0 \"%s\"" % self.pick([" x", ":", "", "  "])

    def s_nf(self, pure):
        c = self.r.randint(0, 4)
        if c == 0:
            return "NF = %d" % self.r.randint(0, 6)
        if c == 1:
            return "NF++"
        if c == 2:
            return "if (NF > 0) NF--"
        if c == 3:
            return "NF += %d" % self.r.randint(0, 2)
        return "while (NF > 2) NF--"

    def s_getline(self, pure):
        c = self.r.randint(0, 11)
        res = self.pick(["r = ", "", "print "]) if c < 8 or c > 9 else ""
        if c == 0:
            g = "getline"
        elif c == 1:
            g = "getline line"
        elif c == 2:
            g = "getline < %s" % self.getline_src()
        elif c == 3:
            g = "getline line < %s" % self.getline_src()
        elif c == 4:
            g = "%s | getline" % self.pick(CMDS)
        elif c == 5:
            g = "%s | getline line" % self.pick(CMDS)
        elif c == 6:
            g = "getline x"
        elif c == 7:
            g = "getline $%d" % self.r.randint(0, 3)
        elif c == 10:
            g = "getline %s" % self.pick(["a[$1]", "a[NR]", "$NF", "$(NF + 1)", "c[1]", "$i" if self.loops else "$2"])
        elif c == 11:
            g = self.pick(["getline %s < %s" % (self.pick(["$2", "$NF", "a[1]", "$(NF + 2)", "$0"]),
                                                 self.getline_src()),
                           "%s | getline %s" % (self.pick(CMDS), self.pick(["$1", "$NF", "a[$1]", "$3"]))])
        elif c == 8:
            return "if ((getline line) > 0) print \"got\", line, $0; else print \"eof\", NR"
        else:
            return "if ((getline tmp < %s) > 0) { print tmp; %s = tmp }" % (self.getline_src(), self.fieldlv())
        if res == "print ":
            return "print (%s), NR, FNR, NF" % g
        return res + ("(%s)" % g if res else g)

    def s_getloop(self, pure):
        c = self.r.randint(0, 3)
        self.depth += 1
        body = self.stmt(True)
        self.depth -= 1
        if c == 0:
            return "while ((getline line < %s) > 0) { %s; print line }" % (self.getline_src(), body)
        if c == 1:
            return "while ((%s | getline) > 0) { %s; print NF, $0 }" % (self.pick(CMDS), body)
        if c == 2:
            return "while ((getline line) > 0) { %s; if (++gl > 3) break }" % body
        return "while ((getline < %s) > 0) { %s; print $1 }" % (self.getline_src(), body)

    def s_close(self, pure):
        what = self.pick([self.getline_src()] + CMDS)
        call = "close(%s)" % what
        if what.startswith('"cat '):
            # a cat closed before it has written all of a long file may die
            # of SIGPIPE, or not: its status is left out of the output
            call = "(%s >= 0)" % call
        return "%s%s" % (self.pick(["", "r = ", "print "]), call)

    def s_loop(self, pure):
        # loops over NF stop after a few dozen fields: records of one-character fields run long
        c = self.r.randint(0, 4)
        self.loops += 1
        if c == 0:
            s = "for (i = 1; i <= NF; i++) { if (i > 40) break; %s }" % self.block(self.r.randint(1, 2), True)
        elif c == 1:
            s = "for (i = NF; i > 0; i--) { if (i < NF - 40) break; %s }" % self.block(1, True)
        elif c == 2:
            s = "for (i = 1; i <= NF && i < 6; i++) %s" % self.block(self.r.randint(1, 2))
        elif c == 3:
            s = "for (j = 0; j < 3; j++) %s" % self.block(1)
        else:
            s = "i = 1; while (i <= NF && i < 40) { %s; i++ }" % self.stmt(True)
        self.loops -= 1
        return s

    def s_control(self, pure):
        if self.in_end or self.in_file or self.in_begin:
            return "print NR"
        c = self.r.randint(0, 3)
        if c == 0:
            return "if (%s) nextfile" % self.cond()
        if c == 1:
            return "if (%s) next" % self.cond()
        if c == 2:
            return "if (NR > 6) nextfile"
        return "if (%s) { print \"skip\"; next }" % self.cond()

    def s_recipe(self, pure):
        """Short runs that put a view and the change of what it views side by side."""
        c = self.r.randint(0, 14)
        f, g = self.field(), self.field()
        num = self.pick(["3.14159", "$1 / 7", "100 / 3", "$2 * 1.5", "NR / 3", "0.1 + 0.2", "1e6 / 7"])
        fmt = "%s = %s" % (self.pick(["OFMT", "CONVFMT"]), self.pick(OFMTS))
        if c == 0:
            return "%s; $0 = %s; print $0, $1" % (fmt, num)
        if c == 1:
            return "%s; $0 = %s; n = NF; y = $0 \"\"; print $1, %s" % (fmt, num, f)
        if c == 2:
            src = self.pick(["m = 1", 'm = split("1", sa)', "m = NR", "m = length(%s)" % f, "m = FNR",
                             "getline m < %s" % self.getline_src(), 'm = sub(/a/, "b", %s)' % f, "m = NF"])
            return '%s; b["x"]; %s; b[m]; print m; b[m]; %s; print m; b[m]' % (fmt, src, src)
        if c == 3:
            return "sub(%s, %s); $1 = $1; print; print match(%s, %s)" % (
                self.pick(REGEXES), self.pick(REPLS), f, self.pick(REGEXES))
        if c == 4:
            return '$2 = "q"; x = $0; getline line; getline line; printf "[%%c]\\n", %s' % f
        if c == 5:
            return '$(NF + 2) = "z"; print $0; %s' % ("nextfile" if not (self.in_end or self.in_begin or self.in_file)
                                                    else "print NF")
        if c == 6:
            return 'printf "%%c|%%c|\\n", %s, %s' % (f, g)
        if c == 7:
            return '%s; $0 = %s; print; print $0, %s' % (fmt, num, num)
        if c == 8:
            src = self.getline_src()
            return 'getline < %s; $2 = "q"; close(%s); printf "[%%c]", $1; print match($3, %s)' % (
                src, src, self.pick(REGEXES))
        if c == 9:
            return 'x = %s; $0 = x; $3 = ""; print length($2), match($2, %s), %s' % (
                self.pick(['"a  b"', '"a::b"', "$0", '" "', '""']), self.pick(REGEXES), f)
        if c == 10:
            return '%s = %s; print %s, %s, NF' % (f if f != "$i" else "$1", num, f, g)
        if c == 11:
            return 'NF = %d; print; printf "%%c|%%s\\n", %s, %s' % (self.r.randint(0, 4), f, g)
        if c == 12:
            # the next record read into a variable may grow or refill the buffer $0 lies in
            return 'getline line%s; printf "[%%c]|%%d\\n", %s, match(%s, %s)' % (
                self.pick(["", " < " + self.getline_src()]), f, f, self.pick(REGEXES))
        if c == 13:
            return '%s; $1 = $1; %s; print; print match(%s, %s), length(%s)' % (
                self.pick(['sub(/a/, "A")', 'gsub(/b/, "B")', '$0 = $0', 'sub(/^/, "")']),
                self.pick(["getline line", "x = $0", "close(%s)" % self.getline_src(), "n = NF"]),
                f, self.pick(REGEXES), g)
        return 'x = $0; %s; printf "[%%c]\\n", %s; print match(%s, %s)' % (
            self.pick(["getline line; getline line", "getline line < FILENAME", "close(FILENAME)",
                       "getline; getline"]), f, g, self.pick(REGEXES))

    def s_rebuild(self, pure):
        return self.pick(["$1 = $1", "$0 = $0", "$2 = $2", "$3 = $3; print", "$1 = $1; print NF, $0"])

    def s_seps(self, pure):
        return self.pick(['FS = ":"', 'FS = ","', 'FS = " "', 'RS = ";"', 'RS = "\\n"', 'FS = "[:,]"'])

    def s_redir(self, pure):
        return self.pick(['print > "out1"', 'print $1, NF >> "out2"', 'print | "sort > out3"',
                          'printf "%s|", $2 > "out1"', 'close("out1")', 'print $0 | "cat > out4"',
                          'close("sort > out3")'])

    # ---- the program ------------------------------------------------------
    def case(self):
        r = self.r
        self.in_end = self.in_file = self.in_begin = False
        env = {}
        self.bufsize = 0
        c = r.random()
        if c < 0.35:
            self.bufsize = self.pick([1, 3, 7, 16, 64, 100, 512, 1000, 4096])
            env["AWKBUFSIZE"] = str(self.bufsize)
        elif c < 0.4:
            env["AWKBUFSIZE"] = "exact"
        env["LC_ALL"] = "C.UTF-8" if self.chance(0.2) else "C"

        pre = []
        begin = []
        sep = " "
        c = r.randint(0, 10)
        if c <= 2:
            pass
        elif c <= 6:
            sep = self.pick([":", ",", "\t", "|"])
            pre += ["-F", sep] if self.chance(0.5) else []
            if not pre:
                begin.append('FS = "%s"' % ("\\t" if sep == "\t" else sep))
        elif c == 6:
            sep = ":"
            begin.append('FS = "%s"' % self.pick(["[:,]", ":+", " *: *", "::?"]))
        elif c == 7:
            sep = ","
            begin.append('FPAT = "%s"' % self.pick(["[^,]*", "[^,]+", "([^,]*)|(\\\"[^\\\"]+\\\")"]))
        elif c == 8:
            begin.append('FIELDWIDTHS = "%s"' % self.pick(["2 3 4", "1 1 1", "3 2 5", "4", "1 70000"]))
        else:
            sep = ""
            begin.append('FS = ""')
        rs_sep = "\n"
        c = r.randint(0, 11)
        if c == 8:
            begin.append('RS = ""')
            rs_sep = self.pick(["\n\n", "\n\n\n", "\n"])
        elif c == 9:
            begin.append('RS = ";"')
            rs_sep = ";"
        elif c == 10:
            begin.append('RS = "%s"' % self.pick(["\\n+|;", "[;\\n]", "x+", "\\n\\n+"]))
            rs_sep = self.pick([";", "\n", "\n\n", "xx"])
        elif c == 11:
            begin.append('RS = "%s"' % self.pick(["a", "\\n", "\\0"]))
            rs_sep = "\n"
        if self.chance(0.5):
            begin.append('PROCINFO["sorted_in"] = "%s"' % self.pick(SORTS))
        if self.chance(0.3):
            begin.append(self.s_fmt(False))

        files = {}
        nmain = r.randint(1, 3)
        for k in range(1, nmain + 1):
            files["f%d" % k] = self.input_file(sep, rs_sep)
        for k in (1, 2):
            if self.chance(0.7):
                files["g%d" % k] = self.input_file(sep, rs_sep)
        args = ["f%d" % k for k in range(1, nmain + 1)]
        stdin = b""
        if self.chance(0.15):
            args.insert(r.randint(0, len(args)), "-")
            stdin = self.input_file(sep, rs_sep)
        if self.chance(0.1):
            args.insert(r.randint(0, len(args)), self.pick(["OFS=-", "FS=:", "x=3.14159"]))

        rules = []
        if self.chance(0.15):
            rules.append(("function edit(s)", ['gsub(%s, %s, s)' % (self.pick(REGEXES), self.pick(REPLS)),
                                                "return s"]))
        if self.chance(0.1):
            rules.append(("function setf(k, val)", ["$k = val", "return NF"]))
        self.depth = 1
        self.in_begin = True
        if self.chance(0.3):
            begin += [self.stmt() for _ in range(r.randint(1, 3))]
        self.in_begin = False
        if begin or self.chance(0.3):
            rules.append(("BEGIN", begin))
        if self.chance(0.2):
            self.in_file = True
            rules.append(("BEGINFILE", ["print \"BF\", FILENAME, FNR, NF"] +
                          [self.pick(["x = $0", "print $0", "$0 = \"q r\"", "print NF",
                                      "if (FILENAME == \"f2\") nextfile", "$5 = \"x\"", "delete a",
                                      "$0 = \"p q r s t u v w x y z\"", "NF = 1", "print $1, $2",
                                      self.stmt(True)]) for _ in range(r.randint(0, 3))]))
            self.in_file = False
        for _ in range(r.randint(1, 4)):
            c = r.randint(0, 6)
            head = "" if c <= 2 else (self.cond() if c <= 5 else "NR == 1, NR == 3")
            rules.append((head, [self.stmt() for _ in range(r.randint(1, 6))]))
        if any("edit(" in h for h, _ in rules) and self.chance(0.8):
            rules.append(("", ["print edit(%s)" % self.field()]))
        if any("setf(" in h for h, _ in rules) and self.chance(0.8):
            rules.append(("", ["print setf(%d, %s), $0" % (r.randint(1, 4), self.expr())]))
        if self.chance(0.25):
            self.in_file = True
            rules.append(("ENDFILE", ["print \"EF\", FILENAME, FNR, NF, $0"] +
                          [self.stmt() for _ in range(r.randint(0, 2))]))
            self.in_file = False
        if self.chance(0.7):
            self.in_end = True
            rules.append(("END", ["print NR, NF, $0"] + [self.stmt() for _ in range(r.randint(0, 3))]))
            self.in_end = False
        return {"rules": rules, "files": files, "opts": pre, "operands": args, "env": env,
                "stdin": stdin}


def program_text(case):
    out = []
    for head, body in case["rules"]:
        out.append("%s {\n\t%s\n}" % (head, "\n\t".join(body)) if body else "%s { }" % head)
    return "\n".join(out) + "\n"


def generate(seed):
    return Gen(seed).case()
