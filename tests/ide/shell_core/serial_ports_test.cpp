// The port list scans the device folder it is given: USB and ACM adapters,
// serial UARTs that have a device behind them, and the by-id names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ide/shell/core/serial/serial_ports.h"

namespace {

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(SerialPorts, ScansDevicesWithAFriendlyNameFromById) {
  QTemporaryDir root;
  SerialPortScan scan{root.filePath(QStringLiteral("dev")), root.filePath(QStringLiteral("sys")), false};
  for (const char* name : {"ttyUSB0", "ttyACM1", "ttyS0", "ttyS4", "tty0", "null"}) {
    touch(scan.devRoot + QLatin1Char('/') + QLatin1String(name));
  }
  // ttyS0 has no device: an unused UART slot. ttyS4 is a real port.
  for (const char* name : {"ttyUSB0", "ttyACM1", "ttyS4", "tty0"}) {
    QDir().mkpath(scan.sysTtyRoot + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/device"));
  }
  QDir().mkpath(scan.devRoot + QStringLiteral("/serial/by-id"));
  ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyUSB0"),
                          scan.devRoot + QStringLiteral("/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0")));

  QString dev = scan.devRoot + QLatin1Char('/');
  EXPECT_EQ(ListComPortNames(scan), (QStringList{dev + "ttyACM1", dev + "ttyS4", dev + "ttyUSB0"}));
  EXPECT_EQ(ListComPorts(scan), (QStringList{dev + "ttyACM1 = ", dev + "ttyS4 = ",
                                            dev + "ttyUSB0 = usb-Silicon_Labs_CP2102-if00-port0"}));
  EXPECT_EQ(FindPortFriendlyName(dev + "ttyUSB0", scan), QStringLiteral("usb-Silicon_Labs_CP2102-if00-port0"));
  EXPECT_EQ(FindPortFriendlyName(dev + "ttyS4", scan), QString());
}

TEST(SerialPorts, MissingFoldersGiveAnEmptyList) {
  SerialPortScan scan{QStringLiteral("/nonexistent/dev"), QStringLiteral("/nonexistent/sys"), false};
  EXPECT_TRUE(ListComPortNames(scan).isEmpty());
  EXPECT_TRUE(ListComPorts(scan).isEmpty());
}

}  // namespace
