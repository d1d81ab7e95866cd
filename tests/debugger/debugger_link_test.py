#!/usr/bin/env python3
"""ZorvVM under the debugger, driven from the IDE's side of the real socket:
ready event, breakpoints, steps, the ended event, bad frames, the command ring,
a lost link, and variable requests answered as JSON.

usage: debugger_link_test.py COMPILER VM WORK_DIR
"""
import fcntl
import json
import os
import pwd
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from debug_link import *  # noqa: E402,F401,F403

COMPILER, VM, WORK = sys.argv[1:4]
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
failures = []
checks = 0
# Building the 10,000-item list takes long under collector stress and sanitizers.
SLOW_RUN = 400.0


def check(condition, message, *details):
    global checks
    checks += 1
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
        for detail in details:
            print("   ", detail)


def write(folder, name, text):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as handle:
        handle.write(text)
    return path


def compile_program(folder, main):
    source = os.path.join(folder, main)
    program = os.path.splitext(source)[0] + ".zxr"
    result = subprocess.run([COMPILER, "-i", source, "-o", program], capture_output=True, text=True, cwd=folder)
    if result.returncode != 0:
        print(result.stdout + result.stderr)
        sys.exit("compile failed: " + source)
    return program


class Session:
    """One debugging run: the VM started against a fresh socket. Its standard
    input is empty, or a pipe the test writes (stdin=subprocess.PIPE)."""

    counter = 0

    def __init__(self, program, extra_args=(), stdin=subprocess.DEVNULL):
        Session.counter += 1
        self.server = DebugServer(os.path.join(WORK, "link%d.sock" % Session.counter))
        self.process = self.server.start_vm(VM, program, extra_args, env=ENV, stdin=stdin)
        self.server.accept()

    def send(self, code, payload=None):
        self.server.send(code, payload)

    def event(self, timeout=PATIENCE):
        return self.server.receive_json(timeout)

    def wait_for_exit(self):
        """(exit code, stdout, stderr) once the VM has ended; the link stays open."""
        try:
            out, err = self.process.communicate(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            check(False, "the VM did not end")
        return self.process.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")

    def finish(self):
        result = self.wait_for_exit()
        self.server.close()
        return result


def wait_until(condition, what):
    """Polls the condition; a guard against a hang only."""
    give_up = time.monotonic() + PATIENCE
    while not condition():
        if time.monotonic() > give_up:
            check(False, "gave up waiting: " + what)
            return
        time.sleep(0.01)


def unread_input(pipe):
    """Bytes written to the pipe that the reader has not taken yet."""
    return struct.unpack("i", fcntl.ioctl(pipe.fileno(), termios.FIONREAD, b"\0" * 4))[0]


def breakpoint(file, line):
    return {"file": file, "line": line}


LOOP = """func add(a, b)
  var s = a + b
  return s
end
var total = 0
for (var i = 0; i < 3; i++)
  total = add(total, i)
end
println(total)
"""


def test_breakpoint_on_a_loop_line_stops_every_pass(program):
    session = Session(program)
    check(session.event() == (EVT_READY, {"status": "ready"}), "READY is the first event")
    session.send(CMD_SET_BREAKPOINT, breakpoint("main.zrv", 6))
    session.send(CMD_CONTINUE)
    stops = []
    while True:
        event = session.event()
        if event is None or event[0] != EVT_BREAKPOINT_HIT:
            break
        stops.append(event[1])
        session.send(CMD_CONTINUE)
    # The header's condition runs before each of the 3 passes and once more to leave.
    check(stops == [{"file": "main.zrv", "line": 6}] * 4, "a loop header stops on every pass", stops)
    check(event == (EVT_TERMINATED, {"reason": "normal"}), "the ended event follows the last stop", event)
    code, out, _ = session.finish()
    check(code == 0 and "3" in out, "the program ran to its end", code, out[-300:])


def test_steps_over_into_and_out_of_a_call(program):
    session = Session(program)
    session.event()
    session.send(CMD_SET_BREAKPOINT, breakpoint("main.zrv", 7))
    session.send(CMD_CONTINUE)
    places = [session.event()]
    session.send(CMD_REMOVE_BREAKPOINT, breakpoint("main.zrv", 7))
    for command in (CMD_STEP_OVER, CMD_STEP_INTO, CMD_STEP_INTO, CMD_STEP_OVER, CMD_STEP_OUT):
        session.send(command)
        places.append(session.event())
    expected = [(EVT_BREAKPOINT_HIT, 7), (EVT_STEP_COMPLETE, 6), (EVT_STEP_COMPLETE, 7), (EVT_STEP_COMPLETE, 2),
                (EVT_STEP_COMPLETE, 3), (EVT_STEP_COMPLETE, 7)]
    got = [(event[0], event[1]["line"]) if event else None for event in places]
    check(got == expected, "step over the call line, into the call, over inside it, out of it", got)
    session.send(CMD_CONTINUE)
    check(session.event() == (EVT_TERMINATED, {"reason": "normal"}), "continue runs to the end")
    session.finish()


def test_step_over_before_the_start_runs_to_the_end(program):
    session = Session(program)
    session.event()
    session.send(CMD_STEP_OVER)
    check(session.event() == (EVT_TERMINATED, {"reason": "normal"}), "a step over at frame count 0 never stops")
    session.finish()


def test_bad_frames_are_dropped_and_the_link_goes_on(program):
    session = Session(program)
    session.event()
    server = session.server
    server.send_raw(b"")  # an empty message is no end of the link
    server.send_raw(b"\x03\x00\x00\x00")  # shorter than a header
    server.send_raw(b"\x03" + (100).to_bytes(4, "little") + b"x" * 50)  # length past the message
    server.send_raw(encode_frame(CMD_CONTINUE, "{" + " " * 20000 + "}"))  # longer than a frame
    server.send_raw(encode_frame(0) + encode_frame(10))  # unknown codes
    # The paused VM takes commands in order: the first frame back answers the
    # request sent after the bad ones.
    session.send(CMD_GET_VARIABLE, {"request_id": 1, "expression": "total", "path": [{"id": "total"}]})
    frame = server.receive()
    check(frame is not None and frame[0] == EVT_VARIABLE_VALUE and session.process.poll() is None,
          "bad frames neither run nor answer", frame)
    server.send_raw(encode_frame(CMD_SET_BREAKPOINT, breakpoint("main.zrv", 9)) + b"trailing bytes")
    session.send(CMD_CONTINUE)
    check(session.event() == (EVT_BREAKPOINT_HIT, {"file": "main.zrv", "line": 9}),
          "a frame with bytes after its payload is executed")
    session.send(CMD_CONTINUE)
    check(session.event() == (EVT_TERMINATED, {"reason": "normal"}), "the link works after bad frames")
    session.finish()


def test_stop_debugging_runs_on_without_the_ended_event(program):
    session = Session(program)
    session.event()
    session.send(CMD_SET_BREAKPOINT, breakpoint("main.zrv", 7))
    session.send(CMD_CONTINUE)
    check(session.event()[0] == EVT_BREAKPOINT_HIT, "stopped before stop-debugging")
    session.send(CMD_STOP_DEBUGGING)
    code, out, _ = session.wait_for_exit()
    # Whatever the VM sent before it ended is waiting in the socket.
    check(session.server.receive(0) is None, "no event after stop-debugging")
    session.server.close()
    check(code == 0 and "\n3\n" in out, "the program ran on to its end", code)


def test_lost_link_while_paused_runs_on(program):
    session = Session(program)
    session.event()
    session.send(CMD_SET_BREAKPOINT, breakpoint("main.zrv", 7))
    session.send(CMD_CONTINUE)
    check(session.event()[0] == EVT_BREAKPOINT_HIT, "stopped before the link was lost")
    session.server.link.close()
    session.server.link = None
    code, out, _ = session.finish()
    check(code == 0 and "\n3\n" in out, "a lost link ends debugging and the program runs on", code, out[-400:])
    check("Continuing without debugging" in out, "the VM says it runs on without the debugger")


def test_no_ide_listening_runs_the_program(program):
    missing = os.path.join(WORK, "nobody.sock")
    result = subprocess.run([VM, "--debug", "--debug-pipe=" + missing, program], capture_output=True, text=True,
                            env=ENV, timeout=PATIENCE)
    check("VM: Error connecting to pipe as client" in result.stdout and "\n3\n" in result.stdout
          and result.returncode == 0, "without an IDE the program runs normally", result.stdout[-400:])


def other_user_folder(user):
    """A folder of the test's own that only the other user may enter (and root,
    which made it). It is made below /tmp rather than in WORK or TMPDIR: the
    other user must be able to pass every folder above it, and those of a
    clone or of the user's own temp folder may be closed to others."""
    folder = tempfile.mkdtemp(prefix="zorv-other-user-", dir="/tmp")
    os.chown(folder, user.pw_uid, user.pw_gid)
    return folder


def test_a_server_of_another_user_is_refused(program):
    if os.getuid() != 0:
        print("skipped: the other-user server needs root to change user")
        return
    try:
        user = pwd.getpwnam("nobody")
    except KeyError:
        print("skipped: the other-user server needs the user nobody")
        return
    folder = other_user_folder(user)
    try:
        refuse_a_server_of(user, folder, program)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def refuse_a_server_of(user, folder, program):
    path = os.path.join(folder, "ide.sock")
    ready_read, ready_write = os.pipe()
    child = os.fork()
    if child == 0:  # the "IDE", run as the other user
        try:
            os.close(ready_read)
            os.setgroups([])
            os.setgid(user.pw_gid)
            os.setuid(user.pw_uid)
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
            listener.bind(path)
            listener.listen(1)
            os.write(ready_write, b"x")
            listener.settimeout(PATIENCE)
            try:
                link, _ = listener.accept()
                link.settimeout(2)
                link.recv(FRAME_MAX)  # a READY here would mean the VM accepted us
            except OSError:
                pass
        except OSError as error:
            os.write(ready_write, str(error).encode("utf-8", "replace"))
        finally:
            os._exit(0)
    # The child's end is the only writer left: a child that fails before it
    # listens says why, or ends the read, instead of leaving it waiting.
    os.close(ready_write)
    ready = os.read(ready_read, 1000)
    os.close(ready_read)
    if ready != b"x":
        os.waitpid(child, 0)
        check(False, "the other user's server could not listen in " + folder, ready.decode("utf-8", "replace"))
        return
    result = subprocess.run([VM, "--debug", "--debug-pipe=" + path, program], capture_output=True, text=True,
                            env=ENV, timeout=PATIENCE)
    os.waitpid(child, 0)
    check("VM: Error connecting to pipe as client (13)" in result.stdout and "\n3\n" in result.stdout
          and "READY" not in result.stdout, "a server of another user is refused", result.stdout[-500:])


def test_a_local_is_seen_only_once_declared(folder):
    write(folder, "main.zrv", 'var shadow = "global"\nfunc f()\n  var x = 1\n  var shadow = "local"\n'
                              '  return shadow + x.toString()\nend\nprintln(f())\n')
    program = compile_program(folder, "main.zrv")
    session = Session(program)
    session.event()
    request = {"expression": "shadow", "path": [{"id": "shadow"}]}
    for line, expected in ((3, ("global", "global")), (5, ("local", "local"))):
        session.send(CMD_SET_BREAKPOINT, breakpoint("main.zrv", line))
        session.send(CMD_CONTINUE)
        check(session.event() == (EVT_BREAKPOINT_HIT, {"file": "main.zrv", "line": line}), "stopped at %d" % line)
        _, reply = ask(session, CMD_GET_VARIABLE, request)
        got = (reply.get("shadow", {}).get("value"), reply.get("shadow", {}).get("scope"))
        check(got == expected, "at line %d shadow is the %s one" % (line, expected[1]), reply)
    session.send(CMD_STOP_DEBUGGING)
    session.finish()


def test_sources_are_told_apart_by_relative_path(folder):
    write(folder, "main.zrv", 'import "lib/main.zrv"\nfunc top()\n  return 1\nend\nprintln(top() + helper())\n')
    write(folder, "lib/main.zrv", "func helper()\n  return 2\nend\n")
    program = compile_program(folder, "main.zrv")
    for file, expected in (("lib\\main.zrv", "lib/main.zrv"), ("Code/main.zrv", "main.zrv")):
        session = Session(program)
        session.event()
        session.send(CMD_SET_BREAKPOINT, breakpoint(file, 2))
        session.send(CMD_CONTINUE)
        event = session.event()
        check(event == (EVT_BREAKPOINT_HIT, {"file": expected, "line": 2}),
              "breakpoint %s stops only in %s" % (file, expected), event)
        session.send(CMD_CONTINUE)
        check(session.event() == (EVT_TERMINATED, {"reason": "normal"}), "one stop for " + file)
        session.finish()


def test_same_named_methods_keep_their_own_lines(folder):
    write(folder, "main.zrv", """class A
  def init(x)
    this.x = x
  end
end
class B
  def init(x)
    this.y = x
  end
end
var a = A(1)
var b = B(2)
println(b.y)
""")
    program = compile_program(folder, "main.zrv")
    session = Session(program)
    session.event()
    session.send(CMD_SET_BREAKPOINT, breakpoint("main.zrv", 8))
    session.send(CMD_CONTINUE)
    check(session.event() == (EVT_BREAKPOINT_HIT, {"file": "main.zrv", "line": 8}),
          "a breakpoint in the second init@1 stops there")
    session.send(CMD_STEP_INTO)
    event = session.event()
    check(event[0] == EVT_STEP_COMPLETE and event[1]["line"] in (9, 12), "the step after it stays in B", event)
    session.send(CMD_CONTINUE)
    check(session.event() == (EVT_TERMINATED, {"reason": "normal"}), "one stop in B's init")
    session.finish()


VALUES = """var answer = 42
var tenth = 0.1
var hundred = 100.0
var grid[3][4]
for (var r = 0; r < 3; r++)
  for (var c = 0; c < 4; c++)
    grid[r][c] = r * 4 + c
  end
end
var seven = [1, 2, 3, 4, 5, 6, 7]
var m = {"k": 2.5, 3: "x"}
var nested = [1, [2, [3, [4]]]]
var odd = "tab" + chr(9) + "bell" + chr(7) + "quote" + chr(34) + chr(92) + chr(200) + chr(1)
var chunk = ""
for (var k = 0; k < 60; k++)
  chunk = chunk + "0123456789"
end
var big = []
for (var i = 0; i < 10000; i++)
  big.append(i.toString() + chr(1) + chunk)
end
func scoped(p)
  var later = p + 1
  return later
end
var done = scoped(1)
var typed = readLine()
var after = done
"""


def ask(session, code, request):
    session.send(code, request)
    frame = session.server.receive()
    check(frame is not None and frame[0] == code, "request %s is answered with event %d" % (request, code), frame)
    if frame is None:
        return None, None
    return frame[1], json.loads(frame[1])


def test_variable_replies(program):
    session = Session(program)
    session.event()
    session.send(CMD_SET_BREAKPOINT, breakpoint("main.zrv", 26))
    session.send(CMD_CONTINUE)
    check(session.event(SLOW_RUN) == (EVT_BREAKPOINT_HIT, {"file": "main.zrv", "line": 26}), "stopped at the last line")

    def variable(name, path=None, request_id=7):
        request = {"request_id": request_id, "expression": name, "path": path or [{"id": name}]}
        return ask(session, CMD_GET_VARIABLE, request)

    def page(name, number, size=None, path=None):
        request = {"request_id": 3, "expression": name, "path": path or [{"id": name}], "page": number}
        if size is not None:
            request["size"] = size
        return ask(session, CMD_GET_VARIABLE_PAGE, request)

    text, _ = variable("answer")
    check(text == '{"request_id":7,"answer":{"value":"42","type":"integer","scope":"global","startOffset":0,'
                  '"endOffset":0,"total_items":0}}', "a global 42 is answered exactly", text)
    _, reply = variable("tenth")
    check(reply["tenth"]["value"] == "0.10000000000000001" and reply["tenth"]["type"] == "float", "0.1's text", reply)
    _, reply = variable("hundred")
    check(reply["hundred"]["value"] == "100", "100.0 shows as 100", reply)
    text, _ = variable("missing", request_id=-1)
    check(text == '{"error":{"value":"base variable \'missing\' not found","type":"error","scope":"unknown"}}',
          "an unknown name is an error without request id", text)
    _, reply = variable("seven")
    check(reply["seven"]["value"] == '[1,2,3,4,5,"..."]' and reply["seven"]["total_items"] == 7, "list summary", reply)
    _, reply = variable("m")
    check(reply["m"]["value"] in ('{"k":2.5,"3":"x"}', '{"3":"x","k":2.5}') and reply["m"]["type"] == "map",
          "map summary", reply)
    _, reply = variable("nested")
    check(reply["nested"]["value"] == '[1,[2,[3,"<truncated>"]]]', "summaries stop at depth 3", reply)
    _, reply = variable("odd")
    check(reply["odd"]["value"].startswith("tab\tbell\u0007quote\"\\") and reply["odd"]["value"].endswith("\ufffd\u0001"),
          "control characters and bad UTF-8 come back intact and valid", reply)

    text, reply = variable("grid")
    described = reply["grid"]
    check(described["type"] == "array" and described["total_items"] == 12 and described["dimensions"] == [3, 4]
          and described["ref_type"] == "array" and "ref_id" in described, "a 3x4 array", text)
    for path in ([{"id": "grid"}, {"index": 1}, {"index": 3}], [{"id": "grid"}, {"index": 7}]):
        text, reply = variable("grid[1][3]", path)
        check(reply.get("grid[1][3]", {}).get("value") == "7", "array element 7 by %s" % path, text)
    text, reply = page("grid", 1, 5)
    check([item["value"] for item in reply["grid"]["items"]] == ["5", "6", "7", "8", "9"]
          and reply["grid"]["dimensions"] == [3, 4], "a page of the array", text)

    text, reply = page("seven", 3, 2)
    check(text == '{"request_id":3,"seven":{"type":"list","scope":"global","page_index":3,"page_size":2,'
                  '"total_items":7,"ref_id":%s,"ref_type":"list","items":[{"index":6,"value":"7","type":"integer"}]}}'
                  % json.dumps(reply["seven"]["ref_id"]), "the last page of a list", text)
    text, reply = page("seven", 4, 2)
    check(reply["seven"].get("error") == "page_out_of_range" and reply["seven"]["items"] == [], "page out of range", text)
    for number, size in ((2147483647, None), (2147483647, 2147483647), (2147483648, 2), (-1, 2)):
        text, reply = page("seven", number, size)
        check(reply["seven"].get("error") == "page_out_of_range" and reply["seven"]["items"] == [],
              "page %d of size %s is out of range" % (number, size), text)
    text, reply = page("answer", 0)
    check(text == '{"request_id":3,"error":{"value":"not_a_collection_at_path","type":"integer","scope":"unknown"}}',
          "an integer has no pages", text)
    text, reply = page("seven", 0, 0)
    check(reply["seven"]["page_size"] == 10, "size 0 pages by 10", text)
    text, reply = page("m", 0, 10, [{"id": "m"}])
    keys = sorted(item["key"] for item in reply["m"]["items"])
    check(keys == ["3", "k"], "map page items", text)
    for path, expected in (([{"id": "m"}, {"index": "k"}], "2.5"), ([{"id": "m"}, {"index": 3}], "x")):
        _, reply = variable("m.x", path)
        check(reply.get("m.x", {}).get("value") == expected, "map key by %s" % path, reply)
    text, _ = variable("e", [{"id": "odd"}, {"index": 99}])
    check("out of bounds for string of length" in text, "string index out of range", text)

    total = 0
    trimmed_pages = 0
    for number in range(100):
        text, reply = page("big", number, 100)
        if reply is None:
            break
        size = len(text.encode("utf-8"))
        check(size <= FRAME_MAX - 5, "page %d fits the frame (%d bytes)" % (number, size))
        items = reply["big"]["items"]
        check(all(len(item["value"].encode("utf-8")) <= 1023 for item in items), "item texts stay within 1023 bytes")
        trimmed_pages += 1 if reply["big"].get("trimmed") else 0
        check(items and items[0]["index"] == number * 100, "page %d starts at its first item" % number)
        total += len(items)
    check(trimmed_pages == 100 and total > 0, "a page too large for the frame is trimmed and says so",
          trimmed_pages, total)
    session.send(CMD_REMOVE_BREAKPOINT, breakpoint("main.zrv", 26))
    session.send(CMD_CONTINUE)
    check(session.event() == (EVT_TERMINATED, {"reason": "normal"}), "ended after the requests")
    session.finish()


def test_locals_and_the_queue_limit(program):
    session = Session(program, stdin=subprocess.PIPE)
    session.event()
    session.send(CMD_SET_BREAKPOINT, breakpoint("main.zrv", 24))
    session.send(CMD_CONTINUE)
    check(session.event(SLOW_RUN) == (EVT_BREAKPOINT_HIT, {"file": "main.zrv", "line": 24}), "stopped inside scoped()")
    _, reply = ask(session, CMD_GET_VARIABLE, {"expression": "p", "path": [{"id": "p"}]})
    check(reply.get("p", {}).get("scope") == "local" and reply["p"]["value"] == "1", "a parameter is a local", reply)
    session.send(CMD_REMOVE_BREAKPOINT, breakpoint("main.zrv", 24))
    session.send(CMD_SET_BREAKPOINT, breakpoint("main.zrv", 27))
    session.send(CMD_CONTINUE)
    check(session.event() == (EVT_BREAKPOINT_HIT, {"file": "main.zrv", "line": 27}), "stopped before readLine()")
    # While the program waits in readLine() nothing takes commands: the ring
    # fills at 32 and the rest are lost; the 32 are answered once it runs on.
    # The VM is inside readLine() once it has read the start of the line.
    vm_input = session.process.stdin
    vm_input.write(b"typed")
    vm_input.flush()
    session.send(CMD_CONTINUE)
    wait_until(lambda: unread_input(vm_input) == 0, "the VM reads its input")
    for n in range(1, 41):
        session.send(CMD_GET_VARIABLE, {"request_id": n, "expression": "answer", "path": [{"id": "answer"}]})
    # A frame of an unknown code last: once the VM has read it, it has queued
    # or dropped every request before it.
    session.send(0)
    wait_until(lambda: session.server.unread_bytes() == 0, "the VM reads the requests")
    vm_input.write(b"\n")
    vm_input.flush()
    answered = []
    while True:
        event = session.event()
        if event is None or event[0] != EVT_VARIABLE_VALUE:
            break
        answered.append(event[1]["request_id"])
    check(answered == list(range(1, 33)), "the 33rd queued command and later ones are dropped", answered)
    check(event == (EVT_TERMINATED, {"reason": "normal"}), "ended after the burst", event)
    session.finish()


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    # Closed to others, as a clone in a private home folder is: nothing here
    # may need another user to reach WORK.
    os.makedirs(WORK, mode=0o700)
    os.chmod(WORK, 0o700)
    loop = os.path.join(WORK, "loop")
    write(loop, "main.zrv", LOOP)
    program = compile_program(loop, "main.zrv")
    for test in (test_breakpoint_on_a_loop_line_stops_every_pass, test_steps_over_into_and_out_of_a_call,
                 test_step_over_before_the_start_runs_to_the_end, test_bad_frames_are_dropped_and_the_link_goes_on,
                 test_stop_debugging_runs_on_without_the_ended_event, test_lost_link_while_paused_runs_on,
                 test_no_ide_listening_runs_the_program, test_a_server_of_another_user_is_refused):
        test(program)
    values = os.path.join(WORK, "values")
    write(values, "main.zrv", VALUES)
    values_program = compile_program(values, "main.zrv")
    test_variable_replies(values_program)
    test_locals_and_the_queue_limit(values_program)
    test_a_local_is_seen_only_once_declared(os.path.join(WORK, "shadow"))
    test_sources_are_told_apart_by_relative_path(os.path.join(WORK, "two_mains"))
    test_same_named_methods_keep_their_own_lines(os.path.join(WORK, "methods"))
    print("%d passed, %d failed" % (checks - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
