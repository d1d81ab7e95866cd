/*
 * Runs one or more git invocations in sequence on a single QProcess and reports them as one
 * operation. Start checks the folder, builds the environment once and calls StartRun. Each
 * finished signal reaches RunEnded, which keeps the first failing exit code and queues the next
 * StartRun, until StartRun finds no run left and calls Done. Output is decoded as UTF-8 and logged
 * as it arrives. The finished_ flag, set by Done or Stop, lets Done emit Finished at most once.
 */
#include "ide/shell/core/git/git_command.h"

#include <QFileInfo>

#include "ide/shell/core/git/git_manager.h"
#include "ide/shell/core/git/git_safety.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/process_group.h"

namespace {
constexpr LogColor kSucceeded = 0x6DD579;
constexpr LogColor kFailed = 0xFF4A4A;
}  // namespace

// Named by its first argument, so {"fetch", "origin"} reports as "fetch"; an empty list gives an
// empty name and one empty run.
GitBackgroundCommand::GitBackgroundCommand(QStringList arguments, QString folder, QObject* parent)
    : GitBackgroundCommand(arguments.value(0), {arguments}, std::move(folder), parent) {}

GitBackgroundCommand::GitBackgroundCommand(QString name, std::vector<QStringList> runs, QString folder,
                                           QObject* parent)
    : QObject(parent), name_(std::move(name)), runs_(std::move(runs)), folder_(std::move(folder)) {
  process_.setProcessChannelMode(QProcess::MergedChannels);
  connect(&process_, &QProcess::readyReadStandardOutput, this, &GitBackgroundCommand::ReadOutput);
  // A crash or kill counts as exit code -1, a failure.
  connect(&process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
    RunEnded(status == QProcess::NormalExit ? exitCode : -1);
  });
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // Only a start failure ends the command here; other errors are left to the finished handler.
    if (error == QProcess::FailedToStart) {
      LogLine(process_.errorString(), kFailed);
      Done(-1);
    }
  });
}

GitBackgroundCommand::~GitBackgroundCommand() { Stop(); }

void GitBackgroundCommand::Start(bool deleteWhenDone) {
  deleteWhenDone_ = deleteWhenDone;
  // Every refusal still goes through Done, so Finished is emitted and deleteWhenDone is honoured.
  if (folder_.isEmpty() || !QFileInfo(folder_).isDir()) {
    LogLine(QStringLiteral("Error: El directorio de trabajo no existe: ") + folder_, kFailed);
    Done(-1);
    return;
  }
  const QString refusal = RepositoryRefusal(folder_);
  if (!refusal.isEmpty()) {
    LogLine(refusal, kFailed);
    Done(-1);
    return;
  }
  process_.setWorkingDirectory(folder_);
  // The environment is built once here and shared by all runs.
  process_.setEnvironment(GitEnvironment(folder_));
  process_.setStandardInputFile(QProcess::nullDevice());
  StartRun();
}

void GitBackgroundCommand::StartRun() {
  if (finished_) return;
  // No run left, or none at all: the command ends with the first failing code, 0 if every run
  // succeeded.
  if (next_ >= runs_.size()) {
    Done(exitCode_);
    return;
  }
  const QStringList& arguments = runs_[next_++];
  // A partial character left by the previous run must not prefix the next run's output.
  decoder_.resetState();
  StartInOwnProcessGroup(process_, QStringLiteral("git"), WithOwnTransportPrograms(arguments));
}

void GitBackgroundCommand::RunEnded(int exitCode) {
  if (finished_) return;
  ReadOutput();
  // Only the first failure is kept: runs ending 0, 128, 1 give 128.
  if (exitCode != 0 && exitCode_ == 0) exitCode_ = exitCode;
  // The next run starts once QProcess is done with the one that ended.
  QMetaObject::invokeMethod(this, &GitBackgroundCommand::StartRun, Qt::QueuedConnection);
}

void GitBackgroundCommand::Stop() {
  // Set first, so a queued StartRun and any later Done do nothing; Finished is therefore not
  // emitted after Stop.
  finished_ = true;
  if (process_.state() == QProcess::NotRunning) return;
  // Signals stay blocked while the group is killed, so the kill's finished and error signals reach
  // no handler.
  process_.blockSignals(true);
  KillProcessGroup(process_.processId());
  process_.waitForFinished(1000);
  process_.blockSignals(false);
}

void GitBackgroundCommand::ReadOutput() {
  const QByteArray bytes = process_.readAllStandardOutput();
  if (bytes.isEmpty()) return;
  // The decoder keeps a character split between two reads for the next one.
  const QString text = decoder_.decode(bytes);
  if (!text.isEmpty()) LogOutput(text, LogColors::White, false);
}

void GitBackgroundCommand::Done(int exitCode) {
  if (finished_) return;
  finished_ = true;
  // Git's last output is logged before the report line.
  ReadOutput();
  if (exitCode == 0) {
    LogOutput(QStringLiteral("Operación \"%1\" completada con éxito.").arg(name_), kSucceeded, false);
  } else {
    LogOutput(QStringLiteral("Operación \"%1\" finalizada con errores (código: %2).").arg(name_).arg(exitCode), kFailed,
              false);
  }
  emit Finished(exitCode);
  // Deferred deletion lets the Finished handlers return before the object goes.
  if (deleteWhenDone_) deleteLater();
}
