#!/usr/bin/env bash
# The error list window with a few diagnostics (infos hidden), as drawn under
# Xvfb. Usage: scripts/screenshots/error_list.sh [OUTPUT_FOLDER]   (default build/screenshots)
# ZORV_BIN points at the build's bin folder (default build/debug/bin).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-build/screenshots}")
mkdir -p "$out"
bin=${ZORV_BIN:-build/debug/bin}
ZORV_SCREENSHOT_DIR=$out QT_QPA_PLATFORM=xcb ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$bin/test_ide_language_views" --gtest_filter='*Screenshot*'
echo "$out/error_list.png"
