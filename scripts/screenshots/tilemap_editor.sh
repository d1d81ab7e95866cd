#!/usr/bin/env bash
# The tile map editor: the palette at 300 % with its selected tile and the
# hatched strip left over past the last whole column, and a map at 200 % with
# tiles, cell-value hatches, tile numbers and the grid; then the window docked
# in the IDE over the sample project, with no map open.
# Usage: scripts/screenshots/tilemap_editor.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_tilemap_editor "$out"
echo "$out/tilemap_editor.png"
# The sample project, copied so that the picture run leaves the sources as they are.
copy=$(mktemp -d)
cp -r "$root/tests/ide/shell_views/sample/Demo" "$copy/"
"$here/take.sh" FormTilemapEditor "$out/tilemap_editor_docked.png" --project="$copy/Demo/Demo.zpr"
rm -rf "$copy"
