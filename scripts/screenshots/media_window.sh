#!/usr/bin/env bash
# Takes a picture of the VM's window (tile map, sprite, primitives, text)
# under Xvfb, as a person would see it.
# Usage: scripts/screenshots/media_window.sh OUTPUT.png [program.zrv]
# The program prints "ready for the picture" when its window shows what to take.
# ZORV_BIN points at the build's bin folder (default build/debug/bin).
set -euo pipefail
cd "$(dirname "$0")/../.."
output=$(realpath -m "${1:?output picture}")
program=$(realpath "${2:-scripts/screenshots/media_window.zrv}")
bin=$(realpath "${ZORV_BIN:-build/debug/bin}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$(dirname "$output")"
"$bin/ZorvCompiler" -i "$program" -o "$work/program.zxr" >/dev/null
cd "$work"
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    "$1" program.zxr >vm.log 2>&1 &
    vm=$!
    for _ in $(seq 300); do  # until the program says so, 30 s at most
      grep -q "ready for the picture" vm.log && break
      sleep 0.1
    done
    window=$(xwininfo -root -tree | awk '"'"'/"ZorvVM"/ {print $1; exit}'"'"')
    import -window "${window:-root}" "$2"
    wait "$vm"
  ' screenshot "$bin/ZorvVM" "$output"
echo "$output"
