#!/usr/bin/env bash
# Runs the Screenshot tests of one test program under Xvfb; they draw their
# window in a prepared state and save it into the output folder.
# Usage: scripts/screenshots/from_test.sh TEST_PROGRAM OUTPUT_FOLDER [TEST_FILTER]
# ZORV_SCREEN=WIDTHxHEIGHT is the screen's size (default 1600x1000); ZORV_BIN
# points at the build's bin folder (default build/debug/bin). Sound goes to
# SDL's dummy driver unless SDL_AUDIODRIVER says otherwise.
set -euo pipefail
cd "$(dirname "$0")/../.."
program=${1:?test program}
out=$(realpath -m "${2:?output folder}")
mkdir -p "$out"
bin=${ZORV_BIN:-build/debug/bin}
screen=${ZORV_SCREEN:-1600x1000}
ZORV_SCREENSHOT_DIR=$out QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  xvfb-run -a -s "-screen 0 ${screen}x24" "$bin/$program" --gtest_filter="${3:-*Screenshot*}"
