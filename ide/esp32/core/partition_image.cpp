/*
 * Builds a board's LittleFS image in a fixed order: BuildLittleFSImage gets the flash size from
 * DetermineFlashSize, fills the chip's template into Build/Deploy/partitions.csv, reads the
 * storage size back, has the partition generator write partitions.bin, then runs mklittlefs on
 * Build/Flash into littlefs.bin. Each stage opens its folder below the project the action holds,
 * and external programs get descriptor paths (HeldFilePath) instead of plain paths. Outputs of
 * earlier runs are removed before a tool runs and checked for afterwards, so a tool that exits
 * cleanly without writing counts as a failure. Every failure is logged through the action and ends
 * the sequence with false or 0, and files from earlier stages are left in place.
 */
#include "ide/esp32/core/partition_image.h"

#include <QFileInfo>

#include "ide/esp32/core/chip_reader.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/flash_options.h"
#include "ide/esp32/core/partition_csv.h"
#include "ide/esp32/core/project_folders.h"
#include "ide/esp32/core/secret_files.h"
#include "ide/esp32/core/tool_runner.h"

namespace {

void logError(const Esp32BoardAction& action, const QString& text) { action.log(text, Esp32Colors::Error, true); }

// The prefix stays a lower-case "0x" while the digits are upper-cased: 65536 gives "0x10000" and
// 0xabc gives "0xABC".
QString upperHex(int64_t value) { return QStringLiteral("0x") + QString::number(value, 16).toUpper(); }

// A refusal as the user reads it: the reason when it names the path, else
// the path and the reason.
QString errorAbout(const QString& path, const QString& reason) {
  // For example, a reason that already begins with "/p/Build/Deploy/partitions.csv" is kept as it
  // is, while a bare "no space left" becomes "/p/Build/Deploy/partitions.csv: no space left".
  return reason.startsWith(path) ? reason : path + QStringLiteral(": ") + reason;
}

// A file an external program makes must not pass for a new one when the
// program writes none: the file of an earlier run goes first, removed
// relative to the checked folder (a link itself, never what it names).
bool removeEarlierOutput(const Esp32BoardAction& action, GuardedFolder& folder, const QString& name) {
  // A missing entry needs no removal and counts as success; any other kind, a link or a folder
  // included, goes through removeEntry.
  if (KindOfEntry(folder, name) == EntryKind::Missing) return true;
  if (action.removeEntry(folder, name)) return true;
  logError(action, QStringLiteral("Error: could not remove the earlier ") + EntryPath(folder, name));
  return false;
}

// After a run that succeeded: false (logged) when the program wrote nothing.
bool wroteOutput(const Esp32BoardAction& action, const QString& program, const GuardedFolder& folder,
                 const QString& name) {
  // Any kind other than Missing counts as written here; callers that need a regular file check
  // that separately (GeneratePartitionBinary) or through ToolMadeSecret::Finish.
  if (KindOfEntry(folder, name) != EntryKind::Missing) return true;
  logError(action, QStringLiteral("Error: ") + QFileInfo(program).fileName() + QStringLiteral(" ended without writing ") +
                       EntryPath(folder, name));
  return false;
}

// A number read from partitions.csv of the held Build/Deploy, through the
// folder's descriptor; the message names the file by its path.
template <typename Read>
int64_t readHeldPartitionTable(const GuardedFolder& deploy, QString* readError, const Read& read) {
  // The table is read through a path built from the held descriptor, so the file read is the one
  // in the checked folder.
  const QString held = HeldFilePath(deploy.descriptor(), kPartitionsCsvName);
  QString error;
  const int64_t value = read(held, &error);
  // The reader's message names the descriptor path; every occurrence of it is swapped for the path
  // the user knows, and the reader's value is returned unchanged even when an error was set.
  if (readError != nullptr) *readError = error.replace(held, EntryPath(deploy, kPartitionsCsvName));
  return value;
}

}  // namespace

int64_t DetectedFlashBytes(const TESP32ChipInfo& info) {
  // Only text containing "MB" in any case is accepted: "4MB" or " 16 mb" lose the unit, are
  // trimmed and give 4 or 16 times kMiB. Text such as "4M", a remainder that is not a number, or
  // one of 0 or less gives 0.
  if (!info.FlashSize.contains(QLatin1String("MB"), Qt::CaseInsensitive)) return 0;
  QString number = info.FlashSize;
  number.remove(QLatin1String("MB"), Qt::CaseInsensitive);
  bool ok = false;
  const int64_t megabytes = number.trimmed().toLongLong(&ok);
  return ok && megabytes > 0 ? megabytes * kMiB : 0;
}

// Detection wins over the configuration: a detected size is written into the settings and returned
// even when a different size was configured, with a warning. With no port, a failed chip read or
// no usable MB size, the configured text is used; a configured size below 1 is an error and gives
// 0.
int64_t DetermineFlashSize(Esp32BoardAction& action, bool& detected) {
  // Cleared first, so every return that did not detect a size leaves detected false.
  detected = false;
  const QString configuredText = action.settings->flashSize.text();
  const int64_t configured = FlashSizeToBytes(configuredText);
  // With the port "None", detection and its failure warning are both skipped.
  if (action.port() != QLatin1String("None")) {
    action.log(QStringLiteral("Detecting flash size..."), Esp32Colors::Detail, true);
    TESP32ChipInfo info;
    if (TESP32ChipReader::ReadChipInfo(action.port(), action.chip(), action.python, info, action.log)) {
      const int64_t bytes = DetectedFlashBytes(info);
      if (bytes > 0) {
        detected = true;
        const QString detectedText = FlashSizeText(bytes);
        SetFlashSizeText(*action.settings, detectedText);
        action.log(QStringLiteral("Flash size detected: ") + detectedText, Esp32Colors::Detail, true);
        if (configured > 0 && configured != bytes) {
          action.log(QStringLiteral("Warning: Configured flash size (%1) differs from detected (%2). Using detected value.")
                         .arg(configuredText, detectedText),
                     Esp32Colors::Warning, true);
        }
        return bytes;
      }
    }
    action.log(QStringLiteral("Warning: Could not auto-detect flash size."), Esp32Colors::Warning, true);
  }
  if (configured < 1) {
    logError(action, QStringLiteral("Error: Cannot determine flash size. Connect a device or select a size manually."));
    return 0;
  }
  action.log(QStringLiteral("Using configured flash size: ") + configuredText, Esp32Colors::Warning, true);
  return configured;
}

// Build/Deploy is opened (and created when missing) before the template is looked at. The storage
// offset comes from column 3 of the template's "storage" row. Example: flash 0x400000 with offset
// 0x290000 gives size 0x170000, written as "0x170000" in place of each placeholder.
bool GeneratePartitionTable(Esp32BoardAction& action, int64_t flashBytes) {
  const QString templatePath = GetPartitionTemplatePath(action.vmPath, action.chip());
  QString error;
  GuardedFolder deploy;
  if (!action.openProjectFolder(deploy, kBuildDeployInProject, error)) {
    logError(action, QStringLiteral("Error: ") + error);
    return false;
  }
  // A missing template gets its own message; other read failures, such as a file that is not
  // regular or is too large, come from ReadPartitionTable.
  if (!QFileInfo::exists(templatePath)) {
    logError(action, QStringLiteral("Error: Template file not found: ") + templatePath);
    return false;
  }
  QByteArray text;
  if (!ReadPartitionTable(templatePath, text, error)) {
    logError(action, QStringLiteral("Error: ") + error);
    return false;
  }
  const int64_t offset = PartitionFieldInTable(text, QStringLiteral("storage"), 3);
  if (offset < 1) {
    logError(action, QStringLiteral(
                         "Error: Could not read storage offset from partitions_template.csv (partition \"storage\")."));
    return false;
  }
  // Both are below 2^63: the difference cannot overflow.
  const int64_t size = flashBytes - offset;
  // Negative sizes, where the offset lies past the end of the flash, fail here as well, because
  // they are below kMinLittleFSSize.
  if (size < kMinLittleFSSize) {
    logError(action, LittleFSSizeTooSmallMessage(flashBytes, offset));
    return false;
  }
  const QString sizeText = upperHex(size);
  // Every occurrence is replaced byte for byte; a template without the placeholder is written
  // unchanged.
  text.replace(QByteArray(kLittleFSSizePlaceholder), sizeText.toLatin1());
  // Written by the IDE on its own: never through a link, neither as the
  // file (replaced) nor as a folder on the way from the project (refused).
  const QString csvPath = GetPartitionsCsvPath(action.projectFolder);
  // csvPath only names the file in the message; the write itself goes through the held
  // Build/Deploy with NoLinks.
  if (!WriteFileInHeldFolder(deploy, kPartitionsCsvName, text, FolderGuard::NoLinks, error)) {
    logError(action, QStringLiteral("Error: ") + errorAbout(csvPath, error));
    return false;
  }
  // The offset is logged in lower-case hex and the size in whole KB rounded down: 0x170000 bytes
  // is 1507328, which gives 1472 KB.
  action.log(QStringLiteral("Partition table generated: storage offset=0x%1, LittleFS size=%2 (%3 KB)")
                 .arg(QString::number(offset, 16), sizeText)
                 .arg(size / 1024),
             Esp32Colors::Detail, true);
  return true;
}

// Example: flash 0x400000 with offset 0x3F8000 leaves 0x8000, reported as too small. Flash
// 0x200000 with offset 0x290000 gives past 0x90000 and shortfall 0x90000 + 0x10000 = 0xA0000.
QString LittleFSSizeTooSmallMessage(int64_t flashBytes, int64_t offset) {
  const int64_t size = flashBytes - offset;
  const QString check = QStringLiteral(" Check flash size / offsets.");
  if (size >= 0) {
    return QStringLiteral("Error: Calculated LittleFS size (0x%1) is too small.").arg(QString::number(size, 16)) + check;
  }
  // The storage partition starts past the end of the flash: say by how much,
  // and how much more flash the smallest image would need.
  const uint64_t past = static_cast<uint64_t>(offset) - static_cast<uint64_t>(flashBytes);
  const uint64_t shortfall = past + static_cast<uint64_t>(kMinLittleFSSize);
  return QStringLiteral("Error: Calculated LittleFS size (-0x%1) is too small: the storage offset 0x%2 is past the "
                        "end of the 0x%3-byte flash; 0x%4 bytes more flash would be needed.")
             .arg(QString::number(past, 16), QString::number(offset, 16), QString::number(flashBytes, 16),
                  QString::number(shortfall, 16)) +
         check;
}

// The csv and bin paths only name files in messages; the generator receives descriptor paths of
// the held Build/Deploy. partitions.csv must itself be a regular file: a link is refused with its
// own reason, and any other kind is reported as not found.
bool GeneratePartitionBinary(Esp32BoardAction& action) {
  const QString generator = GetPartitionGeneratorPath(action.vmPath, action.chip());
  const QString csv = GetPartitionsCsvPath(action.projectFolder);
  const QString bin = GetPartitionsBinPath(action.projectFolder);
  GuardedFolder deploy;
  QString error;
  if (!action.openProjectFolder(deploy, kBuildDeployInProject, error)) {
    logError(action, QStringLiteral("Error: ") + error);
    logError(action, QStringLiteral("Error generating partition binary."));
    return false;
  }
  if (!QFileInfo(generator).isFile()) {
    logError(action, QStringLiteral("Error: partition generator not found: ") + generator);
    return false;
  }
  const EntryKind table = KindOfEntry(deploy, kPartitionsCsvName);
  if (table == EntryKind::Link) {
    logError(action, QStringLiteral("Error: ") + EntryLinkRefusal(deploy, kPartitionsCsvName));
    return false;
  }
  if (table != EntryKind::File) {
    logError(action, QStringLiteral("Error: partitions.csv not found: ") + csv);
    return false;
  }
  // With the old partitions.bin removed, the check after the run sees only a file this run made.
  if (!removeEarlierOutput(action, deploy, kPartitionsBinName)) {
    logError(action, QStringLiteral("Error generating partition binary."));
    return false;
  }
  action.runner->SetLog(action.log);
  const int folder = deploy.descriptor();
  const ToolRunResult result = action.runner->RunToolAndLog(ProgramCommand(
      generator, {HeldFilePath(folder, kPartitionsCsvName), HeldFilePath(folder, kPartitionsBinName)},
      kImageToolTimeLimitMs));
  // A link or folder left in place of the output passes wroteOutput but fails the File check, so
  // the run still fails.
  if (result.Succeeded() && wroteOutput(action, generator, deploy, kPartitionsBinName) &&
      KindOfEntry(deploy, kPartitionsBinName) == EntryKind::File) {
    action.log(QStringLiteral("Partition binary generated successfully: ") + bin, Esp32Colors::Detail, true);
    return true;
  }
  logError(action, QStringLiteral("Error generating partition binary."));
  return false;
}

int64_t HeldPartitionTableStorageSize(const GuardedFolder& deploy, QString* readError) {
  // The lambda adapts GetPartitionSizeFromCSV to the (path, error) call readHeldPartitionTable
  // makes.
  return readHeldPartitionTable(deploy, readError, [](const QString& table, QString* error) {
    return GetPartitionSizeFromCSV(table, error);
  });
}

int64_t HeldPartitionTableOffset(const GuardedFolder& deploy, const QString& partition, QString* readError) {
  // partition is captured by reference; the lambda runs before this function returns.
  return readHeldPartitionTable(deploy, readError, [&partition](const QString& table, QString* error) {
    return GetPartitionOffsetFromCSV(table, partition, error);
  });
}

QStringList MkLittleFSArguments(const QString& folder, int64_t size, const QString& image) {
  return {QStringLiteral("-c"), folder,
          QStringLiteral("-b"), QString::number(kLittleFSBlockSize),
          QStringLiteral("-p"), QStringLiteral("256"),
          QStringLiteral("-s"), QString::number(size),
          image};
}

bool BuildLittleFSImage(Esp32BoardAction& action) {
  bool detected = false;
  const int64_t flash = DetermineFlashSize(action, detected);
  if (flash == 0) {
    logError(action, QStringLiteral("Error: Cannot determine flash size. Please connect a device or select a size manually."));
    return false;
  }
  if (!GeneratePartitionTable(action, flash)) {
    logError(action, QStringLiteral("Error: Failed to generate partition table."));
    return false;
  }
  GuardedFolder tableFolder;
  QString readError;
  // The size is read back from the partitions.csv just written, taken from the Size column of its
  // first littlefs or spiffs row, through a newly held Build/Deploy. A failed open leaves its
  // reason in readError and a size of 0.
  const int64_t size = action.openProjectFolder(tableFolder, kBuildDeployInProject, readError)
                           ? HeldPartitionTableStorageSize(tableFolder, &readError)
                           : 0;
  // A size of 0 or less stops the build; readError is logged first, but only when there is a
  // reason to log.
  if (size <= 0) {
    if (!readError.isEmpty()) logError(action, QStringLiteral("Error: ") + readError);
    logError(action, QStringLiteral("Error: Could not read partition size from partitions.csv. Build aborted."));
    return false;
  }
  action.log(QStringLiteral("Detected LittleFS partition size: %1 bytes").arg(size), Esp32Colors::Detail, true);
  if (!GeneratePartitionBinary(action)) return false;
  const QString mklittlefs = GetMkLittleFSPath(action.vmPath, action.chip());
  if (!QFileInfo(mklittlefs).isFile()) {
    logError(action, QStringLiteral("Error: mklittlefs not found: ") + mklittlefs);
    return false;
  }
  // Build/Flash is held before anything in it is deleted or packed: a link
  // there (or at Build) would lead to another project's files.
  QString error;
  const GuardedFolder* project = action.holdProject(error);
  // Whether Build/Flash exists is checked before opening it, because the open creates it; a new
  // folder has no .zxd files to clean.
  const bool flashExisted = project != nullptr && KindOfEntry(*project, kBuildFlashInProject) != EntryKind::Missing;
  GuardedFolder flashFolder;
  // When project is null, error already holds the reason from holdProject.
  if (project == nullptr || !OpenProjectFolder(flashFolder, *project, kBuildFlashInProject, error)) {
    logError(action, QStringLiteral("Error: ") + error);
    logError(action, QStringLiteral("Error creating LittleFS."));
    return false;
  }
  if (flashExisted) {
    action.log(QStringLiteral("Clean debug files (.zxd)..."), Esp32Colors::Detail, true);
    DeleteDebugFiles(action, flashFolder);
  }
  // The image builder would pack what a link names: a file of the user's
  // outside the project would go to the board.
  const QString link = FirstLinkBelow(flashFolder);
  // Any link anywhere below Build/Flash stops the build before mklittlefs runs, and the first one
  // found is named.
  if (!link.isEmpty()) {
    logError(action, QStringLiteral("Error: ") + EntryLinkRefusal(flashFolder, link) +
                         QStringLiteral(": the image holds the project's own files only."));
    logError(action, QStringLiteral("Error creating LittleFS."));
    return false;
  }
  // The image packs boot.cfg with its passwords: nobody else may read it,
  // not even while the tool writes it, and an image of an earlier run must
  // not pass for this one.
  ToolMadeSecret secret;
  if (!secret.Prepare(*project, BuildDeployFileInProject(kLittleFSImageName), error)) {
    logError(action, QStringLiteral("Error: ") + error);
    logError(action, QStringLiteral("Error creating LittleFS."));
    return false;
  }
  action.runner->SetLog(action.log);
  const GuardedFolder& deploy = secret.Folder();
  ToolCommand command = ProgramCommand(
      mklittlefs,
      MkLittleFSArguments(HeldFolderPath(flashFolder.descriptor()), size,
                          HeldFilePath(deploy.descriptor(), kLittleFSImageName)),
      kImageToolTimeLimitMs);
  command.ownerOnlyFiles = true;
  // A clean exit without an image counts as a failure, through wroteOutput.
  bool made =
      action.runner->RunToolAndLog(command).Succeeded() && wroteOutput(action, mklittlefs, deploy, kLittleFSImageName);
  // Finish runs only after a successful run; if it fails, the image is removed by the branch
  // below.
  if (made && !secret.Finish(error)) {
    logError(action, QStringLiteral("Error: ") + error);
    made = false;
  }
  if (!made) {
    // Half an image, or one that is not the user's alone, is not kept.
    secret.Remove();
    logError(action, QStringLiteral("Error creating LittleFS."));
    return false;
  }
  action.log(QStringLiteral("LittleFS  created successfully!"), Esp32Colors::Success, true);
  return true;
}

// Entries whose names end exactly in ".zxd" (case sensitive) are removed unless they are folders,
// so links and other kinds go too. The names are listed before anything is removed, and a failed
// removal does not stop the loop.
void DeleteDebugFiles(const Esp32BoardAction& action, GuardedFolder& folder) {
  for (const QString& name : EntryNames(folder)) {
    if (!name.endsWith(QLatin1String(".zxd")) || KindOfEntry(folder, name) == EntryKind::Folder) continue;
    if (action.removeEntry(folder, name)) {
      action.log(QStringLiteral("Deleted debug file .zxd -> ") + name, Esp32Colors::Detail, true);
    } else {
      logError(action, QStringLiteral("Error deleting : ") + name);
    }
  }
}
