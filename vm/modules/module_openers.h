// The native modules ZorvVM can open: one opener per module, in module order.
// The VM entry hands kModuleOpeners.data() to InitVM; USEMODULE calls an entry the
// first time a program uses its module.
#pragma once

#include <array>

#include "vm/native_modules.h"

extern const std::array<ModuleOpenFn, kNativeModuleCount> kModuleOpeners;

// The modules built into the VM (vm/modules/); the media modules open through
// the media library (media_library.h).
ObjModule* OpenMathModule();
ObjModule* OpenFileModule();
ObjModule* OpenJsonModule();
ObjModule* OpenGpioModule();
ObjModule* OpenGcModule();
ObjModule* OpenHttpModule();
ObjModule* OpenMqttModule();
ObjModule* OpenInputModule();
ObjModule* OpenTimerModule();
ObjModule* OpenI2cModule();
ObjModule* OpenPowerModule();
ObjModule* OpenLedModule();
