#!/usr/bin/env python3
"""A stand-in for ZorvCompiler that plays a script instead of compiling.

Started as the IDE starts the compiler (-i INPUT -o OUTPUT -r ROOT -s NAME),
it reads INPUT as a JSON list of steps and records its arguments in
INPUT + ".argv". Steps:
  {"connect": true}          connect to the IDE's socket (done first unless
                             the script starts with {"connect": false})
  {"event": {...}}           send one compile event (length, then JSON text)
  {"length": n}              send a bare 4-byte length message
  {"text": "..."}            send a bare text message
  {"sleep_ms": n}
  {"write_output": "..."}    write OUTPUT with this content
  {"crash": true}            die by SIGSEGV
  {"exit": code}
"""
import json
import os
import signal
import socket
import struct
import sys
import time


def socket_path(name):
    if "/" in name:
        return name
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    folder = os.path.join(runtime, "zorv") if runtime else "/tmp/zorv-%d" % os.getuid()
    return os.path.join(folder, name)


def main():
    args = sys.argv[1:]
    options = dict(zip(args[::2], args[1::2]))
    script_path = options["-i"]
    with open(script_path + ".argv", "w") as record:
        json.dump(args, record)
    with open(script_path) as script_file:
        steps = json.load(script_file)
    link = None
    if not steps or steps[0] != {"connect": False}:
        steps.insert(0, {"connect": True})
    for step in steps:
        if step.get("connect"):
            link = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
            link.connect(socket_path(options["-s"]))
        elif "event" in step:
            body = json.dumps(step["event"], separators=(",", ":")).encode("utf-8")
            link.send(struct.pack("<I", len(body)))
            link.send(body)
        elif "length" in step:
            link.send(struct.pack("<I", step["length"]))
        elif "text" in step:
            link.send(step["text"].encode("utf-8"))
        elif "sleep_ms" in step:
            time.sleep(step["sleep_ms"] / 1000.0)
        elif "write_output" in step:
            with open(options["-o"], "w") as output:
                output.write(step["write_output"])
        elif step.get("crash"):
            os.kill(os.getpid(), signal.SIGSEGV)
        elif "exit" in step:
            sys.exit(step["exit"])


main()
