// The MIDI reader on the hand-made byte fixtures (fixtures/make_byte_fixtures.py):
// notes and their ends, the pedal, tempo, running status, the bend range, the
// counters of every message kind, the track structure, every failure text and
// the hostile lengths that must fail their boundary checks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <tuple>
#include <vector>

#include "midi_fixtures.h"
#include "temp_folder.h"

namespace {

// Flattens one TMidiNote into comparable fields so a whole note list can be checked with a single
// EXPECT_EQ. The field order (track, channel, key, velocity, start, end, order) matches the brace
// lists in the test cases.
struct NoteFacts {
  int track, channel, key, velocity;
  int64_t start, end;
  int order;
  bool operator==(const NoteFacts&) const = default;
};

// Copies the notes in the order the analysis stores them, so every comparison also checks that
// order and each note's order counter.
std::vector<NoteFacts> Notes(const TMidiAnalysis& analysis) {
  std::vector<NoteFacts> notes;
  for (const TMidiNote& n : analysis.notes) {
    notes.push_back({n.track, n.channel, n.key, n.velocity, n.startTick, n.endTick, n.order});
  }
  return notes;
}

// gtest finds this printer by argument-dependent lookup in the same namespace. A failing
// comparison then shows each note as readable fields instead of raw bytes.
void PrintTo(const NoteFacts& n, std::ostream* out) {
  *out << "{track " << n.track << " ch " << n.channel << " key " << n.key << " vel " << n.velocity << " " << n.start
       << ".." << n.end << " order " << n.order << "}";
}

// Reads a fixture that must parse: a failure or a non-empty error text is reported, but the test
// goes on with whatever analysis was filled. Sustain handling is on unless a case turns it off.
TMidiAnalysis Read(const std::string& name, bool sustain = true) {
  TMidiAnalysis analysis;
  std::string error;
  EXPECT_TRUE(ReadFixture(name, analysis, error, sustain)) << name << ": " << error;
  EXPECT_EQ(error, "");
  return analysis;
}

// Each case names a fixture, whether the pedal is honoured, the full list of expected notes with
// their start and end ticks, and the analysis's last tick.
TEST(MidiReader, NoteEnds) {
  struct Case {
    const char* file;
    bool sustain;
    std::vector<NoteFacts> notes;
    int64_t lastTick;
  } cases[] = {
      {"velocity_zero_off.mid", true, {{0, 0, 60, 100, 0, 96, 0}}, 96},
      // The second note-on of a sounding key ends the first where it starts.
      {"double_note_on.mid", true, {{0, 0, 60, 100, 0, 48, 0}, {0, 0, 60, 90, 48, 96, 1}}, 96},
      // Never released: ends at the track's last event time.
      {"never_released.mid", true, {{0, 2, 64, 80, 0, 250, 0}}, 250},
      // Released at its own start tick: one tick long.
      {"released_same_tick.mid", true, {{0, 0, 62, 70, 10, 11, 0}}, 11},
      // The pedal holds the note until it goes up; without sustain it ends at its note-off.
      {"sustain.mid", true, {{0, 0, 60, 100, 0, 50, 0}, {0, 0, 62, 100, 60, 70, 1}}, 70},
      {"sustain.mid", false, {{0, 0, 60, 100, 0, 20, 0}, {0, 0, 62, 100, 60, 70, 1}}, 70},
      {"running_status.mid", true, {{0, 1, 60, 100, 0, 24, 0}, {0, 1, 62, 100, 0, 24, 1}}, 24},
      // A foreign chunk between the tracks is skipped and is no track.
      {"foreign_chunk.mid", true, {{0, 0, 60, 100, 0, 10, 0}, {1, 1, 61, 100, 0, 10, 1}}, 10},
      {"extra_header_bytes.mid", true, {{0, 0, 60, 100, 0, 10, 0}}, 10},
      // Chunks after the declared number of tracks are not read.
      {"more_chunks_than_declared.mid", true, {{0, 0, 60, 100, 0, 10, 0}}, 10},
  };
  for (const Case& c : cases) {
    // sustain.mid appears twice, so the trace adds a suffix to tell the pedal-off pass apart in a
    // failure.
    SCOPED_TRACE(std::string(c.file) + (c.sustain ? "" : " without sustain"));
    const TMidiAnalysis analysis = Read(c.file, c.sustain);
    EXPECT_EQ(Notes(analysis), c.notes);
    EXPECT_EQ(analysis.lastTick, c.lastTick);
  }
}

// foreign_chunk.mid holds one note on channel 0 in track 0 and one on channel 1 in track 1. The
// expected track masks 1 and 2 therefore set one bit per track: track 0 gives 1, and track 1 gives
// 2.
TEST(MidiReader, ChannelStatistics) {
  const TMidiAnalysis analysis = Read("foreign_chunk.mid");
  EXPECT_EQ(analysis.format, 1);
  EXPECT_EQ(analysis.declaredTracks, 2);
  EXPECT_EQ(analysis.division, 96);
  const TMidiChannelInfo& first = analysis.channels[0];
  const TMidiChannelInfo& second = analysis.channels[1];
  EXPECT_EQ(std::tie(first.noteCount, first.lowestKey, first.highestKey, first.trackMask), std::make_tuple(1, 60, 60, 1));
  EXPECT_EQ(std::tie(second.noteCount, second.lowestKey, second.highestKey, second.trackMask), std::make_tuple(1, 61, 61, 2));
  // Every channel keeps its own index, only channel 9 is flagged as drums, and a channel without a
  // program change reports program -1. A channel with no notes keeps key bounds of 128 and -1,
  // just outside both ends of 0..127.
  for (int channel = 0; channel < kMidiChannels; channel++) {
    EXPECT_EQ(analysis.channels[channel].channel, channel);
    EXPECT_EQ(analysis.channels[channel].drum, channel == 9);
    EXPECT_EQ(analysis.channels[channel].program, -1);
    if (channel > 1) {
      EXPECT_EQ(analysis.channels[channel].noteCount, 0);
      EXPECT_EQ(analysis.channels[channel].lowestKey, 128);
      EXPECT_EQ(analysis.channels[channel].highestKey, -1);
    }
  }
}

TEST(MidiReader, Tempo) {
  // A second tempo at tick 0 is stored too; the initial tempo is the first met.
  TMidiAnalysis analysis = Read("two_tempos_at_zero.mid");
  // Both tempo events are kept in file order, so index 0 is the one met first and sets the initial
  // tempo.
  ASSERT_EQ(analysis.tempos.size(), 2u);
  EXPECT_EQ(analysis.tempos[0].microsPerQuarter, 400000);
  EXPECT_EQ(analysis.tempos[1].microsPerQuarter, 600000);
  EXPECT_EQ(analysis.tempos[1].tick, 0);
  EXPECT_EQ(analysis.initialTempo, 400000);
  EXPECT_EQ(analysis.tempoEvents, 2);
  // A tempo of length 2 is metadata.
  analysis = Read("tempo_length_two.mid");
  EXPECT_TRUE(analysis.tempos.empty());
  EXPECT_EQ(analysis.initialTempo, 0);
  EXPECT_EQ(analysis.metadataEvents, 1);
}

// Only range changes made through parameter zero produce events. All three land on channel 3, and
// none of the other controller traffic counts as unsupported.
TEST(MidiReader, BendRangeOnlyThroughParameterZero) {
  const TMidiAnalysis analysis = Read("bend_range.mid");
  const std::vector<std::pair<int, int>> expected = {{12, 0}, {12, 50}, {24, 50}};
  std::vector<std::pair<int, int>> ranges;
  for (const TMidiPitchBendRangeEvent& range : analysis.pitchBendRanges) {
    EXPECT_EQ(range.channel, 3);
    ranges.emplace_back(range.semitones, range.cents);
  }
  EXPECT_EQ(ranges, expected);  // 30 semitones clamp to 24; fine tuning and null parameters change nothing
  EXPECT_EQ(analysis.unsupportedControllers, 0);
  EXPECT_EQ(analysis.unsupportedEvents, 0);
  // Orders: the three range events, then the note.
  EXPECT_EQ(analysis.pitchBendRanges[2].order, 2);
  EXPECT_EQ(analysis.notes[0].order, 3);
}

TEST(MidiReader, EveryMessageKindCounted) {
  // all_messages.mid touches every counter at once. The order values below show one sequence
  // shared by programs (0), volumes (1, 2), the first bend (3) and the notes (4, 5, 7).
  const TMidiAnalysis a = Read("all_messages.mid");
  EXPECT_EQ(a.tempoEvents, 1);
  EXPECT_EQ(a.initialTempo, 500000);
  EXPECT_EQ(a.metadataEvents, 2);
  EXPECT_EQ(a.sysexEvents, 2);
  EXPECT_EQ(a.bankSelects, 2);
  EXPECT_EQ(a.unsupportedControllers, 1);
  EXPECT_EQ(a.unsupportedChannelEvents, 2);
  EXPECT_EQ(a.unsupportedEvents, 5);
  EXPECT_EQ(a.sustainEvents, 1);
  EXPECT_EQ(a.modulationPeak[0], 30);
  ASSERT_EQ(a.volumeEvents.size(), 2u);
  // Volume events keep their controller number, so both the 7 and the 11 events land in the same
  // list.
  EXPECT_EQ(std::make_tuple(a.volumeEvents[0].controller, a.volumeEvents[0].value, a.volumeEvents[0].order),
            std::make_tuple(7, 100, 1));
  EXPECT_EQ(std::make_tuple(a.volumeEvents[1].controller, a.volumeEvents[1].value, a.volumeEvents[1].order),
            std::make_tuple(11, 90, 2));
  ASSERT_EQ(a.pitchBends.size(), 2u);
  EXPECT_EQ(std::make_tuple(a.pitchBends[0].value, a.pitchBends[0].order), std::make_tuple(2048, 3));
  // The second bend comes from track 1 on channel 5, at tick 24. Its order of 8 comes after that
  // track's note (7), so the counter continues across tracks.
  EXPECT_EQ(std::make_tuple(a.pitchBends[1].channel, a.pitchBends[1].value, a.pitchBends[1].tick, a.pitchBends[1].order),
            std::make_tuple(5, 8191, int64_t{24}, 8));
  ASSERT_EQ(a.programs.size(), 2u);
  EXPECT_EQ(std::make_tuple(a.programs[0].program, a.programs[0].order), std::make_tuple(40, 0));
  // A program byte above 127 is kept as the channel's value and clamped in the event.
  EXPECT_EQ(a.channels[5].program, 200);
  EXPECT_EQ(a.programs[1].program, 127);
  EXPECT_EQ(a.channels[0].program, 40);
  EXPECT_EQ(Notes(a), (std::vector<NoteFacts>{
                          {0, 0, 60, 100, 0, 48, 4}, {0, 9, 36, 127, 48, 96, 5}, {1, 5, 30, 1, 12, 24, 7}}));
  // Drum notes come only from track 0 and channel 5 notes only from track 1, so each mask has a
  // single bit.
  EXPECT_EQ(a.channels[9].trackMask, 1);
  EXPECT_EQ(a.channels[5].trackMask, 2);
  EXPECT_EQ(a.lastTick, 96);
}

// Each broken fixture must fail with exactly this text. Several fixtures share one message: zero
// and SMPTE division, cut plain and running-status events, and the huge chunk, header and meta
// lengths, which report the same boundary texts as ordinary overruns. Track numbers in the texts
// count from 0.
TEST(MidiReader, FailureTexts) {
  struct Case {
    const char* file;
    const char* error;
  } cases[] = {
      {"too_small.mid", "File is too small to be a MIDI file"},
      {"missing_header.mid", "Missing MIDI header chunk (MThd)"},
      {"short_header_length.mid", "Invalid MIDI header length"},
      {"header_past_end.mid", "MIDI header exceeds file boundary"},
      {"format2.mid", "Only MIDI type 0 and type 1 are supported"},
      {"smpte_division.mid", "SMPTE time division MIDI files are not supported yet"},
      {"zero_division.mid", "SMPTE time division MIDI files are not supported yet"},
      {"chunk_past_end.mid", "MIDI chunk exceeds file boundary"},
      {"no_tracks.mid", "No MIDI tracks were found"},
      {"no_tracks_declared.mid", "No MIDI tracks were found"},
      {"bad_delta.mid", "Invalid delta time in MIDI track 1"},
      {"running_status_without_status.mid", "MIDI running status without previous status in track 0"},
      {"data_after_meta.mid", "MIDI running status without previous status in track 0"},
      {"bad_meta_length.mid", "Invalid MIDI meta event length in track 0"},
      {"meta_past_end.mid", "MIDI meta event exceeds track boundary"},
      {"bad_sysex_length.mid", "Invalid MIDI sysex length in track 0"},
      {"sysex_past_end.mid", "MIDI sysex event exceeds track boundary"},
      {"channel_event_cut.mid", "Unexpected end of MIDI channel event"},
      {"running_event_cut.mid", "Unexpected end of MIDI channel event"},
      {"unsupported_status.mid", "Unsupported MIDI status $F1"},
      {"real_time_status.mid", "Unsupported MIDI status $FE"},
      {"chunk_length_huge.mid", "MIDI chunk exceeds file boundary"},
      {"header_length_huge.mid", "MIDI header exceeds file boundary"},
      {"meta_length_huge.mid", "MIDI meta event exceeds track boundary"},
  };
  for (const Case& c : cases) {
    TMidiAnalysis analysis;
    std::string error;
    // Each case needs a fresh analysis and error, so no result from an earlier fixture can satisfy
    // a later one.
    EXPECT_FALSE(ReadFixture(c.file, analysis, error)) << c.file;
    EXPECT_EQ(error, c.error) << c.file;
  }
  // Format and division fail before any track is read.
  TMidiAnalysis analysis;
  std::string error;
  // The header fields are stored before the format check fails, so the format reads 2 while no
  // note has been read.
  ASSERT_FALSE(ReadFixture("format2.mid", analysis, error));
  EXPECT_EQ(analysis.format, 2);
  EXPECT_TRUE(analysis.notes.empty());
}

// ReadMidiFile checks what the path is before reading it: missing, not a regular file, then too
// large. Each check has its own text that ends with the path or the sizes.
TEST(MidiReader, FileErrors) {
  TestTempFolder folder("midi-reader");
  TMidiAnalysis analysis;
  std::string error;
  const std::string missing = folder.str() + "/missing.mid";
  EXPECT_FALSE(ReadMidiFile(missing, true, analysis, error));
  EXPECT_EQ(error, "MIDI file not found: " + missing);
  // A folder (or a FIFO) is not read.
  EXPECT_FALSE(ReadMidiFile(folder.str(), true, analysis, error));
  EXPECT_EQ(error, "MIDI file is not a regular file: " + folder.str());
  const std::string fifo = folder.str() + "/pipe.mid";
  // A FIFO with mode 0600 would block on open or read if the reader did not reject it up front.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadMidiFile(fifo, true, analysis, error));
  EXPECT_EQ(error, "MIDI file is not a regular file: " + fifo);
  // Over 16 MiB: refused before reading.
  const std::string huge = folder.str() + "/huge.mid";
  // Only the four header tag bytes are written. truncate then extends the file with zeros to one
  // byte over 16 << 20 = 16777216, so the size check is hit without writing megabytes.
  std::ofstream(huge) << "MThd";
  ASSERT_EQ(truncate(huge.c_str(), (16 << 20) + 1), 0);
  EXPECT_FALSE(ReadMidiFile(huge, true, analysis, error));
  EXPECT_EQ(error, "MIDI file is too large: 16777217 bytes (at most 16777216)");
}

// One track: a note, then `volumes` channel-volume events under running status.
std::vector<uint8_t> NoteAndVolumes(size_t volumes) {
  // The base body holds one note and one volume event, so the loop below starts at 1. Each extra
  // 3-byte group is another volume event under running status. For example, 1999999 volumes give a
  // 12 + 3 * 1999998 = 6000006 byte body.
  std::vector<uint8_t> body = {0x00, 0x90, 60, 0x40, 0x00, 0x80, 60, 0x40, 0x00, 0xB0, 7, 100};
  body.reserve(body.size() + 3 * volumes);
  for (size_t i = 1; i < volumes; i++) body.insert(body.end(), {0x00, 7, 100});
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
  // The track length is stored big-endian in four bytes after the track tag. A body of 6000006
  // bytes stays well inside 32 bits.
  const uint32_t length = static_cast<uint32_t>(body.size());
  file.insert(file.end(), {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST(MidiReader, EventLimit) {
  // Notes and stored events together: 2,000,000 are read, one more is refused.
  TMidiAnalysis analysis;
  std::string error;
  // 1 note plus 1999999 volume events is exactly 2000000 stored events, which is the largest count
  // accepted.
  std::vector<uint8_t> file = NoteAndVolumes(1999999);
  EXPECT_TRUE(ReadMidiData(file.data(), file.size(), true, analysis, error)) << error;
  EXPECT_EQ(analysis.notes.size() + analysis.volumeEvents.size(), 2000000u);
  // One more volume event makes 2000001, which must be refused with the limit in the text. The
  // same analysis object is reused for this read.
  file = NoteAndVolumes(2000000);
  EXPECT_FALSE(ReadMidiData(file.data(), file.size(), true, analysis, error));
  EXPECT_EQ(error, "MIDI file has more than 2000000 events");
}

TEST(MidiReader, AnalyseCopiesTheOverview) {
  TMidiFileOverview overview;
  std::string error;
  // AnalyseMidiFile reads from a path and copies the summary counters into a TMidiFileOverview.
  // The two notes and two pedal events match what NoteEnds sees in sustain.mid.
  ASSERT_TRUE(AnalyseMidiFile(MidiFixture("sustain.mid"), overview, error)) << error;
  EXPECT_EQ(std::make_tuple(overview.format, overview.declaredTracks, overview.division, overview.noteCount,
                            overview.tempoEvents, overview.sustainEvents),
            std::make_tuple(1, 1, 96, 2, 0, 2));
  EXPECT_EQ(overview.channels[0].noteCount, 2);
  EXPECT_EQ(overview.channels[0].highestKey, 62);
  // Parsing failures reach the overview call with the same text that ReadFixture gives.
  EXPECT_FALSE(AnalyseMidiFile(MidiFixture("format2.mid"), overview, error));
  EXPECT_EQ(error, "Only MIDI type 0 and type 1 are supported");
}

}  // namespace
