// How an external tool's output reaches the console: lines are assembled
// across reads, ordinary lines are shown as they are, progress-bar drawings
// are dropped, and progress readings are condensed to one line every 5 %.
#pragma once

#include <QString>

#include "ide/esp32/core/esp32_log.h"

// The progress state of one tool run.
struct ToolProgress {
  double LastPercent = -1;  // -1: no progress line shown since the last ordinary line
  int HighCount = 0;        // readings of 99 % or more seen
};

// The percentage a line reports: the whole part of the number written just
// before its first '%' ("(12 %)" and "45.2%" give 12 and 45), or -1 when
// there is none ("%5", "abc 1 2%").
double ExtractPercent(const QString& line);

// Logs a chunk of complete lines (CR LF, CR and LF all end a line): ordinary
// lines in colour; "Flashing in progress... N%" when a reading moved 5 points
// or more, reached 100, or follows an ordinary line; "Verifying flash
// contents, please wait..." at the second reading of 99 % or more.
void LogToolOutput(const QString& chunk, LogColor colour, ToolProgress& progress, const Esp32Log& log);

// Cuts a stream of text into whole lines: a line split between two reads is
// given out once complete. A line that grows past kMaxPending without an end
// is given out as it is, so the text held stays bounded.
class ToolLineAssembler {
 public:
  static constexpr qsizetype kMaxPending = 64 * 1024;

  // The complete lines of pending + text (with their line ends), or "".
  QString Feed(const QString& text);
  // The partial line held, now taken as complete.
  QString Flush();
  bool HasPending() const { return !pending_.isEmpty(); }

 private:
  QString pending_;
};
