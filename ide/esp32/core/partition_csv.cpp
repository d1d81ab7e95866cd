/*
 * Reads an ESP32 partition table CSV under a byte limit and pulls a numeric column from the first
 * matching row. A row matches either by partition name in column 0 or by a littlefs or spiffs
 * subtype in column 2. Every failure, whether of the file, the row or the number, yields 0.
 */
#include "ide/esp32/core/partition_csv.h"

#include <QFile>
#include <QStringList>

#include <string>

#include <cctype>
#include <functional>
#include <limits>

#include "ide/esp32/core/esp32_text.h"
#include "platform/bounded_file.h"

namespace {

using FieldMatch = std::function<bool(const QStringList&)>;

// The number in the field at column of the first table line that match
// accepts; 0 when there is none.
int64_t findField(const QByteArray& text, int column, const FieldMatch& match) {
  // A negative column cannot index a row, so it finds nothing.
  if (column < 0) return 0;
  for (const QByteArray& bytes : text.split('\n')) {
    // Trimming also removes the \r at the end of CRLF lines.
    const QString line = TrimControls(QString::fromUtf8(bytes));
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList fields = line.split(QLatin1Char(','));
    // Rows too short for the column are skipped before match runs. The size query uses column 4,
    // so the fields[2] that isImagePartition reads always exists.
    if (fields.size() <= column || !match(fields)) continue;
    return ParsePartitionNumber(fields[column]);
  }
  return 0;
}

int64_t findFieldInFile(const QString& fileName, int column, const FieldMatch& match, QString* readError) {
  QByteArray text;
  QString error;
  const bool read = ReadPartitionTable(fileName, text, error);
  // The error is copied on success too, so a given readError is left empty then.
  if (readError != nullptr) *readError = error;
  return read ? findField(text, column, match) : 0;
}

FieldMatch namedPartition(const QString& name) {
  return [name](const QStringList& fields) { return SameTextIgnoringAsciiCase(TrimControls(fields[0]), name); };
}

bool isImagePartition(const QStringList& fields) {
  const QString subType = TrimControls(fields[2]);
  return SameTextIgnoringAsciiCase(subType, QStringLiteral("littlefs")) ||
         SameTextIgnoringAsciiCase(subType, QStringLiteral("spiffs"));
}

}  // namespace

bool ReadPartitionTable(const QString& fileName, QByteArray& text, QString& error) {
  text.clear();
  error.clear();
  const std::string path = QFile::encodeName(fileName).toStdString();
  std::string bytes;
  const FileReadStatus status = ReadRegularFile(path, kMaxPartitionTableBytes, bytes);
  if (status.kind != FileReadStatus::Ok) {
    error = QString::fromStdString(DescribeFileRead(status, "partition table", path, kMaxPartitionTableBytes));
    return false;
  }
  text = QByteArray::fromStdString(bytes);
  return true;
}

int64_t ParsePartitionNumber(const QString& text) {
  const QString number = TrimControls(text);
  bool ok = false;
  if (number.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    const QString digits = number.mid(2);
    // toULongLong would also take a sign or blanks after the prefix.
    for (QChar c : digits) {
      // Non-ASCII characters become 'x', which isxdigit rejects, and this keeps its argument
      // within the byte range. "0x" with no digits passes the loop and then fails toULongLong.
      if (!std::isxdigit(c.unicode() < 0x80 ? c.unicode() : 'x')) return 0;
    }
    const qulonglong value = digits.toULongLong(&ok, 16);
    // Values above the int64_t maximum are refused: "0x9000" gives 36864, while
    // "0xFFFFFFFFFFFFFFFF" gives 0.
    return ok && value <= static_cast<qulonglong>(std::numeric_limits<int64_t>::max()) ? static_cast<int64_t>(value)
                                                                                       : 0;
  }
  const qlonglong value = number.toLongLong(&ok, 10);
  return ok ? value : 0;
}

int64_t GetPartitionFieldFromCSV(const QString& fileName, const QString& name, int column, QString* readError) {
  return findFieldInFile(fileName, column, namedPartition(name), readError);
}

int64_t PartitionFieldInTable(const QByteArray& text, const QString& name, int column) {
  return findField(text, column, namedPartition(name));
}

int64_t GetPartitionOffsetFromCSV(const QString& fileName, const QString& name, QString* readError) {
  // Column 3 of a partition row is its offset.
  return GetPartitionFieldFromCSV(fileName, name, 3, readError);
}

int64_t GetPartitionSizeFromCSV(const QString& fileName, QString* readError) {
  // Column 4 is the size, taken from the first littlefs or spiffs row whatever its name.
  return findFieldInFile(fileName, 4, isImagePartition, readError);
}
