// One driver of the I2C driver library as its tag comments describe it.
// The texts taken from a driver file are its bytes as read: no decoding, so a
// byte that is not UTF-8 stays what it was (QString::fromUtf8 for display).
// Paths are host paths.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

struct TMethodParam {
  QByteArray Name;
  QByteArray ParamType;  // "any" as the parser fills it
  QByteArray Desc;       // the whole value of the matching @param line, or empty

  bool operator==(const TMethodParam&) const = default;
};
using TMethodParams = std::vector<TMethodParam>;

struct TMethodInfo {
  QByteArray Name;
  TMethodParams Params;
  QByteArray ParamsText;  // the raw list between the def line's parentheses, trimmed
  QByteArray Returns;     // "void" unless @returns says otherwise
  QByteArray Desc;

  bool operator==(const TMethodInfo&) const = default;
};
using TMethodInfoArray = std::vector<TMethodInfo>;

struct TDriverMetadata {
  QByteArray DriverName;  // empty: not valid
  QByteArray Version;
  QByteArray Description;
  QByteArray Category;  // lower-cased
  QByteArray Chip;
  QByteArray I2CAddrText;  // as written; empty: not valid
  int32_t I2CAddress = 0;
  QByteArray Author;
  QByteArray Date;
  QByteArray Hardware;
  QByteArray Url;
  int32_t DefaultSDA = 0;
  int32_t DefaultSCL = 0;
  bool HasDefaultPins = false;
  QString FileName;      // the file's name without its folder
  QString FilePath;      // the full path of the file
  QString RelativePath;  // "drivers/" + the path below the library folder, with '/'
  QDateTime FileDate;    // last write, local time; invalid when unknown
  int64_t FileSize = 0;
  TMethodInfoArray Methods;
  QByteArray ExampleTemplate;  // usage example with {{PLACEHOLDERS}}
  bool IsValid = false;
  QString ErrorMessage;

  bool operator==(const TDriverMetadata&) const = default;
};
using TDriverMetadataArray = std::vector<TDriverMetadata>;
