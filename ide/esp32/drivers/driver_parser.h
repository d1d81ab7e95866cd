// The driver tag format and its parser. A driver is an ordinary .zrv file
// whose comments carry tags, "// @tag value":
//   header (before the first "class " line): @driver (required), @version,
//     @description, @category, @chip, @i2c_addr (required), @author, @date,
//     @hardware, @url, @default_sda, @default_scl; the last non-empty value wins;
//   anywhere: @method NAME opens a block of @param, @returns and @desc lines
//     that documents the next "def NAME(...)" line; @example ... @endexample
//     holds the usage example (the first block only).
// A tag is a plain, case-sensitive prefix of the line's comment text (the
// trimmed line without one leading "//"), so "@desc" also matches
// "@description". Every "def" line with a well-formed parameter list is a
// method; the register helpers init, read, write, readWord and setBit are
// listed only when documented with @desc.
//
// The parser never throws and shows nothing: a failure is a record with
// IsValid false and ErrorMessage set (the texts are Spanish, as users of the
// library know them), holding whatever the scans found.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include "ide/esp32/drivers/driver_metadata.h"

class TDriverParser {
 public:
  TDriverParser() = default;
  virtual ~TDriverParser() = default;
  TDriverParser(const TDriverParser&) = delete;
  TDriverParser& operator=(const TDriverParser&) = delete;

  // Reads the file and parses it; fills FileName, FilePath, FileSize and
  // FileDate. "Archivo no encontrado: " + fileName when it does not exist,
  // "Error al leer archivo: " + the reason when it cannot be read (only a
  // regular file of at most kMaxCodeFileBytes is read: a FIFO or a link to a
  // device is refused without waiting).
  TDriverMetadata ParseFile(const QString& fileName);
  // Parses a text; fileName is not used. "Contenido vacío" for blank content,
  // "Falta tag @driver", "Falta tag @i2c_addr" for a missing required tag.
  TDriverMetadata ParseContent(const QByteArray& content, const QString& fileName = QString());

  // The bus address: "0x3C" and "$3C" hexadecimal; otherwise decimal when
  // above 0, else hexadecimal ("60" is 60, "3C" is 60). 0 when not a number.
  static int32_t ParseI2CAddress(const QByteArray& text);

 private:
  void ParseHeader(TDriverMetadata& driver) const;
  void ParseMethods(TDriverMetadata& driver) const;
  void ParseExample(TDriverMetadata& driver) const;

  // The text being parsed, one entry a line; replaced by each parse.
  QByteArrayList Lines;
};

// The icon of a category: pmu "battery", rtc "clock", sensor "thermometer",
// display "monitor", radio "radio", audio "speaker", anything else "chip".
QString CategoryToIcon(const QByteArray& category);
// The variable name the library window puts for {{INSTANCE}}: the category
// word for pmu, rtc, sensor, display and radio, else the driver name
// lower-cased.
QByteArray DefaultInstanceName(const QByteArray& driverName, const QByteArray& category);
