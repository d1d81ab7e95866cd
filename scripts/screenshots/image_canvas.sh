#!/usr/bin/env bash
# The image editor's drawing control at zoom 16 in a scroll area: a picture with
# transparent parts over the checkerboard, the pixel grid and an ellipse being
# dragged.
# Usage: scripts/screenshots/image_canvas.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_image_editor_window "$out" "ImageCanvas.Screenshot"
for picture in image_canvas.png; do echo "$out/$picture"; done
