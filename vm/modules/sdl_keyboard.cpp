// SDL's keyboard state, loaded on first use. The VM links none of SDL's
// libraries, so a program that never reads the keyboard starts without
// loading them. This definition stands for SDL's own and forwards to it;
// without the library no key is down.
#include <SDL.h>
#include <dlfcn.h>

#include <mutex>

extern "C" const Uint8* SDL_GetKeyboardState(int* numkeys) {
  using Function = const Uint8* (*)(int*);
  static Function function = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) function = reinterpret_cast<Function>(dlsym(library, "SDL_GetKeyboardState"));
  });
  if (function != nullptr) return function(numkeys);
  if (numkeys != nullptr) *numkeys = 0;
  return nullptr;
}
