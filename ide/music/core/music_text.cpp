/*
 * Small text and JSON helpers for reading song documents: ASCII-only trimming and case changes, a
 * strict decimal int32 parser, and JSON accessors that accept integers or numeric strings and
 * treat everything else as absent.
 */
#include "ide/music/core/music_text.h"

#include <limits>

// Drops every byte up to and including space, control characters too, from both ends; text made
// only of such bytes becomes empty.
std::string_view TrimText(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') begin++;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') end--;
  return text.substr(begin, end - begin);
}

// Only ASCII letters change; bytes of 0x80 and above pass through untouched.
std::string LowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Accepts an optional sign and at least one digit, with no spaces. The loop lets the magnitude
// reach 2147483648 so "-2147483648" parses, while "2147483648" passes the loop and then fails the
// final range check.
std::optional<int32_t> ParseInt32(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); i++) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<int32_t> ParseTrimmedInt32(std::string_view text) { return ParseInt32(TrimText(text)); }

std::string JsonTextForm(const MusicJson& value) {
  if (value.is_string()) return value.get_ref<const std::string&>();
  if (value.is_number() || value.is_boolean()) return value.dump();
  return {};
}

// Integer numbers within int32 and strings holding an integer after trimming are accepted; floats
// such as 3.0, booleans and everything else give nullopt.
std::optional<int32_t> JsonTextInt32(const MusicJson& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      uint64_t number = value.get<uint64_t>();
      if (number > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
      return static_cast<int32_t>(number);
    }
    int64_t number = value.get<int64_t>();
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(number);
  }
  if (value.is_string()) return ParseTrimmedInt32(value.get_ref<const std::string&>());
  return std::nullopt;
}

// Null for a missing key and for any value that is not an object.
const MusicJson* JsonMember(const MusicJson& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Unlike JsonTextInt32, a numeric string yields the fallback here, as does an integer outside
// int32.
int32_t JsonNumberOr(const MusicJson& object, const char* key, int32_t fallback) {
  const MusicJson* member = JsonMember(object, key);
  if (member == nullptr || !member->is_number_integer()) return fallback;
  return JsonTextInt32(*member).value_or(fallback);
}
