// The media modules' openers, one per module, each in its own file
// (<module>_module.cpp), listed in media_library.cpp's table.
#pragma once

#include <cstdint>

#include "vm/native_modules.h"

// SDL's keyboard state (keyboard.cpp).
const uint8_t* KeyboardState(int* keyCount);

// The Sound module (sound_module.cpp).
ObjModule* OpenSoundModule();
