// The keyboard behind the Input module: SDL's own state, current while
// Display.update drains the window's events, with the keys a playback holds.
#include <SDL.h>

#include <iterator>

#include "vm/media/engine/playback.h"
#include "vm/media/media_modules.h"
#include "vm/modules/input_keys.h"

namespace {

// Input numbers its keys as USB HID usages; so does SDL's keyboard state.
constexpr SDL_Scancode kSdlNamedKeys[] = {
    SDL_SCANCODE_0,    SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_TAB,   SDL_SCANCODE_SPACE,
    SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT,  SDL_SCANCODE_DOWN,   SDL_SCANCODE_UP,    SDL_SCANCODE_LCTRL,
    SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LALT,
};
constexpr bool InputKeysAreScancodes() {
  if (std::size(kSdlNamedKeys) != std::size(kNamedInputKeys)) return false;
  for (size_t i = 0; i < std::size(kSdlNamedKeys); i++) {
    if (kNamedInputKeys[i].usage != (uint32_t)kSdlNamedKeys[i]) return false;
  }
  return kUsageLetterA == SDL_SCANCODE_A && SDL_SCANCODE_Z == SDL_SCANCODE_A + 25 && kUsageDigit1 == SDL_SCANCODE_1 &&
         SDL_SCANCODE_9 == SDL_SCANCODE_1 + 8;
}
static_assert(InputKeysAreScancodes(), "Input's key numbers index SDL's keyboard state");

}  // namespace

const uint8_t* KeyboardState(int* keyCount) { return PlaybackKeyboardState(keyCount); }
