#!/usr/bin/env bash
# The music editor's dialogs: the instrument dialog on a tone preset and on a
# drum, and the MIDI import dialog over a real file's channels.
# Usage: scripts/screenshots/music_dialogs.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_music_dialogs "$out"
for picture in instrument_dialog_tone.png instrument_dialog_drum.png midi_import_dialog.png; do echo "$out/$picture"; done
