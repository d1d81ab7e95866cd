#!/usr/bin/env bash
# The music editor: the Chiptune template with one cell error, the cursor in
# Tone 0, a playing row, moving meters and lit keyboard keys.
# Usage: scripts/screenshots/music_editor.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_music_editor "$out"
echo "$out/music_editor.png"
