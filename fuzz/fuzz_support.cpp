/*
 * Gives each process one private scratch directory, made on first use under /dev/shm when writable
 * and otherwise /tmp, and deleted with its contents at exit.
 */
#include "fuzz_support.h"

#include <filesystem>

namespace {

struct Scratch {
  std::string path;
  Scratch() {
    std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/zorv_fuzz_XXXXXX");
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

std::string ScratchFolder() {
  static Scratch scratch;
  return scratch.path;
}
