/*
 * Splits the analysis's program, volume, expression, bend and bend-range events into per-channel
 * vectors and sorts each by (tick, order). Each "latest before (tick, order)" query is a binary
 * search that counts the events strictly before that point. File-order bend lookups use a prefix
 * array that holds, for each sorted position, the index of the bend with the highest order so far.
 * Range checks use two bottom-up trees holding the minimum and maximum bend value over each span.
 * All tables are built once in the constructor and only read afterwards.
 */
#include "ide/music/core/midi_event_index.h"

#include <algorithm>

namespace {

// Stable sort with the same comparison that CountBefore searches with; the binary searches are
// only correct over vectors in exactly this order.
template <typename Event>
void SortByTickAndOrder(std::vector<Event>& events) {
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return MidiEventBefore(a.tick, a.order, b.tick, b.order);
  });
}

// First index whose tick is at or after `tick`.
size_t FirstAtOrAfter(const std::vector<TMidiPitchBendEvent>& bends, int64_t tick) {
  // Compares by tick alone, so every bend at `tick` falls at or after the result whatever its
  // order. This gives BendsWithin a half-open range of ticks.
  return static_cast<size_t>(std::lower_bound(bends.begin(), bends.end(), tick,
                                              [](const TMidiPitchBendEvent& bend, int64_t t) { return bend.tick < t; }) -
                             bends.begin());
}

}  // namespace

// Counts the events strictly before (tick, order). partition_point needs the predicate to be true
// for a prefix, which holds because the vector is sorted by MidiEventBefore. When the count is
// non-zero, the latest such event is at count - 1.
template <typename Event>
size_t TMidiChannelIndex::CountBefore(const std::vector<Event>& events, int64_t tick, int32_t order) {
  return static_cast<size_t>(std::partition_point(events.begin(), events.end(),
                                                  [&](const Event& event) {
                                                    return MidiEventBefore(event.tick, event.order, tick, order);
                                                  }) -
                             events.begin());
}

TMidiChannelIndex::TMidiChannelIndex(const TMidiAnalysis& analysis) {
  // The channel is used directly as an array index, so it must be in 0..kMidiChannels - 1; the
  // parser takes it from the low four bits of the status byte.
  for (const TMidiProgramEvent& event : analysis.programs) programs_[event.channel].push_back(event);
  for (const TMidiVolumeEvent& event : analysis.volumeEvents) {
    (event.controller == 7 ? volumes_ : expressions_)[event.channel].push_back(event);
  }
  for (const TMidiPitchBendEvent& event : analysis.pitchBends) bends_[event.channel].push_back(event);
  for (const TMidiPitchBendRangeEvent& event : analysis.pitchBendRanges) ranges_[event.channel].push_back(event);
  for (int channel = 0; channel < kMidiChannels; channel++) {
    SortByTickAndOrder(programs_[channel]);
    SortByTickAndOrder(volumes_[channel]);
    SortByTickAndOrder(expressions_[channel]);
    SortByTickAndOrder(bends_[channel]);
    SortByTickAndOrder(ranges_[channel]);

    const std::vector<TMidiPitchBendEvent>& bends = bends_[channel];
    const size_t count = bends.size();
    std::vector<size_t>& latest = latestByOrder_[channel];
    latest.resize(count);
    for (size_t i = 0; i < count; i++) {
      // latest[i] is the position of the highest order among bends[0..i]. Example: orders 5, 3, 8
      // give latest 0, 0, 2: at i = 1 the earlier 5 beats 3, and at i = 2 the 8 wins.
      latest[i] = i > 0 && bends[latest[i - 1]].order > bends[i].order ? latest[i - 1] : i;
    }
    // Bottom-up trees: leaves at count + i, node k covers its two children.
    std::vector<int32_t>& low = bendMin_[channel];
    std::vector<int32_t>& high = bendMax_[channel];
    // Leaves occupy indexes count..2*count-1, and inner node k covers nodes 2k and 2k+1; index 0
    // is unused. With no bends both trees are empty.
    low.assign(2 * count, 0);
    high.assign(2 * count, 0);
    for (size_t i = 0; i < count; i++) low[count + i] = high[count + i] = bends[i].value;
    // Fills from the highest inner index down to node 1, so both children are ready before their
    // parent.
    for (size_t k = count; k-- > 1;) {
      low[k] = std::min(low[2 * k], low[2 * k + 1]);
      high[k] = std::max(high[2 * k], high[2 * k + 1]);
    }
  }
}

int32_t TMidiChannelIndex::ProgramBefore(int channel, int64_t tick, int32_t order) const {
  const size_t count = CountBefore(programs_[channel], tick, order);
  return count == 0 ? -1 : programs_[channel][count - 1].program;
}

int32_t TMidiChannelIndex::LevelBefore(int channel, int64_t tick, int32_t order) const {
  const size_t volumes = CountBefore(volumes_[channel], tick, order);
  const size_t expressions = CountBefore(expressions_[channel], tick, order);
  const int32_t volume = volumes == 0 ? 127 : volumes_[channel][volumes - 1].value;
  const int32_t expression = expressions == 0 ? 127 : expressions_[channel][expressions - 1].value;
  // Rounds the product to the nearest step: volume 100 and expression 64 give (6400 + 63) / 127 =
  // 50; 127 and 127 give 127.
  return (volume * expression + 63) / 127;
}

int32_t TMidiChannelIndex::BendBefore(int channel, int64_t tick, int32_t order) const {
  const size_t count = CountBefore(bends_[channel], tick, order);
  return count == 0 ? 0 : bends_[channel][count - 1].value;
}

int32_t TMidiChannelIndex::FileOrderBendBefore(int channel, int64_t tick, int32_t order) const {
  const size_t count = CountBefore(bends_[channel], tick, order);
  // The bend with the highest order among those before the point is the one a scan in file order
  // meets last, even when another of them has a later tick.
  return count == 0 ? 0 : bends_[channel][latestByOrder_[channel][count - 1]].value;
}

double TMidiChannelIndex::RangeBefore(int channel, int64_t tick, int32_t order) const {
  const size_t count = CountBefore(ranges_[channel], tick, order);
  // With no data entry for the range, the default of 2 semitones applies.
  if (count == 0) return 2.0;
  const TMidiPitchBendRangeEvent& range = ranges_[channel][count - 1];
  // Example: 12 semitones and 50 cents give 12.5.
  return range.semitones + range.cents / 100.0;
}

std::pair<size_t, size_t> TMidiChannelIndex::BendsWithin(int channel, int64_t startTick, int64_t endTick) const {
  const std::vector<TMidiPitchBendEvent>& bends = bends_[channel];
  const size_t first = FirstAtOrAfter(bends, startTick);
  // The max keeps the pair ordered when endTick is before startTick, which yields an empty range.
  return {first, std::max(first, FirstAtOrAfter(bends, endTick))};
}

bool TMidiChannelIndex::BendOutside(int channel, int64_t startTick, int64_t endTick, int32_t low,
                                    int32_t high) const {
  auto [first, last] = BendsWithin(channel, startTick, endTick);
  const size_t count = bends_[channel].size();
  const std::vector<int32_t>& mins = bendMin_[channel];
  const std::vector<int32_t>& maxes = bendMax_[channel];
  // Walks the leaf range [first, last) upward as in an iterative segment tree. An odd left bound
  // is a right child, so it is checked alone and skipped; an odd right bound means its left
  // sibling is checked. Both bounds then move to their parents. Any checked node whose min is at
  // or below low, or whose max is at or above high, proves a bend outside the band.
  for (first += count, last += count; first < last; first /= 2, last /= 2) {
    if (first & 1) {
      if (mins[first] <= low || maxes[first] >= high) return true;
      first++;
    }
    if (last & 1) {
      last--;
      if (mins[last] <= low || maxes[last] >= high) return true;
    }
  }
  return false;
}
