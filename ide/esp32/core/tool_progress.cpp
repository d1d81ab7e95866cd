/*
 * Turns chunks of tool output into log lines. ToolLineAssembler gathers chunks into whole lines,
 * and LogToolOutput logs each line, turning percentage lines into spaced-out progress messages and
 * dropping bare progress bars. ToolProgress carries the last logged percent and the count of
 * near-complete lines from one chunk to the next, so one instance belongs to one run.
 */
#include "ide/esp32/core/tool_progress.h"

#include <QStringList>

#include <cmath>

namespace {

constexpr double kProgressStep = 5;
constexpr double kNearlyDone = 99;

bool isProgressBar(const QString& line) {
  return line.contains(QLatin1Char('[')) && line.contains(QLatin1Char(']')) &&
         (line.contains(QLatin1Char('=')) || line.contains(QLatin1Char('>')));
}

bool isLineEnd(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

}  // namespace

double ExtractPercent(const QString& line) {
  const qsizetype percent = line.indexOf(QLatin1Char('%'));
  // Only the first '%' is looked at; none, or one at position 0, gives -1.
  if (percent < 1) return -1;
  qsizetype start = percent;
  // The scan runs back over digits, dots and spaces. In "Writing (45.6 %)" it stops at '(' and
  // yields "45.6".
  while (start > 0) {
    const QChar c = line[start - 1];
    if (c != QLatin1Char(' ') && c != QLatin1Char('.') && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) break;
    --start;
  }
  QString number = line.mid(start, percent - start).trimmed();
  if (number.isEmpty()) return -1;
  const qsizetype dot = number.indexOf(QLatin1Char('.'));
  // The fraction is cut off, not rounded: 99.9 gives 99.
  if (dot >= 0) number.truncate(dot);
  bool ok = false;
  const int value = number.toInt(&ok, 10);
  return ok ? value : -1;
}

void LogToolOutput(const QString& chunk, LogColor colour, ToolProgress& progress, const Esp32Log& log) {
  QString text = chunk;
  // "\r\n" is replaced first, then lone '\r', so carriage-return progress updates become separate
  // lines.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    const double percent = ExtractPercent(line);
    if (percent < 0) {
      if (isProgressBar(line)) continue;
      log(line, colour, true);
      // A plain line resets LastPercent, so the next percent line is always logged.
      progress.LastPercent = -1;
      continue;
    }
    // Percents 0, 3, 5, 7, 10 log 0, 5 and 10; every line at 100 or more is logged.
    if (percent >= 100 || percent - progress.LastPercent >= kProgressStep || progress.LastPercent < 0) {
      log(QStringLiteral("Flashing in progress... %1%").arg(static_cast<int>(std::lround(percent))), Esp32Colors::Detail,
          true);
      progress.LastPercent = percent;
    }
    // HighCount counts lines at 99 or more across chunks, so the verify message appears once, at
    // the second such line.
    if (percent >= kNearlyDone && ++progress.HighCount == 2) {
      log(QStringLiteral("Verifying flash contents, please wait..."), Esp32Colors::Detail, true);
    }
  }
}

QString ToolLineAssembler::Feed(const QString& text) {
  pending_ += text;
  qsizetype end = pending_.size();
  while (end > 0 && !isLineEnd(pending_[end - 1])) --end;
  // With no line end yet, text is held until it passes kMaxPending. It is then returned whole, so
  // the buffer cannot grow without bound.
  if (end == 0 && pending_.size() <= kMaxPending) return QString();
  if (end == 0) end = pending_.size();
  QString complete = pending_.left(end);
  pending_.remove(0, end);
  return complete;
}

QString ToolLineAssembler::Flush() {
  QString rest;
  // The swap hands back the rest and leaves pending_ empty.
  rest.swap(pending_);
  return rest;
}
