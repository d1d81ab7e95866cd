// While alive, this process and the processes it starts treat every file
// system as one with neither hard links nor renameat2's flags, as VirtualBox
// shared folders and many FUSE mounts (kNoHardLinksVariable).
#pragma once

#include <cstdlib>

#include "platform/files.h"

class WithoutHardLinks {
 public:
  WithoutHardLinks() { ::setenv(kNoHardLinksVariable, "1", 1); }
  ~WithoutHardLinks() { ::unsetenv(kNoHardLinksVariable); }
  WithoutHardLinks(const WithoutHardLinks&) = delete;
  WithoutHardLinks& operator=(const WithoutHardLinks&) = delete;
};
