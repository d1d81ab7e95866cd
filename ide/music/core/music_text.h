// Text and JSON value helpers shared by the music readers, the compiler and
// the editor mapping: trimming, case, strict decimal integers and the text
// form of a JSON value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

using MusicJson = nlohmann::ordered_json;

std::string_view TrimText(std::string_view text);
std::string LowerText(std::string_view text);
std::string UpperText(std::string_view text);

// A decimal integer with an optional sign and nothing else: no blanks, no
// fraction, no exponent. Out of the 32-bit range is no integer (never wraps).
std::optional<int32_t> ParseInt32(std::string_view text);
// The same after trimming blanks.
std::optional<int32_t> ParseTrimmedInt32(std::string_view text);

// A value's text form: a string's content, a number as written (an integer in
// decimal, a fraction with its point), true/false; empty for anything else.
std::string JsonTextForm(const MusicJson& value);
// The value as a 32-bit integer when its text form is one.
std::optional<int32_t> JsonTextInt32(const MusicJson& value);

// A member that is a JSON integer number within 32 bits, else `fallback`.
int32_t JsonNumberOr(const MusicJson& object, const char* key, int32_t fallback);
// Null when the object has no such member (or is no object).
const MusicJson* JsonMember(const MusicJson& object, const char* key);
