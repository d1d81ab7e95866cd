#!/usr/bin/env python3
"""Checks a .zxd against its .zxr: valid JSON, header first, one function per
program record in the same order, and one mapping per code byte in offset order.
Prints "ok" or the first problem."""
import json
import re
import struct
import sys


def records(program):
    header_size = struct.unpack_from("<H", program, 12)[0]
    count = struct.unpack_from("<I", program, 20)[0]
    at = header_size + len(b"ZXRCODE")
    for _ in range(count):
        end = program.index(b"\n", at)
        fields = program[at:end].decode().split(" ")
        name, code_length = fields[1], int(fields[-1])
        at = end + 1 + code_length + 1
        end = program.index(b"\n", at)
        constants = int(program[at:end].split(b" ")[1])
        at = end + 1
        for _ in range(constants):
            if program.startswith(b"O S ", at):
                match = re.match(rb"O S (\d+) ", program[at:at + 32])
                at += len(match.group(0)) + int(match.group(1)) + 1
            else:
                at = program.index(b"\n", at) + 1
        end = program.index(b"\n", at)
        runs = int(program[at:end].split(b" ")[1])
        at = end + 1
        for _ in range(runs):
            at = program.index(b"\n", at) + 1
        at += 1  # the empty line
        yield name, code_length


def main():
    debug_path, program_path = sys.argv[1:3]
    text = open(debug_path, encoding="utf-8").read()
    if not text.startswith('{ "header": { "format": "ZXRDEBUG", '):
        return "header: " + text[:60]
    document = json.loads(text)
    if list(document) != ["header", "sources", "functions"]:
        return "keys: %s" % list(document)
    if list(document["header"]) != ["format", "language", "version", "timestamp"]:
        return "header keys"
    functions = document["functions"]
    expected = list(records(open(program_path, "rb").read()))
    if len(functions) != len(expected):
        return "functions: %d, records: %d" % (len(functions), len(expected))
    for function, (name, code_length) in zip(functions, expected):
        if list(function) != ["id", "name", "mappings", "locals"]:
            return "function keys: %s" % list(function)
        offsets = [m["offset"] for m in function["mappings"]]
        if offsets != list(range(code_length)):
            return "%s: %d mappings for %d code bytes" % (function["name"], len(offsets), code_length)
        for mapping in function["mappings"]:
            if not 0 <= mapping["fileIndex"] < len(document["sources"]) or mapping["line"] < 1:
                return "%s: bad mapping %s" % (function["name"], mapping)
    print(json.dumps({"sources": document["sources"],
                      "functions": [[f["name"], sorted({m["fileIndex"] for m in f["mappings"]}),
                                     [l["name"] for l in f["locals"]]] for f in functions]}))
    return None


if __name__ == "__main__":
    problem = main()
    if problem:
        print("problem: " + problem)
        sys.exit(1)
