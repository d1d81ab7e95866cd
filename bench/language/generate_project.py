#!/usr/bin/env python3
"""Writes a project for the language-service benchmarks: Code/main.zrv of about
LINES lines and FILES - 1 library files it imports, made of the constructs
real games use (classes with fields and methods, functions with locals and
loops, module calls, lists and maps).

usage: generate_project.py OUT_DIR [LINES] [FILES] [--comments]

With --comments, every line of the main file is a comment line or follows
one (each line of code has a comment line above it), the form that gives the
doc-comment scanner the most to attach.
"""
import os
import random
import sys


def library(index, lines):
    out = [f"// Library {index}: helpers and a class.", f"var libCounter{index} = 0"]
    n = 0
    while len(out) < lines:
        out += [
            f"class Item{index}_{n}",
            "  def init(x, y)",
            "    this.x = x",
            "    this.y = y",
            "    this.tag = \"item\"",
            "  end",
            "  def move(dx, dy)",
            "    this.x = this.x + dx",
            "    this.y = this.y + dy",
            "    return this.x",
            "  end",
            "end",
            f"func helper{index}_{n}(a, b)",
            "  var total = a + b",
            "  for (var i = 0; i < 10; i++)",
            "    total = total + i",
            "  end",
            "  return total",
            "end",
        ]
        n += 1
    return out


def main_file(lines, libraries, rng):
    out = ["use Display, Draw, Math, Sprite, Bitmap"]
    out += [f'import "lib/lib{i}"' for i in range(libraries)]
    out += ["var score = 0", "var names = [\"a\", \"b\", \"c\"]", "var world = {\"w\": 320, \"h\": 240}"]
    n = 0
    while len(out) < lines:
        lib = rng.randrange(max(libraries, 1))
        out += [
            f"// Enemy number {n}.",
            f"class Enemy{n} : Item{lib}_0",
            "  def init(x, y)",
            "    super.init(x, y)",
            "    this.speed = 2",
            "    this.sprite = Sprite.new(x, y, Bitmap.load(\"enemy.bmp\"))",
            "    this.path = []",
            "  end",
            "  def update(dt)",
            "    var step = this.speed * dt",
            "    this.move(step, 0)",
            "    if (this.x > 320) then",
            "      this.x = 0",
            "    elsif (this.x < 0) then",
            "      this.x = 320",
            "    else",
            "      this.path.append(this.x)",
            "    end",
            "    return step",
            "  end",
            "end",
            f"func spawn{n}(count)",
            "  var list = []",
            "  for (var i = 0; i < count; i++)",
            f"    var e = Enemy{n}(i * 10, 20)",
            "    list.append(e)",
            "  end",
            "  foreach (var e in list)",
            "    e.update(1)",
            "    score = score + Math.abs(e.x)",
            "  end",
            f"  var label = \"wave {n}\".upper()",
            "  Draw.text(10, 10, label)",
            f"  var total = helper{lib}_0(count, score)",
            "  return list",
            "end",
        ]
        n += 1
    out += ["func main()", "  Display.open(320, 240)", "  var enemies = spawn0(5)", "  var first = enemies", "end"]
    return out


def with_comments(lines, total):
    out = []
    for n, line in enumerate(lines):
        indent = line[: len(line) - len(line.lstrip())]
        out += [f"{indent}// Note {n}: {line.strip()[:24]}", line]
        if len(out) >= total:
            break
    return out


def write(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as handle:
        handle.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    args = [a for a in sys.argv[1:] if a != "--comments"]
    comments = len(args) < len(sys.argv) - 1
    out = args[0]
    lines = int(args[1]) if len(args) > 1 else 10000
    files = int(args[2]) if len(args) > 2 else 20
    rng = random.Random(7)
    libraries = files - 1
    for i in range(libraries):
        write(os.path.join(out, "Code", "lib", f"lib{i}.zrv"), library(i, 200))
    code = main_file(lines // 2 + 8 if comments else lines, libraries, rng)
    write(os.path.join(out, "Code", "main.zrv"), with_comments(code, lines) if comments else code)


if __name__ == "__main__":
    main()
