#!/usr/bin/env python3
"""Writes a Zorv program of LINES lines and a Lua program with the same
statements, line for line: functions of arithmetic, conditions, loops and calls."""
import sys

BODY_ZRV = [
    "func f{n}(x, y)",
    "  var a = x * {k} + y",
    "  var b = a - {k} * 2",
    "  if (a > b) then",
    "    a = a - b",
    "  else",
    "    b = b + a",
    "  end",
    "  for (var i = 0; i < 3; i++)",
    "    a = a + i * b",
    "  end",
    "  while (a > 1000)",
    "    a = a - 1000",
    "  end",
    "  var s = \"value\"",
    "  var t = [a, b, {k}]",
    "  return a + b + t[2]",
    "end",
    "total = total + f{n}({k}, 2)",
    "",
]
BODY_LUA = [
    "function f{n}(x, y)",
    "  local a = x * {k} + y",
    "  local b = a - {k} * 2",
    "  if (a > b) then",
    "    a = a - b",
    "  else",
    "    b = b + a",
    "  end",
    "  for i = 0, 2 do",
    "    a = a + i * b",
    "  end",
    "  while (a > 1000) do",
    "    a = a - 1000",
    "  end",
    "  local s = \"value\"",
    "  local t = {{a, b, {k}}}",
    "  return a + b + t[3]",
    "end",
    "total = total + f{n}({k}, 2)",
    "",
]


def write(path, header, body, footer, lines):
    with open(path, "w", encoding="utf-8") as out:
        out.write(header + "\n")
        written = 1
        n = 0
        while written + len(body) + 1 <= lines:
            k = n % 97 + 1
            for line in body:
                out.write(line.format(n=n, k=k) + "\n")
            written += len(body)
            n += 1
        out.write(footer + "\n")
        written += 1
        while written < lines:
            out.write("\n")
            written += 1


def main():
    lines, zrv, lua = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    write(zrv, "var total = 0", BODY_ZRV, "println(total)", lines)
    write(lua, "total = 0", BODY_LUA, "print(total)", lines)


if __name__ == "__main__":
    main()
