// The keyboard behind the Input module: SDL's own state, current while
// Display.update drains the window's events.
#include <SDL.h>

#include "vm/media/media_modules.h"

const uint8_t* KeyboardState(int* keyCount) { return SDL_GetKeyboardState(keyCount); }
