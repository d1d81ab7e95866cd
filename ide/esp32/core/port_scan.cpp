/*
 * Turns ListComPorts entries into the new port list and the port to show, logging each port found
 * and a summary.
 */
#include "ide/esp32/core/port_scan.h"

PortScanResult ScanPorts(const QStringList& entries, const QString& current, const Esp32Log& log) {
  log(QStringLiteral("Scanning COM ports..."), Esp32Colors::Detail, true);
  PortScanResult result;
  for (const QString& entry : entries) {
    const QStringList parts = entry.split(QLatin1Char('='));
    const QString port = parts.first().trimmed();
    result.ports << port;
    QString found = QStringLiteral("  Found: ") + port;
    if (parts.size() >= 2) found += QStringLiteral(" - ") + parts[1].trimmed();
    log(found, Esp32Colors::Hint, true);
  }
  // The earlier selection is kept when it is still among the ports; otherwise the first port is
  // chosen, or nothing when there are none. An entry without '=' gives a port with no name, and
  // duplicates are kept.
  if (result.ports.contains(current)) {
    result.selected = current;
  } else if (!result.ports.isEmpty()) {
    result.selected = result.ports.first();
  }
  if (result.ports.isEmpty()) {
    log(QStringLiteral("Scan complete: No COM ports detected."), Esp32Colors::Warning, true);
  } else {
    log(QStringLiteral("Scan complete: %1 port(s) found.").arg(result.ports.size()), Esp32Colors::Success, true);
  }
  return result;
}
