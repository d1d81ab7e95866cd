#!/usr/bin/env bash
# Takes a picture of one IDE window under Xvfb, as a person would see it.
# Usage: scripts/screenshots/take.sh WINDOW OUTPUT.png [ZorvIDE options...]
#   WINDOW  "MainWindow" or a form name ("OutputWin", "FormWatch", ...)
# The IDE runs with a private HOME (a fresh configuration) unless
# ZORV_SCREENSHOT_HOME names one; ZORV_BIN points at the build's bin folder
# (default build/debug/bin).
set -euo pipefail
cd "$(dirname "$0")/../.."
window=${1:?window name}
output=${2:?output picture}
shift 2
bin=${ZORV_BIN:-build/debug/bin}
home=${ZORV_SCREENSHOT_HOME:-$(mktemp -d)}
mkdir -p "$(dirname "$output")"
output=$(realpath -m "$output")
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  QT_QPA_PLATFORM=xcb ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$bin/ZorvIDE" --screenshot="$window" --output="$output" --delay="${ZORV_SCREENSHOT_DELAY:-600}" "$@"
echo "$output"
