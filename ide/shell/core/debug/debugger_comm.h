// The IDE's end of the debugger link for one debugging run: a private socket,
// the VM started on it (`ZorvVM --debug --debug-pipe=PATH program`) in its own
// process group, and the frames both ways. A VM that has not connected within
// the wait is a failed start, and its process group is ended.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QTimer>

#include <functional>
#include <memory>

#include "ide/shell/core/debug/debug_frames.h"
#include "ide/shell/core/local_message_server.h"

class TDebuggerComm : public QObject {
  Q_OBJECT

 public:
  explicit TDebuggerComm(QObject* parent = nullptr);
  ~TDebuggerComm() override;

  // Diagnostic lines (text, colour 0xRRGGBB); unset: none are shown.
  std::function<void(const QString& text, uint32_t colour)> OnLog;
  // Every event frame, and the synthesised ended event (code 4 with
  // {"reason":"disconnected"} or {"reason":"pipe_disconnected"}) when the VM
  // or its connection goes away.
  std::function<void(int code, const QString& data)> OnEvent;
  // The VM's console output, as it arrives.
  std::function<void(const QString& text)> OnOutput;

  // Starts the VM and waits (with the event loop running) for it to connect:
  // checks every 100 ms, at most `attempts` times. done(true) once connected;
  // done(false) when the VM could not be started, ended first, or never
  // connected (its process group is then ended).
  void StartAndConnect(const QString& vmPath, const QString& programPath, std::function<void(bool)> done);
  void setConnectAttempts(int attempts) { attempts_ = attempts; }

  // One frame; false when not connected, too large (over 65,536 bytes with
  // the header) or not written whole.
  bool SendCommand(uint8_t code, const QByteArray& data = QByteArray());

  // Ends the run: the stop command, then the VM's process group is ended and
  // the socket closed. False when not connected.
  bool Stop();
  // Ends the VM's process group.
  void KillProcessTree();

  bool Connected() const { return connected_; }
  bool Starting() const { return static_cast<bool>(startDone_); }
  QString socketPath() const { return server_.path(); }
  qint64 processId() const;

 private:
  void messageReceived(const QByteArray& message, bool truncated);
  void checkConnection();
  void finishStart(bool connected);
  void linkLost(const char* reason);
  void log(const QString& text, uint32_t colour);
  void readOutput();
  void closeLink();

  LocalMessageServer server_;
  std::unique_ptr<QProcess> process_;
  QStringDecoder outputDecoder_{QStringDecoder::Utf8};
  QTimer checkTimer_;
  std::function<void(bool)> startDone_;
  int attempts_ = 100;
  int attemptsLeft_ = 0;
  bool connected_ = false;
  bool lostReported_ = false;
};
