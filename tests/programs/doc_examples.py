#!/usr/bin/env python3
"""Runs every ```zorv block of a Markdown guide as a program: each block is
written to WORK/example_N.zrv and checked by run_program.py (beside this script)
against its own `// expect:` lines.

  doc_examples.py COMPILER VM GUIDE.md WORK
"""
import os
import re
import subprocess
import sys

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_program.py")


def blocks(text):
    return re.findall(r"^```zorv\n(.*?)^```$", text, flags=re.S | re.M)


def main():
    compiler, vm, guide, work = sys.argv[1:5]
    with open(guide, encoding="utf-8") as handle:
        examples = blocks(handle.read())
    if not examples:
        print("FAIL: no zorv examples in " + guide)
        sys.exit(1)
    os.makedirs(work, exist_ok=True)
    failed = 0
    for number, source in enumerate(examples, 1):
        if "// expect" not in source:
            print("FAIL: example %d has no expect lines" % number)
            failed += 1
            continue
        path = os.path.join(work, "example_%d.zrv" % number)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(source)
        run = subprocess.run([sys.executable, RUNNER, compiler, vm, path, os.path.join(work, "run_%d" % number)],
                             capture_output=True, text=True, errors="replace")
        if run.returncode != 0:
            failed += 1
            print("---- example %d (%s) ----" % (number, path))
            print(run.stdout + run.stderr)
    print("%d of %d examples ok" % (len(examples) - failed, len(examples)))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
