/*
 * Binds one command to one project folder. Hold must come first: it resolves the --project
 * argument, a folder or a file in one, and opens that folder into folder_, setting the argument_
 * and folderPath_ that the later calls read. OpenProjectFile then picks and loads the folder's
 * .zpr file, and NewStore or LoadStore makes the device-profile store on the same folder.
 * MakeActiveProfile records a profile as active in a loaded project and saves the project file.
 */
#include "ide/esp32/tool/tool_project.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/project_folders.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/shell/core/log_output.h"

namespace {

// The project files of the held folder: its entries named *.zpr that are
// files (or links, which the reader judges).
QStringList projectFilesIn(const GuardedFolder& folder) {
  QStringList files;
  for (const QString& name : EntryNames(folder)) {
    const EntryKind kind = KindOfEntry(folder, name);
    // Only names ending in ".zpr", case included, count, and folders are left out.
    if (name.endsWith(QLatin1String(".zpr")) && (kind == EntryKind::File || kind == EntryKind::Link)) files << name;
  }
  return files;
}

}  // namespace

bool ToolProject::Hold(const QString& argument, bool createFolder) {
  argument_ = argument;
  const QFileInfo info(argument);
  // A file argument gives the folder that holds it, while anything else, a missing path included,
  // is taken as the folder itself, made absolute.
  folderPath_ = info.isFile() ? info.absolutePath() : info.absoluteFilePath();
  QString error;
  // Only a command that may create the folder, profiles add, opens it through OpenHeldProject.
  if (createFolder) {
    if (OpenHeldProject(folder_, folderPath_, error)) return true;
  } else {
    // A missing folder still counts as held; the callers check Folder() for null later, and
    // OpenProjectFile(true) then reports it.
    if (folder_.openExisting(QFile::encodeName(folderPath_).toStdString(), 0) || folder_.missing()) return true;
    error = FolderError(folder_);
  }
  PrintError(error);
  return false;
}

bool ToolProject::OpenProjectFile(bool required) {
  const QFileInfo info(argument_);
  // Without a held folder, only a required project file is an error; otherwise the caller goes on
  // with no project.
  if (Folder() == nullptr) {
    if (required) PrintError(argument_ + QStringLiteral(": no such project folder or file"));
    return !required;
  }
  QString name;
  if (info.isFile()) {
    name = info.fileName();
  } else {
    const QStringList files = projectFilesIn(folder_);
    const QString named = QDir(folderPath_).dirName() + QStringLiteral(".zpr");
    // The folder's only .zpr is chosen; among several, the one named after the folder (folder Demo
    // with Demo.zpr and Old.zpr gives Demo.zpr); else none.
    name = files.size() == 1 ? files.first() : files.contains(named) ? named : QString();
    if (name.isEmpty()) {
      // Not required: success with project_ left as it was, which deleteProfile then finds null.
      if (!required) return true;
      PrintError(files.isEmpty() ? folderPath_ + QStringLiteral(": no project file (*.zpr)")
                                 : folderPath_ + QStringLiteral(": several project files; name one"));
      return false;
    }
  }
  std::unique_ptr<TProjectManager> project = TProjectManager::Unconfigured();
  try {
    project->OpenProjectIn(folder_, name);
  } catch (const std::exception& error) {
    PrintError(QString::fromUtf8(error.what()));
    return false;
  }
  // project_ is replaced only after OpenProjectIn succeeded, so a failed open leaves it as it was.
  project_ = std::move(project);
  return true;
}

std::unique_ptr<TESP32DeviceStore> ToolProject::NewStore() const {
  // Without a held folder the store works from the profiles file's path; with one, through the
  // held folder.
  if (Folder() == nullptr) return std::make_unique<TESP32DeviceStore>(GetDeviceProfilesPath(folderPath_));
  return std::make_unique<TESP32DeviceStore>(folder_);
}

std::unique_ptr<TESP32DeviceStore> ToolProject::LoadStore() const {
  std::unique_ptr<TESP32DeviceStore> store = NewStore();
  // Nothing to load without a folder: the store is returned empty.
  if (Folder() == nullptr) return store;
  store->Load();
  // A load error is only a yellow warning here and the store is returned anyway, unlike loadStore
  // in the profiles commands, which stops.
  if (!store->LastError().isEmpty()) {
    LogOutput(QStringLiteral("Warning: could not load project device profiles: ") + store->LastError(),
              LogColors::Yellow);
  }
  return store;
}

bool OpenToolProject(const QString& argument, ToolProject& project) {
  // Used where a project must exist: its folder is never created, and a project file is required.
  return project.Hold(argument, false) && project.OpenProjectFile(true);
}

bool MakeActiveProfile(TProjectManager& project, const TESP32Device& device) {
  project.ActiveEsp32ProfileId = device.profile_id;
  project.ActiveEsp32Chip = device.chip;
  try {
    // A false return means the project file changed on disk since it was read; the file is then
    // left unwritten.
    if (project.SaveProject()) return true;
  } catch (const std::exception& error) {
    PrintError(QString::fromUtf8(error.what()));
    return false;
  }
  PrintError(project.ProjectFilePath() +
             QStringLiteral(": the project file changed on disk meanwhile; it was not written"));
  return false;
}
