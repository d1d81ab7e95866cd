// The Build tab's commands: Compile (asset export, then the compiler), Run
// (the VM on the desktop, or deployment to an ESP32 board), Stop, Debug and
// the stepping commands, the end of a build, and the handling of the debug
// manager's events. They drive the command states and report in the console.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringDecoder>

#include <functional>
#include <memory>

#include "ide/shell/core/command_states.h"

class TDebugManager;
class TWindowsVMConfigManager;

// What the commands need of the rest of the IDE (the main window provides it;
// tests give a fake).
class BuildRunHost {
 public:
  virtual ~BuildRunHost() = default;

  virtual bool IsProjectLoaded() = 0;
  virtual QString ProjectFolder() = 0;
  virtual QString CompilerPath() = 0;
  virtual QString VMPath() = 0;
  virtual void UpdateCommandStates(CommandState state) = 0;

  // The output window: made, docked and shown; the banner; a plain line.
  virtual void ShowOutputWindow() = 0;
  virtual void PrintBanner() = 0;
  virtual void AddPlainLine(const QString& text) = 0;

  // Exports the project's assets into the build folder; false when that
  // failed (the failure is reported by the exporter).
  virtual bool BuildResources() = 0;

  // The explorer's chosen main file (-1 for none) and its output-name box.
  virtual int MainFileId() = 0;
  virtual QString NodeFullPath(int nodeId) = 0;
  virtual QString OutputName() = 0;
  virtual void SetOutputName(const QString& name) = 0;
  // The file of the code editor's active tab, or empty.
  virtual QString ActiveEditorFile() = 0;

  // The code editor: remove execution-line marks; show a stop.
  virtual void ClearExecutionLines() = 0;
  virtual void ShowStopLocation(const QString& vmFile, int line) = 0;

  // The watch window, when it exists.
  virtual void RefreshWatches() = 0;
  virtual void WatchVariableReply(const QString& data) = 0;
  virtual void WatchPageReply(const QString& data) = 0;
  virtual void WatchErrorReply(const QString& data) = 0;

  // The ESP32 tools window deploys the project to the board.
  virtual void DeployToEsp32() = 0;
};

class BuildRunController : public QObject {
  Q_OBJECT

 public:
  BuildRunController(BuildRunHost& host, TDebugManager& debugger, TWindowsVMConfigManager& windowsConfig,
                     QObject* parent = nullptr);
  ~BuildRunController() override;

  void Compile();
  void Run();
  void Stop();
  void Debug();
  void StepOver();
  void StepInto();
  void Continue();

  // The compiler run's handlers.
  void CompilerProgress(int progress, const QString& statusMessage);
  void CompilerMessage(const QString& kind, const QString& file, int line, int column, const QString& message);
  void CompilerFinished(bool success, int errorCount, int warningCount, qint64 durationMs, const QString& outputFile,
                        const QString& debugFile);
  // The debug manager's event handler.
  void DebuggerEvent(int code, const QString& data);

  // 0 desktop, 1 ESP32.
  int TargetPlatform = 0;

  bool IsRunning() const { return static_cast<bool>(runProcess_); }
  bool IsBuilding() const { return building_; }
  qint64 RunProcessId() const;
  // Typed keys for the running program; false when there is none (or a
  // debugging run is going on).
  bool ForwardInput(const QByteArray& bytes);
  // For closing the IDE: ends a debugging run and a running program.
  void StopEverything();

  // The pause after a successful build before running or debugging.
  void setSettleDelayMs(int milliseconds) { settleDelayMs_ = milliseconds; }
  // A compiler that has not connected after this long fails the build.
  void setCompilerConnectTimeoutMs(int milliseconds) { compilerConnectTimeoutMs_ = milliseconds; }

 private:
  void endBuildEarly(const QString& message);
  void startProgram(const QString& programPath);
  void programFinished();
  void readProgramOutput();
  QString programPath() const;

  BuildRunHost& host_;
  TDebugManager& debugger_;
  TWindowsVMConfigManager& windowsConfig_;
  bool debugAfterBuild_ = false;
  bool runAfterBuild_ = false;
  bool building_ = false;
  std::unique_ptr<QProcess> runProcess_;
  QStringDecoder outputDecoder_{QStringDecoder::Utf8};
  bool outputAtLineStart_ = true;
  int settleDelayMs_ = 100;
  int compilerConnectTimeoutMs_ = 15000;
};
