/*
 * Builds the ESP32 project and tool paths by joining a base folder and a relative part, and
 * creates the project and profile folders. Project paths start from the project folder, tool paths
 * from the VM folder plus the chip's folder name, and the Deploy files nest one more level under
 * Build/Deploy. The Ensure functions pass the project folders through OpenProjectFolder, which
 * returns a reason on failure, and hand the profile folder to EnsureFolder.
 */
#include "ide/esp32/core/esp32_paths.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/project_folders.h"
#include "ide/shell/core/settings/ide_paths.h"

namespace {

// folder + "/" + name, without doubling a separator the folder ends with.
QString join(const QString& folder, const QString& name) {
  // An empty folder yields the bare name, a relative path; join("a/", "b") and join("a", "b") both
  // give "a/b", but only one trailing slash is checked, so "a//" gives "a//b".
  if (folder.isEmpty()) return name;
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString chipPath(const QString& vmPath, const QString& chip, const QString& relative) {
  return join(GetChipFolder(vmPath, chip), relative);
}

// error is written only on failure and only when a pointer is given; the opened folder object is
// dropped on return.
bool ensureProjectFolder(const QString& path, QString* error) {
  GuardedFolder folder;
  QString reason;
  if (OpenProjectFolder(folder, path, reason)) return true;
  if (error != nullptr) *error = reason;
  return false;
}

}  // namespace

// With no project folder, this gives "Build/Deploy/<name>".
QString BuildDeployFileInProject(const QString& name) { return join(kBuildDeployInProject, name); }

QString GetESP32ConfigFolder(const QString& projectFolder) {
  return join(projectFolder, kESP32ConfigInProject);
}

QString GetDeviceProfilesPath(const QString& projectFolder) {
  return join(projectFolder, kDeviceProfilesInProject);
}

QString GetBuildFlashFolder(const QString& projectFolder) { return join(projectFolder, kBuildFlashInProject); }

QString GetBootConfigPath(const QString& projectFolder) {
  return join(projectFolder, kBootConfigInProject);
}

QString GetBuildDeployFolder(const QString& projectFolder) {
  return join(projectFolder, kBuildDeployInProject);
}

QString GetPartitionsCsvPath(const QString& projectFolder) {
  // Example: "/p" gives "/p/Build/Deploy/partitions.csv".
  return join(GetBuildDeployFolder(projectFolder), kPartitionsCsvName);
}

QString GetPartitionsBinPath(const QString& projectFolder) {
  return join(GetBuildDeployFolder(projectFolder), kPartitionsBinName);
}

QString GetLittleFSImagePath(const QString& projectFolder) {
  return join(GetBuildDeployFolder(projectFolder), kLittleFSImageName);
}

// Every tool path below goes through this, so the chip text reaches the path only as
// ChipFolderName's result.
QString GetChipFolder(const QString& vmPath, const QString& chip) { return join(vmPath, ChipFolderName(chip)); }

QString GetPartitionTemplatePath(const QString& vmPath, const QString& chip) {
  return chipPath(vmPath, chip, QStringLiteral("partitions_template.csv"));
}

QString GetChipToolsFolder(const QString& vmPath, const QString& chip) {
  return chipPath(vmPath, chip, QStringLiteral("tools"));
}

QString GetPartitionGeneratorPath(const QString& vmPath, const QString& chip) {
  return chipPath(vmPath, chip, QStringLiteral("tools/gen_esp32part"));
}

QString GetMkLittleFSPath(const QString& vmPath, const QString& chip) {
  return chipPath(vmPath, chip, QStringLiteral("tools/mklittlefs"));
}

QString GetChipFirmwareFolder(const QString& vmPath, const QString& chip) {
  return chipPath(vmPath, chip, QStringLiteral("firmware"));
}

QString GetFirmwarePath(const QString& vmPath, const QString& chip) {
  return chipPath(vmPath, chip, QStringLiteral("firmware/firmware.bin"));
}

QString GetBootloaderPath(const QString& vmPath, const QString& chip, const QString& bootloaderFile) {
  // bootloaderFile is appended verbatim after "boot/", including any separators it holds.
  return chipPath(vmPath, chip, QStringLiteral("boot/") + bootloaderFile);
}

// Concatenated directly, not through join, so no separator is added after
// ApplicationConfigFolder().
QString GetHWProfilesFolder() { return ApplicationConfigFolder() + QStringLiteral("HWProfiles/"); }

QString GetEmbeddedPythonPath(const QString& configured, const QString& ideFolder) {
  const QString setting = configured.trimmed();
  // Any '/' marks a path, so a relative "bin/python3" is returned as it stands, unresolved and
  // unchecked.
  if (setting.contains(QLatin1Char('/'))) return setting;
  if (setting.isEmpty()) {
    const QString bundled = join(ideFolder, QStringLiteral("Compiler/Tools/runtime/python3"));
    // The bundled interpreter is looked at only when nothing is configured, and must be a regular
    // file.
    if (QFileInfo(bundled).isFile()) return bundled;
  }
  const QString program = setting.isEmpty() ? QStringLiteral("python3") : setting;
  const QString found = QStandardPaths::findExecutable(program);
  // Example: "python3.11" not on the search path returns "python3.11" itself.
  return found.isEmpty() ? program : found;
}

bool EnsureESP32ConfigFolder(const QString& projectFolder, QString* error) {
  return ensureProjectFolder(GetESP32ConfigFolder(projectFolder), error);
}

bool EnsureBuildFlashFolder(const QString& projectFolder, QString* error) {
  return ensureProjectFolder(GetBuildFlashFolder(projectFolder), error);
}

bool EnsureBuildDeployFolder(const QString& projectFolder, QString* error) {
  return ensureProjectFolder(GetBuildDeployFolder(projectFolder), error);
}

// Unlike the project folders, this one goes through EnsureFolder with no error text.
bool EnsureHWProfilesFolder() { return EnsureFolder(GetHWProfilesFolder()); }
