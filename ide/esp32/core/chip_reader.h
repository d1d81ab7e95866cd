// What a connected board tells of itself: esptool's read-only commands
// "flash_id" and "read_mac" are run with the Python interpreter, their whole
// output collected (not shown) and read for a few labelled values. The
// reader reports through an optional log callback.
//
// The tool's exit status is not looked at: a failed run simply has no
// matching lines. Both pipes are read while the tool runs, at most
// kMaxOutputBytes of output are kept, and a run is ended after TimeLimitMs.
#pragma once

#include <QString>

#include "ide/esp32/core/esp32_log.h"
#include "ide/esp32/core/tool_process.h"

struct TESP32ChipInfo {
  QString ChipType;
  QString Features;
  QString Revision;
  QString FlashManufacturer;
  QString FlashDevice;
  QString FlashSize;
  QString FlashType;
  QString Crystal;
  QString MAC;

  bool operator==(const TESP32ChipInfo&) const = default;
};

// The values of "flash_id" output, line by line, the first matching label
// deciding ("Chip type:", "Features:", "Crystal frequency:", "Manufacturer:",
// "Device:", "Detected flash size:", "Flash type"); a later line overwrites.
// A chip type "X (revision Y)" is split into X and Y. MAC stays empty.
TESP32ChipInfo ParseFlashIdOutput(const QString& output);
// The trimmed text after "MAC:" on the first line that has it, or "".
QString ParseMacOutput(const QString& output);
// The "ESP32 Chip Information" block, 40-character rules, empty values left out.
void LogChipInfoSummary(const TESP32ChipInfo& info, const Esp32Log& log);

class TESP32ChipReader {
 public:
  static constexpr qsizetype kMaxOutputBytes = 1024 * 1024;

  // chip is normalised (NormalizeChipName); python is the interpreter to run.
  TESP32ChipReader(const QString& port, const QString& chip, const QString& python);

  // Runs python -u -m esptool --chip Chip --port Port command and collects
  // standard output, then standard error. False when it did not run (no
  // interpreter, a port that is not a serial device, a start failure). A run
  // that reached the time limit counts as one that printed nothing.
  bool RunEsptool(const QString& command, QString& output);
  // "read_mac": the board's MAC, empty when none was read (nothing logged
  // without a port).
  void ReadMacAddress(QString& mac);
  // "flash_id" then "read_mac": true when a chip type was read; the summary
  // is logged then.
  bool ReadChipInfo(TESP32ChipInfo& info);

  // The same through a reader made for the call.
  static void ReadMacAddress(const QString& port, const QString& chip, const QString& python, QString& mac,
                             const Esp32Log& log);
  static bool ReadChipInfo(const QString& port, const QString& chip, const QString& python, TESP32ChipInfo& info,
                           const Esp32Log& log);

  QString Port;
  QString Chip;
  QString Python;
  Esp32Log OnLog;
  int TimeLimitMs = kChipReadTimeLimitMs;

 private:
  void log(const QString& text, LogColor colour, bool newLine = true) const;
  bool pythonExists() const;
};
