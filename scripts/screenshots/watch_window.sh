#!/usr/bin/env bash
# The watch window (floating, empty of watches).
# Usage: scripts/screenshots/watch_window.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/take.sh" FormWatch "${1:-build/screenshots}/watch_window.png"
