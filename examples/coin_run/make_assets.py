#!/usr/bin/env python3
"""Makes the assets of Coin Run (the platformer example), in the forms the IDE's build exports them:

  coin_run/Images/tiles.bmp          tileset, 16 x 16 tiles in one row (24-bit BMP)
  coin_run/Maps/level1_tiles.gmap    the level's tile indices (255 = empty)
  coin_run/Maps/things_cells.gmap    where things start: 1 hero, 2 coin, 3 slime
  coin_run/Sprites/<name>_NNN.bmp    sprite frames, and <name>.json describing them
  coin_run/Music/theme.zmu           the compiled music resource

Usage: make_assets.py OUTPUT_FOLDER   (the program's flash: folder)
Everything is drawn here from code: no file is downloaded or copied.
"""
import json
import os
import struct
import sys

MAGENTA = 0xFF00FF  # transparent in every sprite and in the tileset
TILE = 16

# Tile indices of the tileset (cell values of the map).
GRASS, DIRT, BRICK, PLATFORM, STONE, POLE, FLAG, BUSH = range(8)
EMPTY = 255
# Cell values of the things map: where the hero, the coins and the slimes start.
THINGS = {"@": 1, "c": 2, "s": 3}

# The level, 100 x 15 cells of 16 pixels, drawn as rows of characters:
#   # grass on top of dirt   B brick   = one-way platform   S stone
#   | flag pole   F flag   * bush (scenery)   c coin   s slime   @ hero
def build_level():
    width, height = 100, 15
    rows = [[" "] * width for _ in range(height)]

    def put(x, y, c):
        rows[y][x] = c

    for y in range(12, 15):
        for x in range(width):
            if not (36 <= x <= 39 or 58 <= x <= 60):
                put(x, y, "#")
    put(3, 11, "@")
    for x in range(9, 12):
        put(x, 11, "B")
    for x in (10, 15):
        put(x, 9, "c")
    for x in range(20, 23):
        put(x, 8, "=")
    put(21, 7, "c")
    put(28, 11, "s")
    for x in range(32, 36):
        put(x, 6, "=")
    for x in (33, 35):
        put(x, 5, "c")
    for x in (37, 38):
        put(x, 9, "c")
    put(46, 10, "B")
    put(46, 11, "B")
    for x in range(50, 55):
        put(x, 9, "=")
    for x in (51, 53):
        put(x, 8, "c")
    put(59, 9, "c")
    put(64, 11, "s")
    for i, h in enumerate((1, 2, 3, 3, 2, 1)):
        for y in range(12 - h, 12):
            put(70 + i, y, "S")
    for x in (72, 73):
        put(x, 7, "c")
    put(82, 11, "s")
    put(95, 5, "F")
    for y in range(6, 12):
        put(95, y, "|")
    for x in (6, 17, 42, 55, 67, 79, 88):
        put(x, 11, "*")
    return ["".join(row) for row in rows]


LEVEL = build_level()


def bmp24(width, height, pixels):
    """A 24-bit BMP, rows bottom-up as usual; pixels[y][x] = 0xRRGGBB."""
    row_size = (3 * width + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            c = pixels[y][x]
            row += bytes((c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF))
        row += bytes(row_size - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def canvas(width, height, colour=MAGENTA):
    return [[colour] * width for _ in range(height)]


def fill(p, x0, y0, x1, y1, colour):
    for y in range(max(y0, 0), min(y1, len(p))):
        for x in range(max(x0, 0), min(x1, len(p[0]))):
            p[y][x] = colour


def ellipse(p, cx, cy, rx, ry, colour):
    for y in range(len(p)):
        for x in range(len(p[0])):
            dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
            if dx * dx + dy * dy <= 1.0:
                p[y][x] = colour


def speckle(p, x0, colours, seed):
    """Deterministic specks so the ground does not look flat."""
    state = seed
    for y in range(TILE):
        for x in range(TILE):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            if p[y][x0 + x] == colours[0] and state % 7 == 0:
                p[y][x0 + x] = colours[1]


def tileset():
    count = 8
    p = canvas(TILE * count, TILE)
    brown, dark_brown = 0x8B5A2B, 0x6B4220
    # 0 grass: green top, dirt below
    fill(p, 0, 0, TILE, TILE, brown)
    speckle(p, 0, (brown, dark_brown), 7)
    fill(p, 0, 0, TILE, 4, 0x3CB043)
    for x in range(0, TILE, 3):
        p[4][x] = 0x2E8B36
    # 1 dirt
    fill(p, TILE, 0, 2 * TILE, TILE, brown)
    speckle(p, TILE, (brown, dark_brown), 11)
    # 2 brick: red with mortar lines
    x0 = 2 * TILE
    fill(p, x0, 0, x0 + TILE, TILE, 0xB83A26)
    for y in (0, 7, 8, 15):
        fill(p, x0, y, x0 + TILE, y + 1, 0xD8C8B0)
    for x, y0, y1 in ((x0 + 7, 0, 8), (x0 + 15, 8, 16), (x0 + 3, 8, 16)):
        fill(p, x, y0, x + 1, y1, 0xD8C8B0)
    # 3 one-way platform: planks on top, see-through below
    x0 = 3 * TILE
    fill(p, x0, 0, x0 + TILE, 5, 0xC08040)
    fill(p, x0, 5, x0 + TILE, 6, 0x704010)
    fill(p, x0 + 2, 6, x0 + 4, 10, 0x704010)
    fill(p, x0 + 12, 6, x0 + 14, 10, 0x704010)
    # 4 stone
    x0 = 4 * TILE
    fill(p, x0, 0, x0 + TILE, TILE, 0x9A9A9A)
    fill(p, x0, 0, x0 + TILE, 1, 0xC8C8C8)
    fill(p, x0, 15, x0 + TILE, 16, 0x5A5A5A)
    fill(p, x0 + 15, 0, x0 + 16, 16, 0x5A5A5A)
    # 5 flag pole, 6 flag on its pole
    for x0 in (5 * TILE, 6 * TILE):
        fill(p, x0 + 7, 0, x0 + 9, TILE, 0xE8E8E8)
    fill(p, 6 * TILE + 9, 1, 6 * TILE + 16, 8, 0xF8F8F8)
    fill(p, 6 * TILE + 10, 2, 6 * TILE + 15, 7, 0x20C040)
    # 7 bush (scenery)
    x0 = 7 * TILE
    for y in range(TILE):
        for x in range(TILE):
            dx, dy = (x + 0.5 - 8) / 8, (y + 0.5 - 11) / 6
            if dx * dx + dy * dy <= 1.0:
                p[y][x0 + x] = 0x2E9E3A if (x + y) % 5 else 0x48C050
    return p


def hero_frames():
    """Four 16 x 20 frames of a running hero: legs and arms swing."""
    frames = []
    legs = [(-3, 3), (-1, 1), (3, -3), (1, -1)]
    for i in range(4):
        p = canvas(16, 20)
        fill(p, 4, 0, 12, 3, 0xC01818)        # cap
        fill(p, 10, 2, 14, 3, 0xC01818)       # its peak
        fill(p, 5, 3, 11, 8, 0xF0B080)        # face
        fill(p, 9, 4, 10, 6, 0x202020)        # eye
        fill(p, 4, 8, 12, 13, 0xE03C28)       # shirt
        arm = 1 if i % 2 else -1
        fill(p, 12, 9 + arm, 14, 11 + arm, 0xF0B080)
        fill(p, 4, 13, 12, 15, 0x2848C8)      # trousers
        back, front = legs[i]
        fill(p, 5 + back, 15, 8 + back, 19, 0x2848C8)
        fill(p, 8 + front, 15, 11 + front, 19, 0x2848C8)
        fill(p, 4 + back, 19, 8 + back, 20, 0x6B3A1A)   # shoes
        fill(p, 8 + front, 19, 12 + front, 20, 0x6B3A1A)
        frames.append(p)
    return frames


def coin_frames():
    """Six 12 x 12 frames of a spinning coin."""
    frames = []
    for half_width in (5.5, 4.5, 2.5, 1, 2.5, 4.5):
        p = canvas(12, 12)
        ellipse(p, 6, 6, half_width, 5.5, 0xD4A017)
        ellipse(p, 6, 6, max(half_width - 1.5, 0.5), 4, 0xFFD700)
        frames.append(p)
    return frames


def slime_frames():
    """Two 16 x 12 frames of a slime, squashed and stretched."""
    frames = []
    for rx, ry in ((7.5, 5), (6.5, 6)):
        p = canvas(16, 12)
        ellipse(p, 8, 12 - ry, rx, ry, 0x7B2FBE)
        fill(p, 5, 12 - int(ry) - 1, 7, 12 - int(ry) + 1, 0xFFFFFF)
        fill(p, 10, 12 - int(ry) - 1, 12, 12 - int(ry) + 1, 0xFFFFFF)
        frames.append(p)
    return frames


def level_cells():
    width, height = len(LEVEL[0]), len(LEVEL)
    tiles = bytearray([EMPTY]) * (width * height)
    things = bytearray(width * height)
    for y, row in enumerate(LEVEL):
        assert len(row) == width, "row %d is %d wide" % (y, len(row))
        for x, c in enumerate(row):
            cell = y * width + x
            if c == "#":
                above = LEVEL[y - 1][x] if y > 0 else " "
                tiles[cell] = DIRT if above == "#" else GRASS
            elif c in "B=S|F*":
                tiles[cell] = {"B": BRICK, "=": PLATFORM, "S": STONE, "|": POLE, "F": FLAG, "*": BUSH}[c]
            elif c in THINGS:
                things[cell] = THINGS[c]
    return width, height, tiles, things


def music():
    """A looping two-channel tune: a square-wave lead and a triangle bass."""
    tick_ms = 25
    instruments = []
    for wave, volume, attack, decay, sustain, release in ((0, 110, 4, 120, 90, 60), (1, 160, 2, 60, 150, 40)):
        record = bytearray(26)
        record[0] = len(instruments)
        record[1] = 0  # tone
        record[2] = wave
        record[3] = volume
        record[4] = 30  # duty
        struct.pack_into("<HHBH", record, 7, attack, decay, sustain, release)
        instruments.append(bytes(record))
    C4, D4, E4, F4, G4, A4, B4, C5, D5, E5, G5 = 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 79
    lead = [C5, E5, G5, E5, D5, G4, B4, D5, A4, C5, E5, C5, B4, G4, D5, B4,
            C5, E5, G5, E5, F4, A4, C5, A4, G4, B4, D5, B4, C5, G4, C5, 0]
    bass = [36, 0, 43, 0, 43, 0, 38, 0, 45, 0, 40, 0, 43, 0, 38, 0,
            36, 0, 43, 0, 41, 0, 41, 0, 43, 0, 43, 0, 36, 0, 36, 0]
    stream = bytearray()
    stream += bytes((0xEC, 0, 0, 0xEC, 1, 1))  # instruments of channels 0 and 1
    eighth = 7  # wait code 7: 8 ticks of the default table, 200 ms
    for note, low in zip(lead, bass):
        stream += bytes(((1 << 4) | 0, low))       # bass note, no wait
        stream += bytes(((0 << 4) | eighth, note))  # lead note, then wait
    stream += bytes((0xC0,))
    header = bytes((0x11, tick_ms, 200)) + struct.pack("<H", 0) + bytes((len(instruments),))
    return header + b"".join(instruments) + bytes(stream)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".part"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def export_sprite(folder, name, frames, fps):
    height, width = len(frames[0]), len(frames[0][0])
    for i, frame in enumerate(frames):
        write(os.path.join(folder, "%s_%03d.bmp" % (name, i)), bmp24(width, height, frame))
    description = {"frameWidth": width, "frameHeight": height, "totalFrames": len(frames), "fps": fps,
                   "suffix": 3, "backgroundcolor": MAGENTA}
    write(os.path.join(folder, name + ".json"), json.dumps(description).encode())


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = os.path.join(sys.argv[1], "coin_run")
    tiles = tileset()
    write(os.path.join(root, "Images", "tiles.bmp"), bmp24(len(tiles[0]), TILE, tiles))
    width, height, cells, things = level_cells()
    for name, data in (("level1_tiles", cells), ("things_cells", things)):
        gmap = b"GMAP" + struct.pack("<BHHBBB", 1, width, height, TILE, TILE, 0) + bytes(data)
        write(os.path.join(root, "Maps", name + ".gmap"), gmap)
    sprites = os.path.join(root, "Sprites")
    export_sprite(sprites, "hero", hero_frames(), 10)
    export_sprite(sprites, "coin", coin_frames(), 12)
    export_sprite(sprites, "slime", slime_frames(), 4)
    write(os.path.join(root, "Music", "theme.zmu"), music())


if __name__ == "__main__":
    main()
