#include "ide/simulator/widgets/value_format.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>

namespace {
// Widths and precisions beyond this are refused: they only make huge texts.
constexpr int kMaxDigits = 60;

struct Conversion {
  QString before;
  QString after;
  QByteArray spec;  // "%", flags, width, precision and the kind letter
};

// Reads the number at format[i]; false when it is longer than kMaxDigits allows.
bool ReadNumber(const QString& format, qsizetype& i, int& number) {
  number = 0;
  while (i < format.size() && format[i].isDigit() && format[i].unicode() < 128) {
    number = number * 10 + (format[i].unicode() - '0');
    if (number > kMaxDigits) return false;
    ++i;
  }
  return true;
}

bool Parse(const QString& format, Conversion& out) {
  QString text;
  bool found = false;
  qsizetype i = 0;
  while (i < format.size()) {
    const QChar c = format[i];
    if (c != '%') {
      text += c;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      text += '%';
      i += 2;
      continue;
    }
    if (found) return false;
    QByteArray spec = "%";
    ++i;
    while (i < format.size() && QStringLiteral("-+ #0").contains(format[i])) spec += char(format[i++].unicode());
    int number = 0;
    const qsizetype widthStart = i;
    if (!ReadNumber(format, i, number)) return false;
    if (i > widthStart) spec += QByteArray::number(number);
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (!ReadNumber(format, i, number)) return false;
      spec += '.' + QByteArray::number(number);
    }
    if (i >= format.size() || !QStringLiteral("feEgG").contains(format[i])) return false;
    spec += char(format[i++].unicode());
    out.before = text;
    text.clear();
    out.spec = spec;
    found = true;
  }
  out.after = text;
  return found;
}

QString Apply(const QByteArray& spec, double value) {
  char buffer[512];
  // spec is built only from the characters Parse allows, at most one conversion.
  const int n = std::snprintf(buffer, sizeof buffer, spec.constData(), value);
  return n < 0 ? QString() : QString::fromLatin1(buffer, std::min<int>(n, sizeof buffer - 1));
}
}  // namespace

QString FormatValue(const QString& format, double value) {
  Conversion conversion;
  if (!Parse(format, conversion)) return Apply("%.0f", value);
  return conversion.before + Apply(conversion.spec, value) + conversion.after;
}
