/*
 * Converts among note names, MIDI note numbers 0..127 and the synthesizer's milli-hertz table. A
 * name's two characters are its index in kNoteNames, which counts semitones above C.
 */
#include "ide/music/core/note_names.h"

#include "ide/music/core/music_text.h"
#include "vm/sound/sound_engine.h"

namespace {

constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

}  // namespace

std::optional<int> ParseNoteName(std::string_view text) {
  std::string upper = UpperText(text);
  if (upper.size() < 3) return std::nullopt;
  for (int index = 0; index < 12; index++) {
    if (upper.compare(0, 2, kNoteNames[index]) != 0) continue;
    std::optional<int32_t> octave = ParseInt32(std::string_view(upper).substr(2));
    if (!octave || *octave < -1 || *octave > 9) return std::nullopt;
    // C-4 gives (4+1)x12+0 = 60. G-9 gives 127, and G#9 gives 128, which is refused.
    int note = (*octave + 1) * 12 + index;
    if (note < 0 || note > 127) return std::nullopt;
    return note;
  }
  return std::nullopt;
}

std::string NoteName(int note) {
  if (note < 0 || note > 127) return "---";
  // Note 0 shows as C--1.
  return std::string(kNoteNames[note % 12]) + std::to_string(note / 12 - 1);
}

uint32_t MidiNoteToMilliHz(int note) {
  if (note < 0 || note > 127) return 0;
  return kNoteMilliHertz[note];
}
