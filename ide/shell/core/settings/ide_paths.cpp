/*
 * Builds the IDE's folder paths from QStandardPaths, appending the ZorvIDE folder name with a
 * trailing slash where the header promises one. It also finds the executable's folder whether or
 * not a QCoreApplication exists.
 */
#include "ide/shell/core/settings/ide_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kApplicationName = QStringLiteral("ZorvIDE");

// Avoids a doubled slash when the location already ends in one.
QString withSlash(QString folder) {
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

}  // namespace

QString ApplicationConfigFolder() {
  return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) + kApplicationName +
         QLatin1Char('/');
}

QString ApplicationDataFolder() {
  return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + kApplicationName +
         QLatin1Char('/');
}

QString ProjectsFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // writableLocation can return an empty string; the home-based path is the fallback.
  if (documents.isEmpty()) documents = QDir::homePath() + QStringLiteral("/Documents");
  return withSlash(documents) + QStringLiteral("ZORVProjects");
}

QString ApplicationExecutableFolder() {
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
  // Without an application object, the executable is found by resolving the /proc/self/exe link,
  // which exists on Linux.
  return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString SiblingToolPath(const QString& name) { return ApplicationExecutableFolder() + QLatin1Char('/') + name; }

// mkpath also returns true for a folder that already exists, so an existing folder counts as
// success.
bool EnsureFolder(const QString& path) { return QDir().mkpath(path) && QFileInfo(path).isDir(); }
