/*
 * Maps any chip text onto one row of a fixed three-row table and answers with that row's display,
 * normalised or folder name. chipOf trims and upper-cases the text and accepts each chip's name
 * with or without its dash. Anything else gets the first row.
 */
#include "ide/esp32/core/chips.h"

#include <array>

#include "ide/esp32/core/esp32_text.h"
#include "ide/shell/core/project/project_paths.h"

namespace {

struct ChipNames {
  const char* display;
  const char* normalised;
  const char* folder;
};

// The ESP32 first: it is what an unknown text means.
constexpr std::array<ChipNames, 3> kChips{{
    {"ESP32", "esp32", "ESP32"},
    {"ESP32-S3", "esp32s3", "ESP32S3"},
    {"ESP32-P4", "esp32p4", "ESP32P4"},
}};

// Example: "esp32s3" becomes "ESP32S3" and selects row 1. "ESP32-C3" matches neither test and
// gives row 0, "ESP32".
const ChipNames& chipOf(const QString& text) {
  const QString name = AsciiUpper(TrimControls(text));
  if (name == QLatin1String("ESP32-S3") || name == QLatin1String("ESP32S3")) return kChips[1];
  if (name == QLatin1String("ESP32-P4") || name == QLatin1String("ESP32P4")) return kChips[2];
  return kChips[0];
}

}  // namespace

const QStringList& ChipDisplayNames() {
  // The list is built once, on the first call, in table order.
  static const QStringList names = [] {
    QStringList list;
    for (const ChipNames& chip : kChips) list << QLatin1String(chip.display);
    return list;
  }();
  return names;
}

QString NormalizeChipName(const QString& chip) { return QLatin1String(chipOf(chip).normalised); }

QString ChipFolderName(const QString& chip) { return QLatin1String(chipOf(chip).folder); }

QString ChipDisplayName(const QString& chip) { return QLatin1String(chipOf(chip).display); }
