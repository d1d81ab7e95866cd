// Runs one of the build's programs (ZorvCompiler, ZorvVM) from a test: in a
// working folder, with SDL's dummy drivers and no leak report, plus any
// variables the test adds.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Standard output then standard error, or "<timed out>" after a minute.
inline QString RunTool(const QString& program, const QStringList& arguments, const QString& folder,
                       const std::vector<std::pair<QString, QString>>& variables = {}) {
  QProcess process;
  process.setWorkingDirectory(folder);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("SDL_VIDEODRIVER", "dummy");
  environment.insert("SDL_AUDIODRIVER", "dummy");
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  for (const auto& [name, value] : variables) environment.insert(name, value);
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) return "<timed out>";
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}
