#!/usr/bin/env bash
# The watch window during a real debugging run (a paged list, a nested
# object, a cycle): the watch test against ZorvVM saves the picture.
# Usage: scripts/screenshots/watch_debugging.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-build/screenshots}")
mkdir -p "$out"
bin=${ZORV_BIN:-build/debug/bin}
ZORV_SCREENSHOT_DIR=$out QT_QPA_PLATFORM=xcb ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$bin/test_ide_watch" --gtest_filter='WatchRealVmTest.*' >/dev/null
echo "$out/watch_debugging.png"
