#!/usr/bin/env python3
"""Prints the benchmark table from the files run.sh leaves in its work folder."""
import json
import math
import os
import sys

PEERS = [("lua", "lua5.4"), ("luajit", "luajit -joff"), ("python", "python3")]


def medians(path):
    with open(path, encoding="utf-8") as handle:
        return {r["command"]: r["median"] for r in json.load(handle)["results"]}


def geomean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def print_set(title, rows, programs):
    header = "%-18s %9s" % ("program", "ZorvVM") + "".join(" %13s" % t for _, t in PEERS)
    header += "".join(" %10s" % ("/" + t.split()[0]) for _, t in PEERS)
    print()
    print(title)
    print(header)
    print("-" * len(header))
    for p in programs:
        r = rows[p]
        line = "%-18s %9.3f" % (p, r["zorv"]) + "".join(" %13.3f" % r[k] for k, _ in PEERS)
        line += "".join(" %9.2fx" % (r["zorv"] / r[k]) for k, _ in PEERS)
        print(line)
    print("-" * len(header))
    g = {k: geomean([rows[p][k] for p in programs]) for k in ["zorv"] + [k for k, _ in PEERS]}
    line = "%-18s %9.3f" % ("geomean", g["zorv"]) + "".join(" %13.3f" % g[k] for k, _ in PEERS)
    line += "".join(" %9.2fx" % (g["zorv"] / g[k]) for k, _ in PEERS)
    print(line)
    worst = max(programs, key=lambda p: rows[p]["zorv"] / rows[p]["lua"])
    print("worst against lua5.4: %s %.2fx" % (worst, rows[worst]["zorv"] / rows[worst]["lua"]))


def print_summary(rows, functions, scripts, benchmark_set):
    """Geomeans of the benchmark set beside the widened set (benchmark + everyday)."""
    def ratios(programs):
        if not programs:
            return None
        return [geomean([rows[p]["zorv"] / rows[p][k] for p in programs]) for k, _ in PEERS]

    print()
    print("%-32s" % "Geomean of ZorvVM's ratios" + "".join(" %10s" % ("/" + t.split()[0]) for _, t in PEERS))
    for level, programs in (("functions", functions), ("scripts", scripts)):
        old = [p for p in programs if p.removesuffix("_top") in benchmark_set]
        for name, subset in (("benchmark set", old), ("widened set", programs)):
            r = ratios(subset)
            if r is not None:
                print("%-32s" % ("%s, %s (%d)" % (level, name, len(subset)))
                      + "".join(" %9.2fx" % v for v in r))


def main():
    work, programs = sys.argv[1], sys.argv[2:]
    benchmark_set = set(os.environ.get("BENCHMARK_SET", "").split())
    rows = {p: medians(os.path.join(work, p + ".json")) for p in programs}
    timing = "seconds, median of the timed runs, and ZorvVM's ratio to each peer"
    functions = [p for p in programs if not p.endswith("_top")]
    scripts = [p for p in programs if p.endswith("_top")]
    for title, subset in (
            ("Work in functions and locals", functions),
            ("The same work as scripts: top-level variables, global functions", scripts)):
        old = [p for p in subset if p.removesuffix("_top") in benchmark_set]
        everyday = [p for p in subset if p not in old]
        if old:
            print_set("%s, benchmark set (%s)" % (title, timing), rows, old)
        if everyday:
            print_set("%s, everyday programs (%s)" % (title, timing), rows, everyday)
    print_summary(rows, functions, scripts, benchmark_set)

    append = os.path.join(work, "append_100k.json")
    if os.path.exists(append):
        a = medians(append)
        print()
        print("100,000 appends to one string: ZorvVM %.3f s, lua5.4 %.3f s, ratio %.2fx"
              % (a["zorv"], a["lua"], a["zorv"] / a["lua"]))

    c = medians(os.path.join(work, "compile.json"))
    with open(os.path.join(work, "gen.zrv"), encoding="utf-8") as handle:
        lines = sum(1 for _ in handle)
    print()
    print("Compile %d lines: ZorvCompiler %.3f s (%.0f lines/s), luac5.4 -p %.3f s (%.0f lines/s), ratio %.2fx"
          % (lines, c["zorv"], lines / c["zorv"], c["luac"], lines / c["luac"], c["zorv"] / c["luac"]))
    s = medians(os.path.join(work, "startup.json"))
    print("Start-up (hello world): ZorvVM %.1f ms, lua5.4 %.1f ms, ratio %.2fx"
          % (s["zorv"] * 1000, s["lua"] * 1000, s["zorv"] / s["lua"]))
    with open(os.path.join(work, "memory.txt"), encoding="utf-8") as handle:
        memory = dict(line.split() for line in handle if line.strip())
    print("Peak memory on binary_trees (MiB): " + ", ".join(
        "%s %.1f" % (name, int(kib) / 1024) for name, kib in memory.items())
        + ", ZorvVM/lua5.4 %.2fx" % (int(memory["zorv"]) / int(memory["lua"])))


if __name__ == "__main__":
    main()
