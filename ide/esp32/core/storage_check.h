// How full the storage partition will be: an estimate of what LittleFS makes
// of <project>/Build/Flash, the usage state with its text and colours (the
// window paints the bar), and the "Check Storage" action that puts them
// together. The check builds no image and flashes nothing.
#pragma once

#include <QString>

#include <cstdint>

#include "ide/esp32/core/board_action.h"
#include "ide/esp32/core/esp32_log.h"

// Every file takes its size rounded up to whole 4,096-byte blocks, at least
// one; every folder one block plus its content. The folder itself is not
// counted. Symbolic links are skipped (they would pack content from outside
// the project), each reported in yellow through log when it is set.
int64_t EstimateLittleFSUsage(const QString& folder, const Esp32Log& log = Esp32Log());
// The same of a held folder, walked through its descriptor.
int64_t EstimateLittleFSUsage(const GuardedFolder& folder, const Esp32Log& log = Esp32Log());

enum class StorageState { Ok, Warning, Error };

inline constexpr LogColor kStorageBarBackground = 0x484646;
inline constexpr LogColor kStorageErrorColour = 0xFF4E4E;    // bar and label
inline constexpr LogColor kStorageWarningColour = 0xFFB000;  // bar and label
inline constexpr LogColor kStorageOkBarColour = 0x80D860;
inline constexpr LogColor kStorageOkLabelColour = 0xE0E0E0;

struct StorageUsage {
  int64_t total = 0;
  int64_t used = 0;
  double percent = 0;  // used / total * 100
  StorageState state = StorageState::Ok;
  QString text;
  LogColor barColour = kStorageOkBarColour;
  LogColor labelColour = kStorageOkLabelColour;

  // The used part of a bar barWidth wide: all of it above 100 %.
  int UsedWidth(int barWidth) const;
};

// The state of used bytes in total (> 0): an error when used exceeds total,
// a warning above 90 %, else OK.
StorageUsage StorageUsageOf(int64_t total, int64_t used);

// "Check Storage" from writing boot.cfg on: the flash size, partitions.csv,
// then the usage of Build/Flash in the storage partition, all in the project
// the action holds. Its own failures are message boxes (through the
// Prompter); false when it stopped.
bool CheckStorage(Esp32BoardAction& action, StorageUsage& usage);
