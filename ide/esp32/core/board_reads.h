// What the ESP32 window's "Get Info", "Get MAC" and "Generate" buttons do
// with the board, without the window: the port check, the chip reader, and
// the lines the buttons log around it.
#pragma once

#include <QString>

#include "ide/esp32/core/chip_reader.h"
#include "ide/esp32/core/esp32_log.h"

// What the MAC field shows when no MAC was read.
inline const char* const kMacReadErrorText = "Error reading MAC address.";

// "Get Info": false, after logging why, when the port is no serial device or
// nothing was read ("[Error] Failed to read chip information.").
bool ReadBoardChipInfo(const QString& port, const QString& chip, const QString& python, TESP32ChipInfo& info,
                       const Esp32Log& log);
// "Get MAC" and "Generate": the board's MAC, empty when the port is no
// serial device (logged) or none was read.
QString ReadBoardMac(const QString& port, const QString& chip, const QString& python, const Esp32Log& log);
