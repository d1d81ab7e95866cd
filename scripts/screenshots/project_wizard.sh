#!/usr/bin/env bash
# The project wizard: the start page with recent and example projects, and the
# configuration page of a new project.
# Usage: scripts/screenshots/project_wizard.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_wizard "$out"
for picture in project_wizard_start.png project_wizard_config.png; do echo "$out/$picture"; done
