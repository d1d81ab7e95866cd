#!/usr/bin/env bash
# The platformer example's window while the hero runs (scene drawing: tile
# map, sprites, camera following), as drawn under Xvfb: frames 60 and 240 of
# the run are taken through the VM's window playback.
# Usage: scripts/screenshots/platformer.sh [OUTPUT_FOLDER]   (default build/screenshots)
# ZORV_BIN points at the build's bin folder (default build/debug/bin).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-build/screenshots}")
bin=$(realpath "${ZORV_BIN:-build/debug/bin}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/ZorvCompiler" -i examples/platformer.zrv -o "$work/platformer.zxr" >"$work/compile.log"
cat >"$work/playback.txt" <<PLAY
60 shot platformer_start.bmp
240 shot platformer_run.bmp
241 quit
PLAY
cd "$work"
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ZORV_PLAYBACK="$work/playback.txt" \
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  xvfb-run -a -s "-screen 0 800x600x24" "$bin/ZorvVM" platformer.zxr >"$work/run.log" 2>&1 || true
for frame in platformer_start platformer_run; do
  convert "$work/$frame.bmp" "$out/$frame.png"
  echo "$out/$frame.png"
done
