#include "peer_process.h"

#include <netinet/in.h>
#include <sys/socket.h>

int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, (sockaddr*)&address, sizeof address);
  getsockname(fd, (sockaddr*)&address, &length);
  int port = ntohs(address.sin_port);
  close(fd);
  return port;
}
