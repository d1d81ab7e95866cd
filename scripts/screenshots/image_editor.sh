#!/usr/bin/env bash
# The image editor: two tabs, a drawing at zoom 8 with the grid and an ellipse
# being dragged; crop mode with its handles; the New Image dialog.
# Usage: scripts/screenshots/image_editor.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_image_editor_window "$out"
for picture in image_editor.png image_editor_crop.png image_editor_new_image.png; do echo "$out/$picture"; done
