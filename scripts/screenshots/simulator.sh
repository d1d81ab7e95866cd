#!/usr/bin/env bash
# The GPIO simulator window connected to the fake VM: the pin list with its
# pills, circles and level bars, and LED, push button, knob, scope, signal
# generator and LED strip cards.
# Usage: scripts/screenshots/simulator.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_simulator "$out"
for picture in simulator.png; do echo "$out/$picture"; done
