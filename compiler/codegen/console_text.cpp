#include "compiler/codegen/console_text.h"

#include <charconv>
#include <cstdio>

namespace {

// The decimal digits of the magnitude, without a sign.
size_t Digits(char (&digits)[24], uint64_t magnitude) {
  return (size_t)(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
}

uint64_t Magnitude(int64_t value) { return value < 0 ? 0 - (uint64_t)value : (uint64_t)value; }

}  // namespace

ConsoleText& ConsoleText::putLong(const char* text, size_t length) {
  flush();
  if (length > kCapacity) {
    std::fwrite(text, 1, length, stdout);
    return *this;
  }
  std::memcpy(buffer_.get(), text, length);
  used_ = length;
  return *this;
}

ConsoleText& ConsoleText::fill(char c, size_t count) {
  while (count > 0) {
    if (used_ == kCapacity) flush();
    const size_t take = count < kCapacity - used_ ? count : kCapacity - used_;
    std::memset(buffer_.get() + used_, c, take);
    used_ += take;
    count -= take;
  }
  return *this;
}

ConsoleText& ConsoleText::left(const char* text, int width) {
  const size_t length = std::strlen(text);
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

ConsoleText& ConsoleText::right(int64_t value, int width) {
  char digits[24];
  const size_t length = Digits(digits, Magnitude(value));
  const size_t sign = value < 0 ? 1 : 0;
  if (width > 0 && (size_t)width > length + sign) fill(' ', (size_t)width - length - sign);
  if (sign) put('-');
  return put(digits, length);
}

ConsoleText& ConsoleText::zeros(int64_t value, int width) {
  // The sign comes first and counts toward the width.
  char digits[24];
  const size_t length = Digits(digits, Magnitude(value));
  const size_t sign = value < 0 ? 1 : 0;
  if (sign) put('-');
  if (width > 0 && (size_t)width > length + sign) fill('0', (size_t)width - length - sign);
  return put(digits, length);
}

ConsoleText& ConsoleText::real(double value) {
  char digits[40];
  const int length = std::snprintf(digits, sizeof digits, "%.17g", value);
  return put(digits, length > 0 ? (size_t)length : 0);
}

void ConsoleText::flush() {
  if (used_ == 0) return;
  std::fwrite(buffer_.get(), 1, used_, stdout);
  used_ = 0;
}
