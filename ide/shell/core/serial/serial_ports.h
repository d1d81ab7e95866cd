// The serial ports of the machine: the ports Qt reports, plus a scan of the
// usual device names, so that a board shows up under a name a person knows.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Where the scan looks; tests point the roots at a folder of their own.
struct SerialPortScan {
  QString devRoot = QStringLiteral("/dev");
  QString sysTtyRoot = QStringLiteral("/sys/class/tty");
  // Also ask QSerialPortInfo (off in tests, which see only their folders).
  bool includeSystemList = true;
};

struct SerialPortEntry {
  QString name;          // the device path, e.g. /dev/ttyUSB0
  QString friendlyName;  // the /dev/serial/by-id name or the port's description; may be empty
};

// /dev/ttyUSB*, /dev/ttyACM* and /dev/ttyS* that have a device behind them
// (sysfs), and whatever /dev/serial/by-id points at; sorted, no duplicates.
std::vector<SerialPortEntry> ScanSerialPorts(const SerialPortScan& scan = SerialPortScan());

// The plain port names.
QStringList ListComPortNames(const SerialPortScan& scan = SerialPortScan());
// One line per port: the name, " = " and the friendly name (empty when none).
QStringList ListComPorts(const SerialPortScan& scan = SerialPortScan());
// The friendly name of the port, or empty.
QString FindPortFriendlyName(const QString& portName, const SerialPortScan& scan = SerialPortScan());
