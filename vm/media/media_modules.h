// The media modules' openers, one per module, each in its own file
// (<module>_module.cpp), listed in media_library.cpp's table.
#pragma once

#include <cstdint>

#include "vm/native_modules.h"

ObjModule* OpenDisplayModule();
ObjModule* OpenDrawModule();
// The Draw module, opened unless the VM has it already (Display opens Draw first).
ObjModule* OpenDrawModuleOnce();
ObjModule* OpenBitmapModule();
ObjModule* OpenBytesModule();
ObjModule* OpenGridMapModule();
ObjModule* OpenSpriteModule();
ObjModule* OpenSceneModule();

// SDL's keyboard state (keyboard.cpp).
const uint8_t* KeyboardState(int* keyCount);

// The Sound module (sound_module.cpp).
ObjModule* OpenSoundModule();
