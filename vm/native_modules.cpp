#include "native_modules.h"

#include <cstring>

const char* const kNativeModuleNames[kNativeModuleCount] = {
#define ZORV_MODULE_NAME(name, index) #name,
    ZORV_NATIVE_MODULES(ZORV_MODULE_NAME)
#undef ZORV_MODULE_NAME
};

NativeModuleEntry NativeModuleTable[kNativeModuleCount + 1] = {
#define ZORV_MODULE_ENTRY(name, index) {#name, nullptr},
    ZORV_NATIVE_MODULES(ZORV_MODULE_ENTRY)
#undef ZORV_MODULE_ENTRY
    {nullptr, nullptr},
};

int NativeModuleIndex(const char* name) {
  for (int i = 0; i < kNativeModuleCount; i++) {
    if (std::strcmp(kNativeModuleNames[i], name) == 0) return i;
  }
  return -1;
}
