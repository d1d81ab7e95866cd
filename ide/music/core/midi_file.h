// Standard MIDI files (format 0 and 1, ticks per quarter note) read into a
// TMidiAnalysis: finished notes, the tempo, volume, bend, bend-range and
// program events the converter uses, per-channel statistics and counters of
// what was skipped. Times are absolute ticks of their track (int64). Every note
// start and every stored channel event gets the next number of one counter per
// file (track by track, in file order); it breaks ties between events at the
// same tick.
//
// The file is held in memory whole and read in one pass. Bounded: a regular
// file of at most kMaxMidiFileBytes, at most kMaxMidiEvents notes and stored
// events; every chunk, header, meta and sysex end is computed in 64 bits, so no
// length can wrap past a boundary check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t kMaxMidiFileBytes = 16ull << 20;
constexpr int64_t kMaxMidiEvents = 2000000;
constexpr int kMidiChannels = 16;
constexpr int kMidiDrumChannel = 9;  // channel 10 of the MIDI standard

struct TMidiNote {
  int32_t track = 0;
  int32_t channel = 0;
  int32_t key = 0;
  int32_t velocity = 0;
  int64_t startTick = 0;
  int64_t endTick = 0;  // always after startTick
  int32_t order = 0;
  // Set by the converter.
  int32_t startRow = 0;
  int32_t endRow = 0;
  int32_t program = 0;
};

struct TMidiTempo {
  int64_t tick = 0;
  int32_t microsPerQuarter = 0;
};

struct TMidiVolumeEvent {
  int64_t tick = 0;
  int32_t channel = 0;
  int32_t controller = 0;  // 7 channel volume, 11 expression
  int32_t value = 0;
  int32_t order = 0;
};

struct TMidiPitchBendEvent {
  int64_t tick = 0;
  int32_t channel = 0;
  int32_t value = 0;  // -8192..8191, 0 = centre
  int32_t order = 0;
};

struct TMidiPitchBendRangeEvent {
  int64_t tick = 0;
  int32_t channel = 0;
  int32_t semitones = 0;
  int32_t cents = 0;
  int32_t order = 0;
};

struct TMidiProgramEvent {
  int64_t tick = 0;
  int32_t channel = 0;
  int32_t program = 0;
  int32_t order = 0;
};

struct TMidiChannelInfo {
  int32_t channel = 0;
  int32_t noteCount = 0;
  int32_t lowestKey = 128;  // 128 and -1 while the channel has no note
  int32_t highestKey = -1;
  int32_t program = -1;    // last program change in file order, -1 when none
  int32_t trackMask = 0;   // bit t: track t (t < 32) has a note on the channel
  bool drum = false;       // channel index 9
};

struct TMidiAnalysis {
  int32_t format = 0;
  int32_t declaredTracks = 0;
  int32_t division = 0;     // ticks per quarter note
  int32_t initialTempo = 0; // first tempo met in file order; 0 when none
  int32_t tempoEvents = 0;
  int32_t sustainEvents = 0;
  int32_t metadataEvents = 0;  // meta events other than tempo and end of track
  int32_t bankSelects = 0;
  int32_t unsupportedControllers = 0;
  int32_t unsupportedChannelEvents = 0;  // key and channel pressure
  int32_t sysexEvents = 0;
  int32_t unsupportedEvents = 0;  // the three above together
  std::array<TMidiChannelInfo, kMidiChannels> channels{};
  std::vector<TMidiNote> notes;  // in the order they ended
  std::vector<TMidiTempo> tempos;  // the arrays in file order
  std::vector<TMidiVolumeEvent> volumeEvents;
  std::vector<TMidiPitchBendEvent> pitchBends;
  std::vector<TMidiPitchBendRangeEvent> pitchBendRanges;
  std::vector<TMidiProgramEvent> programs;
  std::array<int32_t, kMidiChannels> modulationPeak{};  // highest controller 1 value
  int64_t lastTick = 0;  // latest event time or note end of any track
};

// An analysis with every counter 0, empty arrays and the channels as described.
TMidiAnalysis EmptyMidiAnalysis();

// Reads the file whole (a regular file of at most kMaxMidiFileBytes) and
// parses it. On failure: false, the error text, and the analysis holds what
// was read. With applySustain the sustain pedal lengthens notes.
bool ReadMidiFile(const std::string& fileName, bool applySustain, TMidiAnalysis& analysis, std::string& error);
// The same over bytes in memory.
bool ReadMidiData(const uint8_t* data, size_t size, bool applySustain, TMidiAnalysis& analysis, std::string& error);

// What the import dialog shows of a file before importing it.
struct TMidiFileOverview {
  std::array<TMidiChannelInfo, kMidiChannels> channels{};
  int32_t format = 0;
  int32_t declaredTracks = 0;
  int32_t division = 0;
  int32_t noteCount = 0;
  int32_t tempoEvents = 0;
  int32_t sustainEvents = 0;
};

// ReadMidiFile with sustain applied, reduced to the overview.
bool AnalyseMidiFile(const std::string& fileName, TMidiFileOverview& overview, std::string& error);
