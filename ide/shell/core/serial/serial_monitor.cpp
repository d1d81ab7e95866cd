/*
 * Wraps one QSerialPort: each readyRead hands the arriving bytes on through dataReceived, open
 * closes any earlier port before opening the named one at 8N1 without flow control, and write
 * reports success only when the whole buffer was written.
 */
#include "ide/shell/core/serial/serial_monitor.h"

#include "ide/shell/core/ide_utils.h"

SerialMonitor::SerialMonitor(QObject* parent) : QObject(parent) {
  connect(&port_, &QSerialPort::readyRead, this, [this] {
    QByteArray data = port_.readAll();
    if (!data.isEmpty()) emit dataReceived(data);
  });
}

bool SerialMonitor::open(const QString& portName, const QString& baudText, QString* error) {
  std::optional<int32_t> speed = BaudRateFromText(baudText);
  if (!speed) {
    if (error != nullptr) *error = QString::fromLatin1(kUnsupportedBaudRate);
    return false;
  }
  if (port_.isOpen()) port_.close();
  port_.setPortName(portName);
  if (!port_.open(QIODevice::ReadWrite)) {
    if (error != nullptr) *error = port_.errorString();
    return false;
  }
  // Applied only after open succeeds; the && chain stops at the first setting that fails, so
  // errorString then describes that one.
  bool configured = port_.setBaudRate(*speed) && port_.setDataBits(QSerialPort::Data8) &&
                    port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
                    port_.setFlowControl(QSerialPort::NoFlowControl);
  if (!configured) {
    if (error != nullptr) *error = port_.errorString();
    // Closed so that a half-configured port is not left open.
    port_.close();
    return false;
  }
  return true;
}

void SerialMonitor::close() {
  if (port_.isOpen()) port_.close();
}

bool SerialMonitor::write(const QByteArray& data) {
  return port_.isOpen() && port_.write(data) == data.size();
}
