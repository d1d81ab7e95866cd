// The virtual keyboard's state and geometry without a widget: the shown
// range, highlighted notes with the indicators for notes outside it, key
// labels, and where each key lies. 43 white keys fill the width (w = W div
// 43); below 43 pixels no key is shown. Setters report whether a repaint is
// needed.
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr int kKeyboardWhiteKeys = 43;

struct TKeyRect {
  int Offset;  // from LowNote
  bool Black;
  int X, Y, Width, Height;
  bool Contains(int x, int y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
};

// Every key, white keys first (k = 0..42), then the black keys in key order.
std::vector<TKeyRect> KeyboardKeyRects(int width, int height);
// The key under a point, black keys first; -1 outside or without keys.
int KeyboardOffsetAtPoint(int width, int height, int x, int y);
// "C4" for 60, "F#3" for 54; empty outside 0..127.
std::string KeyboardNoteLabel(int note);

struct TKeyboardState {
  int RangeStart = 3;
  int PressedOffset = -1;
  std::array<bool, 128> KeyStates{};
  bool BelowOn = false;
  int BelowNote = -1;
  bool AboveOn = false;
  int AboveNote = -1;
  std::array<std::string, 128> KeyLabels;

  int LowNote() const { return RangeStart * 12 + 12; }
  int HighNote() const { return RangeStart * 12 + 84; }
  bool SetRangeStart(int value);  // clamped to 0..3
  bool SetKeyState(int note, bool on);
  bool ClearKeyStates();
  bool SetKeyLabel(int note, const std::string& text);
  bool ClearKeyLabels();
  // Highlighted or held by the mouse.
  bool IsLit(int offset) const;
};
