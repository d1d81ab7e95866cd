#!/usr/bin/env bash
# The to-do window over a small project (TODO, FIXME and HACK switched on).
# Usage: scripts/screenshots/todo_window.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_todo "$out"
for picture in todo_window.png; do echo "$out/$picture"; done
