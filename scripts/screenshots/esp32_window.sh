#!/usr/bin/env bash
# The ESP32 tools window: the Hardware page, the Display page with SPI and
# with MIPI-DSI on the ESP32-P4, the Audio page with I2S, the Storage page
# after a storage check, the Network page, the Deploy page with warnings and
# ready for deployment, and the Hardware page with a hardware profile listed.
# Usage: scripts/screenshots/esp32_window.sh [OUTPUT_FOLDER]   (default build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:-build/screenshots}")
"$here/from_test.sh" test_ide_esp32_window "$out"
for picture in esp32_hardware.png esp32_display_spi.png esp32_display_mipi_dsi.png esp32_audio_i2s.png \
  esp32_storage.png esp32_network.png esp32_deploy_warnings.png esp32_deploy_ready.png esp32_hw_profiles.png; do
  echo "$out/$picture"
done
