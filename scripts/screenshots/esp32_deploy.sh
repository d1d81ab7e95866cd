#!/usr/bin/env bash
# The ESP32 window's Deploy page (summary rows and warnings) and its
# Hardware page's "Hardware Profiles" group.
# Usage: scripts/screenshots/esp32_deploy.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_esp32_views "$out"
for picture in esp32_deploy_page.png esp32_hw_profiles.png; do echo "$out/$picture"; done
