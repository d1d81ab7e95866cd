// Reading a user's file whole, with a bound: only regular files (a FIFO, a
// device, a folder or a socket is refused without blocking, also through a
// link), and never more than a given number of bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct FileReadStatus {
  enum Kind { Ok, NotFound, NotRegular, TooLarge, CannotRead } kind = Ok;
  uint64_t size = 0;  // for TooLarge: the size seen (a file that grew: more than the limit)
  int error = 0;      // errno for NotFound and CannotRead (0: the file ended early)
};

// Opens a regular file for reading as a stream (the rest of the file is read
// by the caller). Null, with errno set, when it cannot be opened; a path that
// names anything but a regular file gives EISDIR for a folder and EINVAL for
// the rest, without waiting on a FIFO.
FILE* OpenRegularFile(const char* path);

// Reads a regular file of at most maxBytes whole into bytes (cleared on failure).
// A file that is or grows larger than maxBytes is refused without reading the rest.
FileReadStatus ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes);

// Why a read failed, naming the file as `noun` ("music source file"):
// "<noun> not found: PATH", "<noun> is not a regular file: PATH",
// "<noun> is too large: PATH (N bytes; at most M)", "<noun> cannot be read: PATH: <reason>".
// Empty for Ok.
std::string DescribeFileRead(const FileReadStatus& status, const std::string& noun, const std::string& path,
                             uint64_t maxBytes);
