#!/usr/bin/env python3
"""Compiles one .zrv program with ZorvCompiler, runs it with ZorvVM and compares
the program's own output with the expectations written inside the source:

  // expect: TEXT                 one line of output, in order
  // expect error: TEXT           the compile fails and its report contains TEXT
  // expect runtime error: TEXT   the run ends with an uncaught error (exit 2)
                                  whose report contains TEXT; the expect lines
                                  must be the first lines of the output

Files a program reads (fixtures) live in data/<program name>/ beside it and are
copied into its work folder, the program's "flash:" folder, before it runs.

With --smoke after the four arguments (the examples), the program only has to
compile and run to its end with exit code 0.

The VM's own lines are removed by rule: everything up to its "VM: Loading
program..." line, the loader's report that follows it, and the closing
"|    ZORV VM execution ended.    |" line.
"""
import os
import re
import shutil
import subprocess
import sys

LOADER_REPORT = (
    "Loading program: ", "Valid ZORV program", "Compilation date: ", "Functions: ",
    "Debug mode enabled", "Compressed bytecode format", "Program SHA-256: ",
    "Checksum verified successfully", "Warning: Checksum does not match",
    "Warning: Program size is 0",
)
END_MARKER = "\n|    ZORV VM execution ended.    |"
TIMEOUT = 120


def expectations(source):
    lines, compile_errors, runtime_errors = [], [], []
    for raw in source.splitlines():
        match = re.search(r"//\s*expect( runtime error| error)?:\s?(.*)$", raw)
        if not match:
            continue
        kind, text = match.group(1), match.group(2).rstrip()
        if kind == " error":
            compile_errors.append(text)
        elif kind == " runtime error":
            runtime_errors.append(text)
        else:
            lines.append(text)
    return lines, compile_errors, runtime_errors


def program_output(stdout):
    start = stdout.find("VM: Loading program...\n")
    if start < 0:
        return None
    rest = stdout[start + len("VM: Loading program...\n"):].split("\n")
    while rest and rest[0].startswith(LOADER_REPORT):
        rest.pop(0)
    text = "\n".join(rest)
    end = text.rfind(END_MARKER)
    if end >= 0:
        text = text[:end]
    lines = [line.rstrip() for line in text.split("\n")]
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def fail(message, *outputs):
    print("FAIL: " + message)
    for title, text in outputs:
        print("---- " + title + " ----")
        print(text)
    sys.exit(1)


def main():
    compiler, vm, source_path, work_dir = sys.argv[1:5]
    smoke = "--smoke" in sys.argv[5:]
    with open(source_path, encoding="utf-8") as handle:
        expected, compile_errors, runtime_errors = expectations(handle.read())
    os.makedirs(work_dir, exist_ok=True)
    name = os.path.splitext(os.path.basename(source_path))[0]
    data = os.path.join(os.path.dirname(source_path), "data", name)
    if os.path.isdir(data):
        shutil.copytree(data, work_dir, dirs_exist_ok=True)
    program = os.path.join(work_dir, name + ".zxr")
    for stale in (program, os.path.join(work_dir, name + ".zxd")):
        if os.path.exists(stale):
            os.remove(stale)

    compiled = subprocess.run([compiler, "-i", source_path, "-o", program], capture_output=True,
                              text=True, errors="replace", timeout=TIMEOUT)
    compiler_log = compiled.stdout + compiled.stderr
    if compile_errors:
        if compiled.returncode == 0:
            fail("compiled, but an error was expected", ("compiler", compiler_log))
        for text in compile_errors:
            if text not in compiler_log:
                fail("compile error not reported: " + text, ("compiler", compiler_log))
        print("ok: compile error reported")
        return
    if compiled.returncode != 0 or not os.path.exists(program):
        fail("compile failed (exit %d)" % compiled.returncode, ("compiler", compiler_log))

    run = subprocess.run([vm, program], capture_output=True, text=True, errors="replace",
                         timeout=TIMEOUT, cwd=work_dir)
    output = program_output(run.stdout)
    logs = (("vm stdout", run.stdout), ("vm stderr", run.stderr))
    if output is None:
        fail("the VM did not load the program (exit %d)" % run.returncode, *logs)
    if runtime_errors:
        if run.returncode != 2:
            fail("exit code %d, expected 2 for an uncaught error" % run.returncode, *logs)
        for text in runtime_errors:
            if text not in run.stdout + run.stderr:
                fail("runtime error not reported: " + text, *logs)
        if output[:len(expected)] != expected:
            fail("output differs", ("expected", "\n".join(expected)), ("got", "\n".join(output)), *logs)
        print("ok: runtime error reported")
        return
    if run.returncode != 0:
        fail("exit code %d" % run.returncode, *logs)
    if smoke:
        print("ok: ran to its end, %d lines" % len(output))
        return
    if output != expected:
        fail("output differs", ("expected", "\n".join(expected)), ("got", "\n".join(output)), *logs)
    print("ok: %d lines" % len(output))


if __name__ == "__main__":
    main()
