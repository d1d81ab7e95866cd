// The media library's entry point and its table of modules.
#include "vm/modules/media_library.h"

#include "vm/media/media_modules.h"
#include "vm/vm.h"

namespace {

// One table entry: the slot in the library's opener array and the function that opens that module.
struct MediaModule {
  int index;
  ModuleOpenFn open;  // null: not built yet (USEMODULE raises ERR_MODULE_NOT_FOUND)
};

// One line per media module.
constexpr MediaModule kMediaModules[] = {
    {NativeModuleIndexOf_Display, OpenDisplayModule},
    {NativeModuleIndexOf_Draw, OpenDrawModuleOnce},
    {NativeModuleIndexOf_Bytes, OpenBytesModule},
    {NativeModuleIndexOf_Bitmap, OpenBitmapModule},
    {NativeModuleIndexOf_Sprite, OpenSpriteModule},
    {NativeModuleIndexOf_Scene, OpenSceneModule},
    {NativeModuleIndexOf_GridMap, OpenGridMapModule},
    {NativeModuleIndexOf_Sound, OpenSoundModule},
};

// Runs at compile time: each table entry writes its opener into openers at its index, and slots no
// entry names stay null from the zero initialisation.
constexpr MediaLibrary MakeLibrary() {
  MediaLibrary library = {};
  for (const MediaModule& module : kMediaModules) library.openers[module.index] = module.open;
  library.keyboardState = KeyboardState;
  return library;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const MediaLibrary* ZorvMediaLibrary(uint32_t interfaceVersion,
                                                                                       size_t vmStateSize) {
  // A function-local static, so the returned pointer stays valid after the call returns.
  static constexpr MediaLibrary library = MakeLibrary();
  // Hands out the table only when the caller's interface version and VMState size match this
  // build's; otherwise the caller gets null.
  if (interfaceVersion != kMediaInterfaceVersion || vmStateSize != sizeof(VMState)) return nullptr;
  return &library;
}
