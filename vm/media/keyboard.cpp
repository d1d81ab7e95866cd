// The keyboard behind the Input module: SDL's own state, current while
// Display.update drains the window's events, with the keys a playback holds.
#include <SDL.h>

#include "vm/media/engine/playback.h"
#include "vm/media/media_modules.h"

const uint8_t* KeyboardState(int* keyCount) { return PlaybackKeyboardState(keyCount); }
