#!/usr/bin/env python3
"""Plays the platformer example Coin Run headless with scripted keys and checks its
screenshots: the sky and the tiles are drawn, the hero is on screen, no frame
is black, and the view scrolls as the hero runs.

Usage: coin_run_test.py COMPILER VM ASSET_SCRIPT GAME_SOURCE WORK_FOLDER

The keys and the screenshots come from a playback file (ZORV_PLAYBACK): the
VM holds the keys from the given updates on and writes the frames through
SDL_RenderReadPixels. Each update is a 60 Hz frame of the display's clock, so
the run is the same on a busy machine as on an idle one.
"""
import os
import shutil
import struct
import subprocess
import sys

SHOT_EVERY = 25
LAST_UPDATE = 300
TIMEOUT = 240

SKY = 0x5C94FC
GRASS = 0x3CB043
DIRT = 0x8B5A2B
SHIRT = 0xE03C28
CAP = 0xC01818


def fail(message, *logs):
    print("FAIL: " + message)
    for title, text in logs:
        print("---- %s ----\n%s" % (title, text))
    sys.exit(1)


def read_bmp(path):
    """(width, height, rows of 0xRRGGBB) of a 24-bit BMP."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError("%s is not a BMP" % path)
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits != 24:
        raise ValueError("%s has %d bits per pixel" % (path, bits))
    row_size = (3 * width + 3) & ~3
    rows = []
    for r in range(abs(height)):
        start = offset + r * row_size
        row = [data[start + 3 * x + 2] << 16 | data[start + 3 * x + 1] << 8 | data[start + 3 * x]
               for x in range(width)]
        rows.append(row)
    if height > 0:
        rows.reverse()
    return width, abs(height), rows


def near(a, b, tolerance=8):
    """Colours equal within the precision of the 16-bit images."""
    return all(abs(((a >> s) & 0xFF) - ((b >> s) & 0xFF)) <= tolerance for s in (0, 8, 16))


def count(rows, colour, y0=0, y1=None):
    return sum(1 for row in rows[y0:y1] for c in row if near(c, colour))


def playback_script(folder):
    lines = ["# held keys and screenshots for the Coin Run test", "1 frame 16"]
    shots = []
    for update in range(1, LAST_UPDATE + 1, SHOT_EVERY):
        name = os.path.join(folder, "shot_%03d.bmp" % update)
        lines.append("%d shot %s" % (update, name))
        shots.append((update, name))
    # Run right from update 10 and jump now and then to clear bricks and slimes.
    lines.append("10 keys Right")
    for update in range(40, LAST_UPDATE, 30):
        lines.append("%d keys Right Space" % update)
        lines.append("%d keys Right" % (update + 4))
    lines.append("%d quit" % LAST_UPDATE)
    return "\n".join(lines) + "\n", shots


def main():
    compiler, vm, asset_script, source, work = sys.argv[1:6]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    made = subprocess.run([sys.executable, asset_script, work], capture_output=True, text=True)
    if made.returncode != 0:
        fail("the asset script failed", ("output", made.stdout + made.stderr))
    program = os.path.join(work, "coin_run.zxr")
    compiled = subprocess.run([compiler, "-i", source, "-o", program], capture_output=True, text=True,
                              errors="replace", timeout=TIMEOUT)
    if compiled.returncode != 0:
        fail("compile failed", ("compiler", compiled.stdout + compiled.stderr))

    script, shots = playback_script(work)
    playback = os.path.join(work, "keys.play")
    with open(playback, "w") as f:
        f.write(script)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ZORV_PLAYBACK=playback)
    run = subprocess.run([vm, program], capture_output=True, text=True, errors="replace", timeout=TIMEOUT,
                         cwd=work, env=env)
    logs = (("vm stdout", run.stdout), ("vm stderr", run.stderr))
    if run.returncode != 0:
        fail("exit code %d (the playback closes the window: 0 expected)" % run.returncode, *logs)
    for line in ("Coin Run: ", "Keyboard: you play now."):
        if line not in run.stdout:
            fail("missing line: " + line, *logs)

    images = {}
    hero_seen = []
    for update, path in shots:
        if not os.path.exists(path):
            fail("no screenshot of update %d" % update, *logs)
        width, height, rows = read_bmp(path)
        if (width, height) != (320, 240):
            fail("screenshot %s is %dx%d" % (path, width, height))
        images[update] = rows
        total = width * height
        black = count(rows, 0x000000, 14)  # below the HUD bar
        if black > total // 4:
            fail("update %d: %d of %d pixels are black" % (update, black, total))
        if count(rows, SKY) < total // 5:
            fail("update %d: hardly any sky" % update)
        if count(rows, GRASS, 150) + count(rows, DIRT, 150) < 1000:
            fail("update %d: no ground tiles in the lower part" % update)
        if count(rows, SHIRT) >= 20 and count(rows, CAP) >= 10:
            hero_seen.append(update)

    # The hero is on screen in every shot (the frame times are fixed, so the
    # run is the same each time).
    if len(hero_seen) != len(shots):
        fail("the hero is missing from screenshots: seen only at updates %s" % hero_seen, *logs)

    # The hero ran: the ground in view changed from the ground at the start.
    first = images[shots[0][0]]
    changed = max(sum(1 for y in range(150, 240) for x in range(320) if not near(first[y][x], rows[y][x]))
                  for rows in images.values())
    if changed < 500:
        fail("the view did not scroll (at most %d ground pixels changed)" % changed, *logs)
    print("ok: %d screenshots checked, the hero seen in %d" % (len(shots), len(hero_seen)))


if __name__ == "__main__":
    main()
