// The one-line text form of a row's commands ("@4 TEMPO 60; NMODE DARK"): its
// conversions to and from command objects and the check the editor runs on
// every edit. Pure functions; conversions never fail, they drop what they
// cannot read so that the song readers apply their defaults.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ide/music/core/music_text.h"

// The last tick of the longest row (65,535 ticks): the highest tick prefix.
constexpr int32_t kMaxCommandTick = 65534;

// Resolves a tone-slide target text (a note, a MIDI number, "440hz") to milli-hertz.
using PitchResolver = std::function<std::optional<uint32_t>(std::string_view)>;

// The text of one command, without tick prefix; empty for a non-object. Every
// command the compiler accepts gets a text that converts back to an object
// the compiler reads the same way (aliases take their keyword's spelling;
// JUMP and CHTRANSPOSE spell the jump and the channel transpose).
std::string CommandJsonToText(const MusicJson& command);
// The same, preceded by "@", the tick and a blank when "tick" is not 0.
std::string CommandJsonToTimedText(const MusicJson& command);
// A command object, or nothing for a text without tokens.
std::optional<MusicJson> CommandTextToJson(std::string_view text, const PitchResolver& resolver);
// The commands of a cell, each with its "tick"; nothing when none converts.
std::optional<MusicJson> CommandsTextToJsonArray(std::string_view text, const PitchResolver& resolver);
// Empty when the cell is acceptable for rows of `rowTicks` ticks (0: no bound
// but kMaxCommandTick), else one message.
std::string ValidateCommandText(std::string_view text, int rowTicks, const PitchResolver& resolver);

// Splits at ';', trims the pieces and drops the empty ones.
std::vector<std::string> SplitCommandList(std::string_view text);
// "@N body": false with `error` set when the prefix is malformed or the body empty.
bool SplitTickPrefix(std::string_view text, int& tick, std::string& body, std::string& error);
std::vector<std::string> TokenizeCommand(std::string_view text);
// Decimal hertz with at most three decimals ("440", "65.406") in 1..65535000 milli-hertz.
std::optional<uint32_t> ParseHzToMilliHz(std::string_view text);
// 65406 -> "65.406", 440500 -> "440.5", 440000 -> "440".
std::string MilliHzToText(uint32_t milliHz);
