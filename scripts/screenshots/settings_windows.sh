#!/usr/bin/env bash
# The settings window, the Windows VM configuration window (with the sample
# project open), the about box and the output console.
# Usage: scripts/screenshots/settings_windows.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-build/screenshots}
copy=$(mktemp -d)
cp -r "$root/tests/ide/shell_views/sample/Demo" "$copy/"
"$here/take.sh" FormSettings "$out/settings.png" --project="$copy/Demo/Demo.zpr"
"$here/take.sh" FormWindowsCfg "$out/windows_config.png" --project="$copy/Demo/Demo.zpr"
"$here/take.sh" AboutForm "$out/about.png"
"$here/take.sh" OutputWin "$out/output.png"
rm -rf "$copy"
