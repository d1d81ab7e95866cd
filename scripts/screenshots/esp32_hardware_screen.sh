#!/usr/bin/env bash
# The main window on a 1366x768 screen as a new user first sees the ESP32
# tools: a fresh configuration, the HelloZorv example created in the project
# wizard with its program open in the code editor, then the ribbon's ESP32
# command; the Hardware page in front.
# Usage: scripts/screenshots/esp32_hardware_screen.sh [OUTPUT_FOLDER]   (default build/screenshots)
# ZORV_SCREEN=WIDTHxHEIGHT takes another screen; ZORV_BIN points at the
# build's bin folder (default build/debug/bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
screen=${ZORV_SCREEN:-1366x768}
ZORV_SCREEN=$screen "$here/from_test.sh" test_ide_screen_fit "$out" "ScreenFitEsp32Layouts.HardwareScreenshot"
echo "$out/esp32_hardware_$screen.png"
