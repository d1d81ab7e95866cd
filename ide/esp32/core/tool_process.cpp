/*
 * Runs one external tool at a time and waits for it in a local event loop, so Run looks blocking
 * to its caller while events keep being handled. Run builds the QProcess on its own stack and
 * points process_ at it. The process signals, the time-limit timer and Cancel all lead into Drain,
 * Stop and Finish, which use running_, exited_ and ended_ so the run ends once. Finish emits
 * Ended, which quits the loop; Run then tears down and returns result_.
 */
#include "ide/esp32/core/tool_process.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>

#include <unistd.h>

#include <algorithm>

#include "ide/esp32/core/tool_reaper.h"
#include "ide/shell/core/process_group.h"
#include "ide/shell/core/settings/ide_paths.h"

namespace {
// How long a killed child may take to be reaped.
constexpr int kReapWaitMs = 2000;

// This process's entry in /proc: the link /proc/self names it, which is the
// right number also when /proc shows another pid namespace than this
// process's own (where getpid() would name some other process there).
QString procEntry() {
  // readlink writes no terminating null, so length bounds the text. A result that fills the whole
  // buffer may be cut short, so it falls back to getpid.
  char entry[32];
  const ssize_t length = ::readlink("/proc/self", entry, sizeof entry);
  if (length > 0 && length < static_cast<ssize_t>(sizeof entry) &&
      std::all_of(entry, entry + length, [](char c) { return c >= '0' && c <= '9'; })) {
    return QString::fromLatin1(entry, length);
  }
  return QString::number(::getpid());
}
}  // namespace

ToolCommand EsptoolCommand(const QString& python, const QStringList& arguments, int timeLimitMs) {
  ToolCommand command;
  command.name = QStringLiteral("esptool");
  command.program = python;
  command.arguments = QStringList{QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("esptool")} + arguments;
  command.pythonEnvironment = true;
  command.timeLimitMs = timeLimitMs;
  return command;
}

ToolCommand ProgramCommand(const QString& program, const QStringList& arguments, int timeLimitMs) {
  ToolCommand command;
  // The command is named by the last path element: "/usr/bin/tool" becomes "tool".
  command.name = QFileInfo(program).fileName();
  command.program = program;
  command.arguments = arguments;
  command.timeLimitMs = timeLimitMs;
  return command;
}

QString HeldFolderPath(int descriptor) {
  // For example, descriptor 7 with the entry 1234 gives "/proc/1234/fd/7".
  return QStringLiteral("/proc/") + procEntry() + QStringLiteral("/fd/") + QString::number(descriptor);
}

QString HeldFilePath(int descriptor, const QString& name) {
  return HeldFolderPath(descriptor) + QLatin1Char('/') + name;
}

QString ToolRunFolder() { return ApplicationDataFolder() + QStringLiteral("run"); }

QString ToolTimeLimitMessage(const ToolCommand& command) {
  // The limit is shown in seconds: 60000 ms gives "60 s" and 90500 ms gives "90.5 s".
  return QStringLiteral("Error: ") + command.name + QStringLiteral(" did not finish within ") +
         QString::number(command.timeLimitMs / 1000.0) + QStringLiteral(" s.");
}

ToolProcess::ToolProcess(QObject* parent) : QObject(parent), limit_(new QTimer(this)) {
  // Found by its name where a run's limit must come at a chosen moment (the
  // tests of what a run that reaches it leaves behind).
  limit_->setObjectName(QStringLiteral("timeLimit"));
  limit_->setSingleShot(true);
  // A single-shot timer fires at most once per run, and Stop ignores it once the run has ended.
  connect(limit_, &QTimer::timeout, this, [this] { Stop(ToolRunResult::Status::TimedOut); });
}

ToolProcess::~ToolProcess() {
  // Signals are blocked so the run's handlers do not reach this object while it is destroyed. The
  // group is then killed and the child waited for, up to kReapWaitMs.
  if (running_) {
    process_->blockSignals(true);
    KillProcessGroup(group_);
    process_->waitForFinished(kReapWaitMs);
  }
}

ToolRunResult ToolProcess::Run(const ToolCommand& command) {
  // busy keeps the default status NotStarted.
  if (running_) {
    ToolRunResult busy;
    busy.error = QStringLiteral("another tool is still running");
    return busy;
  }
  const QString folder = ToolRunFolder();
  if (!EnsureFolder(folder)) {
    ToolRunResult failed;
    failed.error = QStringLiteral("cannot create the folder ") + folder;
    return failed;
  }
  // State is reset before the start so nothing from an earlier run carries over.
  result_ = ToolRunResult{};
  running_ = true;
  exited_ = false;
  ended_ = false;
  group_ = 0;

  // The QProcess lives only for this call. process_ is cleared before returning, so a Drain or
  // Stop that comes later finds nullptr and returns.
  QProcess process;
  process_ = &process;
  process.setWorkingDirectory(folder);
  process.setStandardInputFile(QProcess::nullDevice());
  if (command.pythonEnvironment) {
    // A fresh QProcessEnvironment with one insert gives the child that one variable and nothing
    // else.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
  }
  connect(&process, &QProcess::readyReadStandardOutput, this, &ToolProcess::Drain);
  connect(&process, &QProcess::readyReadStandardError, this, &ToolProcess::Drain);
  // Exited is recorded only while the status is still NotStarted, so a Cancelled or TimedOut set
  // by Stop is kept. The final Drain reads what is left and, with exited_ set, calls Finish.
  connect(&process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
    exited_ = true;
    if (result_.status == ToolRunResult::Status::NotStarted) {
      result_.status = ToolRunResult::Status::Exited;
      result_.exitCode = status == QProcess::NormalExit ? exitCode : -1;
    }
    Drain();
  });
  connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // Only FailedToStart ends the run here; crashes and other errors are left to the finished
    // handler.
    if (error != QProcess::FailedToStart || ended_) return;
    result_.status = ToolRunResult::Status::NotStarted;
    result_.error = process_->errorString();
    Finish();
  });

  QString startError;
  // A synchronous start failure sets ended_, so the wait below is skipped altogether.
  if (!StartToolProcess(process, command.program, command.arguments, startError, command.ownerOnlyFiles)) {
    result_.status = ToolRunResult::Status::NotStarted;
    result_.error = startError;
    ended_ = true;
  }
  if (!ended_) {
    // The child's pid serves as its group id because the child leads its own process group.
    group_ = process.processId();
    limit_->start(command.timeLimitMs);
    QEventLoop loop;
    connect(this, &ToolProcess::Ended, &loop, &QEventLoop::quit);
    // Ended may already have been emitted before the connect; the loop would then never quit, so
    // exec is skipped when the run has already ended.
    if (!ended_) loop.exec();
  }
  limit_->stop();
  // Disconnecting keeps late signals of the child away from this object. A child still running is
  // waited for once more, so it is reaped before the QProcess goes away.
  process.disconnect(this);
  if (process.state() != QProcess::NotRunning) process.waitForFinished(kReapWaitMs);
  process_ = nullptr;
  group_ = 0;
  running_ = false;
  return result_;
}

void ToolProcess::Cancel() { Stop(ToolRunResult::Status::Cancelled); }

void ToolProcess::Drain() {
  // draining_ stops re-entry when a handler lets events run; process_ is null once Run has
  // returned.
  if (draining_ || process_ == nullptr) return;
  draining_ = true;
  // Each round reads standard output first and stops only when both pipes are empty.
  for (;;) {
    QByteArray bytes = process_->readAllStandardOutput();
    if (!bytes.isEmpty()) {
      if (handler_) handler_(Channel::Output, bytes);
      continue;
    }
    bytes = process_->readAllStandardError();
    if (bytes.isEmpty()) break;
    if (handler_) handler_(Channel::Error, bytes);
  }
  draining_ = false;
  // Finish comes only after the child has exited and its pipes are empty, so all output reaches
  // the handler before Ended.
  if (exited_) Finish();
}

void ToolProcess::Stop(ToolRunResult::Status status) {
  // After the child has exited, or once the run has ended, Stop does nothing, so a late Cancel
  // cannot overwrite an Exited result.
  if (!running_ || ended_ || exited_ || process_ == nullptr) return;
  result_.status = status;
  result_.exitCode = -1;
  KillProcessGroup(group_);
  // Reaping the child emits finished, which ends the run.
  process_->waitForFinished(kReapWaitMs);
}

void ToolProcess::Finish() {
  if (ended_) return;
  ended_ = true;
  // Whatever the child started and left behind goes with it.
  if (group_ > 0 && LiveProcessGroupMembers(group_) > 0) KillProcessGroup(group_);
  emit Ended();
}
