#!/usr/bin/env python3
"""A stand-in for ZorvVM that plays a script instead of running a program.

Started as the IDE starts the VM ([--debug --debug-pipe=PATH] PROGRAM), it
reads PROGRAM as a JSON list of steps and appends every command it receives
to PROGRAM + ".received" (one JSON line [code, payload] each). Steps:
  {"print": "text"}            write a line to standard output
  {"echo_lines": n}            read n lines from standard input, print "got: <line>"
  {"sleep_ms": n}
  {"connect": true}            connect to the debugger socket (debug runs only)
  {"send": [code, payload]}    send one frame (payload: JSON value, or null for none)
  {"raw": "hex"}               send one message of these bytes
  {"expect": code}             wait until a command of that code arrives
  {"expect_count": [code, n]}  wait until n commands of that code have arrived
  {"close": true}              close the socket
  {"exit": code}
  {"hang": true}               wait until killed
"""
import json
import os
import select
import socket
import struct
import sys
import time


def frame(code, payload):
    data = b"" if payload is None else json.dumps(payload, separators=(",", ":")).encode("utf-8")
    return struct.pack("<BI", code, len(data)) + data


def main():
    args = sys.argv[1:]
    pipe = None
    program = None
    for arg in args:
        if arg.startswith("--debug-pipe="):
            pipe = arg[len("--debug-pipe="):]
        elif arg != "--debug":
            program = arg
    with open(program) as script_file:
        steps = json.load(script_file)
    record_path = program + ".received"
    link = None
    received = []

    def take(timeout):
        ready, _, _ = select.select([link], [], [], timeout)
        if not ready:
            return False
        message = link.recv(1 << 20)
        if not message:
            raise SystemExit(0)
        code, length = struct.unpack_from("<BI", message)
        payload = message[5:5 + length].decode("utf-8")
        received.append(code)
        with open(record_path, "a") as record:
            record.write(json.dumps([code, payload]) + "\n")
        return True

    for step in steps:
        if "print" in step:
            print(step["print"], flush=True)
        elif "echo_lines" in step:
            for _ in range(step["echo_lines"]):
                print("got: " + sys.stdin.readline().rstrip("\n"), flush=True)
        elif "sleep_ms" in step:
            time.sleep(step["sleep_ms"] / 1000.0)
        elif step.get("connect"):
            link = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
            link.connect(pipe)
        elif "send" in step:
            code, payload = step["send"]
            link.send(frame(code, payload))
        elif "raw" in step:
            link.send(bytes.fromhex(step["raw"]))
        elif "expect" in step:
            while step["expect"] not in received:
                take(10)
        elif "expect_count" in step:
            code, count = step["expect_count"]
            while received.count(code) < count:
                take(10)
        elif step.get("close"):
            link.close()
            link = None
        elif "exit" in step:
            sys.exit(step["exit"])
        elif step.get("hang"):
            while True:
                if link is not None:
                    take(1)
                else:
                    time.sleep(1)


main()
