// Loading the media library on first use (see media_library.h).
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/on_demand_library.h"
#include "vm/modules/media_library.h"
#include "vm/vm.h"

const MediaLibrary* LoadMediaLibrary() {
  static const MediaLibrary* library = nullptr;
  static std::once_flag once;
  // call_once runs the load and the failure message once, even across threads. A failed load
  // leaves library null for good, so later calls neither retry nor print again.
  std::call_once(once, [] {
    std::string reason;
    void* handle = OpenOnDemandLibrary(kMediaLibraryFile, &reason);
    auto entry = reinterpret_cast<MediaLibraryEntryFn>(OnDemandSymbol(handle, kMediaLibraryEntry));
    if (entry != nullptr) library = entry(kMediaInterfaceVersion, sizeof(VMState));
    if (library != nullptr) return;
    // When the file opened but has no entry point, or the entry refused this interface version or
    // VM state size, this reason replaces the loader's.
    if (handle != nullptr) reason = std::string(kMediaLibraryFile) + ": built from other sources";
    std::fflush(stdout);
    std::fprintf(stderr, "VM: media modules unavailable: %s\n", reason.c_str());
  });
  return library;
}

ObjModule* OpenMediaModule(int index) {
  const MediaLibrary* library = LoadMediaLibrary();
  // An out-of-range index and a module without an opener in the library both give null.
  if (library == nullptr || index < 0 || index >= kNativeModuleCount || library->openers[index] == nullptr) {
    return nullptr;
  }
  return library->openers[index]();
}

const uint8_t* MediaKeyboardState(int* keyCount) {
  const MediaLibrary* library = LoadMediaLibrary();
  if (library == nullptr || library->keyboardState == nullptr) {
    *keyCount = 0;
    return nullptr;
  }
  return library->keyboardState(keyCount);
}
