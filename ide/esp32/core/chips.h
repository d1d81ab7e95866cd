// The ESP32 chips the IDE deploys to. Each has a display name (an item of the
// MCU list), a normalised name (esptool's --chip, and what every comparison
// uses) and a folder name (its folder under the ESP32 VM path):
//   "ESP32"    "esp32"    "ESP32"
//   "ESP32-S3" "esp32s3"  "ESP32S3"
//   "ESP32-P4" "esp32p4"  "ESP32P4"
// Any text names a chip: what is not one of the others is the ESP32.
#pragma once

#include <QString>
#include <QStringList>

// The MCU list's items in order; the first is the default.
const QStringList& ChipDisplayNames();

// Trimmed and ASCII lower-cased: "esp32-s3" and "esp32s3" give "esp32s3",
// "esp32-p4" and "esp32p4" give "esp32p4", every other text "esp32".
QString NormalizeChipName(const QString& chip);
// The folder name of the text's chip: "ESP32", "ESP32S3" or "ESP32P4".
QString ChipFolderName(const QString& chip);
// The display name of the text's chip: "ESP32", "ESP32-S3" or "ESP32-P4".
QString ChipDisplayName(const QString& chip);
