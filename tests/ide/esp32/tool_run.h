// Runs the build's zorv-esp32 as a user does, with the variables a test sets.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// exitCode stays -1 when the tool did not finish within the wait or did not exit normally. out and
// err are read only once it has finished.
struct ToolRun {
  int exitCode = -1;  // -1: crashed or timed out
  QString out;
  QString err;
};

// Each pair adds a variable to the test process's own environment or replaces it there. The binary
// comes from ZORV_TEST_BIN_DIR. A run still going after 180 s returns -1 and empty output.
inline ToolRun RunEsp32Tool(const QStringList& arguments, const std::vector<std::pair<QString, QString>>& variables) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : variables) environment.insert(name, value);
  process.setProcessEnvironment(environment);
  process.start(QString(ZORV_TEST_BIN_DIR) + "/zorv-esp32", arguments);
  ToolRun result;
  if (!process.waitForFinished(180000)) return result;
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}
