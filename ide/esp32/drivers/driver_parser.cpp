/*
 * Turns a driver file's bytes into a TDriverMetadata record, built from "@tag" comment lines and
 * "def NAME(PARAMS)" lines. ParseFile checks and reads the file; ParseContent then splits the
 * bytes into the Lines member and runs ParseHeader, ParseMethods and ParseExample over it, each as
 * a separate pass. Only after those passes does it require @driver and @i2c_addr. Lines is state
 * shared by the three passes, so it must be filled before any of them runs. CategoryToIcon and
 * DefaultInstanceName derive display values from a category.
 */
#include "ide/esp32/drivers/driver_parser.h"

#include <QFileInfo>

#include <array>
#include <exception>

#include "ide/esp32/drivers/driver_text.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/staged_write.h"

namespace {

// The trimmed line without one leading "//", trimmed again.
QByteArray StripComment(const QByteArray& line) {
  QByteArray text = TrimControls(line);
  // Only one marker is removed: "  // @driver X" becomes "@driver X", and "//// x" becomes "// x".
  if (text.startsWith("//")) text = TrimControls(text.mid(2));
  return text;
}

QByteArray tagOf(const char* tag) { return QByteArray("@") + tag; }

// A prefix match, so "@methods" also counts as "@method"; GetTagValue then drops the tag's length,
// turning "// @i2c_addr 0x3C" into "0x3C".
bool HasTag(const QByteArray& line, const char* tag) { return StripComment(line).startsWith(tagOf(tag)); }

QByteArray GetTagValue(const QByteArray& line, const char* tag) {
  return TrimControls(StripComment(line).mid(tagOf(tag).size()));
}

TMethodParams SplitParams(const QByteArray& text) {
  TMethodParams params;
  if (TrimControls(text).isEmpty()) return params;
  // Each comma starts a new parameter of type "any": "a, b" gives a and b, and "a,,b" gives an
  // empty middle name.
  for (const QByteArray& piece : text.split(',')) params.push_back({TrimControls(piece), "any", {}});
  return params;
}

bool isUndocumentedHelper(const TMethodInfo& method) {
  static const std::array<QByteArray, 5> helpers{"init", "read", "write", "readWord", "setBit"};
  // Only methods without a description are dropped, and only when the name matches one of these
  // helper names exactly, case included.
  if (!method.Desc.isEmpty()) return false;
  for (const QByteArray& helper : helpers) {
    if (method.Name == helper) return true;
  }
  return false;
}

struct DefLine {
  QByteArray name;
  QByteArray params;
};

// "def NAME(PARAMS)" with its first '(' before its first ')'.
std::optional<DefLine> readDefLine(const QByteArray& line) {
  const QByteArray trimmed = TrimControls(line);
  // Lines are trimmed but not stripped of "//", so a commented-out def is not a method.
  if (!trimmed.startsWith("def ")) return std::nullopt;
  const QByteArray rest = TrimControls(trimmed.mid(4));
  const qsizetype open = rest.indexOf('(');
  const qsizetype close = rest.indexOf(')');
  if (open < 0 || close < 0 || open > close) return std::nullopt;
  // "def read(reg, n) -> x" gives name "read" and params "reg, n"; text after the first ')' is
  // ignored.
  return DefLine{TrimControls(rest.left(open)), TrimControls(rest.mid(open + 1, close - open - 1))};
}

TDriverMetadata contentDefaults() {
  TDriverMetadata driver;
  driver.Version = "1.0.0";
  driver.Category = "other";
  driver.Author = "Desconocido";
  // -1 means unset, so HasDefaultPins becomes true only when both pin tags give a number of zero
  // or more.
  driver.DefaultSDA = -1;
  driver.DefaultSCL = -1;
  driver.HasDefaultPins = false;
  return driver;
}

}  // namespace

TDriverMetadata TDriverParser::ParseFile(const QString& fileName) {
  TDriverMetadata empty;
  const QFileInfo info(fileName);
  // A dangling link gets through this check, and ReadRegularFile then reports why it cannot be
  // read.
  if (!info.exists() && !info.isSymLink()) {
    empty.ErrorMessage = QStringLiteral("Archivo no encontrado: ") + fileName;
    return empty;
  }
  // A driver is a code file: a FIFO, a device or a file past the code files'
  // limit is refused without reading it.
  QByteArray content;
  QString error;
  if (ReadRegularFile(fileName, kMaxCodeFileBytes, &content, &error) != ReadStatus::Ok) {
    empty.ErrorMessage = QStringLiteral("Error al leer archivo: ") + error;
    return empty;
  }
  // File name, path, size and date are filled in even when the content was not a valid driver.
  TDriverMetadata driver = ParseContent(content, fileName);
  driver.FileName = info.fileName();
  driver.FilePath = fileName;
  driver.FileSize = content.size();
  driver.FileDate = info.lastModified();
  return driver;
}

TDriverMetadata TDriverParser::ParseContent(const QByteArray& content, const QString&) {
  TDriverMetadata driver = contentDefaults();
  // Content of only blanks and control characters is refused before the lines are split.
  if (TrimControls(content).isEmpty()) {
    driver.ErrorMessage = QStringLiteral("Contenido vacío");
    return driver;
  }
  try {
    Lines = SplitTextLines(content);
    ParseHeader(driver);
    ParseMethods(driver);
    ParseExample(driver);
    // The tags are checked only after all passes, so a record missing @driver still carries its
    // methods and example but stays invalid.
    if (driver.DriverName.isEmpty()) {
      driver.ErrorMessage = QStringLiteral("Falta tag @driver");
      return driver;
    }
    if (driver.Chip.isEmpty()) driver.Chip = driver.DriverName;
    if (driver.I2CAddrText.isEmpty()) {
      driver.ErrorMessage = QStringLiteral("Falta tag @i2c_addr");
      return driver;
    }
    if (driver.I2CAddress == 0) driver.I2CAddress = ParseI2CAddress(driver.I2CAddrText);
    driver.IsValid = true;
  } catch (const std::exception& error) {
    driver.IsValid = false;
    driver.ErrorMessage = QStringLiteral("Error de parsing: ") + QString::fromUtf8(error.what());
  }
  return driver;
}

int32_t TDriverParser::ParseI2CAddress(const QByteArray& text) {
  const QByteArray trimmed = TrimControls(text);
  // "0x3C" gives 60; "0x" alone is too short and falls through to the later cases.
  if (trimmed.size() >= 3 && StartsWithIgnoringAsciiCase(trimmed, "0x")) {
    return ParseHexNumber(trimmed.mid(2)).value_or(0);
  }
  if (trimmed.isEmpty()) return 0;
  // "$3C" also gives 60.
  if (trimmed.startsWith('$')) return ParseHexNumber(trimmed.mid(1)).value_or(0);
  // Decimal first, so "60" is 60 and not 0x60; "3C" and "0x" fall to hexadecimal.
  const std::optional<int32_t> decimal = ParseWholeNumber(trimmed);
  if (decimal && *decimal > 0) return *decimal;
  return ParseHexNumber(trimmed).value_or(0);
}

void TDriverParser::ParseHeader(TDriverMetadata& driver) const {
  struct TextTag {
    const char* tag;
    QByteArray TDriverMetadata::*field;
  };
  static const std::array<TextTag, 10> textTags{{
      {"driver", &TDriverMetadata::DriverName},
      {"version", &TDriverMetadata::Version},
      {"description", &TDriverMetadata::Description},
      {"category", &TDriverMetadata::Category},
      {"chip", &TDriverMetadata::Chip},
      {"i2c_addr", &TDriverMetadata::I2CAddrText},
      {"author", &TDriverMetadata::Author},
      {"date", &TDriverMetadata::Date},
      {"hardware", &TDriverMetadata::Hardware},
      {"url", &TDriverMetadata::Url},
  }};
  for (const QByteArray& line : Lines) {
    // Header tags are read only above the first line starting with "class " in any case; for a
    // repeated tag the last non-empty value wins.
    if (AsciiLower(TrimControls(line)).startsWith("class ")) break;
    for (const TextTag& text : textTags) {
      if (!HasTag(line, text.tag)) continue;
      const QByteArray value = GetTagValue(line, text.tag);
      if (value.isEmpty()) continue;
      driver.*text.field = value;
      // Stored lower-cased, so "Sensor" becomes "sensor".
      if (text.field == &TDriverMetadata::Category) driver.Category = AsciiLower(value);
      if (text.field == &TDriverMetadata::I2CAddrText) driver.I2CAddress = ParseI2CAddress(value);
    }
    for (auto [tag, pin] : {std::pair{"default_sda", &TDriverMetadata::DefaultSDA},
                            std::pair{"default_scl", &TDriverMetadata::DefaultSCL}}) {
      if (!HasTag(line, tag)) continue;
      const QByteArray value = GetTagValue(line, tag);
      // A value that is not a whole number gives -1, so that pin counts as unset.
      if (!value.isEmpty()) driver.*pin = ParseWholeNumber(value).value_or(-1);
    }
  }
  driver.HasDefaultPins = driver.DefaultSDA >= 0 && driver.DefaultSCL >= 0;
}

void TDriverParser::ParseMethods(TDriverMetadata& driver) const {
  // Cleared first, so a second run over the same parser does not append to earlier results.
  driver.Methods.clear();
  TMethodInfo current;
  bool inBlock = false;
  QByteArrayList pending;
  for (const QByteArray& line : Lines) {
    // A @method line opens a block whose @param, @returns and @desc lines wait for the next def
    // line; a later @method discards them.
    if (HasTag(line, "method")) {
      current = TMethodInfo{GetTagValue(line, "method"), {}, {}, "void", {}};
      pending.clear();
      inBlock = true;
      continue;
    }
    if (inBlock) {
      if (HasTag(line, "param")) {
        pending.append(GetTagValue(line, "param"));
        continue;
      }
      if (HasTag(line, "returns")) {
        current.Returns = GetTagValue(line, "returns");
        continue;
      }
      if (HasTag(line, "desc")) {
        current.Desc = GetTagValue(line, "desc");
        continue;
      }
    }
    const std::optional<DefLine> def = readDefLine(line);
    if (!def) continue;
    // The block's documentation is used only when the def name equals the @method value exactly;
    // any other def is recorded bare, and the block is dropped.
    if (inBlock && def->name == current.Name) {
      current.ParamsText = def->params;
      current.Params = SplitParams(def->params);
      // Descriptions attach by position: with two @param lines and "def f(a)", only a gets one,
      // and the second description is dropped.
      for (qsizetype j = 0; j < pending.size() && j < static_cast<qsizetype>(current.Params.size()); ++j) {
        current.Params[static_cast<size_t>(j)].Desc = pending[j];
      }
    } else {
      current = TMethodInfo{def->name, SplitParams(def->params), def->params, "void", {}};
    }
    if (!isUndocumentedHelper(current)) driver.Methods.push_back(current);
    // Any def line closes the block, whether or not it matched.
    inBlock = false;
    pending.clear();
  }
}

void TDriverParser::ParseExample(TDriverMetadata& driver) const {
  QByteArray example;
  bool collecting = false;
  for (const QByteArray& line : Lines) {
    if (HasTag(line, "example")) {
      // Lines from after @example up to @endexample are collected; without @endexample collection
      // runs to the end of the file.
      collecting = true;
    } else if (HasTag(line, "endexample")) {
      break;
    } else if (collecting) {
      // Each line loses one leading "//" and is joined with CRLF; the final trim removes the
      // trailing CRLF.
      example += StripComment(line) + "\r\n";
    }
  }
  driver.ExampleTemplate = TrimControls(example);
}

QString CategoryToIcon(const QByteArray& category) {
  static const std::array<std::pair<const char*, const char*>, 6> icons{{
      {"pmu", "battery"},
      {"rtc", "clock"},
      {"sensor", "thermometer"},
      {"display", "monitor"},
      {"radio", "radio"},
      {"audio", "speaker"},
  }};
  // Matched after lower-casing, so "RTC" gives "clock"; any unknown category gives "chip".
  const QByteArray key = AsciiLower(category);
  for (const auto& [name, icon] : icons) {
    if (key == name) return QLatin1String(icon);
  }
  return QStringLiteral("chip");
}

QByteArray DefaultInstanceName(const QByteArray& driverName, const QByteArray& category) {
  const QByteArray key = AsciiLower(category);
  // "audio" has an icon but is not in this list, so an audio driver's default instance is its
  // lower-cased driver name.
  for (const char* word : {"pmu", "rtc", "sensor", "display", "radio"}) {
    if (key == word) return key;
  }
  return AsciiLower(driverName);
}
