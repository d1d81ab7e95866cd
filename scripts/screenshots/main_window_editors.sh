#!/usr/bin/env bash
# The main window at 1600x1000 with the code, sprite, tile map and music
# editors open at once, side by side, over a project with a file of each kind.
# Usage: scripts/screenshots/main_window_editors.sh [OUTPUT_FOLDER]   (default build/screenshots)
# ZORV_SCREEN=WIDTHxHEIGHT takes another screen.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_screen_fit "$out" "ScreenFit.Screenshot"
echo "$out/main_window_${ZORV_SCREEN:-1600x1000}.png"
