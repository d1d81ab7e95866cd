#!/usr/bin/env python3
"""Broken inputs written by hand, and the exact lines the tools print for them,
in order:

  empty body   a program file whose header declares a body of 0 bytes and one
               function: ZorvVM reports the header, warns that there is nothing
               to verify, then refuses the function count;
  bare CR      a source whose first line ends in a carriage return without a
               line feed: ZorvCompiler reports the error at the token it cut
               short ("1" at line 1, column 9), with that token's text.

Usage: hand_made_inputs.py COMPILER VM WORK_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import time

TIMEOUT = 60
PROGRAM_MAGIC = 0x565A5258
HEADER_SIZE = 76
COMPILED_AT = 1700000000


def program_header(body_size, function_count, digest=bytes(32)):
    header = struct.pack("<IBBBBIHHII", PROGRAM_MAGIC, 0, 9, 6, 0, COMPILED_AT, HEADER_SIZE, 0, body_size,
                         function_count) + digest
    return header + bytes(HEADER_SIZE - len(header))


def digest_text(digest):
    groups = [digest[i:i + 4].hex() for i in range(0, len(digest), 4)]
    return " ".join(groups)


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, capture_output=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")


def lines_from(text, first):
    """The lines of text from the first one that starts with `first` to the end."""
    lines = text.splitlines()
    for at, line in enumerate(lines):
        if line.startswith(first):
            return lines[at:]
    return []


def check(name, got, expected, failures):
    failures.append(None if got == expected else "%s:\n  expected %r\n  got      %r" % (name, expected, got))


def empty_body(vm, work_dir, failures):
    path = os.path.join(work_dir, "empty_body.zxr")
    with open(path, "wb") as handle:
        handle.write(program_header(0, 1) + b"ZXRCODE")
    code, out, err = run([vm, path], work_dir)
    date = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(COMPILED_AT))
    expected = [
        "Loading program: " + path,
        "Valid ZORV program, version 0.9.6",
        "Compilation date: " + date,
        "Functions: 1, program size: 0 bytes",
        "Program SHA-256: " + digest_text(bytes(32)),
        "Warning: Program size is 0; there is no content to verify.",
        "Error: Invalid function count in ZXR header: 1.",
    ]
    got = lines_from(out, "Loading program: ")[:len(expected)]
    check("empty body: loader lines", got, expected, failures)
    check("empty body: startup error", err.strip().splitlines()[-1:],
          ["[VM Startup Error] Error loading file '%s'." % path], failures)
    check("empty body: exit code", code, 2, failures)


def bare_carriage_return(compiler, work_dir, failures):
    source = os.path.join(work_dir, "bare_cr.zrv")
    with open(source, "wb") as handle:
        handle.write(b"var a = 1\rvar b = 2\n")
    code, out, err = run([compiler, "-i", source, "-o", os.path.join(work_dir, "bare_cr.zxr")], work_dir)
    rule = "_" * 48
    expected = [
        "Total errors found : 1",
        rule,
        "",
        "Scanner Error   | L1 , C9 | Expecting line feed character  1",
    ]
    check("bare CR: error report", lines_from(out, "Total errors found : "), expected, failures)
    check("bare CR: exit code", code, 1, failures)


def main():
    compiler, vm, work_dir = (os.path.abspath(arg) for arg in sys.argv[1:4])
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    # A boot.cfg in place: the VM reads it and writes none.
    source_dir = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    shutil.copy(os.path.join(source_dir, "fuzz", "seeds", "boot.cfg"), os.path.join(work_dir, "boot.cfg"))
    failures = []
    empty_body(vm, work_dir, failures)
    bare_carriage_return(compiler, work_dir, failures)
    failed = [failure for failure in failures if failure]
    for failure in failed:
        print("FAIL: " + failure)
    print("%d passed, %d failed" % (len(failures) - len(failed), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
