// The channel events of a TMidiAnalysis indexed per channel in (tick, order)
// order, for the converter's lookups: "the latest event of the channel before
// (tick, order)" by binary search, and "a bend of the channel within a note"
// by binary search and a min/max tree. Every answer equals the linear scan
// over the analysis's arrays that the import rules describe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "ide/music/core/midi_file.h"

// (tick, order) strictly before (tick, order).
inline bool MidiEventBefore(int64_t tick, int32_t order, int64_t otherTick, int32_t otherOrder) {
  return tick < otherTick || (tick == otherTick && order < otherOrder);
}

class TMidiChannelIndex {
 public:
  explicit TMidiChannelIndex(const TMidiAnalysis& analysis);

  // The latest program change of the channel before (tick, order); -1 when none.
  int32_t ProgramBefore(int channel, int64_t tick, int32_t order) const;
  // (V x E + 63) div 127 of the latest controller 7 and 11 values before
  // (tick, order), each 127 when none.
  int32_t LevelBefore(int channel, int64_t tick, int32_t order) const;
  // The bend in effect before (tick, order): the latest by tick and order; 0 when none.
  int32_t BendBefore(int channel, int64_t tick, int32_t order) const;
  // The bend that a scan of the bends in file order would meet last among
  // those before (tick, order) (the one with the highest order); 0 when none.
  int32_t FileOrderBendBefore(int channel, int64_t tick, int32_t order) const;
  // Semitones + cents / 100 of the latest range event before (tick, order); 2 when none.
  double RangeBefore(int channel, int64_t tick, int32_t order) const;
  // Whether a bend of the channel at startTick <= tick < endTick has a value
  // at or below `low` or at or above `high`.
  bool BendOutside(int channel, int64_t startTick, int64_t endTick, int32_t low, int32_t high) const;

  // The channel's bends in (tick, order) order, and the index range of those
  // at startTick <= tick < endTick.
  const std::vector<TMidiPitchBendEvent>& Bends(int channel) const { return bends_[channel]; }
  std::pair<size_t, size_t> BendsWithin(int channel, int64_t startTick, int64_t endTick) const;

 private:
  template <typename Event>
  static size_t CountBefore(const std::vector<Event>& events, int64_t tick, int32_t order);

  std::array<std::vector<TMidiProgramEvent>, kMidiChannels> programs_;
  std::array<std::vector<TMidiVolumeEvent>, kMidiChannels> volumes_;       // controller 7
  std::array<std::vector<TMidiVolumeEvent>, kMidiChannels> expressions_;   // controller 11
  std::array<std::vector<TMidiPitchBendEvent>, kMidiChannels> bends_;
  std::array<std::vector<size_t>, kMidiChannels> latestByOrder_;  // prefix: index of the highest order
  std::array<std::vector<int32_t>, kMidiChannels> bendMin_;       // min and max trees over the values
  std::array<std::vector<int32_t>, kMidiChannels> bendMax_;
  std::array<std::vector<TMidiPitchBendRangeEvent>, kMidiChannels> ranges_;
};
