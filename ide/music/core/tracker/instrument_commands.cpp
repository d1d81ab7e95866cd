/*
 * Keeps the instrument grid's text rows in step with the rest of the tracker tab: it derives ids,
 * names and use counts from the rows, runs the Add, Dup and Del commands, and converts a row to
 * and from the record the instrument dialog edits. A grid row maps to Model.Instruments by
 * subtracting kInstrumentHeaderRows, and each entry point that takes a grid row checks it with
 * IsDataRow before indexing. Commands that change rows call MarkModified, and deleting also calls
 * ValidateAll. Deleting is split in two: PlanInstrumentDelete decides whether to ask, and
 * DeleteInstrumentRow checks the row again before erasing it.
 */
#include "ide/music/core/tracker/instrument_commands.h"

#include <algorithm>
#include <bitset>

#include "ide/music/core/music_text.h"
#include "ide/music/core/song_document.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/core/tracker/tracker_history.h"

namespace {

// True only for a grid row that maps onto an existing Model.Instruments entry; nullopt, header
// rows and rows past the end are all false.
bool IsDataRow(const TMusicTabModel& model, std::optional<int> gridRow) {
  return gridRow && *gridRow >= kInstrumentHeaderRows &&
         *gridRow < static_cast<int>(model.Instruments.size()) + kInstrumentHeaderRows;
}

// No bounds check here: callers run IsDataRow first.
TInstrumentRowTexts& RowAt(TMusicTabModel& model, int gridRow) {
  return model.Instruments[static_cast<size_t>(gridRow - kInstrumentHeaderRows)];
}

// Falls back on the id passed in, so a blank Name reads as "Instrument 7" for id 7.
std::string NameOrDefault(const TInstrumentRowTexts& row, int32_t id) {
  const std::string_view name = TrimText(row[icName]);
  return name.empty() ? "Instrument " + std::to_string(id) : std::string(name);
}

}  // namespace

std::optional<int32_t> InstrumentRowId(const TInstrumentRowTexts& row) { return ParseTrimmedInt32(row[icId]); }

int32_t InstrumentIdAtRow(const TMusicTabModel& model, int gridRow) {
  if (!IsDataRow(model, gridRow)) return -1;
  return InstrumentRowId(model.Instruments[static_cast<size_t>(gridRow - kInstrumentHeaderRows)]).value_or(-1);
}

// Ids 0, 1 and 5 give 6, because gaps below the highest id are not reused while it is below
// kHighestInstrumentId; no integer ids, or only negative ones, leave highest at -1 and give 0.
// Once the highest id reaches kHighestInstrumentId, the bitset is scanned for the lowest free id.
// When every id is taken the result is highest + 1, capped at INT32_MAX and computed in int64_t so
// it cannot overflow.
int32_t NextInstrumentId(const TMusicTabModel& model) {
  int64_t highest = -1;
  std::bitset<kHighestInstrumentId + 1> used;
  for (const TInstrumentRowTexts& row : model.Instruments) {
    auto id = InstrumentRowId(row);
    if (!id) continue;
    highest = std::max<int64_t>(highest, *id);
    // Ids outside 0..kHighestInstrumentId still raise highest but are not marked in the bitset.
    if (*id >= 0 && *id <= kHighestInstrumentId) used.set(static_cast<size_t>(*id));
  }
  if (highest < kHighestInstrumentId) return static_cast<int32_t>(highest + 1);
  for (int32_t id = 0; id <= kHighestInstrumentId; id++) {
    if (!used.test(static_cast<size_t>(id))) return id;
  }
  return static_cast<int32_t>(std::min<int64_t>(highest + 1, INT32_MAX));
}

// Rows with a blank Id are skipped; a non-blank Id that is not an integer is passed on as an empty
// optional, leaving its treatment to TSongInstrumentCount.
int SongInstrumentCount(const TMusicTabModel& model) {
  TSongInstrumentCount count;
  for (const TInstrumentRowTexts& row : model.Instruments) {
    if (!TrimText(row[icId]).empty()) count.Add(InstrumentRowId(row));
  }
  return count.Count();
}

std::string InstrumentLimitText() {
  return "A song holds at most " + std::to_string(kMaxSongInstruments) + " instruments";
}

// An Id that does not parse gives nullopt, which never equals an id, so such rows are never found;
// with duplicate ids the first row wins.
std::optional<int> FindInstrumentRow(const TMusicTabModel& model, int32_t id) {
  for (size_t index = 0; index < model.Instruments.size(); index++) {
    if (InstrumentRowId(model.Instruments[index]) == id) return static_cast<int>(index) + kInstrumentHeaderRows;
  }
  return std::nullopt;
}

std::string InstrumentDisplayName(const TMusicTabModel& model, int32_t id) {
  auto row = FindInstrumentRow(model, id);
  if (!row) return "Instrument " + std::to_string(id);
  return NameOrDefault(model.Instruments[static_cast<size_t>(*row - kInstrumentHeaderRows)], id);
}

int CountInstrumentUse(const TMusicTabModel& model, int32_t id) {
  int uses = 0;
  for (const TTrackerRowTexts& row : model.Rows) {
    for (int channel = 0; channel < kTrackerChannels; channel++) {
      // TrackerColumn gives a grid column and the row texts are indexed one lower, hence the - 1;
      // cells that do not parse as an integer never count.
      if (ParseTrimmedInt32(row[TrackerColumn(channel, tkInst) - 1]) == id) uses++;
    }
  }
  return uses;
}

// Each row with an integer id >= 0 gets an item, duplicates included; InstrumentDisplayName looks
// up the first row with that id, so two rows sharing an id show the same name.
std::vector<TKeyboardInstrument> KeyboardInstruments(const TMusicTabModel& model) {
  std::vector<TKeyboardInstrument> items;
  for (const TInstrumentRowTexts& row : model.Instruments) {
    auto id = InstrumentRowId(row);
    if (!id || *id < 0) continue;
    items.push_back({*id, std::to_string(*id) + " - " + InstrumentDisplayName(model, *id)});
  }
  return items;
}

// Matches `keep` by id rather than by position, so the choice survives rows being added, removed
// or reordered.
int TKeyboardInstrumentList::Refresh(const TMusicTabModel& model, std::optional<int32_t> keep) {
  Items = KeyboardInstruments(model);
  if (keep) {
    for (size_t index = 0; index < Items.size(); index++) {
      if (Items[index].Id == *keep) return static_cast<int>(index);
    }
  }
  return Items.empty() ? -1 : 0;
}

std::optional<int32_t> TKeyboardInstrumentList::IdAt(int index) const {
  if (index < 0 || index >= static_cast<int>(Items.size())) return std::nullopt;
  const int32_t id = Items[static_cast<size_t>(index)].Id;
  if (id < 0) return std::nullopt;
  return id;
}

TInstrumentCommandResult AddInstrument(TTrackerTab& tab) {
  // The limit is checked before an id is chosen, so a full song gets the limit text and no new
  // row.
  if (SongInstrumentCount(tab.Model) >= kMaxSongInstruments) return {InstrumentLimitText(), std::nullopt, false};
  const int32_t id = NextInstrumentId(tab.Model);
  TInstrumentRowTexts row;
  row[icId] = std::to_string(id);
  row[icName] = "Instrument " + std::to_string(id);
  row[icType] = "tone";
  row[icWave] = "pulse";
  row[icVolume] = "128";
  row[icDuty] = "50";
  tab.Model.Instruments.push_back(row);
  MarkModified(tab);
  // The new row is last, so the cursor goes to the last grid row: with header rows h and 4
  // instruments, h + 3.
  return {"Added instrument " + std::to_string(id),
          static_cast<int>(tab.Model.Instruments.size()) - 1 + kInstrumentHeaderRows, true};
}

TInstrumentCommandResult DuplicateInstrument(TTrackerTab& tab, std::optional<int> gridRow) {
  // The selection is checked before the limit, so Dup with nothing selected reports the selection
  // even when the song is full.
  if (!IsDataRow(tab.Model, gridRow)) return {"Select an instrument to duplicate", std::nullopt, false};
  if (SongInstrumentCount(tab.Model) >= kMaxSongInstruments) return {InstrumentLimitText(), std::nullopt, false};
  const int32_t id = NextInstrumentId(tab.Model);
  // A copy, taken before push_back, so a reallocation of Instruments cannot invalidate it; every
  // cell except Id and Name is carried over.
  TInstrumentRowTexts row = RowAt(tab.Model, *gridRow);
  row[icId] = std::to_string(id);
  // The trimmed name plus " copy"; a blank Name gives " copy".
  row[icName] = std::string(TrimText(row[icName])) + " copy";
  tab.Model.Instruments.push_back(row);
  MarkModified(tab);
  return {"Duplicated to instrument " + std::to_string(id),
          static_cast<int>(tab.Model.Instruments.size()) - 1 + kInstrumentHeaderRows, true};
}

TInstrumentDeletePlan PlanInstrumentDelete(const TMusicTabModel& model, std::optional<int> gridRow) {
  TInstrumentDeletePlan plan;
  if (!IsDataRow(model, gridRow)) {
    plan.Text = "Select an instrument to delete";
    return plan;
  }
  // Counts rows, not saved instruments: with two rows, one of them with a blank Id, deleting is
  // still allowed.
  if (model.Instruments.size() == 1) {
    plan.Step = TInstrumentDeleteStep::LastOne;
    plan.Caption = "Instruments";
    plan.Text = "A song must keep at least one instrument.";
    return plan;
  }
  const TInstrumentRowTexts& row = model.Instruments[static_cast<size_t>(*gridRow - kInstrumentHeaderRows)];
  const int32_t id = InstrumentRowId(row).value_or(-1);
  // A row whose Id is not an integer reads as -1 and counts no uses, so it is deleted without
  // asking.
  const int uses = id >= 0 ? CountInstrumentUse(model, id) : 0;
  if (uses == 0) {
    plan.Step = TInstrumentDeleteStep::Delete;
    return plan;
  }
  const std::string idText = std::to_string(id);
  plan.Step = TInstrumentDeleteStep::Confirm;
  plan.Caption = "Delete instrument";
  plan.Text = "\"" + NameOrDefault(row, id) + "\" (id " + idText + ") is used in " + std::to_string(uses) +
              " tracker cell(s).\nThose cells will keep id " + idText +
              " but it will no longer exist.\n\nDelete it anyway?";
  return plan;
}

TInstrumentCommandResult DeleteInstrumentRow(TTrackerTab& tab, int gridRow) {
  // The plan may be stale when this runs, so the selection and the one-instrument rule are checked
  // again; a refused delete returns an empty result with Changed false.
  if (!IsDataRow(tab.Model, gridRow) || tab.Model.Instruments.size() <= 1) return {};
  // Read before the erase, for the status text.
  const int32_t id = InstrumentRowId(RowAt(tab.Model, gridRow)).value_or(-1);
  tab.Model.Instruments.erase(tab.Model.Instruments.begin() + (gridRow - kInstrumentHeaderRows));
  const int lastRow = static_cast<int>(tab.Model.Instruments.size()) - 1 + kInstrumentHeaderRows;
  MarkModified(tab);
  // Runs after the erase, so validation sees the list without the row, whose id tracker cells may
  // still name.
  ValidateAll(tab);
  // The cursor stays on the same grid row, which now holds the next instrument, or moves up to the
  // new last row: with header rows h and three instruments, deleting row h + 2 leaves lastRow h +
  // 1, which becomes the cursor.
  return {"Deleted instrument " + std::to_string(id), std::max(std::min(gridRow, lastRow), kInstrumentHeaderRows),
          true};
}

void InstrumentCellEdited(TTrackerTab& tab, int column, int gridRow, const std::string& text) {
  // Test column edits are neither stored nor mark the tab; an out-of-range column or row is
  // ignored.
  if (column == icTest || !IsDataRow(tab.Model, gridRow) || column < 0 || column >= kInstrumentColumnCount) return;
  RowAt(tab.Model, gridRow)[static_cast<size_t>(column)] = text;
  MarkModified(tab);
}

namespace {

// Blank or unreadable cells read as 0.
int32_t CellNumber(const TInstrumentRowTexts& row, int column) { return ParseTrimmedInt32(row[static_cast<size_t>(column)]).value_or(0); }

// Zero and negative values are written as a blank cell, which CellNumber reads back as 0.
std::string PositiveText(int32_t value) { return value > 0 ? std::to_string(value) : std::string(); }

}  // namespace

TSongInstrumentSpec ReadInstrumentRow(const TMusicTabModel& model, int gridRow) {
  // A row that is not a data row yields the plain InitInstrumentSpec defaults.
  if (!IsDataRow(model, gridRow)) return InitInstrumentSpec();
  return ReadInstrumentTexts(model.Instruments[static_cast<size_t>(gridRow - kInstrumentHeaderRows)]);
}

TSongInstrumentSpec ReadInstrumentTexts(const TInstrumentRowTexts& row) {
  TSongInstrumentSpec record = InitInstrumentSpec();
  record.Id = InstrumentRowId(row).value_or(-1);
  // Only a trimmed, case-insensitive "noise" makes a noise instrument; any other Type text, blank
  // included, reads as tone.
  record.Kind = LowerText(TrimText(row[icType])) == "noise" ? skNoise : skTone;
  record.Wave = WaveNameToIndex(row[icWave]);
  // Wave and NoiseMode both read the Wave cell; WriteInstrumentRow and DialogInstrument use only
  // the one matching Kind.
  record.NoiseMode = NoiseModeNameToIndex(row[icWave]);
  // 192 is used only when the cell is unreadable; an explicit 0 stays 0.
  record.Volume = ParseTrimmedInt32(row[icVolume]).value_or(192);
  const std::optional<int32_t> duty = ParseTrimmedInt32(row[icDuty]);
  // Duty below 1 or unreadable becomes 50: "0" gives 50, "25" stays 25.
  record.Duty = duty && *duty >= 1 ? *duty : 50;
  record.DecayTicks = CellNumber(row, icDecayTicks);
  record.AttackMs = CellNumber(row, icAttackMs);
  record.DecayMs = CellNumber(row, icDecayMs);
  record.Sustain = CellNumber(row, icSustain);
  record.ReleaseMs = CellNumber(row, icReleaseMs);
  record.VibratoDepth = CellNumber(row, icVibratoDepth);
  record.VibratoRate = CellNumber(row, icVibratoRate);
  record.VibratoDelay = CellNumber(row, icVibratoDelay);
  const auto pwm = ParseTriple(row[icPwm]);
  record.PwmDepth = pwm[0];
  record.PwmRate = pwm[1];
  record.PwmDelay = pwm[2];
  const auto tremolo = ParseTriple(row[icTremolo]);
  record.TremoloDepth = tremolo[0];
  record.TremoloRate = tremolo[1];
  record.TremoloDelay = tremolo[2];
  // Only the first two slide values are used: the target period and the ticks.
  const auto slide = ParseTriple(row[icSlide], 2);
  record.SlideTargetPeriod = slide[0];
  record.SlideTicks = slide[1];
  return record;
}

// The Id cell is never written, so the row keeps its id and the tracker cells that name it.
void WriteInstrumentRow(TMusicTabModel& model, int gridRow, const TSongInstrumentSpec& record, const std::string& name) {
  if (!IsDataRow(model, gridRow)) return;
  TInstrumentRowTexts& row = RowAt(model, gridRow);
  const bool noise = record.Kind == skNoise;
  row[icName] = name;
  row[icVolume] = std::to_string(record.Volume);
  row[icAttackMs] = PositiveText(record.AttackMs);
  row[icDecayMs] = PositiveText(record.DecayMs);
  row[icSustain] = PositiveText(record.Sustain);
  row[icReleaseMs] = PositiveText(record.ReleaseMs);
  // Noise rows never keep vibrato, duty or PWM cells, and tone rows never keep slide or decay
  // ticks, so a change of Type through the dialog clears the other kind's cells.
  row[icVibratoDepth] = noise ? std::string() : PositiveText(record.VibratoDepth);
  row[icVibratoRate] = noise ? std::string() : PositiveText(record.VibratoRate);
  row[icVibratoDelay] = noise ? std::string() : PositiveText(record.VibratoDelay);
  row[icTremolo] = FormatTriple(record.TremoloDepth, record.TremoloRate, record.TremoloDelay);
  if (noise) {
    row[icType] = "noise";
    const bool known = record.NoiseMode >= 0 && record.NoiseMode < static_cast<int32_t>(kNoiseModeNames.size());
    // An out-of-range mode falls back to "white"; an out-of-range tone wave falls back to "square"
    // below.
    row[icWave] = known ? kNoiseModeNames[static_cast<size_t>(record.NoiseMode)] : "white";
    row[icDuty].clear();
    row[icPwm].clear();
    // Written as "period:ticks", so 120 and 8 give "120:8"; a period of 0 or less blanks the cell.
    row[icSlide] = record.SlideTargetPeriod > 0
                       ? std::to_string(record.SlideTargetPeriod) + ":" + std::to_string(record.SlideTicks)
                       : std::string();
    row[icDecayTicks] = PositiveText(record.DecayTicks);
  } else {
    row[icType] = "tone";
    const bool known = record.Wave >= 0 && record.Wave < static_cast<int32_t>(kWaveNames.size());
    row[icWave] = known ? kWaveNames[static_cast<size_t>(record.Wave)] : "square";
    row[icDuty] = std::to_string(record.Duty);
    row[icPwm] = FormatTriple(record.PwmDepth, record.PwmRate, record.PwmDelay);
    row[icSlide].clear();
    row[icDecayTicks].clear();
  }
}

std::optional<TInstrumentEdit> BeginInstrumentEdit(const TMusicTabModel& model, std::optional<int> gridRow) {
  if (!IsDataRow(model, gridRow)) return std::nullopt;
  const TInstrumentRowTexts& row = model.Instruments[static_cast<size_t>(*gridRow - kInstrumentHeaderRows)];
  TInstrumentEdit edit;
  edit.Record = ReadInstrumentTexts(row);
  // The fallback name uses the trimmed Id text as written, not a parsed id as NameOrDefault does,
  // so a blank Id gives "Instrument ".
  edit.IdText = std::string(TrimText(row[icId]));
  edit.Name = std::string(TrimText(row[icName]));
  if (edit.Name.empty()) edit.Name = "Instrument " + edit.IdText;
  return edit;
}

TInstrumentCommandResult FinishInstrumentEdit(TTrackerTab& tab, int gridRow, const TInstrumentEdit& edit) {
  // The row is checked again in case it is gone when the dialog closes; then nothing is written
  // and Changed is false.
  if (!IsDataRow(tab.Model, gridRow)) return {};
  WriteInstrumentRow(tab.Model, gridRow, edit.Record, edit.Name);
  MarkModified(tab);
  // No CursorRow, so the cursor stays where it is.
  return {"Edited instrument " + edit.IdText, std::nullopt, true};
}

TSongInstrumentSpec DialogInstrument(const TSongInstrumentSpec& record) {
  // Starting from InitInstrumentSpec leaves Id and DecayTicks at their defaults; fields of the
  // other kind are not copied.
  TSongInstrumentSpec instrument = InitInstrumentSpec();
  instrument.Kind = record.Kind;
  instrument.Volume = record.Volume;
  instrument.Duty = record.Duty;
  instrument.AttackMs = record.AttackMs;
  instrument.DecayMs = record.DecayMs;
  instrument.Sustain = record.Sustain;
  instrument.ReleaseMs = record.ReleaseMs;
  instrument.TremoloDepth = record.TremoloDepth;
  instrument.TremoloRate = record.TremoloRate;
  instrument.TremoloDelay = record.TremoloDelay;
  if (record.Kind == skNoise) {
    instrument.NoiseMode = record.NoiseMode;
    instrument.SlideTargetPeriod = record.SlideTargetPeriod;
    instrument.SlideTicks = record.SlideTicks;
  } else {
    instrument.Wave = record.Wave;
    instrument.VibratoDepth = record.VibratoDepth;
    instrument.VibratoRate = record.VibratoRate;
    instrument.VibratoDelay = record.VibratoDelay;
    instrument.PwmDepth = record.PwmDepth;
    instrument.PwmRate = record.PwmRate;
    instrument.PwmDelay = record.PwmDelay;
  }
  return instrument;
}
