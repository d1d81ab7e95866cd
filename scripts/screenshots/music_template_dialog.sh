#!/usr/bin/env bash
# The new-music template dialog with a template chosen.
# Usage: scripts/screenshots/music_template_dialog.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_music_dialogs "$out"
for picture in music_template_dialog.png; do echo "$out/$picture"; done
