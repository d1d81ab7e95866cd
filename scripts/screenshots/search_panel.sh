#!/usr/bin/env bash
# The code editor's find and replace panel (counter, replace row) over an
# editor, with the symbol filter list open, as drawn under Xvfb.
# Usage: scripts/screenshots/search_panel.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_editor_input "$out"
echo "$out/search_panel.png"
