/*
 * Reads a board's chip and flash details by running esptool and picking labelled values out of its
 * printed text. RunEsptool starts the tool through ToolProcess, whose output handler feeds both
 * pipes into a CollectedOutput as bytes arrive. Once the tool has exited, the kept bytes become
 * one string, with standard output before standard error. ParseFlashIdOutput and ParseMacOutput
 * scan that string line by line. ReadChipInfo chains a "flash_id" run, a "read_mac" run and the
 * logged summary, and the static overloads build a reader for a single call.
 */
#include "ide/esp32/core/chip_reader.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/core/esptool_port.h"

namespace {

const QString kTruncated = QStringLiteral("\n(output truncated)\n");

QStringList outputLines(const QString& output) {
  // The pattern is static, so it is compiled once. "\r\n" is tried first, so a CRLF pair ends one
  // line instead of leaving an empty line between two.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  return output.split(lineEnd);
}

// The trimmed text after the first label in line.
QString valueAfter(const QString& line, const QString& label) {
  // Callers check that the label is on the line first. The value starts right after the label's
  // first occurrence.
  return TrimControls(line.mid(line.indexOf(label) + label.size()));
}

// Each pipe keeps half of the budget, so a flood on standard error cannot
// crowd out the lines of standard output.
struct CollectedOutput {
  // With the 1 MiB total, each channel keeps at most 524,288 bytes.
  static constexpr qsizetype kPerChannel = TESP32ChipReader::kMaxOutputBytes / 2;
  QByteArray bytes[2];
  bool cut[2] = {false, false};

  void add(int channel, const QByteArray& chunk) {
    // room is never negative, because a channel never grows past kPerChannel. Example: with
    // 524,000 bytes kept, a 1,000-byte chunk gives room 288, so 288 bytes are kept and the channel
    // is marked cut. Every later chunk then adds nothing.
    const qsizetype room = kPerChannel - bytes[channel].size();
    if (chunk.size() > room) cut[channel] = true;
    bytes[channel] += chunk.left(room);
  }
  QString text() const {
    QString result;
    for (int channel = 0; channel < 2; ++channel) {
      result += QString::fromUtf8(bytes[channel]);
      if (cut[channel]) result += kTruncated;
    }
    return result;
  }
};

}  // namespace

// The else-if chain lets only the first matching label count on a line. Example: "Chip type: X
// (QFN56) (revision v0.2)" gives Revision "v0.2)", which the chop turns into "v0.2". ChipType is
// cut at the first '(' to "X", so text in earlier brackets is dropped as well.
TESP32ChipInfo ParseFlashIdOutput(const QString& output) {
  TESP32ChipInfo info;
  for (const QString& line : outputLines(output)) {
    if (line.contains(QLatin1String("Chip type:"))) {
      info.ChipType = valueAfter(line, QStringLiteral("Chip type:"));
      const qsizetype revision = info.ChipType.indexOf(QLatin1String("(revision"));
      if (revision >= 0) {
        info.Revision = valueAfter(info.ChipType, QStringLiteral("(revision"));
        if (info.Revision.endsWith(QLatin1Char(')'))) info.Revision.chop(1);
        info.ChipType = TrimControls(info.ChipType.left(info.ChipType.indexOf(QLatin1Char('('))));
      }
    } else if (line.contains(QLatin1String("Features:"))) {
      info.Features = valueAfter(line, QStringLiteral("Features:"));
    } else if (line.contains(QLatin1String("Crystal frequency:"))) {
      info.Crystal = valueAfter(line, QStringLiteral("Crystal frequency:"));
    } else if (line.contains(QLatin1String("Manufacturer:"))) {
      info.FlashManufacturer = valueAfter(line, QStringLiteral("Manufacturer:"));
    } else if (line.contains(QLatin1String("Device:"))) {
      info.FlashDevice = valueAfter(line, QStringLiteral("Device:"));
    } else if (line.contains(QLatin1String("Detected flash size:"))) {
      info.FlashSize = valueAfter(line, QStringLiteral("Detected flash size:"));
    } else if (line.contains(QLatin1String("Flash type"))) {
      // The label "Flash type" has no colon, so the value is whatever follows the line's first
      // ':'.
      info.FlashType = valueAfter(line, QStringLiteral(":"));
    }
  }
  return info;
}

QString ParseMacOutput(const QString& output) {
  for (const QString& line : outputLines(output)) {
    if (line.contains(QLatin1String("MAC:"))) return valueAfter(line, QStringLiteral("MAC:"));
  }
  return QString();
}

// Chip type is logged even when empty. The other values go through value, which skips empty ones.
void LogChipInfoSummary(const TESP32ChipInfo& info, const Esp32Log& log) {
  const QString doubleRule(40, QLatin1Char('='));
  const QString singleRule(40, QLatin1Char('-'));
  auto value = [&log](const char* label, const QString& text) {
    if (!text.isEmpty()) log(QLatin1String(label) + text, Esp32Colors::Detail, true);
  };
  log(doubleRule, Esp32Colors::Rule, true);
  log(QStringLiteral("ESP32 Chip Information"), Esp32Colors::Heading, true);
  log(doubleRule, Esp32Colors::Rule, true);
  log(QStringLiteral("Chip Type: ") + info.ChipType, Esp32Colors::Detail, true);
  value("Revision: ", info.Revision);
  value("Features: ", info.Features);
  value("Crystal: ", info.Crystal);
  log(singleRule, Esp32Colors::Rule, true);
  log(QStringLiteral("Flash Information"), Esp32Colors::Heading, true);
  log(singleRule, Esp32Colors::Rule, true);
  value("Flash Size: ", info.FlashSize);
  value("Flash Manufacturer: ", info.FlashManufacturer);
  value("Flash Device: ", info.FlashDevice);
  value("Flash Type: ", info.FlashType);
  log(singleRule, Esp32Colors::Rule, true);
  value("MAC Address: ", info.MAC);
  log(doubleRule, Esp32Colors::Rule, true);
}

TESP32ChipReader::TESP32ChipReader(const QString& port, const QString& chip, const QString& python)
    : Port(port), Chip(NormalizeChipName(chip)), Python(python) {}

void TESP32ChipReader::log(const QString& text, LogColor colour, bool newLine) const {
  if (OnLog) OnLog(text, colour, newLine);
}

bool TESP32ChipReader::pythonExists() const { return QFileInfo(Python).isFile(); }

bool TESP32ChipReader::RunEsptool(const QString& command, QString& output) {
  // output is cleared first, so a false return, a time-out or a cancel leaves it empty.
  output.clear();
  if (!pythonExists()) {
    log(QStringLiteral("Embedded Python not found: ") + Python, Esp32Colors::Error);
    return false;
  }
  // Nothing is logged here: the callers report a missing port themselves or stay silent.
  if (!IsEsptoolSerialPort(Port)) return false;
  const ToolCommand tool = EsptoolCommand(
      Python, {QStringLiteral("--chip"), Chip, QStringLiteral("--port"), Port, command}, TimeLimitMs);
  CollectedOutput collected;
  ToolProcess process;
  process.SetOutputHandler([&collected](ToolProcess::Channel channel, const QByteArray& bytes) {
    collected.add(channel == ToolProcess::Channel::Output ? 0 : 1, bytes);
  });
  const ToolRunResult result = process.Run(tool);
  switch (result.status) {
    case ToolRunResult::Status::NotStarted:
      log(QStringLiteral("Error: esptool could not be started: ") + result.error + QLatin1Char('.'), Esp32Colors::Error);
      return false;
    // Both cases return true with output left empty, so the parsers simply find nothing. Only a
    // time-out is logged.
    case ToolRunResult::Status::TimedOut:
    case ToolRunResult::Status::Cancelled:
      if (result.status == ToolRunResult::Status::TimedOut) log(ToolTimeLimitMessage(tool), Esp32Colors::Error);
      return true;
    case ToolRunResult::Status::Exited:
      break;
  }
  // This is reached only when the tool has exited, and its exit status is not checked.
  output = collected.text();
  return true;
}

void TESP32ChipReader::ReadMacAddress(QString& mac) {
  mac.clear();
  if (!IsEsptoolSerialPort(Port)) return;
  log(QStringLiteral("Querying MAC address from device..."), Esp32Colors::Heading);
  QString output;
  if (!RunEsptool(QStringLiteral("read_mac"), output)) return;
  mac = ParseMacOutput(output);
  if (mac.isEmpty()) {
    log(QStringLiteral("Failed to retrieve MAC Address."), Esp32Colors::Error);
  } else {
    log(QStringLiteral("MAC: ") + mac, Esp32Colors::Detail);
  }
}

bool TESP32ChipReader::ReadChipInfo(TESP32ChipInfo& info) {
  info = TESP32ChipInfo{};
  // Port and interpreter are checked here, before RunEsptool would check them, so each failure
  // gets its own "[Error]" line and the call returns false.
  if (!IsEsptoolSerialPort(Port)) {
    log(QStringLiteral("[Error] No COM port has been selected."), Esp32Colors::Error);
    return false;
  }
  if (!pythonExists()) {
    log(QStringLiteral("[Error] Embedded Python not found: ") + Python, Esp32Colors::Error);
    return false;
  }
  log(QStringLiteral("Reading complete chip information..."), Esp32Colors::Heading);
  QString output;
  // output is reused for the second run. RunEsptool clears it, so no flash_id text reaches the MAC
  // parse.
  if (RunEsptool(QStringLiteral("flash_id"), output)) info = ParseFlashIdOutput(output);
  // Success is decided before the MAC read, so a missing MAC never makes the call fail.
  const bool read = !info.ChipType.isEmpty();
  if (RunEsptool(QStringLiteral("read_mac"), output)) info.MAC = ParseMacOutput(output);
  // The summary needs the callback, because LogChipInfoSummary calls it for every line.
  if (read && OnLog) LogChipInfoSummary(info, OnLog);
  return read;
}

void TESP32ChipReader::ReadMacAddress(const QString& port, const QString& chip, const QString& python, QString& mac,
                                      const Esp32Log& log) {
  TESP32ChipReader reader(port, chip, python);
  reader.OnLog = log;
  reader.ReadMacAddress(mac);
}

bool TESP32ChipReader::ReadChipInfo(const QString& port, const QString& chip, const QString& python,
                                    TESP32ChipInfo& info, const Esp32Log& log) {
  TESP32ChipReader reader(port, chip, python);
  reader.OnLog = log;
  return reader.ReadChipInfo(info);
}
