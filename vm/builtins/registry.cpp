// Placeholder registrations until the built-ins land.
#include "vm/builtins/builtins.h"

// Each body is empty, so calling any of these defines no natives and leaves the VM's method tables
// as they were.
void RegisterGlobals() {}
void RegisterIntegerMethods() {}
void RegisterFloatMethods() {}
void RegisterStringMethods() {}
void RegisterListMethods() {}
void RegisterNilMethods() {}
void RegisterMapMethods() {}
void RegisterInstanceMethods() {}
void RegisterStructMethods() {}
void RegisterFileMethods() {}
void RegisterBitmapMethods() {}
void RegisterArrayMethods() {}
