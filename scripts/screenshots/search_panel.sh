#!/usr/bin/env bash
# The code editor's find and replace panel (counter, replace row) over an
# editor, with the symbol filter list open, as drawn under Xvfb.
# Usage: scripts/screenshots/search_panel.sh [OUTPUT_FOLDER]   (default build/screenshots)
# ZORV_BIN points at the build's bin folder (default build/debug/bin).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-build/screenshots}")
mkdir -p "$out"
bin=${ZORV_BIN:-build/debug/bin}
ZORV_SCREENSHOT_DIR=$out QT_QPA_PLATFORM=xcb ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$bin/test_ide_editor_input" --gtest_filter='*Screenshot*'
echo "$out/search_panel.png"
