// A board's identity: its MAC address and the device name made from it.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Every ':' removed, the rest must be 12 hexadecimal digits (either case),
// read as one 48-bit number. Otherwise nothing, with *error: "Invalid MAC
// address format" when the length is wrong, or which character is not a
// hexadecimal digit.
std::optional<uint64_t> ParseMacAddress(const QString& text, QString* error = nullptr);

// "ESP32" + the upper 32 bits byte-reversed as 8 upper-case hexadecimal
// digits + the low 16 bits byte-reversed as 4: 24:6F:28:AB:CD:EF gives
// ESP32AB286F24EFCD.
QString MakeDeviceId(uint64_t mac);
