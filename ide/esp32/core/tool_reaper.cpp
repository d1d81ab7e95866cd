#include "ide/esp32/core/tool_reaper.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "ide/shell/core/process_group.h"
#include "ide/shell/core/settings/ide_paths.h"

QString ToolReaperPath() {
  const QString path = QDir(ApplicationExecutableFolder()).filePath(QStringLiteral("zorv-tool-reaper"));
  const QFileInfo reaper(path);
  return reaper.isFile() && reaper.isExecutable() ? path : QString();
}

bool ResolveToolProgram(const QString& program, QString& path, QString& error) {
  path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
  const QFileInfo file(path);
  if (path.isEmpty() || !file.exists()) {
    error = QStringLiteral("No such file or directory");
    return false;
  }
  if (!file.isFile() || !file.isExecutable()) {
    error = QStringLiteral("Permission denied");
    return false;
  }
  path = file.absoluteFilePath();
  return true;
}

bool StartToolProcess(QProcess& process, const QString& program, const QStringList& arguments, QString& error,
                      bool ownerOnlyFiles) {
  const QString reaper = ToolReaperPath();
  QString path = program;
  QStringList line = arguments;
  if (!reaper.isEmpty()) {
    // The reaper runs the path as it is: resolved here, with the IDE's search
    // path, as QProcess would (a tool's own environment may have none).
    if (!ResolveToolProgram(program, path, error)) return false;
    line.prepend(path);
    path = reaper;
  }
  // The umask passes on through the reaper to the program.
  StartInOwnProcessGroup(process, path, line, ownerOnlyFiles);
  return true;
}
