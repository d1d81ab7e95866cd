// The fuzzer's input as the one file the media engine opens (in memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vm/media/engine/media_files.h"

inline const uint8_t* g_mediaInput = nullptr;
inline size_t g_mediaInputSize = 0;

inline FILE* OpenMediaInput(const char*) {
  static char empty[1];
  void* bytes = g_mediaInputSize > 0 ? const_cast<uint8_t*>(g_mediaInput) : (void*)empty;
  return fmemopen(bytes, g_mediaInputSize, "rb");
}

// Every media file opened from now on reads `data`.
inline void UseMediaInput(const uint8_t* data, size_t size) {
  g_mediaInput = data;
  g_mediaInputSize = size;
  SetMediaFileOpener(OpenMediaInput);
}
