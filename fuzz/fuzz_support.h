// Shared set-up of the fuzz targets.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// The targets print what the VM and the compiler print; that output is noise
// while fuzzing. ZORV_FUZZ_VERBOSE=1 keeps it (to read a reproduced finding).
inline void SilenceStandardOutput() {
  const char* verbose = std::getenv("ZORV_FUZZ_VERBOSE");
  if (verbose && *verbose && *verbose != '0') return;
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
}

// A private scratch folder for targets whose API reads or writes files, in
// memory when /dev/shm is there. Removed at exit.
std::string ScratchFolder();
