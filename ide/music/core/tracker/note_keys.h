// Note entry from the computer keyboard: two octaves of semitones on
// Z S X D C V G B H N J M and Q 2 W 3 E R 5 T 6 Y 7 U, and step recording of
// a struck note into the tracker.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ide/music/core/tracker/tracker_tab.h"

constexpr int kNoteKeyCount = 24;
constexpr int kMaxInputOctave = 7;

// The semitone offset 0..23 of a key code (upper-case letters and digits as
// their ASCII codes, as Qt and the platform key codes give them).
std::optional<int> NoteKeyOffset(int keyCode);
// "Z" for 0 .. "U" for 23; empty outside.
std::string NoteKeyLabel(int offset);
// The MIDI note a key offset stands for: input octave x 12 + 12 + offset.
constexpr int NoteForKey(int inputOctave, int offset) { return inputOctave * 12 + 12 + offset; }
// The 24 (note, letter) pairs drawn on the keyboards at an input octave.
std::vector<std::pair<int, std::string>> NoteKeyLabels(int inputOctave);

// The computer keys that hold a note (key codes 0..255; other keys are not
// tracked): a key struck again, or repeating, while it holds its note does
// not strike it again; letting it go gives the note back.
class THeldNoteKeys {
 public:
  THeldNoteKeys() { notes_.fill(-1); }
  bool IsHolding(int keyCode) const { return Tracked(keyCode) && notes_[static_cast<size_t>(keyCode)] >= 0; }
  void Hold(int keyCode, int note) {
    if (Tracked(keyCode)) notes_[static_cast<size_t>(keyCode)] = note;
  }
  // The note the key held; nothing when it held none.
  std::optional<int> Release(int keyCode);
  // Every held note, all keys let go.
  std::vector<int> ReleaseAll();

 private:
  static bool Tracked(int keyCode) { return keyCode >= 0 && keyCode <= 255; }
  std::array<int, 256> notes_;
};

// The REC button: step recording on or off; "Keyboard step recording on" or
// "Keyboard preview only".
std::string ToggleStepRecord(TTrackerTab& tab);

// Writes a struck note into the cursor's note cell (and every selected row
// of that column), the keyboard instrument into its Inst cell when the
// instrument suits the channel, then moves the cursor down. Nothing (and no
// status) unless the cursor is in a note cell of a data row and the grid is
// not editing a cell.
struct TStepRecordResult {
  bool Written = false;
  std::optional<std::string> Status;
};
TStepRecordResult StepRecordNote(TTrackerTab& tab, int note, std::optional<int32_t> keyboardInstrumentId,
                                 bool gridEditing = false);
