/*
 * Compiles a tracker song document into the binary music resource, throwing CompileFailure at the
 * first fault and turning it into an error text at the public entry points. Compile checks the
 * song header and reads the instruments into a table by id. It then writes the header and
 * instrument section, and CompileRows walks the rows tick by tick, turning cells and commands into
 * events through CompileCell and CompileCommand. All bytes pass through one writer whose state
 * every step shares: silence builds up as a pending wait that is written just before the next
 * event, and a standard wait right after a note is folded into the note byte. Repeated per-channel
 * volume or instrument settings are skipped. Each event's offset and row are recorded so that
 * CheckPlayable can verify jump targets and trace decoder faults back to rows once writing ends.
 */
#include "ide/music/core/music_compiler.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "ide/music/core/music_files.h"
#include "ide/music/core/note_names.h"
#include "ide/music/core/song_document.h"
#include "ide/music/core/song_reader.h"
#include "ide/music/core/zmu_decoder.h"

namespace {

// Channels 0..3 are tone channels and channel 4 is noise; kCellKeys gives each one's key in a row
// object, in the order cells are compiled.
constexpr int kChannels = 5;
constexpr int kNoiseChannel = 4;
constexpr const char* kCellKeys[kChannels] = {"ch0", "ch1", "ch2", "ch3", "noise"};

// Carries the first fault out of any depth of the compiler; CompileMusicJson catches it and turns
// it into the result's error text.
struct CompileFailure {
  std::string text;
};

[[noreturn]] void Fail(std::string text) { throw CompileFailure{std::move(text)}; }

// Reads an integer member through ReadSongIntField with the given default and range, turning a
// rejected value into a failure whose text carries label.
int32_t StrictInt(const MusicJson& object, const char* key, int32_t fallback, TSongRange range,
                  const std::string& label) {
  int32_t value = 0;
  std::string error;
  if (!ReadSongIntField(object, key, fallback, range, label, value, error)) Fail(error);
  return value;
}

// One command of a row: its tick inside the row, and its order, which is 0 for "cmd" and i + 1 for
// cmds[i]. The order breaks ties, so a row's "cmd" runs before any cmds entry on the same tick.
struct RowCommandRef {
  int32_t tick;
  int32_t order;
  const MusicJson* command;
  std::string label;
};

// What a cell did to its channel: Nothing leaves a scheduled note-off standing, while NoteOn and
// NoteOff replace it.
enum class CellResult { Nothing, NoteOn, NoteOff };

// Single use: Compile fills the writer state and moves bytes_ out, so each compilation needs a
// fresh object, as CompileMusicJson makes.
class MusicCompiler {
 public:
  std::vector<uint8_t> Compile(std::string_view jsonText);

 private:
  // Writer primitives.
  void PutByte(int64_t value);
  // Little-endian: 300 is written as 0x2C then 0x01.
  void PutU16(int32_t value) {
    PutByte(value & 0xFF);
    PutByte((value >> 8) & 0xFF);
  }
  void BeginEvent();
  void FlushPendingWait();
  void AddWait(int64_t ticks);
  void NoteEvent(int channel, int32_t data);
  void Event(std::initializer_list<int64_t> bytes);
  void ChannelVolume(int channel, int32_t volume);

  void ReadInstruments(const MusicJson& document);
  void WriteInstrumentSection();
  void CompileRows(const MusicJson& document);
  CellResult CompileCell(int channel, const MusicJson& cell, const std::string& label, int64_t& durationTicks);
  void SelectInstrument(int channel, const MusicJson& inst, const std::string& label);
  bool CompileCommand(const MusicJson& command, const std::string& label);
  void CheckPlayable();

  std::vector<uint8_t> bytes_;
  // Size of the header plus the instrument section; every recorded offset and the loop offset are
  // measured from here, not from the start of bytes_.
  uint32_t streamBase_ = 0;
  bool loop_ = true;
  int32_t loopStartRow_ = 0;
  // Instruments indexed by id; a later instrument with an id already seen replaces the earlier
  // one.
  std::array<std::optional<TSongInstrumentSpec>, kHighestInstrumentId + 1> instruments_;
  // Position of each id in the written instrument table, or -1 where the id is absent; the
  // instrument-select event carries this position, not the id.
  std::array<int, kHighestInstrumentId + 1> instrumentIndex_{};

  // Writer state: per channel the last volume written, the pending wait and the last note event.
  std::array<int32_t, kChannels> lastVolume_{};
  // Ticks of silence not yet written; waits add up here and are written only when the next event
  // starts or a flush is forced.
  uint64_t pendingWait_ = 0;
  // Offset of the first byte of the last note event while nothing has been written after it, else
  // -1; AddWait may fold a standard wait into that byte.
  int64_t lastNotePosition_ = -1;
  // Instrument id selected on each channel, -1 when unknown, so selecting the same instrument
  // again writes no event.
  std::array<int32_t, kChannels> currentInstrument_{};
  // Absolute tick at which each channel's note ends by its duration, -1 when none; it may lie
  // beyond the current row and is then handled in a later row.
  std::array<int64_t, kChannels> scheduledOff_{};

  // For the checks after writing: the row of each event, and the jumps.
  int currentRow_ = 0;
  // Pairs of (stream offset, row) for each event and each written wait, appended as bytes grow so
  // they stay sorted by offset, which the searches in CheckPlayable need.
  std::vector<std::pair<uint32_t, int>> eventRows_;
  // Label and target offset of every jump command, checked after writing.
  std::vector<std::pair<std::string, int32_t>> jumps_;
};

// Fails before the output reaches kZmuMaxLength bytes; values outside 0..255 are clamped rather
// than wrapped, so -1 is written as 0.
void MusicCompiler::PutByte(int64_t value) {
  if (bytes_.size() >= kZmuMaxLength) Fail("compiled music is larger than 65535 bytes");
  bytes_.push_back(static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255)));
}

// Every event first writes the wait that precedes it, then records its own offset and row.
void MusicCompiler::BeginEvent() {
  FlushPendingWait();
  eventRows_.emplace_back(static_cast<uint32_t>(bytes_.size()) - streamBase_, currentRow_);
}

// Writes the pending wait in pieces of at most kMaxWaitTicks, so 300000 ticks become 262143 then
// 37857; up to 63 ticks fit in one byte, 0x80 + ticks.
void MusicCompiler::FlushPendingWait() {
  while (pendingWait_ > 0) {
    const uint64_t ticks = std::min(pendingWait_, kMaxWaitTicks);
    pendingWait_ -= ticks;
    eventRows_.emplace_back(static_cast<uint32_t>(bytes_.size()) - streamBase_, currentRow_);
    if (ticks <= 63) {
      PutByte(0x80 + static_cast<int64_t>(ticks));
      continue;
    }
    // Longer pieces are 0x80 followed by the ticks in 7-bit groups, lowest first, with the high
    // bit set on all but the last: 200 ticks becomes 0x80, 0xC8, 0x01.
    PutByte(0x80);
    for (uint64_t rest = ticks;;) {
      const uint8_t group = rest & 0x7F;
      rest >>= 7;
      PutByte(rest != 0 ? (group | 0x80) : group);
      if (rest == 0) break;
    }
  }
  // Once a wait byte follows the last note, no later wait may be folded into that note.
  lastNotePosition_ = -1;
}

// A wait that comes directly after a note event, with nothing pending, and equals entry code of
// kZmuStandardWaits is stored as code + 1 in the low bits of the note's first byte, channel * 16,
// instead of as a wait of its own. For example, channel 1 with the third standard wait gives 0x13.
// Other waits build up in pendingWait_.
void MusicCompiler::AddWait(int64_t ticks) {
  if (ticks <= 0) return;
  if (lastNotePosition_ >= 0 && pendingWait_ == 0) {
    for (size_t code = 0; code < kZmuStandardWaits.size(); code++) {
      if (kZmuStandardWaits[code] != ticks) continue;
      bytes_[lastNotePosition_] |= static_cast<uint8_t>(code + 1);
      lastNotePosition_ = -1;
      return;
    }
  }
  pendingWait_ += static_cast<uint64_t>(ticks);
  lastNotePosition_ = -1;
}

// Writes channel * 16 and the note data, 0 meaning note-off, and remembers the position so a
// following wait can be folded into the first byte.
void MusicCompiler::NoteEvent(int channel, int32_t data) {
  BeginEvent();
  const int64_t position = static_cast<int64_t>(bytes_.size());
  PutByte(channel * 16);
  PutByte(data);
  lastNotePosition_ = position;
}

// Clearing lastNotePosition_ stops a later wait from being folded into an earlier note across this
// event.
void MusicCompiler::Event(std::initializer_list<int64_t> bytes) {
  BeginEvent();
  for (int64_t byte : bytes) PutByte(byte);
  lastNotePosition_ = -1;
}

// Skips the 0xE1 event when the channel's recorded volume already matches.
void MusicCompiler::ChannelVolume(int channel, int32_t volume) {
  if (lastVolume_[channel] == volume) return;
  Event({0xE1, channel, volume});
  lastVolume_[channel] = volume;
}

// Order matters: instruments must be read before their section is written, and streamBase_ is
// fixed after that section so row offsets count from the event stream.
std::vector<uint8_t> MusicCompiler::Compile(std::string_view jsonText) {
  MusicJson document;
  std::string error;
  if (!ReadSongJson(jsonText, document, error)) Fail(error);
  if (!document.is_object()) Fail("music file root must be a JSON object");
  const MusicJson* version = JsonMember(document, "version");
  // The version must be a JSON number equal to 1; a missing or non-number version is reported as
  // 0.
  if (version == nullptr || !version->is_number() || version->get<double>() != 1.0) {
    Fail("unsupported music format version: " + (version && version->is_number() ? version->dump() : "0") +
         " (only version 1 is supported)");
  }
  const MusicJson* format = JsonMember(document, "format");
  if (LowerText(format && format->is_string() ? format->get_ref<const std::string&>() : "") != "tracker") {
    Fail("music file format must be \"tracker\"");
  }
  const int32_t tickMs = StrictInt(document, "tickMs", 72, kSongTickMsRange, "song");
  const int32_t volume = StrictInt(document, "volume", 185, kSongVolumeRange, "song");
  const MusicJson* loop = JsonMember(document, "loop");
  // A "loop" that is missing or not a boolean counts as true.
  loop_ = loop == nullptr || !loop->is_boolean() || loop->get<bool>();
  loopStartRow_ = StrictInt(document, "loopStartRow", 0, kSongLoopStartRowRange, "song");
  ReadInstruments(document);

  // Header: 0x11 when looping, 0x10 otherwise, then tick length and volume; a looping song
  // reserves bytes 3 and 4 for the loop offset, which is patched when the loop row is reached.
  PutByte(loop_ ? 0x11 : 0x10);
  PutByte(tickMs);
  PutByte(volume);
  if (loop_) PutU16(0);
  WriteInstrumentSection();
  streamBase_ = static_cast<uint32_t>(bytes_.size());
  CompileRows(document);
  CheckPlayable();
  return std::move(bytes_);
}

void MusicCompiler::ReadInstruments(const MusicJson& document) {
  const MusicJson* list = JsonMember(document, "instruments");
  if (list == nullptr || !list->is_array()) Fail("music file must contain an instruments array");
  if (list->empty()) Fail("music file must contain at least one instrument");
  for (size_t i = 0; i < list->size(); i++) {
    const MusicJson& element = (*list)[i];
    if (!element.is_object()) Fail("instrument #" + std::to_string(i) + " must be a JSON object");
    TSongInstrumentSpec spec;
    std::string error;
    if (!ReadSongInstrument(element, static_cast<int>(i), spec, error)) Fail(error);
    instruments_[spec.Id] = spec;
  }
}

// Writes the count, then one 26-byte record for each present id in ascending order: seven single
// bytes, then envelope, vibrato, PWM and tremolo settings with 16-bit times low byte first. Ids
// take consecutive table positions, so ids 0, 3 and 9 land at 0, 1 and 2.
void MusicCompiler::WriteInstrumentSection() {
  const auto count = std::count_if(instruments_.begin(), instruments_.end(), [](const auto& entry) { return entry.has_value(); });
  if (count > kMaxSongInstruments) Fail(TooManyInstrumentsText());
  PutByte(count);
  int next = 0;
  for (size_t id = 0; id < instruments_.size(); id++) {
    instrumentIndex_[id] = -1;
    if (!instruments_[id]) continue;
    instrumentIndex_[id] = next++;
    const TSongInstrumentSpec& spec = *instruments_[id];
    for (int32_t byte : {spec.Id, spec.Kind, spec.Wave, spec.Volume, spec.Duty, spec.NoiseMode, spec.DecayTicks}) {
      PutByte(byte);
    }
    PutU16(spec.AttackMs);
    PutU16(spec.DecayMs);
    PutByte(spec.Sustain);
    PutU16(spec.ReleaseMs);
    PutByte(spec.VibratoDepth);
    PutByte(spec.VibratoRate);
    PutU16(spec.VibratoDelay);
    PutByte(spec.PwmDepth);
    PutByte(spec.PwmRate);
    PutU16(spec.PwmDelay);
    PutByte(spec.TremoloDepth);
    PutByte(spec.TremoloRate);
    PutU16(spec.TremoloDelay);
  }
}

// Walks the rows in order while keeping an absolute tick, with each row spanning rowTicks ticks.
// Cell events are written at the row start, then the walk advances to each scheduled note-off or
// command tick, writing the wait in between. An end command stops the walk, so later rows are
// never read.
void MusicCompiler::CompileRows(const MusicJson& document) {
  const int32_t rowTicks = StrictInt(document, "rowTicks", 8, kSongRowTicksRange, "song");
  const MusicJson* rows = JsonMember(document, "rows");
  if (rows == nullptr || !rows->is_array()) Fail("music file must contain a rows array");
  if (rows->empty()) Fail("music file must contain at least one row");
  if (loop_ && static_cast<size_t>(loopStartRow_) >= rows->size()) Fail("loopStartRow is outside the rows array");

  // Volume 255 counts as already set on every channel at the start, so an explicit 255 before any
  // instrument change writes no event.
  lastVolume_.fill(255);
  currentInstrument_.fill(-1);
  scheduledOff_.fill(-1);
  int64_t tick = 0;
  int endRow = -1;
  std::vector<RowCommandRef> commands;
  for (size_t r = 0; r < rows->size() && endRow < 0; r++) {
    currentRow_ = static_cast<int>(r);
    const std::string label = "row " + std::to_string(r);
    const MusicJson& row = (*rows)[r];
    if (!row.is_object()) Fail(label + " must be a JSON object");
    // At the loop row the pending wait is written first so the loop offset points past it; then
    // the offset is patched into bytes 3 and 4. Volume and instrument memory is reset so the next
    // settings are written again, since this point is also reached by looping from the end.
    if (loop_ && static_cast<int32_t>(r) == loopStartRow_) {
      FlushPendingWait();
      const uint32_t offset = static_cast<uint32_t>(bytes_.size()) - streamBase_;
      bytes_[3] = offset & 0xFF;
      bytes_[4] = (offset >> 8) & 0xFF;
      currentInstrument_.fill(-1);
      lastVolume_.fill(-1);
      lastNotePosition_ = -1;
    }
    const int64_t rowStart = tick;
    for (int c = 0; c < kChannels; c++) {
      const MusicJson* cell = JsonMember(row, kCellKeys[c]);
      if (cell == nullptr) continue;
      const std::string cellLabel = label + " " + kCellKeys[c];
      if (!cell->is_object()) Fail(cellLabel + " must be a JSON object");
      int64_t duration = 0;
      const CellResult result = CompileCell(c, *cell, cellLabel, duration);
      // A NoteOn with a duration schedules its off from the row start: a 12-tick note in a row
      // starting at tick 16 ends at tick 28, which may fall in a later row. A NoteOff or a note
      // without a duration cancels any earlier schedule, and a cell that did nothing keeps it.
      if (result == CellResult::Nothing) continue;
      scheduledOff_[c] = -1;
      if (result == CellResult::NoteOn && duration > 0) scheduledOff_[c] = rowStart + duration;
    }

    commands.clear();
    // "cmd" runs at tick 0, and "cmds" entries run at their own tick, which must lie inside the
    // row.
    if (const MusicJson* command = JsonMember(row, "cmd")) {
      if (!command->is_object()) Fail(label + " cmd must be a JSON object");
      commands.push_back({0, 0, command, label + " cmd"});
    }
    if (const MusicJson* list = JsonMember(row, "cmds")) {
      if (!list->is_array()) Fail(label + " cmds must be a JSON array");
      for (size_t i = 0; i < list->size(); i++) {
        const std::string commandLabel = label + " cmds[" + std::to_string(i) + "]";
        const MusicJson& command = (*list)[i];
        if (!command.is_object()) Fail(commandLabel + " must be a JSON object");
        int32_t commandTick = 0;
        if (const MusicJson* at = JsonMember(command, "tick"); at && at->is_number()) {
          // A missing or non-number tick means 0; a non-integer number such as 2.5 becomes -1 and
          // fails the check below.
          commandTick = JsonTextInt32(*at).value_or(-1);
        }
        if (commandTick < 0 || commandTick >= rowTicks) {
          Fail(commandLabel + " tick must be 0.." + std::to_string(rowTicks - 1));
        }
        commands.push_back({commandTick, static_cast<int32_t>(i) + 1, &command, commandLabel});
      }
    }
    // Sorted by tick, then by order, so "cmd" precedes any cmds entry on the same tick and cmds
    // keep their listed order.
    std::stable_sort(commands.begin(), commands.end(), [](const RowCommandRef& a, const RowCommandRef& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    size_t next = 0;
    bool ended = false;
    // Runs every command due at absolute tick at, in sorted order, stopping at the first end
    // command; commands after it in the row are dropped.
    auto compileAt = [&](int64_t at) {
      while (!ended && next < commands.size() && rowStart + commands[next].tick == at) {
        const RowCommandRef& ref = commands[next++];
        ended = CompileCommand(*ref.command, ref.label);
      }
    };
    compileAt(rowStart);
    const int64_t rowEnd = rowStart + rowTicks;
    int64_t current = rowStart;
    // Steps to the nearest of: the row end, a note-off due after current and within the row, and
    // the next command's tick. Example: rowTicks 8 from tick 0, with a note-off at 5 and a command
    // at 3, gives waits of 3, 2 and 3; the command runs at 3 and the off is written at 5.
    while (!ended && current < rowEnd) {
      int64_t point = rowEnd;
      for (int64_t off : scheduledOff_) {
        if (off > current && off <= rowEnd) point = std::min(point, off);
      }
      if (next < commands.size()) point = std::min(point, rowStart + commands[next].tick);
      AddWait(point - current);
      current = point;
      // Note-offs due now are written in channel order, before commands on the same tick.
      for (int c = 0; c < kChannels; c++) {
        if (scheduledOff_[c] != current) continue;
        NoteEvent(c, 0);
        scheduledOff_[c] = -1;
      }
      compileAt(current);
    }
    // After an end command the tick is not advanced and no further rows are compiled.
    if (ended) {
      endRow = static_cast<int>(r);
    } else {
      tick = rowEnd;
    }
  }
  // Flushing writes the last row's trailing silence before the final 0xC0, which is appended only
  // when no end command was met.
  FlushPendingWait();
  if (endRow < 0) Event({0xC0});
  // A loop start after the end row is never reached by the walk, so the loop offset in the header
  // would stay unpatched.
  if (loop_ && endRow >= 0 && loopStartRow_ > endRow) {
    Fail("loopStartRow " + std::to_string(loopStartRow_) + " lies after the end command in row " +
         std::to_string(endRow));
  }
}

// The instrument must exist and suit the channel: tone instruments on channels 0..3, noise
// instruments on channel 4. Choosing a new one writes 0xEC with its table position and records its
// volume as the channel's volume, so an equal "volume" in the same cell writes nothing.
void MusicCompiler::SelectInstrument(int channel, const MusicJson& inst, const std::string& label) {
  if (!inst.is_number() && !inst.is_string()) Fail(label + ": \"inst\" must be a number");
  // Numbers and numeric strings are accepted; anything else that fails to parse becomes -1 and is
  // reported as a missing instrument.
  const int32_t id = JsonTextInt32(inst).value_or(-1);
  const std::string prefix = label + ": instrument " + std::to_string(id);
  if (id < 0 || id > kHighestInstrumentId || !instruments_[id]) Fail(prefix + " does not exist");
  const TSongInstrumentSpec& spec = *instruments_[id];
  if (channel < kNoiseChannel && spec.Kind == skNoise) Fail(prefix + " is not a tone instrument");
  if (channel == kNoiseChannel && spec.Kind != skNoise) Fail(prefix + " is not a noise instrument");
  if (instrumentIndex_[id] < 0) Fail(prefix + " missing from the instrument table");
  if (id == currentInstrument_[channel]) return;
  Event({0xEC, channel, instrumentIndex_[id]});
  lastVolume_[channel] = spec.Volume;
  currentInstrument_[channel] = id;
}

// Handled in this order: instrument, volume, duration, then the note, so an instrument change is
// written before the note that uses it. "dur" is a wait code counted from 1 and looked up in
// kZmuStandardWaits; without it durationTicks stays 0 and no note-off is scheduled.
CellResult MusicCompiler::CompileCell(int channel, const MusicJson& cell, const std::string& label,
                                      int64_t& durationTicks) {
  if (const MusicJson* inst = JsonMember(cell, "inst")) SelectInstrument(channel, *inst, label);
  if (JsonMember(cell, "volume") != nullptr) ChannelVolume(channel, StrictInt(cell, "volume", 255, kSongVolumeRange, label));
  if (JsonMember(cell, "dur") != nullptr) durationTicks = kZmuStandardWaits[StrictInt(cell, "dur", 1, kWaitCodeRange, label) - 1];
  if (const MusicJson* off = JsonMember(cell, "off"); off && off->is_boolean() && off->get<bool>()) {
    NoteEvent(channel, 0);
    return CellResult::NoteOff;
  }
  const bool noise = channel == kNoiseChannel;
  const MusicJson* value = JsonMember(cell, "note");
  // On the noise channel "period" takes precedence over "note".
  if (noise && JsonMember(cell, "period") != nullptr) value = JsonMember(cell, "period");
  if (value == nullptr) return CellResult::Nothing;

  // Numbers must lie between 0 and the channel's maximum. Strings are trimmed and uppercased:
  // empty or "---" means no note, "OFF" means note-off, "n12" means period 12 on the noise
  // channel, and a tone channel takes a note name.
  const int32_t highest = noise ? kCellPeriodRange.Max : kNoteRange.Max;
  const std::string invalid = label + (noise ? ": invalid noise period" : ": invalid note");
  int32_t data = 0;
  if (value->is_number()) {
    std::optional<int32_t> number = JsonTextInt32(*value);
    if (!number || *number < 0 || *number > highest) Fail(invalid);
    data = *number;
  } else if (value->is_string()) {
    const std::string text = UpperText(TrimText(value->get_ref<const std::string&>()));
    if (text.empty() || text == "---") return CellResult::Nothing;
    if (text == "OFF") {
      NoteEvent(channel, 0);
      return CellResult::NoteOff;
    }
    std::optional<int32_t> parsed;
    if (noise) {
      if (text.size() > 1 && text[0] == 'N') parsed = ParseInt32(std::string_view(text).substr(1));
    } else if (std::optional<int> note = ParseNoteName(text)) {
      parsed = *note;
    }
    if (!parsed || *parsed < 0 || *parsed > highest) Fail(invalid);
    data = *parsed;
  } else {
    Fail(invalid);
  }
  NoteEvent(channel, data);
  // A noise note above 0, played with a noise instrument that has a slide target, also writes the
  // slide event with the same bytes a noiseSlide command writes; because an event follows the
  // note, a later wait is not folded into it.
  if (noise && data > 0 && currentInstrument_[channel] >= 0) {
    const TSongInstrumentSpec& spec = *instruments_[currentInstrument_[channel]];
    if (spec.Kind == skNoise && spec.SlideTargetPeriod > 0) {
      Event({0xE7, kNoiseChannel, spec.SlideTargetPeriod, spec.SlideTicks});
    }
  }
  return CellResult::NoteOn;
}

// Returns true only for an end command. The type is read as text from a string, number or boolean,
// then trimmed and lowercased. "jump" and a "transpose" with "ch" are handled here, every other
// type is classified by ReadSongCommand, and an unrecognised one fails.
bool MusicCompiler::CompileCommand(const MusicJson& command, const std::string& label) {
  std::string rawType;
  if (const MusicJson* member = JsonMember(command, "type")) rawType = JsonTextForm(*member);
  const std::string type = LowerText(TrimText(rawType));
  if (type.empty()) Fail(label + ": command type is empty");
  bool ended = false;
  if (type == "jump") {
    const int32_t offset = StrictInt(command, "offset", 0, kJumpOffsetRange, label);
    // The offset goes out low byte first and is kept so that CheckPlayable can confirm it lands on
    // an event start.
    Event({0xC3, offset & 0xFF, offset >> 8});
    jumps_.emplace_back(label, offset);
  } else if (type == "transpose" && JsonMember(command, "ch") != nullptr) {
    const int32_t channel = StrictInt(command, "ch", 0, kChannelRange, label);
    const int32_t value = StrictInt(command, "value", 0, kTransposeRange, label);
    // Masking stores negative steps in two's complement: -12 becomes 0xF4.
    Event({0xE4, channel, value & 0xFF});
  } else {
    switch (ReadSongCommand(command, 72, 255).Kind) {
      case sckEnd:
        Event({0xC0});
        ended = true;
        break;
      case sckTempo:
        Event({0xC2, StrictInt(command, "tickMs", 72, kSongTickMsRange, label)});
        break;
      case sckVolume:
        Event({0xC1, StrictInt(command, "volume", 255, kSongVolumeRange, label)});
        break;
      case sckStopAll:
        Event({0xC4});
        // Clears every scheduled note-off, so none is written later for the stopped notes.
        scheduledOff_.fill(-1);
        break;
      case sckTranspose:
        Event({0xC5, StrictInt(command, "value", 0, kTransposeRange, label) & 0xFF});
        break;
      case sckChannelStop: {
        const int32_t channel = StrictInt(command, "ch", 0, kChannelRange, label);
        Event({0xE3, channel});
        scheduledOff_[channel] = -1;
        break;
      }
      case sckDuty: {
        const int32_t channel = StrictInt(command, "ch", 0, kToneChannelRange, label);
        Event({0xE2, channel, StrictInt(command, "value", 50, kDutyRange, label)});
        break;
      }
      case sckToneSlide: {
        const int32_t channel = StrictInt(command, "ch", 0, kToneChannelRange, label);
        const uint32_t target = ToneSlideTargetMilliHz(command);
        if (target < static_cast<uint32_t>(kToneSlideTargetRange.Min) ||
            target > static_cast<uint32_t>(kToneSlideTargetRange.Max)) {
          Fail(label + ": tone-slide target must resolve to 0.001..65535 Hz "
                       "(\"targetMilliHz\", \"targetNote\" or legacy \"targetFrequency\")");
        }
        const int32_t ticks = StrictInt(command, "ticks", 0, kSongByteRange, label);
        // The target goes out as four bytes, lowest first: 440000 becomes 0xC0, 0xB6, 0x06, 0x00.
        Event({0xE9, channel, target & 0xFF, (target >> 8) & 0xFF, (target >> 16) & 0xFF, target >> 24, ticks});
        break;
      }
      case sckNoiseMode: {
        int32_t mode = 0;
        std::string error;
        if (!ReadSongNamedField(command, "mode", 0, kNoiseModeNames, kNoiseModeRange.Max, label, mode, error)) {
          Fail(error);
        }
        if (!kNoiseModeRange.Holds(mode)) Fail(label + ": noise mode must be between 0 and 3");
        Event({0xE5, kNoiseChannel, mode});
        break;
      }
      case sckNoiseEnvelope:
        Event({0xE6, kNoiseChannel, StrictInt(command, "decayTicks", 0, kSongByteRange, label)});
        break;
      case sckNoiseSlide: {
        const int32_t target = StrictInt(command, "targetPeriod", 1, kNoisePeriodRange, label);
        Event({0xE7, kNoiseChannel, target, StrictInt(command, "ticks", 0, kSongByteRange, label)});
        break;
      }
      case sckNoisePeriod:
        Event({0xE8, kNoiseChannel, StrictInt(command, "period", 1, kNoisePeriodRange, label)});
        break;
      case sckUnknown:
        Fail(label + ": unknown command \"" + type + "\"");
    }
  }
  return ended;
}

// Checks the finished bytes twice. First, each jump offset must equal a recorded event or wait
// offset, found by binary search over the offset-sorted eventRows_. Then the bytes are decoded,
// and FindOverlongStep reports either a cycle through the loop with no duration or a tick carrying
// too many events.
void MusicCompiler::CheckPlayable() {
  for (const auto& [label, offset] : jumps_) {
    const bool startsEvent = std::binary_search(
        eventRows_.begin(), eventRows_.end(), std::pair<uint32_t, int>(static_cast<uint32_t>(offset), 0),
        [](const std::pair<uint32_t, int>& a, const std::pair<uint32_t, int>& b) { return a.first < b.first; });
    if (!startsEvent) Fail(label + ": jump offset " + std::to_string(offset) + " does not start an event");
  }
  ZmuDocument decoded;
  std::string error;
  if (!DecodeZmu(bytes_, decoded, error)) Fail("compiled music does not decode: " + error);
  std::optional<ZmuStepFault> fault = FindOverlongStep(decoded);
  if (!fault) return;
  if (fault->cycle && fault->throughLoop) {
    Fail("the loop from row " + std::to_string(loopStartRow_) + " has no duration");
  }
  // The faulty event is traced to a row through the last recorded entry at or before its offset;
  // before the first entry, row 0 is used.
  const uint32_t offset = decoded.events[fault->event].offset;
  auto found = std::upper_bound(eventRows_.begin(), eventRows_.end(), offset,
                                [](uint32_t at, const std::pair<uint32_t, int>& entry) { return at < entry.first; });
  const int row = found == eventRows_.begin() ? 0 : std::prev(found)->second;
  Fail("row " + std::to_string(row) + ": more than 64 events fall on one tick (the player stops at the 65th)");
}

}  // namespace

// Any other standard exception's message also becomes the error text; ok is set only after bytes
// are assigned.
MusicCompileResult CompileMusicJson(std::string_view jsonText) {
  MusicCompileResult result;
  try {
    result.bytes = MusicCompiler().Compile(jsonText);
    result.ok = true;
  } catch (const CompileFailure& failure) {
    result.error = failure.text;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

// The target is written only after compilation succeeds; a failed compile just sets error.
bool CompileMusicJson(std::string_view jsonText, const std::string& targetPath, std::string& error) {
  MusicCompileResult result = CompileMusicJson(jsonText);
  if (!result.ok) {
    error = result.error;
    return false;
  }
  return WriteMusicFile(targetPath, result.bytes.data(), result.bytes.size(), error);
}

bool CompileMusicSourceFile(const std::string& sourcePath, const std::string& targetPath, std::string& error) {
  std::string text;
  if (!ReadMusicFile(sourcePath, "music source file", text, error)) return false;
  return CompileMusicJson(text, targetPath, error);
}
