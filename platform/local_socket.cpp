/*
 * Local message sockets on AF_UNIX SOCK_SEQPACKET: a client connects by path, and a server listens
 * in a per-user folder. Both ends check the peer's user id with SO_PEERCRED before handing out a
 * connection. LocalSocket owns one descriptor and can be moved but not copied. LocalSocketServer
 * owns the listening descriptor and the socket file, which close unlinks. Calls retry on EINTR,
 * and failures come back through errno or an errorCode out parameter, never as exceptions.
 */
#include "platform/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zorv {

namespace {

// An empty XDG_RUNTIME_DIR counts as unset, so the folder then falls back to one keyed by the
// numeric user id, e.g. /tmp/zorv-1000.
std::string userSocketFolder() {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  if (runtimeDir != nullptr && runtimeDir[0] != '\0') return std::string(runtimeDir) + "/zorv";
  return "/tmp/zorv-" + std::to_string(getuid());
}

// The folder must be ours and closed to others: a folder under /tmp could
// have been made by someone else beforehand.
bool ensurePrivateFolder(const std::string& folder, int* errorCode) {
  // EEXIST is not an error here: an existing folder is accepted only after the ownership and mode
  // checks below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *errorCode = errno;
    return false;
  }
  struct stat info;
  // lstat, not stat, so a symlink at the folder's path is seen as a non-directory and refused
  // instead of followed.
  if (lstat(folder.c_str(), &info) != 0) {
    *errorCode = errno;
    return false;
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    *errorCode = EACCES;
    return false;
  }
  // Group or other bits on a folder we own are removed rather than refused.
  if ((info.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    *errorCode = errno;
    return false;
  }
  return true;
}

bool fillAddress(const std::string& path, sockaddr_un* address, int* errorCode) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // The path must leave room for a terminating NUL, which the memset provides; e.g. with a
  // 108-byte sun_path the longest accepted path has 107 bytes.
  if (path.empty() || path.size() >= sizeof address->sun_path) {
    *errorCode = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

// A failed query counts as a different user, so the caller rejects the peer.
bool peerIsSameUser(int fd) {
  struct ucred credentials;
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == getuid();
}

// Waits until fd is readable; false with errno ETIMEDOUT when the time ran out.
bool waitReadable(int fd, int timeoutMs) {
  // A negative timeoutMs makes poll wait without limit; after EINTR the wait starts again with the
  // full timeoutMs.
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    int ready = poll(&entry, 1, timeoutMs);
    if (ready > 0) return true;
    if (ready == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::string LocalSocketPath(const std::string& name) {
  // Any '/' marks a path, relative ones included: "./s" is used as is, while "s" becomes the
  // folder path plus "/s".
  if (name.find('/') != std::string::npos) return name;
  return userSocketFolder() + "/" + name;
}

LocalSocket& LocalSocket::operator=(LocalSocket&& other) noexcept {
  // Without this check a self-move would close the descriptor it is about to take over.
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

// Ownership passes to the caller, who must close the returned descriptor.
int LocalSocket::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void LocalSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

long LocalSocket::send(const void* data, size_t size) {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  for (;;) {
    ssize_t sent = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (sent >= 0 || errno != EINTR) return static_cast<long>(sent);
  }
}

long LocalSocket::receive(void* buffer, size_t capacity, int timeoutMs, bool* truncated) {
  if (truncated != nullptr) *truncated = false;
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  // With a negative timeout the poll is skipped and recvmsg blocks until a message arrives or the
  // peer closes.
  if (timeoutMs >= 0 && !waitReadable(fd_, timeoutMs)) return -1;
  iovec part{buffer, capacity};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  for (;;) {
    ssize_t received = recvmsg(fd_, &message, 0);
    if (received < 0 && errno == EINTR) continue;
    // On SOCK_SEQPACKET the rest of a message longer than capacity is discarded; MSG_TRUNC in
    // msg_flags reports it, and received is the cut length.
    if (received >= 0 && truncated != nullptr) *truncated = (message.msg_flags & MSG_TRUNC) != 0;
    return static_cast<long>(received);
  }
}

LocalSocket ConnectLocalSocket(const std::string& path, int* errorCode, int sendTimeoutMs) {
  sockaddr_un address;
  if (!fillAddress(path, &address, errorCode)) return LocalSocket();
  LocalSocket socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!socket.isOpen()) {
    *errorCode = errno;
    return LocalSocket();
  }
  if (sendTimeoutMs >= 0) {
    // e.g. 2500 ms becomes 2 s and 500000 µs.
    timeval limit{sendTimeoutMs / 1000, (sendTimeoutMs % 1000) * 1000};
    setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  int result;
  do {
    result = connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    *errorCode = errno;
    return LocalSocket();
  }
  // Dropping the connected socket here closes it when the listener belongs to another user.
  if (!peerIsSameUser(socket.fd())) {
    *errorCode = EACCES;
    return LocalSocket();
  }
  *errorCode = 0;
  return socket;
}

bool LocalSocketIsAbsent(int errorCode) {
  return errorCode == ENOENT || errorCode == ECONNREFUSED;
}

bool LocalSocketServer::listen(const std::string& name, int* errorCode) {
  close();
  std::string path = LocalSocketPath(name);
  // Only a bare name lives in the user's folder, so only then is the folder created and checked.
  if (name.find('/') == std::string::npos && !ensurePrivateFolder(userSocketFolder(), errorCode)) {
    return false;
  }
  sockaddr_un address;
  if (!fillAddress(path, &address, errorCode)) return false;
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *errorCode = errno;
    return false;
  }
  auto bindTo = [&] { return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0; };
  bool bound = bindTo();
  // ECONNREFUSED means a socket file with no listener, so it is unlinked and bound once more. A
  // successful probe or any other error keeps EADDRINUSE, so a live server is never replaced.
  if (!bound && errno == EADDRINUSE) {
    // A socket file nobody listens on is left from an earlier run.
    int probeError = 0;
    LocalSocket probe = ConnectLocalSocket(path, &probeError);
    if (!probe.isOpen() && probeError == ECONNREFUSED && unlink(path.c_str()) == 0) {
      bound = bindTo();
    } else {
      errno = EADDRINUSE;
    }
  }
  // Mode 0600 limits connecting to this user even outside the private folder. After a successful
  // bind, any failure removes the new file again.
  if (!bound || chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
    *errorCode = errno;
    if (bound) unlink(path.c_str());
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  *errorCode = 0;
  return true;
}

LocalSocket LocalSocketServer::accept(int timeoutMs, int* errorCode) {
  if (fd_ < 0) {
    *errorCode = EBADF;
    return LocalSocket();
  }
  for (;;) {
    // The full timeout restarts after each client of another user, so the whole wait can exceed
    // timeoutMs.
    if (!waitReadable(fd_, timeoutMs)) {
      *errorCode = errno;
      return LocalSocket();
    }
    LocalSocket client(accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.isOpen()) {
      // ECONNABORTED means the client left before it was accepted, so the wait continues.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      *errorCode = errno;
      return LocalSocket();
    }
    // A client of another user goes out of scope here and is closed.
    if (peerIsSameUser(client.fd())) {
      *errorCode = 0;
      return client;
    }
  }
}

void LocalSocketServer::close() {
  // The file is unlinked only while a descriptor is open, that is, only after a successful listen
  // set path_.
  if (fd_ >= 0) {
    ::close(fd_);
    unlink(path_.c_str());
  }
  fd_ = -1;
  path_.clear();
}

}  // namespace zorv
