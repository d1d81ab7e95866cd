/*
 * Computes the virtual keyboard's key layout and hit testing from the widget size alone, and keeps
 * TKeyboardState's highlight and label arrays, which are indexed by MIDI note. Key offsets count
 * semitones from LowNote, so a rectangle's Offset plus LowNote is the note IsLit checks. Setters
 * return true only when something visible changed, so the caller can repaint only then.
 */
#include "ide/music/core/tracker/keyboard_state.h"

#include <algorithm>

namespace {

// Semitone of each white key within an octave, C to B.
constexpr int kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

// Key 9 is the third white key of the second octave: 12 + 2 = 14. The last key, 42, is 72, six
// octaves up, which equals HighNote - LowNote.
int WhiteKeyOffset(int key) { return key == kKeyboardWhiteKeys - 1 ? 72 : 12 * (key / 7) + kWhiteSemitones[key % 7]; }

// True for C, D, F, G and A, the white keys with a black key to their right.
bool BlackKeyFollows(int semitone) { return semitone == 0 || semitone == 2 || semitone == 5 || semitone == 7 || semitone == 9; }

}  // namespace

std::vector<TKeyRect> KeyboardKeyRects(int width, int height) {
  std::vector<TKeyRect> keys;
  // The pixels left over from width / 43 stay unused at the right edge.
  const int w = width / kKeyboardWhiteKeys;
  if (w <= 0 || height <= 0) return keys;
  for (int key = 0; key < kKeyboardWhiteKeys; key++) keys.push_back({WhiteKeyOffset(key), false, key * w, 0, w, height});
  for (int key = 0; key < kKeyboardWhiteKeys - 1; key++) {
    const int offset = WhiteKeyOffset(key);
    if (!BlackKeyFollows(offset % 12)) continue;
    // A black key is two thirds of w wide and 60% as tall, centred on the boundary after its white
    // key: with w = 30 it starts at (key + 1) * 30 - 10 and spans 20 pixels. The last white key
    // gets none, since no key follows it.
    keys.push_back({offset + 1, true, (key + 1) * w - (2 * w) / 6, 0, (2 * w) / 3, height * 60 / 100});
  }
  return keys;
}

int KeyboardOffsetAtPoint(int width, int height, int x, int y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return -1;
  const std::vector<TKeyRect> keys = KeyboardKeyRects(width, height);
  if (keys.empty()) return -1;
  // Black keys lie over the white ones, so they are tested first.
  for (const TKeyRect& key : keys) {
    if (key.Black && key.Contains(x, y)) return key.Offset;
  }
  // The clamp covers the leftover pixels: width 900 gives w = 20, and x = 880 would be key 44, so
  // it reads as key 42.
  return WhiteKeyOffset(std::min(x / (width / kKeyboardWhiteKeys), kKeyboardWhiteKeys - 1));
}

std::string KeyboardNoteLabel(int note) {
  static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  if (note < 0 || note > 127) return {};
  return kNames[note % 12] + std::to_string(note / 12 - 1);
}

bool TKeyboardState::SetRangeStart(int value) {
  // 3 is the highest start whose HighNote, 3 * 12 + 84 = 120, stays within MIDI 0..127.
  value = std::clamp(value, 0, 3);
  if (value == RangeStart) return false;
  RangeStart = value;
  return true;
}

bool TKeyboardState::SetKeyState(int note, bool on) {
  if (note < 0 || note > 127) return false;
  // Out-of-range notes are not stored in KeyStates; one indicator per side remembers a single
  // note, the lowest below the range and the highest above it.
  if (note < LowNote()) {
    if (on) {
      if (!BelowOn || note < BelowNote) BelowNote = note;
      BelowOn = true;
      return true;
    }
    // Only the remembered note turns the indicator off: after notes 10 and 5 are struck it holds
    // 5, releasing 10 changes nothing, and releasing 5 clears it.
    if (!BelowOn || BelowNote != note) return false;
    BelowOn = false;
    BelowNote = -1;
    return true;
  }
  if (note > HighNote()) {
    if (on) {
      if (!AboveOn || note > AboveNote) AboveNote = note;
      AboveOn = true;
      return true;
    }
    if (!AboveOn || AboveNote != note) return false;
    AboveOn = false;
    AboveNote = -1;
    return true;
  }
  if (KeyStates[static_cast<size_t>(note)] == on) return false;
  KeyStates[static_cast<size_t>(note)] = on;
  return true;
}

bool TKeyboardState::ClearKeyStates() {
  const bool any = BelowOn || AboveOn || std::find(KeyStates.begin(), KeyStates.end(), true) != KeyStates.end();
  KeyStates.fill(false);
  BelowOn = AboveOn = false;
  BelowNote = AboveNote = -1;
  return any;
}

bool TKeyboardState::SetKeyLabel(int note, const std::string& text) {
  if (note < 0 || note > 127 || KeyLabels[static_cast<size_t>(note)] == text) return false;
  KeyLabels[static_cast<size_t>(note)] = text;
  return true;
}

bool TKeyboardState::ClearKeyLabels() {
  bool any = false;
  for (std::string& label : KeyLabels) {
    any = any || !label.empty();
    label.clear();
  }
  return any;
}

bool TKeyboardState::IsLit(int offset) const {
  const int note = LowNote() + offset;
  // PressedOffset lights the key held by the mouse even when its note is not highlighted.
  return offset == PressedOffset || (note >= 0 && note < 128 && KeyStates[static_cast<size_t>(note)]);
}
