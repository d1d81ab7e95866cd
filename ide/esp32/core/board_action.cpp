/*
 * Implements Esp32BoardAction's accessors and project holding, the boot configuration step, and
 * the single running-operation flag that BoardOperationGuard sets and clears. The guard's two
 * file-level variables are the only state shared between operations. holdProject opens the project
 * once, and later calls reuse it.
 */
#include "ide/esp32/core/board_action.h"

#include <QFile>

#include "ide/esp32/core/boot_config_file.h"
#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/project_folders.h"
#include "ide/esp32/core/tool_runner.h"

namespace {

// Set by the one acquired guard and read by IsRunning and CancelRunning.
bool g_running = false;
ToolRunner* g_runner = nullptr;

}  // namespace

QString Esp32BoardAction::chip() const { return NormalizeChipName(settings->mcu.text()); }

QString Esp32BoardAction::port() const { return settings->comPort; }

bool Esp32BoardAction::removeEntry(GuardedFolder& folder, const QString& name) const {
  // With a removeFile hook, the full entry path goes to the hook instead of to the folder's
  // descriptor-relative removal.
  if (removeFile) return removeFile(EntryPath(folder, name));
  // QFile::encodeName converts the name to the file system's byte form.
  return folder.removeEntry(QFile::encodeName(name).toStdString());
}

const GuardedFolder* Esp32BoardAction::holdProject(QString& error) {
  // A project held by the caller, or opened earlier, is returned without reopening.
  if (const GuardedFolder* held = heldProject()) return held;
  return OpenHeldProject(project_, projectFolder, error) ? &project_ : nullptr;
}

bool Esp32BoardAction::openProjectFolder(GuardedFolder& folder, const QString& relative, QString& error,
                                         FolderGuard guard) {
  const GuardedFolder* project = holdProject(error);
  // Fails with holdProject's reason before the sub-folder is tried.
  return project != nullptr && OpenProjectFolder(folder, *project, relative, error, guard);
}

void SetFlashSizeText(Esp32Settings& settings, const QString& text) {
  // Appending first lets setText find the text in the list.
  if (!settings.flashSize.items.contains(text)) settings.flashSize.items.append(text);
  settings.flashSize.setText(text);
}

bool WriteBootConfigStep(Esp32BoardAction& action) {
  action.log(QStringLiteral("Generating boot.cfg from active device profile..."), Esp32Colors::Detail, true);
  // Without a store it fails after the heading and logs no error.
  if (!action.store) return false;
  QString error;
  const GuardedFolder* project = action.holdProject(error);
  if (project == nullptr) {
    action.log(QStringLiteral("Error: ") + error, Esp32Colors::Error, true);
    return false;
  }
  return WriteBootConfigFromActiveProfile(*project, action.activeProfileId, *action.store);
}

BoardOperationGuard::BoardOperationGuard(ToolRunner* runner, const Esp32Log& log) {
  // A refused guard leaves the running operation's state alone, and its destructor clears nothing.
  if (g_running) {
    log(QStringLiteral("Another ESP32 operation is running."), Esp32Colors::Warning, true);
    return;
  }
  g_running = true;
  g_runner = runner;
  acquired_ = true;
}

BoardOperationGuard::~BoardOperationGuard() {
  if (!acquired_) return;
  g_running = false;
  g_runner = nullptr;
}

bool BoardOperationGuard::IsRunning() { return g_running; }

void BoardOperationGuard::CancelRunning() {
  // Does nothing when no operation runs, or when the running one was started with a null runner.
  if (g_runner) g_runner->Cancel();
}
