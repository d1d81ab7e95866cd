// Reading a song document (.zms): every reader of song text (the compiler,
// the editor's loader and MIDI import, the player's song definition, the
// command-line tool) goes through ReadSongJson, so its limits are set once.
//
// The JSON itself is read by the shared bounded reader (platform/json_reader.h:
// size, nesting depth, time). Before the document is built, the "rows" and
// "instruments" arrays are counted, so that a song past the limits costs no
// more memory than its text: a song has at most 65,536 rows (the loop row's
// range) and 256 instruments (the ids 0..255).
#pragma once

#include <string>
#include <string_view>

#include "ide/music/core/music_text.h"

inline constexpr int kMaxSongRows = 65536;
inline constexpr int kMaxSongInstruments = 256;

// Parses song text. False with one message and `song` null: the JSON
// reader's own message, "music file has more than 65536 rows" or "music file
// has more than 256 instruments (ids 0..255)". A root that is not an object
// is read (the callers name that failure themselves).
bool ReadSongJson(std::string_view text, MusicJson& song, std::string& error);
