// A real FUSE file system without hard links for the compiler program tests.
#pragma once

#include <sys/types.h>

#include <string>

#include "test_support.h"

// tests/tools/no_links_fs.py mounted over a private folder: a loopback onto
// a real folder whose link() fails with EPERM and which has no rename2, as
// VirtualBox shared folders and many FUSE file systems. Unmounted and its
// daemon stopped when the object goes, after a failure too. When nothing can
// be mounted here, skipReason() says why.
class NoLinksMount {
 public:
  NoLinksMount();
  ~NoLinksMount() { stop(); }
  NoLinksMount(const NoLinksMount&) = delete;
  NoLinksMount& operator=(const NoLinksMount&) = delete;

  const std::string& skipReason() const { return skipReason_; }
  // A failure of the mount itself (not a reason to skip), or "".
  const std::string& failure() const { return failure_; }
  const std::string& path() const { return point_; }

 private:
  static constexpr int kNoFusepy = 77;
  static constexpr int kCannotMount = 76;

  void start();
  // The mount point is listed in this process's mount table.
  bool mounted() const;
  void stop();

  TempFolder folder_;
  TempFolder log_;
  std::string backing_;
  std::string point_;
  std::string skipReason_;
  std::string failure_;
  pid_t daemon_ = -1;
};
