#include "ide/esp32/core/esp32_text.h"

#include "ide/shell/core/project/project_paths.h"

QString TrimControls(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin].unicode() <= 0x20) ++begin;
  while (end > begin && text[end - 1].unicode() <= 0x20) --end;
  return text.mid(begin, end - begin);
}

bool SameTextIgnoringAsciiCase(const QString& a, const QString& b) {
  return a.size() == b.size() && AsciiUpper(a) == AsciiUpper(b);
}
