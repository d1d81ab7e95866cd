/*
 * Reads music sources through the bounded regular-file reader and writes compiled output through a
 * staged file, with each failure returned as text naming the file.
 */
#include "ide/music/core/music_files.h"

#include "platform/staged_file.h"

bool ReadMusicFile(const std::string& path, const std::string& noun, std::string& text, std::string& error) {
  const FileReadStatus status = ReadRegularFile(path, kMaxMusicSourceBytes, text);
  if (status.kind == FileReadStatus::Ok) return true;
  error = DescribeFileRead(status, noun, path, kMaxMusicSourceBytes);
  return false;
}

bool WriteMusicFile(const std::string& path, const void* data, size_t size, std::string& error) {
  // Its folder is made when missing; a link as the file is replaced.
  StagedFile file(path);
  // The calls short-circuit, so commit runs only after a successful open and a full write;
  // errorText describes whichever step failed.
  if (!file.openNoLinks(0) || !file.write(data, size) || !file.commit()) {
    error = "cannot write " + path + ": " + file.errorText();
    return false;
  }
  return true;
}
