/*
 * Starts the VM in its own process group with a fresh local socket per run, waits for the VM to
 * connect, and then carries frames both ways. The done callback is held in startDone_ and run
 * exactly once by finishStart. Whichever comes first calls finishStart: the server's connected
 * signal, the polling timer seeing a connection or running out of attempts, the process finishing,
 * or the process failing to start. After that, connected_ gates sending and receiving, and a lost
 * socket or process becomes one made-up ended event. Stop and KillProcessTree tear down the
 * process and the link.
 */
#include "ide/shell/core/debug/debugger_comm.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "ide/shell/core/process_group.h"

namespace {

constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kLightRed = 0xFF3030;
constexpr int kCheckIntervalMs = 100;

// One socket name per run, so that two IDEs (or a run and its leftovers)
// never meet.
QString sessionSocketName() {
  static int runs = 0;
  // The counter only grows, so the name ends in the process id and the run number, for example
  // -4242-2 for the second run.
  return QStringLiteral("ZORVDebugger-%1-%2").arg(QCoreApplication::applicationPid()).arg(++runs);
}

}  // namespace

TDebuggerComm::TDebuggerComm(QObject* parent)
    : QObject(parent), server_(kDebugFrameMax) {
  connect(&server_, &LocalMessageServer::messageReceived, this, &TDebuggerComm::messageReceived);
  connect(&server_, &LocalMessageServer::connected, this, [this] {
    // The connected signal finishes a start only while one is pending; a connection after
    // finishStart changes nothing here.
    if (startDone_) {
      log(QStringLiteral("IDE: VM integrada conectada"), kGreen);
      finishStart(true);
    }
  });
  connect(&server_, &LocalMessageServer::disconnected, this, [this] { linkLost("pipe_disconnected"); });
  checkTimer_.setInterval(kCheckIntervalMs);
  connect(&checkTimer_, &QTimer::timeout, this, &TDebuggerComm::checkConnection);
}

TDebuggerComm::~TDebuggerComm() {
  // Cleared first so that a finished signal emitted while the process is killed cannot call back
  // into an owner being destroyed.
  startDone_ = nullptr;
  if (connected_) Stop();
  KillProcessTree();
}

qint64 TDebuggerComm::processId() const { return process_ ? process_->processId() : 0; }

void TDebuggerComm::log(const QString& text, uint32_t colour) {
  if (OnLog) OnLog(text, colour);
}

void TDebuggerComm::StartAndConnect(const QString& vmPath, const QString& programPath, std::function<void(bool)> done) {
  if (startDone_) {
    done(false);
    return;
  }
  // The previous run may have ended on its own: its link goes now.
  if (connected_) Stop();
  // Any process and socket left from an earlier run are closed before the new server listens, and
  // lostReported_ is reset so this run's loss can be reported.
  KillProcessTree();
  closeLink();
  lostReported_ = false;
  QString error;
  if (!server_.listen(sessionSocketName(), &error)) {
    log(QStringLiteral("IDE: Error al crear pipe: ") + error, kLightRed);
    done(false);
    return;
  }
  // From here startDone_ marks a start in progress, and StartAndConnect refuses new starts until
  // it is cleared.
  startDone_ = std::move(done);
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->setWorkingDirectory(QFileInfo(programPath).absolutePath());
  connect(process_.get(), &QProcess::readyRead, this, &TDebuggerComm::readOutput);
  connect(process_.get(), &QProcess::finished, this, [this] {
    // The last output is drained first, so it reaches OnOutput before the failure or the ended
    // event.
    readOutput();
    if (startDone_) {
      finishStart(false);
    } else if (connected_) {
      linkLost("disconnected");
    }
  });
  connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError failure) {
    // Only a failure to start is handled here; other process errors are seen through finished or
    // the socket.
    if (failure == QProcess::FailedToStart && startDone_) {
      log(QStringLiteral("Error al iniciar VM: ") + process_->errorString(), kLightRed);
      finishStart(false);
    }
  });
  // The decoder is reset so a partial character left by the previous run cannot garble this run's
  // first output.
  outputDecoder_.resetState();
  StartInOwnProcessGroup(*process_, vmPath,
                         {QStringLiteral("--debug"), QStringLiteral("--debug-pipe=") + server_.path(), programPath});
  // A start that failed at once has already gone through finishStart, which cleared startDone_.
  if (!startDone_) return;  // failed at once
  log(QStringLiteral("IDE: Esperando conexión de VM integrada..."), kGreen);
  // Checks come every 100 ms, so for example 50 attempts wait about five seconds.
  attemptsLeft_ = attempts_;
  checkTimer_.start();
}

void TDebuggerComm::checkConnection() {
  // If the connected signal or the process already finished the start, the timer only stops.
  if (!startDone_) {
    checkTimer_.stop();
    return;
  }
  if (server_.isConnected()) {
    finishStart(true);
    return;
  }
  // The count is decremented before the test. With 3 attempts, the first two checks return and the
  // third gives up.
  if (--attemptsLeft_ > 0) return;
  // Never "assumed connected": a VM that did not show itself is stopped.
  log(QStringLiteral("IDE: La VM no se conectó al depurador"), kLightRed);
  finishStart(false);
}

void TDebuggerComm::finishStart(bool connected) {
  checkTimer_.stop();
  // The callback is moved out and cleared before it runs. A callback that starts a new run, or a
  // signal emitted during the kill, then sees no start in progress, so done runs once.
  std::function<void(bool)> done = std::move(startDone_);
  startDone_ = nullptr;
  connected_ = connected;
  if (!connected) {
    // On failure the process and socket go at once, so a VM that connects late finds nothing
    // listening.
    KillProcessTree();
    closeLink();
  }
  if (done) done(connected);
}

void TDebuggerComm::readOutput() {
  if (!process_) return;
  QByteArray bytes = process_->readAll();
  if (bytes.isEmpty()) return;
  QString text = outputDecoder_.decode(bytes);
  if (!text.isEmpty() && OnOutput) OnOutput(text);
}

bool TDebuggerComm::SendCommand(uint8_t code, const QByteArray& data) {
  // connected_ is set by finishStart, but the socket may have dropped since, so both are checked.
  if (!connected_ || !server_.isConnected()) {
    log(QStringLiteral("IDE: No se puede enviar comando, depurador no conectado"), kLightRed);
    return false;
  }
  // The size is checked here so an oversized payload is logged; EncodeDebugFrame would only return
  // an empty frame.
  if (static_cast<size_t>(data.size()) > kDebugPayloadMax) {
    log(QStringLiteral("IDE: Mensaje demasiado grande para enviar"), kLightRed);
    return false;
  }
  log(QStringLiteral("IDE: Enviando comando al depurador"), kGreen);
  if (!server_.send(EncodeDebugFrame(code, data))) {
    log(QStringLiteral("IDE: Error al enviar mensaje (%1)").arg(errno), kLightRed);
    return false;
  }
  return true;
}

void TDebuggerComm::messageReceived(const QByteArray& message, bool truncated) {
  // Truncated messages, messages arriving before the start finished or after Stop, and frames that
  // do not decode are all dropped silently.
  if (truncated || !connected_) return;
  std::optional<DecodedDebugFrame> frame = DecodeDebugFrame(message);
  if (!frame) return;
  if (OnEvent) OnEvent(frame->code, QString::fromUtf8(frame->payload));
}

void TDebuggerComm::linkLost(const char* reason) {
  // The loss is reported at most once per run, and only after a successful start. The socket's
  // disconnected signal and the process's finished signal both lead here; the second is ignored.
  if (!connected_ || lostReported_) return;
  lostReported_ = true;
  // For example, the reason disconnected gives the payload {"reason":"disconnected"}.
  if (OnEvent) OnEvent(EVT_TERMINATED, QStringLiteral("{\"reason\":\"%1\"}").arg(QLatin1String(reason)));
}

bool TDebuggerComm::Stop() {
  if (!connected_) return false;
  // Leaving: whatever happens now is not a lost link.
  lostReported_ = true;
  // The stop command goes only to a running VM, and the kill follows without waiting for a reply.
  if (process_ && process_->state() != QProcess::NotRunning) SendCommand(CMD_STOP_DEBUGGING);
  KillProcessTree();
  closeLink();
  connected_ = false;
  return true;
}

void TDebuggerComm::KillProcessTree() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    // The whole process group is killed, then the process gets up to a second to finish.
    KillProcessGroup(process_->processId(), 300);
    process_->waitForFinished(1000);
  }
  // Output still buffered is read before the signals are cut, so it is not lost.
  readOutput();
  // Signals are disconnected so a discarded process cannot call the handlers. The deletion is
  // deferred because this can run inside one of the process's own signals, as finished leads to
  // finishStart.
  process_->disconnect(this);
  process_.release()->deleteLater();
}

void TDebuggerComm::closeLink() { server_.close(); }
