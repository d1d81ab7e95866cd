#include "compiler/codegen/console_text.h"

#include <charconv>
#include <cstdio>
#include <cstring>

ConsoleText& ConsoleText::str(const char* text) { return put(text, std::strlen(text)); }

ConsoleText& ConsoleText::left(const char* text, int width) {
  const size_t length = std::strlen(text);
  put(text, length);
  if ((size_t)width > length && width > 0) text_.append((size_t)width - length, ' ');
  return *this;
}

ConsoleText& ConsoleText::blanks(int count) {
  if (count > 0) text_.append((size_t)count, ' ');
  return *this;
}

ConsoleText& ConsoleText::num(int64_t value) {
  char digits[24];
  return put(digits, (size_t)(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
}

ConsoleText& ConsoleText::right(int64_t value, int width) {
  char digits[24];
  const size_t length = (size_t)(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  if (width > 0 && (size_t)width > length) text_.append((size_t)width - length, ' ');
  return put(digits, length);
}

ConsoleText& ConsoleText::zeros(int64_t value, int width) {
  // The sign comes first and counts toward the width.
  char digits[24];
  const uint64_t magnitude = value < 0 ? 0 - (uint64_t)value : (uint64_t)value;
  const size_t length = (size_t)(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
  const size_t sign = value < 0 ? 1 : 0;
  if (sign) put('-');
  if (width > 0 && (size_t)width > length + sign) text_.append((size_t)width - length - sign, '0');
  return put(digits, length);
}

ConsoleText& ConsoleText::real(double value) {
  char digits[40];
  const int length = std::snprintf(digits, sizeof digits, "%.17g", value);
  return put(digits, length > 0 ? (size_t)length : 0);
}

void ConsoleText::flush() {
  if (text_.empty()) return;
  std::fwrite(text_.data(), 1, text_.size(), stdout);
  text_.clear();
}
