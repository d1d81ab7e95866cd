/*
 * Turns typed text and configuration JSON members into 32-bit integers, booleans and strings, and
 * gives the caller's fallback whenever a value cannot be read. The text readers trim the input
 * with TrimControls and pass it to parseDigits, which does the sign, base and range checks in one
 * place. The JSON readers find the member through ConfigMember, then check its type before
 * converting it.
 */
#include "ide/esp32/core/settings_numbers.h"

#include <cmath>
#include <limits>

#include "ide/esp32/core/esp32_text.h"

namespace {

// Digits of base 10 or 16 with an optional sign (decimal only), within 32 bits.
std::optional<int32_t> parseDigits(const QString& text, int base) {
  if (text.isEmpty()) return std::nullopt;
  qsizetype at = 0;
  bool negative = false;
  // A sign is accepted only in base 10; in base 16 a leading '-' or '+' fails later as a
  // non-digit.
  if (base == 10 && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
    negative = text[0] == QLatin1Char('-');
    at = 1;
  }
  // A lone "-" or "+" gives nullopt, not 0.
  if (at == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    const char16_t c = text[at].unicode();
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    // Stopping once the value passes 2^32 keeps value * base from overflowing int64 on long digit
    // strings. The exact int32 range is checked only after the sign is applied, so "-2147483648"
    // passes but "2147483648" is refused below.
    if (value > int64_t{1} << 32) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<int32_t> ParseDecimalText(const QString& text) { return parseDigits(TrimControls(text), 10); }

int32_t ReadDecimalText(const QString& text, int32_t fallback) { return ParseDecimalText(text).value_or(fallback); }

int32_t ReadAudioNumberText(const QString& text, int32_t fallback) {
  const QString trimmed = TrimControls(text);
  // "0x" alone has size 2 and falls through to decimal, where 'x' is no digit, so it gives the
  // fallback. Hex has no sign and must fit int32: "0x7FFFFFFF" gives 2147483647, while
  // "0xFFFFFFFF" gives the fallback.
  if (trimmed.size() > 2 && trimmed[0] == QLatin1Char('0') &&
      (trimmed[1] == QLatin1Char('x') || trimmed[1] == QLatin1Char('X'))) {
    return parseDigits(trimmed.mid(2), 16).value_or(fallback);
  }
  return parseDigits(trimmed, 10).value_or(fallback);
}

const OrderedJson* ConfigMember(const OrderedJson& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

int32_t JsonInt(const OrderedJson& object, const char* key, int32_t fallback) {
  const OrderedJson* member = ConfigMember(object, key);
  if (member == nullptr || !member->is_number()) return fallback;
  // Unsigned members cannot be negative, so only the upper bound is checked.
  if (member->is_number_unsigned()) {
    const uint64_t value = member->get<uint64_t>();
    return value <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(value) : fallback;
  }
  if (member->is_number_integer()) {
    const int64_t value = member->get<int64_t>();
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()
               ? static_cast<int32_t>(value)
               : fallback;
  }
  const double value = member->get<double>();
  // The negated range test also rejects NaN, because every comparison with NaN is false. Whole
  // doubles pass: 3.0 gives 3, while 3.5 gives the fallback.
  if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) ||
      value != std::trunc(value)) {
    return fallback;
  }
  return static_cast<int32_t>(value);
}

bool JsonBool(const OrderedJson& object, const char* key, bool fallback) {
  const OrderedJson* member = ConfigMember(object, key);
  // A member of any other type, such as the number 1 or the string "true", gives the fallback.
  return member != nullptr && member->is_boolean() ? member->get<bool>() : fallback;
}

QString JsonText(const OrderedJson& object, const char* key, const QString& fallback) {
  const OrderedJson* member = ConfigMember(object, key);
  return member != nullptr && member->is_string() ? QString::fromStdString(member->get_ref<const std::string&>())
                                                   : fallback;
}
