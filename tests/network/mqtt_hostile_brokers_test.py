#!/usr/bin/env python3
"""The MQTT module against fake brokers on 127.0.0.1 that misbehave: one that
streams PUBLISH packets without pause, one that refuses every CONNECT, one that
never answers it, and one that drops the connection (the client must subscribe
again by itself). The flood and the drop follow the script's own steps, so no
outcome depends on how fast the machine is.

usage: mqtt_hostile_brokers_test.py COMPILER VM WORK_DIR
"""
import os
import shutil
import socket
import subprocess
import sys
import threading
import time

COMPILER, VM, WORK = sys.argv[1:4]
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
# A guard against a hang, far above what a loaded machine needs.
PATIENCE = 120
failures = []


def check(condition, message, *details):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
        for detail in details:
            print(detail)


def packet(header, body):
    length, encoded = len(body), bytearray()
    while True:
        byte = length % 128
        length //= 128
        encoded.append(byte | (0x80 if length else 0))
        if not length:
            break
    return bytes([header]) + bytes(encoded) + body


def publish_packet(topic, payload):
    return packet(0x30, len(topic).to_bytes(2, "big") + topic + payload)


def read_packet(connection):
    """(header, body) of the next packet, or None when the peer closed."""
    def exactly(count):
        data = b""
        while len(data) < count:
            chunk = connection.recv(count - len(data))
            if not chunk:
                return None
            data += chunk
        return data
    first = exactly(1)
    if first is None:
        return None
    length, multiplier = 0, 1
    while True:
        byte = exactly(1)
        if byte is None:
            return None
        length += (byte[0] & 0x7F) * multiplier
        multiplier *= 128
        if not byte[0] & 0x80:
            break
    body = exactly(length)
    return None if body is None else (first[0], body)


class FakeBroker:
    """Accepts connections and hands each to `session(connection, index)`."""

    def __init__(self, session):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.session = session
        self.connections = 0
        self.packets = []  # (session index, header) of everything received
        self.lock = threading.Lock()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with self.lock:
                index = self.connections
                self.connections += 1
            threading.Thread(target=self.run, args=(connection, index), daemon=True).start()

    def run(self, connection, index):
        try:
            self.session(self, connection, index)
        except OSError:
            pass
        finally:
            connection.close()

    def record(self, index, header, body=b""):
        with self.lock:
            self.packets.append((index, header & 0xF0, body))

    def count(self, header, index=None):
        with self.lock:
            return sum(1 for i, h, _ in self.packets if h == header and (index is None or i == index))

    def published_topics(self):
        with self.lock:
            return [body[2:2 + int.from_bytes(body[:2], "big")] for _, h, body in self.packets if h == 0x30]


def run_script(name, text, port, timeout=PATIENCE):
    folder = os.path.join(WORK, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    source = os.path.join(folder, name + ".zrv")
    with open(source, "w") as handle:
        handle.write(text)
    program = os.path.join(folder, name + ".zxr")
    compiled = subprocess.run([COMPILER, "-i", source, "-o", program], capture_output=True, text=True)
    if compiled.returncode != 0:
        sys.exit("compile failed: " + name + "\n" + compiled.stdout + compiled.stderr)
    with open(os.path.join(folder, "boot.cfg"), "w") as handle:
        handle.write('{"mqtt": {"enable": true, "server": "127.0.0.1", "port": %d}}' % port)
    try:
        result = subprocess.run([VM, program], capture_output=True, text=True, env=ENV, timeout=timeout)
    except subprocess.TimeoutExpired as expired:
        check(False, name + ": the VM did not end within %d s" % timeout, expired.stdout, expired.stderr)
        return subprocess.CompletedProcess(expired.cmd, None, expired.stdout or "", expired.stderr or "")
    return result


def streaming_session(broker, connection, index):
    """Streams PUBLISH packets without pause until the client goes away."""
    read_packet(connection)  # CONNECT
    connection.sendall(bytes([0x20, 0x02, 0x00, 0x00]))
    flood = publish_packet(b"zorv/flood", b"x" * 200) * 64
    give_up = time.monotonic() + PATIENCE
    connection.setblocking(False)
    while time.monotonic() < give_up:
        try:
            connection.send(flood)
        except BlockingIOError:
            time.sleep(0.0005)
        try:
            if connection.recv(65536) == b"":
                return
        except BlockingIOError:
            pass


# The flood lasts as long as the script: publish must go on under it (a
# publish that waited for the flood to end would never return).
STREAM_SCRIPT = """use MQTT
use Power
while (not MQTT.isConnect())
  Power.sleep()
end
var queued = 0
var count = 0
while (count < 3000)
  if (MQTT.publish("zorv/out", "tick")) then
    queued = queued + 1
  end
  count = count + 1
end
println("connected ", MQTT.isConnect())
println("publishes ", count, " queued ", queued > 0)
"""


def test_streaming_broker():
    broker = FakeBroker(streaming_session)
    result = run_script("mqtt_stream", STREAM_SCRIPT, broker.port)
    output = result.stdout
    check("connected true" in output, "stream: the connection stays up", output + result.stderr)
    check("publishes 3000 queued true" in output, "stream: publish keeps running under the flood", output)
    check(result.returncode == 0, "stream: the VM ended normally under the flood", output + result.stderr)


def refusing_session(broker, connection, index):
    read_packet(connection)
    connection.sendall(bytes([0x20, 0x02, 0x00, 0x05]))  # not authorised
    time.sleep(1)


def silent_session(broker, connection, index):
    read_packet(connection)  # CONNECT, never answered
    time.sleep(30)


REFUSED_SCRIPT = """use MQTT
use Power
var rounds = 0
var anyConnected = false
var anyPublished = false
while (rounds < 30)
  anyConnected = anyConnected or MQTT.isConnect()
  anyPublished = anyPublished or MQTT.publish("zorv/out", "x")
  Power.sleep()
  rounds = rounds + 1
end
println("connected ", anyConnected, " published ", anyPublished)
"""


def test_refusing_brokers():
    for name, session in (("mqtt_refused", refusing_session), ("mqtt_silent", silent_session)):
        broker = FakeBroker(session)
        result = run_script(name, REFUSED_SCRIPT, broker.port)
        output = result.stdout
        check("connected false published false" in output, name + ": neither connected nor published",
              output + result.stderr)
        check(result.returncode == 0, name + ": the VM ended normally", output + result.stderr)


def dropping_session(broker, connection, index):
    """First session: accepts, takes the SUBSCRIBE, and drops the connection
    when the script publishes on zorv/drop. Second: accepts and publishes on
    the topic once a SUBSCRIBE came in."""
    while True:
        received = read_packet(connection)
        if received is None:
            return
        header, body = received
        broker.record(index, header, body)
        if header & 0xF0 == 0x10:
            connection.sendall(bytes([0x20, 0x02, 0x00, 0x00]))
        elif header & 0xF0 == 0x80:
            connection.sendall(bytes([0x90, 0x03]) + body[:2] + b"\x00")
            if index > 0:
                connection.sendall(publish_packet(b"zorv/in", b"after reconnect"))
        elif header & 0xF0 == 0x30 and index == 0 and body[2:2 + int.from_bytes(body[:2], "big")] == b"zorv/drop":
            return


DROP_SCRIPT = """use MQTT
use Power
var got = ""
func onMessage(topic, payload)
  got = payload
end
MQTT.callback(onMessage)
while (not MQTT.isConnect())
  Power.sleep()
end
println("subscribed ", MQTT.subscribe("zorv/in"))
println("oversized ", MQTT.publish("zorv/out", "%(big)s"))
println("still connected ", MQTT.isConnect())
MQTT.publish("zorv/drop", "")
while (got == "")
  Power.sleep()
end
println("got ", got)
""" % {"big": "y" * 3000}


def test_resubscribe_and_oversized_publish():
    broker = FakeBroker(dropping_session)
    result = run_script("mqtt_resubscribe", DROP_SCRIPT, broker.port)
    output = result.stdout
    check("oversized false" in output, "an oversized publish is refused", output + result.stderr)
    check("still connected true" in output, "an oversized publish keeps the connection", output)
    check("got after reconnect" in output, "the reconnected client subscribed again by itself", output + result.stderr)
    check(broker.count(0x10, 0) == 1 and broker.count(0x80, 1) == 1,
          "one CONNECT on the first session, one SUBSCRIBE after the reconnection", str(broker.packets))
    check(broker.published_topics() == [b"zorv/drop"], "the oversized publish never reached the broker",
          str(broker.packets))


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    tests = [test_streaming_broker, test_refusing_brokers, test_resubscribe_and_oversized_publish]
    threads = [threading.Thread(target=test) for test in tests]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        sys.exit(1)
    print("hostile MQTT brokers: all checks passed")
