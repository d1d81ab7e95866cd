// A folder of a test process's own under the system's temp folder: made when the
// object is, emptied of anything an earlier process of the same number left, and
// removed with its contents when the process that made it ends (a forked child
// leaves it alone).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class TestTempFolder {
 public:
  explicit TestTempFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))), owner_(getpid()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
  }
  ~TestTempFolder() {
    if (getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestTempFolder(const TestTempFolder&) = delete;
  TestTempFolder& operator=(const TestTempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  pid_t owner_;
};
