#!/usr/bin/python3
"""A stand-in for an external program of the ESP32 tools: `python3 -m
esptool` (copied as the interpreter the IDE runs), the partition generator or
the image builder. It plays a scenario instead of doing the work.

Copied as NAME into a folder, it reads NAME.scenario.json beside itself and
appends a record of every call to NAME.calls beside itself (no environment
variable names these files: esptool runs with PYTHONUNBUFFERED=1 alone).

Record of one call, each field followed by a NUL byte:
  the argument count, the working folder, the environment's entry count,
  the entries (NAME=VALUE), the arguments (without the program itself),
  then each argument again as the fake found it when it started: one that
  names a file through a folder held by descriptor (/proc/PID/fd/N/..., the
  holder's pid, or /proc/self/fd/N/...) as the real path it led to, the
  others as given.

Scenario: a JSON object whose keys are words looked for among the arguments
(the first key found decides; "default" when none is), each with a list of
steps, or with {"calls": [[steps], [steps], ...]} to play the n-th list on
the n-th call of that key (the last list again after the end). Steps:
  {"out": "text"}                 write to standard output ("err": standard error)
  {"fill": "err", "bytes": n}     write n bytes of lines of 'x' there
  {"sleep": seconds}
  {"wait_read": true}             wait until the IDE has read all it wrote so far
  {"wait_for": "WORD"}            wait until NAME.WORD appears beside the fake (a
                                  test makes it when it has seen what it waits for)
  {"spawn": seconds}              start a child that sleeps that long, keeping the pipes
  {"daemon": seconds}             the same in a session of its own, its parent gone
                                  (setsid and a double fork), its pid in NAME.daemon
  {"exit": code}                  end now with that code (0 after the last step)
  {"hang": true}                  wait until killed
  {"write_last": "text"}          write text to the file named by the last argument
  {"list_folder": "-c"}           write the regular files below the folder that
                                  follows that argument, "relative/path size" a
                                  line, sorted, to the file named by the last
                                  argument (what an image builder would pack)
  {"swap": "FOLDER", "to": "OUTSIDE"}
                                  move FOLDER aside (to FOLDER.old) and put a link
                                  to OUTSIDE in its place, as another user who
                                  may write in its parent could
  {"read_files": true}            append, for every argument that names a
                                  regular file, a JSON line to NAME.read:
                                  {"argument", "path" (the real path), "bytes"
                                  (the content, as Latin-1 text)}
  {"descriptors": true}           append what every descriptor above 2 it holds
                                  leads to (its real path) to NAME.descriptors,
                                  a line each

Before it writes to one of its two streams it waits until the IDE has read
what it wrote to the other: the IDE reads standard output first when both
have bytes, so lines of the two keep their order only when they do not
arrive together.

Each file it writes is created as programs usually do (mode 0666 less the
umask), and its real path and mode right at creation are appended to
NAME.created beside itself, "path mode" (octal) a line.
"""
import fcntl
import json
import os
import re
import stat
import struct
import sys
import termios
import time

# The name and folder it was started as: a copy or a link may stand anywhere.
HERE = os.path.dirname(os.path.abspath(sys.argv[0]))
NAME = os.path.basename(sys.argv[0])
# A path through a folder that a process holds by descriptor.
HELD = re.compile(r"/proc/(self|[0-9]+)/fd/[0-9]+(/|$)")


def read_records(path):
    try:
        with open(path, "rb") as calls:
            fields = calls.read().split(b"\0")
    except FileNotFoundError:
        return []
    records = []
    index = 0
    while index + 3 <= len(fields) and fields[index]:
        argc = int(fields[index])
        envc = int(fields[index + 2])
        start = index + 3 + envc
        records.append([f.decode("utf-8", "surrogateescape") for f in fields[start:start + argc]])
        index = start + 2 * argc
    return records


def record(path, arguments):
    # What the process was given: Python itself adds to os.environ (LC_CTYPE).
    with open("/proc/self/environ", "rb") as given:
        environment = sorted(e.decode("utf-8", "surrogateescape") for e in given.read().split(b"\0") if e)
    fields = [str(len(arguments)), os.getcwd(), str(len(environment))] + environment + arguments
    fields += [real_path(a) if HELD.match(a) else a for a in arguments]
    data = b"".join(f.encode("utf-8", "surrogateescape") + b"\0" for f in fields)
    with open(path, "ab") as calls:
        calls.write(data)


def real_path(path):
    """Where a path leads: through /proc/PID/fd/N, the folder that the
    process PID holds by that descriptor."""
    return os.path.realpath(path)


def key_of(scenario, arguments):
    return next((k for k in scenario if k != "default" and k in arguments), "default")


def steps_for(scenario, arguments, earlier):
    key = key_of(scenario, arguments)
    entry = scenario.get(key, [])
    if isinstance(entry, dict):
        lists = entry.get("calls", [[]])
        count = sum(1 for args in earlier if key_of(scenario, args) == key)
        return lists[min(count, len(lists) - 1)]
    return entry


def unread(fd):
    """The bytes written to the pipe fd that its reader has not read yet (0
    when fd is no pipe)."""
    if not stat.S_ISFIFO(os.fstat(fd).st_mode):
        return 0
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def wait_read(fd):
    while unread(fd) > 0:
        time.sleep(0.005)


# The stream written last.
last_stream = [None]


def write(fd, text):
    if last_stream[0] not in (None, fd):
        wait_read(last_stream[0])
    last_stream[0] = fd
    data = text.encode("utf-8")
    while data:
        data = data[os.write(fd, data):]


def list_folder(folder):
    lines = []
    for root, _dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            if os.path.isfile(path) and not os.path.islink(path):
                lines.append("%s %d\n" % (os.path.relpath(path, folder), os.path.getsize(path)))
    return "".join(sorted(lines))


def daemon(seconds):
    """Leaves the run the way daemons do: a child in a session of its own
    whose parent has ended, its pid in NAME.daemon beside the fake once it
    runs, its output still on the run's pipes."""
    ready_path = os.path.join(HERE, NAME + ".daemon")
    if os.fork() == 0:
        os.setsid()
        if os.fork() == 0:
            with open(ready_path + ".part", "w") as ready:
                ready.write(str(os.getpid()))
            os.rename(ready_path + ".part", ready_path)
            time.sleep(seconds)
            os._exit(0)
        os._exit(0)
    while not os.path.exists(ready_path):
        time.sleep(0.01)


def write_file(path, text):
    with open(path, "w", encoding="utf-8") as out:
        mode = os.fstat(out.fileno()).st_mode & 0o7777
        with open(os.path.join(HERE, NAME + ".created"), "a", encoding="utf-8") as created:
            created.write("%s %o\n" % (real_path(path), mode))
        out.write(text)


def swap(folder, outside):
    os.rename(folder, folder + ".old")
    os.symlink(outside, folder)


def read_files(arguments):
    with open(os.path.join(HERE, NAME + ".read"), "a", encoding="utf-8") as read:
        for argument in arguments:
            if os.path.isfile(argument):
                with open(argument, "rb") as given:
                    data = given.read()
                read.write(json.dumps({"argument": argument, "path": real_path(argument),
                                       "bytes": data.decode("latin-1")}) + "\n")


def wait_for(word):
    path = os.path.join(HERE, NAME + "." + word)
    while not os.path.exists(path):
        time.sleep(0.01)


def record_descriptors():
    held = []
    for name in sorted(os.listdir("/proc/self/fd"), key=int):
        if int(name) > 2:
            try:
                held.append(os.readlink("/proc/self/fd/" + name))
            except OSError:
                pass  # the listing's own descriptor, closed by now
    with open(os.path.join(HERE, NAME + ".descriptors"), "a", encoding="utf-8") as out:
        out.write("".join(path + "\n" for path in held))


def play(steps, arguments):
    for step in steps:
        if "out" in step:
            write(1, step["out"])
        elif "err" in step:
            write(2, step["err"])
        elif "fill" in step:
            fd = 2 if step["fill"] == "err" else 1
            line = "x" * 63 + "\n"
            left = step["bytes"]
            while left > 0:
                write(fd, line[:left])
                left -= len(line)
        elif "sleep" in step:
            time.sleep(step["sleep"])
        elif "wait_for" in step:
            wait_for(step["wait_for"])
        elif step.get("wait_read"):
            for fd in (1, 2):
                wait_read(fd)
        elif "spawn" in step:
            if os.fork() == 0:
                time.sleep(step["spawn"])
                os._exit(0)
        elif "daemon" in step:
            daemon(step["daemon"])
        elif "exit" in step:
            return step["exit"]
        elif "write_last" in step:
            write_file(arguments[-1], step["write_last"])
        elif "list_folder" in step:
            folder = arguments[arguments.index(step["list_folder"]) + 1]
            write_file(arguments[-1], list_folder(folder))
        elif "swap" in step:
            swap(step["swap"], step["to"])
        elif step.get("read_files"):
            read_files(arguments)
        elif step.get("descriptors"):
            record_descriptors()
        elif step.get("hang"):
            while True:
                time.sleep(60)
    return 0


def main():
    arguments = sys.argv[1:]
    calls_path = os.path.join(HERE, NAME + ".calls")
    earlier = read_records(calls_path)
    record(calls_path, arguments)
    with open(os.path.join(HERE, NAME + ".scenario.json"), encoding="utf-8") as scenario_file:
        scenario = json.load(scenario_file)
    return play(steps_for(scenario, arguments, earlier), arguments)


if __name__ == "__main__":
    sys.exit(main())
