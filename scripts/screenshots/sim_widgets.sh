#!/usr/bin/env bash
# A gallery of the board simulator's custom-drawn widgets in a few states.
# Usage: scripts/screenshots/sim_widgets.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_sim_widgets "$out"
for picture in sim_widgets.png; do echo "$out/$picture"; done
