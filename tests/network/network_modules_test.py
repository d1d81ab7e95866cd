#!/usr/bin/env python3
"""The MQTT and Http modules driven by real peers on 127.0.0.1: a mosquitto
broker started here, mosquitto_pub/mosquitto_sub, and a local HTTP server.

usage: network_modules_test.py COMPILER VM WORK_DIR SOURCE_DIR
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

COMPILER, VM, WORK, SOURCE = sys.argv[1:5]
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
# The longest any wait below may take: a guard against a hang, far above what
# a loaded machine needs.
PATIENCE = 60
failures = []


def check(condition, message, *details):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
        for detail in details:
            print(detail)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def compile_program(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, name + ".zrv")
    with open(source, "w") as handle:
        handle.write(text)
    program = os.path.join(folder, name + ".zxr")
    result = subprocess.run([COMPILER, "-i", source, "-o", program], capture_output=True, text=True)
    if result.returncode != 0:
        print(result.stdout + result.stderr)
        sys.exit("compile failed: " + name)
    return program


def wait_until(condition):
    """Polls the condition until it holds; False after PATIENCE seconds."""
    give_up = time.monotonic() + PATIENCE
    while not condition():
        if time.monotonic() > give_up:
            return False
        time.sleep(0.05)
    return True


def start_broker(port, config):
    broker = subprocess.Popen(["mosquitto", "-c", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def listening():
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            return False
    if wait_until(listening):
        return broker
    broker.kill()
    sys.exit("mosquitto did not start")


MQTT_SCRIPT = """use MQTT
use Power
var received = 0
func onMessage(topic, payload)
  println("got ", topic, " ", payload)
  received = received + 1
end
func wrongArity(topic)
  println("never")
end
println(MQTT.callback(42))
MQTT.callback(onMessage)
MQTT.subscribe("zorv/in")
var wasConnected = true
while (received < 2)
  var connected = MQTT.isConnect()
  if (connected and not wasConnected) then
    MQTT.subscribe("zorv/in")
  end
  if (wasConnected and not connected) then
    println("link down")
  end
  wasConnected = connected
  MQTT.publish("zorv/out", "ping")
  Power.sleep()
end
var stats = MQTT.intStats()
println("received ", received, " dequeued ", stats["dequeued"] >= 2)
MQTT.callback(wrongArity)
"""


def test_mqtt():
    port = free_port()
    folder = os.path.join(WORK, "mqtt")
    shutil.rmtree(folder, ignore_errors=True)
    program = compile_program(folder, "mqtt_roundtrip", MQTT_SCRIPT)
    with open(os.path.join(folder, "boot.cfg"), "w") as handle:
        handle.write('{"mqtt": {"enable": true, "server": "127.0.0.1", "port": %d}}' % port)
    config = os.path.join(folder, "mosquitto.conf")
    with open(config, "w") as handle:
        handle.write("listener %d 127.0.0.1\nallow_anonymous true\n" % port)

    broker = start_broker(port, config)
    subscriber = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-t", "zorv/out", "-C", "1"],
                                  stdout=subprocess.PIPE, text=True)
    vm = subprocess.Popen([VM, program], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=ENV)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(vm.stdout), daemon=True)
    reader.start()

    def publish_until(text, seen):
        def heard():
            if any(seen in line for line in lines):
                return True
            subprocess.run(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(port), "-t", "zorv/in", "-m", text],
                           stderr=subprocess.DEVNULL)
            time.sleep(0.2)
            return False
        return wait_until(heard)

    try:
        check(publish_until("first", "got zorv/in first"), "the script's callback got the first message", "".join(lines))
        out, _ = subscriber.communicate(timeout=PATIENCE)
        check(out.strip() == "ping", "mosquitto_sub received the script's publish", out)

        # The broker restarts once the script has seen the link go down: the
        # client reconnects and the script subscribes again.
        before = len(lines)
        broker.terminate()
        broker.wait()
        check(wait_until(lambda: any("link down" in line for line in lines[before:])),
              "the script saw the broker go", "".join(lines))
        broker = start_broker(port, config)
        check(publish_until("again", "got zorv/in again"), "a message after the broker restart", "".join(lines))
        vm.wait(timeout=PATIENCE)
        reader.join(timeout=PATIENCE)
        output = "".join(lines)
        check(vm.returncode == 0, "the VM ended normally", output)
        check("Error 9" in output, "callback with an integer returns ERR_INVALID_ARG_NUMBER", output)
        check("received 2 dequeued true" in output, "two messages received and counted", output)
        check("never" not in output, "a callback of the wrong arity never runs", output)
    finally:
        for process in (vm, subscriber, broker):
            if process.poll() is None:
                process.kill()
                process.wait()


HTTP_SCRIPT = """use Http
Http.timeout(60000)
println(Http.get("%(base)s/hello"), " ", Http.status())
println(Http.get("%(base)s/missing"), " ", Http.status())
Http.setHeader("X-Test", "one")
Http.setHeader("X-Test", "two")
var echoed = Http.post("%(base)s/echo", "payload")
println(echoed.contains('["X-Test", "two"]'), " ", echoed.contains('"Content-Type", "application/json"'))
Http.setHeader("content-type", "text/plain")
echoed = Http.post("%(base)s/echo", "x", "application/xml")
println(echoed.contains("text/plain"), " ", echoed.contains("application/xml"))
println(Http.setHeader("X-Bad", "a\\r\\nX-Injected: 1"))
Http.clearHeaders()
println(Http.get("not a url"), " ", Http.error(), " ", Http.status())
println(Http.get("file:///etc/passwd"), " ", Http.error())
println(Http.timeout(-5), " ", Http.timeout(), " ", Http.timeout(2.5))
Http.timeout(300)
println(Http.get("%(base)s/hang"), " ", Http.error())
"""

HTTP_EXPECTED = [
    "hello world 200",
    "no such page 404",
    "true true",
    "true false",
    "Error 8",
    "nil Invalid URL 0",
    "nil Invalid URL",
    "true 0 Error 7",
    "nil Network error",
]


def test_http():
    server = subprocess.Popen([sys.executable, os.path.join(SOURCE, "tests", "tools", "http_test_server.py")],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        base = "http://127.0.0.1:" + server.stdout.readline().strip()
        folder = os.path.join(WORK, "http")
        shutil.rmtree(folder, ignore_errors=True)
        program = compile_program(folder, "http_requests", HTTP_SCRIPT % {"base": base})
        result = subprocess.run([VM, program], capture_output=True, text=True, env=ENV, timeout=PATIENCE * 2)
        output = result.stdout
        start = output.find("VM: Launching VM")
        for expected in HTTP_EXPECTED:
            check(expected in output[start:], "Http: " + expected, output)
        check(result.returncode == 0, "the Http program ended normally", output + result.stderr)
    finally:
        server.kill()
        server.wait()


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    test_http()
    test_mqtt()
    if failures:
        sys.exit(1)
    print("network modules: all checks passed")
