#!/usr/bin/env python3
"""Runs tables of end-to-end cases against the vesk binary.

A table is a text file of cases. Each case starts with a line "=== name"
and holds these sections, each opened by a line "--- kind [options]":

  $ <shell command>        the command line (one line, right after ===);
                           vesk, kinlist and acctlist are found on PATH
  --- stdin                text fed to standard input
  --- file NAME            a file created in the case's directory
  --- env NAME=VALUE ...   extra environment (default LC_ALL=C TZ=UTC)
  --- stdout [noeol|re]    expected standard output (default: empty)
  --- stderr [noeol|re]    expected standard error (default: empty)
  --- status N             expected exit status (default: 0)
  --- each-env ENV ...     run the case once in each environment: ENV is
                           NAME=VALUE[,NAME=VALUE...], or "-" for none extra
  --- skip REASON          the case is not run
  --- varies REASON        its output differs from run to run (the time):
                           --compare checks each run against the
                           expectations only

Section bodies end at the next "---" or "===" line; a body line may start
with "\\" to protect a leading "---", "===", "@@" or "\\". "noeol" drops the
final newline of the body; "re" matches the output against the body as a
regular expression (Python syntax, whole text). Lines starting with "#"
outside sections are comments. Each case runs in a fresh temporary directory.
VESK_TEST_EXTDIR, the directory of the test extension libraries, is
passed through to the cases.

--env NAME=VALUE (repeatable) adds to the environment of every case.
--compare also runs every case without the --env settings and fails a
case whose standard output, standard error or status differ between the
two runs by one byte (both run in a directory of the same name): with
--env VESK_NO_FUSE=1 it checks every fast path against the general one.

Shared text: a block "=== @text NAME" (its body runs to the next "===" line,
less trailing blank lines; "#" lines in it are text) names a text once; a body line "@@ NAME" stands for its lines, in any
section of a later case. A "--- each-env" line before the first case sets
the environments of every case of the table that has none of its own.
"""
import argparse, os, re, shutil, subprocess, sys, tempfile


def parse(path):
    cases, case, section = [], None, None
    texts, text, table_envs = {}, None, None
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for lineno, line in enumerate(lines, 1):
        if line.startswith("=== @text "):
            case, section = None, None
            text = texts.setdefault(line[len("=== @text "):].strip(), [])
            continue
        if text is not None and not line.startswith("=== "):
            text.append(line[1:] if line.startswith("\\") else line)
            continue
        if line.startswith("=== "):
            text = None
            case = {"name": line[4:].strip(), "line": lineno, "cmd": None,
                    "files": [], "env": {}, "stdin": None,
                    "stdout": ("", None), "stderr": ("", None),
                    "status": 0, "skip": None, "envs": None, "varies": None}
            cases.append(case)
            section = None
            continue
        if case is None:
            if line.startswith("--- each-env"):
                table_envs = parse_envs(line[len("--- each-env"):])
            continue
        if line.startswith("--- "):
            parts = line[4:].split(None, 1)
            kind, rest = parts[0], (parts[1] if len(parts) > 1 else "")
            if kind == "status":
                case["status"] = int(rest)
                section = None
            elif kind == "skip":
                case["skip"] = rest or "skipped"
                section = None
            elif kind == "varies":
                case["varies"] = rest or "varies"
                section = None
            elif kind == "each-env":
                case["envs"] = parse_envs(rest)
                section = None
            elif kind == "env":
                for item in rest.split():
                    k, _, v = item.partition("=")
                    case["env"][k] = v
                section = None
            else:
                section = {"kind": kind, "arg": rest.strip(), "lines": []}
                case.setdefault("sections", []).append(section)
            continue
        if section is None:
            if line.startswith("$ ") and case["cmd"] is None:
                case["cmd"] = line[2:]
            elif line.strip() == "" or line.startswith("#"):
                pass
            else:
                raise SystemExit(f"{path}:{lineno}: text outside a section")
            continue
        if line.startswith("@@ "):
            name = line[3:].strip()
            if name not in texts:
                raise SystemExit(f"{path}:{lineno}: no text named {name}")
            body = texts[name]
            while body and body[-1] == "":
                body = body[:-1]
            section["lines"].extend(body)
            continue
        if line.startswith("\\"):
            line = line[1:]
        section["lines"].append(line)
    for c in cases:
        for s in c.pop("sections", []):
            body = "\n".join(s["lines"])
            opts = s["arg"].split()
            if s["kind"] in ("stdout", "stderr"):
                mode = "re" if "re" in opts else None
                if "noeol" not in opts and mode is None and s["lines"]:
                    body += "\n"
                c[s["kind"]] = (body, mode)
            elif s["kind"] == "stdin":
                c["stdin"] = body + ("" if "noeol" in opts or not s["lines"] else "\n")
            elif s["kind"] == "file":
                name = opts[0]
                data = body + ("" if "noeol" in opts or not s["lines"] else "\n")
                c["files"].append((name, data))
            else:
                raise SystemExit(f"{path}:{c['line']}: unknown section {s['kind']}")
        if c["cmd"] is None:
            raise SystemExit(f"{path}:{c['line']}: case without a command")
        if c["envs"] is None:
            c["envs"] = table_envs or [{}]
    return cases


def parse_envs(text):
    envs = []
    for item in text.split():
        env = {}
        if item != "-":
            for assignment in item.split(","):
                k, _, v = assignment.partition("=")
                env[k] = v
        envs.append(env)
    return envs or [{}]


def check(what, got, want):
    text, mode = want
    if mode == "re":
        return re.fullmatch(text, got, re.S) is not None
    return got == text


def run(case, extra_env, bindir, timeout, outputs=None, tmp=None):
    """The problems of one case; outputs, when given, receives its stdout,
    stderr and status. tmp: the directory to run in, made anew."""
    if tmp is None:
        tmp = tempfile.mkdtemp(prefix="vesk-case-")
    else:
        os.mkdir(tmp)
    try:
        for name, data in case["files"]:
            p = os.path.join(tmp, name)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write(data)
        env = {k: v for k, v in os.environ.items()
               if (not k.startswith(("LC_", "AWK", "VESK_", "POSIXLY"))
                   and k not in ("LANG", "LANGUAGE", "TIDYMEM"))
               or k == "VESK_TEST_EXTDIR"}  # where the test extensions are built
        env.update({"LC_ALL": "C", "TZ": "UTC", "PATH": bindir + os.pathsep + env.get("PATH", "")})
        env.update(case["env"])
        env.update(extra_env)
        p = subprocess.run(["/bin/sh", "-c", case["cmd"]], cwd=tmp, env=env,
                           input=(case["stdin"] or "").encode("utf-8", "surrogateescape"),
                           capture_output=True, timeout=timeout)
        out = p.stdout.decode("utf-8", "surrogateescape")
        err = p.stderr.decode("utf-8", "surrogateescape")
        if outputs is not None:
            outputs.update(stdout=out, stderr=err, status=p.returncode,
                           raw_stdout=p.stdout, raw_stderr=p.stderr)
        problems = []
        if not check("stdout", out, case["stdout"]):
            problems.append(("stdout", case["stdout"][0], out))
        if not check("stderr", err, case["stderr"]):
            problems.append(("stderr", case["stderr"][0], err))
        if p.returncode != case["status"]:
            problems.append(("status", str(case["status"]), str(p.returncode)))
        return problems
    except subprocess.TimeoutExpired:
        return [("timeout", f"{timeout}s", "still running")]
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bindir", required=True)
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("-k", "--keyword", help="run only cases whose name contains this")
    ap.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                    help="add to the environment of every case")
    ap.add_argument("--compare", action="store_true",
                    help="also run without --env; the two runs must give the same bytes")
    ap.add_argument("tables", nargs="+")
    a = ap.parse_args()
    all_env = dict(e.split("=", 1) for e in a.env)
    failed = total = skipped = 0
    for table in a.tables:
        for case in parse(table):
            if a.keyword and a.keyword not in case["name"]:
                continue
            if case["skip"]:
                skipped += 1
                continue
            for extra_env in case["envs"]:
                total += 1
                bindir = os.path.abspath(a.bindir)
                if a.compare and not case["varies"]:
                    tmp = tempfile.mkdtemp(prefix="vesk-case-")
                    os.rmdir(tmp)
                    plain, other = {}, {}
                    run(case, extra_env, bindir, a.timeout, plain, tmp)
                    problems = run(case, {**extra_env, **all_env}, bindir, a.timeout, other, tmp)
                    for what in ("raw_stdout", "raw_stderr", "status"):
                        if plain.get(what) != other.get(what):
                            problems.append((what.replace("raw_", "") + " differs",
                                             repr(plain.get(what)), repr(other.get(what))))
                else:
                    problems = run(case, {**extra_env, **all_env}, bindir, a.timeout)
                if not problems:
                    continue
                failed += 1
                where = " ".join(f"{k}={v}" for k, v in extra_env.items())
                print(f"FAIL {os.path.basename(table)}:{case['line']}: {case['name']}"
                      + (f" [{where}]" if where else ""))
                print(f"  $ {case['cmd']}")
                for what, want, got in problems:
                    print(f"  {what}: expected {want!r}")
                    print(f"  {' ' * len(what)}  got      {got!r}")
    print(f"{total - failed}/{total} cases passed" + (f", {skipped} skipped" if skipped else ""))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
