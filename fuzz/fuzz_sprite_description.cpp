// Sprite descriptions (the .json beside an exported sprite) on arbitrary
// text: the reader accepts JSON objects only and the frame names it leads to
// stay short, whatever the numbers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "vm/media/engine/sprite_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  SpriteDescription description;
  description.frameWidth = 99;
  const bool read = ParseSpriteDescription(text, size, &description);
  if (!read && (description.frameWidth != 0 || description.totalFrames != 0 || description.hasBackgroundColour)) {
    std::abort();
  }
  // The path the script gave, cut where the file's own text says.
  const std::string path(text, strnlen(text, size));
  const std::string base = SpriteBasePath(path.c_str());
  if (base.size() > 255) std::abort();
  const int64_t indexes[] = {0, description.totalFrames - 1, description.totalFrames, INT64_MIN, INT64_MAX};
  for (int64_t index : indexes) {
    const std::string frame = SpriteFramePath(base, index, description.suffix);
    if (frame.size() > base.size() + 32 || frame.compare(0, base.size(), base) != 0) std::abort();
  }
  return 0;
}
