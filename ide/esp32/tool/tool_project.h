// The project a zorv-esp32 command works on, named by its folder or its
// .zpr file, and the project's device profile store.
#pragma once

#include <QString>

#include <memory>

#include "ide/esp32/core/device_profile_store.h"
#include "ide/shell/core/project/project_manager.h"

class GuardedFolder;

// The project file: the argument when it is a file; in a folder, its only
// .zpr, or <folder name>.zpr among several. Null, reported on standard error,
// when there is none or it cannot be read.
std::unique_ptr<TProjectManager> OpenToolProject(const QString& argument);
// The same, but null without a word when the argument names no project file
// (a file that is there and cannot be read is still reported).
std::unique_ptr<TProjectManager> OpenToolProjectIfAny(const QString& argument);

// The project's store, loaded: through the project folder a command holds
// when heldProject is given (Esp32BoardAction::holdProject), else by its
// path. A file that could not be read is reported as the window reports it
// (a yellow warning, naming the file by its path) and leaves the store empty.
std::unique_ptr<TESP32DeviceStore> LoadToolStore(const TProjectManager& project,
                                                 const GuardedFolder* heldProject = nullptr);

// Makes the device the project's active profile (its id and chip), as the
// window's device list does, and saves the project file. False, reported on
// standard error, when the file cannot be written.
bool MakeActiveProfile(TProjectManager& project, const TESP32Device& device);
