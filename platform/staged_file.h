// An output file built under a temporary name in its folder and renamed over
// the final path only when complete, so the final path never holds a
// half-written file.
#pragma once

#include <cstddef>
#include <string>

class StagedFile {
 public:
  explicit StagedFile(std::string path) : path_(std::move(path)) {}
  ~StagedFile();  // removes the temporary file unless commit() succeeded
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary file (mode 0666 less the umask, or exactly mode when
  // it is not 0). False on failure, with error() set.
  bool open(unsigned mode = 0);
  bool isOpen() const { return fd_ >= 0; }
  // Appends everything; false (error() set) on failure.
  bool write(const void* data, size_t size);
  // Closes the temporary file and renames it over the final path; with
  // `durable`, the content reaches the disk before the rename.
  bool commit(bool durable = false);
  // Closes and removes the temporary file.
  void discard();

  const std::string& path() const { return path_; }
  const std::string& temporaryPath() const { return temporaryPath_; }
  int error() const { return error_; }  // errno of the last failure

 private:
  std::string path_;
  std::string temporaryPath_;
  int fd_ = -1;
  int error_ = 0;
};
