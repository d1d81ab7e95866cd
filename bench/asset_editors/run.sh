#!/usr/bin/env bash
# Times the image editor's fill, view repaints, pencil click and pencil drag on
# a 4,096 x 4,096 image, and the sprite editor's background guess and
# automatic region on one, each beside a reference measured in the same run.
# Usage: bench/asset_editors/run.sh BIN_DIR   (a Release build with the IDE)
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 BIN_DIR" >&2
  exit 1
fi
bin=$(cd "$1" && pwd)
[ -x "$bin/asset_editors_bench" ] || { echo "bench: $bin/asset_editors_bench not found" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen "$bin/asset_editors_bench"
[ -x "$bin/sprite_picking_bench" ] || { echo "bench: $bin/sprite_picking_bench not found" >&2; exit 1; }
"$bin/sprite_picking_bench"
[ -x "$bin/tilemap_bench" ] || { echo "bench: $bin/tilemap_bench not found" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen "$bin/tilemap_bench"
