/*
 * Tells whether a project path is owner-only: two fixed paths, or a file named boot.cfg or
 * littlefs.bin in any folder.
 */
#include "ide/shell/core/git/owner_only_files.h"

#include <QDir>

bool IsOwnerOnlyProjectFile(const QString& path) {
  QString relative = path;
  // git quotes a path holding blanks or other special characters.
  if (relative.size() >= 2 && relative.startsWith(QLatin1Char('"')) && relative.endsWith(QLatin1Char('"'))) {
    relative = relative.mid(1, relative.size() - 2);
  }
  // Example: "./Config//windows.cfg" becomes "Config/windows.cfg" and matches.
  relative = QDir::cleanPath(relative);
  if (relative == QLatin1String("Config/ESP32/device_profiles.json") || relative == QLatin1String("Config/windows.cfg")) {
    return true;
  }
  const QString name = relative.section(QLatin1Char('/'), -1);
  return name == QLatin1String("boot.cfg") || name == QLatin1String("littlefs.bin");
}
