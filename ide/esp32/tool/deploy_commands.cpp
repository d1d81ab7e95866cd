// ports, partitions, image, storage, flash-args, firmware, upload and deploy:
// the ESP32 window's board actions on a project. Chip, port, baud, flash mode
// and flash size come from the project's active device profile (the project's
// chip and the defaults without one); --port overrides the port. The console
// lines go to standard output; message boxes, declined, to standard error.
#include <QFileInfo>

#include <memory>

#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/board_flashing.h"
#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/partition_csv.h"
#include "ide/esp32/core/partition_image.h"
#include "ide/esp32/core/port_scan.h"
#include "ide/esp32/core/storage_check.h"
#include "ide/esp32/core/tool_runner.h"
#include "ide/esp32/tool/commands.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/esp32/tool/ide_settings.h"
#include "ide/esp32/tool/tool_arguments.h"
#include "ide/esp32/tool/tool_project.h"
#include "ide/shell/core/serial/serial_ports.h"

namespace {

// A project's board as the window would show it, ready for an action.
struct ToolBoard {
  ToolProject held;
  TProjectManager* project = nullptr;
  // The store is owned here; action.store is set to the pointer it holds.
  std::unique_ptr<TESP32DeviceStore> store;
  Esp32Settings settings;
  ToolRunner runner;
  // The action points at this struct's settings and runner, so a filled board is used where it
  // stands: a copy's action would still point into the original.
  Esp32BoardAction action;
};

// Parses --project DIR [--port PORT] and the extra options, with exactly
// positionalCount words, and loads the board.
bool openBoard(const QString& usage, const QStringList& words, const QStringList& extraOptions, int positionalCount,
               ToolArguments& arguments, ToolBoard& board) {
  QString error;
  const QStringList options = QStringList{QStringLiteral("project"), QStringLiteral("port")} + extraOptions;
  // The command is refused unless the options parse, --project is given and exactly
  // positionalCount words remain. When only the word count is wrong, error stays empty and "wrong
  // words" is printed.
  if (!arguments.parse(words, options, &error) || !arguments.require({QStringLiteral("project")}, &error) ||
      arguments.positional().size() != positionalCount) {
    PrintError((error.isEmpty() ? QStringLiteral("wrong words") : error) + QStringLiteral("\nusage: zorv-esp32 ") +
               usage);
    return false;
  }
  // The command works in the folder held from here on, its project file
  // and profiles included.
  if (!OpenToolProject(arguments.option(QStringLiteral("project")), board.held)) return false;
  board.project = board.held.Project();
  Esp32BoardAction& action = board.action;
  action.projectFolder = board.project->ProjectDir;
  action.callersProject = board.held.Folder();
  board.store = board.held.LoadStore();

  Esp32Settings& settings = board.settings;
  // The order decides which value wins. First the defaults, then the project's chip, then the
  // flash modes for that chip, then the active device profile over them, and --port last of all.
  ApplyDefaults(settings);
  settings.mcu.setText(ChipDisplayName(board.project->ActiveEsp32Chip));
  LoadFlashModes(settings);
  TESP32Device device;
  // When the store has no profile with the active id, the settings keep the defaults and the
  // project's chip, with no warning.
  if (board.store->FindById(board.project->ActiveEsp32ProfileId, device)) {
    for (const QString& warning : ApplyDeviceToSettings(settings, device).warnings) {
      LogOutput(warning, Esp32Colors::Warning);
    }
  }
  if (arguments.has(QStringLiteral("port"))) settings.comPort = arguments.option(QStringLiteral("port"));

  const ToolIdeSettings ide = ReadToolIdeSettings();
  // Only the VM folder and Python are reported, since these are what the board actions use.
  ReportMissingSettings(ide, {ToolSetting::Esp32Vm, ToolSetting::Python});
  action.settings = &settings;
  action.vmPath = ide.esp32VmPath;
  action.python = ide.python();
  action.activeProfileId = board.project->ActiveEsp32ProfileId;
  action.store = board.store.get();
  action.runner = &board.runner;
  action.log = ConsoleLog();
  return true;
}

}  // namespace

int RunPorts(const QStringList& words) {
  QString error;
  if (!CheckPlainWords(words, 0, QStringLiteral("ports takes no words"), &error)) {
    PrintError(error);
    return 1;
  }
  // Scans the listed serial ports and logs them. The command never fails once its words are
  // accepted.
  ScanPorts(ListComPorts(), QString(), ConsoleLog());
  return 0;
}

int RunPartitions(const QStringList& words) {
  ToolArguments arguments;
  ToolBoard board;
  if (!openBoard(QStringLiteral("partitions --project DIR [--port PORT] [--flash-size TEXT]"), words,
                 {QStringLiteral("flash-size")}, 0, arguments, board)) {
    return 1;
  }
  // Set on the settings the action points at, before the size is determined.
  if (arguments.has(QStringLiteral("flash-size"))) {
    SetFlashSizeText(board.settings, arguments.option(QStringLiteral("flash-size")));
  }
  // Lives until the function returns, so it covers size detection and both generation steps.
  const BoardOperationGuard guard(&board.runner, board.action.log);
  bool detected = false;
  const int64_t flash = DetermineFlashSize(board.action, detected);
  // && runs the steps in order and stops at the first that fails. A size of 0 or less skips both
  // steps, and the binary is built only after the CSV has been written.
  return flash > 0 && GeneratePartitionTable(board.action, flash) && GeneratePartitionBinary(board.action) ? 0 : 1;
}

int RunImage(const QStringList& words) {
  ToolArguments arguments;
  ToolBoard board;
  if (!openBoard(QStringLiteral("image --project DIR [--port PORT]"), words, {}, 0, arguments, board)) return 1;
  const BoardOperationGuard guard(&board.runner, board.action.log);
  return BuildLittleFSImage(board.action) ? 0 : 1;
}

int RunStorage(const QStringList& words) {
  ToolArguments arguments;
  ToolBoard board;
  if (!openBoard(QStringLiteral("storage --project DIR [--port PORT]"), words, {}, 0, arguments, board)) return 1;
  StorageUsage usage;
  if (!CheckStorage(board.action, usage)) return 1;
  PrintLine(usage.text);
  // The usage text is printed even when the state is Error; the exit code then becomes 1. When
  // CheckStorage fails, nothing is printed here.
  return usage.state == StorageState::Error ? 1 : 0;
}

int RunFlashArgs(const QStringList& words) {
  ToolArguments arguments;
  ToolBoard board;
  const QString usage = QStringLiteral("flash-args firmware|upload --project DIR [--port PORT]");
  // Exactly one word is allowed, and it must be firmware or upload.
  if (!openBoard(usage, words, {}, 1, arguments, board)) return 1;
  const QString kind = arguments.positional().first();
  if (kind != QLatin1String("firmware") && kind != QLatin1String("upload")) {
    PrintError(QStringLiteral("flash-args takes firmware or upload\nusage: zorv-esp32 ") + usage);
    return 1;
  }
  const Esp32BoardAction& action = board.action;
  EsptoolTarget target;
  if (!ResolveEsptoolTarget(action, target)) return 1;
  // The project's files by their paths; a run names them through the folder
  // it checked and holds (/proc/<pid>/fd/N/...).
  QStringList esptool;
  if (kind == QLatin1String("firmware")) {
    esptool = FirmwareFlashArguments(target, action.vmPath, GetPartitionsBinPath(action.projectFolder));
  } else {
    const QString csv = GetPartitionsCsvPath(action.projectFolder);
    QString readError;
    // readError is non-empty only when the CSV cannot be read. A readable CSV without a storage
    // row falls through to the offset check below.
    const int64_t offset = GetPartitionOffsetFromCSV(csv, QStringLiteral("storage"), &readError);
    if (!readError.isEmpty()) {
      PrintError(readError);
      return 1;
    }
    // Catches both a missing storage partition and an offset of 0.
    if (offset < 1) {
      PrintError(QStringLiteral("no storage partition offset in ") + csv + QStringLiteral(" (run partitions first)"));
      return 1;
    }
    esptool = LittleFSUploadArguments(target, GetPartitionsBinPath(action.projectFolder),
                                      GetLittleFSImagePath(action.projectFolder), offset);
  }
  // Only builds the command. The program and then each argument go to standard output, one per
  // line, and nothing is run.
  const ToolCommand command = EsptoolCommand(action.python, esptool, kEsptoolWriteTimeLimitMs);
  PrintLine(command.program);
  for (const QString& argument : command.arguments) PrintLine(argument);
  return 0;
}

int RunFirmware(const QStringList& words) {
  ToolArguments arguments;
  ToolBoard board;
  if (!openBoard(QStringLiteral("firmware --project DIR [--port PORT]"), words, {}, 0, arguments, board)) return 1;
  // Unlike partitions and image, no BoardOperationGuard is taken here; the result comes straight
  // from FlashVMFirmware.
  return FlashVMFirmware(board.action) ? 0 : 1;
}

int RunUpload(const QStringList& words) {
  ToolArguments arguments;
  ToolBoard board;
  if (!openBoard(QStringLiteral("upload --project DIR [--port PORT]"), words, {}, 0, arguments, board)) return 1;
  return UploadProgram(board.action) ? 0 : 1;
}

int RunDeploy(const QStringList& words) {
  ToolArguments arguments;
  ToolBoard board;
  if (!openBoard(QStringLiteral("deploy --project DIR [--port PORT]"), words, {}, 0, arguments, board)) return 1;
  return DeployFromSavedConfiguration(board.action) ? 0 : 1;
}
