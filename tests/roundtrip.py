#!/usr/bin/env python3
"""Round trip of the pretty-printer over the case tables.

Every case is run twice through a stand-in "vesk" on PATH. In the first
run each vesk invocation that has a program gets --pretty-print added; in
the second the program is replaced by the text printed in the first run,
printed again. A case is checked when at least one of its invocations was
printed; it passes when the first run still gives the case's expected
results, the second run gives the case's expected output and status and the
same error output as the first run (source names and line numbers aside),
and the printed text printed again gives the same text.

Not checked, each for its reason:
  - cases the table skips;
  - invocations whose output depends on the program's text or layout, or
    that the printer cannot serve (see UNPRINTABLE): debugger, -o and -p
    themselves, lint (warnings about the source form), --gen-pot, version,
    help and copyright, a program read from standard input;
  - invocations that print nothing: a syntax error, or a fatal error before
    the end of the run;
  - the cases in SKIP, with their reasons.

Usage: roundtrip.py --bindir DIR TABLE...
"""
import os, sys

# ---- the stand-in vesk (runs as: roundtrip.py --shim ARGS...) ----

# vesk's option letters; -Y, which vesk does not handle, is left out: vesk
# takes it for the program text
SHORT = "+F:f:v:W;bcCd::D::e:E:ghi:l:L:nNo::Op::MPrStV"
LONG = {"traditional": (0, "c"), "lint": (2, "L"), "lint-old": (0, "t"), "optimize": (0, "O"),
        "posix": (0, "P"), "nostalgia": (0, "nostalgia"), "gen-pot": (0, "g"),
        "non-decimal-data": (0, "n"), "pretty-print": (2, "o"), "profile": (2, "p"),
        "debug": (2, "D"), "copyright": (0, "C"), "field-separator": (1, "F"), "file": (1, "f"),
        "re-interval": (0, "r"), "source": (1, "e"), "load": (1, "l"),
        "dump-variables": (2, "d"), "assign": (1, "v"), "version": (0, "V"), "help": (0, "h"),
        "exec": (1, "E"), "use-lc-numeric": (0, "N"), "characters-as-bytes": (0, "b"),
        "sandbox": (0, "S"), "bignum": (0, "M")}
UNPRINTABLE = set("DopLtgVhCW")	# options that make an invocation unprintable
SOURCES = set("feEil")		# program sources, replaced by the printed text


def short_table():
    table, s, i = {}, SHORT[1:], 0
    while i < len(s):
        c, kind = s[i], 0
        if s[i + 1:i + 3] == "::":
            kind, i = 2, i + 3
        elif s[i + 1:i + 2] in (":", ";"):
            kind, i = 1, i + 2
        else:
            i += 1
        table[c] = kind
    return table


def scan_args(args):
    """(options, operands, used -E), the options as (letter, value) pairs;
    None when the command line is beyond this scanner (the invocation then
    runs unchanged)."""
    table, opts, i = short_table(), [], 0
    while i < len(args):
        a = args[i]
        if a == "--":
            i += 1
            break
        if a.startswith("--"):
            name, eq, val = a[2:].partition("=")
            hits = [n for n in LONG if n == name] or [n for n in LONG if n.startswith(name)]
            if len(hits) != 1:
                return None
            kind, letter = LONG[hits[0]]
            if kind == 1 and not eq:
                if i + 1 >= len(args):
                    return None
                i += 1
                val = args[i]
            opts.append((letter, val if (eq or kind == 1) else None))
        elif a.startswith("-") and a != "-":
            for j in range(1, len(a)):
                c = a[j]
                if c not in table:
                    return None
                if table[c] == 0:
                    opts.append((c, None))
                    continue
                val = a[j + 1:]
                if table[c] == 1 and val == "":
                    if i + 1 >= len(args):
                        return None
                    i += 1
                    val = args[i]
                opts.append((c, val if val != "" or table[c] == 1 else None))
                break
        else:
            break
        i += 1
        if opts and opts[-1][0] == "E":
            return opts, args[i:], True
    return opts, args[i:], False


def option_args(letter, val):
    if len(letter) > 1:
        return ["--" + letter]
    kind = short_table()[letter]
    if kind == 1:
        return ["-" + letter, val]
    return ["-" + letter + (val or "")]


def shim(argv):
    import hashlib, json, signal
    # the interpreter ignores these; vesk and its children must not inherit that
    for sig in ("SIGPIPE", "SIGXFSZ"):
        if hasattr(signal, sig):
            signal.signal(getattr(signal, sig), signal.SIG_DFL)
    real, state, phase = (os.environ.pop(k) for k in ("RT_REAL", "RT_STATE", "RT_PHASE"))
    name = os.path.basename(argv[0]) if argv else "vesk"
    args = argv[1:]

    def passthrough(reason=None):
        if reason is not None and phase == "1":
            with open(os.path.join(state, "unprinted"), "a") as f:
                f.write(reason + "\n")
        os.execv(real, [name] + args)

    scanned = scan_args(args)
    if scanned is None:
        passthrough("an option the scanner does not know")
    opts, operands, used_exec = scanned
    for o in opts:
        if o[0] in UNPRINTABLE:
            passthrough(f"option -{o[0]}")
    sources = [o for o in opts if o[0] in SOURCES]
    if not any(o[0] in "feE" for o in sources):
        if not operands:
            passthrough("no program")
        sources.append(("text", operands[0]))
        operands = operands[1:]
    key_parts = []
    for letter, val in sources:
        if letter in "fE":
            if val in ("-", "/dev/stdin") or val.startswith("/dev/fd/"):
                passthrough("program from standard input")
            try:
                with open(val, "rb") as f:
                    val = f.read().decode("utf-8", "surrogateescape")
            except OSError:
                pass
        key_parts.append([letter, val])
    # an empty -e stays for its warning
    others = [t for o in opts if o[0] not in SOURCES or o == ("e", "") for t in option_args(*o)]
    key = hashlib.sha1(json.dumps([others, key_parts]).encode("utf-8", "surrogateescape")).hexdigest()[:16]
    first = os.path.join(state, key + ".p1")
    if phase == "1":
        os.execv(real, [name, "--pretty-print=" + first] + args)
    if not os.path.exists(first) or os.path.getsize(first) == 0:
        passthrough()	# the first run ended before printing
    with open(os.path.join(state, "used"), "a") as f:
        f.write(key + "\n")
    prog = ["-E", first] if used_exec else ["-f", first, "--"]
    os.execv(real, [name, "--pretty-print=" + os.path.join(state, key + ".p2")] + others + prog + operands)


if len(sys.argv) > 1 and sys.argv[1] == "--shim":
    shim(sys.argv[2:])

# ---- the driver ----

import argparse, re, shutil, tempfile
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_cases

# (table, case name) -> why it cannot round-trip
SKIP = {
    ("lexer.t", "an unknown escape is taken as the plain character, with one warning"):
        "the warning is about how the source spells the string",
    ("usage.t", "a dynamic regular expression needs a doubled backslash; a single one draws a warning"):
        "the warning is about how the source spells the string",
    ("records.t", "a huge AWKBUFSIZE saturates"):
        "AWKBUFSIZE also sizes the buffer that reads a program file",
    ("startup.t", "POSIXLY_CORRECT makes ARGV[0] the invoked name"):
        "ARGV[0] is the path of the stand-in vesk",
}


def norm_err(text):
    """Error output without source names and line numbers (a library named
    with -l is loaded before any source, its @load line in the printed
    program has a place)."""
    return re.sub(r"(?m)^(\S+: )(?:cmd\. line|[^:\n]*):\d+: ", r"\1", text)


def body(path):
    """A printed program without its heading line (which holds the time)."""
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            return f.read().split("\n", 1)[-1]
    except OSError:
        return None


def unprinted_reason(state):
    try:
        with open(os.path.join(state, "unprinted")) as f:
            return "unprinted: " + f.readline().strip()
    except OSError:
        return "unprinted: nothing printed (a syntax error, or a fatal error before the end)"


def run_case(case, extra_env, shimdir, real, timeout):
    state = tempfile.mkdtemp(prefix="vesk-rt-")
    try:
        results = []
        for phase in ("1", "2"):
            c = dict(case)
            c["env"] = dict(case["env"], RT_REAL=real, RT_STATE=state, RT_PHASE=phase)
            got = {}
            problems = run_cases.run(c, extra_env, shimdir, timeout, got)
            results.append((problems, got))
            if phase == "1" and not any(n.endswith(".p1") and os.path.getsize(os.path.join(state, n)) > 0
                                        for n in os.listdir(state)):
                return unprinted_reason(state), []
        (p1, g1), (p2, g2) = results
        fails = []
        if p1:
            fails.append("with --pretty-print the case itself fails: " +
                         "; ".join(f"{w}: got {g!r}" for w, _, g in p1))
        fails += [f"printed program: {w}: expected {e!r}, got {g!r}" for w, e, g in p2 if w != "stderr"]
        if norm_err(g1.get("stderr", "")) != norm_err(g2.get("stderr", "")):
            fails.append(f"printed program: stderr {g2.get('stderr')!r} instead of {g1.get('stderr')!r}")
        try:
            with open(os.path.join(state, "used")) as f:
                used = sorted(set(f.read().split()))
        except OSError:
            used = []
        if not used:
            return unprinted_reason(state), []
        for key in used:
            t1, t2 = body(os.path.join(state, key + ".p1")), body(os.path.join(state, key + ".p2"))
            if t1 != t2:
                fails.append("printed twice, the text changes:\n--- first\n" + (t1 or "") +
                             "--- second\n" + (t2 or "(nothing printed)\n"))
        return ("failed" if fails else "passed"), fails
    finally:
        shutil.rmtree(state, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bindir", required=True)
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("-k", "--keyword", help="run only cases whose name contains this")
    ap.add_argument("tables", nargs="+")
    a = ap.parse_args()
    bindir = os.path.abspath(a.bindir)
    real = os.path.join(bindir, "vesk")
    shimdir = tempfile.mkdtemp(prefix="vesk-rt-bin-")
    try:
        with open(os.path.join(shimdir, "vesk"), "w") as f:
            f.write(f'#!/bin/sh\nexec "{sys.executable}" -S "{os.path.abspath(__file__)}" --shim "$0" "$@"\n')
        os.chmod(os.path.join(shimdir, "vesk"), 0o755)
        for other in ("kinlist", "acctlist"):
            if os.path.exists(os.path.join(bindir, other)):
                os.symlink(os.path.join(bindir, other), os.path.join(shimdir, other))
        counts = {"passed": 0, "failed": 0, "skipped by the table": 0, "in the skip list": 0}
        for table in a.tables:
            for case in run_cases.parse(table):
                if a.keyword and a.keyword not in case["name"]:
                    continue
                if case["skip"]:
                    counts["skipped by the table"] += 1
                    continue
                if (os.path.basename(table), case["name"]) in SKIP:
                    counts["in the skip list"] += 1
                    continue
                for extra_env in case["envs"]:
                    verdict, fails = run_case(case, extra_env, shimdir, real, a.timeout)
                    counts[verdict] = counts.get(verdict, 0) + 1
                    if not fails:
                        continue
                    where = " ".join(f"{k}={v}" for k, v in extra_env.items())
                    print(f"FAIL {os.path.basename(table)}:{case['line']}: {case['name']}"
                          + (f" [{where}]" if where else ""))
                    print(f"  $ {case['cmd']}")
                    for msg in fails:
                        print("  " + msg.replace("\n", "\n  "))
        checked = counts["passed"] + counts["failed"]
        print(f"{counts['passed']}/{checked} printed cases round-trip")
        for what, n in counts.items():
            if what not in ("passed", "failed") and n:
                print(f"  not checked, {what}: {n}")
        sys.exit(1 if counts["failed"] else 0)
    finally:
        shutil.rmtree(shimdir, ignore_errors=True)


if __name__ == "__main__":
    main()
