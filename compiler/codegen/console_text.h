// Console output gathered in memory and handed to stdout in large pieces. Each
// method writes the bytes of the printf conversion named beside it. Whoever
// prints to stdout some other way while a ConsoleText holds text flushes it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

class ConsoleText {
 public:
  ConsoleText() : buffer_(new char[kCapacity]) {}
  ~ConsoleText() { flush(); }
  ConsoleText(const ConsoleText&) = delete;
  ConsoleText& operator=(const ConsoleText&) = delete;

  ConsoleText& put(char c) {
    if (used_ == kCapacity) flush();
    buffer_[used_++] = c;
    return *this;
  }
  ConsoleText& put(const char* text, size_t length) {
    if (length > kCapacity - used_) return putLong(text, length);
    std::memcpy(buffer_.get() + used_, text, length);
    used_ += length;
    return *this;
  }
  template <size_t N>
  ConsoleText& put(const char (&text)[N]) {  // a literal
    return put(text, N - 1);
  }
  ConsoleText& put(const std::string& text) { return put(text.data(), text.size()); }
  ConsoleText& str(const char* text) { return put(text, std::strlen(text)); }  // "%s"
  ConsoleText& str(const std::string& text) { return str(text.c_str()); }  // "%s" of c_str()
  ConsoleText& left(const char* text, int width);        // "%-*s"
  ConsoleText& left(const char* text, size_t length, int width);  // the same, the length known
  ConsoleText& blanks(int count);                        // "%*s" of ""
  ConsoleText& num(int64_t value);                       // "%d", "%u", "%lld"
  ConsoleText& right(int64_t value, int width);          // "%*d"
  ConsoleText& zeros(int64_t value, int width);          // "%0*d"
  ConsoleText& real(double value);                       // "%.17g"

  // Hands the text to stdout when it has grown large.
  void flushIfLarge() {
    if (used_ >= kFlushSize) flush();
  }
  void flush();

 private:
  // Text that does not fit in the room left: what is held goes first.
  ConsoleText& putLong(const char* text, size_t length);
  ConsoleText& fill(char c, size_t count);
  // A value of at most `width` digits, right-aligned and padded with `pad`, when there is
  // room for the field; false (nothing written) otherwise.
  bool directField(int64_t value, int width, char pad);

  static constexpr size_t kFlushSize = 64 * 1024;
  // Room for the longest line a caller adds between two flushIfLarge() calls; longer text is
  // handed on early, in the same order.
  static constexpr size_t kCapacity = 256 * 1024;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
};
