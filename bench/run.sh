#!/usr/bin/env bash
# Runs the benchmarks: ZorvVM against lua5.4, luajit's interpreter (-joff) and
# python3 on the same programs, side by side in one run.
# Usage: bench/run.sh BIN_DIR     (the folder with ZorvVM and ZorvCompiler)
# Environment: BENCH_RUNS (timed runs per command, default 3),
#              BENCH_ONLY (space-separated program names to run, default all).
# Each program comes in two forms: NAME keeps its work in functions and locals,
# NAME_top is the same work written as a script (top-level variables, global
# functions, loops at the top level), each against the same form in Lua and Python.
# The benchmark set (fib .. nbody) is beside a wider set of everyday programs
# (arrays, strings, string-keyed maps, sorting, closures, objects, trees, JSON).
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BIN_DIR" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
bin=$(cd "$1" && pwd)
runs=${BENCH_RUNS:-3}
benchmark_set="fib loop matmul binary_trees methods strings maps nbody"
everyday_set="sieve prefix_sums life string_append text_ops word_count inventory quicksort closures particles tree_walk json_roundtrip mandelbrot"
function_level="$benchmark_set $everyday_set"
programs=${BENCH_ONLY:-"$function_level $(for p in $function_level; do printf '%s_top ' "$p"; done)"}

for tool in lua5.4 luac5.4 luajit hyperfine; do
  if ! command -v "$tool" >/dev/null; then
    "$root/scripts/setup.sh" bench
    break
  fi
done
if ! lua5.4 -e 'require "cjson"' 2>/dev/null; then
  "$root/scripts/setup.sh" bench
fi
for file in "$bin/ZorvVM" "$bin/ZorvCompiler"; do
  [ -x "$file" ] || { echo "bench: $file not found" >&2; exit 1; }
done
python=$(python3 -c 'import sys; print(sys.executable)')  # no launcher shims in the timings

work="$root/build/bench-work"
rm -rf "$work"
mkdir -p "$work"
cd "$work"  # ZorvVM keeps its configuration in the working folder

zorv_output() { "$bin/ZorvVM" "$1" | python3 "$here/program_output.py"; }

compile() {  # source.zrv -> name.zxr in the work folder
  local name
  name=$(basename "${1%.zrv}")
  if ! "$bin/ZorvCompiler" -i "$1" -o "$work/$name.zxr" >"$work/$name.compile.log" 2>&1; then
    echo "bench: $1 does not compile; see $work/$name.compile.log" >&2
    exit 1
  fi
}

# 1. Every runtime must print the same result.
echo "Checking results..."
for p in $programs; do
  compile "$here/$p.zrv"
  lua5.4 "$here/$p.lua" >"$p.lua.out"
  zorv_output "$p.zxr" >"$p.zorv.out"
  luajit -joff "$here/$p.lua" >"$p.luajit.out"
  "$python" "$here/$p.py" >"$p.py.out"
  for other in zorv luajit py; do
    if ! cmp -s "$p.lua.out" "$p.$other.out"; then
      echo "bench: $p prints different results ($other vs lua5.4):" >&2
      diff "$p.lua.out" "$p.$other.out" >&2 || true
      exit 1
    fi
  done
done

# hyperfine's warnings (a busy machine) go to hyperfine.log, shown only when it fails.
timed() {
  if ! hyperfine -N --style none "$@" >/dev/null 2>>hyperfine.log; then
    cat hyperfine.log >&2
    exit 1
  fi
}

# 2. Times, side by side.
echo "Timing ($runs runs per command)..."
for p in $programs; do
  timed --runs "$runs" --export-json "$p.json" \
    -n zorv "$bin/ZorvVM $work/$p.zxr" \
    -n lua "lua5.4 $here/$p.lua" \
    -n luajit "luajit -joff $here/$p.lua" \
    -n python "$python $here/$p.py"
done

# 2b. One string grown by 100,000 appends, against lua5.4 only (seconds each).
if [ -z "${BENCH_ONLY:-}" ]; then
  compile "$here/append_100k.zrv"
  if ! cmp -s <(lua5.4 "$here/append_100k.lua") <(zorv_output append_100k.zxr); then
    echo "bench: append_100k prints different results" >&2
    exit 1
  fi
  timed --runs "$runs" --export-json append_100k.json \
    -n zorv "$bin/ZorvVM $work/append_100k.zxr" \
    -n lua "lua5.4 $here/append_100k.lua"
fi

# 3. Compile speed: a generated 100,000-line program and its Lua equivalent.
python3 "$here/generate_program.py" 100000 "$work/gen.zrv" "$work/gen.lua"
timed --runs "$runs" --export-json compile.json \
  -n zorv "$bin/ZorvCompiler -i $work/gen.zrv -o $work/gen.zxr" \
  -n luac "luac5.4 -p $work/gen.lua"

# 4. Start-up: hello world.
echo 'println("Hello, world!")' >hello.zrv
echo 'print("Hello, world!")' >hello.lua
compile "$work/hello.zrv"
timed --runs $((runs * 10)) --warmup 3 --export-json startup.json \
  -n zorv "$bin/ZorvVM $work/hello.zxr" \
  -n lua "lua5.4 $work/hello.lua"

# 5. Peak memory on binary-trees.
peak() { python3 "$here/peak_memory.py" "$@"; }
[ -f binary_trees.zxr ] || compile "$here/binary_trees.zrv"
{
  echo "zorv $(peak "$bin/ZorvVM" "$work/binary_trees.zxr")"
  echo "lua $(peak lua5.4 "$here/binary_trees.lua")"
  echo "luajit $(peak luajit -joff "$here/binary_trees.lua")"
  echo "python $(peak "$python" "$here/binary_trees.py")"
} >memory.txt

BENCHMARK_SET="$benchmark_set" python3 "$here/report.py" "$work" $programs

# 6. The synthesizer's real-time factor (a C++ program built beside ZorvVM).
if [ -x "$bin/sound_bench" ]; then
  "$bin/sound_bench"
fi
if [ -x "$bin/music_player_bench" ]; then
  "$bin/music_player_bench"
fi

# 6b. The music compiler and the editor's song mapping on generated songs; the MIDI import.
if [ -x "$bin/music_bench" ]; then
  echo
  "$bin/music_bench" "$work/music"
fi
if [ -x "$bin/music_editor_bench" ]; then
  echo
  "$bin/music_editor_bench" "$work/music_editor"
fi
if [ -x "$bin/music_window_bench" ]; then
  echo
  QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy "$bin/music_window_bench"
fi
if [ -x "$bin/midi_bench" ]; then
  echo
  "$bin/midi_bench" "$work/midi"
fi

# 7. Physics: our engine against Box2D on a pyramid of boxes (built when Box2D is installed).
if [ -x "$bin/physics_pyramid" ]; then
  echo
  "$bin/physics_pyramid"
fi

# 8. The media engine's drawing: sprites and tile maps against plain SDL copies.
if [ -x "$bin/media_draw" ]; then
  echo
  SDL_VIDEODRIVER=dummy "$bin/media_draw"
fi

# 8b. The simulator's LED matrix display drawn into its image, against plain circles.
if [ -x "$bin/sim_widgets_render" ]; then
  echo
  QT_QPA_PLATFORM=offscreen "$bin/sim_widgets_render"
fi

# 8b2. One tick of the simulator window with 49 rows and 11 cards, against the empty window.
if [ -x "$bin/sim_panel_tick" ]; then
  echo
  QT_QPA_PLATFORM=offscreen "$bin/sim_panel_tick"
fi

# 8c. Opening and closing a project that lists 5,000 missing code files, against a stat each.
if [ -x "$bin/project_open" ]; then
  echo
  QT_QPA_PLATFORM=offscreen "$bin/project_open"
fi
if [ -x "$bin/output_log" ]; then
  QT_QPA_PLATFORM=offscreen "$bin/output_log"
fi

# 8d. The JSON reader on the worst files at each size limit (time with freeing, peak memory).
if [ -x "$bin/json_reader_bench" ]; then
  echo
  "$bin/json_reader_bench"
fi

# 9. A game's frame rate: Coin Run's scene with N sprites, update and draw,
#    run from the folder where the build made Coin Run's assets.
assets=$(realpath -m "$bin/../examples")
if [ -d "$assets/coin_run" ]; then
  echo
  "$bin/ZorvCompiler" -i "$here/media_game.zrv" -o "$assets/media_game.zxr" >/dev/null
  (cd "$assets" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bin/ZorvVM" media_game.zxr | python3 "$here/program_output.py")
fi
