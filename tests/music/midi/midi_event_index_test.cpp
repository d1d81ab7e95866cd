// The converter's per-channel index against straightforward scans written as
// the import rules state them (every event looked at for every query), on
// random multi-track analyses, on the fixtures and on the Debian files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "ide/music/core/midi_event_index.h"
#include "midi_fixtures.h"

namespace {

// Reference scans.
template <typename Event>
const Event* LatestBefore(const std::vector<Event>& events, int channel, int64_t tick, int32_t order,
                          bool (*select)(const Event&) = nullptr) {
  // Scans every event on the channel, keeps those that MidiEventBefore puts ahead of the query,
  // and returns the one that no other kept event follows. Position in the vector plays no part.
  // Returns null when none qualifies.
  const Event* latest = nullptr;
  for (const Event& event : events) {
    if (event.channel != channel || (select && !select(event))) continue;
    if (!MidiEventBefore(event.tick, event.order, tick, order)) continue;
    if (latest == nullptr || MidiEventBefore(latest->tick, latest->order, event.tick, event.order)) latest = &event;
  }
  return latest;
}

int32_t ReferenceProgram(const TMidiAnalysis& a, int channel, int64_t tick, int32_t order) {
  const TMidiProgramEvent* event = LatestBefore(a.programs, channel, tick, order);
  // -1 when no program change comes before the query.
  return event ? event->program : -1;
}

int32_t ReferenceLevel(const TMidiAnalysis& a, int channel, int64_t tick, int32_t order) {
  const TMidiVolumeEvent* volume =
      LatestBefore<TMidiVolumeEvent>(a.volumeEvents, channel, tick, order, [](const TMidiVolumeEvent& e) { return e.controller == 7; });
  const TMidiVolumeEvent* expression =
      LatestBefore<TMidiVolumeEvent>(a.volumeEvents, channel, tick, order, [](const TMidiVolumeEvent& e) { return e.controller == 11; });
  // A missing CC7 or CC11 counts as 127. The product is scaled back to 0..127 with rounding: 100
  // and 64 give (6400 + 63) / 127 = 50, and 127 with 127 gives 127.
  return ((volume ? volume->value : 127) * (expression ? expression->value : 127) + 63) / 127;
}

int32_t ReferenceBend(const TMidiAnalysis& a, int channel, int64_t tick, int32_t order) {
  const TMidiPitchBendEvent* event = LatestBefore(a.pitchBends, channel, tick, order);
  return event ? event->value : 0;
}

// The last one met in file order.
int32_t ReferenceFileOrderBend(const TMidiAnalysis& a, int channel, int64_t tick, int32_t order) {
  // Unlike ReferenceBend, this keeps the last matching event by vector position, not the latest by
  // (tick, order). The two differ when a later track holds a bend at an earlier tick.
  int32_t value = 0;
  for (const TMidiPitchBendEvent& event : a.pitchBends) {
    if (event.channel == channel && MidiEventBefore(event.tick, event.order, tick, order)) value = event.value;
  }
  return value;
}

double ReferenceRange(const TMidiAnalysis& a, int channel, int64_t tick, int32_t order) {
  const TMidiPitchBendRangeEvent* event = LatestBefore(a.pitchBendRanges, channel, tick, order);
  return event ? event->semitones + event->cents / 100.0 : 2.0;
}

// NoteHasBend as the rules state it.
bool ReferenceHasBend(const TMidiAnalysis& a, const TMidiNote& note) {
  // With no bends at all in the file, the answer is false before any scan.
  if (a.pitchBends.empty()) return false;
  const int32_t before = ReferenceFileOrderBend(a, note.channel, note.startTick, note.order);
  // A bend already 128 or more from the centre when the note starts counts by itself.
  if (std::abs(before) >= 128) return true;
  for (const TMidiPitchBendEvent& event : a.pitchBends) {
    // Only tick is tested here, not order, so the window runs from startTick to just before
    // endTick. Example: with before = 100, a bend of 200 counts because |200| >= 128, and -20 does
    // not because |-120| and |-20| are both under 128.
    if (event.channel != note.channel || event.tick < note.startTick || event.tick >= note.endTick) continue;
    if (std::abs(event.value) >= 128 || std::abs(event.value - before) >= 128) return true;
  }
  return false;
}

bool IndexedHasBend(const TMidiAnalysis& a, const TMidiChannelIndex& index, const TMidiNote& note) {
  if (a.pitchBends.empty()) return false;
  const int32_t before = index.FileOrderBendBefore(note.channel, note.startTick, note.order);
  // The window given to BendOutside narrows to the values that pass both reference tests: with
  // before = 100 it runs from -28 to 128. CheckNote asserts that this matches ReferenceHasBend.
  return std::abs(before) >= 128 || index.BendOutside(note.channel, note.startTick, note.endTick,
                                                      std::max(-128, before - 128), std::min(128, before + 128));
}

void CheckNote(const TMidiAnalysis& a, const TMidiChannelIndex& index, const TMidiNote& note) {
  const int c = note.channel;
  const int64_t t = note.startTick;
  const int32_t o = note.order;
  // ASSERT inside a helper only returns from CheckNote, so each caller checks HasFatalFailure to
  // stop its loop.
  ASSERT_EQ(index.ProgramBefore(c, t, o), ReferenceProgram(a, c, t, o));
  ASSERT_EQ(index.LevelBefore(c, t, o), ReferenceLevel(a, c, t, o));
  ASSERT_EQ(index.BendBefore(c, t, o), ReferenceBend(a, c, t, o));
  ASSERT_EQ(index.FileOrderBendBefore(c, t, o), ReferenceFileOrderBend(a, c, t, o));
  ASSERT_EQ(index.RangeBefore(c, t, o), ReferenceRange(a, c, t, o));
  ASSERT_EQ(IndexedHasBend(a, index, note), ReferenceHasBend(a, note));
  // The bends within the note, in (tick, order) order.
  std::vector<TMidiPitchBendEvent> within;
  for (const TMidiPitchBendEvent& event : a.pitchBends) {
    // The tick range only, with order ignored, as in ReferenceHasBend.
    if (event.channel == c && event.tick >= note.startTick && event.tick < note.endTick) within.push_back(event);
  }
  // Sorted by (tick, order) so that the index's stored bends can be compared position by position
  // through their order field.
  std::sort(within.begin(), within.end(), [](const TMidiPitchBendEvent& x, const TMidiPitchBendEvent& y) {
    return MidiEventBefore(x.tick, x.order, y.tick, y.order);
  });
  // BendsWithin gives a range of positions into Bends(c); both its length and the order of each
  // element in it must match the reference list.
  const auto [first, last] = index.BendsWithin(c, note.startTick, note.endTick);
  ASSERT_EQ(last - first, within.size());
  for (size_t i = 0; i < within.size(); i++) ASSERT_EQ(index.Bends(c)[first + i].order, within[i].order);
}

// Tracks of random channel events on few channels, so that tracks overlap in
// time and a channel's events come from several tracks.
TMidiAnalysis RandomAnalysis(std::mt19937& random) {
  TMidiAnalysis a = EmptyMidiAnalysis();
  a.division = 96;
  // One counter across all tracks, so orders are unique and rise with vector position even where
  // ticks go back.
  int32_t order = 0;
  // One to three tracks, each restarting at tick 0, so a channel's events come from several tracks
  // that overlap in time.
  const int tracks = 1 + static_cast<int>(random() % 3);
  for (int track = 0; track < tracks; track++) {
    int64_t tick = 0;
    const int events = static_cast<int>(random() % 120);
    for (int i = 0; i < events; i++) {
      // One step in three keeps the same tick, which creates tick ties that only order separates.
      tick += random() % 3 == 0 ? 0 : random() % 40;
      const int channel = static_cast<int>(random() % 3);
      // Cases 2 and 3 both add a bend, which doubles their share. Values from -300 to 299 fall on
      // both sides of the 128 thresholds.
      switch (random() % 6) {
        case 0:
          a.programs.push_back({tick, channel, static_cast<int32_t>(random() % 128), order++});
          break;
        case 1:
          a.volumeEvents.push_back({tick, channel, random() % 2 ? 7 : 11, static_cast<int32_t>(random() % 128), order++});
          break;
        case 2:
        case 3:
          a.pitchBends.push_back({tick, channel, static_cast<int32_t>(random() % 600) - 300, order++});
          break;
        case 4:
          // From 0 to 24 semitones plus 0 to 99 cents.
          a.pitchBendRanges.push_back({tick, channel, static_cast<int32_t>(random() % 25), static_cast<int32_t>(random() % 100), order++});
          break;
        default: {
          TMidiNote note;
          note.track = track;
          note.channel = channel;
          note.startTick = tick;
          // Notes last at least one tick, so the within-note window is never empty in time.
          note.endTick = tick + 1 + random() % 120;
          note.order = order++;
          a.notes.push_back(note);
        }
      }
    }
  }
  return a;
}

TEST(MidiEventIndex, AgreesWithScansOnRandomTracks) {
  // A fixed seed makes every run check the same analyses.
  std::mt19937 random(1234);
  for (int round = 0; round < 300; round++) {
    const TMidiAnalysis a = RandomAnalysis(random);
    const TMidiChannelIndex index(a);
    for (const TMidiNote& note : a.notes) {
      SCOPED_TRACE("round " + std::to_string(round));
      CheckNote(a, index, note);
      if (HasFatalFailure()) return;
    }
    // Queries at ticks between and beyond the events.
    for (int i = 0; i < 20; i++) {
      TMidiNote probe;
      probe.channel = static_cast<int>(random() % 3);
      // Probe ticks from -10 upward include positions before any event. A random order may sit
      // between, equal to or beyond the orders of events at the same tick.
      probe.startTick = static_cast<int64_t>(random() % 400) - 10;
      probe.endTick = probe.startTick + 1 + random() % 200;
      probe.order = static_cast<int32_t>(random() % 400);
      CheckNote(a, index, probe);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(MidiEventIndex, AgreesWithScansOnFiles) {
  std::vector<std::string> files;
  // The error_code form lets the test still run on the fixtures alone when this folder is missing.
  for (const char* folder : {"/usr/share/games/openttd/baseset/openmsx"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().extension() == ".mid") files.push_back(entry.path());
    }
  }
  for (const char* name : {"all_messages.mid", "bend_range.mid", "sustain.mid", "two_tempos_at_zero.mid"}) {
    files.push_back(MidiFixture(name));
  }
  for (const std::string& file : files) {
    TMidiAnalysis a;
    std::string error;
    // The second argument applies sustain, as ReadFixture does by default.
    ASSERT_TRUE(ReadMidiFile(file, true, a, error)) << file << ": " << error;
    const TMidiChannelIndex index(a);
    // Every note of the small files; a spread of them in the large ones.
    const size_t step = std::max<size_t>(1, a.notes.size() / 300);
    for (size_t i = 0; i < a.notes.size(); i += step) {
      SCOPED_TRACE(file);
      CheckNote(a, index, a.notes[i]);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
