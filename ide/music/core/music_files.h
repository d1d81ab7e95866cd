// Bounded reading of the music tools' input files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Sources larger than this are refused before they are read.
constexpr uint64_t kMaxMusicSourceBytes = 32ull << 20;

// Why ReadRegularFile failed.
struct FileReadStatus {
  enum Kind { Ok, NotFound, NotRegular, TooLarge, CannotRead } kind = Ok;
  uint64_t size = 0;  // for TooLarge
  int error = 0;      // errno for CannotRead (0: the file ended early)
};

// Reads a regular file of at most maxBytes whole. Never blocks on a FIFO or
// a device: anything but a regular file is refused before reading.
FileReadStatus ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes);

// Reads a regular file of at most kMaxMusicSourceBytes. On failure the error
// names it as `noun` ("music source file"): not found, not a regular file,
// too large, or cannot be read.
bool ReadMusicFile(const std::string& path, const std::string& noun, std::string& text, std::string& error);

// Writes the file through a staged write (its folder created when missing);
// the path never holds half a file. False with a text on failure.
bool WriteMusicFile(const std::string& path, const void* data, size_t size, std::string& error);
