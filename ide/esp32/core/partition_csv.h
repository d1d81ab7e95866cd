// Numbers read from partition tables in the ESP-IDF CSV layout: one partition
// a line, "Name, Type, SubType, Offset, Size, Flags", '#' lines are comments.
// Fields are split at every comma (no quoting). A missing file, a missing row
// or a field that is not a number gives 0, and each caller says what that
// means; readError, when given, tells why a file could not be read.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A partition table is a few lines; anything larger is not one.
inline constexpr uint64_t kMaxPartitionTableBytes = uint64_t(1) << 20;

// The text of a table: a regular file of at most kMaxPartitionTableBytes
// (a FIFO or a device is refused without waiting). False with the reason
// ("partition table is not a regular file: PATH") in error.
bool ReadPartitionTable(const QString& fileName, QByteArray& text, QString& error);

// Trimmed; "0x"/"0X" followed by hexadecimal digits, or a decimal number
// (optional sign). Anything else (suffixes such as "1M" included) gives 0.
int64_t ParsePartitionNumber(const QString& text);
// The number in column (0 = Name) of the first line whose trimmed name equals
// name, ASCII case ignored; lines with no such column are skipped.
int64_t GetPartitionFieldFromCSV(const QString& fileName, const QString& name, int column,
                                 QString* readError = nullptr);
int64_t PartitionFieldInTable(const QByteArray& text, const QString& name, int column);
// The Offset column (3) of the named partition.
int64_t GetPartitionOffsetFromCSV(const QString& fileName, const QString& name, QString* readError = nullptr);
// The Size (column 4) of the first partition whose SubType is "littlefs" or
// "spiffs", ASCII case ignored.
int64_t GetPartitionSizeFromCSV(const QString& fileName, QString* readError = nullptr);
