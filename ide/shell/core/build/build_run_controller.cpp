/*
 * Drives compile, run and debug for the loaded project through a BuildRunHost, a TDebugManager and
 * the VM configuration manager. Compile starts a TCompilerComm whose completion callback decides
 * what follows. If Debug or Run asked for a build first, flagged by debugAfterBuild_ or
 * runAfterBuild_, that session or run starts next. Run starts the VM as a child in its own process
 * group and streams its merged output into the log, tracking partial lines. Stop, StopEverything
 * and the destructor end the debugger and kill that group, while debugger events become stop
 * locations, watch replies and log lines. building_ and runProcess_ keep builds, runs and
 * debugging from overlapping.
 */
#include "ide/shell/core/build/build_run_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "ide/shell/core/build/compiler_comm.h"
#include "ide/shell/core/debug/debug_frames.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/process_group.h"
#include "ide/shell/core/build/resource_builder.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/build/windows_vm_config.h"

namespace {

// Colour of the running program's own output; kQuiet greys the exit-code line.
constexpr LogColor kProgramText = 0xDFE1E5;
constexpr LogColor kQuiet = 0xA0A0A0;

QString joinPath(const QString& folder, const QString& name) {
  // cleanPath removes doubled slashes and "." parts from the joined path.
  return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

}  // namespace

BuildRunController::BuildRunController(BuildRunHost& host, TDebugManager& debugger,
                                       TWindowsVMConfigManager& windowsConfig, QObject* parent)
    : QObject(parent), host_(host), debugger_(debugger), windowsConfig_(windowsConfig) {
  // The debugger's callbacks point into this controller, so the destructor clears all three.
  debugger_.OnEvent = [this](int code, const QString& data) { DebuggerEvent(code, data); };
  debugger_.Comm.OnOutput = [](const QString& text) { LogOutputNoYield(text, kProgramText, false); };
  debugger_.Comm.OnLog = [](const QString& text, uint32_t colour) { LogOutputNoYield(text, colour, true); };
}

BuildRunController::~BuildRunController() {
  if (runProcess_) {
    // Disconnecting first keeps programFinished and readProgramOutput from running during
    // destruction; the process group then gets 200 ms before the kill and up to a second to
    // finish.
    runProcess_->disconnect(this);
    KillProcessGroup(runProcess_->processId(), 200);
    runProcess_->waitForFinished(1000);
  }
  debugger_.OnEvent = nullptr;
  debugger_.Comm.OnOutput = nullptr;
  debugger_.Comm.OnLog = nullptr;
}

// 0 when no program is running.
qint64 BuildRunController::RunProcessId() const { return runProcess_ ? runProcess_->processId() : 0; }

QString BuildRunController::programPath() const {
  // The program is the trimmed output name inside the project's flash build folder.
  return joinPath(BuildFlashFolder(host_.ProjectFolder()), host_.OutputName().trimmed());
}

void BuildRunController::endBuildEarly(const QString& message) {
  LogOutput(message, LogColors::Red, true);
  // Every early exit from Compile comes here, so both follow-up flags and building_ are cleared
  // and a later Debug or Run is not held back.
  host_.UpdateCommandStates(CommandState::Idle);
  debugAfterBuild_ = false;
  runAfterBuild_ = false;
  building_ = false;
}

void BuildRunController::Compile() {
  if (!host_.IsProjectLoaded()) {
    GetPrompter().message(MessageKind::Warning, QStringLiteral("No project loaded"),
                          QStringLiteral("There is no project loaded. Open or create a project before compiling."));
    return;
  }
  // A second Compile while a build is in flight is ignored without a message.
  if (building_) return;
  host_.ShowOutputWindow();
  LogOutput(QStringLiteral("[COMPILE] === STARTING COMPILATION ==="), LogColors::White, true);
  LogOutput(QString(), LogColors::White, true);
  host_.PrintBanner();
  host_.UpdateCommandStates(CommandState::Compiling);
  // Set before resource building so the flag already holds if a step below ends early through
  // endBuildEarly.
  building_ = true;

  if (!host_.BuildResources()) {
    endBuildEarly(QStringLiteral("[BUILD ABORTED] Resource building failed."));
    return;
  }

  QString input;
  // The project's main file wins; without one (id -1) the active editor's file is compiled.
  int mainId = host_.MainFileId();
  if (mainId != -1) {
    input = host_.NodeFullPath(mainId);
  } else {
    input = host_.ActiveEditorFile();
  }
  if (input.isEmpty()) {
    endBuildEarly(QStringLiteral("[Error: There is no source file selected to compile]"));
    return;
  }

  // completeBaseName keeps everything up to the last dot: "game.v2.bas" becomes "game.v2.zxr".
  // Storing the name lets Run find the program later.
  QString outputName = QFileInfo(input).completeBaseName() + QStringLiteral(".zxr");
  host_.SetOutputName(outputName);
  QString projectFolder = host_.ProjectFolder();
  QString output = joinPath(BuildFlashFolder(projectFolder), outputName);
  // The output folder is created before the compiler writes into it.
  QDir().mkpath(QFileInfo(output).absolutePath());
  LogOutput(QStringLiteral("[COMPILE] Input: ") + input, LogColors::White, true);
  LogOutput(QStringLiteral("[COMPILE] Output: ") + output, LogColors::White, true);
  LogOutput(QStringLiteral("[COMPILE] Project: ") + projectFolder, LogColors::White, true);

  // The compiler object is parented to this controller; its callbacks drive the rest of the build.
  auto* compiler = new TCompilerComm(host_.CompilerPath(), input, output, projectFolder, this);
  compiler->setConnectTimeoutMs(compilerConnectTimeoutMs_);
  compiler->OnProgress = [this](int progress, const QString& status) { CompilerProgress(progress, status); };
  compiler->OnMessage = [this](const QString& kind, const QString& file, int line, int column, const QString& text) {
    CompilerMessage(kind, file, line, column, text);
  };
  compiler->OnComplete = [this](bool success, int errors, int warnings, qint64 duration, const QString& outputFile,
                                const QString& debugFile) {
    CompilerFinished(success, errors, warnings, duration, outputFile, debugFile);
  };
  compiler->Start();
}

void BuildRunController::CompilerProgress(int progress, const QString& statusMessage) {
  LogOutput(QStringLiteral("[PROGRESS] %1% - %2").arg(progress).arg(statusMessage), LogColors::White, true);
}

void BuildRunController::CompilerMessage(const QString& kind, const QString& file, int line, int column,
                                         const QString& message) {
  // Kinds other than "error", in any letter case, are logged in yellow.
  bool error = kind.compare(QStringLiteral("error"), Qt::CaseInsensitive) == 0;
  LogOutput(QStringLiteral("[%1] %2 (%3:%4): %5").arg(kind, file).arg(line).arg(column).arg(message),
            error ? LogColors::Red : LogColors::Yellow, true);
}

void BuildRunController::CompilerFinished(bool success, int errorCount, int, qint64 durationMs,
                                          const QString& outputFile, const QString&) {
  // Cleared first so the Run scheduled below passes its building_ check.
  building_ = false;
  if (success) {
    LogOutput(QStringLiteral("[Build completed successfully in %1 ms]").arg(durationMs), LogColors::Green, true);
  } else {
    LogOutput(QStringLiteral("[Compilation failed with %1 errors. Time: %2 ms]").arg(errorCount).arg(durationMs), LogColors::Red,
              true);
  }
  // A pending debug request is handled before a pending run; each flag is cleared as soon as it is
  // consumed.
  if (debugAfterBuild_) {
    debugAfterBuild_ = false;
    if (!success) {
      host_.UpdateCommandStates(CommandState::Idle);
      LogOutput(QStringLiteral("[Cannot start the debugger: build failed]"), LogColors::LightRed, true);
      return;
    }
    // Still "compiling" while the VM starts and connects.
    QTimer::singleShot(settleDelayMs_, this, [this, outputFile] {
      // The start callback sets the final command state, Debugging or Idle.
      debugger_.StartDebugging(host_.VMPath(), outputFile, [this](bool started) {
        if (started) {
          host_.UpdateCommandStates(CommandState::Debugging);
          LogOutput(QStringLiteral("[Debugger started]"), LogColors::DebugBlue, true);
        } else {
          host_.UpdateCommandStates(CommandState::Idle);
          LogOutput(QStringLiteral("[Error starting the debugger]"), LogColors::LightRed, true);
        }
      });
    });
    return;
  }
  if (runAfterBuild_) {
    runAfterBuild_ = false;
    if (!success) {
      host_.UpdateCommandStates(CommandState::Idle);
      LogOutput(QStringLiteral("[Cannot run the program: build failed]"), LogColors::LightRed, true);
      return;
    }
    host_.UpdateCommandStates(CommandState::Idle);
    // Run reads the output name Compile stored, so it starts the program instead of compiling
    // again.
    QTimer::singleShot(settleDelayMs_, this, [this] { Run(); });
    return;
  }
  host_.UpdateCommandStates(CommandState::Idle);
}

void BuildRunController::Run() {
  if (!host_.IsProjectLoaded()) {
    GetPrompter().message(MessageKind::Warning, QStringLiteral("No project loaded"),
                          QStringLiteral("There is no project loaded. Open or create a project before running."));
    return;
  }
  host_.ShowOutputWindow();
  // Target platform 1 deploys to the ESP32 through the host and skips every local-run check below.
  if (TargetPlatform == 1) {
    LogOutput(QStringLiteral("[ESP32] Starting deployment to ESP32..."), 0x00FFFF, true);
    host_.DeployToEsp32();
    return;
  }
  if (runProcess_) {
    LogOutput(QStringLiteral("There is already a program running."), LogColors::Yellow, true);
    return;
  }
  // Runs are silently refused while a build or debug session is active.
  if (building_ || debugger_.Active) return;
  // With no output name yet the program is compiled first, and Run is re-entered from
  // CompilerFinished.
  if (host_.OutputName().trimmed().isEmpty()) {
    LogOutput(QStringLiteral("No output file specified. Compiling main project first..."), LogColors::Yellow, true);
    runAfterBuild_ = true;
    Compile();
    return;
  }
  QString projectFolder = host_.ProjectFolder();
  // The VM configuration is saved and its boot configuration deployed to the project before each
  // local run.
  windowsConfig_.SaveConfig(projectFolder);
  windowsConfig_.DeployBootConfig(projectFolder);
  startProgram(programPath());
}

void BuildRunController::startProgram(const QString& program) {
  host_.UpdateCommandStates(CommandState::Running);
  runProcess_ = std::make_unique<QProcess>();
  // Merged channels put the program's error output in the same stream as its normal output.
  runProcess_->setProcessChannelMode(QProcess::MergedChannels);
  runProcess_->setWorkingDirectory(QFileInfo(program).absolutePath());
  // The decoder and line flag are reset so nothing from a previous run carries into this one.
  outputDecoder_.resetState();
  outputAtLineStart_ = true;
  connect(runProcess_.get(), &QProcess::readyRead, this, &BuildRunController::readProgramOutput);
  connect(runProcess_.get(), &QProcess::finished, this, &BuildRunController::programFinished);
  connect(runProcess_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // Only a start failure is handled here, because QProcess does not emit finished when the
    // program never starts; other runs end through finished.
    if (error != QProcess::FailedToStart || !runProcess_) return;
    LogOutput(QStringLiteral("[Could not start the VM: %1]").arg(runProcess_->errorString()), LogColors::LightRed, true);
    programFinished();
  });
  // The VM gets the program path as its only argument, in its own process group, which
  // KillProcessGroup later ends as a whole.
  StartInOwnProcessGroup(*runProcess_, host_.VMPath(), {program});
}

void BuildRunController::readProgramOutput() {
  if (!runProcess_) return;
  QString text = outputDecoder_.decode(runProcess_->readAll());
  // Carriage returns are dropped, so CRLF output becomes LF.
  text.remove(QLatin1Char('\r'));
  if (text.isEmpty()) return;
  bool endsLine = text.endsWith(QLatin1Char('\n'));
  // A trailing newline is removed and remembered instead: chunks "ab" and "cd\n" log as one line
  // "abcd", and the next chunk starts a new line.
  if (endsLine) text.chop(1);
  // A chunk continues the program's current line; a line ended by the
  // program starts the next chunk on a new console line.
  LogOutput(text, kProgramText, outputAtLineStart_);
  outputAtLineStart_ = endsLine;
}

void BuildRunController::programFinished() {
  // Reached from both finished and the start-failure handler; the null check makes a second call
  // do nothing.
  if (!runProcess_) return;
  // Output still buffered is read before the process is released.
  readProgramOutput();
  // A crash gives -1, which selects the "ended abnormally" text.
  int exitCode = runProcess_->exitStatus() == QProcess::NormalExit ? runProcess_->exitCode() : -1;
  bool started = runProcess_->error() != QProcess::FailedToStart;
  runProcess_->disconnect(this);
  // The process may be the sender of the signal being handled, so it is released and deleted later
  // rather than destroyed here.
  runProcess_.release()->deleteLater();
  // A program that never started already logged its error, so no finish line is added.
  if (started) {
    LogOutput(exitCode >= 0 ? QStringLiteral("[ZORV program finished with exit code %1]").arg(exitCode)
                            : QStringLiteral("[ZORV program ended abnormally]"),
              kQuiet, true);
  }
  host_.UpdateCommandStates(CommandState::Idle);
}

bool BuildRunController::ForwardInput(const QByteArray& bytes) {
  // Input goes only to a running program outside debugging; true only when every byte was queued.
  if (!runProcess_ || debugger_.Active || runProcess_->state() != QProcess::Running) return false;
  return runProcess_->write(bytes) == bytes.size();
}

void BuildRunController::Stop() {
  bool wasDebugging = debugger_.Active;
  // Both states are read before stopping, since stopping clears them.
  bool wasRunning = static_cast<bool>(runProcess_);
  if (wasDebugging) {
    debugger_.StopDebugging();
    LogOutput(QStringLiteral("[ZORV debug session stopped]"), LogColors::Red, true);
  }
  if (wasRunning) {
    // Moving the pointer out clears runProcess_ before the kill, so handlers that check it treat
    // the program as gone; the disconnect keeps programFinished from logging a finish line.
    std::unique_ptr<QProcess> process = std::move(runProcess_);
    process->disconnect(this);
    KillProcessGroup(process->processId(), 300);
    process->waitForFinished(1000);
    process.release()->deleteLater();
    // An empty line ends any partial program line before the stop message.
    host_.AddPlainLine(QString());
    LogOutput(QStringLiteral("[ZORV program stopped]"), LogColors::Red, true);
  }
  host_.UpdateCommandStates(CommandState::Idle);
  host_.ClearExecutionLines();
  // Shown only when neither a debug session nor a program was active.
  if (!wasDebugging && !wasRunning) host_.AddPlainLine(QStringLiteral("The program is already stopped."));
}

void BuildRunController::StopEverything() {
  // Unlike Stop, nothing is logged and the command state is left alone; the process is destroyed
  // at once rather than later.
  if (debugger_.Active) debugger_.StopDebugging();
  if (runProcess_) {
    runProcess_->disconnect(this);
    KillProcessGroup(runProcess_->processId(), 300);
    runProcess_->waitForFinished(1000);
    runProcess_.reset();
  }
}

void BuildRunController::Debug() {
  if (!host_.IsProjectLoaded()) {
    GetPrompter().message(MessageKind::Warning, QStringLiteral("No project loaded"),
                          QStringLiteral("There is no project loaded. Open or create a project before debugging."));
    return;
  }
  // A debug build needs a main file or an active editor file, checked before any build starts.
  if (host_.MainFileId() == -1 && host_.ActiveEditorFile().isEmpty()) {
    LogOutput(QStringLiteral("[Error: No source file selected]"), LogColors::Red, true);
    return;
  }
  // Refused while a build, a debug session, a debugger start or a plain run is in progress.
  if (building_ || debugger_.Active || debugger_.Comm.Starting() || runProcess_) return;
  debugAfterBuild_ = true;
  LogOutput(QStringLiteral("[Building before debug...]"), LogColors::DebugBlue, true);
  Compile();
}

void BuildRunController::StepOver() {
  if (!debugger_.Active) return;
  // Old execution markers are cleared before stepping; the new stop location arrives later through
  // DebuggerEvent.
  host_.ClearExecutionLines();
  if (debugger_.StepOver()) {
    LogOutput(QStringLiteral("[Step Over ejecutado]"), LogColors::BrightGreen, true);
  } else {
    LogOutput(QStringLiteral("[Step Over failed]"), LogColors::LightRed, true);
  }
}

void BuildRunController::StepInto() {
  if (!debugger_.Active) return;
  host_.ClearExecutionLines();
  if (debugger_.StepInto()) {
    LogOutput(QStringLiteral("[Step Into complete]"), LogColors::BrightGreen, true);
  } else {
    LogOutput(QStringLiteral("[Error during Step Into]"), LogColors::LightRed, true);
  }
}

void BuildRunController::Continue() {
  if (!debugger_.Active) {
    LogOutput(QStringLiteral("[No active debug session]"), LogColors::Yellow, true);
    return;
  }
  if (debugger_.Continue()) {
    // Markers clear only when the resume command was accepted.
    host_.ClearExecutionLines();
    LogOutput(QStringLiteral("[Resuming execution...]"), LogColors::BrightGreen, true);
  } else {
    LogOutput(QStringLiteral("[Error while resuming execution]"), LogColors::LightRed, true);
  }
}

void BuildRunController::DebuggerEvent(int code, const QString& data) {
  // Any payload that parses to an object with an "error" member goes to the watch error handler,
  // whatever the event code.
  const nlohmann::ordered_json document = DebugPayloadJson(data);
  if (document.is_object() && document.contains("error")) {
    host_.WatchErrorReply(data);
    return;
  }
  switch (code) {
    case EVT_STOPPED:
    case EVT_BREAKPOINT_HIT:
    case EVT_STEP_COMPLETE:
      // The stop location is shown only when the debugger reports a file and a positive line;
      // watches are refreshed in either case.
      if (!debugger_.CurrentFile.isEmpty() && debugger_.CurrentLine > 0) {
        host_.ShowStopLocation(debugger_.CurrentFile, debugger_.CurrentLine);
      }
      host_.RefreshWatches();
      break;
    case EVT_EXCEPTION:
      LogOutputNoYield(QStringLiteral("[An exception occurred: ") + data + QLatin1Char(']'), LogColors::Red, true);
      break;
    case EVT_TERMINATED:
      // The session's end returns the commands to Idle and removes execution markers.
      host_.UpdateCommandStates(CommandState::Idle);
      host_.ClearExecutionLines();
      LogOutputNoYield(QStringLiteral("[Debug session ended]"), LogColors::DebugBlue, true);
      host_.RefreshWatches();
      break;
    case EVT_READY:
      // This event is only logged.
      LogOutputNoYield(QStringLiteral("[Debugger ready. Sending continue command...]"), LogColors::Green, true);
      break;
    case EVT_VARIABLE_VALUE:
      host_.WatchVariableReply(data);
      break;
    case EVT_VARIABLE_PAGE:
      host_.WatchPageReply(data);
      break;
    default:
      break;
  }
}
