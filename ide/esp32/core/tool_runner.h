// Runs an external tool of the ESP32 tools and shows its output live in the
// console: standard output in silver, standard error in wheat, progress
// condensed (LogToolOutput), and a row of "░" marks while the tool has been
// silent for a while. The caller waits in RunToolAndLog (a local event loop,
// so the IDE keeps responding) and gets the run's result; Cancel, from a
// button say, ends the tool and everything it started.
#pragma once

#include <QObject>
#include <QStringDecoder>

#include <functional>

#include "ide/esp32/core/esp32_log.h"
#include "ide/esp32/core/tool_process.h"
#include "ide/esp32/core/tool_progress.h"

class QTimer;

class ToolRunner : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDefaultSilenceMs = 2000;

  explicit ToolRunner(QObject* parent = nullptr);

  // Where the output goes; the console by default.
  void SetLog(Esp32Log log) { log_ = std::move(log); }
  // Silence longer than thresholdMs by clock (milliseconds) shows a mark.
  void SetSilenceThreshold(int thresholdMs) { silenceMs_ = thresholdMs; }
  void SetClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

  // Runs the command to its end and logs its output. A run that is cancelled,
  // reaches its time limit or cannot start logs why in red and is a failure.
  ToolRunResult RunToolAndLog(const ToolCommand& command);
  // Ends the running tool: "Operation cancelled.".
  void Cancel() { process_.Cancel(); }
  bool IsRunning() const { return process_.IsRunning(); }
  qint64 ProcessGroup() const { return process_.ProcessGroup(); }

 signals:
  void RunningChanged(bool running);

 private:
  struct Stream {
    QStringDecoder decoder{QStringDecoder::Utf8};
    ToolLineAssembler lines;
    LogColor colour;
  };

  void Receive(ToolProcess::Channel channel, const QByteArray& bytes);
  void CheckSilence();
  void FlushPartialLines();

  ToolProcess process_;
  Esp32Log log_ = ConsoleLog();
  std::function<qint64()> clock_;
  int silenceMs_ = kDefaultSilenceMs;
  QTimer* silenceTimer_;
  Stream output_;
  Stream error_;
  ToolProgress progress_;
  qint64 lastOutputTime_ = 0;
  bool dotsShown_ = false;
  bool logging_ = false;
};
