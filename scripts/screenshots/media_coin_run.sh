#!/usr/bin/env bash
# Coin Run, the platformer example, in its window under Xvfb: the demo playing
# itself, then the hero run by held keys. The frames are taken through the VM's
# window playback (ZORV_PLAYBACK), which also closes the window at the end.
# Usage: scripts/screenshots/media_coin_run.sh [OUTPUT_FOLDER]   (default build/screenshots)
# ZORV_BIN points at the build's bin folder (default build/debug/bin).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-build/screenshots}")
bin=$(realpath "${ZORV_BIN:-build/debug/bin}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 examples/coin_run/make_assets.py "$work"
"$bin/ZorvCompiler" -i examples/coin_run/coin_run.zrv -o "$work/coin_run.zxr" >"$work/compile.log"
cat >"$work/keys.play" <<PLAY
100 shot coin_run_demo.bmp
150 keys Right
200 keys Right Space
206 keys Right
260 keys Right Space
266 keys Right
330 shot coin_run_playing.bmp
331 quit
PLAY
(cd "$work" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ZORV_PLAYBACK="$work/keys.play" \
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  xvfb-run -a -s "-screen 0 800x600x24" "$bin/ZorvVM" coin_run.zxr >"$work/run.log" 2>&1) || true
for frame in coin_run_demo coin_run_playing; do
  convert "$work/$frame.bmp" "$out/$frame.png"
  echo "$out/$frame.png"
done
