#!/usr/bin/env bash
# The main window at 1600x1000 with the code, sprite, tile map and music
# editors open at once, side by side, over a project with a file of each kind.
# Usage: scripts/screenshots/main_window_editors.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$here/from_test.sh" test_ide_screen_fit "$out" "ScreenFit.Screenshot"
echo "$out/main_window_1600x1000.png"
