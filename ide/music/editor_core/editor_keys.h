// The music editor's keys without widgets: what a key does in the window's
// table (which sees every key before the focused control) and in the tracker
// grid, and which keys the window keeps from the IDE's shortcuts while it has
// the focus. The window runs the command a table gives; the note-entry keys
// (TNoteEntry, over ide/music/core/tracker/note_keys.h) come after the grid's
// own keys.
#pragma once

#include <Qt>

#include <optional>
#include <vector>

#include "ide/music/core/tracker/note_keys.h"

enum class TMusicKey {
  None,
  // The window's table.
  Save,
  Validate,
  Play,
  PlayLoopSelection,
  Stop,
  Pause,
  PianoViewDown,
  PianoViewUp,
  InputOctaveUp,
  InputOctaveDown,
  Undo,
  Redo,
  ToggleLoop,
  ClearCells,
  InsertRow,
  DeleteRows,
  DuplicateRows,
  ToggleMute,  // Channel
  ToggleSolo,  // Channel
  Transpose,   // Amount semitones
  // The tracker grid's own keys.
  Copy,
  Paste,
  Cut,
  QuickEmptyNote,  // "---" into the cursor's note cell, the cursor one row down
  QuickNoteOff,    // "OFF" likewise
};

struct TMusicKeyAction {
  TMusicKey Command = TMusicKey::None;
  int Channel = 0;
  int Amount = 0;
};

// Where a key was struck.
struct TMusicKeyPlace {
  bool HasTab = false;       // an active tab
  bool GridFocused = false;  // its tracker grid has the focus
  bool GridEditing = false;  // a cell's in-place editor is open
  bool NoteCell = false;     // the grid's cursor is in a note cell of a data row
};

// The window's table: transport and files always, the rest with an active tab.
TMusicKeyAction WindowKeyAction(int key, Qt::KeyboardModifiers modifiers, const TMusicKeyPlace& place);
// The grid's keys before note entry: Ctrl with an arrow (the piano view and
// the input octave), copy, paste, cut, Delete, and the quick note keys
// (Backspace "---", 1 "OFF") in a note cell while no cell is being edited.
TMusicKeyAction GridKeyAction(int key, Qt::KeyboardModifiers modifiers, const TMusicKeyPlace& place);
// The keys of both tables, which the IDE's shortcuts (F5 runs the program)
// do not take while the window has the focus.
bool IsMusicWindowKey(int key, Qt::KeyboardModifiers modifiers);

// The note-entry keys of the window: the input octave (0..7) and the
// computer keys that hold a note.
class TNoteEntry {
 public:
  int InputOctave() const { return inputOctave_; }
  // Clamped to 0..7; true when the octave changed (the keys' labels follow).
  bool SetInputOctave(int octave);

  // A key pressed in the tracker grid: not used with Ctrl or Alt, while a
  // cell is being edited or for a key that is no note key; used without a
  // note for a repeat or a key that holds its note already; else used with
  // the note it strikes, which the key holds from now on.
  struct TPress {
    bool Used = false;
    std::optional<int> Strike;
  };
  TPress KeyDown(int key, Qt::KeyboardModifiers modifiers, bool gridEditing, bool autoRepeat);
  // The note the key held (its light goes out); nothing when it held none.
  // Letting a key go does not end the note: its envelope does.
  std::optional<int> KeyUp(int key) { return held_.Release(key); }
  // Every held note let go (the window lost the focus).
  std::vector<int> ReleaseAll() { return held_.ReleaseAll(); }

 private:
  int inputOctave_ = 3;
  THeldNoteKeys held_;
};
