#include "ide/esp32/tool/tool_project.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/tool_process.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/shell/core/log_output.h"
#include "platform/files.h"

namespace {

// The project file; empty when there is none (reported when report is set).
QString projectFileIn(const QString& argument, bool report) {
  const QFileInfo info(argument);
  if (info.isFile()) return info.absoluteFilePath();
  if (!info.isDir()) {
    if (report) PrintError(argument + QStringLiteral(": no such project folder or file"));
    return QString();
  }
  const QDir folder(info.absoluteFilePath());
  const QStringList files = folder.entryList({QStringLiteral("*.zpr")}, QDir::Files, QDir::Name);
  if (files.size() == 1) return folder.filePath(files.first());
  const QString named = folder.dirName() + QStringLiteral(".zpr");
  if (files.contains(named)) return folder.filePath(named);
  if (report) {
    PrintError(files.isEmpty() ? folder.path() + QStringLiteral(": no project file (*.zpr)")
                               : folder.path() + QStringLiteral(": several project files; name one"));
  }
  return QString();
}

std::unique_ptr<TProjectManager> openProjectFile(const QString& file) {
  std::unique_ptr<TProjectManager> project = TProjectManager::Unconfigured();
  try {
    project->OpenProject(file);
  } catch (const std::exception& error) {
    PrintError(QString::fromUtf8(error.what()));
    return nullptr;
  }
  return project;
}

}  // namespace

std::unique_ptr<TProjectManager> OpenToolProjectIfAny(const QString& argument) {
  const QString file = projectFileIn(argument, false);
  return file.isEmpty() ? nullptr : openProjectFile(file);
}

std::unique_ptr<TProjectManager> OpenToolProject(const QString& argument) {
  const QString file = projectFileIn(argument, true);
  if (file.isEmpty()) return nullptr;
  return openProjectFile(file);
}

std::unique_ptr<TESP32DeviceStore> LoadToolStore(const TProjectManager& project, const GuardedFolder* heldProject) {
  const QString path = GetDeviceProfilesPath(project.ProjectDir);
  const QString read =
      heldProject == nullptr ? path : HeldFilePath(heldProject->descriptor(), kDeviceProfilesInProject);
  auto store = std::make_unique<TESP32DeviceStore>(read);
  store->Load();
  if (!store->LastError().isEmpty()) {
    LogOutput(QStringLiteral("Warning: could not load project device profiles: ") +
                  QString(store->LastError()).replace(read, path),
              LogColors::Yellow);
  }
  return store;
}

bool MakeActiveProfile(TProjectManager& project, const TESP32Device& device) {
  project.ActiveEsp32ProfileId = device.profile_id;
  project.ActiveEsp32Chip = device.chip;
  try {
    project.SaveProject();
  } catch (const std::exception& error) {
    PrintError(QString::fromUtf8(error.what()));
    return false;
  }
  return true;
}
