// Note names (C-4, F#3, C--1) and MIDI note pitches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The upper-cased text: one of C- C# D- D# E- F- F# G- G# A- A# B-, then an
// integer octave; the MIDI note (octave + 1) x 12 + index, only in 0..127.
std::optional<int> ParseNoteName(std::string_view text);
// The name of MIDI note 0..127 ("C-4" for 60); "---" for anything else.
std::string NoteName(int note);
// round(440000 x 2^((note - 69) / 12)) for 0..127 (the synthesizer's table), else 0.
uint32_t MidiNoteToMilliHz(int note);
