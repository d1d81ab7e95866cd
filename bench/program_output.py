#!/usr/bin/env python3
"""Reads ZorvVM's standard output and prints only the program's own lines,
removing the VM's banner and loader lines by the end-to-end suite's rule."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "programs"))
from run_program import program_output  # noqa: E402

lines = program_output(sys.stdin.read())
if lines is None:
    sys.exit("ZorvVM did not load the program")
for line in lines:
    print(line)
