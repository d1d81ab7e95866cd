/*
 * Helpers that treat driver text as raw bytes: trimming, ASCII-only case folding and comparison,
 * line splitting and number parsing. ParseWholeNumber picks the base and sign from the prefix and
 * hands the remaining digits to digitsValue. digitsValue builds the value in 64 bits and turns any
 * value outside 32 bits into nothing.
 */
#include "ide/esp32/drivers/driver_text.h"

#include <cstdint>
#include <limits>

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The byte is read as unsigned, so UTF-8 bytes of 128 and above are never trimmed; space counts as
// control.
bool isControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// Digits of base 10 or 16 into a value of at most 32 bits (negative allowed).
std::optional<int32_t> digitsValue(const QByteArray& digits, int base, bool negative) {
  // Text that is only a prefix, such as "0x", "$" or "-", gives nothing.
  if (digits.isEmpty()) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    // The limit is INT32_MAX + 1 so that "-2147483648" can be built before it is negated. Stopping
    // early also keeps a long digit string from overflowing int64. A positive 2147483648 passes
    // here and is refused below.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

QByteArray TrimControls(const QByteArray& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isControl(text[begin])) ++begin;
  while (end > begin && isControl(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

QByteArray AsciiLower(const QByteArray& text) {
  QByteArray lower = text;
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}

bool EqualIgnoringAsciiCase(const QByteArray& x, const QByteArray& y) {
  // Texts of different lengths never match.
  if (x.size() != y.size()) return false;
  for (qsizetype i = 0; i < x.size(); ++i) {
    if (lowerAscii(x[i]) != lowerAscii(y[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringAsciiCase(const QByteArray& text, const QByteArray& prefix) {
  return text.size() >= prefix.size() && EqualIgnoringAsciiCase(text.left(prefix.size()), prefix);
}

QByteArrayList SplitTextLines(const QByteArray& text) {
  QByteArrayList lines;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      ++i;
      continue;
    }
    lines.append(text.mid(start, i - start));
    // CR LF is consumed as one line end, while a lone CR or LF ends a line alone. For example,
    // "a\r\n\nb" gives "a", "" and "b".
    i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  // This keeps a last line that has no line end; empty text gives an empty list.
  if (start < text.size()) lines.append(text.mid(start));
  return lines;
}

std::optional<int32_t> ParseHexNumber(const QByteArray& text) { return digitsValue(text, 16, false); }

std::optional<int32_t> ParseWholeNumber(const QByteArray& text) {
  // The prefixes are tried in this order, and a sign is only taken for decimal. So "-0x10" fails:
  // its digits "0x10" are read as decimal, and 'x' is refused.
  if (text.startsWith('$')) return digitsValue(text.mid(1), 16, false);
  if (StartsWithIgnoringAsciiCase(text, "0x")) return digitsValue(text.mid(2), 16, false);
  if (text.startsWith('-')) return digitsValue(text.mid(1), 10, true);
  if (text.startsWith('+')) return digitsValue(text.mid(1), 10, false);
  return digitsValue(text, 10, false);
}
