/*
 * Writes the tool's output so that log pieces and whole lines never run together. A log piece
 * leaves its line open, and that line is ended with a newline before the next printed line, before
 * a log piece that starts a new line, and when the sink goes.
 */
#include "ide/esp32/tool/console_output.h"

#include <cstdio>

namespace {

// A log piece was written and its line not yet ended.
bool g_logLineOpen = false;

void endLogLine() {
  if (!g_logLineOpen) return;
  std::fputc('\n', stdout);
  g_logLineOpen = false;
}

}  // namespace

void PrintLine(const QString& text) {
  endLogLine();
  const QByteArray bytes = text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void PrintError(const QString& text) {
  // Flushes standard output first, so the error follows whatever was already printed there.
  std::fflush(stdout);
  const QByteArray bytes = QByteArrayLiteral("zorv-esp32: ") + text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

ConsoleLogSink::ConsoleLogSink() { SetLogSink(this); }

ConsoleLogSink::~ConsoleLogSink() {
  SetLogSink(nullptr);
  endLogLine();
}

void ConsoleLogSink::appendLog(const QString& text, LogColor, bool newLine) {
  if (newLine) endLogLine();
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  g_logLineOpen = true;
}
