#!/usr/bin/env bash
# The main window on a 1366x768 screen, as ZorvIDE lays it out, with the ESP32
# tools opened from the ribbon where they dock and their Deploy page in front
# (a few settings giving warnings).
# Usage: scripts/screenshots/esp32_deploy_screen.sh [OUTPUT_FOLDER]   (default build/screenshots)
# ZORV_SCREEN=WIDTHxHEIGHT takes another screen; ZORV_BIN points at the
# build's bin folder (default build/debug/bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
screen=${ZORV_SCREEN:-1366x768}
ZORV_SCREEN=$screen "$here/from_test.sh" test_ide_screen_fit "$out" "ScreenFitEsp32.DeployScreenshot"
echo "$out/esp32_deploy_$screen.png"
