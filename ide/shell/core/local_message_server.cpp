#include "ide/shell/core/local_message_server.h"

#include <QPointer>
#include <QSocketNotifier>

#include <poll.h>

#include <cerrno>
#include <cstring>

namespace {

// Notifiers may be retired from inside their own signal: never delete them there.
void retire(std::unique_ptr<QSocketNotifier>& notifier) {
  if (!notifier) return;
  notifier->setEnabled(false);
  notifier.release()->deleteLater();
}

// A zero-length receive is either an empty message or the end of the
// connection; only the latter leaves the socket hung up.
bool peerHungUp(int fd) {
  pollfd entry{fd, POLLRDHUP, 0};
  return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

LocalMessageServer::LocalMessageServer(size_t maxMessage, QObject* parent)
    : QObject(parent), maxMessage_(maxMessage), buffer_(maxMessage + 1) {}

LocalMessageServer::~LocalMessageServer() { close(); }

bool LocalMessageServer::listen(const QString& name, QString* error) {
  close();
  int errorCode = 0;
  if (!server_.listen(name.toStdString(), &errorCode)) {
    if (error != nullptr) *error = QString::fromLocal8Bit(std::strerror(errorCode));
    return false;
  }
  serverNotifier_ = std::make_unique<QSocketNotifier>(server_.fd(), QSocketNotifier::Read);
  connect(serverNotifier_.get(), &QSocketNotifier::activated, this, &LocalMessageServer::acceptPending);
  return true;
}

QString LocalMessageServer::path() const { return QString::fromStdString(server_.path()); }

bool LocalMessageServer::send(const QByteArray& message) {
  if (!client_.isOpen()) return false;
  long sent = client_.send(message.constData(), static_cast<size_t>(message.size()));
  return sent == message.size();
}

void LocalMessageServer::close() {
  retire(clientNotifier_);
  retire(serverNotifier_);
  client_.close();
  server_.close();
}

void LocalMessageServer::acceptPending() {
  int errorCode = 0;
  zorv::LocalSocket socket = server_.accept(0, &errorCode);
  if (!socket.isOpen()) return;
  // One client at a time: a second one is turned away.
  if (client_.isOpen()) return;
  client_ = std::move(socket);
  clientNotifier_ = std::make_unique<QSocketNotifier>(client_.fd(), QSocketNotifier::Read);
  connect(clientNotifier_.get(), &QSocketNotifier::activated, this, &LocalMessageServer::readPending);
  emit connected();
}

void LocalMessageServer::readPending() {
  QPointer<LocalMessageServer> self(this);
  // Takes what is waiting; a slot may close the connection meanwhile.
  while (self && client_.isOpen()) {
    bool truncated = false;
    long length = client_.receive(buffer_.data(), maxMessage_, 0, &truncated);
    if (length < 0) {
      if (errno == ETIMEDOUT || errno == EAGAIN || errno == EINTR) return;
      dropClient();
      return;
    }
    if (length == 0) {
      if (peerHungUp(client_.fd())) {
        dropClient();
        return;
      }
      continue;
    }
    emit messageReceived(QByteArray(buffer_.data(), static_cast<qsizetype>(length)), truncated);
  }
}

void LocalMessageServer::dropClient() {
  retire(clientNotifier_);
  client_.close();
  emit disconnected();
}
