#!/usr/bin/env bash
# The main window on a 1366x768 screen, as ZorvIDE lays it out, with the ESP32
# tools opened from the ribbon where they dock and their Deploy page in front
# (a few settings giving warnings).
# Usage: scripts/screenshots/esp32_deploy_screen.sh [OUTPUT_FOLDER]   (default build/screenshots)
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
  xvfb-run -a -s "-screen 0 ${screen}x24" "$bin/test_ide_screen_fit" --gtest_filter="ScreenFitEsp32.DeployScreenshot"
echo "$out/esp32_deploy_$screen.png"
