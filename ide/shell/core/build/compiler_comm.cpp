/*
 * Runs one compiler process and turns whatever it does into a single call of complete. Start
 * listens on a random local socket name, starts the compiler in its own process group with that
 * name, and arms the connect timer. Incoming messages pass through CompileFrameReader and
 * ParseCompileEvent to the progress and message handlers or to complete. A listen error, a failed
 * start, a disconnect, a connect timeout or an exit without a completion all go to fail; the
 * completed_ flag turns every later path into a no-op. Afterwards the process is killed or given a
 * grace period, and the object may delete itself.
 */
#include "ide/shell/core/build/compiler_comm.h"

#include <QRandomGenerator>

#include "ide/shell/core/process_group.h"

namespace {

// A compiler still running this long after its completion is ended.
constexpr int kLingerMs = 5000;

// The size check keeps a lone "/" intact; "C:/proj//" becomes "C:/proj".
QString withoutTrailingSeparator(QString folder) {
  while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))) folder.chop(1);
  return folder;
}

}  // namespace

TCompilerComm::TCompilerComm(QString compilerPath, QString inputFile, QString outputFile, QString projectDir,
                             QObject* parent)
    : QObject(parent),
      compilerPath_(std::move(compilerPath)),
      inputFile_(std::move(inputFile)),
      outputFile_(std::move(outputFile)),
      projectDir_(std::move(projectDir)),
      server_(CompileFrameReader::kMaxText + 1) {
  connect(&server_, &LocalMessageServer::messageReceived, this,
          [this](const QByteArray& message, bool) { messageReceived(message); });
  // Once connected the timer stops, so the timeout can only fail a compiler that never connected.
  connect(&server_, &LocalMessageServer::connected, &connectTimer_, &QTimer::stop);
  // A compiler that closed its end without a completion has failed.
  connect(&server_, &LocalMessageServer::disconnected, this, [this] { fail(); });
  connectTimer_.setSingleShot(true);
  connect(&connectTimer_, &QTimer::timeout, this, [this] {
    if (!server_.isConnected()) fail();
  });
}

// A compiler still running when this object goes is killed with its process group, then waited on
// for up to a second.
TCompilerComm::~TCompilerComm() {
  if (process_ && process_->state() != QProcess::NotRunning) {
    KillProcessGroup(process_->processId(), 200);
    process_->waitForFinished(1000);
  }
}

QString TCompilerComm::MakePipeName() {
  // bounded's upper limit is exclusive, so the number is at most 65534.
  return QStringLiteral("ZORVCompiler") + QString::number(QRandomGenerator::global()->bounded(10000, 65535));
}

void TCompilerComm::Start() {
  pipeName_ = MakePipeName();
  QString error;
  if (!server_.listen(pipeName_, &error)) {
    Success = false;
    ErrorCount = 1;
    WarningCount = 0;
    DurationMs = 0;
    // The error text travels as the completion's output-file argument; no process exists, so
    // complete skips the kill step.
    fail(QStringLiteral("Error al crear pipe: ") + error);
    return;
  }
  process_ = std::make_unique<QProcess>();
  // The compiler's own console output is not the IDE's business.
  process_->setStandardOutputFile(QProcess::nullDevice());
  process_->setStandardErrorFile(QProcess::nullDevice());
  connect(process_.get(), &QProcess::finished, this, &TCompilerComm::processFinished);
  connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) fail();
  });
  StartInOwnProcessGroup(*process_, compilerPath_,
                         {QStringLiteral("-i"), inputFile_, QStringLiteral("-o"), outputFile_, QStringLiteral("-r"),
                          withoutTrailingSeparator(projectDir_), QStringLiteral("-s"), pipeName_});
  // The timer is not armed when the run already completed while the process was being started.
  if (!completed_) connectTimer_.start(connectTimeoutMs_);
}

void TCompilerComm::messageReceived(const QByteArray& message) {
  // Anything arriving after the completion is ignored.
  if (completed_) return;
  std::optional<QByteArray> text = frames_.feed(message);
  if (!text) return;
  std::optional<CompileEvent> event = ParseCompileEvent(*text);
  if (!event) return;
  if (auto* progress = std::get_if<CompileProgress>(&*event)) {
    Progress = progress->progress;
    StatusMessage = progress->statusMessage;
    if (OnProgress) OnProgress(Progress, StatusMessage);
  } else if (auto* compileMessage = std::get_if<CompileMessage>(&*event)) {
    MsgType = compileMessage->type;
    MsgFile = compileMessage->file;
    MsgLine = compileMessage->line;
    MsgColumn = compileMessage->column;
    MsgText = compileMessage->message;
    if (OnMessage) OnMessage(MsgType, MsgFile, MsgLine, MsgColumn, MsgText);
  } else {
    complete(std::get<CompileComplete>(*event));
  }
}

void TCompilerComm::processFinished() {
  // Events still waiting in the socket come before the verdict.
  if (!completed_ && server_.isConnected()) {
    // Waits 50 ms for queued socket data; a completion arriving in that window sets completed_,
    // and the timer then does nothing.
    QTimer::singleShot(50, this, [this] {
      if (!completed_) fail();
    });
    return;
  }
  if (!completed_) fail();
}

// durationMs stays 0, which complete reads as a failure without a real completion and so kills the
// process at once.
void TCompilerComm::fail(const QString& outputFileText) {
  CompileComplete failure;
  failure.success = false;
  failure.errorCount = 1;
  failure.outputFile = outputFileText;
  complete(failure);
}

void TCompilerComm::complete(const CompileComplete& result) {
  if (completed_) return;
  // Set before server_.close, so a disconnected signal raised by closing reaches fail and complete
  // again and returns here.
  completed_ = true;
  connectTimer_.stop();
  Success = result.success;
  ErrorCount = result.errorCount;
  WarningCount = result.warningCount;
  DurationMs = result.durationMs;
  ResultOutputFile = result.outputFile;
  ResultDebugFile = result.debugFile;
  server_.close();
  if (OnComplete) OnComplete(Success, ErrorCount, WarningCount, DurationMs, ResultOutputFile, ResultDebugFile);
  if (process_ && process_->state() != QProcess::NotRunning) {
    // A compiler that never connected, or lingers after its completion, is ended.
    if (!result.success && result.durationMs == 0) {
      KillProcessGroup(process_->processId(), 200);
    } else {
      QTimer::singleShot(kLingerMs, this, [this] {
        if (process_ && process_->state() != QProcess::NotRunning) KillProcessGroup(process_->processId(), 200);
      });
      if (deleteWhenDone_) {
        // Stay until the compiler has gone, then go.
        connect(process_.get(), &QProcess::finished, this, &QObject::deleteLater);
        return;
      }
    }
  }
  // deleteLater defers the deletion to the event loop, so the handlers that are running complete
  // still have a live object.
  if (deleteWhenDone_) deleteLater();
}
