// Local message sockets (AF_UNIX, SOCK_SEQPACKET): one send is one message.
// Both ends accept only a peer running under the same user.
#pragma once

#include <cstddef>
#include <string>

namespace zorv {

// A name without '/' lives in the user's socket folder:
// $XDG_RUNTIME_DIR/zorv/NAME, or /tmp/zorv-$UID/NAME without that variable.
// A name with '/' is a path and is returned unchanged.
std::string LocalSocketPath(const std::string& name);

// A connected endpoint. Owns its descriptor.
class LocalSocket {
 public:
  LocalSocket() = default;
  explicit LocalSocket(int fd) : fd_(fd) {}
  ~LocalSocket() { close(); }
  LocalSocket(LocalSocket&& other) noexcept : fd_(other.release()) {}
  LocalSocket& operator=(LocalSocket&& other) noexcept;
  LocalSocket(const LocalSocket&) = delete;
  LocalSocket& operator=(const LocalSocket&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int release();
  void close();

  // Sends one message; returns the bytes sent or -1 with errno set.
  // A peer that went away gives -1 (EPIPE), never a signal.
  long send(const void* data, size_t size);

  // Receives one message into buffer. Returns its length, 0 when the peer
  // closed, -1 on error or when timeoutMs (>= 0) passed (errno ETIMEDOUT).
  // A message longer than capacity is cut and *truncated is set.
  long receive(void* buffer, size_t capacity, int timeoutMs = -1, bool* truncated = nullptr);

 private:
  int fd_ = -1;
};

// One connection attempt to the socket at path. On failure returns a closed
// socket and stores errno in *errorCode: ENOENT or ECONNREFUSED mean nobody
// listens there (yet); EACCES also covers a server of another user.
// With sendTimeoutMs >= 0, a send (and the connect itself) that the peer does
// not let through within that time fails with EAGAIN instead of waiting forever.
LocalSocket ConnectLocalSocket(const std::string& path, int* errorCode, int sendTimeoutMs = -1);

// True for the errors of ConnectLocalSocket that mean "not there yet".
bool LocalSocketIsAbsent(int errorCode);

class LocalSocketServer {
 public:
  LocalSocketServer() = default;
  ~LocalSocketServer() { close(); }
  LocalSocketServer(const LocalSocketServer&) = delete;
  LocalSocketServer& operator=(const LocalSocketServer&) = delete;

  // Creates the socket for name (see LocalSocketPath), making the user's
  // folder with mode 0700 when needed. A stale socket file is replaced; a
  // live one is an error (EADDRINUSE). Returns false with *errorCode set.
  bool listen(const std::string& name, int* errorCode);

  // Waits for a client of this user; timeoutMs < 0 waits forever. Clients of
  // other users are closed and the wait goes on.
  LocalSocket accept(int timeoutMs, int* errorCode);

  const std::string& path() const { return path_; }
  bool isOpen() const { return fd_ >= 0; }
  // The listening descriptor, for an event loop to watch; -1 when closed.
  int fd() const { return fd_; }

  // Closes the socket and removes its file.
  void close();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace zorv
