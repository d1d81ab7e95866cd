// The key names Input.map takes and their numbers: USB HID keyboard usages
// (usage page 7), the numbering of the keyboard state the media library hands
// out (vm/media/keyboard.cpp checks them against SDL's scancodes).
#pragma once

#include <cstdint>

struct InputKey {
  const char* name;
  uint32_t usage;
};

// "A".."Z" and "1".."9" are consecutive usages from these.
constexpr uint32_t kUsageLetterA = 4;
constexpr uint32_t kUsageDigit1 = 30;

constexpr InputKey kNamedInputKeys[] = {
    {"0", 39},      {"ENTER", 40}, {"ESC", 41},  {"TAB", 43},   {"SPACE", 44},  {"RIGHT", 79},
    {"LEFT", 80},   {"DOWN", 81},  {"UP", 82},   {"CTRL", 224}, {"SHIFT", 225}, {"ALT", 226},
};
