/*
 * Resolves host and port and connects to the first address that answers within the timeout,
 * returning a non-blocking socket with TCP_NODELAY set, or -1.
 */
#include "platform/net/tcp.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int TcpConnect(const std::string& host, int port, int timeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses) != 0) return -1;
  int result = -1;
  // The loop stops at the first socket kept in result; each failed attempt closes its own.
  for (addrinfo* address = addresses; address != nullptr && result < 0; address = address->ai_next) {
    int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) continue;
    int rc = connect(fd, address->ai_addr, address->ai_addrlen);
    // A non-blocking connect returns EINPROGRESS; writability within timeoutMs plus a zero
    // SO_ERROR counts as connected, and each address gets its own timeout.
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd waiter{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      if (poll(&waiter, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
        rc = 0;
      }
    }
    if (rc == 0) {
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      result = fd;
    } else {
      close(fd);
    }
  }
  freeaddrinfo(addresses);
  return result;
}

void TcpClose(int fd) {
  if (fd >= 0) close(fd);
}
