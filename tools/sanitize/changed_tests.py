#!/usr/bin/env python3
"""Which tests see the files changed since a commit.

    tools/sanitize/changed_tests.py COMMIT [--explain] [--deep]

Prints three lines: the test programs to build (test_<folder> ...), the
folders whose tests run (their ctest labels), and a ctest regular expression
of the test suites to run. Prints nothing when no source changed.

A change counts as committed since COMMIT, in the working tree or not yet
tracked. The selection:
- a changed test file runs its own suites; a changed header of tests/ or of
  tests/support runs the suites of the test files that include it;
- a changed file of a source folder runs every test of that folder, and the
  suites of the tests of any other folder that include the header of a
  changed unit (x/Name.h for x/Name.cpp or x/Name.h), directly or through
  other headers: the folders above that use the changed code. With --deep
  also those that reach it only through the source files of the headers
  they include (x/Name.cpp for an included x/Name.h), which for a unit low
  in the stack is most of the suite;
- a changed fixture writer of tools/ runs the tool tests and the suites that
  include it.
Build files, scripts and documents select nothing.
"""

import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SUITE = re.compile(r"^\s*(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\(\s*(\w+)\s*,", re.M)
SOURCE_SUFFIXES = (".cpp", ".cc", ".h")


def modules():
    text = open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8").read()
    m = re.search(r"set\(TROVIKA_MODULES([^)]*)\)", text)
    return m.group(1).split() if m else []


def changed_files(commit):
    def git(*args):
        out = subprocess.run(["git", "-C", ROOT, *args], check=True, capture_output=True,
                             text=True).stdout
        return [line for line in out.splitlines() if line]
    files = set(git("diff", "--name-only", commit))
    files.update(git("ls-files", "--others", "--exclude-standard"))
    return sorted(f for f in files if f.endswith(SOURCE_SUFFIXES))


def resolve(include, including):
    """The repository path of an #include "..." seen in `including`."""
    for base in (ROOT, os.path.join(ROOT, "tests"), os.path.dirname(os.path.join(ROOT, including))):
        path = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(path):
            return os.path.relpath(path, ROOT)
    return None


_includes = {}


def includes_of(path):
    if path not in _includes:
        try:
            text = open(os.path.join(ROOT, path), encoding="utf-8", errors="replace").read()
        except OSError:
            text = ""
        found = (resolve(i, path) for i in INCLUDE.findall(text))
        _includes[path] = {f for f in found if f is not None}
    return _includes[path]


def closure(path):
    seen, todo = set(), [path]
    while todo:
        for inc in includes_of(todo.pop()):
            if inc not in seen:
                seen.add(inc)
                todo.append(inc)
    return seen


_units = {}


def units(path):
    """What a test program built from `path` compiles in: every header it
    includes, directly or not, and the same for the source file of each such
    header (x/Name.cpp for x/Name.h), as far as that goes."""
    if path in _units:
        return _units[path]
    seen, todo = {path}, [path]
    while todo:
        for f in closure(todo.pop()) | set():
            if f in seen:
                continue
            seen.add(f)
            todo.append(f)
            source = os.path.splitext(f)[0] + ".cpp"
            if f.endswith(".h") and os.path.isfile(os.path.join(ROOT, source)) and source not in seen:
                seen.add(source)
                todo.append(source)
    _units[path] = seen
    return seen


def test_files():
    out = []
    tests = os.path.join(ROOT, "tests")
    for folder in sorted(os.listdir(tests)):
        if folder == "support" or not os.path.isdir(os.path.join(tests, folder)):
            continue
        for dirpath, _, names in os.walk(os.path.join(tests, folder)):
            for name in names:
                if name.endswith(".cpp"):
                    out.append((folder, os.path.relpath(os.path.join(dirpath, name), ROOT)))
    return sorted(out)


def suites(path):
    text = open(os.path.join(ROOT, path), encoding="utf-8", errors="replace").read()
    return set(SUITE.findall(text))


def refuse(why):
    """Exit status 2, the reason and the usage on standard error."""
    print(f"changed_tests.py: {why}", file=sys.stderr)
    print("usage: " + __doc__.strip().splitlines()[2].strip(), file=sys.stderr)
    return 2


def main(argv):
    if len(argv) < 2:
        return refuse("COMMIT is needed")
    if argv[1].startswith("-"):
        return refuse(f"unknown option {argv[1]}")
    for extra in argv[2:]:
        if extra not in ("--explain", "--deep"):
            return refuse(f"unknown option {extra}")
    known = subprocess.run(["git", "-C", ROOT, "rev-parse", "--verify", "--quiet",
                            argv[1] + "^{commit}"], capture_output=True, check=False)
    if known.returncode != 0:
        return refuse(f"'{argv[1]}': not a commit of this repository")
    explain = "--explain" in argv[2:]
    deep = "--deep" in argv[2:]
    mods = set(modules())
    changed = changed_files(argv[1])
    whole = set()     # test folders that run whole
    headers = set()   # headers whose includers' suites run
    for f in changed:
        parts = f.split("/")
        if parts[0] == "tests" and len(parts) > 2:
            # A test file reaches itself; a header its includers.
            headers.add(f)
        elif parts[0] == "tools" and len(parts) == 2:
            whole.add("tools")
            headers.add(f if f.endswith(".h") else f[:-len(os.path.splitext(f)[1])] + ".h")
        elif parts[0] in mods and len(parts) > 1 and parts[0] != "tools":
            whole.add(parts[0])
            header = os.path.splitext(f)[0] + ".h"
            headers.add(header)
    headers = {h for h in headers if os.path.isfile(os.path.join(ROOT, h))}

    picked = {}  # folder -> suites
    for folder, path in test_files():
        if folder in whole:
            picked.setdefault(folder, set()).update(suites(path))
            continue
        reach = units(path) if deep else closure(path) | {path}
        hit = sorted(reach & headers)
        if hit:
            picked.setdefault(folder, set()).update(suites(path))
            if explain:
                print(f"# {path}: {', '.join(hit)}", file=sys.stderr)
    picked = {k: v for k, v in picked.items() if v}
    if not picked:
        return 0
    folders = sorted(picked)
    names = sorted(set().union(*picked.values()))
    print(" ".join("test_" + f for f in folders))
    print("^(" + "|".join(re.escape(f) for f in folders) + ")$")
    print(r"^([^.]*/)?(" + "|".join(names) + r")(/[^.]*)?\.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
