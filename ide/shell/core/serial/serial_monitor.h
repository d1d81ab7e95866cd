// The serial monitor's port: 8 data bits, no parity, one stop bit, no flow
// control, at one of the table's speeds.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

class SerialMonitor : public QObject {
  Q_OBJECT

 public:
  explicit SerialMonitor(QObject* parent = nullptr);

  bool isOpen() const { return port_.isOpen(); }
  QString portName() const { return port_.portName(); }

  // Opens portName (a device path or a name under /dev) at the speed of the
  // baud-rate text. False with the error text: "Unsupported baud rate" for a
  // speed outside the table, else the port's own message.
  bool open(const QString& portName, const QString& baudText, QString* error);
  void close();
  // Writes to the board; false when closed or the write failed.
  bool write(const QByteArray& data);

 signals:
  // Whatever arrived, as it arrived (line breaks included).
  void dataReceived(const QByteArray& data);

 private:
  QSerialPort port_;
};
