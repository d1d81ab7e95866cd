// The output window: the IDE's coloured console (the sink of LogOutput), the
// hidden message list that mirrors each logged piece, the serial monitor and
// the forwarding of keys typed into the console to the running program.
#pragma once

#include <QStringDecoder>
#include <QWidget>

#include <functional>

#include "ide/shell/core/log_output.h"
#include "ide/shell/core/serial/serial_monitor.h"
#include "ide/shell/core/serial/serial_ports.h"

class QComboBox;
class QTextEdit;
class QToolButton;
class QTreeWidget;

class TOutputWin : public QWidget, public LogSink {
  Q_OBJECT

 public:
  explicit TOutputWin(QWidget* parent = nullptr);
  ~TOutputWin() override;

  // LogSink: the console text and a message-list row (without the piece's
  // closing line break).
  void appendLog(const QString& text, LogColor colour, bool newLine) override;

  // Adds a console line in the console's own colour, without a list row.
  void AddPlainLine(const QString& text);
  // Adds a message-list row: icon, colour, text; the row becomes selected.
  void AddToListView(const QString& text, int iconIndex, LogColor colour);
  // The rule, five lines of block letters "ZORV" and the rule (console only).
  void PrintBanner();
  void ClearConsole();
  static int ColorToImageIndex(LogColor colour);

  // Keys typed into the console go to forwarder while it accepts them
  // (returns true); during a debugging run nothing is forwarded.
  void setKeyForwarder(std::function<bool(const QByteArray&)> forwarder) { keyForwarder_ = std::move(forwarder); }
  void setDebuggingQuery(std::function<bool()> debugging) { debugging_ = std::move(debugging); }

  // The port list: refilled from the machine (or the given scan in tests).
  void FillPortList();
  void setPortScan(const SerialPortScan& scan) { portScan_ = scan; }

  QTextEdit* console() const { return log_; }
  QTreeWidget* messageList() const { return messages_; }
  QComboBox* portCombo() const { return portSelect_; }
  QComboBox* baudCombo() const { return baudRates_; }
  QToolButton* serialButton() const { return serialButton_; }
  SerialMonitor& serialMonitor() { return serial_; }

  // Toolbar actions, public so that the ribbon and tests reach them.
  void btClearLogClick();
  void btRefreshPortsClick();
  void btSerialMonitorClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void serialDataReceived(const QByteArray& data);
  void appendToConsole(const QString& text, LogColor colour, bool newLine);

  QTextEdit* log_ = nullptr;
  QTreeWidget* messages_ = nullptr;
  bool scrollPending_ = false;
  bool lineEnded_ = false;  // the last piece ended with a line break
  QToolButton* serialButton_ = nullptr;
  QComboBox* portSelect_ = nullptr;
  QComboBox* baudRates_ = nullptr;
  SerialMonitor serial_;
  SerialPortScan portScan_;
  QStringDecoder serialDecoder_{QStringDecoder::Utf8};
  bool serialSwitching_ = false;
  bool loggingSerial_ = false;
  QByteArray pendingSerial_;  // arrived while a chunk was being logged
  std::function<bool(const QByteArray&)> keyForwarder_;
  std::function<bool()> debugging_;
};
