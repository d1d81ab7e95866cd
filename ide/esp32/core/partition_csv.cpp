#include "ide/esp32/core/partition_csv.h"

#include <QFile>
#include <QStringList>

#include <cctype>
#include <functional>
#include <limits>

#include "ide/esp32/core/esp32_text.h"

namespace {

// The number in the field at column of the first table line that match
// accepts; 0 when there is none or the file cannot be read.
int64_t findField(const QString& fileName, int column, const std::function<bool(const QStringList&)>& match) {
  QFile file(fileName);
  if (column < 0 || !file.open(QIODevice::ReadOnly)) return 0;
  while (!file.atEnd()) {
    const QString line = TrimControls(QString::fromUtf8(file.readLine()));
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() <= column || !match(fields)) continue;
    return ParsePartitionNumber(fields[column]);
  }
  return 0;
}

}  // namespace

int64_t ParsePartitionNumber(const QString& text) {
  const QString number = TrimControls(text);
  bool ok = false;
  if (number.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    const QString digits = number.mid(2);
    // toULongLong would also take a sign or blanks after the prefix.
    for (QChar c : digits) {
      if (!std::isxdigit(c.unicode() < 0x80 ? c.unicode() : 'x')) return 0;
    }
    const qulonglong value = digits.toULongLong(&ok, 16);
    return ok && value <= static_cast<qulonglong>(std::numeric_limits<int64_t>::max()) ? static_cast<int64_t>(value)
                                                                                       : 0;
  }
  const qlonglong value = number.toLongLong(&ok, 10);
  return ok ? value : 0;
}

int64_t GetPartitionFieldFromCSV(const QString& fileName, const QString& name, int column) {
  return findField(fileName, column, [&name](const QStringList& fields) {
    return SameTextIgnoringAsciiCase(TrimControls(fields[0]), name);
  });
}

int64_t GetPartitionOffsetFromCSV(const QString& fileName, const QString& name) {
  return GetPartitionFieldFromCSV(fileName, name, 3);
}

int64_t GetPartitionSizeFromCSV(const QString& fileName) {
  return findField(fileName, 4, [](const QStringList& fields) {
    const QString subType = TrimControls(fields[2]);
    return SameTextIgnoringAsciiCase(subType, QStringLiteral("littlefs")) ||
           SameTextIgnoringAsciiCase(subType, QStringLiteral("spiffs"));
  });
}
