// The music editor's keys without widgets: what a key does in the window's
// table (which sees every key before the focused control) and in the tracker
// grid, and which keys the window keeps from the IDE's shortcuts while it has
// the focus. The window runs the command a table gives; the note-entry keys
// (ide/music/core/tracker/note_keys.h) come after the grid's own keys.
#pragma once

#include <Qt>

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
