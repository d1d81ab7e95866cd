// The two-way mapping between a music tab (song_tab_model.h) and the song
// document: BuildSongJson for saving, validating and playing; ApplySongJson
// for loading and importing. A song the compiler accepts, loaded and built
// again, compiles to the same bytes: the forms change (commands are always
// written as "cmds" with their ticks, numbers as numbers, names lower-cased),
// the meaning does not. Unreadable cell texts are carried as strings (or
// dropped where a number is needed).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ide/music/core/music_text.h"
#include "ide/music/core/song_tab_model.h"

// Note, instrument, volume and duration texts of one channel cell.
using TCellTexts = std::array<std::string, 4>;

// The song of a tab as one line of JSON. Never fails.
std::string BuildSongJson(const TMusicTabModel& tab);
// Replaces the tab's settings, instruments and rows with those of `song`.
// Numbers are read as the compiler reads them (JSON numbers or numeric
// strings); members of other types count as absent.
void ApplySongJson(const MusicJson& song, TMusicTabModel& tab);

// One channel cell from its four texts; nothing when it holds nothing.
std::optional<MusicJson> CellTextsToJson(std::string_view note, std::string_view instrument, std::string_view volume,
                                         std::string_view duration, bool isNoise);
// The four texts of one channel cell.
TCellTexts CellJsonToTexts(const MusicJson& cell, bool isNoise);
// The same, written into the tab at the channel's columns of a tracker grid row.
void CellJsonToTexts(const MusicJson& cell, bool isNoise, int channel, int gridRow, TMusicTabModel& tab);
// The commands cell as an array of command objects; nothing when none converts.
std::optional<MusicJson> CommandCellToJson(std::string_view text);
// The editor's tone-slide target: "440hz" / "65.406hz", a note name or a MIDI
// number 0..127.
std::optional<uint32_t> PitchArgumentToMilliHz(std::string_view text);

// "30:4:0" or "30 4 0" into its first `count` integers (missing or unreadable: 0).
std::array<int32_t, 3> ParseTriple(std::string_view text, int count = 3);
// Empty when no value is above 0, else the values joined by ':'.
std::string FormatTriple(int32_t a, int32_t b, int32_t c);
