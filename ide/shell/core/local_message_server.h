// The IDE's end of a local message socket (platform/local_socket.h) driven by
// the Qt event loop: it listens under a name, takes one client of the same
// user, and delivers each message as a signal on the thread that owns it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "platform/local_socket.h"

class QSocketNotifier;

class LocalMessageServer : public QObject {
  Q_OBJECT

 public:
  // Messages longer than maxMessage bytes arrive cut, with truncated set.
  explicit LocalMessageServer(size_t maxMessage, QObject* parent = nullptr);
  ~LocalMessageServer() override;

  // Creates the socket for name (a plain name lives in the user's private
  // socket folder; a name with '/' is a path). False with a message on failure.
  bool listen(const QString& name, QString* error);
  // The socket's path while listening.
  QString path() const;
  bool isListening() const { return server_.isOpen(); }
  bool isConnected() const { return client_.isOpen(); }

  // Sends one message to the client; false when none is connected or the
  // send failed.
  bool send(const QByteArray& message);

  // Drops the client and the socket, removing its file.
  void close();

 signals:
  void connected();
  void messageReceived(const QByteArray& message, bool truncated);
  // The client closed its end (or the connection failed).
  void disconnected();

 private:
  void acceptPending();
  void readPending();
  void dropClient();

  size_t maxMessage_;
  std::vector<char> buffer_;
  zorv::LocalSocketServer server_;
  zorv::LocalSocket client_;
  std::unique_ptr<QSocketNotifier> serverNotifier_;
  std::unique_ptr<QSocketNotifier> clientNotifier_;
};
