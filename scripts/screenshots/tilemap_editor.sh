#!/usr/bin/env bash
# The tile map editor: the palette at 300 % with its selected tile and the
# hatched strip left over past the last whole column, and a map at 200 % with
# tiles, cell-value hatches, tile numbers and the grid.
# Usage: scripts/screenshots/tilemap_editor.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_tilemap_editor "$out"
for picture in tilemap_editor.png; do echo "$out/$picture"; done
