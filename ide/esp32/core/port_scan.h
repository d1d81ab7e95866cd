// "Scan Ports": the serial port list filled from ListComPorts entries
// ("name = friendly name"), the port shown before kept when it is still there.
#pragma once

#include <QString>
#include <QStringList>

#include "ide/esp32/core/esp32_log.h"

struct PortScanResult {
  QStringList ports;  // the list's new items
  QString selected;   // the text shown afterwards; empty when there are no ports
};

// Each entry split at every '='; the trimmed first part is a port, the
// trimmed second its friendly name. Logs the scan and each port found.
PortScanResult ScanPorts(const QStringList& entries, const QString& current, const Esp32Log& log);
