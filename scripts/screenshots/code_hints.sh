#!/usr/bin/env bash
# The code editor's completion popup (with the call-signature hint of the
# call around the caret) and its hover hint, as drawn under Xvfb.
# Usage: scripts/screenshots/code_hints.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_code_hints "$out"
echo "$out/code_completion.png"
echo "$out/hover_hint.png"
