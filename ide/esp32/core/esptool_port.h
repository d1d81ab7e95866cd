// The serial port esptool is given. It comes from the port list, a device
// profile or a project's configuration, so it is checked before any esptool
// run: only a local serial device is passed on (an existing character
// device, a pseudo-terminal included, named by an absolute path). esptool's
// network ports (socket://, rfc2217://), "None", an option-like text and
// every other path are refused, and nothing starts.
#pragma once

#include <QString>

#include "ide/esp32/core/esp32_log.h"

bool IsEsptoolSerialPort(const QString& port);

// The window's buttons: "[Error] " in red, then on the same line "No COM port
// has been selected. Please select a valid COM port to proceed.".
void LogNoComPortSelected(const Esp32Log& log);
