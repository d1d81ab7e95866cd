#!/usr/bin/env bash
# The source-control window: the working view with staged and unstaged files, and the
# history of a branch merged back, a commit selected.
# Usage: scripts/screenshots/source_control.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_git "$out"
for picture in source_control.png source_control_history.png; do echo "$out/$picture"; done
