"""The IDE's end of the debugger link, for tests and tools.

The IDE listens on an AF_UNIX SOCK_SEQPACKET socket and starts ZorvVM with
--debug --debug-pipe=PATH; the VM connects. Each message is one frame:
code (1 byte), payload length (u32 little-endian), UTF-8 JSON payload.
Frames are at most 16384 bytes in both directions.
"""
import fcntl
import json
import os
import select
import socket
import struct
import subprocess
import termios

FRAME_MAX = 16384
# How long a wait for the VM may take before it counts as a hang: a guard
# only, far above what a loaded machine needs.
PATIENCE = 120.0

# IDE to VM.
CMD_SET_BREAKPOINT = 1
CMD_REMOVE_BREAKPOINT = 2
CMD_CONTINUE = 3
CMD_STEP_OVER = 4
CMD_STEP_INTO = 5
CMD_STEP_OUT = 6
CMD_GET_VARIABLE = 7
CMD_GET_VARIABLE_PAGE = 8
CMD_STOP_DEBUGGING = 9

# VM to IDE.
EVT_BREAKPOINT_HIT = 1
EVT_STEP_COMPLETE = 2
EVT_TERMINATED = 4
EVT_READY = 5
EVT_VARIABLE_VALUE = 7
EVT_VARIABLE_PAGE = 8


def encode_frame(code, payload=None):
    """payload: None, bytes, str or a JSON-able object (sent compact)."""
    if payload is None:
        data = b""
    elif isinstance(payload, bytes):
        data = payload
    elif isinstance(payload, str):
        data = payload.encode("utf-8")
    else:
        data = json.dumps(payload, separators=(",", ":")).encode("utf-8")
    return struct.pack("<BI", code, len(data)) + data


def decode_frame(message):
    """(code, payload bytes) of one message; raises ValueError when malformed."""
    if len(message) < 5:
        raise ValueError("frame shorter than its header: %d bytes" % len(message))
    code, length = struct.unpack_from("<BI", message)
    if length != len(message) - 5:
        raise ValueError("length field %d, payload %d bytes" % (length, len(message) - 5))
    return code, message[5:]


class DebugServer:
    """Listens at path, starts the VM, accepts it and exchanges frames."""

    def __init__(self, path):
        self.path = path
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        if os.path.exists(path):
            os.unlink(path)
        self.listener.bind(path)
        os.chmod(path, 0o600)
        self.listener.listen(1)
        self.link = None
        self.process = None

    def start_vm(self, vm, program, extra_args=(), env=None, stdin=None):
        args = [vm, "--debug", "--debug-pipe=" + self.path] + list(extra_args) + [program]
        self.process = subprocess.Popen(args, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        return self.process

    def accept(self, timeout=PATIENCE):
        self.listener.settimeout(timeout)
        self.link, _ = self.listener.accept()
        uid = struct.unpack("3i", self.link.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))[1]
        if uid != os.getuid():
            self.link.close()
            raise PermissionError("debugger client runs as another user")
        return self.link

    def send(self, code, payload=None):
        self.link.send(encode_frame(code, payload))

    def send_raw(self, message):
        self.link.send(message)

    def unread_bytes(self):
        """Bytes sent that the VM has not read from the socket yet."""
        return struct.unpack("i", fcntl.ioctl(self.link.fileno(), termios.TIOCOUTQ, b"\0" * 4))[0]

    def receive(self, timeout=PATIENCE):
        """(code, payload text) of the next frame, or None at timeout or end."""
        ready, _, _ = select.select([self.link], [], [], timeout)
        if not ready:
            return None
        message = self.link.recv(FRAME_MAX + 1)
        if not message:
            return None
        if len(message) > FRAME_MAX:
            raise ValueError("frame of %d bytes exceeds the limit" % len(message))
        code, payload = decode_frame(message)
        return code, payload.decode("utf-8")

    def receive_json(self, timeout=PATIENCE):
        """(code, parsed payload) of the next frame, or None."""
        frame = self.receive(timeout)
        if frame is None:
            return None
        code, text = frame
        return code, (json.loads(text) if text else None)

    def close(self):
        if self.link is not None:
            self.link.close()
            self.link = None
        self.listener.close()
        if os.path.exists(self.path):
            os.unlink(self.path)
