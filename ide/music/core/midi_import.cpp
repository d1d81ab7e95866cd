/*
 * Converts a TMidiAnalysis into tracker song JSON with four tone voices and one noise voice, plus
 * a text report. Convert runs the passes in a fixed order. Quantise maps note ticks to rows and
 * sorts the notes, and BuildTempoMap writes the tempo commands. ChooseChannelVoices and
 * GivePrograms settle voices and programs, and Place fills the cells row by row. ApplyVolumes and
 * ApplyPitchBends then add volumes and slide commands to the placed tones, and Instruments,
 * SongJson and Report build the output. Every placed tone is also recorded in tones_ with its
 * ticks for the later passes, and voices_ tracks each voice's release mark and the tone a new note
 * cuts short.
 */
#include "ide/music/core/midi_import.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "ide/music/core/gm_sound_set.h"
#include "ide/music/core/midi_event_index.h"
#include "ide/music/core/note_names.h"
#include "ide/music/core/song_document.h"

namespace {

constexpr int kVoices = 4;
// Tracker ticks per row; tempo values and slide timing are expressed in these ticks.
constexpr int kRowTicks = 4;
constexpr int32_t kNone = -1;
// A cell note value meaning "note off", written as "off" in the JSON.
constexpr int32_t kReleaseMark = -2;
// 120 BPM in microseconds per quarter note, used when no valid tempo is at tick 0.
constexpr int32_t kInitialTempo = 500000;
constexpr int32_t kMaxTargetMilliHz = 65535000;

enum TImportCommandKind : int32_t { ickTempo = 0, ickToneSlide = 1, ickEnd = 2 };

struct TImportTimedCmd {
  int32_t tick = 0;
  int32_t kind = ickTempo;
  int32_t voice = kNone;
  int32_t value = 0;  // ms per tick, or the slide target in milli-hertz
  int32_t slideTicks = 0;
  // Breaks ties between commands at the same tick when SongJson sorts them. The initial tempo uses
  // INT32_MIN to come first, and the end command uses INT32_MAX to come last.
  int32_t order = 0;
};

struct TImportCell {
  int32_t note = kNone;  // kReleaseMark for a release mark
  int32_t instrument = kNone;
  int32_t volume = kNone;
};

struct TImportNoiseCell {
  int32_t period = kNone;
  int32_t instrument = kNone;
  int32_t volume = kNone;
};

struct TImportRow {
  std::array<TImportCell, kVoices> tones;
  TImportNoiseCell noise;
  std::vector<TImportTimedCmd> commands;
  // Set when a tempo command is written, so each row gets at most one tempo.
  bool tempoSet = false;
  int32_t tempo = kNone;
};

struct TAssignedTone {
  int32_t channel = 0;
  int32_t voice = 0;
  int32_t key = 0;
  int32_t velocity = 0;
  int64_t startTick = 0;
  int64_t endTick = 0;
  int32_t startRow = 0;
  int32_t endRow = 0;
  int32_t order = 0;
  int32_t program = 0;
};

struct TVoiceState {
  // Row of the release mark left by this voice's last tone, or kNone. A new note starting at or
  // before that row clears the mark.
  int32_t pendingReleaseRow = kNone;
  int32_t lastKey = kNone;
  int32_t lastChannel = kNone;
  // New notes starting before this row are refused on the voice. It is set only by bent tones, so
  // their slides are not cut off.
  int32_t busyUntilRow = 0;
  // Index in tones_ of the voice's last tone, which the next note on the voice shortens.
  int32_t lastTone = kNone;
};

struct TImportCounters {
  int32_t toneImported = 0, toneDropped = 0;
  int32_t drumImported = 0, drumDropped = 0;
  int32_t ignoredByMap = 0;
  int32_t tempoImported = 0, tempoSkipped = 0, tempoClamped = 0;
  int32_t volumeApplied = 0, volumeSkipped = 0;
  int32_t slidesApplied = 0, slidesSkipped = 0;
  int32_t vibratoInstruments = 0;
};

int64_t RoundSaturated(double value) {
  // Saturated: a row of an absurd tick stays a (huge) 64-bit number.
  if (!(value < 9.0e18)) return INT64_MAX;
  if (!(value > -9.0e18)) return INT64_MIN;
  // 9.0e18 is just under INT64_MAX, so the cast is defined. NaN fails the first test and gives
  // INT64_MAX.
  return static_cast<int64_t>(std::nearbyint(value));
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // vsnprintf cuts the text at 255 characters plus the terminator.
  return text;
}

// The pitch of `key` bent by `bend` with a range of `range` semitones.
int32_t SlideTargetMilliHz(int key, int bend, double range) {
  // A fractional key: bend 4096 with range 2 on key 60 gives 60 + 0.5 * 2 = 61.
  const double x = key + std::clamp(bend, -8192, 8191) / 8192.0 * range;
  const double nearest = std::nearbyint(x);
  // An exact key in 0..127 uses the shared note table, so it matches the pitch of a plain note.
  // Other keys use the equal-tempered formula with key 69 at 440 Hz, clamped to
  // 1..kMaxTargetMilliHz.
  if (std::fabs(x - nearest) <= 1e-9 && nearest >= 0 && nearest <= 127) {
    return static_cast<int32_t>(MidiNoteToMilliHz(static_cast<int>(nearest)));
  }
  return static_cast<int32_t>(std::clamp<int64_t>(RoundSaturated(1000.0 * 440.0 * std::pow(2.0, (x - 69.0) / 12.0)), 1,
                                                  kMaxTargetMilliHz));
}

class MidiConverter {
 public:
  MidiConverter(const TMidiAnalysis& analysis, const TMidiImportOptions& options)
      : analysis_(analysis), options_(options), index_(analysis), rowsPerQuarter_(RowsPerQuarter(options.quantization)) {}

  bool Convert(const std::string& title, std::string& json, std::string& report, std::string& error);

 private:
  int64_t RowOfTick(int64_t tick) const {
    // Example: 1/16 quantisation (4 rows per quarter) at division 480 puts tick 240 at row 4 * 240
    // / 480 = 2.
    return RoundSaturated(static_cast<double>(rowsPerQuarter_ * tick) / analysis_.division);
  }
  int64_t TrackerTickOf(int64_t tick) const {
    // The row scale times kRowTicks: tick 240 at division 480 with 4 rows per quarter is tracker
    // tick 8, which is tick 0 of row 2.
    return RoundSaturated(static_cast<double>(tick * rowsPerQuarter_ * kRowTicks) / analysis_.division);
  }
  bool RowInSong(int64_t row) const { return row >= 0 && row <= last_; }
  TMidiChannelTarget Target(int channel) const {
    const TMidiChannelTarget target = options_.channelTargets[channel];
    // Any value outside the enum's range is treated as Auto.
    return target >= TMidiChannelTarget::Auto && target <= TMidiChannelTarget::NoiseDrums ? target
                                                                                           : TMidiChannelTarget::Auto;
  }

  bool Quantise(std::string& error);
  void ChooseChannelVoices();
  void GivePrograms();
  void BuildTempoMap();
  void Place();
  void PlaceDrum(const TMidiNote& note, int row, int& bestPriority);
  void PlacePending(const std::vector<const TMidiNote*>& pending);
  bool NoteHasBend(const TMidiNote& note) const;
  bool PlaceToneNote(const TMidiNote& note, int voice, bool bent);
  void ApplyVolumes();
  void ApplyPitchBends();
  bool AddToneSlide(int64_t row, int64_t tick, int voice, int32_t target, int64_t ticks, int32_t order);
  MusicJson Instruments();
  std::string SongJson(const MusicJson& instruments) const;
  std::string Report(const std::string& title) const;

  const TMidiAnalysis& analysis_;
  const TMidiImportOptions& options_;
  const TMidiChannelIndex index_;
  const int32_t rowsPerQuarter_;
  std::vector<TMidiNote> notes_;  // the analysis's notes with rows and programs, sorted
  int32_t last_ = 0;              // L: the last row
  std::vector<TImportRow> rows_;
  std::array<int32_t, kMidiChannels> channelVoice_{};
  std::set<int32_t> usedPrograms_;
  int32_t initialTempo_ = kInitialTempo;
  int32_t initialTickMs_ = 0;
  std::vector<TAssignedTone> tones_;
  std::array<TVoiceState, kVoices> voices_{};
  TImportCounters counters_;
};

bool MidiConverter::Convert(const std::string& title, std::string& json, std::string& report, std::string& error) {
  // RowOfTick divides by the division, so a non-positive one is rejected before any row is
  // computed.
  if (analysis_.division <= 0) {
    error = "Invalid MIDI PPQ division";
    return false;
  }
  if (analysis_.notes.empty()) {
    error = "The MIDI file contains no note events";
    return false;
  }
  if (!Quantise(error)) return false;
  // One row for each index 0..last_, so rows_[last_] exists for the end command.
  rows_.assign(static_cast<size_t>(last_) + 1, TImportRow{});
  BuildTempoMap();
  ChooseChannelVoices();
  GivePrograms();
  Place();
  ApplyVolumes();
  if (options_.pitchBendAsSlides) ApplyPitchBends();
  const MusicJson instruments = Instruments();
  // Without looping, an end command goes on the last row and sorts after every other command
  // there.
  if (!options_.loop) rows_[last_].commands.push_back({0, ickEnd, kNone, 0, 0, INT32_MAX});
  json = SongJson(instruments);
  report = Report(title);
  return true;
}

// Rows of every note, the sort, and L; rows stay 64-bit until L is known to fit.
bool MidiConverter::Quantise(std::string& error) {
  struct Rows {
    int64_t start;
    int64_t end;
  };
  std::vector<Rows> rows(analysis_.notes.size());
  int64_t highestEnd = 0;
  for (size_t i = 0; i < rows.size(); i++) {
    const TMidiNote& note = analysis_.notes[i];
    rows[i].start = RowOfTick(note.startTick);
    rows[i].end = RowOfTick(note.endTick);
    // A note that quantises to zero length keeps one row; the INT64_MAX case avoids an overflow.
    if (rows[i].end <= rows[i].start) rows[i].end = rows[i].start < INT64_MAX ? rows[i].start + 1 : INT64_MAX;
    highestEnd = std::max(highestEnd, rows[i].end);
  }
  // L is one past the highest end row, so a release mark at any note's end row fits in the song.
  // Example: notes ending by row 7 give L = 8 and nine rows.
  const int64_t last = highestEnd < INT64_MAX ? std::max<int64_t>(1, highestEnd + 1) : INT64_MAX;
  // The limit is checked while the value is still 64-bit, so the int32 casts below cannot
  // truncate.
  if (last > kMaxImportRows) {
    error = Format("MIDI import would create %" PRId64 " rows; maximum is %d", last, kMaxImportRows);
    return false;
  }
  last_ = static_cast<int32_t>(last);
  notes_ = analysis_.notes;
  for (size_t i = 0; i < rows.size(); i++) {
    notes_[i].startRow = static_cast<int32_t>(rows[i].start);
    notes_[i].endRow = static_cast<int32_t>(rows[i].end);
    // Reset here; GivePrograms fills it in for notes that can become tones.
    notes_[i].program = 0;
  }
  // Sorts by start row, then start tick, then parse order, then key. The sort is stable, so fully
  // equal notes keep the analysis's order, which is the order they ended.
  std::stable_sort(notes_.begin(), notes_.end(), [](const TMidiNote& a, const TMidiNote& b) {
    if (a.startRow != b.startRow) return a.startRow < b.startRow;
    if (a.startTick != b.startTick) return a.startTick < b.startTick;
    if (a.order != b.order) return a.order < b.order;
    return a.key < b.key;
  });
  return true;
}

void MidiConverter::BuildTempoMap() {
  std::vector<TMidiTempo> tempos = analysis_.tempos;
  // Stable by tick, so tempos at one tick keep file order, and the last valid tempo at tick 0
  // becomes the initial tempo.
  std::stable_sort(tempos.begin(), tempos.end(), [](const TMidiTempo& a, const TMidiTempo& b) { return a.tick < b.tick; });
  size_t next = 0;
  int32_t validAtZero = 0;
  for (; next < tempos.size() && tempos[next].tick == 0; next++) {
    if (tempos[next].microsPerQuarter <= 0) {
      counters_.tempoSkipped++;
    } else {
      initialTempo_ = tempos[next].microsPerQuarter;
      validAtZero++;
    }
  }
  // Milliseconds per tracker tick, in single precision.
  const auto tickMs = [this](int32_t micros, bool& clamped) {
    // Example: 500000 µs per quarter at 4 rows per quarter and 4 ticks per row gives 500 / 16 =
    // 31.25, rounded to 31 ms per tick.
    const float exact = static_cast<float>(micros) / 1000.0f / static_cast<float>(rowsPerQuarter_ * kRowTicks);
    const int64_t rounded = RoundSaturated(std::nearbyint(exact));
    const int32_t value = static_cast<int32_t>(std::clamp<int64_t>(rounded, 1, 255));
    // Values are clamped to 1..255 ms; `clamped` reports whether the clamp changed the rounded
    // value.
    clamped = value != rounded;
    return value;
  };
  bool clamped = false;
  initialTickMs_ = tickMs(initialTempo_, clamped);
  // Counters change only for tempos from the file. The default tempo is neither counted as
  // imported nor as clamped.
  if (validAtZero > 0) {
    if (clamped) counters_.tempoClamped++;
    counters_.tempoImported = 1;
    counters_.tempoSkipped += validAtZero - 1;
  }
  // The initial tempo command always opens row 0, with the lowest order so it sorts first.
  rows_[0].commands.push_back({0, ickTempo, kNone, initialTickMs_, 0, INT32_MIN});
  rows_[0].tempoSet = true;
  rows_[0].tempo = initialTickMs_;

  int32_t current = initialTickMs_;
  for (size_t i = next; i < tempos.size(); i++) {
    const TMidiTempo& tempo = tempos[i];
    if (tempo.microsPerQuarter <= 0) {
      counters_.tempoSkipped++;
      continue;
    }
    const int32_t value = tickMs(tempo.microsPerQuarter, clamped);
    const int64_t row = RowOfTick(tempo.tick);
    // A tempo is skipped when it repeats the current value, falls outside the song, lands on the
    // last row of a non-looping song (where the end command goes), or lands on a row that already
    // has a tempo. The first tempo to reach a row keeps it.
    if (value == current || !RowInSong(row) || (!options_.loop && row == last_) || rows_[row].tempoSet) {
      counters_.tempoSkipped++;
      continue;
    }
    // The tempo's index in the sorted list serves as the command's order.
    rows_[row].commands.push_back({0, ickTempo, kNone, value, 0, static_cast<int32_t>(i)});
    rows_[row].tempoSet = true;
    rows_[row].tempo = value;
    counters_.tempoImported++;
    if (clamped) counters_.tempoClamped++;
    current = value;
  }
}

// The four channels with the most notes (drums aside) get voices 0..3.
void MidiConverter::ChooseChannelVoices() {
  std::array<int64_t, kMidiChannels> counts{};
  for (const TMidiNote& note : notes_) {
    if (note.channel != kMidiDrumChannel) counts[note.channel]++;
  }
  channelVoice_.fill(kNone);
  for (int voice = 0; voice < kVoices; voice++) {
    int best = kNone;
    for (int channel = 0; channel < kMidiChannels; channel++) {
      // Strictly greater, so on equal counts the lowest channel wins; channels that already have a
      // voice are passed over.
      if (channelVoice_[channel] == kNone && counts[channel] > 0 && (best == kNone || counts[channel] > counts[best])) {
        best = channel;
      }
    }
    // With fewer than four channels holding notes, the remaining voices get no channel.
    if (best == kNone) break;
    channelVoice_[best] = voice;
  }
}

// The program of each note that may become a tone. Percussion notes keep 0,
// unless their channel is sent to a tone voice: then they follow the same
// rule as every other channel, so the song lists the instrument they play.
void MidiConverter::GivePrograms() {
  for (TMidiNote& note : notes_) {
    const TMidiChannelTarget target = Target(note.channel);
    const bool toTone = target >= TMidiChannelTarget::Tone0 && target <= TMidiChannelTarget::Tone3;
    if (target == TMidiChannelTarget::Ignore || target == TMidiChannelTarget::NoiseDrums) continue;
    if (note.channel == kMidiDrumChannel && !toTone) continue;
    int32_t program = index_.ProgramBefore(note.channel, note.startTick, note.order);
    if (program < 0) {
      const int32_t highest = analysis_.channels[note.channel].highestKey;
      // With no earlier program change, a channel whose highest key is at most 51 gets program 33;
      // every other channel gets program 0.
      program = highest >= 0 && highest <= 51 ? 33 : 0;
    }
    note.program = program;
    // usedPrograms_ decides which tone instruments the song lists, each under an id equal to its
    // program.
    usedPrograms_.insert(program);
  }
}

void MidiConverter::Place() {
  std::vector<const TMidiNote*> pending;
  for (size_t first = 0; first < notes_.size();) {
    const int32_t row = notes_[first].startRow;
    size_t end = first;
    while (end < notes_.size() && notes_[end].startRow == row) end++;
    pending.clear();
    // Highest drum priority placed on this row so far; -1 while none has been placed.
    int bestPriority = -1;
    for (size_t i = first; i < end; i++) {
      const TMidiNote& note = notes_[i];
      const TMidiChannelTarget target = Target(note.channel);
      if (target == TMidiChannelTarget::Ignore) {
        counters_.ignoredByMap++;
      } else if (target >= TMidiChannelTarget::Tone0 && target <= TMidiChannelTarget::Tone3) {
        // Tone0..Tone3 are consecutive enum values, so the difference gives voices 0..3.
        const int voice = static_cast<int>(target) - static_cast<int>(TMidiChannelTarget::Tone0);
        if (PlaceToneNote(note, voice, NoteHasBend(note))) counters_.toneImported++;
      } else if (target == TMidiChannelTarget::NoiseDrums) {
        PlaceDrum(note, row, bestPriority);
      } else if (note.channel == kMidiDrumChannel) {
        // Unlike the NoiseDrums target, a drum-channel note dropped here because drums are off or
        // its row is out of the song is not counted.
        if (options_.importDrums && RowInSong(row)) PlaceDrum(note, row, bestPriority);
      } else {
        pending.push_back(&note);
      }
    }
    // At most one imported drum hit is counted per row, however many drum keys start on it.
    if (bestPriority >= 0) counters_.drumImported++;
    // Auto-channel notes are placed after the row's mapped notes, so mapped notes claim their
    // voices first.
    PlacePending(pending);
    first = end;
  }
}

void MidiConverter::PlaceDrum(const TMidiNote& note, int row, int& bestPriority) {
  if (!options_.importDrums || !RowInSong(row)) {
    counters_.drumDropped++;
    return;
  }
  const TGmDrumHit hit = MapDrumNote(note.key, note.velocity);
  // A hit must have a strictly higher priority to replace the row's noise cell, so among equal
  // priorities the first in sort order stays.
  if (hit.priority > bestPriority) {
    // A weaker hit of the row that this one replaces is dropped as well.
    if (bestPriority >= 0) counters_.drumDropped++;
    rows_[row].noise = {hit.period, hit.drumId, hit.volume};
    bestPriority = hit.priority;
  } else {
    counters_.drumDropped++;
  }
}

void MidiConverter::PlacePending(const std::vector<const TMidiNote*>& pending) {
  switch (options_.voiceStrategy) {
    case TMidiVoiceStrategy::FirstFour:
      for (size_t i = 0; i < pending.size(); i++) {
        // Pending note i goes to voice i, and notes past the fourth are dropped.
        if (i < kVoices) {
          if (PlaceToneNote(*pending[i], static_cast<int>(i), NoteHasBend(*pending[i]))) counters_.toneImported++;
        } else {
          counters_.toneDropped++;
        }
      }
      return;
    case TMidiVoiceStrategy::ByChannel:
      for (const TMidiNote* note : pending) {
        const int voice = channelVoice_[note->channel];
        if (voice == kNone) {
          counters_.toneDropped++;
        } else if (PlaceToneNote(*note, voice, NoteHasBend(*note))) {
          counters_.toneImported++;
        }
      }
      return;
    case TMidiVoiceStrategy::Balanced:
    default:
      break;
  }
  std::vector<bool> taken(pending.size(), false);
  size_t takenCount = 0;
  // Balanced: each voice in turn takes the highest-scoring pending note it can still play.
  for (int voice = 0; voice < kVoices; voice++) {
    const TVoiceState& state = voices_[voice];
    int64_t bestScore = 0;
    size_t best = pending.size();
    for (size_t i = 0; i < pending.size(); i++) {
      const TMidiNote& note = *pending[i];
      if (taken[i] || !RowInSong(note.startRow) || rows_[note.startRow].tones[voice].note >= 0 ||
          note.startRow < state.busyUntilRow) {
        continue;
      }
      // Longer and louder notes score higher, staying on the voice's last channel adds 512, and
      // each semitone from the voice's last key costs 4. Example: 2 rows, velocity 100, same
      // channel, 3 semitones away: 32 + 200 + 512 - 12 = 732.
      int64_t score = 16 * std::max<int64_t>(1, int64_t{note.endRow} - note.startRow) + 2 * int64_t{note.velocity};
      if (note.channel == state.lastChannel) score += 512;
      if (state.lastKey != kNone) score -= 4 * std::abs(note.key - state.lastKey);
      // Uses strict greater-than, so ties go to the earlier pending note.
      if (best == pending.size() || score > bestScore) {
        best = i;
        bestScore = score;
      }
    }
    if (best == pending.size()) continue;
    taken[best] = true;
    takenCount++;
    if (PlaceToneNote(*pending[best], voice, NoteHasBend(*pending[best]))) counters_.toneImported++;
  }
  counters_.toneDropped += static_cast<int32_t>(pending.size() - takenCount);
}

bool MidiConverter::NoteHasBend(const TMidiNote& note) const {
  if (analysis_.pitchBends.empty()) return false;
  const int32_t before = index_.FileOrderBendBefore(note.channel, note.startTick, note.order);
  // A note that starts already bent by 128 or more counts as bent.
  if (std::abs(before) >= 128) return true;
  // A bend within the note at |value| >= 128 or 128 away from `before`.
  return index_.BendOutside(note.channel, note.startTick, note.endTick, std::max(-128, before - 128),
                            std::min(128, before + 128));
}

bool MidiConverter::PlaceToneNote(const TMidiNote& note, int voice, bool bent) {
  const int32_t start = note.startRow;
  if (voice < 0 || voice >= kVoices || !RowInSong(start) || rows_[start].tones[voice].note >= 0 ||
      start < voices_[voice].busyUntilRow) {
    counters_.toneDropped++;
    return false;
  }
  TVoiceState& state = voices_[voice];
  const int32_t end = std::max(note.endRow, start + 1);
  // Clears the voice's last release mark when it lies at or after this start, so the mark cannot
  // cut the new note short.
  if (state.pendingReleaseRow >= start) {
    TImportCell& mark = rows_[state.pendingReleaseRow].tones[voice];
    if (mark.note == kReleaseMark) mark.note = kNone;
  }
  // The previous tone on the voice is cut back to this start, so the volume and bend passes treat
  // it as ended there. Its endTick stays after its startTick.
  if (state.lastTone != kNone && tones_[state.lastTone].endRow > start) {
    TAssignedTone& previous = tones_[state.lastTone];
    previous.endRow = start;
    previous.endTick = std::max(note.startTick, previous.startTick + 1);
  }
  // Velocity 0..127 maps to volume 1..255, e.g. 64 gives 129; the instrument id is the program.
  rows_[start].tones[voice] = {note.key, note.program, std::clamp(2 * note.velocity + 1, 1, 255)};
  state.lastKey = note.key;
  state.lastChannel = note.channel;
  tones_.push_back({note.channel, voice, note.key, note.velocity, note.startTick, note.endTick, start, end, note.order,
                    note.program});
  state.lastTone = static_cast<int32_t>(tones_.size() - 1);
  // Only a bent tone blocks its voice, which keeps later notes from cutting off its slides.
  if (bent) state.busyUntilRow = end;
  // The release mark goes on the end row unless a note already sits there; the end <= last_ test
  // keeps the index inside rows_.
  if (end <= last_ && rows_[end].tones[voice].note < 0) {
    rows_[end].tones[voice] = {kReleaseMark, kNone, kNone};
    state.pendingReleaseRow = end;
  } else {
    state.pendingReleaseRow = kNone;
  }
  return true;
}

// Cell volumes from velocity, channel volume (7) and expression (11): every
// tone at its start, then every event on the tones of its channel sounding at
// its tick, in (tick, order) order. The tones of each channel are swept by
// start tick, keeping those still sounding.
void MidiConverter::ApplyVolumes() {
  for (const TAssignedTone& tone : tones_) {
    if (!RowInSong(tone.startRow)) continue;
    // A tone's start volume uses the levels in effect before its own note-on.
    rows_[tone.startRow].tones[tone.voice].volume =
        NoteVolume(tone.velocity, index_.LevelBefore(tone.channel, tone.startTick, tone.order), tone.program);
  }
  std::vector<TMidiVolumeEvent> events = analysis_.volumeEvents;
  std::stable_sort(events.begin(), events.end(), [](const TMidiVolumeEvent& a, const TMidiVolumeEvent& b) {
    return MidiEventBefore(a.tick, a.order, b.tick, b.order);
  });
  std::array<std::vector<int32_t>, kMidiChannels> byStart;  // tone indexes by start tick
  for (size_t i = 0; i < tones_.size(); i++) byStart[tones_[i].channel].push_back(static_cast<int32_t>(i));
  for (std::vector<int32_t>& list : byStart) {
    std::stable_sort(list.begin(), list.end(),
                     [this](int32_t a, int32_t b) { return tones_[a].startTick < tones_[b].startTick; });
  }
  std::array<size_t, kMidiChannels> nextStart{};
  std::array<std::vector<int32_t>, kMidiChannels> sounding;  // started tones in assigned order
  std::array<int32_t, kMidiChannels> volume, expression;
  volume.fill(127);
  expression.fill(127);

  for (const TMidiVolumeEvent& event : events) {
    const int channel = event.channel;
    (event.controller == 7 ? volume : expression)[channel] = event.value;
    const int64_t row = RowOfTick(event.tick);
    if (!RowInSong(row)) {
      counters_.volumeSkipped++;
      continue;
    }
    std::vector<int32_t>& active = sounding[channel];
    const std::vector<int32_t>& starts = byStart[channel];
    // Tones of the channel that have started by this event join `active`, kept sorted by tone
    // index. A later tone on the same voice and row is therefore written last and wins the cell.
    while (nextStart[channel] < starts.size() && tones_[starts[nextStart[channel]]].startTick <= event.tick) {
      active.insert(std::upper_bound(active.begin(), active.end(), starts[nextStart[channel]]),
                    starts[nextStart[channel]]);
      nextStart[channel]++;
    }
    // Tones ended at or before the event drop out. Events come in tick order, so a removed tone
    // never sounds again.
    std::erase_if(active, [&](int32_t tone) { return tones_[tone].endTick <= event.tick; });
    if (active.empty()) {
      counters_.volumeSkipped++;
      continue;
    }
    const int32_t level = (volume[channel] * expression[channel] + 63) / 127;
    for (int32_t i : active) {
      const TAssignedTone& tone = tones_[i];
      rows_[row].tones[tone.voice].volume = NoteVolume(tone.velocity, level, tone.program);
    }
    counters_.volumeApplied++;
  }
}

void MidiConverter::ApplyPitchBends() {
  // Per channel: each bend's tracker tick, and the next bend with a later one.
  std::array<std::vector<int64_t>, kMidiChannels> trackerTicks;
  std::array<std::vector<size_t>, kMidiChannels> nextLater;
  for (int channel = 0; channel < kMidiChannels; channel++) {
    const std::vector<TMidiPitchBendEvent>& bends = index_.Bends(channel);
    std::vector<int64_t>& ticks = trackerTicks[channel];
    std::vector<size_t>& next = nextLater[channel];
    ticks.resize(bends.size());
    next.resize(bends.size());
    for (size_t i = 0; i < bends.size(); i++) ticks[i] = TrackerTickOf(bends[i].tick);
    for (size_t i = bends.size(); i-- > 0;) {
      // next[i] is the first later index with a greater tracker tick, or the end of the list.
      // Example: tracker ticks 8, 8, 12 give next = 2, 2, 3.
      next[i] = i + 1 >= bends.size() ? bends.size() : ticks[i + 1] > ticks[i] ? i + 1 : next[i + 1];
    }
  }
  for (const TAssignedTone& tone : tones_) {
    const int channel = tone.channel;
    const int32_t start = index_.BendBefore(channel, tone.startTick, tone.order);
    int32_t current = start;
    // A tone that starts already bent gets an instant slide (0 ticks) at tick 0 of its start row.
    if (std::abs(start) >= 128) {
      const int32_t target = SlideTargetMilliHz(tone.key, start, index_.RangeBefore(channel, tone.startTick, tone.order));
      (AddToneSlide(tone.startRow, 0, tone.voice, target, 0, tone.order) ? counters_.slidesApplied
                                                                          : counters_.slidesSkipped)++;
    }
    const std::vector<TMidiPitchBendEvent>& bends = index_.Bends(channel);
    const auto [first, last] = index_.BendsWithin(channel, tone.startTick, tone.endTick);
    for (size_t i = first; i < last; i++) {
      const TMidiPitchBendEvent& bend = bends[i];
      // A bend less than 128 away from the last applied value is too small to slide to.
      if (std::abs(bend.value - current) < 128) {
        counters_.slidesSkipped++;
        continue;
      }
      const int64_t trackerTick = trackerTicks[channel][i];
      const int64_t row = trackerTick / kRowTicks;
      // Rounding can place a bend that is inside the tone's ticks on a row outside the tone's
      // rows.
      if (row < tone.startRow || row >= tone.endRow) {
        counters_.slidesSkipped++;
        continue;
      }
      const size_t next = nextLater[channel][i];
      // The slide lasts until the next later bend within the tone, or one row for the last bend.
      const int64_t duration = next < last ? trackerTicks[channel][next] - trackerTick : kRowTicks;
      const int32_t target = SlideTargetMilliHz(tone.key, bend.value, index_.RangeBefore(channel, bend.tick, bend.order));
      // The slide's position within its row: tracker tick 10 is tick 2 of row 2.
      if (AddToneSlide(row, trackerTick % kRowTicks, tone.voice, target, duration, bend.order)) {
        current = bend.value;
        counters_.slidesApplied++;
      } else {
        counters_.slidesSkipped++;
      }
    }
  }
}

bool MidiConverter::AddToneSlide(int64_t row, int64_t tick, int voice, int32_t target, int64_t ticks, int32_t order) {
  if (!RowInSong(row) || voice < 0 || voice >= kVoices || target < 1 ||
      rows_[row].tones[voice].note == kReleaseMark) {
    return false;
  }
  const int32_t atTick = static_cast<int32_t>(std::clamp<int64_t>(tick, 0, 255));
  const int32_t slideTicks = static_cast<int32_t>(std::clamp<int64_t>(ticks, 0, 255));
  target = std::clamp(target, 1, kMaxTargetMilliHz);
  // A second slide for the same voice and tick replaces the first, so the latest bend wins.
  for (TImportTimedCmd& command : rows_[row].commands) {
    if (command.kind == ickToneSlide && command.tick == atTick && command.voice == voice) {
      command.value = target;
      command.slideTicks = slideTicks;
      command.order = order;
      return true;
    }
  }
  rows_[row].commands.push_back({atTick, ickToneSlide, voice, target, slideTicks, order});
  return true;
}

// Every program and drum sound fits in one song, each under its own id.
static_assert(kGmProgramCount + kGmDrumCount <= kMaxSongInstruments);
static_assert(kGmFirstDrumId + kGmDrumCount - 1 <= kHighestInstrumentId);

MusicJson MidiConverter::Instruments() {
  std::array<int32_t, kGmProgramCount> peaks{};
  if (options_.modulationAsVibrato) {
    // Each program takes the highest controller 1 peak of any channel with a note on it; notes
    // that GivePrograms skipped count as program 0.
    for (const TMidiNote& note : notes_) {
      peaks[note.program] = std::max(peaks[note.program], analysis_.modulationPeak[note.channel]);
    }
  }
  MusicJson instruments = MusicJson::array();
  // std::set iterates in ascending order, so the tone instruments are listed by increasing id.
  for (int32_t program : usedPrograms_) {
    bool vibrato = false;
    instruments.push_back(BuildToneInstrumentJson(program, program, std::clamp(peaks[program], 0, 127), vibrato));
    if (vibrato) counters_.vibratoInstruments++;
  }
  std::array<bool, kGmDrumCount> drums{};
  for (const TImportRow& row : rows_) {
    // Only drums actually placed are listed; each is flagged at index instrument - kGmFirstDrumId.
    if (row.noise.period >= 0) drums[row.noise.instrument - kGmFirstDrumId] = true;
  }
  for (int i = 0; i < kGmDrumCount; i++) {
    if (drums[i]) instruments.push_back(BuildDrumInstrumentJson(GmDrum(i)));
  }
  return instruments;
}

std::string MidiConverter::SongJson(const MusicJson& instruments) const {
  MusicJson song = MusicJson::object();
  song["version"] = 1;
  song["format"] = "tracker";
  song["tickMs"] = initialTickMs_;
  song["volume"] = std::clamp(options_.masterVolume, 0, 255);
  song["loop"] = options_.loop;
  song["loopStartRow"] = 0;
  song["rowTicks"] = kRowTicks;
  song["instruments"] = instruments;
  MusicJson rows = MusicJson::array();
  static constexpr const char* kCellKeys[kVoices] = {"ch0", "ch1", "ch2", "ch3"};
  for (const TImportRow& row : rows_) {
    MusicJson object = MusicJson::object();
    for (int voice = 0; voice < kVoices; voice++) {
      const TImportCell& cell = row.tones[voice];
      // Cells with nothing set are left out, so a row with nothing at all becomes an empty object.
      if (cell.note == kNone && cell.instrument == kNone && cell.volume == kNone) continue;
      MusicJson& out = object[kCellKeys[voice]] = MusicJson::object();
      if (cell.note == kReleaseMark) {
        out["off"] = true;
      } else if (cell.note >= 0) {
        out["note"] = cell.note;
      }
      if (cell.instrument >= 0) out["inst"] = cell.instrument;
      if (cell.volume >= 0) out["volume"] = cell.volume;
    }
    if (row.noise.period >= 0) {
      object["noise"] = {{"period", row.noise.period}, {"inst", row.noise.instrument}, {"volume", row.noise.volume}};
    }
    if (!row.commands.empty()) {
      std::vector<TImportTimedCmd> commands = row.commands;
      // Commands are written by tick, then by order: at tick 0 the initial tempo (INT32_MIN) comes
      // first and end (INT32_MAX) comes last.
      std::stable_sort(commands.begin(), commands.end(), [](const TImportTimedCmd& a, const TImportTimedCmd& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
      });
      MusicJson& list = object["cmds"] = MusicJson::array();
      for (const TImportTimedCmd& command : commands) {
        MusicJson entry = MusicJson::object();
        entry["tick"] = command.tick;
        if (command.kind == ickTempo) {
          entry["type"] = "tempo";
          entry["tickMs"] = command.value;
        } else if (command.kind == ickToneSlide) {
          entry["type"] = "toneSlide";
          entry["ch"] = command.voice;
          entry["targetMilliHz"] = command.value;
          entry["ticks"] = command.slideTicks;
        } else {
          entry["type"] = "end";
        }
        list.push_back(std::move(entry));
      }
    }
    rows.push_back(std::move(object));
  }
  song["rows"] = std::move(rows);
  return song.dump();
}

std::string MidiConverter::Report(const std::string& title) const {
  const std::string_view trimmed = TrimText(title);
  const TMidiAnalysis& a = analysis_;
  const TImportCounters& c = counters_;
  // One item per line, joined with CRLF; an empty or blank title is shown as "Imported MIDI". The
  // initial BPM is 60,000,000 divided by the microseconds per quarter, so 500000 gives 120.00.
  const std::string lines[] = {
      "Imported \"" + std::string(trimmed.empty() ? "Imported MIDI" : trimmed) + "\"",
      Format("MIDI type: %d, tracks: %d, PPQ: %d", a.format, a.declaredTracks, a.division),
      "Quantization: " + QuantizationText(options_.quantization) +
          ", strategy: " + VoiceStrategyText(options_.voiceStrategy),
      Format("Rows: %d, initial tickMs: %d, rowTicks: %d, initial BPM: %.2f", last_ + 1, initialTickMs_, kRowTicks,
             60000000.0 / initialTempo_),
      Format("Tone notes imported: %d, dropped: %d", c.toneImported, c.toneDropped),
      Format("Drum hits imported: %d, dropped: %d", c.drumImported, c.drumDropped),
      Format("Ignored by channel map: %d", c.ignoredByMap),
      Format("Tempo changes imported: %d, skipped: %d, clamped: %d", c.tempoImported, c.tempoSkipped, c.tempoClamped),
      Format("Volume (CC7/CC11) events applied: %d, skipped: %d", c.volumeApplied, c.volumeSkipped),
      Format("Tone instruments emitted: %d", static_cast<int>(usedPrograms_.size())),
      Format("Pitch bend range events: %d", static_cast<int>(a.pitchBendRanges.size())),
      Format("Pitch bend slides applied: %d, skipped: %d", c.slidesApplied, c.slidesSkipped),
      Format("Vibrato instruments (modulation + idiomatic): %d", c.vibratoInstruments),
      Format("Sustain events: %d", a.sustainEvents),
      Format("Skipped metadata/bank-select events: %d (metadata: %d, bank select: %d)",
             a.metadataEvents + a.bankSelects, a.metadataEvents, a.bankSelects),
      Format("Unsupported MIDI events ignored: %d (controllers: %d, channel: %d, sysex: %d)", a.unsupportedEvents,
             a.unsupportedControllers, a.unsupportedChannelEvents, a.sysexEvents),
  };
  std::string report;
  for (const std::string& line : lines) {
    if (!report.empty()) report += "\r\n";
    report += line;
  }
  return report;
}

}  // namespace

// The defaults are the member initialisers of TMidiImportOptions.
TMidiImportOptions DefaultMidiImportOptions() { return TMidiImportOptions{}; }

std::string QuantizationText(TMidiQuantization quantization) {
  switch (quantization) {
    case TMidiQuantization::Eighth: return "1/8";
    case TMidiQuantization::ThirtySecond: return "1/32";
    case TMidiQuantization::Sixteenth:
    // Unknown values fall back to 1/16, matching the 4 rows per quarter of RowsPerQuarter.
    default: return "1/16";
  }
}

std::string VoiceStrategyText(TMidiVoiceStrategy strategy) {
  switch (strategy) {
    case TMidiVoiceStrategy::FirstFour: return "First 4 voices";
    case TMidiVoiceStrategy::ByChannel: return "By MIDI channel";
    case TMidiVoiceStrategy::Balanced:
    default: return "Balanced voices";
  }
}

std::string ChannelTargetText(TMidiChannelTarget target) {
  switch (target) {
    case TMidiChannelTarget::Ignore: return "Ignore";
    case TMidiChannelTarget::Tone0: return "Tone 0";
    case TMidiChannelTarget::Tone1: return "Tone 1";
    case TMidiChannelTarget::Tone2: return "Tone 2";
    case TMidiChannelTarget::Tone3: return "Tone 3";
    case TMidiChannelTarget::NoiseDrums: return "Noise Drums";
    case TMidiChannelTarget::Auto:
    default: return "Auto";
  }
}

int32_t RowsPerQuarter(TMidiQuantization quantization) {
  switch (quantization) {
    case TMidiQuantization::Eighth: return 2;
    case TMidiQuantization::ThirtySecond: return 8;
    case TMidiQuantization::Sixteenth:
    default: return 4;
  }
}

bool ImportMidiToTrackerJson(const TMidiAnalysis& analysis, const std::string& title, const TMidiImportOptions& options,
                             std::string& json, std::string& report, std::string& error) {
  json.clear();
  report.clear();
  error.clear();
  // The outputs are cleared first, so a failed conversion leaves json and report empty.
  return MidiConverter(analysis, options).Convert(title, json, report, error);
}

bool ImportMidiFile(const std::string& fileName, const std::string& title, const TMidiImportOptions& options,
                    std::string& json, std::string& report, std::string& error) {
  TMidiAnalysis analysis;
  // options.applySustain decides whether pedal-held notes are lengthened while the file is read.
  if (!ReadMidiFile(fileName, options.applySustain, analysis, error)) return false;
  return ImportMidiToTrackerJson(analysis, title, options, json, report, error);
}
