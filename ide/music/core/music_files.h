// Bounded reading of the music tools' input files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bounded_file.h"

// Sources larger than this are refused before they are read.
constexpr uint64_t kMaxMusicSourceBytes = 32ull << 20;

// Reads a regular file of at most kMaxMusicSourceBytes. On failure the error
// names it as `noun` ("music source file"): not found, not a regular file,
// too large, or cannot be read.
bool ReadMusicFile(const std::string& path, const std::string& noun, std::string& text, std::string& error);

// Writes the file through a staged write (its folder created when missing);
// the path never holds half a file. A file the tools write on their own:
// never through a link (StagedFile::openNoLinks), a link as the file is
// replaced by the file and what it named stays as it was. False with a text
// on failure.
bool WriteMusicFile(const std::string& path, const void* data, size_t size, std::string& error);
