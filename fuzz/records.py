#!/usr/bin/env python3
"""Differential runs of generated record and field programs.

  records.py run    --asan VESK [--release VESK] [--time S | --seeds A-B] [--jobs N] [--out DIR]
  records.py replay --vesk VESK [--seeds A-B] [--cases DIR] [--jobs N]
  records.py show   SEED|CASE.json [--dir DIR]
  records.py reduce SEED|CASE.json --asan VESK [--release VESK] [--out FILE]

Each seed makes a program, its input files and environment
(records_gen.py). The program runs under several configurations: the
sanitizer build as it is (the reference), with VESK_NO_FUSE=1, and
either with VESK_NO_DFA=1 or (with --release: the release build as it is, with
VESK_NO_FUSE=1 and with VESK_NO_DFA=1).
A finding is a sanitizer report or internal error, a death by a signal,
or any difference from the reference in standard output, standard error,
exit status or the files the program wrote. A run past the time limit or
out of memory is counted, not reported.

"run" goes on for S seconds from a random start (or over the seeds given)
and keeps each finding in DIR/findings/KIND-SEED/ (case.json, prog.awk,
the inputs, repro.sh, what differed). "replay" runs a fixed list of
seeds and the kept regression cases (fuzz/records/*.json) with one build
and fails on any finding: the suite's check. "show" writes a seed's case
out as files; "reduce" cuts a case down while it keeps failing the same way.
"""
import argparse, base64, json, os, random, re, shutil, signal, subprocess, sys, tempfile, time
from concurrent.futures import ProcessPoolExecutor, as_completed

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import records_gen  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPORT_MARKS = ["ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                "fatal: internal error", "fatal error: internal error"]
RESOURCE_MARKS = ["hard rss limit exhausted", "can't allocate", "out of memory",
                  "allocation-size-too-big", "requested allocation size"]
ASAN_ENV = {"ASAN_OPTIONS": "detect_leaks=0:hard_rss_limit_mb=1500:allocator_may_return_null=1:"
                            "max_allocation_size_mb=1024:exitcode=99",
            "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1:exitcode=99"}
RELEASE_AS = 3 * 1024 ** 3
OUTPUT_LIMIT = 32 * 1024 ** 2


# ---- cases on disk --------------------------------------------------------
def put_bytes(data):
    """Text stays readable in a kept case; other bytes go as base64."""
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return {"base64": base64.b64encode(data).decode()}


def get_bytes(v):
    return v.encode("utf-8") if isinstance(v, str) else base64.b64decode(v["base64"])


def to_json(case):
    c = dict(case)
    c["files"] = {k: put_bytes(v) for k, v in case["files"].items()}
    c["stdin"] = put_bytes(case["stdin"])
    return json.dumps(c, indent=1, sort_keys=True, ensure_ascii=False)


def from_json(text):
    c = json.loads(text)
    c["files"] = {k: get_bytes(v) for k, v in c["files"].items()}
    c["stdin"] = get_bytes(c["stdin"])
    c["rules"] = [tuple(r) for r in c["rules"]]
    return c


def load(spec):
    if os.path.exists(spec):
        with open(spec) as f:
            return from_json(f.read())
    return records_gen.generate(int(spec))


def write_case(case, d):
    os.makedirs(d, exist_ok=True)
    for name, data in case["files"].items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
    with open(os.path.join(d, "prog.awk"), "w") as f:
        f.write(records_gen.program_text(case))
    with open(os.path.join(d, "stdin"), "wb") as f:
        f.write(case["stdin"])


def command_words(case):
    return case["opts"] + ["-f", "prog.awk"] + case["operands"]


def repro_line(case, vesk="vesk", extra=""):
    import shlex
    env = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in sorted(case["env"].items()))
    return "%s %s%s %s < stdin" % (env, extra, vesk, " ".join(shlex.quote(w) for w in command_words(case)))


# ---- one run --------------------------------------------------------------
def limit_sanitized():
    import resource
    resource.setrlimit(resource.RLIMIT_FSIZE, (OUTPUT_LIMIT, OUTPUT_LIMIT))
    os.setsid()


def limit_release():
    import resource
    resource.setrlimit(resource.RLIMIT_AS, (RELEASE_AS, RELEASE_AS))
    limit_sanitized()


def run_one(case, vesk, extra_env, sanitized, timeout):
    """Runs the case once in a fresh directory; returns its observed result."""
    d = tempfile.mkdtemp(prefix="vesk-rec-")
    outs = tempfile.mkdtemp(prefix="vesk-out-")
    try:
        write_case(case, d)
        inputs = set(os.listdir(d))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": d, "TZ": "UTC"}
        env.update(case["env"])
        env.update(extra_env)
        if sanitized:
            env.update(ASAN_ENV)
        # output goes to files, so a run that writes without end stops at their size limit
        with open(os.path.join(d, "stdin"), "rb") as fin, open(os.path.join(outs, "1"), "wb") as f1, \
                open(os.path.join(outs, "2"), "wb") as f2:
            p = subprocess.Popen(["vesk"] + command_words(case), executable=vesk, cwd=d, env=env,
                                 stdin=fin, stdout=f1, stderr=f2,
                                 preexec_fn=(limit_sanitized if sanitized else limit_release))
            try:
                p.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
                return {"timeout": True}
            # a fatal error leaves without waiting for the commands of output pipes: their
            # files are complete only once the process group is gone
            end = time.time() + 5
            while time.time() < end:
                try:
                    os.killpg(p.pid, 0)
                except ProcessLookupError:
                    break
                time.sleep(0.005)
            else:
                os.killpg(p.pid, signal.SIGKILL)
        with open(os.path.join(outs, "1"), "rb") as f:
            out = f.read()
        with open(os.path.join(outs, "2"), "rb") as f:
            err = f.read()
        written = {}
        for name in sorted(set(os.listdir(d)) - inputs):
            path = os.path.join(d, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    written[name] = f.read()
        return {"timeout": False, "stdout": out, "stderr": err, "status": p.returncode, "files": written}
    finally:
        shutil.rmtree(d, ignore_errors=True)
        shutil.rmtree(outs, ignore_errors=True)


def configs(asan, release):
    """(name, binary, environment, sanitized, seconds); the first is the reference."""
    asan = asan and os.path.abspath(asan)
    release = release and os.path.abspath(release)
    if asan:
        out = [("asan", asan, {}, True, 30), ("asan-nofuse", asan, {"VESK_NO_FUSE": "1"}, True, 30)]
        if release:
            out += [("release", release, {}, False, 10),
                    ("release-nofuse", release, {"VESK_NO_FUSE": "1"}, False, 10),
                    ("release-nodfa", release, {"VESK_NO_DFA": "1"}, False, 10)]
        else:
            out.append(("asan-nodfa", asan, {"VESK_NO_DFA": "1"}, True, 30))
        return out
    return [("vesk", release, {}, False, 15), ("vesk-nofuse", release, {"VESK_NO_FUSE": "1"}, False, 15),
            ("vesk-nodfa", release, {"VESK_NO_DFA": "1"}, False, 15)]


GENERIC = {"free_text", "r_unref", "unref", "release_value", "emalloc", "erealloc", "efree", "text_block"}


def own_frame(err):
    """The first frame of a report in the interpreter's sources, past the allocator's helpers."""
    for m in re.finditer(r"#\d+ 0x[0-9a-f]+ in ([\w:~<>]+)[^\n]*", err):
        name = m.group(1).replace("vesk::", "")
        if "/src/" in m.group(0) and "libsanitizer" not in m.group(0) and name not in GENERIC:
            return name
    return "?"


def report_kind(res):
    err = res["stderr"].decode("utf-8", "replace")
    if any(m in err for m in RESOURCE_MARKS) or res["status"] == -signal.SIGXFSZ:
        return "resource", None
    for m in REPORT_MARKS:
        if m in err:
            # the kind of report and the first frame of our own code
            what = re.search(r"(ERROR: \w+Sanitizer: [\w-]+|runtime error: [^\n]{0,60}|internal error[^\n]*)",
                             err)
            sig = "%s in %s" % (what.group(1) if what else m, own_frame(err))
            freed = err.find("freed by thread")
            if freed >= 0:
                sig += ", freed by %s" % own_frame(err[freed:])
            return "sanitizer", sig
    if res["status"] < 0 or res["status"] in (134, 139):
        return "signal", "signal %d" % (-res["status"] if res["status"] < 0 else res["status"] - 128)
    return None, None


def check(case, cfgs):
    """Runs every configuration. Returns (verdict, signature, details):
    verdict is "ok", "timeout", "resource" or a finding's kind."""
    results = []
    for name, vesk, env, san, secs in cfgs:
        res = run_one(case, vesk, env, san, secs)
        if res["timeout"]:
            return "timeout", name, {}
        kind, sig = report_kind(res)
        if kind == "resource":
            return "resource", name, {}
        if kind:
            return kind, "%s: %s" % (name, sig), {name: res}
        results.append((name, res))
    ref_name, ref = results[0]
    differs = []
    for name, res in results[1:]:
        parts = [k for k in ("stdout", "stderr", "status", "files") if res[k] != ref[k]]
        if parts:
            differs.append("%s (%s)" % (name, ",".join(parts)))
    if differs:
        return "differ", "differs from %s: %s" % (ref_name, "; ".join(differs)), dict(results)
    return "ok", None, {}


# ---- findings -------------------------------------------------------------
def keep_finding(out, seed, case, verdict, sig, details, cfgs):
    d = os.path.join(out, "findings", "%s-%s" % (verdict, seed))
    write_case(case, d)
    with open(os.path.join(d, "case.json"), "w") as f:
        f.write(to_json(case))
    with open(os.path.join(d, "repro.sh"), "w") as f:
        f.write("#!/bin/sh\n# %s\ncd \"$(dirname \"$0\")\"\n" % sig)
        for name, vesk, env, san, secs in cfgs:
            extra = "".join("%s=%s " % kv for kv in env.items())
            f.write("%s  # %s\n" % (repro_line(case, vesk, extra), name))
    for name, res in details.items():
        for part in ("stdout", "stderr"):
            with open(os.path.join(d, "%s.%s" % (name, part)), "wb") as f:
                f.write(res[part])
        with open(os.path.join(d, "%s.status" % name), "w") as f:
            f.write("%d\n" % res["status"])
    return d


def work(seed, cfgs):
    case = records_gen.generate(seed)
    verdict, sig, details = check(case, cfgs)
    return seed, case, verdict, sig, details


def parse_seeds(spec):
    seeds = []
    for part in spec.split(","):
        a, _, b = part.partition("-")
        seeds += list(range(int(a), int(b) + 1)) if b else [int(a)]
    return seeds


def cmd_run(args):
    cfgs = configs(args.asan, args.release)
    out = args.out
    os.makedirs(os.path.join(out, "findings"), exist_ok=True)
    counts = {"ok": 0, "timeout": 0, "resource": 0, "known": 0}
    found, sigs = [], {}
    start = time.time()
    if args.seeds:
        seeds = iter(parse_seeds(args.seeds))
    else:
        base = args.start if args.start is not None else random.SystemRandom().randrange(10 ** 6, 10 ** 9)
        print("seeds from %d" % base, flush=True)
        seeds = iter(range(base, base + 10 ** 9))
    with ProcessPoolExecutor(args.jobs) as pool:
        pending = set()
        def fill():
            while len(pending) < args.jobs * 2:
                if not args.seeds and time.time() - start > args.time:
                    return
                s = next(seeds, None)
                if s is None:
                    return
                pending.add(pool.submit(work, s, cfgs))
        fill()
        while pending:
            done = next(as_completed(pending))
            pending.discard(done)
            seed, case, verdict, sig, details = done.result()
            if verdict not in counts and args.known and re.search(args.known, sig):
                verdict = "known"
            if verdict in counts:
                counts[verdict] += 1
                if verdict == "timeout" and args.verbose:
                    print("timeout: seed %d (%s)" % (seed, sig), flush=True)
            else:
                d = keep_finding(out, seed, case, verdict, sig, details, cfgs)
                new = sig not in sigs
                sigs.setdefault(sig, []).append(seed)
                found.append(seed)
                print("%s seed %d: %s%s -> %s" % (verdict, seed, sig, "" if new else " (again)", d), flush=True)
            fill()
    total = sum(counts.values()) + len(found)
    print("%d programs in %.0f s: %d findings (%d distinct), %d timeouts, %d out of memory%s" %
          (total, time.time() - start, len(found), len(sigs), counts["timeout"], counts["resource"],
           ", %d known" % counts["known"] if args.known else ""))
    for sig, ss in sorted(sigs.items()):
        print("  %s: seeds %s" % (sig, " ".join(map(str, ss[:8]))))
    return 1 if found else 0


def cmd_replay(args):
    cfgs = configs(None, args.vesk) if not args.asan else configs(args.vesk, None)
    # the suite may run on a loaded machine: a case that ends in time elsewhere still ends here
    cfgs = [(n, v, e, san, secs * 4) for n, v, e, san, secs in cfgs]
    jobs = []
    for s in parse_seeds(args.seeds):
        jobs.append(("seed %d" % s, records_gen.generate(s)))
    if os.path.isdir(args.cases):
        for name in sorted(os.listdir(args.cases)):
            if name.endswith(".json"):
                with open(os.path.join(args.cases, name)) as f:
                    jobs.append((name, from_json(f.read())))
    bad = 0
    counts = {}
    with ProcessPoolExecutor(args.jobs) as pool:
        futs = {pool.submit(check, case, cfgs): (label, case) for label, case in jobs}
        for fut in as_completed(futs):
            label, case = futs[fut]
            verdict, sig, details = fut.result()
            counts[verdict] = counts.get(verdict, 0) + 1
            if verdict not in ("ok", "resource"):
                bad += 1
                print("%s: %s: %s" % (label, verdict, sig))
                print("  " + repro_line(case, cfgs[0][1]))
                for name, res in details.items():
                    err = res["stderr"].decode("utf-8", "replace").splitlines()
                    print("  %s: status %d; standard error:" % (name, res["status"]))
                    print("".join("    %s\n" % line for line in err[:12]), end="")
    print("%d cases: %s" % (len(jobs), ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
    return 1 if bad else 0


def cmd_show(args):
    case = load(args.case)
    d = args.dir or tempfile.mkdtemp(prefix="vesk-case-")
    write_case(case, d)
    with open(os.path.join(d, "case.json"), "w") as f:
        f.write(to_json(case))
    print(records_gen.program_text(case), end="")
    print("# in %s:\n%s" % (d, repro_line(case)))


def cmd_reduce(args):
    cfgs = configs(args.asan, args.release)
    case = load(args.case)
    verdict, sig, _ = check(case, cfgs)
    if verdict in ("ok", "timeout", "resource"):
        print("the case does not fail (%s)" % verdict)
        return 1
    # a difference is kept while the same configurations differ; a report while its frame stays
    print("reducing: %s %s" % (verdict, sig), flush=True)
    names = [n for n, *_ in cfgs]
    if verdict == "differ":
        keep = [names[0]] + [n for n in names[1:] if re.search(r"\b%s \(" % re.escape(n), sig)]
    else:
        keep = [sig.split(":")[0]]
    cfgs = [c for c in cfgs if c[0] in keep]
    verdict, sig, _ = check(case, cfgs)

    def same(c):
        v, s, _ = check(c, cfgs)
        return v == verdict and s == sig

    def attempts(c):
        rules = c["rules"]
        for i in range(len(rules)):
            yield dict(c, rules=rules[:i] + rules[i + 1:])
        for i, (head, body) in enumerate(rules):
            for j in range(len(body)):
                yield dict(c, rules=rules[:i] + [(head, body[:j] + body[j + 1:])] + rules[i + 1:])
            if head not in ("BEGIN", "END", "BEGINFILE", "ENDFILE", "") and not head.startswith("function"):
                yield dict(c, rules=rules[:i] + [("", body)] + rules[i + 1:])
        for k in list(c["operands"]):
            ops = list(c["operands"])
            ops.remove(k)
            yield dict(c, operands=ops)
        for k in list(c["env"]):
            env = dict(c["env"])
            del env[k]
            yield dict(c, env=env)
        for name, data in sorted(c["files"].items()) + [("<stdin>", c["stdin"])]:
            def put(new):
                if name == "<stdin>":
                    return dict(c, stdin=new)
                files = dict(c["files"])
                files[name] = new
                return dict(c, files=files)
            lines = data.split(b"\n")
            for j in range(len(lines)):
                yield put(b"\n".join(lines[:j] + lines[j + 1:]))
            for j, line in enumerate(lines):
                if len(line) > 8:
                    yield put(b"\n".join(lines[:j] + [line[:len(line) // 2]] + lines[j + 1:]))
            if name != "<stdin>" and name not in c["operands"] and "\"%s\"" % name not in \
                    records_gen.program_text(c) and "cat %s" % name not in records_gen.program_text(c):
                files = dict(c["files"])
                del files[name]
                yield dict(c, files=files)

    progress = True
    while progress:
        progress = False
        now = to_json(case)
        for cand in attempts(case):
            if to_json(cand) != now and same(cand):
                case = cand
                progress = True
                if args.out:
                    with open(args.out, "w") as f:
                        f.write(to_json(case))
                print("  %d bytes of program, %d of input" % (
                    len(records_gen.program_text(case)),
                    sum(map(len, case["files"].values())) + len(case["stdin"])), flush=True)
                break
    text = to_json(case)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    print(records_gen.program_text(case), end="")
    for name, data in sorted(case["files"].items()):
        print("# %s: %r" % (name, data[:300]))
    print("# stdin: %r" % case["stdin"][:300])
    print(repro_line(case))
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="cmd", required=True)
    p = sub.add_parser("run")
    p.add_argument("--asan", required=True)
    p.add_argument("--release")
    p.add_argument("--time", type=float, default=60)
    p.add_argument("--seeds")
    p.add_argument("--start", type=int)
    p.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    p.add_argument("--out", default="build-fuzz/records")
    p.add_argument("--verbose", action="store_true")
    p.add_argument("--known", help="findings whose summary matches this are counted, not kept")
    p = sub.add_parser("replay")
    p.add_argument("--vesk", required=True)
    p.add_argument("--asan", action="store_true", help="the build has the sanitizers")
    p.add_argument("--seeds", default="1-100")
    p.add_argument("--cases", default=os.path.join(HERE, "records"))
    p.add_argument("--jobs", type=int, default=4)
    p = sub.add_parser("show")
    p.add_argument("case")
    p.add_argument("--dir")
    p = sub.add_parser("reduce")
    p.add_argument("case")
    p.add_argument("--asan", required=True)
    p.add_argument("--release")
    p.add_argument("--out")
    args = ap.parse_args()
    return {"run": cmd_run, "replay": cmd_replay, "show": cmd_show, "reduce": cmd_reduce}[args.cmd](args)


if __name__ == "__main__":
    sys.exit(main())
