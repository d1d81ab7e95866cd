/*
 * Reads a song document's JSON into a TSongDef for the tracker player. SongDefFromJson parses the
 * text and reads the song-level numbers. It then reads the instrument table through
 * ReadInstruments and ReadInstrument, and each row through ReadRow, which reads the five cells
 * with ReadCell and the row's commands with ReadCommand. Values go through NumberOr and
 * JsonTextInt32, so numeric strings count as numbers, and a missing or unreadable member falls
 * back to a default. Amounts are clamped into ranges instead of being refused. Each row keeps its
 * commands sorted by tick, and the first tick-0 command is also kept as FirstCommand.
 */
#include "ide/music/synth/song_def.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ide/music/core/music_text.h"
#include "ide/music/core/note_names.h"
#include "ide/music/core/song_document.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/core/song_reader.h"
#include "ide/music/core/zmu_decoder.h"
#include "ide/music/synth/player_voice.h"

namespace {

// Member names of a row's cells in channel order; the entry at kSongNoiseChannel is read as a
// noise cell.
constexpr const char* kCellKeys[kSongChannels] = {"ch0", "ch1", "ch2", "ch3", "noise"};

// A number or a numeric string, as the compiler reads it; else `fallback`.
int32_t NumberOr(const MusicJson& object, const char* key, int32_t fallback) {
  const MusicJson* member = JsonMember(object, key);
  if (member == nullptr) return fallback;
  // A member that is present but has no numeric reading also gives the fallback.
  return JsonTextInt32(*member).value_or(fallback);
}

// A wave or noise-mode member by name, or by its number within 0..highest as
// the compiler reads it; else `fallback` (a name).
std::string NamedMember(const MusicJson& object, const char* key, const std::vector<std::string>& names,
                        const std::string& fallback) {
  const MusicJson* member = JsonMember(object, key);
  if (member == nullptr) return fallback;
  // A numeric member selects by index. An index outside `names` gives the fallback and does not
  // fall through to the string case, so with the empty list used for "type" every number gives the
  // fallback.
  if (std::optional<int32_t> index = JsonTextInt32(*member)) {
    if (*index >= 0 && static_cast<size_t>(*index) < names.size()) return names[*index];
    return fallback;
  }
  // A string that is not a number is returned as written, without checking it against `names`; any
  // other JSON kind gives the fallback.
  return member->is_string() ? member->get<std::string>() : fallback;
}

// What the compiler would refuse, clamped into its ranges; a duty below 1
// is first the player's default 50.
void ClampToSongRanges(TSongInstrument& instrument) {
  instrument.Duty = NormalDuty(instrument.Duty);
  // Each field listed in kSongInstrumentFields is clamped through its member pointer, so a field
  // added to that table is clamped here with no change to this loop.
  for (const TSongInstrumentField& field : kSongInstrumentFields) {
    instrument.*field.Member = field.Range.Clamp(instrument.*field.Member);
  }
}

TSongInstrument ReadInstrument(const MusicJson& object) {
  const std::string type = NamedMember(object, "type", {}, "tone");
  const std::string wave = NamedMember(object, "wave", kWaveNames, "square");
  // With no noiseMode member, the wave name is passed as the mode as well.
  const std::string mode = JsonMember(object, "noiseMode") != nullptr
                               ? NamedMember(object, "noiseMode", kNoiseModeNames, "white")
                               : wave;
  const TSongInstrument spec = MakeInstrumentSpec(
      type, wave, mode, NumberOr(object, "volume", 192), NumberOr(object, "duty", 50),
      NumberOr(object, "decayTicks", 0), NumberOr(object, "slideTargetPeriod", 0), NumberOr(object, "slideTicks", 0),
      NumberOr(object, "attackMs", 0), NumberOr(object, "decayMs", 0), NumberOr(object, "sustain", 0),
      NumberOr(object, "releaseMs", 0));
  // MakeInstrumentSpec leaves vibrato, PWM and tremolo at 0.
  TSongInstrument instrument = spec;
  // The id is kept in the record; ReadInstruments has already limited it to
  // 0..kHighestInstrumentId.
  instrument.Id = NumberOr(object, "id", -1);
  // Vibrato and PWM are read only for instruments that are not noise; tremolo is read for both
  // kinds.
  if (instrument.Kind != skNoise) {
    instrument.VibratoDepth = NumberOr(object, "vibratoDepth", 0);
    instrument.VibratoRate = NumberOr(object, "vibratoRate", 0);
    instrument.VibratoDelay = NumberOr(object, "vibratoDelay", 0);
    instrument.PwmDepth = NumberOr(object, "pwmDepth", 0);
    instrument.PwmRate = NumberOr(object, "pwmRate", 0);
    instrument.PwmDelay = NumberOr(object, "pwmDelay", 0);
  }
  instrument.TremoloDepth = NumberOr(object, "tremoloDepth", 0);
  instrument.TremoloRate = NumberOr(object, "tremoloRate", 0);
  instrument.TremoloDelay = NumberOr(object, "tremoloDelay", 0);
  // Runs after the members set here, so any of them listed in kSongInstrumentFields is clamped as
  // well.
  ClampToSongRanges(instrument);
  return instrument;
}

// Ids outside 0..255 are skipped (the strict reading refuses them), so the
// table never has more than kHighestInstrumentId + 1 slots.
std::vector<TSongInstrument> ReadInstruments(const MusicJson& document) {
  std::vector<TSongInstrument> table;
  const MusicJson* list = JsonMember(document, "instruments");
  if (list == nullptr || !list->is_array()) return table;
  for (const MusicJson& element : *list) {
    if (!element.is_object()) continue;
    const int32_t id = NumberOr(element, "id", -1);
    if (id < 0 || id > kHighestInstrumentId) continue;
    // The table grows to the highest id seen, and slots whose ids are never given stay default
    // records. Example: ids 3 and 1 give four slots, with slots 0 and 2 left at the default.
    if (static_cast<size_t>(id) >= table.size()) table.resize(static_cast<size_t>(id) + 1);
    // A duplicate id overwrites the earlier instrument, so the last one in the list wins.
    table[id] = ReadInstrument(element);
  }
  return table;
}

// A note or period as the compiler reads it: numbers and numeric strings,
// "OFF", note names and "N" periods; "---" or an empty text is no note.
// Anything else is unplayable: -1 for a note, 1 for a period.
TSongCell ReadCell(const MusicJson& cell, bool noise) {
  TSongCell result;
  const MusicJson* value = JsonMember(cell, noise ? "period" : "note");
  // "off": true takes precedence over any note or period in the same cell.
  if (const MusicJson* off = JsonMember(cell, "off"); off && off->is_boolean() && off->get<bool>()) {
    result.HasNote = true;
    result.IsOff = true;
  } else if (value != nullptr) {
    std::optional<int32_t> number = JsonTextInt32(*value);
    // Only string values yield text, trimmed and upper-cased; a JSON number leaves the text empty.
    const std::string text = value->is_string() ? UpperText(TrimText(value->get_ref<const std::string&>())) : "";
    // HasNote is false only for a string that is empty or "---". A value of any other kind, even
    // an unreadable one, counts as a note.
    result.HasNote = !(value->is_string() && (text.empty() || text == "---"));
    result.IsOff = text == "OFF";
    // Names are tried only when the value had no numeric reading. Example: on the noise channel
    // "N12" parses 12 as the period; on a tone channel the text goes through ParseNoteName.
    if (!number && text.size() > 1) {
      if (noise && text[0] == 'N') {
        number = ParseInt32(std::string_view(text).substr(1));
      } else if (!noise) {
        if (std::optional<int> note = ParseNoteName(text)) number = *note;
      }
    }
    if (noise) {
      // The clamp also applies to readable numbers, so a period outside kCellPeriodRange is pulled
      // to its nearest bound.
      result.Period = kCellPeriodRange.Clamp(number.value_or(1));
    } else {
      result.Note = number.value_or(-1);
    }
  }
  // A note, instrument or wait code out of range is ignored when played.
  result.Inst = NumberOr(cell, "inst", -1);
  const int32_t volume = NumberOr(cell, "volume", -1);
  // Any negative volume means none; every other volume is clamped into kSongVolumeRange.
  result.Volume = volume < 0 ? -1 : kSongVolumeRange.Clamp(volume);
  // Dur is not checked here: WaitCodeTicks turns a code outside 1..15 into no automatic off.
  result.Dur = NumberOr(cell, "dur", -1);
  return result;
}

// A command's amounts clamped into the compiler's ranges. A channel, mode,
// duty or tone-slide target out of range, and a period or slide length below
// 1, are left as read: the player ignores such a command.
void ClampToSongRanges(TSongTimedCmd& command) {
  switch (command.Kind) {
    case sckTempo:
      command.A = kSongTickMsRange.Clamp(command.A);
      break;
    case sckVolume:
      command.A = kSongVolumeRange.Clamp(command.A);
      break;
    case sckTranspose:
      command.A = kTransposeRange.Clamp(command.A);
      break;
    case sckToneSlide:
      command.C = kSongByteRange.Clamp(command.C);
      break;
    case sckNoiseEnvelope:
      command.A = kSongByteRange.Clamp(command.A);
      break;
    case sckNoiseSlide:
      // Only the upper bounds are applied here, so amounts below 1 remain for the player to
      // ignore.
      command.A = std::min(command.A, kNoisePeriodRange.Max);
      command.B = std::min(command.B, kSongByteRange.Max);
      break;
    case sckNoisePeriod:
      command.A = std::min(command.A, kNoisePeriodRange.Max);
      break;
    default:
      break;
  }
}

TSongTimedCmd ReadCommand(const MusicJson& command, int32_t tick, int32_t tickMs, int32_t volume) {
  TSongTimedCmd result;
  result.Tick = tick;
  std::string type;
  // The type is compared trimmed and lower-cased from its text form, so " Transpose " also
  // matches.
  if (const MusicJson* member = JsonMember(command, "type")) type = LowerText(TrimText(JsonTextForm(*member)));
  // A transpose that names a channel becomes the player's channel transpose; a transpose without
  // "ch" is left to ReadSongCommand.
  if (type == "transpose" && JsonMember(command, "ch") != nullptr) {
    result.Kind = kSongCmdChannelTranspose;
    // The channel is not range-checked here; ApplyCommand ignores channels outside
    // 0..kSongChannels-1.
    result.A = JsonNumberOr(command, "ch", 0);
    result.B = kTransposeRange.Clamp(JsonNumberOr(command, "value", 0));
    return result;
  }
  const TSongCommand read = ReadSongCommand(command, tickMs, volume);
  result.Kind = read.Kind;
  result.A = read.A;
  result.B = read.B;
  result.C = read.C;
  ClampToSongRanges(result);
  return result;
}

void AddCommand(TSongRow& row, const TSongTimedCmd& command) {
  // Unknown kinds are dropped, so neither Commands nor FirstCommand ever holds sckUnknown.
  if (command.Kind == sckUnknown) return;
  // Only the first tick-0 command read becomes FirstCommand; every known command, including that
  // one, is still appended to Commands.
  if (command.Tick == 0 && row.FirstCommand.Kind == sckUnknown) {
    row.FirstCommand = command;
  }
  row.Commands.push_back(command);
}

TSongRow ReadRow(const MusicJson& row, int32_t rowTicks, int32_t tickMs, int32_t volume) {
  TSongRow result;
  // A row that is not an object still takes its index, with five default cells and no commands.
  if (!row.is_object()) return result;
  for (int c = 0; c < kSongChannels; c++) {
    const MusicJson* cell = JsonMember(row, kCellKeys[c]);
    // A cell that is missing or not an object keeps HasNote false, Inst -1 and Volume -1, so its
    // channel does nothing on that row.
    if (cell != nullptr && cell->is_object()) result.Cells[c] = ReadCell(*cell, c == kSongNoiseChannel);
  }
  if (const MusicJson* command = JsonMember(row, "cmd"); command && command->is_object()) {
    // The single "cmd" member always runs at tick 0.
    AddCommand(result, ReadCommand(*command, 0, tickMs, volume));
  }
  if (const MusicJson* list = JsonMember(row, "cmds"); list && list->is_array()) {
    // Ticks are clamped into 0..rowTicks-1, and a rowTicks below 1 still leaves tick 0. Example:
    // rowTicks 8 with "tick": 12 gives tick 7.
    const int32_t lastTick = std::max(rowTicks, 1) - 1;
    for (const MusicJson& command : *list) {
      if (!command.is_object()) continue;
      const int32_t tick = std::clamp(JsonNumberOr(command, "tick", 0), 0, lastTick);
      AddCommand(result, ReadCommand(command, tick, tickMs, volume));
    }
  }
  // The stable sort keeps the written order among commands on the same tick, so "cmd" runs before
  // any tick-0 entry of "cmds".
  std::stable_sort(result.Commands.begin(), result.Commands.end(),
                   [](const TSongTimedCmd& a, const TSongTimedCmd& b) { return a.Tick < b.Tick; });
  return result;
}

}  // namespace

int32_t WaitCodeTicks(int32_t code) {
  // Codes are 1-based indexes into kZmuStandardWaits. Any code outside 1..size gives 0, which the
  // player treats as no automatic off.
  if (code < 1 || code > static_cast<int32_t>(kZmuStandardWaits.size())) return 0;
  return kZmuStandardWaits[code - 1];
}

TSongDef SongDefFromJson(std::string_view jsonText) {
  MusicJson document;
  std::string error;
  if (!ReadSongJson(jsonText, document, error)) throw std::runtime_error(error);
  if (!document.is_object()) throw std::runtime_error("Generated music JSON is not an object");

  TSongDef song;
  // When the members are absent, the defaults are 72 ms per tick and volume 185, both passed
  // through the normalisers.
  song.TickMs = NormalTickMs(JsonNumberOr(document, "tickMs", 72));
  song.Volume = NormalSongVolume(JsonNumberOr(document, "volume", 185));
  // 8 as in the compiler, so that the preview and the game agree.
  song.RowTicks = kSongRowTicksRange.Clamp(JsonNumberOr(document, "rowTicks", 8));
  const MusicJson* loop = JsonMember(document, "loop");
  // Loop is false only when "loop" is the boolean false; a missing or non-boolean member means the
  // song loops.
  song.Loop = loop == nullptr || !loop->is_boolean() || loop->get<bool>();
  // LoopStartRow is clamped to its range but not to the row count; the player ends the song when
  // the loop row names no row.
  song.LoopStartRow = kSongLoopStartRowRange.Clamp(JsonNumberOr(document, "loopStartRow", 0));
  song.Instruments = ReadInstruments(document);
  if (const MusicJson* rows = JsonMember(document, "rows"); rows && rows->is_array()) {
    song.Rows.reserve(rows->size());
    // Rows are read with the clamped RowTicks, so a command's tick never passes the end of its
    // row.
    for (const MusicJson& row : *rows) song.Rows.push_back(ReadRow(row, song.RowTicks, song.TickMs, song.Volume));
  }
  return song;
}

// Goes through the JSON text, so a tab is read by the same lenient rules as any document and fails
// with the same exceptions.
TSongDef BuildSongDef(const TMusicTabModel& tab) { return SongDefFromJson(BuildSongJson(tab)); }
