// Files built from the board's secrets: device_profiles.json keeps the Wi-Fi
// and MQTT passwords, Build/Flash/boot.cfg holds them for the firmware and
// Build/Deploy/littlefs.bin packs boot.cfg. Each is owner-only
// (platform/files.h): readable by its owner alone from its first byte, in a
// folder closed to group and others before anything is written, and never
// reached through a link, neither as the file nor as one of its two folders
// below the project.
#pragma once

#include <QString>

#include <string>

#include "platform/files.h"

// Config/ESP32, Build/Flash, Build/Deploy: the folders of a project's
// secrets, none of which may be a link.
inline constexpr int kProjectSecretFolders = 2;

// A secret that an external program writes (the image builder): Prepare
// holds its folder and removes the file of an earlier run, so that nothing
// old can pass for the new one; the program then runs with
// ToolCommand::ownerOnlyFiles and is given the file through the held folder
// (Folder(), HeldFilePath); Finish checks what it left. Main thread only.
class ToolMadeSecret {
 public:
  // The file `relative` below the project a run holds (project_folders.h),
  // its folders reached through the project's descriptor. False with the
  // reason: a folder or a file that is a link, a folder that cannot be
  // closed, an earlier file that cannot be removed.
  bool Prepare(const GuardedFolder& project, const QString& relative, QString& error);
  // The file must be there, a regular file and no link; it is then set to
  // exactly owner read and write. False with the reason (a file that "was
  // not written", a link, a mode that did not hold).
  bool Finish(QString& error);
  // Removes what a failed run left.
  void Remove();
  // The held folder (not open before Prepare).
  const GuardedFolder& Folder() const { return folder_; }

 private:
  OwnerOnlyFolder folder_;
  std::string name_;
};
