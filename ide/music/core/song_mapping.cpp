/*
 * Maps between the music tab's text grid and the song JSON in both directions. BuildSongJson turns
 * instrument rows into objects, each channel cell's four texts into a cell object and the command
 * column into a "cmds" array. ApplySongJson reads the settings as the compiler reads numbers,
 * replaces instruments and rows, and writes cells back through CellJsonToTexts. Each direction
 * writes a parameter group only when one of its values is above 0, so blank grid cells and absent
 * members stand for the same zeros.
 */
#include "ide/music/core/song_mapping.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "ide/music/core/note_names.h"
#include "ide/music/core/song_reader.h"
#include "ide/music/core/timed_commands.h"

namespace {

// Cell member keys in channel order. The last is the noise channel, which is why callers pass
// channel == kTrackerChannels - 1 as isNoise.
constexpr const char* kCellKeys[kTrackerChannels] = {"ch0", "ch1", "ch2", "ch3", "noise"};

int32_t IntOr(std::string_view text, int32_t fallback) { return ParseTrimmedInt32(text).value_or(fallback); }

// At least two digits, as the grid shows ids, durations and periods.
std::string TwoDigits(int32_t value) {
  char text[16];
  // %.2d pads to at least two digits: 5 gives "05", -3 gives "-03" and 123 stays "123". Any int32
  // fits the buffer.
  std::snprintf(text, sizeof text, "%.2d", value);
  return text;
}

bool IsBlankOr(std::string_view text, std::string_view empty) { return text.empty() || text == empty; }

// A member read as the compiler reads numbers: a JSON integer or a numeric
// string (anything else counts as absent). Large values saturate, for clamping.
std::optional<int64_t> NumberMember(const MusicJson& object, const char* key) {
  const MusicJson* member = JsonMember(object, key);
  if (member == nullptr) return std::nullopt;
  // An unsigned value above INT64_MAX saturates instead of wrapping negative, so a huge number
  // still clamps to the top of its range later.
  if (member->is_number_unsigned()) {
    uint64_t value = member->get<uint64_t>();
    return value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                : static_cast<int64_t>(value);
  }
  if (member->is_number_integer()) return member->get<int64_t>();
  if (member->is_string()) {
    // A string must be one trimmed 32-bit integer: " 12 " gives 12, while "1.5" counts as absent.
    if (std::optional<int32_t> value = ParseTrimmedInt32(member->get_ref<const std::string&>())) return *value;
  }
  return std::nullopt;
}

int64_t NumberOr(const MusicJson& object, const char* key, int64_t fallback) {
  return NumberMember(object, key).value_or(fallback);
}

// A three-part cell from member values (each saturated to 32 bits): empty
// when none is above 0.
std::string Triple(int64_t a, int64_t b, int64_t c) {
  // Each part clamps to 32 bits first, so 5000000000 shows as 2147483647.
  auto part = [](int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  return FormatTriple(part(a), part(b), part(c));
}

std::string StringOr(const MusicJson& object, const char* key, const std::string& fallback) {
  const MusicJson* member = JsonMember(object, key);
  return member && member->is_string() ? member->get_ref<const std::string&>() : fallback;
}

// A wave or noise-mode member: a name as written, a number in range as its name.
std::string NameOr(const MusicJson& object, const char* key, const std::vector<std::string>& names,
                   const std::string& fallback) {
  const MusicJson* member = JsonMember(object, key);
  if (member == nullptr) return fallback;
  if (member->is_string()) return member->get_ref<const std::string&>();
  // A number within the list becomes its name, so wave 2 gives "saw". Any other number keeps its
  // text form, so 9 shows as "9". Booleans and null take the fallback.
  if (member->is_number()) {
    std::optional<int32_t> index = JsonTextInt32(*member);
    if (index && *index >= 0 && *index < static_cast<int32_t>(names.size())) return names[*index];
    return JsonTextForm(*member);
  }
  return fallback;
}

MusicJson InstrumentRowToJson(const TInstrumentRowTexts& row) {
  auto cell = [&row](TInstrumentColumn column) { return TrimText(row[column]); };
  // A blank or unreadable id becomes -1, and a blank name then becomes "Instrument -1".
  const int32_t id = IntOr(row[icId], -1);
  const int32_t volume = IntOr(row[icVolume], 192);
  const int32_t duty = IntOr(row[icDuty], 50);
  // A blank type means tone. Any other text matters below only by whether it equals "noise".
  std::string type = LowerText(cell(icType));
  if (type.empty()) type = "tone";
  const std::string wave = LowerText(cell(icWave));
  const int32_t attack = IntOr(cell(icAttackMs), 0);
  const int32_t decay = IntOr(cell(icDecayMs), 0);
  const int32_t sustain = IntOr(cell(icSustain), 0);
  const int32_t release = IntOr(cell(icReleaseMs), 0);
  const int32_t vibratoDepth = IntOr(cell(icVibratoDepth), 0);
  const int32_t vibratoRate = IntOr(cell(icVibratoRate), 0);
  const int32_t vibratoDelay = IntOr(cell(icVibratoDelay), 0);
  const std::array<int32_t, 3> pwm = ParseTriple(cell(icPwm));
  const std::array<int32_t, 3> tremolo = ParseTriple(cell(icTremolo));
  std::string name(cell(icName));
  if (name.empty()) name = "Instrument " + std::to_string(id);

  MusicJson instrument = MusicJson::object();
  instrument["id"] = id;
  instrument["name"] = name;
  instrument["type"] = type;
  // A noise instrument writes its mode from the wave column instead of a wave; InstrumentJsonToRow
  // fills that column from noiseMode.
  if (type != "noise") {
    instrument["wave"] = wave.empty() ? "square" : wave;
    instrument["duty"] = duty;
    // A group is written whenever one of its values is set: the compiled
    // record keeps a rate or a delay even without a depth.
    if (vibratoDepth > 0 || vibratoRate > 0 || vibratoDelay > 0) {
      instrument["vibratoDepth"] = vibratoDepth;
      instrument["vibratoRate"] = vibratoRate;
      instrument["vibratoDelay"] = vibratoDelay;
    }
    if (pwm[0] > 0 || pwm[1] > 0 || pwm[2] > 0) {
      instrument["pwmDepth"] = pwm[0];
      instrument["pwmRate"] = pwm[1];
      instrument["pwmDelay"] = pwm[2];
    }
  } else {
    instrument["noiseMode"] = wave.empty() ? "white" : wave;
    if (!cell(icSlide).empty()) {
      // Only target and ticks are read: "40 8" gives 40 and 8. A target of 0 writes no slide at
      // all, dropping the ticks.
      const std::array<int32_t, 3> slide = ParseTriple(cell(icSlide), 2);
      if (slide[0] > 0) {
        instrument["slideTargetPeriod"] = slide[0];
        instrument["slideTicks"] = slide[1];
      }
    }
    if (const int32_t decayTicks = IntOr(cell(icDecayTicks), 0); decayTicks > 0) {
      instrument["decayTicks"] = decayTicks;
    }
  }
  // Tremolo and the envelope are written for both kinds, since their reader fields serve tone and
  // noise alike.
  if (tremolo[0] > 0 || tremolo[1] > 0 || tremolo[2] > 0) {
    instrument["tremoloDepth"] = tremolo[0];
    instrument["tremoloRate"] = tremolo[1];
    instrument["tremoloDelay"] = tremolo[2];
  }
  if (attack > 0 || decay > 0 || release > 0 || sustain > 0) {
    instrument["attackMs"] = attack;
    instrument["decayMs"] = decay;
    instrument["sustain"] = sustain;
    instrument["releaseMs"] = release;
  }
  instrument["volume"] = volume;
  return instrument;
}

TInstrumentRowTexts InstrumentJsonToRow(const MusicJson& element, size_t index) {
  TInstrumentRowTexts row;
  // A non-object entry becomes an all-empty row, which BuildSongJson leaves out on saving because
  // its id cell is blank.
  if (!element.is_object()) return row;
  const std::string number = std::to_string(index);
  // A missing id falls back to the entry's position, so the third entry without one shows 2.
  row[icId] = std::to_string(NumberOr(element, "id", static_cast<int64_t>(index)));
  row[icName] = StringOr(element, "name", "Instrument " + number);
  row[icType] = StringOr(element, "type", "tone");
  auto positive = [&element](const char* key) { return NumberOr(element, key, 0); };
  if (LowerText(TrimText(row[icType])) != "noise") {
    row[icWave] = NameOr(element, "wave", kWaveNames, "square");
    row[icDuty] = std::to_string(NumberOr(element, "duty", 50));
    // Rate shows when depth or rate is set, so a rate set alone survives the round trip. Depth and
    // delay each show only when above 0.
    if (positive("vibratoDepth") > 0) row[icVibratoDepth] = std::to_string(positive("vibratoDepth"));
    if (positive("vibratoDepth") > 0 || positive("vibratoRate") > 0) {
      row[icVibratoRate] = std::to_string(positive("vibratoRate"));
    }
    if (positive("vibratoDelay") > 0) row[icVibratoDelay] = std::to_string(positive("vibratoDelay"));
    // Negative parts print as written when another part is above 0, e.g. -1:5:0.
    row[icPwm] = Triple(positive("pwmDepth"), positive("pwmRate"), positive("pwmDelay"));
  } else {
    row[icWave] = NameOr(element, "noiseMode", kNoiseModeNames, "white");
    row[icDuty] = "50";
    if (positive("slideTargetPeriod") > 0) {
      // Written as "target ticks", which ParseTriple(…, 2) reads back. A missing slideTicks shows
      // as "40 0".
      row[icSlide] = std::to_string(positive("slideTargetPeriod")) + " " + std::to_string(positive("slideTicks"));
    }
    if (positive("decayTicks") > 0) row[icDecayTicks] = std::to_string(positive("decayTicks"));
  }
  row[icTremolo] = Triple(positive("tremoloDepth"), positive("tremoloRate"), positive("tremoloDelay"));
  const std::pair<const char*, TInstrumentColumn> envelope[] = {
      {"attackMs", icAttackMs}, {"decayMs", icDecayMs}, {"sustain", icSustain}, {"releaseMs", icReleaseMs}};
  // Each envelope value shows only above 0. InstrumentRowToJson writes all four once any is above
  // 0, so the blank ones reload as 0.
  for (const auto& [key, column] : envelope) {
    if (positive(key) > 0) row[column] = std::to_string(positive(key));
  }
  row[icVolume] = std::to_string(NumberOr(element, "volume", 192));
  return row;
}

std::string RowCommandsText(const MusicJson& row) {
  std::string text;
  auto append = [&text](const std::string& piece) { text += (text.empty() ? "" : "; ") + piece; };
  const MusicJson* single = JsonMember(row, "cmd");
  const MusicJson* list = JsonMember(row, "cmds");
  const bool hasList = list != nullptr && list->is_array();
  // Both forms compile; the single command comes first (tick 0, before the list).
  if (single != nullptr && single->is_object()) append(CommandJsonToText(*single));
  if (hasList) {
    for (const MusicJson& command : *list) {
      if (command.is_object()) append(CommandJsonToTimedText(command));
    }
  }
  return text;
}

}  // namespace

std::array<int32_t, 3> ParseTriple(std::string_view text, int count) {
  // Colons become blanks, so "30:4:0" and "30 4 0" split alike. Runs of blanks are skipped before
  // each part.
  std::string spaced(text);
  for (char& c : spaced) {
    if (c == ':') c = ' ';
  }
  std::array<int32_t, 3> values{};
  size_t position = 0;
  for (int part = 0; part < count; part++) {
    while (position < spaced.size() && spaced[position] == ' ') position++;
    size_t end = spaced.find(' ', position);
    if (end == std::string::npos) end = spaced.size();
    // A part past the end is an empty view and reads 0, so "30:x" gives 30, 0, 0. Text after the
    // count-th part is ignored.
    values[part] = IntOr(std::string_view(spaced).substr(position, end - position), 0);
    position = end;
  }
  return values;
}

std::string FormatTriple(int32_t a, int32_t b, int32_t c) {
  if (a <= 0 && b <= 0 && c <= 0) return {};
  return std::to_string(a) + ":" + std::to_string(b) + ":" + std::to_string(c);
}

std::optional<uint32_t> PitchArgumentToMilliHz(std::string_view text) {
  const std::string_view argument = TrimText(text);
  const std::string lower = LowerText(argument);
  // A text longer than "hz" that ends in it is a frequency, and the trimmed part before it goes to
  // ParseHzToMilliHz. "hz" alone falls through and fails.
  if (lower.size() > 2 && lower.ends_with("hz")) {
    return ParseHzToMilliHz(TrimText(std::string_view(lower).substr(0, lower.size() - 2)));
  }
  // Otherwise the text is a note name or a bare MIDI number: "A-4" and "69" give the same table
  // entry, and "128" gives nothing.
  std::optional<int> note = ParseNoteName(argument);
  if (!note) {
    std::optional<int32_t> number = ParseInt32(argument);
    if (number && *number >= 0 && *number <= 127) note = *number;
  }
  if (!note || MidiNoteToMilliHz(*note) == 0) return std::nullopt;
  return MidiNoteToMilliHz(*note);
}

std::optional<MusicJson> CommandCellToJson(std::string_view text) {
  if (TrimText(text).empty()) return std::nullopt;
  // The whole untrimmed text goes to the shared command parser, with this file's pitch reader for
  // slide targets.
  return CommandsTextToJsonArray(text, PitchArgumentToMilliHz);
}

std::optional<MusicJson> CellTextsToJson(std::string_view noteText, std::string_view instrument,
                                         std::string_view volume, std::string_view duration, bool isNoise) {
  // Only the note is upper-cased, so "c-4" and "off" read as C-4 and OFF.
  const std::string note = UpperText(TrimText(noteText));
  instrument = TrimText(instrument);
  volume = TrimText(volume);
  duration = TrimText(duration);
  const bool othersBlank = instrument.empty() && volume.empty() && duration.empty();
  const bool othersNone = instrument == ".." && volume == ".." && duration == "..";
  // The cell is empty only when the note is blank with blank others, or "---" with others all
  // blank or all "..". A "---" note with "01", ".." and ".." still builds a cell.
  if ((note.empty() && othersBlank) || (note == "---" && (othersBlank || othersNone))) return std::nullopt;

  MusicJson cell = MusicJson::object();
  if (note == "OFF") {
    cell["off"] = true;
  } else if (!IsBlankOr(note, "---")) {
    const char* key = isNoise ? "period" : "note";
    std::optional<int32_t> value;
    if (isNoise) {
      // A period may be written N12 or 12, and both give 12. Anything else is kept as the string.
      if (note.size() >= 2 && note[0] == 'N') value = ParseInt32(std::string_view(note).substr(1));
      if (!value) value = ParseInt32(note);
    } else if (std::optional<int> named = ParseNoteName(note)) {
      value = *named;
    } else {
      value = ParseInt32(note);
    }
    if (value) {
      cell[key] = *value;
    } else {
      cell[key] = note;
    }
  }
  const std::pair<const char*, std::string_view> numbers[] = {{"inst", instrument}, {"volume", volume}};
  for (const auto& [key, text] : numbers) {
    if (IsBlankOr(text, "..")) continue;
    if (std::optional<int32_t> value = ParseInt32(text)) cell[key] = *value;
  }
  // A duration alone makes no cell. It is written only after a note, off, instrument or volume
  // went in.
  if (!IsBlankOr(duration, "..") && !cell.empty()) {
    if (std::optional<int32_t> value = ParseInt32(duration)) cell["dur"] = *value;
  }
  // The cell is still empty when every text failed to read, e.g. only "zz" in the volume column.
  if (cell.empty()) return std::nullopt;
  return cell;
}

TCellTexts CellJsonToTexts(const MusicJson& cell, bool isNoise) {
  TCellTexts texts = {"---", "..", "..", ".."};
  // Only a JSON true counts as off, so "off": 1 falls through to the note.
  if (const MusicJson* off = JsonMember(cell, "off"); off && off->is_boolean() && off->get<bool>()) {
    texts[tkNote] = "OFF";
  } else if (isNoise) {
    const MusicJson* period = JsonMember(cell, "period");
    // A noise cell's period is also taken from "note" when "period" is absent.
    if (period == nullptr) period = JsonMember(cell, "note");
    if (period != nullptr) {
      const std::string text = UpperText(TrimText(JsonTextForm(*period)));
      std::optional<int32_t> value = ParseInt32(text);
      // An "N12" text and "OFF" mean to the compiler what they show.
      if (!value && text.size() >= 2 && text[0] == 'N') value = ParseInt32(std::string_view(text).substr(1));
      if (value) {
        // A non-negative period shows as N plus two digits, so 5 shows as N05. A negative one
        // stays bare, as -3.
        texts[tkNote] = *value >= 0 ? "N" + TwoDigits(*value) : std::to_string(*value);
      } else if (text == "OFF") {
        texts[tkNote] = "OFF";
      }
    }
  } else if (const MusicJson* note = JsonMember(cell, "note")) {
    const std::string text = JsonTextForm(*note);
    // A tone note that reads as an integer, 60 or "60", shows as C-4.
    if (std::optional<int32_t> value = ParseTrimmedInt32(text)) {
      // Out of range stays a number, for validation to flag.
      texts[tkNote] = *value >= 0 && *value <= 127 ? NoteName(*value) : std::to_string(*value);
    } else if (!text.empty()) {
      texts[tkNote] = text;
    }
  }
  for (const auto& [key, kind] : {std::pair{"inst", tkInst}, std::pair{"dur", tkDur}}) {
    const MusicJson* member = JsonMember(cell, key);
    if (member == nullptr) continue;
    // Instrument and duration show two digits, 3 as 03, and anything that is no 32-bit integer
    // leaves "..". Volume below keeps any text form.
    if (std::optional<int32_t> value = JsonTextInt32(*member)) texts[kind] = TwoDigits(*value);
  }
  if (const MusicJson* volume = JsonMember(cell, "volume")) {
    const std::string text = JsonTextForm(*volume);
    if (!text.empty()) texts[tkVol] = text;
  }
  return texts;
}

void CellJsonToTexts(const MusicJson& cell, bool isNoise, int channel, int gridRow, TMusicTabModel& tab) {
  const TCellTexts texts = CellJsonToTexts(cell, isNoise);
  for (int kind = tkNote; kind <= tkDur; kind++) {
    tab.TrackerCell(TrackerColumn(channel, static_cast<TTrackerCellKind>(kind)), gridRow) = texts[kind];
  }
}

std::string BuildSongJson(const TMusicTabModel& tab) {
  MusicJson song = MusicJson::object();
  song["version"] = 1;
  song["format"] = "tracker";
  song["tickMs"] = tab.TempoMs();
  song["volume"] = tab.Volume();
  song["loop"] = tab.Loop();
  song["loopStartRow"] = tab.LoopRow();
  song["rowTicks"] = tab.RowTicks();
  MusicJson instruments = MusicJson::array();
  for (const TInstrumentRowTexts& row : tab.Instruments) {
    if (TrimText(row[icId]).empty()) continue;
    instruments.push_back(InstrumentRowToJson(row));
  }
  song["instruments"] = std::move(instruments);
  MusicJson rows = MusicJson::array();
  for (const TTrackerRowTexts& texts : tab.Rows) {
    MusicJson row = MusicJson::object();
    for (int channel = 0; channel < kTrackerChannels; channel++) {
      auto text = [&](TTrackerCellKind kind) -> const std::string& {
        return texts[TrackerColumn(channel, kind) - 1];
      };
      std::optional<MusicJson> cell =
          CellTextsToJson(text(tkNote), text(tkInst), text(tkVol), text(tkDur), channel == kTrackerChannels - 1);
      if (cell) row[kCellKeys[channel]] = std::move(*cell);
    }
    if (std::optional<MusicJson> commands = CommandCellToJson(texts[kTrackerCommandColumn - 1])) {
      row["cmds"] = std::move(*commands);
    }
    rows.push_back(std::move(row));
  }
  song["rows"] = std::move(rows);
  // Written as one line with no indent. The replace handler substitutes invalid UTF-8 in cell
  // texts instead of throwing, so building never fails.
  return song.dump(-1, ' ', false, MusicJson::error_handler_t::replace);
}

void ApplySongJson(const MusicJson& song, TMusicTabModel& tab) {
  // Missing or unreadable settings take 72 ms ticks, volume 185 and 8 ticks per row. The loop
  // defaults to on from row 0, and a non-boolean loop also counts as on.
  tab.SetTempoMs(NumberOr(song, "tickMs", 72));
  tab.SetVolume(NumberOr(song, "volume", 185));
  tab.SetRowTicks(NumberOr(song, "rowTicks", 8));
  const MusicJson* loop = JsonMember(song, "loop");
  tab.SetLoop(loop && loop->is_boolean() ? loop->get<bool>() : true);
  tab.SetLoopRow(NumberOr(song, "loopStartRow", 0));

  const MusicJson* instruments = JsonMember(song, "instruments");
  if (instruments != nullptr && instruments->is_array()) {
    // An instruments array replaces the list entry for entry, passing each position for the id
    // fallback.
    tab.Instruments.clear();
    for (size_t i = 0; i < instruments->size(); i++) {
      tab.Instruments.push_back(InstrumentJsonToRow((*instruments)[i], i));
    }
  } else {
    tab.Instruments = StarterInstrumentRows();
  }

  const MusicJson* rows = JsonMember(song, "rows");
  // Without a rows array the starter rows are loaded and nothing more is read.
  if (rows == nullptr || !rows->is_array()) {
    tab.Rows = StarterTrackerRows();
    return;
  }
  // Every JSON row gets a grid row, and a non-object one is left empty, so later rows keep their
  // positions.
  tab.Rows.assign(rows->size(), EmptyTrackerRow());
  for (size_t j = 0; j < rows->size(); j++) {
    const MusicJson& row = (*rows)[j];
    if (!row.is_object()) continue;
    const int gridRow = static_cast<int>(j) + kTrackerHeaderRows;
    for (int channel = 0; channel < kTrackerChannels; channel++) {
      const MusicJson* cell = JsonMember(row, kCellKeys[channel]);
      if (cell != nullptr && cell->is_object()) {
        CellJsonToTexts(*cell, channel == kTrackerChannels - 1, channel, gridRow, tab);
      }
    }
    // The commands cell is always overwritten, and emptied when the row has no commands.
    tab.TrackerCell(kTrackerCommandColumn, gridRow) = RowCommandsText(row);
  }
}
