#!/usr/bin/env python3
"""Compiles every program of the end-to-end suite (tests/programs and examples),
then writes mutated copies of each program file and runs ZorvVM on every one:

  truncation   the file cut at an offset: the VM must refuse it, exit code 2,
               with an "Error" line (the loader's message);
  byte change  one byte replaced (anywhere, or a code byte by an opcode): the
               VM either refuses the file (as above) or runs it; any non-zero
               exit must come with an error report.

Never acceptable: death by a signal, a sanitizer report, any exit code but 0, 1
and 2, or a truncated file that does not end. A changed program that passed the
verifier may legitimately run long (a loop bound changed); it is stopped after
a few seconds and counted, not failed. A truncated file that does not end in
time while the pool is busy is run again alone with a longer limit before it
counts as a failure, so a loaded machine does not fail the test. (The loader
itself is linear; the loader fuzz target checks that it never hangs.)

Usage: corrupt_programs.py COMPILER VM SOURCE_DIR WORK_DIR
Environment: ZORV_CORRUPT_RUNS (about how many VM runs, default 2000),
             ZORV_CORRUPT_SEED (default 16).
"""
import concurrent.futures
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import time

RUN_TIMEOUT = 5
ALONE_TIMEOUT = 60  # a second chance for a run stopped while the machine was busy
SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:")
LOAD_MARK = "VM: Loading program...\n"
HEADER_SIZE = 76


def compile_suite(compiler, source_dir, work_dir):
    sources = sorted(glob.glob(os.path.join(source_dir, "tests", "programs", "*.zrv")) +
                     glob.glob(os.path.join(source_dir, "examples", "*.zrv")))
    programs = []
    for source in sources:
        name = os.path.basename(os.path.dirname(source)) + "_" + os.path.splitext(os.path.basename(source))[0]
        target = os.path.join(work_dir, "originals", name + ".zxr")
        result = subprocess.run([compiler, "-i", source, "-o", target], capture_output=True, timeout=120)
        if result.returncode == 0 and os.path.exists(target):
            with open(target, "rb") as handle:
                programs.append((name, handle.read()))
    return programs


def offsets(size, count, fixed, rng):
    """The fixed offsets, then an even spread with jitter up to count offsets in all."""
    chosen = {at for at in fixed if 0 <= at < size}
    spread = max(1, count - len(chosen))
    step = max(1, size // spread)
    for at in range(0, size, step):
        chosen.add(min(size - 1, at + rng.randrange(step)))
    return sorted(chosen)


# Truncations: in the header, just after it, inside the marker, the last byte.
TRUNCATE_AT = (0, 4, HEADER_SIZE - 1, HEADER_SIZE, HEADER_SIZE + 3)
# Changes: major version, header size, body size, function count.
CHANGE_AT = (4, 12, 16, 20)


def code_ranges(data):
    """(start, end) of each function's code in a program file: a record header
    line "TAG name kind id owner arity upvalues size" is followed by size bytes."""
    ranges = []
    marker = data.find(b"ZXRCODE")
    at = marker + 7 if marker >= 0 else len(data)
    while at < len(data):
        end_of_line = data.find(b"\n", at)
        if end_of_line < 0:
            break
        fields = data[at:end_of_line].split()
        if len(fields) == 8 and fields[0] in (b"FN", b"MN", b"IN", b"MT") and fields[7].isdigit():
            size = int(fields[7])
            ranges.append((end_of_line + 1, end_of_line + 1 + size))
            at = end_of_line + 1 + size
        else:
            at = end_of_line + 1
    return ranges


def opcode_numbers(source_dir):
    with open(os.path.join(source_dir, "vm", "opcodes.h"), encoding="utf-8") as handle:
        return [int(number) for number in re.findall(r"X\(\w+, (\d+), OPERANDS_", handle.read())]


def replacement(byte, rng):
    """Half the time a byte of the same class (a digit for a digit), so that
    numbers stay numbers and reach the checks behind the tokenizer."""
    if rng.random() < 0.5:
        if 0x30 <= byte <= 0x39:
            return rng.choice([c for c in range(0x30, 0x3A) if c != byte])
        if byte < 0x20:
            return rng.choice([c for c in range(0x00, 0x20) if c != byte])
    return byte ^ rng.randrange(1, 256)


def mutations(programs, total_runs, opcodes, rng):
    per_program = max(5, total_runs // max(1, len(programs)))
    cases = []
    for name, data in programs:
        size = len(data)
        for at in offsets(size, per_program * 3 // 10, TRUNCATE_AT + (size - 1,), rng):
            cases.append(("truncate", name, at, data[:at]))
        for at in offsets(size, per_program * 4 // 10, CHANGE_AT, rng):
            changed = bytearray(data)
            changed[at] = replacement(data[at], rng)
            cases.append(("change", name, at, bytes(changed)))
        # Code bytes turned into other instructions: what the verifier lets
        # through reaches the interpreter.
        code = [at for start, end in code_ranges(data) for at in range(start, end)]
        for at in sorted(rng.sample(code, min(len(code), per_program * 3 // 10))):
            changed = bytearray(data)
            changed[at] = rng.choice([op for op in opcodes if op != data[at]])
            cases.append(("change", name, at, bytes(changed)))
    return cases


def run_case(vm, work_dir, index, case, timeout=RUN_TIMEOUT):
    kind, name, at, data = case
    path = os.path.join(work_dir, "cases", "%05d_%s_%s_%d.zxr" % (index, name, kind, at))
    with open(path, "wb") as handle:
        handle.write(data)
    try:
        result = subprocess.run([vm, path], capture_output=True, timeout=timeout,
                                cwd=os.path.dirname(path), stdin=subprocess.DEVNULL)
        stdout, stderr, code, timed_out = result.stdout, result.stderr, result.returncode, False
    except subprocess.TimeoutExpired as expired:
        stdout, stderr, code, timed_out = expired.stdout or b"", expired.stderr or b"", None, True
    out = stdout.decode("utf-8", "replace")
    err = stderr.decode("utf-8", "replace")
    problem = judge(kind, out, err, code, timed_out, timeout)
    if problem is None:
        os.remove(path)
    return case, path, problem, timed_out, out, err, code


def loaded(out):
    """True when the loader accepted the file and the program started."""
    start = out.find(LOAD_MARK)
    if start < 0:
        return False
    rest = out[start:]
    return "Checksum verified successfully" in rest or "Warning: Checksum does not match" in rest or \
        "Warning: Program size is 0" in rest


def judge(kind, out, err, code, timed_out, timeout):
    text = out + err
    for mark in SANITIZER_MARKS:
        if mark in text:
            return "sanitizer report"
    # The loader's "Error: ..." line, or the VM's report of an uncaught or critical error.
    has_error_line = any("error" in line.lower() for line in text.splitlines())
    if timed_out:
        # A changed program that passed the verifier may loop (its output is
        # still in the killed VM's buffer). A truncated file never loads.
        return None if kind == "change" else "no end within %d s" % timeout
    if code < 0 or code > 128:
        return "ended by signal %d" % (-code if code < 0 else code - 128)
    if code not in (0, 1, 2):
        return "exit code %d" % code
    if kind == "truncate" and code != 2:
        return "a truncated file gave exit code %d" % code
    if code != 0 and not has_error_line:
        return "exit code %d without an error message" % code
    return None


def main():
    compiler, vm, source_dir, work_dir = (os.path.abspath(arg) for arg in sys.argv[1:5])
    total_runs = int(os.environ.get("ZORV_CORRUPT_RUNS", "2000"))
    rng = random.Random(int(os.environ.get("ZORV_CORRUPT_SEED", "16")))
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(os.path.join(work_dir, "originals"))
    os.makedirs(os.path.join(work_dir, "cases"))
    # A boot.cfg in place: the runs read it and none writes one.
    shutil.copy(os.path.join(source_dir, "fuzz", "seeds", "boot.cfg"), os.path.join(work_dir, "cases", "boot.cfg"))

    started = time.monotonic()
    programs = compile_suite(compiler, source_dir, work_dir)
    if not programs:
        print("FAIL: no program of the suite compiled")
        return 1
    cases = mutations(programs, total_runs, opcode_numbers(source_dir), rng)
    workers = os.cpu_count() or 2
    failures, hangs, refused, ran = [], 0, 0, 0

    def outcomes():
        late = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            jobs = {pool.submit(run_case, vm, work_dir, i, case): i for i, case in enumerate(cases)}
            for job in concurrent.futures.as_completed(jobs):
                outcome = job.result()
                problem, timed_out = outcome[2], outcome[3]
                if problem and timed_out:  # stopped by the time limit: try again alone
                    late.append(jobs[job])
                else:
                    yield outcome
        for index in late:
            yield run_case(vm, work_dir, index, cases[index], ALONE_TIMEOUT)

    for case, path, problem, timed_out, out, err, code in outcomes():
        if problem:
            failures.append((case, path, problem, out, err))
        elif timed_out:
            hangs += 1
        elif loaded(out):
            ran += 1
        else:
            refused += 1
    elapsed = time.monotonic() - started
    print("%d programs, %d mutated files in %.0f s: %d refused at load, %d ran, %d stopped while running, "
          "%d failures" % (len(programs), len(cases), elapsed, refused, ran, hangs, len(failures)))
    for (kind, name, at, _), path, problem, out, err in failures[:20]:
        print("FAIL: %s %s at %d: %s (kept: %s)" % (name, kind, at, problem, path))
        print("---- stdout (end) ----\n" + out[-1500:])
        print("---- stderr (end) ----\n" + err[-3000:])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
