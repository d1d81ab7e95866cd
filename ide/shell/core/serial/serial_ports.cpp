/*
 * Builds the list of serial ports from up to three sources merged into one map keyed by device
 * path. The sources are ttyUSB, ttyACM and ttyS entries under devRoot that have a sysfs device
 * link, /dev/serial/by-id links resolved to their targets, and optionally QSerialPortInfo's ports.
 * Because std::map orders and dedupes by key, the result is sorted and each path appears once.
 * Each list helper runs a fresh scan.
 */
#include "ide/shell/core/serial/serial_ports.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <map>

namespace {

// A ttyS device exists for every possible UART; only those with a device
// link in sysfs are real ports. USB adapters always have one.
bool hasDevice(const SerialPortScan& scan, const QString& baseName) {
  return QFileInfo::exists(scan.sysTtyRoot + QLatin1Char('/') + baseName + QStringLiteral("/device"));
}

}  // namespace

std::vector<SerialPortEntry> ScanSerialPorts(const SerialPortScan& scan) {
  std::map<QString, QString> ports;  // device path -> friendly name

  QDir dev(scan.devRoot);
  const QStringList patterns = {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*"), QStringLiteral("ttyS*")};
  for (const QString& name : dev.entryList(patterns, QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    // emplace keeps any existing entry; the friendly name is filled in by the later sources.
    if (hasDevice(scan, name)) ports.emplace(dev.filePath(name), QString());
  }

  QDir byId(scan.devRoot + QStringLiteral("/serial/by-id"));
  for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    // canonicalFilePath is empty when the link's target does not exist, so dangling links are
    // skipped.
    QString target = link.canonicalFilePath();
    if (target.isEmpty()) continue;
    // Name the port by its device path under the scanned root.
    QString device = dev.filePath(QFileInfo(target).fileName());
    // When the target has no same-named entry under the scanned root, the resolved target path
    // itself becomes the key.
    if (!QFileInfo::exists(device)) device = target;
    // The by-id name overrides whatever name the path had so far.
    ports[device] = link.fileName();
  }

  if (scan.includeSystemList) {
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
      // operator[] adds ports the scan did not find; a name already set from by-id is kept.
      QString& friendly = ports[info.systemLocation()];
      if (friendly.isEmpty()) {
        friendly = info.description();
        if (!info.manufacturer().isEmpty() && !friendly.contains(info.manufacturer())) {
          // For example, description "USB Serial" and manufacturer "Maker" give "USB Serial
          // (Maker)"; an empty description gives just "Maker".
          friendly = friendly.isEmpty() ? info.manufacturer() : friendly + QStringLiteral(" (") + info.manufacturer() + QLatin1Char(')');
        }
      }
    }
  }

  std::vector<SerialPortEntry> result;
  for (const auto& [name, friendly] : ports) result.push_back(SerialPortEntry{name, friendly});
  return result;
}

QStringList ListComPortNames(const SerialPortScan& scan) {
  QStringList names;
  for (const SerialPortEntry& entry : ScanSerialPorts(scan)) names << entry.name;
  return names;
}

QStringList ListComPorts(const SerialPortScan& scan) {
  QStringList lines;
  for (const SerialPortEntry& entry : ScanSerialPorts(scan)) lines << entry.name + QStringLiteral(" = ") + entry.friendlyName;
  return lines;
}

QString FindPortFriendlyName(const QString& portName, const SerialPortScan& scan) {
  for (const SerialPortEntry& entry : ScanSerialPorts(scan)) {
    // Exact path match; names are unique because they were map keys.
    if (entry.name == portName) return entry.friendlyName;
  }
  return QString();
}
