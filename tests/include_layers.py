#!/usr/bin/env python3
"""The include graph follows the layers.

Every `#include "..."` in src/ is read. A file belongs to a layer (by its
folder, see LAYERS); it may include headers of its own layer and of the
layers its layer stands on (USES, transitively), and of another folder
only that folder's door (DOORS). Anything else fails, naming file and
line. ARCHITECTURE.md draws the same layers.

  tests/include_layers.py [--report] [SRCDIR]

--report lists every violation and exits 0.
"""
import os
import re
import sys

# Layer of a path under src/: the first matching prefix wins.
LAYERS = [
    ("awk.h", "model"),
    ("instr.h", "model"),
    # the extension interface, a C header of its own: the records the
    # input registries, the loop's extension calls and the libraries share
    ("ext/veskapi.h", "model"),
    ("values/", "values"),
    ("regex/re.cpp", "glue"),
    ("regex/re.h", "glue"),
    ("regex/", "matcher"),
    ("io/", "io"),
    ("frontend/", "frontend"),
    ("awkgram.hpp", "frontend"),	# made from frontend/awkgram.y
    ("interp/", "interp"),
    ("ext/", "ext"),
    ("profile/", "profile"),
    ("debug/", "debug"),
    ("startup/", "startup"),
    ("vesk_main.cpp", "startup"),
]

# What each layer stands on, directly. The matcher library stands on
# nothing; the values use its wide-character helpers.
USES = {
    "model": [],
    "matcher": [],
    "values": ["model", "matcher"],
    "glue": ["values"],
    "io": ["glue"],
    "frontend": ["io"],
    "interp": ["io"],
    "ext": ["frontend", "interp"],
    "profile": ["frontend", "interp"],
    "debug": ["profile", "ext"],
    "startup": ["debug"],
}

# The headers other folders may include; a folder's other headers are its own.
DOORS = {
    "model": {"awk.h", "instr.h", "ext/veskapi.h"},
    "values": {"values/values.h", "values/array.h"},
    "matcher": {"regex/regex.h", "regex/dfa.h"},
    "glue": {"regex/re.h"},
    "io": {"io/io.h"},
    "frontend": {"frontend/frontend.h", "awkgram.hpp"},
    "interp": {"interp/interp.h"},
    "ext": {"ext/ext.h"},
    "profile": {"profile/profile.h"},
    "debug": {"debug/debug.h"},
    "startup": set(),
}

# Includes allowed against the rule, each with its reason: (file, header).
EXCEPTIONS = {
    ("frontend/awkgram.y", "interp/interp.h"):
        "bare_exit_value, the value a bare exit pushes, is the loop's (interp/eval.cpp); to move to values/ once the loop's split has landed",
    ("interp/interpret.cpp", "ext/ext.h"):
        "the loop's extension calls convert their result and close the extensions at the end (awk_value_to_node, close_extensions); to go through hooks once the loop's split has landed",
    ("regex/re.cpp", "interp/interp.h"):
        "a dynamic regexp is recompiled when its value compares unequal to the last (cmp_nodes, interp/compare.cpp); comparison is to move to values/",
}


def layer_of(rel):
    for prefix, layer in LAYERS:
        if rel == prefix or (prefix.endswith("/") and rel.startswith(prefix)):
            return layer
    return None


def below(layer):
    seen = set()
    todo = list(USES[layer])
    while todo:
        l = todo.pop()
        if l not in seen:
            seen.add(l)
            todo.extend(USES[l])
    return seen


def folder(rel):
    return rel.split("/")[0] if "/" in rel else ""


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main(argv):
    report = "--report" in argv
    args = [a for a in argv if a != "--report"]
    src = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    problems = []
    used = set()
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".y", ".hpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            mine = layer_of(rel)
            if mine is None:
                problems.append(f"src/{rel}: in no layer (tests/include_layers.py LAYERS)")
                continue
            ok = below(mine)
            with open(path, encoding="utf-8", errors="replace") as f:
                for num, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    inc = m.group(1)
                    theirs = layer_of(inc)
                    if theirs is None:
                        problem = f"includes \"{inc}\", in no layer"
                    elif theirs == mine:
                        if folder(inc) == folder(rel) or inc in DOORS[theirs]:
                            continue
                        problem = f"includes \"{inc}\", not a door of {folder(inc)}/"
                    elif theirs not in ok:
                        problem = f"{mine} includes \"{inc}\" of {theirs}, not below it"
                    elif inc not in DOORS[theirs]:
                        problem = f"includes \"{inc}\", not the door of {theirs}"
                    else:
                        continue
                    if (rel, inc) in EXCEPTIONS:
                        used.add((rel, inc))
                    else:
                        problems.append(f"src/{rel}:{num}: {problem}")
    for rel, inc in sorted(set(EXCEPTIONS) - used):
        problems.append(f"src/{rel}: the exception for \"{inc}\" is no longer needed")
    for p in problems:
        print(p)
    if problems and not report:
        print(f"{len(problems)} include(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
