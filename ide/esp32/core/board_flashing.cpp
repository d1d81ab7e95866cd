/*
 * Writes the VM firmware and the LittleFS image to the board by running esptool through the
 * action's runner. FlashVMFirmware, UploadProgram and DeployFromSavedConfiguration first take the
 * one-operation guard. readyToWrite then checks the interpreter, the serial port and the chip's
 * flash mode, and fills an EsptoolTarget. The esptool arguments come from that target and an
 * ordered list of address and file pairs. Files that esptool sends are named through a
 * Build/Deploy folder held by openDeployFolder, and that folder must stay alive until runEsptool
 * returns. UploadProgram and DeployFromSavedConfiguration write boot.cfg, build the image, then
 * call FlashLittleFSImage while still holding their guard.
 */
#include "ide/esp32/core/board_flashing.h"

#include <QFileInfo>

#include "ide/esp32/core/chip_reader.h"
#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/esptool_port.h"
#include "ide/esp32/core/partition_csv.h"
#include "ide/esp32/core/partition_image.h"
#include "ide/esp32/core/project_folders.h"
#include "ide/esp32/core/tool_runner.h"
#include "ide/shell/core/prompter.h"

namespace {

// Colour of the success frames; failure frames use Esp32Colors::Error instead.
constexpr LogColor kFrameColour = 0x52FF26;
constexpr LogColor kDetectedColour = 0x00FF00;

// Every error line of this file goes through here, so they all share one colour and flag.
void logError(const Esp32BoardAction& action, const QString& text) { action.log(text, Esp32Colors::Error, true); }

// The success or failure frame: a dash line, the text, a dash line.
void logFrame(const Esp32BoardAction& action, const QString& text, LogColor colour) {
  // 69 dashes above and below the text, so the outcome of an action stands apart from the esptool
  // output before it.
  const QString rule(69, QLatin1Char('-'));
  action.log(rule, colour, true);
  action.log(text, colour, true);
  action.log(rule, colour, true);
}

// A missing interpreter is shown in a message box, not written to the log, because nothing else
// can run without it.
bool pythonFound(const Esp32BoardAction& action) {
  if (QFileInfo(action.python).isFile()) return true;
  GetPrompter().message(MessageKind::Error, QStringLiteral("ESP32"),
                        QStringLiteral("Embedded Python not found: ") + action.python);
  return false;
}

// What every writing action checks before it starts anything.
bool readyToWrite(const Esp32BoardAction& action, EsptoolTarget& target) {
  // The checks run in this order: interpreter (message box), then port (log line), then flash
  // mode. The first failure stops the rest, so only one problem is reported.
  if (!pythonFound(action)) return false;
  if (!IsEsptoolSerialPort(action.port())) {
    LogNoComPortSelected(action.log);
    return false;
  }
  return ResolveEsptoolTarget(action, target);
}

// The folder whose files the arguments name stays held by the caller until
// esptool has ended.
bool runEsptool(Esp32BoardAction& action, const QStringList& arguments) {
  action.log(QStringLiteral("Executing esptool: ") + action.python, Esp32Colors::Detail, true);
  action.log(QStringLiteral("Using esptool module (-m esptool)"), Esp32Colors::Detail, true);
  // The runner is shared, so its log is pointed at this action's sink before each run; esptool's
  // output then lands in the same log as the action's own lines.
  action.runner->SetLog(action.log);
  // The command carries kEsptoolWriteTimeLimitMs as its time limit; success is whatever the tool
  // result's Succeeded() reports.
  return action.runner->RunToolAndLog(EsptoolCommand(action.python, arguments, kEsptoolWriteTimeLimitMs)).Succeeded();
}

// Build/Deploy of the held project, held for esptool: what it sends is what
// was just built there, whatever takes the folder's path meanwhile. False
// (logged) when the folder or one of the files is a link.
bool openDeployFolder(Esp32BoardAction& action, GuardedFolder& deploy, const QStringList& sent) {
  QString error;
  // Opens the project's Build/Deploy as a held folder, so the files below are named relative to it
  // rather than by a path that could change meanwhile.
  if (!action.openProjectFolder(deploy, kBuildDeployInProject, error)) {
    logError(action, QStringLiteral("Error: ") + error);
    return false;
  }
  // Only links are refused; a missing file passes here and is left to later steps
  // (FlashLittleFSImage checks partitions.csv itself).
  for (const QString& name : sent) {
    if (KindOfEntry(deploy, name) != EntryKind::Link) continue;
    logError(action, QStringLiteral("Error: ") + EntryLinkRefusal(deploy, name));
    return false;
  }
  return true;
}

}  // namespace

// Any name other than esp32s3 or esp32p4 after normalising, including plain esp32 or an
// unrecognised chip, gets 0x1000.
QString BootloaderAddress(const QString& chip) {
  const QString normalised = NormalizeChipName(chip);
  if (normalised == QLatin1String("esp32s3")) return QStringLiteral("0x0");
  if (normalised == QLatin1String("esp32p4")) return QStringLiteral("0x2000");
  return QStringLiteral("0x1000");
}

// QString::number in base 16 gives lower-case letters, hence toUpper. For example, a storage
// offset of 2621440 becomes "0x280000".
QString FlashAddressText(int64_t address) { return QStringLiteral("0x") + QString::number(address, 16).toUpper(); }

QStringList EsptoolWriteArguments(const EsptoolTarget& target,
                                  const std::vector<std::pair<QString, QString>>& images) {
  // The fixed options come before write-flash, then write-flash's own options. --flash-size detect
  // leaves the size to esptool, while the partition table was built for the size the firmware
  // action resolved.
  QStringList arguments{QStringLiteral("--chip"),       target.chip,
                        QStringLiteral("--port"),       target.port,
                        QStringLiteral("--baud"),       target.baud,
                        QStringLiteral("--before"),     QStringLiteral("default-reset"),
                        QStringLiteral("--after"),      QStringLiteral("hard-reset"),
                        QStringLiteral("write-flash"),  QStringLiteral("-z"),
                        QStringLiteral("--flash-mode"), target.flash.FlashMode,
                        QStringLiteral("--flash-freq"), target.flash.FlashFreq,
                        QStringLiteral("--flash-size"), QStringLiteral("detect")};
  // Each image adds its address and then its file, in the order given, so esptool writes them in
  // that order.
  for (const auto& [address, file] : images) arguments << address << file;
  return arguments;
}

// Bootloader at the chip's address, partition table at 0x8000, firmware at 0x10000. The bootloader
// file is the one named by the flash configuration's BootloaderFile.
QStringList FirmwareFlashArguments(const EsptoolTarget& target, const QString& vmPath, const QString& partitionsBin) {
  return EsptoolWriteArguments(
      target, {{BootloaderAddress(target.chip), GetBootloaderPath(vmPath, target.chip, target.flash.BootloaderFile)},
               {QStringLiteral("0x8000"), partitionsBin},
               {QStringLiteral("0x10000"), GetFirmwarePath(vmPath, target.chip)}});
}

// The partition table goes first at 0x8000, then the image at the storage offset; an offset of
// 2621440 is written as "0x280000".
QStringList LittleFSUploadArguments(const EsptoolTarget& target, const QString& partitionsBin, const QString& image,
                                    int64_t storageOffset) {
  return EsptoolWriteArguments(
      target, {{QStringLiteral("0x8000"), partitionsBin}, {FlashAddressText(storageOffset), image}});
}

bool ResolveEsptoolTarget(const Esp32BoardAction& action, EsptoolTarget& target) {
  target.chip = action.chip();
  target.port = action.port();
  target.baud = action.settings->baudRate.text();
  // GetFlashConfig fills target.flash from the flash-mode text and the chip, and fails when that
  // chip does not offer the mode. The baud is passed as the settings' text.
  if (GetFlashConfig(action.settings->flashMode.text(), target.chip, target.flash)) return true;
  logError(action, QStringLiteral("Error: Invalid configuration"));
  return false;
}

bool FlashVMFirmware(Esp32BoardAction& action) {
  // Held until the function returns, so every early return releases it; when it is not acquired,
  // nothing at all is done.
  const BoardOperationGuard guard(action.runner, action.log);
  if (!guard.acquired()) return false;
  EsptoolTarget target;
  if (!readyToWrite(action, target)) return false;
  action.log(QStringLiteral("Validating flash configuration..."), Esp32Colors::Heading, true);
  // This reads the board and may replace the settings' flash size with the detected one, which is
  // why the size is read from the settings only after it.
  if (!ResolveFlashSizeForFlashing(action)) {
    logError(action, QStringLiteral("Flash operation cancelled."));
    return false;
  }
  // Read back from the settings, so a detected size wins over the configured one; zero or less
  // means no usable size.
  const int64_t flash = FlashSizeToBytes(action.settings->flashSize.text());
  if (flash <= 0) {
    logError(action, QStringLiteral("Error: flash size is not configured."));
    return false;
  }
  // partitions.csv is made for the resolved size and partitions.bin from it; both must exist
  // before esptool is started.
  if (!GeneratePartitionTable(action, flash)) {
    logError(action, QStringLiteral("Flash operation cancelled: could not generate partitions.csv."));
    return false;
  }
  if (!GeneratePartitionBinary(action)) {
    logError(action, QStringLiteral("Flash operation cancelled: could not generate partitions.bin."));
    return false;
  }
  // Declared here so that the held folder lives until runEsptool has returned.
  GuardedFolder deploy;
  // Only partitions.bin is sent through the held folder; the bootloader and firmware come from the
  // VM package by path. A failure in either step gets the same failure frame.
  if (!openDeployFolder(action, deploy, {kPartitionsBinName}) ||
      !runEsptool(action, FirmwareFlashArguments(target, action.vmPath,
                                                 HeldFilePath(deploy.descriptor(), kPartitionsBinName)))) {
    logFrame(action, QStringLiteral("Error: failed to save ZORV VM firmware."), Esp32Colors::Error);
    return false;
  }
  logFrame(action, QStringLiteral("ZORV VM firmware successfully saved."), kFrameColour);
  return true;
}

bool ResolveFlashSizeForFlashing(Esp32BoardAction& action) {
  const QString configuredText = action.settings->flashSize.text();
  const int64_t configured = FlashSizeToBytes(configuredText);
  TESP32ChipInfo info;
  // A failed read counts as size 0 and falls through to the configured size.
  const int64_t bytes = TESP32ChipReader::ReadChipInfo(action.port(), action.chip(), action.python, info, action.log)
                            ? DetectedFlashBytes(info)
                            : 0;
  if (bytes > 0) {
    const QString detectedText = FlashSizeText(bytes);
    action.log(QStringLiteral("Detected flash size: ") + detectedText, kDetectedColour, true);
    // The detected text is written to the settings even when it matches the configured size, so
    // the caller's read-back always sees the detected size.
    SetFlashSizeText(*action.settings, detectedText);
    // Warns only when a manual size is set that differs. For example, 4 MB configured on a board
    // reporting 16 MB logs both sizes and uses 16 MB.
    if (configured > 0 && configured != bytes) {
      action.log(QStringLiteral("Warning: Configured size (%1) differs from detected (%2).").arg(configuredText, detectedText),
                 Esp32Colors::Warning, true);
      action.log(QStringLiteral("Using detected flash size for operation."), Esp32Colors::Warning, true);
    }
    return true;
  }
  // Nothing detected and nothing configured: the firmware action is cancelled.
  if (configured < 1) {
    logError(action, QStringLiteral("Error: Cannot detect flash size and no manual size configured."));
    return false;
  }
  action.log(QStringLiteral("Could not detect flash size. Using configured: ") + configuredText, Esp32Colors::Warning,
             true);
  return true;
}

bool FlashLittleFSImage(Esp32BoardAction& action) {
  // No guard is taken here; UploadProgram and DeployFromSavedConfiguration call this while holding
  // theirs, and their interpreter and port checks are repeated.
  if (!pythonFound(action)) return false;
  if (!IsEsptoolSerialPort(action.port())) {
    LogNoComPortSelected(action.log);
    return false;
  }
  GuardedFolder deploy;
  // All three files are checked for links before any of them is read.
  if (!openDeployFolder(action, deploy, {kPartitionsCsvName, kPartitionsBinName, kLittleFSImageName})) return false;
  const QString csv = GetPartitionsCsvPath(action.projectFolder);
  // Reports the missing table by its path and adds a hint about how to create it.
  if (KindOfEntry(deploy, kPartitionsCsvName) == EntryKind::Missing) {
    logError(action, QStringLiteral("Error: partitions.csv not found: ") + csv);
    action.log(QStringLiteral("Hint: Run \"Build LittleFS\" first to generate the partition table."),
               Esp32Colors::Warning, true);
    return false;
  }
  // Read through the held project too; a message names the file by its path.
  QString readError;
  // Offset of the partition named storage, read through the held folder. A read failure fills
  // readError, which is checked before the offset is used.
  const int64_t offset = HeldPartitionTableOffset(deploy, QStringLiteral("storage"), &readError);
  if (!readError.isEmpty()) {
    logError(action, QStringLiteral("Error: ") + readError);
    return false;
  }
  // An offset below 1 is treated as not found.
  if (offset < 1) {
    logError(action, QStringLiteral("Error: Could not read LittleFS offset from partitions.csv (partition \"storage\")."));
    return false;
  }
  // The flash mode is checked only after the files pass, so a file problem is reported first.
  EsptoolTarget target;
  if (!ResolveEsptoolTarget(action, target)) return false;
  // Both sent files are named through this descriptor, which stays open until esptool ends.
  const int folder = deploy.descriptor();
  if (!runEsptool(action,
                  LittleFSUploadArguments(target, HeldFilePath(folder, kPartitionsBinName),
                                          HeldFilePath(folder, kLittleFSImageName), offset))) {
    logError(action, QStringLiteral("Error: failed to save LittleFS."));
    return false;
  }
  action.log(QStringLiteral("LittleFS successfully saved."), Esp32Colors::Detail, true);
  return true;
}

bool UploadProgram(Esp32BoardAction& action) {
  const BoardOperationGuard guard(action.runner, action.log);
  if (!guard.acquired()) return false;
  EsptoolTarget target;
  if (!readyToWrite(action, target)) return false;
  // boot.cfg is written from the active profile before the build; if that fails, nothing is built
  // or written to the board.
  if (!WriteBootConfigStep(action)) return false;
  action.log(QStringLiteral("--- Starting the LittleFS build and save process ---"), Esp32Colors::Heading, true);
  if (!BuildLittleFSImage(action)) {
    logError(action, QStringLiteral("--- PROCESS CANCELED: Error during the LittleFS image build. ---"));
    return false;
  }
  action.log(QStringLiteral("LittleFS build completed. Proceeding to save to the device..."), Esp32Colors::Success,
             true);
  // FlashLittleFSImage logs its own error; this adds the process line below it.
  if (!FlashLittleFSImage(action)) {
    logError(action, QStringLiteral("--- PROCESS FAILED: Error while saving LittleFS to the device. ---"));
    return false;
  }
  logFrame(action, QStringLiteral("PROCESS COMPLETED: LittleFS successfully built and saved."), kFrameColour);
  return true;
}

bool DeployFromSavedConfiguration(Esp32BoardAction& action) {
  const BoardOperationGuard guard(action.runner, action.log);
  if (!guard.acquired()) return false;
  // An empty port or "None" gets a message pointing to ESP32 Tools here, before readyToWrite's own
  // port check can log its line.
  if (action.port().isEmpty() || action.port() == QLatin1String("None")) {
    logError(action, QStringLiteral("Error: No COM port configured. Please open ESP32 Tools and select a port."));
    return false;
  }
  EsptoolTarget target;
  if (!readyToWrite(action, target)) return false;
  if (!WriteBootConfigStep(action)) return false;
  action.log(QStringLiteral("--- Starting LittleFS deployment from saved configuration ---"), Esp32Colors::Heading,
             true);
  if (!BuildLittleFSImage(action)) {
    logError(action, QStringLiteral("--- DEPLOYMENT FAILED: Error during LittleFS build. ---"));
    return false;
  }
  action.log(QStringLiteral("LittleFS build completed. Proceeding to flash..."), Esp32Colors::Success, true);
  if (!FlashLittleFSImage(action)) {
    logError(action, QStringLiteral("--- DEPLOYMENT FAILED: Error while flashing LittleFS. ---"));
    return false;
  }
  logFrame(action, QStringLiteral("DEPLOYMENT COMPLETED: LittleFS successfully built and flashed."), kFrameColour);
  return true;
}
