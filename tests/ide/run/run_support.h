// A stand-in for the main window as the build, run and debug commands see it,
// recording the console and the command states; and helpers to write the
// scripts of the fake compiler and VM.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "ide/shell/core/build/build_run_controller.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/prompter.h"

inline const QString kFakeCompiler = QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/run/fake_compiler.py");
inline const QString kFakeVM = QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/run/fake_vm.py");
inline const QString kRealCompiler = QStringLiteral(ZORV_TEST_BIN_DIR "/ZorvCompiler");
inline const QString kRealVM = QStringLiteral(ZORV_TEST_BIN_DIR "/ZorvVM");

// Connection checks (100 ms apart) for a VM started under a loaded machine:
// a minute, where the IDE itself waits ten seconds.
inline constexpr int kPatientConnectAttempts = 600;

inline void WriteTextFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

inline QByteArray ReadTextFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The console as lines: each logged piece with the line flag starts a line.
class ConsoleRecorder : public LogSink {
 public:
  ConsoleRecorder() { SetLogSink(this); }
  ~ConsoleRecorder() override { SetLogSink(nullptr); }

  struct Line {
    QString text;
    LogColor colour;
  };

  void appendLog(const QString& text, LogColor colour, bool newLine) override {
    if (newLine || lines.empty()) {
      lines.push_back({text, colour});
    } else {
      lines.back().text += text;
    }
  }
  void addPlain(const QString& text) { lines.push_back({text, 0xFFFFFF}); }

  QStringList texts() const {
    // A piece may carry line breaks of its own (a program's output).
    QStringList result;
    for (const Line& line : lines) result << line.text.split(QLatin1Char('\n'));
    return result;
  }
  bool contains(const QString& text) const { return texts().contains(text); }
  // The colour of the first line with this text, or 1 (no colour) when none.
  LogColor colourOf(const QString& text) const {
    for (const Line& line : lines) {
      if (line.text == text) return line.colour;
    }
    return 1;
  }
  // The whole console as one text.
  QString all() const { return texts().join(QLatin1Char('\n')); }

  std::vector<Line> lines;
};

class FakeBuildHost : public BuildRunHost {
 public:
  explicit FakeBuildHost(ConsoleRecorder& console) : console_(console) {}

  bool IsProjectLoaded() override { return projectLoaded; }
  QString ProjectFolder() override { return projectFolder; }
  QString CompilerPath() override { return compilerPath; }
  QString VMPath() override { return vmPath; }
  void UpdateCommandStates(CommandState state) override { states.push_back(static_cast<int>(state)); }
  void ShowOutputWindow() override { ++outputShown; }
  void PrintBanner() override { console_.addPlain(QStringLiteral("<banner>")); }
  void AddPlainLine(const QString& text) override { console_.addPlain(text); }
  bool BuildResources() override {
    ++resourceBuilds;
    return resourcesSucceed;
  }
  int MainFileId() override { return mainFileId; }
  QString NodeFullPath(int nodeId) override { return nodeId == mainFileId ? mainFile : QString(); }
  QString OutputName() override { return outputName; }
  void SetOutputName(const QString& name) override { outputName = name; }
  QString ActiveEditorFile() override { return activeEditorFile; }
  void ClearExecutionLines() override { ++executionLinesCleared; }
  void ShowStopLocation(const QString& vmFile, int line) override { stops << QStringLiteral("%1:%2").arg(vmFile).arg(line); }
  void RefreshWatches() override { ++watchRefreshes; }
  void WatchVariableReply(const QString& data) override { replies << QStringLiteral("variable ") + data; }
  void WatchPageReply(const QString& data) override { replies << QStringLiteral("page ") + data; }
  void WatchErrorReply(const QString& data) override { replies << QStringLiteral("error ") + data; }
  void DeployToEsp32() override { ++esp32Deployments; }

  int lastState() const { return states.empty() ? -1 : states.back(); }

  bool projectLoaded = true;
  QString projectFolder;
  QString compilerPath = kFakeCompiler;
  QString vmPath = kFakeVM;
  bool resourcesSucceed = true;
  int mainFileId = 1;
  QString mainFile;
  QString outputName;
  QString activeEditorFile;
  std::vector<int> states;
  QStringList stops;
  QStringList replies;
  int outputShown = 0;
  int resourceBuilds = 0;
  int executionLinesCleared = 0;
  int watchRefreshes = 0;
  int esp32Deployments = 0;

 private:
  ConsoleRecorder& console_;
};

// The build-and-run rig the run, debug and watch tests share: a scratch
// project whose main file is Code/main.zrv, the console, the host (Host is
// FakeBuildHost or a class derived from it, made from the console), the debug
// manager, the Windows configuration and the controller; prompts are answered
// by a script.
template <typename Host = FakeBuildHost>
class BuildRunFixture : public ::testing::Test {
 protected:
  BuildRunFixture() {
    host.projectFolder = project.path();
    host.mainFile = project.filePath(QStringLiteral("Code/main.zrv"));
    controller.setSettleDelayMs(10);
  }

  // ZorvCompiler and ZorvVM of this build instead of the scripted stand-ins.
  void useRealTools() {
    host.compilerPath = kRealCompiler;
    host.vmPath = kRealVM;
  }

  void waitForIdleAfter(size_t stateCount) {
    QTRY_VERIFY_WITH_TIMEOUT(host.states.size() > stateCount && host.lastState() == 0, 60000);
  }

  QTemporaryDir project;
  ConsoleRecorder console;
  Host host{console};
  TDebugManager debugger;
  TWindowsVMConfigManager windowsConfig{project.filePath(QStringLiteral("ide-config"))};
  BuildRunController controller{host, debugger, windowsConfig};
  ScriptedPrompter prompter;
  ScopedPrompter installed{&prompter};
};
