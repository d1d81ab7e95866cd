#!/usr/bin/env bash
# The main window on a 1366x768 screen, as ZorvIDE lays it out, with the
# Version Control window in front beside the Explorer: staged, changed and new
# files of a project under git.
# Usage: scripts/screenshots/source_control_screen.sh [OUTPUT_FOLDER]   (default build/screenshots)
# ZORV_SCREEN=WIDTHxHEIGHT takes another screen; ZORV_BIN points at the
# build's bin folder (default build/debug/bin).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-build/screenshots}")
screen=${ZORV_SCREEN:-1366x768}
mkdir -p "$out"
bin=${ZORV_BIN:-build/debug/bin}
ZORV_SCREENSHOT_DIR=$out QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  xvfb-run -a -s "-screen 0 ${screen}x24" "$bin/test_ide_screen_fit" --gtest_filter="SourceControlFit.Screenshot"
echo "$out/source_control_$screen.png"
