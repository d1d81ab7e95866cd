#!/usr/bin/env bash
# The platformer example's window while the hero runs (scene drawing: tile
# map, sprites, camera), as drawn under Xvfb.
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
cat >"$work/shoot.sh" <<SHOOT
#!/usr/bin/env bash
cd "$work"
SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 "$bin/ZorvVM" "$work/platformer.zxr" >"$work/run.log" 2>&1 &
sleep 1.5
import -window root "$out/platformer.png"
wait
SHOOT
chmod +x "$work/shoot.sh"
xvfb-run -a -s "-screen 0 640x480x24" "$work/shoot.sh"
echo "$out/platformer.png"
