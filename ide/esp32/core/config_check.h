// The deploy summary: what would go to the board (chip, port, program, image,
// device profile, display, audio, network) as sixteen value rows, and the
// warnings about settings that cannot work, in the order they are found. The
// check only informs; nothing is refused because of a warning. It keeps no
// state: every run recomputes everything from the settings, the device store
// and the files in <project>/Build/Deploy.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_log.h"
#include "ide/esp32/core/esp32_settings.h"

class GuardedFolder;

// The rows, left column then right column, top to bottom.
enum class SummaryRow {
  Chip, ComPort, BaudRate, Bootloader, FlashSize, ZorvApp, LittleFS, Device,
  DeviceId, Config, Display, Audio, SdCard, WiFi, Mqtt, Ntp,
};
inline constexpr int kSummaryRowCount = 16;
inline constexpr int kSummaryRowsPerColumn = 8;

// "Chip:" .. "Device:", "Device ID:" .. "NTP:".
const std::array<QString, kSummaryRowCount>& SummaryCaptions();

enum class SummaryColour { Neutral, Good, Attention, Error, Disabled };
// 0xRRGGBB of a value colour.
LogColor SummaryColourRgb(SummaryColour colour);
inline constexpr LogColor kSummaryCaptionColour = 0xB0B0B0;

struct SummaryValue {
  QString text = QStringLiteral("-");
  SummaryColour colour = SummaryColour::Neutral;
  bool operator==(const SummaryValue&) const = default;
};

// What the check reads besides the settings. The device store is the
// project's, reloaded by the caller; null without a project.
struct ConfigCheckContext {
  QString projectFolder;
  // After a run (the end of an upload): the project folder it held, through
  // which Build/Deploy is read (Esp32BoardAction::holdProject); else null.
  const GuardedFolder* heldProject = nullptr;
  QString activeProfileId;
  const TESP32DeviceStore* deviceStore = nullptr;
  // What BuildDeviceRecord takes: the profile selected in the device list,
  // the hardware profile the settings came from, the hardware-profile list's
  // text.
  std::optional<TESP32Device> selectedDevice;
  QString selectedHWProfileName;
  QString hwProfileListText;
  bool hasUnsavedChanges = false;
  QString changeReason;
};

struct ConfigCheckResult {
  std::array<SummaryValue, kSummaryRowCount> rows;
  QStringList warnings;

  const SummaryValue& row(SummaryRow id) const { return rows[static_cast<int>(id)]; }
  // "Configuration looks ready for deployment." without warnings; else
  // "Warnings: " and every warning ending in a line break.
  QString warningsText() const;
  // Good without warnings, else Attention.
  SummaryColour warningsColour() const;
};

// Commits the pending DSI edits (the only change to the settings), then
// fills every row and collects the warnings.
ConfigCheckResult ValidateConfiguration(Esp32Settings& settings, const ConfigCheckContext& context);
