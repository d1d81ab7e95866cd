// The instruments panel's rules: ids, names, use counts, the keyboard's
// instrument list and the Add, Dup and Del commands with their texts.
// Instrument grid row r >= 1 is Model.Instruments[r - 1].
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ide/music/core/song_reader.h"
#include "ide/music/core/tracker/tracker_tab.h"

// The row's Id as an integer, when it is one.
std::optional<int32_t> InstrumentRowId(const TInstrumentRowTexts& row);
// The id of an instrument grid row (the Test column's click); -1 for a row
// that is no instrument or whose Id is no integer.
int32_t InstrumentIdAtRow(const TMusicTabModel& model, int gridRow);
// The highest integer id plus one; 0 when no row has one. Past the highest
// id a song can hold (kHighestInstrumentId), the lowest id no row has.
int32_t NextInstrumentId(const TMusicTabModel& model);
// The instruments of the tab's song as it is saved and read again
// (TSongInstrumentCount; a row with a blank Id is not saved).
int SongInstrumentCount(const TMusicTabModel& model);
// Add's and Dup's status when the song holds kMaxSongInstruments already.
std::string InstrumentLimitText();
// The grid row of the first instrument with that id.
std::optional<int> FindInstrumentRow(const TMusicTabModel& model, int32_t id);
// The row's trimmed Name, or "Instrument " and the id.
std::string InstrumentDisplayName(const TMusicTabModel& model, int32_t id);
// Tracker Inst cells whose integer value is the id.
int CountInstrumentUse(const TMusicTabModel& model, int32_t id);

// One item of the keyboard's instrument list: "id - name".
struct TKeyboardInstrument {
  int32_t Id;
  std::string Label;
};
// The rows whose Id is an integer >= 0, in grid order.
std::vector<TKeyboardInstrument> KeyboardInstruments(const TMusicTabModel& model);

// A tab's keyboard instrument list as its chooser shows it (the chosen index
// is the chooser's).
struct TKeyboardInstrumentList {
  std::vector<TKeyboardInstrument> Items;
  // Rebuilds the items; the index to choose: the item of `keep` when it is
  // still there, else the first, else -1 (an empty list).
  int Refresh(const TMusicTabModel& model, std::optional<int32_t> keep);
  // The id of an item; nothing outside the list or for a negative id.
  std::optional<int32_t> IdAt(int index) const;
};

// The outcome of an instrument command: the status text and the grid row
// the instrument grid's cursor goes to (its Name column).
struct TInstrumentCommandResult {
  std::string Status;
  std::optional<int> CursorRow;
  bool Changed = false;
};
// Add and Dup change nothing when the song is full (InstrumentLimitText).
TInstrumentCommandResult AddInstrument(TTrackerTab& tab);
// `gridRow`: the instrument grid's selected row, if any.
TInstrumentCommandResult DuplicateInstrument(TTrackerTab& tab, std::optional<int> gridRow);

// What deleting the selected instrument needs first.
enum class TInstrumentDeleteStep {
  NoSelection,  // Status holds "Select an instrument to delete"
  LastOne,      // tell the user Text, delete nothing
  Confirm,      // ask Text (Yes/No); Yes deletes
  Delete,       // delete without asking
};
struct TInstrumentDeletePlan {
  TInstrumentDeleteStep Step = TInstrumentDeleteStep::NoSelection;
  std::string Caption;
  std::string Text;
};
TInstrumentDeletePlan PlanInstrumentDelete(const TMusicTabModel& model, std::optional<int> gridRow);
// Removes the row (cells naming its id are kept): "Deleted instrument %d".
TInstrumentCommandResult DeleteInstrumentRow(TTrackerTab& tab, int gridRow);

// The record an instrument grid row stands for (the instrument dialog edits
// it): unreadable numbers read as 0, Volume 192 and Duty 50 by default.
TSongInstrumentSpec ReadInstrumentRow(const TMusicTabModel& model, int gridRow);
TSongInstrumentSpec ReadInstrumentTexts(const TInstrumentRowTexts& row);
// Writes a record and its name into a row; the Id cell is kept.
void WriteInstrumentRow(TMusicTabModel& model, int gridRow, const TSongInstrumentSpec& record, const std::string& name);

// What the instrument dialog edits of the selected row: its record, its name
// (the trimmed Name, or "Instrument " and the trimmed Id text) and the Id text.
struct TInstrumentEdit {
  TSongInstrumentSpec Record;
  std::string Name;
  std::string IdText;
};
// Nothing without a selected data row (the status then says kSelectInstrumentToEdit).
std::optional<TInstrumentEdit> BeginInstrumentEdit(const TMusicTabModel& model, std::optional<int> gridRow);
inline constexpr const char* kSelectInstrumentToEdit = "Select an instrument to edit";
// The dialog's accepted record and name written into the row, the tab marked
// modified: "Edited instrument %s" with the Id text. Nothing is written when
// the row is no longer there.
TInstrumentCommandResult FinishInstrumentEdit(TTrackerTab& tab, int gridRow, const TInstrumentEdit& edit);
// The instrument the instrument dialog's record sounds as: id and decay
// ticks at their defaults, only the fields of its kind (a noise record keeps
// its mode and slide, a tone record its wave, vibrato and PWM).
TSongInstrumentSpec DialogInstrument(const TSongInstrumentSpec& record);

// An edited instrument cell: marks the tab unless it is the Test column.
void InstrumentCellEdited(TTrackerTab& tab, int column, int gridRow, const std::string& text);
