/*
 * Small text helpers for trimming, case-blind comparison and escaping control characters.
 */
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
  // Differing lengths return false before either string is upper-cased.
  return a.size() == b.size() && AsciiUpper(a) == AsciiUpper(b);
}

bool IsControlCharacter(QChar c) {
  const char16_t code = c.unicode();
  return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

QString EscapeControlCharacters(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (QChar c : text) {
    if (IsControlCharacter(c)) {
      // Each code is written in upper-case hex padded to two digits, which is enough since the
      // highest control code is 0x9F: ESC gives \x1B, U+0085 gives \x85.
      shown += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    } else {
      shown += c;
    }
  }
  return shown;
}
