#!/usr/bin/env bash
# The error list window with a few diagnostics (infos hidden), as drawn under
# Xvfb.
# Usage: scripts/screenshots/error_list.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_language_views "$out"
echo "$out/error_list.png"
