/*
 * Wraps the chip reader for the board-reading buttons. Each wrapper checks that the port is a
 * serial device first, and a device name is derived from a MAC string.
 */
#include "ide/esp32/core/board_reads.h"

#include "ide/esp32/core/device_identity.h"
#include "ide/esp32/core/esptool_port.h"

bool ReadBoardChipInfo(const QString& port, const QString& chip, const QString& python, TESP32ChipInfo& info,
                       const Esp32Log& log) {
  // Resets info first, so a failed read never leaves a previous board's values in place.
  info = TESP32ChipInfo{};
  if (!IsEsptoolSerialPort(port)) {
    LogNoComPortSelected(log);
    return false;
  }
  if (TESP32ChipReader::ReadChipInfo(port, chip, python, info, log)) return true;
  log(QStringLiteral("[Error] Failed to read chip information."), Esp32Colors::ErrorLabel, true);
  return false;
}

QString ReadBoardMac(const QString& port, const QString& chip, const QString& python, const Esp32Log& log) {
  if (!IsEsptoolSerialPort(port)) {
    LogNoComPortSelected(log);
    return QString();
  }
  QString mac;
  TESP32ChipReader::ReadMacAddress(port, chip, python, mac, log);
  return mac;
}

QString DeviceIdFromMac(const QString& mac, const Esp32Log& log) {
  const std::optional<uint64_t> value = ParseMacAddress(mac);
  // An unparseable MAC gives an empty optional; only a parsed value is turned into a device name.
  if (value) return MakeDeviceId(*value);
  log(QStringLiteral("[Error] Invalid MAC address: ") + mac, Esp32Colors::Error, true);
  return QString();
}
