// Plain TCP client sockets.
#pragma once

#include <string>

// Connects to host:port within timeoutMs; returns the socket (non-blocking) or -1.
int TcpConnect(const std::string& host, int port, int timeoutMs);
void TcpClose(int fd);
