#!/usr/bin/env python3
"""Sprites, scenes and grid maps under the debugger: variable replies, pages,
member paths and the sprite list members, compared byte for byte with
golden/property_pages.txt (object addresses replaced by <ref>).

usage: property_pages_test.py COMPILER VM WORK_DIR
ZORV_UPDATE_GOLDEN=1 rewrites the golden file from this run.
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from debug_link import *  # noqa: E402,F401,F403

COMPILER, VM, WORK = sys.argv[1:4]
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden", "property_pages.txt")
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")

PROGRAM = """use File
use Bitmap
use Sprite
use Scene
use GridMap

func solidBitmap(name, width, height, colour)
  var path = "flash:" + name + ".bmp"
  var out = File.open(path, "wb")
  Bitmap.writeHeader(out, width, height, 24)
  var row = []
  for (var i = 0; i < width; i++)
    row.append(colour)
  end
  for (var y = 0; y < height; y++)
    Bitmap.writeLine(out, row)
  end
  out.close()
  return Bitmap.load(path)
end

var art = solidBitmap("box", 16, 8, 0xFF0000)
var tiles = solidBitmap("tiles", 32, 8, 0x00FF00)
var plain = Sprite.new(10, 20, art)
var body = Sprite.new(-3.5, 7.25, art)
body.collider = [1, 2, 3]
body.velocity = [1.5, -2]
body.acceleration = [0.25, 3]
body.friction = 0.3
body.mass = 2.5
body.bodyType = Sprite.DYNAMIC
body.angle = 45
body.yoyo = true
body.flipX = true
body.frameRate = 7
var odd = Sprite.new(art)
odd.collider = [4, 5, 6, 7]
odd.pivot = [-2, 3]
var grid = GridMap.new(6, 4)
grid.tSize(8, 8)
grid.tileset = tiles
grid.solids = [1, 2]
grid.platforms = [3, 4, 5, 6, 7, 8, 9]
grid.x = 12.5
grid.bouncy = true
grid.elasticity = 0.75
grid.wrapY = true
var bare = GridMap.new(2, 3)
var scene = Scene.new()
scene.addSprite(plain)
scene.setGridMap(grid)
scene.follow(plain, 0.5)
scene.setBounds(0, 0, 100, 50)
scene.gravity = 9.5
scene.iters = 7
scene.update()
var empty = Scene.new()
var all = [plain, body, grid, bare, scene, odd]
var m = {"s": plain, "g": grid, "c": scene}
println("ready")
"""
STOP_LINE = PROGRAM.count("\n")

NAMES = ["plain", "body", "odd", "grid", "bare", "scene", "empty", "all", "m"]
PAGED = ["plain", "body", "odd", "grid", "bare", "scene", "empty"]
MEMBERS = [
    ("plain", "x"), ("plain", "Y"), ("plain", "pingPong"), ("body", "YOYO"), ("body", "velocityX"),
    ("body", "accelerationY"), ("plain", "velocityY"), ("body", "mass"), ("plain", "friction"),
    ("body", "frames"), ("body", "isCollidable"), ("body", "collider"), ("body", "nothing"),
    ("grid", "solids"), ("grid", "solidsList"), ("grid", "platforms"), ("grid", "tileset"), ("bare", "tileset"),
    ("bare", "solids"), ("grid", "elastic"), ("grid", "BOUNCY"), ("grid", "cellCount"), ("grid", "emptyTile"),
    ("scene", "follow"), ("scene", "smoothFactor"), ("scene", "iters"), ("scene", "solverIterations"),
    ("scene", "cullRight"), ("scene", "useBounds"), ("empty", "cameraX"), ("scene", "sprites"),
]
LIST_MEMBERS = ["collider", "velocity", "acceleration", "bodyType"]


def normalise(text):
    return re.sub(r'"ref_id":"[^"]*"', '"ref_id":"<ref>"', text)


def ask(server, code, request):
    server.send(code, request)
    frame = server.receive(10.0)
    if frame is None or frame[0] != code:
        return "NO REPLY %r" % (frame,)
    return normalise(frame[1])


def collect(program):
    server = DebugServer(os.path.join(WORK, "pages.sock"))
    process = server.start_vm(VM, program, env=ENV)
    server.accept()
    lines = []
    server.receive_json(10.0)
    server.send(CMD_SET_BREAKPOINT, {"file": "main.zrv", "line": STOP_LINE})
    server.send(CMD_CONTINUE)
    stop = server.receive_json(60.0)
    if stop != (EVT_BREAKPOINT_HIT, {"file": "main.zrv", "line": STOP_LINE}):
        process.kill()
        sys.exit("did not stop at the last line: %r" % (stop,))

    def variable(label, path):
        request = {"request_id": 1, "expression": label, "path": path}
        lines.append("value %s\n%s" % (label, ask(server, CMD_GET_VARIABLE, request)))

    def page(label, path, number, size):
        request = {"request_id": 2, "expression": label, "path": path, "page": number, "size": size}
        lines.append("page %s %d/%d\n%s" % (label, number, size, ask(server, CMD_GET_VARIABLE_PAGE, request)))

    for name in NAMES:
        variable(name, [{"id": name}])
    for name in PAGED:
        page(name, [{"id": name}], 0, 30)
        page(name, [{"id": name}], 1, 10)
    page("all", [{"id": "all"}], 0, 10)
    page("m", [{"id": "m"}], 0, 10)
    for name, member in MEMBERS:
        variable("%s.%s" % (name, member), [{"id": name}, {"member": member}])
    page("grid.platforms", [{"id": "grid"}, {"member": "platforms"}], 0, 10)
    variable("all[1].mass", [{"id": "all"}, {"index": 1}, {"member": "mass"}])
    variable("m.c.cameraY", [{"id": "m"}, {"index": "c"}, {"member": "cameraY"}])
    for name in ("plain", "body", "odd"):
        for member in LIST_MEMBERS:
            path = [{"id": name}, {"member": member}]
            label = "%s.%s" % (name, member)
            variable(label, path)
            for number, size in ((0, 2), (1, 2), (0, 10), (5, 2)):
                page(label, path, number, size)
    variable("body.collider.x", [{"id": "body"}, {"member": "collider"}, {"member": "x"}])
    variable("all[0].velocity", [{"id": "all"}, {"index": 0}, {"member": "velocity"}])

    server.send(CMD_REMOVE_BREAKPOINT, {"file": "main.zrv", "line": STOP_LINE})
    server.send(CMD_CONTINUE)
    server.receive_json(10.0)
    try:
        process.communicate(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
    server.close()
    return "\n".join(lines) + "\n"


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    source = os.path.join(WORK, "main.zrv")
    with open(source, "w") as handle:
        handle.write(PROGRAM)
    program = os.path.join(WORK, "main.zxr")
    result = subprocess.run([COMPILER, "-i", source, "-o", program], capture_output=True, text=True, cwd=WORK)
    if result.returncode != 0:
        sys.exit("compile failed:\n" + result.stdout + result.stderr)
    replies = collect(program)
    if os.environ.get("ZORV_UPDATE_GOLDEN") == "1":
        os.makedirs(os.path.dirname(GOLDEN), exist_ok=True)
        with open(GOLDEN, "w") as handle:
            handle.write(replies)
        print("golden file written: %d replies" % replies.count("\n{"))
    with open(GOLDEN) as handle:
        expected = handle.read().split("\n")
    actual = replies.split("\n")
    failed = 0
    for i in range(0, max(len(expected), len(actual)), 2):
        want = expected[i:i + 2]
        got = actual[i:i + 2]
        if want != got:
            failed += 1
            print("FAIL: %s\n  expected %s\n  actual   %s" % (want[:1], want[1:], got))
    total = max(len(expected), len(actual)) // 2
    print("%d passed, %d failed" % (total - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
