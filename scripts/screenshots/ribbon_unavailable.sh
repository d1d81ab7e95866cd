#!/usr/bin/env bash
# The ribbon's three tabs as this build offers them: the buttons whose window
# is not in the build are disabled (their tooltip says so).
# Usage: scripts/screenshots/ribbon_unavailable.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-build/screenshots}
for tab in Home Build Config; do
  "$here/take.sh" MainWindow "$out/ribbon_${tab,,}.png" --ribbon-tab="$tab"
done
