// The MIPI-DSI values of the display page: the edits and DsiValues (the
// authority), the presets of the ST7703, ST7701 and JD9365 panels on the
// ESP32-P4, and what the window does when the bus, the controller or a DSI
// edit changes.
//
// Presets (forced: every value set; not forced: a value only while it is 0 or
// holds the value the preset replaces; the auxiliary LDO only when forced):
//                   ST7703              ST7701   JD9365
//   lanes           2                   2        2
//   Mbps            480 (replaces 1500) 500      480
//   LDO mV          2500                2500     2500
//   DPI MHz         38 (replaces 80)    30       38
//   HSync pw/bp/fp  20, 50 (20), 50 (40) 12/42/42 20/50/50
//   VSync pw/bp/fp  4, 20 (12), 20 (24)  8/2/60   4/20/20
//   aux LDO         4, 3300 mV          -1, 0    -1, 0
//   panel           720 x 720           480 x 800 unchanged
//   RST, BL         27, 26              27, 26   unchanged
#pragma once

#include "ide/esp32/core/esp32_settings.h"

// Each DSI value takes its edit's decimal number; an edit that holds none
// keeps the value.
void CommitDsiEdits(Esp32Settings& settings);
// Each DSI edit shows its value in decimal.
void ShowDsiValues(Esp32Settings& settings);
// Only for the MCU "ESP32-P4" on the "mipi_dsi" bus with a preset controller
// (trimmed, ASCII case ignored). Changes DsiValues, and the size and RST/BL
// edits: the size when forced, below 1, or exactly 240 x 320; RST and BL when
// forced or negative (no number counts as -1). The DSI edits are not shown.
void ApplyDsiPreset(Esp32Settings& settings, bool force);

// After the bus list changed: the edits committed; on "mipi_dsi" the forced
// preset, shown. The window lays the page out afterwards.
void DisplayBusChanged(Esp32Settings& settings);
// After the controller list changed: the edits committed; on "mipi_dsi" the
// forced preset, shown (then the window lays the page out).
void ControllerModelChanged(Esp32Settings& settings);
// After the width, the height or a DSI edit changed: on "mipi_dsi" the edits
// are committed. (The window skips it while it writes the DSI edits itself.)
void DsiValueEdited(Esp32Settings& settings);
