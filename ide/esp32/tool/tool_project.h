// The project a zorv-esp32 command works on, named by its folder or its
// .zpr file, and the project's device profile store.
//
// The project folder is held once, when the command starts, and everything
// the command reads or writes in it afterwards (the device profiles,
// boot.cfg, the project file, what a board run builds) is reached through
// that descriptor (project_folders.h), never by the project's path again: a
// folder swapped for a link meanwhile, by someone who may write its parent,
// is never followed, and the command ends in the folder it held.
#pragma once

#include <QString>

#include <memory>

#include "ide/esp32/core/device_profile_store.h"
#include "ide/shell/core/project/project_manager.h"
#include "platform/files.h"

class ToolProject {
 public:
  // Holds the project folder of the argument: the folder itself, or the
  // folder of a project file. With createFolder a missing folder is made (a
  // command that writes in it); without, a missing folder is not held and
  // the command sees no profiles. False, reported on standard error, when
  // the folder cannot be opened.
  bool Hold(const QString& argument, bool createFolder);
  // Reads the project file in the held folder: the argument when it names a
  // file; in a folder, its only .zpr, or <folder name>.zpr among several.
  // True when it was read, and, when not required, when there is none
  // (Project() stays null); false, reported on standard error, otherwise.
  bool OpenProjectFile(bool required);

  // The folder, when held.
  const GuardedFolder* Folder() const { return folder_.descriptor() >= 0 ? &folder_ : nullptr; }
  // The folder as the user named it (absolute).
  const QString& FolderPath() const { return folderPath_; }
  // The project, once OpenProjectFile read it.
  TProjectManager* Project() const { return project_.get(); }

  // The store of the held folder, not loaded (an empty one by the path when
  // no folder is held).
  std::unique_ptr<TESP32DeviceStore> NewStore() const;
  // NewStore, loaded when a folder is held. A file that could not be read, a
  // link on the way included, is reported as the window reports it (a
  // yellow warning naming the file) and leaves the store empty.
  std::unique_ptr<TESP32DeviceStore> LoadStore() const;

 private:
  QString argument_;
  QString folderPath_;
  GuardedFolder folder_;
  std::unique_ptr<TProjectManager> project_;
};

// Holds the project of the argument and reads its project file (both
// required); false when either failed (reported).
bool OpenToolProject(const QString& argument, ToolProject& project);

// Makes the device the project's active profile (its id and chip), as the
// window's device list does, and saves the project file. False, reported on
// standard error, when the file cannot be written or changed on disk since
// the command read it (then it is left as it is).
bool MakeActiveProfile(TProjectManager& project, const TESP32Device& device);
