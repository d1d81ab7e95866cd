// Shared libraries of the project that a program loads the first time it needs
// them (the media modules, the HTTP client), so that start-up never pays for
// what they link (SDL, libcurl).
//
// A library is looked up beside the running executable, then in the build's
// library folder (ZORV_LIBRARY_DIR, set by the build). It is opened with
// RTLD_NOW, so an unresolved symbol shows at load time, never in the middle of
// a call, and with RTLD_LOCAL, so its own symbols stay its own.
#pragma once

#include <string>

// The library's handle, or null with *error (when given) set to the loader's
// reasons. Opening a library again gives the same handle; callers keep it.
void* OpenOnDemandLibrary(const char* fileName, std::string* error);

// The named entry point of an opened library, or null.
void* OnDemandSymbol(void* library, const char* name);
