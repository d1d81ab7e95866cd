// Paths of the MIDI fixtures: the hand-made byte files committed in fixtures/,
// and the zorv-music tool of the build.
#pragma once

#include <cstdlib>
#include <string>

#include "ide/music/core/midi_file.h"

inline std::string MidiFixture(const std::string& name) {
  return std::string(std::getenv("ZORV_SOURCE_DIR")) + "/tests/music/midi/fixtures/" + name;
}

inline std::string ZorvMusicTool() { return std::string(std::getenv("ZORV_BIN_DIR")) + "/zorv-music"; }

// The fixture read with sustain applied (or not); the error in `error`.
inline bool ReadFixture(const std::string& name, TMidiAnalysis& analysis, std::string& error, bool sustain = true) {
  return ReadMidiFile(MidiFixture(name), sustain, analysis, error);
}
