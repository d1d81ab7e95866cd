#!/usr/bin/env bash
# The main window on a 1366x768 screen, as ZorvIDE lays it out, with a song
# open in the music editor and the Output window docked below it.
# Usage: scripts/screenshots/music_editor_screen.sh [OUTPUT_FOLDER]   (default build/screenshots)
# ZORV_SCREEN=WIDTHxHEIGHT takes another screen; ZORV_BIN points at the
# build's bin folder (default build/debug/bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
screen=${ZORV_SCREEN:-1366x768}
ZORV_SCREEN=$screen "$here/from_test.sh" test_ide_screen_fit "$out" "ScreenFit.MusicEditorScreenshot"
echo "$out/music_editor_$screen.png"
