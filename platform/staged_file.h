// An output file built under a temporary name in its folder and renamed over
// the final path only when complete, so the final path never holds a
// half-written file.
//
// Only a regular file is ever replaced: a path naming a folder, a device, a
// FIFO or a socket is refused (open() and commit() fail, nothing is touched).
// A link to a regular file is written through: its target gets the content
// and the link stays.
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
  // it is not 0) beside the file the path names. False on failure, with
  // error() set.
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
  // errno of the last failure; kNotRegularFile when the path names something
  // that is not a regular file.
  int error() const { return error_; }
  // The last failure as text ("not a regular file", or the errno's text).
  std::string errorText() const;

  static constexpr int kNotRegularFile = -1;

 private:
  // False, with error_ set, when the target exists and is not a regular file.
  bool checkTarget();

  std::string path_;
  std::string target_;  // the file the content goes to: path_, or the file a link names
  std::string temporaryPath_;
  int fd_ = -1;
  int error_ = 0;
};
