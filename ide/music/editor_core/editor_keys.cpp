/*
 * Maps a key and its modifiers to a command for the music editor window and its tracker grid, and
 * tracks the note-entry octave and the held note keys. WindowKeyAction tests the transport and
 * file keys first so they work without an active tab, then the tab's edit keys in a fixed order
 * where the first match wins. GridKeyAction covers the grid's own keys and returns None for the
 * rest, and IsMusicWindowKey answers for the combinations these tables may map. TNoteEntry turns a
 * plain note key into a note of the input octave and records it as held, so a repeat or a second
 * press strikes nothing.
 */
#include "ide/music/editor_core/editor_keys.h"

#include <algorithm>

namespace {

// Commands that need no channel or amount leave both at 0.
TMusicKeyAction Do(TMusicKey command, int channel = 0, int amount = 0) { return {command, channel, amount}; }

// Ctrl with an arrow: Left and Right move the piano view, Up and Down the input octave.
TMusicKeyAction OctaveKey(int key) {
  // Any other key gives a default action whose Command is None; callers test that to fall through
  // to their other checks.
  switch (key) {
    case Qt::Key_Left: return Do(TMusicKey::PianoViewDown);
    case Qt::Key_Right: return Do(TMusicKey::PianoViewUp);
    case Qt::Key_Up: return Do(TMusicKey::InputOctaveUp);
    case Qt::Key_Down: return Do(TMusicKey::InputOctaveDown);
    default: return {};
  }
}

}  // namespace

TMusicKeyAction WindowKeyAction(int key, Qt::KeyboardModifiers modifiers, const TMusicKeyPlace& place) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  // These five come before the HasTab test, so they act with no tab open; F5, F6, F8 and F9 ignore
  // modifiers apart from Ctrl choosing the loop play.
  if (ctrl && key == Qt::Key_S) return Do(TMusicKey::Save);
  if (key == Qt::Key_F9) return Do(TMusicKey::Validate);
  if (key == Qt::Key_F5) return Do(ctrl ? TMusicKey::PlayLoopSelection : TMusicKey::Play);
  if (key == Qt::Key_F8) return Do(TMusicKey::Stop);
  if (key == Qt::Key_F6) return Do(TMusicKey::Pause);
  // Without an active tab every other key yields None.
  if (!place.HasTab) return {};
  if (ctrl && !alt) {
    if (const TMusicKeyAction octave = OctaveKey(key); octave.Command != TMusicKey::None) return octave;
  }
  // Alt is not tested here, so Ctrl+Alt+Z also undoes; Ctrl+Shift+Z and Ctrl+Y both redo.
  if (ctrl && key == Qt::Key_Z) return Do(shift ? TMusicKey::Redo : TMusicKey::Undo);
  if (ctrl && key == Qt::Key_Y) return Do(TMusicKey::Redo);
  if (ctrl && key == Qt::Key_L) return Do(TMusicKey::ToggleLoop);
  const bool noModifier = !ctrl && !alt && !shift;
  // Plain Delete clears cells only when the grid has the focus and no cell editor is open;
  // otherwise it falls through every later test and yields None.
  if (key == Qt::Key_Delete && noModifier && place.GridFocused && !place.GridEditing) return Do(TMusicKey::ClearCells);
  if (key == Qt::Key_Insert && noModifier) return Do(TMusicKey::InsertRow);
  // Shift+Delete deletes rows whatever Ctrl or Alt add.
  if (key == Qt::Key_Delete && shift) return Do(TMusicKey::DeleteRows);
  if (ctrl && key == Qt::Key_D) return Do(TMusicKey::DuplicateRows);
  // The channel is the digit less one: Alt+3 gives channel 2; adding Shift solos instead of
  // muting.
  if (alt && key >= Qt::Key_1 && key <= Qt::Key_4) {
    return Do(shift ? TMusicKey::ToggleSolo : TMusicKey::ToggleMute, key - Qt::Key_1);
  }
  // Shift+1..4 give symbols on most layouts: Alt+Shift reaches solo through them too.
  if (alt && shift) {
    // Indexed by channel, so Alt+Shift with the '#' key solos channel 2.
    static const int kShifted[4] = {Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign, Qt::Key_Dollar};
    for (int channel = 0; channel < 4; channel++) {
      if (key == kShifted[channel]) return Do(TMusicKey::ToggleSolo, channel);
    }
  }
  // Shift without Ctrl transposes: PageUp and PageDown by an octave (±12 semitones), Up and Down
  // by one semitone; Alt is allowed.
  if (shift && !ctrl) {
    switch (key) {
      case Qt::Key_PageUp: return Do(TMusicKey::Transpose, 0, 12);
      case Qt::Key_PageDown: return Do(TMusicKey::Transpose, 0, -12);
      case Qt::Key_Up: return Do(TMusicKey::Transpose, 0, 1);
      case Qt::Key_Down: return Do(TMusicKey::Transpose, 0, -1);
      default: break;
    }
  }
  return {};
}

TMusicKeyAction GridKeyAction(int key, Qt::KeyboardModifiers modifiers, const TMusicKeyPlace& place) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  // Ctrl with an arrow means the same here as in the window table; Ctrl+Alt combinations get none
  // of these.
  if (ctrl && !alt) {
    if (const TMusicKeyAction octave = OctaveKey(key); octave.Command != TMusicKey::None) return octave;
    switch (key) {
      case Qt::Key_C: return Do(TMusicKey::Copy);
      case Qt::Key_V: return Do(TMusicKey::Paste);
      case Qt::Key_X: return Do(TMusicKey::Cut);
      default: break;
    }
  }
  // Unlike the window table, no focus or editing test is made for Delete here.
  if (key == Qt::Key_Delete && !ctrl && !alt && !shift) return Do(TMusicKey::ClearCells);
  // The quick keys need a note cell and no open editor; Shift is not excluded.
  if (!ctrl && !alt && !place.GridEditing && place.NoteCell) {
    if (key == Qt::Key_Backspace) return Do(TMusicKey::QuickEmptyNote);
    if (key == Qt::Key_1) return Do(TMusicKey::QuickNoteOff);
  }
  return {};
}

// True for any combination one of the tables may map, whatever the place would give: plain Delete
// is claimed even where the window table yields None, and Ctrl+C, V and X are claimed for the
// grid's copy, paste and cut.
bool IsMusicWindowKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  switch (key) {
    case Qt::Key_F5: case Qt::Key_F6: case Qt::Key_F8: case Qt::Key_F9: return true;
    case Qt::Key_S: case Qt::Key_Z: case Qt::Key_Y: case Qt::Key_L: case Qt::Key_D:
    case Qt::Key_C: case Qt::Key_V: case Qt::Key_X: return ctrl && !alt;
    case Qt::Key_Left: case Qt::Key_Right: return ctrl && !alt;
    case Qt::Key_Up: case Qt::Key_Down: return (ctrl && !alt) || (shift && !ctrl);
    case Qt::Key_PageUp: case Qt::Key_PageDown: return shift && !ctrl;
    case Qt::Key_Insert: case Qt::Key_Delete: return !ctrl && !alt;
    case Qt::Key_1: case Qt::Key_2: case Qt::Key_3: case Qt::Key_4: return alt;
    default: return false;
  }
}

// Clamping comes first, so asking for 9 while the octave is already kMaxInputOctave returns false.
bool TNoteEntry::SetInputOctave(int octave) {
  octave = std::clamp(octave, 0, kMaxInputOctave);
  if (octave == inputOctave_) return false;
  inputOctave_ = octave;
  return true;
}

TNoteEntry::TPress TNoteEntry::KeyDown(int key, Qt::KeyboardModifiers modifiers, bool gridEditing, bool autoRepeat) {
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return {};
  if (gridEditing) return {};
  const std::optional<int> offset = NoteKeyOffset(key);
  if (!offset) return {};
  // A repeat or an already held key is consumed but strikes nothing, so holding a key sounds its
  // note once.
  if (autoRepeat || held_.IsHolding(key)) return {true, std::nullopt};
  // The note comes from the octave at press time and is recorded with the key, so KeyUp gives this
  // note even if the octave has changed since.
  const int note = NoteForKey(inputOctave_, *offset);
  held_.Hold(key, note);
  return {true, note};
}
