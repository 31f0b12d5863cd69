#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets from the case tables.

  make_seeds.py --out DIR TABLE_OR_DIR...

DIR/program gets each case's program text (the quoted program of its vesk
command line, or the file it names with -f) with the case's standard input;
DIR/regex gets the regular-expression constants of those programs, each
with the string constants of its program as subjects; DIR/printf gets the
printf and sprintf formats with a few arguments. The inputs follow the
formats described at the top of each target's source.
"""
import argparse, hashlib, os, re, shlex, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import run_cases  # noqa: E402

REGEX = re.compile(r'(?:^|[~(,!&|{;]\s*|\s)/((?:[^/\\\n]|\\.)+)/')
STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
FORMAT = re.compile(r'\b(?:s?printf)\s*\(?\s*"((?:[^"\\\n]|\\.)*)"')
ARGS = [b"n42", b"n-3.75", b"sabc", b"n1e300", b"s", b"n0", b"sx y z", b"n255"]


def unescape(s):
    out = s.replace('\\n', '\n').replace('\\t', '\t').replace('\\"', '"').replace('\\/', '/')
    return out.replace('\\\\', '\\').encode('utf-8', 'surrogateescape')


def programs(case):
    """The program texts of a case's command line."""
    try:
        words = shlex.split(case["cmd"])
    except ValueError:
        return []
    files = dict(case["files"])
    found = []
    for i, w in enumerate(words):
        if os.path.basename(w) != "vesk":
            continue
        j = i + 1
        while j < len(words):
            a = words[j]
            if a in ("-f", "--file") and j + 1 < len(words):
                if words[j + 1] in files:
                    found.append(files[words[j + 1]])
                j += 2
                continue
            if a in ("-v", "-F", "--assign", "--field-separator") and j + 1 < len(words):
                j += 2
                continue
            if a in ("-e", "--source") and j + 1 < len(words):
                found.append(words[j + 1])
                j += 2
                continue
            if a == "--":
                j += 1
                continue
            if a.startswith("-"):
                j += 1
                continue
            if not any(w2 in ("-f", "--file", "-e", "--source") for w2 in words[i + 1:j]):
                found.append(a)
            break
    return found


def write(dirname, data, seen):
    key = hashlib.sha1(data).hexdigest()
    if key in seen:
        return
    seen.add(key)
    with open(os.path.join(dirname, key), "wb") as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("tables", nargs="+")
    a = ap.parse_args()
    paths = []
    for t in a.tables:
        if os.path.isdir(t):
            paths += sorted(os.path.join(t, n) for n in os.listdir(t) if n.endswith(".t"))
        else:
            paths.append(t)
    dirs = {k: os.path.join(a.out, k) for k in ("program", "regex", "printf")}
    for d in dirs.values():
        os.makedirs(d, exist_ok=True)
    seen = set()
    counts = dict.fromkeys(dirs, 0)
    for path in paths:
        for case in run_cases.parse(path):
            stdin = (case["stdin"] or "").encode("utf-8", "surrogateescape")
            for n, prog in enumerate(programs(case)):
                text = prog.encode("utf-8", "surrogateescape")
                if b"\0" in text:
                    continue
                before = len(seen)
                write(dirs["program"], bytes([n % 16]) + text + (b"\0" + stdin if stdin else b""), seen)
                subjects = [unescape(s) for s in STRING.findall(prog)][:4] or [b"abc"]
                for k, r in enumerate(REGEX.findall(prog)):
                    pat = r.replace("\\/", "/").encode("utf-8", "surrogateescape")
                    for s in subjects:
                        write(dirs["regex"], bytes([k % 4]) + pat + b"\0" + s, seen)
                for k, f in enumerate(FORMAT.findall(prog)):
                    write(dirs["printf"], bytes([k % 16]) + unescape(f) + b"\0" + b"\0".join(ARGS[:1 + k % 4]), seen)
                if len(seen) > before:
                    counts["program"] += 1
    for k, d in dirs.items():
        print(f"{len(os.listdir(d))} {k} seeds in {d}")


if __name__ == "__main__":
    main()
