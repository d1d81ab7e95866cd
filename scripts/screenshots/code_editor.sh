#!/usr/bin/env bash
# The code editor with an edited file: an error underlined after the analysis,
# a breakpoint in the gutter and the minimap; the tool bar with the symbol
# filter and its list; the find and replace panel opened with Ctrl+F; the
# completion popup over the call-signature hint; the hover hint; as drawn
# under Xvfb.
# Usage: scripts/screenshots/code_editor.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_code_editor "$out"
for picture in code_editor code_editor_search code_editor_symbols code_editor_completion code_editor_hover; do
  echo "$out/$picture.png"
done
