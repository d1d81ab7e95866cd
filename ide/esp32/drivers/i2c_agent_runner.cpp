/*
 * Starts the I2C agent script under the configured Python interpreter, writes it one request line,
 * and collects its merged output until a reply line, an output overflow, cancellation or a
 * steady-clock deadline. I2CAgentSettingsOf copies the paths from the project model,
 * ResolveI2CAgentLaunch turns them into an executable, parameters and working folder, and
 * RunI2CAgent drives the run and sorts the outcome into an error code or a parsed reply.
 * AgentProcess owns the QProcess and ends the agent's process group in its destructor, so every
 * return from RunI2CAgent, a caught exception included, stops the agent. AgentOutput splits the
 * output into lines, forwards progress lines and keeps the first reply line.
 */
#include "ide/esp32/drivers/i2c_agent_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <exception>

#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/core/tool_reaper.h"
#include "ide/esp32/drivers/driver_text.h"
#include "ide/shell/core/process_group.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/settings/ide_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

const QString kInstalledAgent = QStringLiteral("Agents/zorv-i2c-agent/src/zorv_i2c_agent_main.py");

// The agent's environment: the IDE's own, unbuffered Python output, and the
// folder that holds the IDE's configuration folder as LOCALAPPDATA.
QProcessEnvironment agentEnvironment(const TI2CAgentSettings& settings) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
  // cleanPath drops a trailing separator first; without it "/data/ZorvIDE/" would give
  // "/data/ZorvIDE" as its parent instead of "/data".
  const QString configFolder = QDir::cleanPath(QDir(settings.ConfigFolder).absolutePath());
  environment.insert(QStringLiteral("LOCALAPPDATA"), QFileInfo(configFolder).absolutePath());
  return environment;
}

// Ends the agent's process group when the run ends, however it ends.
class AgentProcess {
 public:
  // Standard error shares the stream, so text the agent writes there, such as a Python traceback,
  // lands in the line splitter and in RawOutput.
  AgentProcess() { process_.setProcessChannelMode(QProcess::MergedChannels); }
  // Ending in the destructor covers every way out of RunI2CAgent, including stack unwinding from
  // an exception.
  ~AgentProcess() { end(); }
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  QProcess& process() { return process_; }
  // False with the reason when the agent could not be started.
  bool start(const TZorvI2CAgentLaunch& launch, const QProcessEnvironment& environment, int timeoutMs,
             QString& error) {
    process_.setWorkingDirectory(launch.WorkingFolder);
    process_.setProcessEnvironment(environment);
    if (!StartToolProcess(process_, launch.Executable, launch.Parameters, error)) return false;
    // Waits at least one second for the start even when timeoutMs is 0 or negative.
    if (!process_.waitForStarted(std::max(timeoutMs, 1000))) {
      error = process_.errorString();
      return false;
    }
    // The agent leads its own process group, so its process id also names the group that end()
    // kills.
    group_ = process_.processId();
    return true;
  }
  void end() {
    // The group goes first, then the child itself if it still runs; clearing group_ keeps a second
    // end(), from the destructor after an explicit call, from killing that id again.
    if (group_ > 0) KillProcessGroup(group_);
    group_ = 0;
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(2000);
    }
  }

 private:
  QProcess process_;
  qint64 group_ = 0;
};

// What the agent wrote, line by line.
struct AgentOutput {
  // Every accepted byte, kept for RawOutput and the error messages.
  QByteArray whole;
  QByteArray pending;  // the start of a line not yet ended
  QByteArray reply;
  QString lastProgress;  // null before the first progress line
  bool replied = false;
  bool overflowed = false;

  // Takes a piece of output; hands each complete progress line to progress.
  void take(const QByteArray& piece, const TI2CAgentProgress& progress) {
    // The check runs before appending, so a piece that would cross the limit is dropped whole:
    // with 10 bytes of room left, a 20-byte piece sets overflowed and adds nothing.
    if (whole.size() + piece.size() > kI2CAgentOutputLimit) {
      overflowed = true;
      return;
    }
    whole += piece;
    pending += piece;
    qsizetype end;
    // Splitting stops at the reply; later bytes stay in pending and are never read as lines. The
    // line keeps a trailing CR, which the protocol functions trim away.
    while (!replied && (end = pending.indexOf('\n')) >= 0) {
      const QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      takeLine(line, progress);
    }
  }
  // The agent has ended or the time is up: a line without its end counts too.
  void finish(const TI2CAgentProgress& progress) {
    // Covers a last line with no LF, such as a reply written just before the agent exits.
    if (replied || overflowed || pending.isEmpty()) return;
    takeLine(pending, progress);
    pending.clear();
  }
  bool done() const { return replied || overflowed; }

 private:
  void takeLine(const QByteArray& line, const TI2CAgentProgress& progress) {
    // Reply detection comes before the progress check, so the first line beginning with '{' ends
    // the reading.
    if (IsReplyLine(line)) {
      reply = line;
      replied = true;
      return;
    }
    const QString text = ProgressText(line);
    // A line that is neither is ignored here but still kept in whole.
    if (text.isNull()) return;
    lastProgress = text;
    if (progress) progress(text);
  }
};

// Whole seconds, truncated: 600000 gives "600", 1500 gives "1", a negative timeout "0".
QString timeoutSeconds(int timeoutMs) { return QString::number(std::max(timeoutMs, 0) / 1000); }

bool cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// Polls rather than waiting on the process, so cancellation is checked at least every 100 ms and
// the deadline after every read, even when the agent writes without pause.
void readUntilReply(QProcess& process, AgentOutput& output, Clock::time_point deadline,
                    const TI2CAgentProgress& progress, const std::atomic<bool>* cancel) {
  for (;;) {
    if (cancelled(cancel)) return;
    const QByteArray piece = process.readAll();
    if (!piece.isEmpty()) {
      output.take(piece, progress);
      if (output.done()) return;
    } else if (process.state() == QProcess::NotRunning) {
      // The process is taken as ended only after an empty read, so nothing it wrote is left
      // unread.
      break;
    }
    // The deadline holds however much the agent writes.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    // Sleeps only when nothing came; after a non-empty piece it reads again at once.
    if (piece.isEmpty()) process.waitForReadyRead(static_cast<int>(std::min<long long>(left, 100)));
  }
  output.finish(progress);
}

// Other members, such as RawOutput or CommandLine, are left as they are.
void fail(TZorvI2CAgentResponse& response, const char* code, const QString& message) {
  response.Ok = false;
  response.ErrorCode = QLatin1String(code);
  response.ErrorMessage = message;
}

}  // namespace

TI2CAgentSettings I2CAgentSettingsOf(const TProjectManager& model) {
  TI2CAgentSettings settings;
  // An empty IdeFolder in the model falls back to the folder of the running executable.
  settings.IdeFolder = model.IdeFolder.isEmpty() ? ApplicationExecutableFolder() : model.IdeFolder;
  settings.AgentScript = model.PathI2CAgent;
  settings.Python = model.PathPython;
  settings.ConfigFolder = QFileInfo(model.ConfigFilePath()).absolutePath();
  return settings;
}

QString InstalledI2CAgentPath(const QString& ideFolder) { return QDir(ideFolder).filePath(kInstalledAgent); }

bool ResolveI2CAgentLaunch(const TI2CAgentSettings& settings, TZorvI2CAgentLaunch& launch, QString& error) {
  // Reset first, so a failure leaves no part of an earlier launch behind.
  launch = TZorvI2CAgentLaunch{};
  const QString configured = settings.AgentScript.trimmed();
  const QString installed = InstalledI2CAgentPath(settings.IdeFolder);
  // A relative setting is resolved against the IDE folder, never the current folder; an absolute
  // one is kept as it is.
  const QString script = configured.isEmpty() ? installed : QDir(settings.IdeFolder).absoluteFilePath(configured);
  if (!QFileInfo(script).isFile()) {
    const QString settingsFile = QDir(settings.ConfigFolder).filePath(QStringLiteral("ide_config.xml"));
    error = QStringLiteral("ZORV I2C agent not found. Looked at ") + script +
            (configured.isEmpty()
                 ? QStringLiteral(" (installed with the IDE; the \"I2C agent\" setting, PathI2CAgent in ") +
                       settingsFile + QStringLiteral(", is empty).")
                 : QStringLiteral(" (the \"I2C agent\" setting, PathI2CAgent in ") + settingsFile + QStringLiteral(")."));
    return false;
  }
  const QString scriptPath = QFileInfo(script).absoluteFilePath();
  launch.Executable = GetEmbeddedPythonPath(settings.Python, settings.IdeFolder);
  launch.Parameters = {QStringLiteral("-u"), scriptPath, QStringLiteral("--stdio")};
  launch.WorkingFolder = QFileInfo(scriptPath).absolutePath();
  // Quoted for display only; the process receives Parameters as a list.
  launch.CommandLine = QLatin1Char('"') + launch.Executable + QStringLiteral("\" -u \"") + scriptPath +
                       QStringLiteral("\" --stdio");
  return true;
}

bool RunI2CAgent(const TI2CAgentSettings& settings, const TZorvI2CAgentRequest& request,
                 TZorvI2CAgentResponse& response, int timeoutMs, const TI2CAgentProgress& progress,
                 const std::atomic<bool>* cancel) {
  // Cleared so no member from an earlier run survives into this one.
  response = TZorvI2CAgentResponse{};
  TZorvI2CAgentLaunch launch;
  QString error;
  if (!ResolveI2CAgentLaunch(settings, launch, error)) {
    fail(response, kAgentNotFound, error);
    return false;
  }
  response.CommandLine = launch.CommandLine;
  try {
    // The deadline is taken before the start, so starting time counts against it; a negative
    // timeout makes it already past.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    AgentProcess agent;
    if (!agent.start(launch, agentEnvironment(settings), timeoutMs, error)) {
      fail(response, kAgentProcessError, QStringLiteral("Could not start the ZORV I2C agent: ") + error);
      return false;
    }
    agent.process().write(I2CAgentRequestLine(request));
    AgentOutput output;
    readUntilReply(agent.process(), output, deadline, progress, cancel);
    // How the agent ended, when it ended by itself before the deadline.
    const bool exited = agent.process().state() == QProcess::NotRunning;
    const QString exitText = agent.process().exitStatus() == QProcess::NormalExit
                                 ? QStringLiteral("exit code %1").arg(agent.process().exitCode())
                                 : QStringLiteral("ended by a signal");
    agent.end();
    // Checked after the agent is ended, and before everything else, so a reply already read is
    // dropped once cancel is set.
    if (cancelled(cancel)) {
      fail(response, kAgentProcessError, QStringLiteral("Cancelled."));
      return false;
    }

    if (output.overflowed) {
      response.RawOutput = QString::fromUtf8(output.whole);
      fail(response, kAgentOutputError, QStringLiteral("ZORV I2C agent output exceeded 8 MiB."));
      return false;
    }
    if (output.replied) {
      // The deadline covers reading the reply too.
      JsonLimits limits;
      // The reader gets the time left, clamped at zero when the deadline has already passed.
      limits.maxTime = std::max(std::chrono::milliseconds(0),
                                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
      if (!ReadI2CAgentReply(output.reply, response, &error, limits)) {
        // A read that fails after the deadline counts as a timeout; earlier failures report the
        // reader's own error.
        if (Clock::now() >= deadline) {
          fail(response, kAgentTimeout,
               QStringLiteral("The response of ZORV I2C agent could not be read before timeout (") +
                   timeoutSeconds(timeoutMs) + QStringLiteral(" seconds)."));
          return false;
        }
        fail(response, kAgentProcessError, error);
        return false;
      }
      // The file name is checked only for an ok reply; for a reply with ok false, the agent's
      // error members from ReadI2CAgentReply stay in the response.
      if (response.Ok) KeepLibraryFileName(response, request.Name);
      return response.Ok;
    }
    if (!exited) {
      // Still running at the deadline: a timeout, whatever it wrote before.
      // The last progress line says how far it got.
      QString message = QStringLiteral("No response received from ZORV I2C agent before timeout (") +
                        timeoutSeconds(timeoutMs) + QStringLiteral(" seconds).");
      if (!output.lastProgress.isNull()) message += QStringLiteral("\r\nLast progress: ") + output.lastProgress;
      response.RawOutput = QString::fromUtf8(output.whole);
      fail(response, kAgentTimeout, message);
      return false;
    }
    // Output of only blanks and control characters counts as none, and the exit status, such as
    // "exit code 1", explains the end.
    if (TrimControls(output.whole).isEmpty()) {
      fail(response, kAgentExited,
           QStringLiteral("ZORV I2C agent ended without a response (") + exitText + QStringLiteral(")."));
      return false;
    }
    response.RawOutput = QString::fromUtf8(output.whole);
    fail(response, kAgentOutputError,
         QStringLiteral("ZORV I2C agent did not return a JSON response.\r\n") +
             QString::fromUtf8(TrimControls(output.whole)));
    return false;
  } catch (const std::exception& failure) {
    fail(response, kAgentProcessError, QString::fromUtf8(failure.what()));
    return false;
  }
}
