#!/usr/bin/env bash
# The I2C driver library window with a selected driver on its Info, Methods
# and Code pages, and the new-driver dialog with an AI preview (the fake agent)
# and its warnings.
# Usage: scripts/screenshots/i2c_drivers.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_i2c_window "$out"
for picture in i2c_drivers_info.png i2c_drivers_methods.png i2c_drivers_code.png i2c_new_driver.png; do
  echo "$out/$picture"
done
