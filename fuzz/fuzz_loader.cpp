// The program file loader and verifier on arbitrary bytes: every input is
// either refused with an error code or loads into functions that passed the
// verifier.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "vm/error_codes.h"
#include "vm/loader.h"
#include "vm/vm.h"

namespace {

int g_file = -1;
std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  // The loader reads through a path: an in-memory file, rewritten for each input.
  g_file = memfd_create("zorv_fuzz_program", MFD_CLOEXEC);
  if (g_file < 0) std::abort();
  g_path = "/proc/self/fd/" + std::to_string(g_file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ftruncate(g_file, 0) != 0 || pwrite(g_file, data, size, 0) != (ssize_t)size) std::abort();
  InitVM();
  const Value result = LoadProgram(g_path.c_str());
  if (IsErrorCode(result)) {
    const int code = (int)AsErrorCode(result);
    if (code != ERR_INVALID_FORMAT && code != ERR_FILE_NOT_FOUND) std::abort();
  } else if (!IsObjKind(OBJ_FUNCTION, result)) {
    std::abort();
  }
  FreeVM();
  return 0;
}
