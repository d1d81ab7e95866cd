/*
 * Finds a shared library by file name beside the executable, then in ZORV_LIBRARY_DIR, opening the
 * first existing candidate and collecting the loader's message for each one that fails.
 */
#include "platform/on_demand_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#ifndef ZORV_LIBRARY_DIR
#define ZORV_LIBRARY_DIR ""
#endif

namespace {

// The running executable's folder with a trailing '/', or "" when unknown.
std::string ExecutableFolder() {
  char path[PATH_MAX];
  // readlink writes no terminating NUL, so the returned length bounds the string.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string folder(path, (size_t)length);
  size_t slash = folder.find_last_of('/');
  return slash == std::string::npos ? "" : folder.substr(0, slash + 1);
}

}  // namespace

void* OpenOnDemandLibrary(const char* fileName, std::string* error) {
  std::string reasons;
  for (const std::string& folder : {ExecutableFolder(), std::string(ZORV_LIBRARY_DIR) + "/"}) {
    // Skips an unknown executable folder and an empty ZORV_LIBRARY_DIR, which leaves only "/".
    if (folder.size() <= 1) continue;
    std::string path = folder + fileName;
    if (access(path.c_str(), F_OK) != 0) continue;
    // dlopen counts its openings: a second call returns the same handle.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) return library;
    const char* reason = dlerror();
    if (!reasons.empty()) reasons += "; ";
    reasons += reason != nullptr ? reason : path + ": cannot be loaded";
  }
  // "not found" only when no candidate file existed at all.
  if (error != nullptr) *error = reasons.empty() ? std::string(fileName) + ": not found" : reasons;
  return nullptr;
}

void* OnDemandSymbol(void* library, const char* name) { return library == nullptr ? nullptr : dlsym(library, name); }
