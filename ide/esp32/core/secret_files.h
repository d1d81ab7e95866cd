// Files built from the board's secrets: boot.cfg holds the Wi-Fi and MQTT
// passwords, and littlefs.bin packs it. Each is for its owner only (mode
// 0600, checked after it is written, whoever wrote it), and the folder it
// lives in is closed to group and others, so that nobody else can read it
// even while it is being written.
#pragma once

#include <QString>

inline constexpr unsigned kSecretFileMode = 0600;

// Takes every group and other permission off an existing folder, then checks
// that none is left. False with the reason.
bool CloseFolderToOthers(const QString& folder, QString& error);
// Sets a regular file to kSecretFileMode, then checks that it holds. False
// with the reason (a file that is not regular, a mode that did not hold).
bool MakeSecretFile(const QString& path, QString& error);
