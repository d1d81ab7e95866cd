#include "ide/music/core/music_files.h"

#include <filesystem>

#include "platform/staged_file.h"

bool ReadMusicFile(const std::string& path, const std::string& noun, std::string& text, std::string& error) {
  const FileReadStatus status = ReadRegularFile(path, kMaxMusicSourceBytes, text);
  if (status.kind == FileReadStatus::Ok) return true;
  error = DescribeFileRead(status, noun, path, kMaxMusicSourceBytes);
  return false;
}

bool WriteMusicFile(const std::string& path, const void* data, size_t size, std::string& error) {
  std::error_code code;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, code);
  if (code) {
    error = "cannot create folder " + folder.string() + ": " + code.message();
    return false;
  }
  StagedFile file(path);
  if (!file.open() || !file.write(data, size) || !file.commit()) {
    error = "cannot write " + path + ": " + file.errorText();
    return false;
  }
  return true;
}
