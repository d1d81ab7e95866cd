// What the ESP32 window's "Get Info", "Get MAC" and "Generate" buttons do
// with the board, without the window: the port check, the chip reader, the
// lines the buttons log around it, and the device name from the MAC read.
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

// The device name of a MAC read from the board, MakeDeviceId(ParseMacAddress),
// or "" after logging "[Error] Invalid MAC address: " + mac in red; the
// caller then keeps the name it had.
QString DeviceIdFromMac(const QString& mac, const Esp32Log& log);
