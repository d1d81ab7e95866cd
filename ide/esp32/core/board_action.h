// What one ESP32 board action (partition table, image, storage check,
// flashing, deployment) works with: the window's settings, the project, the
// tool paths, where it logs and the runner that runs the external programs.
// The actions read the settings afresh each time; a detected flash size is
// written back into the flash-size list.
//
// One board operation runs at a time: BoardOperationGuard refuses a second
// one ("Another ESP32 operation is running.") and lets the window see that one
// runs and cancel its tool. Main thread only.
#pragma once

#include <QString>

#include <functional>

#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_log.h"
#include "ide/esp32/core/esp32_settings.h"
#include "platform/files.h"

class ToolRunner;

// One action is one run: its steps reach the project through one descriptor
// (holdProject), never through the project's path again.
struct Esp32BoardAction {
  Esp32Settings* settings = nullptr;  // chip, port, baud, flash mode and flash size
  QString projectFolder;              // as messages name it
  QString vmPath;                     // PathESP32VM
  QString python;                     // GetEmbeddedPythonPath
  QString activeProfileId;            // boot.cfg's profile
  const TESP32DeviceStore* store = nullptr;
  ToolRunner* runner = nullptr;       // runs the partition generator, mklittlefs and esptool
  Esp32Log log = ConsoleLog();
  // Deletes a file, given its path; empty: removeEntry's own way. Tests
  // inject failures here.
  std::function<bool(const QString& path)> removeFile;
  // The project folder when the caller holds it already, from before it
  // read the project and its profiles (zorv-esp32): holdProject gives it
  // instead of opening projectFolder. Not owned.
  const GuardedFolder* callersProject = nullptr;

  // The normalised chip of the MCU list ("esp32", "esp32s3", "esp32p4").
  QString chip() const;
  QString port() const;
  // Removes the entry of a checked folder relative to its descriptor: a link
  // itself, never what it names; true when it is gone.
  bool removeEntry(GuardedFolder& folder, const QString& name) const;

  // The project folder, opened by projectFolder on the first call and held
  // by its descriptor to the end of the action: every folder and file below
  // it that a step writes, reads, deletes or hands to a tool is reached
  // through that descriptor, so a link that someone who may write the
  // project's parent puts in the project's place meanwhile leads nowhere.
  // Null, with the reason in error, when the folder cannot be opened.
  const GuardedFolder* holdProject(QString& error);
  // The held project; null while no step has held it.
  const GuardedFolder* heldProject() const {
    return callersProject != nullptr ? callersProject : project_.descriptor() >= 0 ? &project_ : nullptr;
  }
  // The folder `relative` below the held project ("Build/Deploy"), held in
  // folder (OpenProjectFolder); false with the reason.
  bool openProjectFolder(GuardedFolder& folder, const QString& relative, QString& error,
                         FolderGuard guard = FolderGuard::NoLinks);

 private:
  GuardedFolder project_;
};

// Puts text into the flash-size list; a size the list does not offer (a
// detected "2 MB", say) is added to it first.
void SetFlashSizeText(Esp32Settings& settings, const QString& text);

// Logs "Generating boot.cfg from active device profile..." and writes
// Build/Flash/boot.cfg of the held project from the active profile of the
// store; false when it could not (logged).
bool WriteBootConfigStep(Esp32BoardAction& action);

class BoardOperationGuard {
 public:
  // Starts an operation; when one already runs, logs the refusal in yellow
  // and acquired() is false.
  BoardOperationGuard(ToolRunner* runner, const Esp32Log& log);
  ~BoardOperationGuard();
  BoardOperationGuard(const BoardOperationGuard&) = delete;
  BoardOperationGuard& operator=(const BoardOperationGuard&) = delete;

  bool acquired() const { return acquired_; }

  static bool IsRunning();
  // Ends the running operation's tool, if any.
  static void CancelRunning();

 private:
  bool acquired_ = false;
};
