// zorv-esp32's output: results go to standard output, errors to standard
// error, and what the ESP32 core logs through LogOutput is written as plain
// text to standard output (colours dropped), one piece after another.
#pragma once

#include <QString>

#include "ide/shell/core/log_output.h"

void PrintLine(const QString& text);
void PrintError(const QString& text);

// Installed for the tool's run; ends an open log line when it goes.
class ConsoleLogSink : public LogSink {
 public:
  ConsoleLogSink();
  ~ConsoleLogSink() override;
  ConsoleLogSink(const ConsoleLogSink&) = delete;
  ConsoleLogSink& operator=(const ConsoleLogSink&) = delete;

  void appendLog(const QString& text, LogColor colour, bool newLine) override;
};
