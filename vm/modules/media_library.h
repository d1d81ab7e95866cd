// The media library (libzorv_media.so, built from vm/media/) and what the VM
// asks of it.
//
// ZorvVM links none of SDL. The first USEMODULE of a media module (Display,
// Draw, Bytes, Bitmap, Sprite, Scene, GridMap, Sound) or the first keyboard
// read of Input loads the library (platform/on_demand_library.h: beside the
// executable, then in the build's library folder) and calls its one exported
// entry point, which returns the table below. A program that uses none of them
// starts without SDL.
//
// Symbols: the library is compiled against the runtime's headers and links
// none of the runtime. Every runtime function and object it uses (the VM
// state `vm`, ReallocAlloc, the string table, BeginModule, ThrowRuntimeError,
// ...) is the executable's own: executables that load the library export their
// symbols (CMake ENABLE_EXPORTS, i.e. -rdynamic), and the loader binds them
// when the library is opened (RTLD_NOW). So there is one VM state, one
// allocator and one string table. The library itself is built with hidden
// visibility: only its entry point is exported, and nothing of it can stand in
// for a symbol of the executable. The interface version and the size of the
// VM state keep a library built from other sources from being used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/native_modules.h"

// Raise it whenever this table or the VM state's meaning changes.
constexpr uint32_t kMediaInterfaceVersion = 2;

struct MediaLibrary {
  // Openers of the media modules by module index; null elsewhere, and for a
  // module not built yet (USEMODULE then raises ERR_MODULE_NOT_FOUND).
  ModuleOpenFn openers[kNativeModuleCount];
  // SDL's keyboard state, for Input: one byte per scancode, `*keyCount` of them.
  const uint8_t* (*keyboardState)(int* keyCount);
};

// The entry point: the table, or null when the caller was built from another
// interface version or with another VM state.
typedef const MediaLibrary* (*MediaLibraryEntryFn)(uint32_t interfaceVersion, size_t vmStateSize);
constexpr const char* kMediaLibraryFile = "libzorv_media.so";
constexpr const char* kMediaLibraryEntry = "ZorvMediaLibrary";

// VM side (vm/modules/media_modules.cpp). The library, loaded on the first call;
// null when it cannot be loaded (the reason is printed once on stderr).
const MediaLibrary* LoadMediaLibrary();
// Opener of media module `index`: loads the library and opens the module
// through it; null when either is missing.
ObjModule* OpenMediaModule(int index);
template <int kIndex>
ObjModule* OpenMediaModuleAt() {
  return OpenMediaModule(kIndex);
}
// SDL's keyboard state through the library; null (and *keyCount 0) without it.
const uint8_t* MediaKeyboardState(int* keyCount);
