// The sine and note tables, built once when the library loads.
#include <cmath>

#include "vm/sound/sound_engine.h"

namespace {

struct Tables {
  int16_t sine[512];
  uint32_t notes[128];
  Tables() {
    for (int i = 0; i < 512; i++) sine[i] = (int16_t)std::lround(32767.0 * std::sin(2.0 * M_PI * i / 512.0));
    for (int n = 0; n < 128; n++) notes[n] = (uint32_t)std::lround(440000.0 * std::exp2((n - 69) / 12.0));
  }
};

const Tables g_tables;

}  // namespace

const int16_t* const kSineTable = g_tables.sine;
const uint32_t* const kNoteMilliHertz = g_tables.notes;
