#!/usr/bin/env bash
# The project explorer over a project with every kind of file, the main file chosen.
# Usage: scripts/screenshots/explorer.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_explorer "$out"
for picture in explorer.png; do echo "$out/$picture"; done
