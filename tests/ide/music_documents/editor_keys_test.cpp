// The music editor's key tables without a window: what each key does in the
// window and in the tracker grid, where it needs a tab, the grid's focus or
// a note cell, and which keys the window keeps from the IDE's shortcuts.
#include "ide/music/editor_core/editor_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Short names for the modifier sets used in the key tables below.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// One row of a key table: the key, its modifiers, the place and the expected command. channel is
// checked only for mute and solo, and amount only for transpose.
struct KeyCase {
  int key;
  Qt::KeyboardModifiers modifiers;
  TMusicKeyPlace place;
  TMusicKey command;
  int channel = 0;
  int amount = 0;
};

// A place with an open tab; the flags say whether the grid has focus, whether a cell is being
// edited and whether the current cell is a note cell. A default-constructed place stands for no
// tab.
TMusicKeyPlace Tab(bool gridFocused = false, bool gridEditing = false, bool noteCell = false) {
  return {true, gridFocused, gridEditing, noteCell};
}

// Runs each case through the given table and streams its index into any failure, so a failing row
// can be found in the list.
void ExpectActions(const std::vector<KeyCase>& cases,
                   TMusicKeyAction (*table)(int, Qt::KeyboardModifiers, const TMusicKeyPlace&)) {
  for (size_t i = 0; i < cases.size(); i++) {
    const KeyCase& c = cases[i];
    const TMusicKeyAction action = table(c.key, c.modifiers, c.place);
    EXPECT_EQ(action.Command, c.command) << "case " << i;
    // Channel and amount are compared only for the commands that carry them, so the other rows can
    // leave them at 0.
    if (c.command == TMusicKey::ToggleMute || c.command == TMusicKey::ToggleSolo) {
      EXPECT_EQ(action.Channel, c.channel) << "case " << i;
    }
    if (c.command == TMusicKey::Transpose) {
      EXPECT_EQ(action.Amount, c.amount) << "case " << i;
    }
  }
}

// Plain S does nothing even with a tab. Alt+1 to Alt+4 mute channels 0 to 3, and Alt+5 does
// nothing. Shift+3 comes in as Key_NumberSign on layouts that put # there, and still solos channel
// 2. Ctrl+Shift+Up gives the octave command, not a transpose.
TEST(MusicEditorKeys, TheWindowsTable) {
  const TMusicKeyPlace noTab;
  ExpectActions(
      {
          // Files and transport, with or without a tab.
          {Qt::Key_S, kCtrl, noTab, TMusicKey::Save},
          {Qt::Key_S, kNone, Tab(), TMusicKey::None},
          {Qt::Key_F9, kNone, noTab, TMusicKey::Validate},
          {Qt::Key_F5, kNone, noTab, TMusicKey::Play},
          {Qt::Key_F5, kCtrl, Tab(), TMusicKey::PlayLoopSelection},
          {Qt::Key_F8, kNone, noTab, TMusicKey::Stop},
          {Qt::Key_F6, kShift, noTab, TMusicKey::Pause},
          // The rest needs a tab.
          {Qt::Key_Z, kCtrl, noTab, TMusicKey::None},
          {Qt::Key_Z, kCtrl, Tab(), TMusicKey::Undo},
          {Qt::Key_Z, kCtrl | kShift, Tab(), TMusicKey::Redo},
          {Qt::Key_Y, kCtrl, Tab(), TMusicKey::Redo},
          {Qt::Key_L, kCtrl, Tab(), TMusicKey::ToggleLoop},
          {Qt::Key_Left, kCtrl, Tab(), TMusicKey::PianoViewDown},
          {Qt::Key_Right, kCtrl, Tab(), TMusicKey::PianoViewUp},
          {Qt::Key_Up, kCtrl, Tab(), TMusicKey::InputOctaveUp},
          {Qt::Key_Down, kCtrl, Tab(), TMusicKey::InputOctaveDown},
          {Qt::Key_Left, kCtrl | kAlt, Tab(), TMusicKey::None},
          // Delete clears cells only from the grid, and not while a cell is edited.
          {Qt::Key_Delete, kNone, Tab(true), TMusicKey::ClearCells},
          {Qt::Key_Delete, kNone, Tab(false), TMusicKey::None},
          {Qt::Key_Delete, kNone, Tab(true, true), TMusicKey::None},
          {Qt::Key_Delete, kShift, Tab(), TMusicKey::DeleteRows},
          {Qt::Key_Insert, kNone, Tab(), TMusicKey::InsertRow},
          {Qt::Key_Insert, kShift, Tab(), TMusicKey::None},
          {Qt::Key_D, kCtrl, Tab(), TMusicKey::DuplicateRows},
          {Qt::Key_1, kAlt, Tab(), TMusicKey::ToggleMute, 0},
          {Qt::Key_4, kAlt, Tab(), TMusicKey::ToggleMute, 3},
          {Qt::Key_2, kAlt | kShift, Tab(), TMusicKey::ToggleSolo, 1},
          {Qt::Key_NumberSign, kAlt | kShift, Tab(), TMusicKey::ToggleSolo, 2},
          {Qt::Key_5, kAlt, Tab(), TMusicKey::None},
          {Qt::Key_Up, kShift, Tab(), TMusicKey::Transpose, 0, 1},
          {Qt::Key_Down, kShift, Tab(), TMusicKey::Transpose, 0, -1},
          {Qt::Key_PageUp, kShift, Tab(), TMusicKey::Transpose, 0, 12},
          {Qt::Key_PageDown, kShift, Tab(), TMusicKey::Transpose, 0, -12},
          {Qt::Key_Up, kShift | kCtrl, Tab(), TMusicKey::InputOctaveUp},
          {Qt::Key_Z, kNone, Tab(), TMusicKey::None},
      },
      WindowKeyAction);
}

// The grid's table clears on Delete even with gridFocused false, leaves Shift+Delete to the
// window, and answers 1 with or without Shift only in a note cell that is not being edited.
TEST(MusicEditorKeys, TheGridsTable) {
  ExpectActions(
      {
          {Qt::Key_C, kCtrl, Tab(), TMusicKey::Copy},
          {Qt::Key_V, kCtrl, Tab(), TMusicKey::Paste},
          {Qt::Key_X, kCtrl, Tab(), TMusicKey::Cut},
          {Qt::Key_C, kCtrl | kAlt, Tab(), TMusicKey::None},
          {Qt::Key_Up, kCtrl, Tab(), TMusicKey::InputOctaveUp},
          {Qt::Key_Right, kCtrl, Tab(), TMusicKey::PianoViewUp},
          {Qt::Key_Delete, kNone, Tab(), TMusicKey::ClearCells},
          {Qt::Key_Delete, kShift, Tab(), TMusicKey::None},
          // The quick note keys: in a note cell while no cell is edited.
          {Qt::Key_Backspace, kNone, Tab(true, false, true), TMusicKey::QuickEmptyNote},
          {Qt::Key_1, kNone, Tab(true, false, true), TMusicKey::QuickNoteOff},
          {Qt::Key_1, kShift, Tab(true, false, true), TMusicKey::QuickNoteOff},
          {Qt::Key_1, kNone, Tab(true, false, false), TMusicKey::None},
          {Qt::Key_1, kNone, Tab(true, true, true), TMusicKey::None},
          {Qt::Key_Backspace, kCtrl, Tab(true, false, true), TMusicKey::None},
          // Note-entry keys are not the grid table's.
          {Qt::Key_Z, kNone, Tab(true, false, true), TMusicKey::None},
      },
      GridKeyAction);
}

// Only these combinations are kept from the IDE's shortcuts. Ctrl+S is kept but Ctrl+Alt+S is not,
// and Alt+3 is kept but plain 3 is not.
TEST(MusicEditorKeys, TheWindowKeepsItsKeysFromTheIdesShortcuts) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool kept;
  } cases[] = {
      {Qt::Key_F5, kNone, true},     {Qt::Key_F9, kCtrl, true},      {Qt::Key_S, kCtrl, true},
      {Qt::Key_S, kCtrl | kAlt, false}, {Qt::Key_S, kNone, false},   {Qt::Key_C, kCtrl, true},
      {Qt::Key_Up, kShift, true},    {Qt::Key_Up, kCtrl, true},      {Qt::Key_Up, kNone, false},
      {Qt::Key_PageUp, kShift, true}, {Qt::Key_PageUp, kCtrl | kShift, false}, {Qt::Key_Delete, kShift, true},
      {Qt::Key_Insert, kCtrl, false}, {Qt::Key_3, kAlt, true},       {Qt::Key_3, kNone, false},
      {Qt::Key_A, kNone, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsMusicWindowKey(c.key, c.modifiers), c.kept) << c.key;
}

// At input octave 3, Z strikes 48, 2 strikes 61 and Shift+U strikes 71, so Shift does not stop a
// note key while Ctrl or Alt do. A key that is still held is used but strikes nothing until it is
// let go.
TEST(MusicEditorKeys, NoteKeysStrikeOnceUntilLetGo) {
  TNoteEntry entry;
  struct Press {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool editing;
    bool repeat;
    bool used;
    std::optional<int> strike;
  };
  const std::vector<Press> presses = {
      {Qt::Key_Z, kNone, false, false, true, 48},
      {Qt::Key_Z, kNone, false, false, true, std::nullopt},  // held: not again
      {Qt::Key_Z, kNone, false, true, true, std::nullopt},
      {Qt::Key_X, kNone, false, true, true, std::nullopt},   // a repeat strikes nothing
      {Qt::Key_U, kShift, false, false, true, 71},
      {Qt::Key_Q, kCtrl, false, false, false, std::nullopt},
      {Qt::Key_Q, kAlt, false, false, false, std::nullopt},
      {Qt::Key_Q, kNone, true, false, false, std::nullopt},  // a cell is being edited
      {Qt::Key_A, kNone, false, false, false, std::nullopt},
      {Qt::Key_2, kNone, false, false, true, 61},
  };
  for (size_t i = 0; i < presses.size(); i++) {
    const Press& p = presses[i];
    const TNoteEntry::TPress press = entry.KeyDown(p.key, p.modifiers, p.editing, p.repeat);
    EXPECT_EQ(press.Used, p.used) << "press " << i;
    EXPECT_EQ(press.Strike, p.strike) << "press " << i;
  }
  // KeyUp gives back the note a key struck, once. A second KeyUp of the same key, or a KeyUp of a
  // key that struck nothing, gives nothing.
  EXPECT_EQ(entry.KeyUp(Qt::Key_Z), 48);
  EXPECT_EQ(entry.KeyUp(Qt::Key_Z), std::nullopt);
  EXPECT_EQ(entry.KeyUp(Qt::Key_Q), std::nullopt);
  // After its release, Z strikes again.
  EXPECT_EQ(entry.KeyDown(Qt::Key_Z, kNone, false, false).Strike, 48);
  // ReleaseAll returns every note still held, here 48, 61 and 71, in no set order, so the list is
  // sorted before the comparison. A second call finds nothing held.
  std::vector<int> released = entry.ReleaseAll();
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, (std::vector<int>{48, 61, 71}));
  EXPECT_TRUE(entry.ReleaseAll().empty());
}

TEST(MusicEditorKeys, TheInputOctaveStaysWithinZeroToSeven) {
  TNoteEntry entry;
  // SetInputOctave returns whether the octave changed. Asking for 9 clamps to 7 and counts as a
  // change, and asking for 8 while at 7 does not. At octave 4, Z strikes 60.
  EXPECT_EQ(entry.InputOctave(), 3);
  EXPECT_FALSE(entry.SetInputOctave(3));
  EXPECT_TRUE(entry.SetInputOctave(4));
  EXPECT_EQ(entry.KeyDown(Qt::Key_Z, kNone, false, false).Strike, 60);
  EXPECT_TRUE(entry.SetInputOctave(9));
  EXPECT_EQ(entry.InputOctave(), 7);
  EXPECT_FALSE(entry.SetInputOctave(8));
  EXPECT_TRUE(entry.SetInputOctave(-1));
  EXPECT_EQ(entry.InputOctave(), 0);
  EXPECT_FALSE(entry.SetInputOctave(0));
  // A key held across the change gives back the note it struck.
  EXPECT_EQ(entry.KeyUp(Qt::Key_Z), 60);
}

}  // namespace
