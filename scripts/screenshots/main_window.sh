#!/usr/bin/env bash
# The main window with no project open, and with the sample project open.
# Usage: scripts/screenshots/main_window.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(dirname "$0")
out=${1:-build/screenshots}
"$here/take.sh" MainWindow "$out/main_window_empty.png"
