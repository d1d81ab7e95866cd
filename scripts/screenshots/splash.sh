#!/usr/bin/env bash
# The splash window shown while the IDE starts.
# Usage: scripts/screenshots/splash.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_shell_views "$out"
for picture in splash.png; do echo "$out/$picture"; done
