/*
 * Checks a port text against the local filesystem before esptool receives it, and logs the
 * missing-port message.
 */
#include "ide/esp32/core/esptool_port.h"

#include <sys/stat.h>

bool IsEsptoolSerialPort(const QString& port) {
  // A NUL would end the C string that stat receives, so stat would check a shorter path.
  if (!port.startsWith(QLatin1Char('/')) || port.contains(QChar(u'\0'))) return false;
  struct stat status {};
  // stat follows links: /dev/serial/by-id/... names a device through one.
  if (stat(port.toLocal8Bit().constData(), &status) != 0) return false;
  return S_ISCHR(status.st_mode);
}

void LogNoComPortSelected(const Esp32Log& log) {
  log(QStringLiteral("[Error] "), Esp32Colors::ErrorLabel, true);
  log(QStringLiteral("No COM port has been selected. Please select a valid COM port to proceed."), Esp32Colors::Hint,
      false);
}
