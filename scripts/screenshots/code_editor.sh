#!/usr/bin/env bash
# The code editor with an edited file: an error underlined after the analysis,
# a breakpoint in the gutter and the minimap, as drawn under Xvfb.
# Usage: scripts/screenshots/code_editor.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_code_editor "$out"
echo "$out/code_editor.png"
