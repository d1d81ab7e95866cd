// The built-in General MIDI sound set shared by the MIDI importer and the
// instrument dialog: a tone timbre for each of the 128 General MIDI Level 1
// programs, an eleven-instrument noise drum kit, the map from percussion keys
// to the kit, and the volume curves of imported notes. Constant tables; the
// instrument objects are song-document JSON in the documented key order.
#pragma once

#include <cstdint>
#include <string_view>

#include "ide/music/core/music_text.h"

constexpr int kGmProgramCount = 128;
constexpr int kGmTimbreCount = 104;
constexpr int kGmDrumCount = 11;
constexpr int kGmFirstDrumId = 128;  // drum kit entry i is instrument id 128 + i

struct TTimbre {
  std::string_view wave;  // "square", "triangle", "saw", "pulse" or "sine"
  int32_t duty = 50;      // percent
  int32_t volume = 0;     // 0..255
  int32_t attackMs = 0;
  int32_t decayMs = 0;
  int32_t sustain = 0;  // 0..255
  int32_t releaseMs = 0;
};

struct TTimbreVibrato {
  int32_t depth = 0;  // 0: none
  int32_t rate = 0;
  int32_t delay = 0;
};

struct TGmProgram {
  std::string_view name;
  int32_t timbre = 0;
};

struct TGmDrumSpec {
  int32_t id = 0;
  std::string_view name;
  std::string_view noiseMode;  // "white", "periodic", "short" or "dark"
  int32_t volume = 0;
  int32_t decayTicks = 0;
  int32_t slideTargetPeriod = 0;
  int32_t slideTicks = 0;
};

// A percussion hit as the noise voice plays it.
struct TGmDrumHit {
  int32_t period = 0;
  int32_t drumId = 0;
  int32_t volume = 0;  // 0..255
  int32_t priority = 0;
};

// Table rows, for the dialog and the tests (index clamped into range).
const TGmProgram& GmProgram(int program);
const TTimbre& GmTimbre(int timbre);
const TTimbreVibrato& GmTimbreVibrato(int timbre);
const TGmDrumSpec& GmDrum(int index);

std::string_view GmProgramName(int program);
// BuildToneInstrumentJson with modulation peak 0.
MusicJson TonePresetJson(int program, int instrumentId);
int DrumPresetCount();
std::string_view DrumPresetName(int index);
// The drum as the instrument dialog offers it: the decay in milliseconds
// ("decayMs", 72 per tick) instead of ticks.
MusicJson DrumPresetJson(int index, int instrumentId);
// The program's timbre as a tone instrument. A modulation peak of 16 or more
// gives vibrato scaled from it; below, the timbre's own vibrato, if any.
// `vibrato` tells whether the object got vibrato.
MusicJson BuildToneInstrumentJson(int program, int instrumentId, int modulationPeak, bool& vibrato);
MusicJson BuildDrumInstrumentJson(const TGmDrumSpec& drum);
// Period, kit entry, volume and priority of a percussion key at a velocity.
TGmDrumHit MapDrumNote(int key, int velocity);
// Cell volume 0..255 of a note: velocity, channel level (0..127) and the
// volume of the program's timbre.
int32_t NoteVolume(int velocity, int level, int program);
