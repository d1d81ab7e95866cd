#!/usr/bin/env bash
# The main window with no project open, and with the sample project open.
# Usage: scripts/screenshots/main_window.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-build/screenshots}
"$here/take.sh" MainWindow "$out/main_window_empty.png"
# The sample project, copied so that the picture run leaves the sources as they are.
copy=$(mktemp -d)
cp -r "$root/tests/ide/shell_views/sample/Demo" "$copy/"
"$here/take.sh" MainWindow "$out/main_window_project.png" --project="$copy/Demo/Demo.zpr"
rm -rf "$copy"
