// chip-info and mac: what the ESP32 window's board buttons read, through the
// IDE's Python interpreter setting. The console lines go to standard output.
#include "ide/esp32/core/board_reads.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/tool/commands.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/esp32/tool/ide_settings.h"
#include "ide/esp32/tool/tool_arguments.h"

namespace {

struct BoardArguments {
  QString port;
  QString chip;
  QString python;
};

bool readBoardArguments(const char* command, const QStringList& words, BoardArguments& board) {
  ToolArguments arguments;
  QString error;
  const QStringList names{QStringLiteral("port"), QStringLiteral("chip")};
  // Both --port and --chip are required, with no positional words; any failure prints the usage
  // line.
  if (!arguments.parse(words, names, &error) || !arguments.require(names, &error) ||
      !arguments.positional().isEmpty()) {
    if (error.isEmpty()) error = QLatin1String(command) + QStringLiteral(" takes no words besides its options");
    PrintError(error + QStringLiteral("\nusage: zorv-esp32 ") + QLatin1String(command) +
               QStringLiteral(" --port PORT --chip CHIP"));
    return false;
  }
  const ToolIdeSettings settings = ReadToolIdeSettings();
  // A missing Python setting is reported, but the command goes on with whatever value the settings
  // hold.
  ReportMissingSettings(settings, {ToolSetting::Python});
  board.port = arguments.option(QStringLiteral("port"));
  board.chip = arguments.option(QStringLiteral("chip"));
  board.python = settings.python();
  return true;
}

// "Device ID: " + the name the window would set, or the error it logs.
bool printDeviceId(const QString& mac) {
  // An empty id means failure; the reason has already gone to the console log.
  const QString id = DeviceIdFromMac(mac, ConsoleLog());
  if (id.isEmpty()) return false;
  PrintLine(QStringLiteral("Device ID: ") + id);
  return true;
}

}  // namespace

int RunChipInfo(const QStringList& words) {
  BoardArguments board;
  if (!readBoardArguments("chip-info", words, board)) return 1;
  TESP32ChipInfo info;
  if (!ReadBoardChipInfo(board.port, board.chip, board.python, info, ConsoleLog())) return 1;
  // chip-info succeeds once the board is read, even when no MAC came back or no device id could be
  // made from it.
  if (!info.MAC.isEmpty()) printDeviceId(info.MAC);
  return 0;
}

int RunMac(const QStringList& words) {
  BoardArguments board;
  if (!readBoardArguments("mac", words, board)) return 1;
  const QString mac = ReadBoardMac(board.port, board.chip, board.python, ConsoleLog());
  // An empty MAC is a failure, reported with the fixed read-error text.
  if (mac.isEmpty()) {
    PrintError(QLatin1String(kMacReadErrorText));
    return 1;
  }
  // The exit code follows the device id: 1 when none could be made from the MAC.
  return printDeviceId(mac) ? 0 : 1;
}
