/*
 * Keeps the DSI edit texts and the DsiValues in step, and lays per-controller presets over them.
 * CommitDsiEdits parses the texts into the values, ShowDsiValues writes the values back as decimal
 * text, and ApplyDsiPreset changes only the values, the size and the RST/BL edits. A bus or
 * controller change therefore runs in a fixed order: commit, force the preset, then show, because
 * ApplyDsiPreset never refreshes the edits itself.
 */
#include "ide/esp32/core/dsi_presets.h"

#include <array>

#include "ide/esp32/core/display_settings.h"
#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/core/settings_numbers.h"

namespace {

// ApplyDsiPreset indexes DsiMembers() with 0..9, so the first ten entries there must be the timing
// values, in the order of DsiPreset::values.
constexpr int kTimingCount = 10;  // the DSI values before the auxiliary LDO

struct DsiPreset {
  const char* controller;
  std::array<int32_t, kTimingCount> values;
  // A value the preset also replaces when not forced (0: none).
  std::array<int32_t, kTimingCount> replaces;
  int32_t auxChannel;
  int32_t auxMillivolts;
  int32_t width;  // 0: the size stays
  int32_t height;
  bool setsResetAndBacklight;
};

// An empty replaces list is all zeros, so for ST7701 and JD9365 an unforced preset only fills
// values that are 0; for ST7703 a Mbps of 1500 also becomes 480, while 900 stays.
constexpr std::array<DsiPreset, 3> kPresets{{
    {"ST7703", {2, 480, 2500, 38, 20, 50, 50, 4, 20, 20}, {0, 1500, 0, 80, 0, 20, 40, 0, 12, 24}, 4, 3300, 720, 720,
     true},
    {"ST7701", {2, 500, 2500, 30, 12, 42, 42, 8, 2, 60}, {}, -1, 0, 480, 800, true},
    {"JD9365", {2, 480, 2500, 38, 20, 50, 50, 4, 20, 20}, {}, -1, 0, 0, 0, false},
}};

constexpr const char* kResetPin = "27";
constexpr const char* kBacklightPin = "26";

const DsiPreset* presetOf(const QString& controller) {
  for (const DsiPreset& preset : kPresets) {
    if (SameTextIgnoringAsciiCase(controller, QLatin1String(preset.controller))) return &preset;
  }
  return nullptr;
}

bool onDsiBus(const Esp32Settings& settings) { return DisplayBusKey(settings) == QLatin1String("mipi_dsi"); }

// What a new bus or controller does: the edits kept, and on the DSI bus the
// chosen panel's preset over them.
void commitThenForcePreset(Esp32Settings& settings) {
  // Committing first matters when the function returns early (off the DSI bus or no preset): the
  // typed edits still reach DsiValues.
  CommitDsiEdits(settings);
  if (!onDsiBus(settings)) return;
  ApplyDsiPreset(settings, true);
  ShowDsiValues(settings);
}

}  // namespace

void CommitDsiEdits(Esp32Settings& settings) {
  for (size_t i = 0; i < DsiMembers().size(); ++i) {
    const std::optional<int32_t> value = ParseDecimalText(settings.dsiEdits[i]);
    if (value) settings.dsi.*DsiMembers()[i].value = *value;
  }
}

void ShowDsiValues(Esp32Settings& settings) {
  for (size_t i = 0; i < DsiMembers().size(); ++i) {
    settings.dsiEdits[i] = QString::number(settings.dsi.*DsiMembers()[i].value);
  }
}

void ApplyDsiPreset(Esp32Settings& settings, bool force) {
  // The MCU text is compared exactly, without trimming or ignoring case, unlike the controller
  // name.
  if (settings.mcu.text() != QLatin1String("ESP32-P4") || !onDsiBus(settings)) return;
  const DsiPreset* preset = presetOf(TrimControls(settings.controller.text()));
  if (preset == nullptr) return;

  for (int i = 0; i < kTimingCount; ++i) {
    int32_t& value = settings.dsi.*DsiMembers()[static_cast<size_t>(i)].value;
    const int32_t replaced = preset->replaces[static_cast<size_t>(i)];
    // Example, ST7703 unforced: HSync bp 20 is the replaced value, so it becomes 50; bp 35 stays
    // 35; bp 0 becomes 50.
    if (force || value == 0 || (replaced != 0 && value == replaced)) value = preset->values[static_cast<size_t>(i)];
  }
  if (force) {
    settings.dsi.aux_ldo_chan = preset->auxChannel;
    settings.dsi.aux_ldo_mv = preset->auxMillivolts;
  }

  if (preset->width != 0) {
    const int32_t width = ReadDecimalText(settings.width, 0);
    const int32_t height = ReadDecimalText(settings.height, 0);
    // 240 x 320 counts as an unset size: with ST7701 it becomes 480 x 800, but 240 x 480 stays
    // unless forced.
    const bool placeholderSize = width == 240 && height == 320;
    if (force || width < 1 || placeholderSize) settings.width = QString::number(preset->width);
    if (force || height < 1 || placeholderSize) settings.height = QString::number(preset->height);
  }
  if (preset->setsResetAndBacklight) {
    // A pin edit with no number reads as -1, so it takes the preset pin; "5" stays unless forced.
    if (force || ReadDecimalText(settings.pinRst, -1) < 0) settings.pinRst = QLatin1String(kResetPin);
    if (force || ReadDecimalText(settings.pinBl, -1) < 0) settings.pinBl = QLatin1String(kBacklightPin);
  }
}

void DisplayBusChanged(Esp32Settings& settings) { commitThenForcePreset(settings); }

void ControllerModelChanged(Esp32Settings& settings) { commitThenForcePreset(settings); }

void DsiValueEdited(Esp32Settings& settings) {
  // Off the DSI bus edits are left uncommitted, so DsiValues keep their last committed numbers.
  if (onDsiBus(settings)) CommitDsiEdits(settings);
}
