#!/usr/bin/env bash
# The sprite editor: a sheet at 200 % with the grid and the hovered cell, four
# frames in the strip with the current number's bar, and the preview with
# "Remove background" over its checkerboard.
# Usage: scripts/screenshots/sprite_editor.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_sprite_editor "$out"
for picture in sprite_editor.png; do echo "$out/$picture"; done
