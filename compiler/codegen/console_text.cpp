/*
 * Formats integers, reals and padded fields into the `ConsoleText` buffer, and hands that buffer
 * to the target stream or to stdout. Integers are written backwards from the field's end, two
 * digits at a time, from the digit-pair table. `directField` writes a padded field straight into
 * the buffer when it fits. `rightSlow` and `zerosSlow` fall back to formatting the digits apart
 * and padding through `fill` and `put`. Every path that needs more room than is left flushes what
 * is held first, so text reaches the stream in the order it was added.
 */
#include "compiler/codegen/console_text.h"

#include <charconv>
#include <cstdio>

const char ConsoleText::kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

namespace {

// The decimal digits of the magnitude, without a sign.
size_t Digits(char (&digits)[24], uint64_t magnitude) {
  // 24 bytes hold any 64-bit magnitude, which has at most 20 digits, so `to_chars` has room; the
  // length is where it stopped.
  return (size_t)(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
}

// Negating in unsigned arithmetic keeps the most negative value exact: -5 gives 5, and INT64_MIN
// gives 9223372036854775808 with no signed overflow.
uint64_t Magnitude(int64_t value) { return value < 0 ? 0 - (uint64_t)value : (uint64_t)value; }

// Writes the digits of value backwards, ending just before `end`; returns where they start.
template <typename Unsigned>
char* DigitsBefore(char* end, Unsigned value) {
  // Each round peels off the last two digits. For 12345: pair 45 leaves 123, pair 23 leaves 1,
  // then the single '1' is written, giving "12345".
  while (value >= 100) {
    const Unsigned pair = value % 100;
    value /= 100;
    end -= 2;
    std::memcpy(end, ConsoleText::kDigitPairs + 2 * pair, 2);
  }
  // The last one or two digits: a remainder of 10 to 99 takes a pair, 0 to 9 a single character,
  // so zero is written as "0".
  if (value >= 10) {
    end -= 2;
    std::memcpy(end, ConsoleText::kDigitPairs + 2 * value, 2);
  } else {
    *--end = (char)('0' + value);
  }
  return end;
}

// The same, in 32-bit arithmetic when the value allows it (quicker).
char* DigitsBefore(char* end, uint64_t value) {
  return value <= UINT32_MAX ? DigitsBefore<uint32_t>(end, (uint32_t)value) : DigitsBefore<uint64_t>(end, value);
}

// 10 to the power of the index: the bound of the values a field of that width holds.
constexpr uint64_t kPowersOfTen[] = {1u,
                                     10u,
                                     100u,
                                     1000u,
                                     10000u,
                                     100000u,
                                     1000000u,
                                     10000000u,
                                     100000000u,
                                     1000000000u,
                                     10000000000u,
                                     100000000000u,
                                     1000000000000u,
                                     10000000000000u,
                                     100000000000000u,
                                     1000000000000000u,
                                     10000000000000000u,
                                     100000000000000000u,
                                     1000000000000000000u,
                                     10000000000000000000u};
constexpr int kDirectWidth = 19;
constexpr int kShortField = 8;
constexpr int kShortText = 32;

}  // namespace

ConsoleText& ConsoleText::putLong(const char* text, size_t length) {
  flush();
  // Reached only when the text does not fit in the room left. After the flush, text longer than
  // the whole buffer is written straight to the stream; anything shorter becomes the buffer's new
  // content.
  if (length > kCapacity) {
    std::fwrite(text, 1, length, target_ != nullptr ? target_ : stdout);
    return *this;
  }
  std::memcpy(buffer_.get(), text, length);
  used_ = length;
  return *this;
}

ConsoleText& ConsoleText::fill(char c, size_t count) {
  while (count > 0) {
    if (used_ == kCapacity) flush();
    // Takes as much as the room left allows, flushing whenever the buffer is full, so a count
    // larger than the capacity is written in pieces.
    const size_t take = count < kCapacity - used_ ? count : kCapacity - used_;
    std::memset(buffer_.get() + used_, c, take);
    used_ += take;
    count -= take;
  }
  return *this;
}

bool ConsoleText::directField(int64_t value, int width, char pad) {
  // Declines negatives, widths outside 1 to 19, values with more digits than the width, and fields
  // that do not fit; 10 to the 19th is still below the 64-bit limit.
  if (value < 0 || width <= 0 || width > kDirectWidth || (uint64_t)value >= kPowersOfTen[width] ||
      kCapacity - used_ < (size_t)width)
    return false;
  char* field = buffer_.get() + used_;
  // For 42 in width 5 with blank padding: eight blanks are set, then "42" lands in positions 3 and
  // 4, giving "   42". The bytes past the width are left beyond `used_`, to be overwritten. This
  // needs eight bytes of room even for a narrower field.
  if (width <= kShortField && kCapacity - used_ >= (size_t)kShortField) {
    std::memset(field, pad, kShortField);  // a fixed size, filled at once; the digits go over it
    DigitsBefore(field + width, (uint64_t)value);
  } else {
    // Wider fields, or a buffer end closer than eight bytes: the digits are written first, then
    // only the bytes before them are padded.
    char* first = DigitsBefore(field + width, (uint64_t)value);
    std::memset(field, pad, (size_t)(first - field));
  }
  used_ += (size_t)width;
  return true;
}

ConsoleText& ConsoleText::left(const char* text, int width) { return left(text, std::strlen(text), width); }

ConsoleText& ConsoleText::left(const char* text, size_t length, int width) {
  // Short text in a short field is laid over 32 blanks and `used_` advances by the larger of width
  // and length. "ADD" in width 16 advances 16, with positions 3 to 15 blank.
  if (width <= kShortText && length < (size_t)kShortText && kCapacity - used_ >= (size_t)kShortText) {
    char* field = buffer_.get() + used_;
    std::memset(field, ' ', kShortText);  // a fixed size, filled at once; the text goes over it
    std::memcpy(field, text, length);
    used_ += width > 0 && (size_t)width > length ? (size_t)width : length;
    return *this;
  }
  // Other cases go through `put`, then pad the shortfall, if any, with `fill`.
  put(text, length);
  if (width > 0 && (size_t)width > length) fill(' ', (size_t)width - length);
  return *this;
}

ConsoleText& ConsoleText::blanks(int count) {
  if (count > 0) fill(' ', (size_t)count);
  return *this;
}

ConsoleText& ConsoleText::num(int64_t value) {
  char digits[24];
  const size_t length = Digits(digits, Magnitude(value));
  if (value < 0) put('-');
  return put(digits, length);
}

ConsoleText& ConsoleText::rightSlow(int64_t value, int width) {
  // The slow path for values `directField` declines: negatives, wide fields, or no room left.
  if (directField(value, width, ' ')) return *this;
  char digits[24];
  const size_t length = Digits(digits, Magnitude(value));
  const size_t sign = value < 0 ? 1 : 0;
  // For -42 in width 6: three blanks, then the sign, then "42", giving "   -42".
  if (width > 0 && (size_t)width > length + sign) fill(' ', (size_t)width - length - sign);
  if (sign) put('-');
  return put(digits, length);
}

ConsoleText& ConsoleText::zerosSlow(int64_t value, int width) {
  if (directField(value, width, '0')) return *this;
  char digits[24];
  const size_t length = Digits(digits, Magnitude(value));
  const size_t sign = value < 0 ? 1 : 0;
  // The sign goes before the zeros here: -42 in width 6 gives "-00042".
  if (sign) put('-');
  if (width > 0 && (size_t)width > length + sign) fill('0', (size_t)width - length - sign);
  return put(digits, length);
}

ConsoleText& ConsoleText::real(double value) {
  char digits[40];
  // `%.17g` needs well under 40 characters; a negative return from `snprintf` writes nothing.
  const int length = std::snprintf(digits, sizeof digits, "%.17g", value);
  return put(digits, length > 0 ? (size_t)length : 0);
}

void ConsoleText::flush() {
  // An empty buffer makes no write call.
  if (used_ == 0) return;
  std::fwrite(buffer_.get(), 1, used_, target_ != nullptr ? target_ : stdout);
  used_ = 0;
}
