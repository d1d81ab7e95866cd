// Numbers read from partition tables in the ESP-IDF CSV layout: one partition
// a line, "Name, Type, SubType, Offset, Size, Flags", '#' lines are comments.
// Fields are split at every comma (no quoting). Nothing here reports errors:
// a missing file, a missing row or a field that is not a number gives 0, and
// each caller says what that means.
#pragma once

#include <QString>

#include <cstdint>

// Trimmed; "0x"/"0X" followed by hexadecimal digits, or a decimal number
// (optional sign). Anything else (suffixes such as "1M" included) gives 0.
int64_t ParsePartitionNumber(const QString& text);
// The number in column (0 = Name) of the first line whose trimmed name equals
// name, ASCII case ignored; lines with no such column are skipped.
int64_t GetPartitionFieldFromCSV(const QString& fileName, const QString& name, int column);
// The Offset column (3) of the named partition.
int64_t GetPartitionOffsetFromCSV(const QString& fileName, const QString& name);
// The Size (column 4) of the first partition whose SubType is "littlefs" or
// "spiffs", ASCII case ignored.
int64_t GetPartitionSizeFromCSV(const QString& fileName);
