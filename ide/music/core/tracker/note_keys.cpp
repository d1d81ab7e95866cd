/*
 * Turns computer key codes into semitone offsets by their position in one key string, labels the
 * keyboards with those letters, and writes a struck note into the tracker for step recording.
 * StepRecordNote reads the tab's cursor, writes through WriteCellEdit and ValidateOneCell, then
 * moves the cursor with SetCursor. THeldNoteKeys keeps one held note per key code, so a repeating
 * key strikes its note only once.
 */
#include "ide/music/core/tracker/note_keys.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "ide/music/core/music_text.h"
#include "ide/music/core/note_names.h"
#include "ide/music/core/tracker/instrument_commands.h"
#include "ide/music/core/tracker/tracker_cells.h"

namespace {

// A key's position in this string is its semitone offset: Z is 0, S is 1, M is 11, Q is 12 and U
// is 23.
constexpr std::string_view kNoteKeys = "ZSXDCVGBHNJMQ2W3ER5T6Y7U";

}  // namespace

std::optional<int> NoteKeyOffset(int keyCode) {
  // Codes outside 1..127 are rejected before the char cast; lower-case letters never match.
  if (keyCode <= 0 || keyCode > 127) return std::nullopt;
  const size_t offset = kNoteKeys.find(static_cast<char>(keyCode));
  if (offset == std::string_view::npos) return std::nullopt;
  return static_cast<int>(offset);
}

std::string NoteKeyLabel(int offset) {
  if (offset < 0 || offset >= kNoteKeyCount) return {};
  return std::string(1, kNoteKeys[static_cast<size_t>(offset)]);
}

std::vector<std::pair<int, std::string>> NoteKeyLabels(int inputOctave) {
  std::vector<std::pair<int, std::string>> labels;
  for (int offset = 0; offset < kNoteKeyCount; offset++) labels.emplace_back(NoteForKey(inputOctave, offset), NoteKeyLabel(offset));
  return labels;
}

TStepRecordResult StepRecordNote(TTrackerTab& tab, int note, std::optional<int32_t> keyboardInstrumentId,
                                 bool gridEditing) {
  TStepRecordResult result;
  const int column = tab.CursorCol;
  const int row = tab.CursorRow;
  // Grid column 0 holds no channel; each channel has four columns starting at 1, so (column - 1) %
  // 4 picks the field and (column - 1) / 4 picks the channel.
  if (gridEditing || row < kTrackerHeaderRows || row > tab.LastGridRow() || column < 1 ||
      column >= kTrackerCommandColumn || (column - 1) % 4 != tkNote) {
    return result;
  }
  const int channel = (column - 1) / 4;
  const bool isNoise = channel == kTrackerChannels - 1;
  std::string text;
  if (isNoise) {
    // Noise cells take the pitch class as N01..N12; the double modulo keeps negative notes in
    // range, so 61 gives N02 and -1 gives N12.
    text = FormatText("N%02d", ((note % 12) + 12) % 12 + 1);
  } else {
    text = NoteName(std::clamp(note, 0, 127));
  }

  if (keyboardInstrumentId) {
    if (auto instrumentRow = FindInstrumentRow(tab.Model, *keyboardInstrumentId)) {
      const bool noiseInstrument =
          LowerText(TrimText(tab.Model.Instruments[*instrumentRow - kInstrumentHeaderRows][icType])) == "noise";
      // The Inst cell, the column after the note, is written only when the instrument's kind
      // matches the channel; otherwise the note still goes in and the status explains why. An id
      // with no row writes nothing and sets no status.
      if (noiseInstrument == isNoise) {
        tab.Model.TrackerCell(column + 1, row) = std::to_string(*keyboardInstrumentId);
        ValidateOneCell(tab, column + 1, row);
      } else {
        result.Status = isNoise ? "Note recorded without instrument — pick a noise instrument for this channel"
                                : "Note recorded without instrument — pick a tone instrument for this channel";
      }
    }
  }

  TCellEditResult edit = WriteCellEdit(tab, column, row, text);
  // WriteCellEdit's status, when it has one, replaces the kind-mismatch message.
  if (edit.Status) result.Status = edit.Status;
  result.Written = true;
  // Stops on the last row instead of wrapping.
  SetCursor(tab, column, std::min(row + 1, tab.LastGridRow()));
  return result;
}

std::optional<int> THeldNoteKeys::Release(int keyCode) {
  if (!IsHolding(keyCode)) return std::nullopt;
  const int note = notes_[static_cast<size_t>(keyCode)];
  notes_[static_cast<size_t>(keyCode)] = -1;
  return note;
}

std::vector<int> THeldNoteKeys::ReleaseAll() {
  std::vector<int> notes;
  // Notes come back in key-code order.
  for (int& note : notes_) {
    if (note >= 0) notes.push_back(note);
    note = -1;
  }
  return notes;
}

std::string ToggleStepRecord(TTrackerTab& tab) {
  tab.StepRecord = !tab.StepRecord;
  return tab.StepRecord ? "Keyboard step recording on" : "Keyboard preview only";
}
