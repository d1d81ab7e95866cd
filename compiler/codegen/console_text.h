// Console output gathered in memory and handed to stdout (or the stream it was
// made for) in large pieces. Each method writes the bytes of the printf
// conversion named beside it. Whoever prints to the same stream some other way
// while a ConsoleText holds text flushes it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

class ConsoleText {
 public:
  ConsoleText() : buffer_(new char[kCapacity]) {}
  explicit ConsoleText(std::FILE* target) : buffer_(new char[kCapacity]), target_(target) {}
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
  ConsoleText& right(int64_t value, int width) {         // "%*d"
    if (width == kListingWidth && sixDigitField(value)) {
      char* field = buffer_.get() + used_ - kListingWidth;
      for (int i = 0; i < kListingWidth - 1 && field[i] == '0'; i++) field[i] = ' ';
      return *this;
    }
    return rightSlow(value, width);
  }
  ConsoleText& zeros(int64_t value, int width) {         // "%0*d"
    if (width == kListingWidth && sixDigitField(value)) return *this;
    return zerosSlow(value, width);
  }
  ConsoleText& real(double value);                       // "%.17g"

  static const char kDigitPairs[201];  // "00" to "99"
  // Writes a value below 1,000,000 as six digits, zero-padded; returns the end.
  static char* sixDigits(char* out, uint32_t value) {
    const uint32_t low = value % 10000;
    std::memcpy(out, kDigitPairs + 2 * (value / 10000), 2);
    std::memcpy(out + 2, kDigitPairs + 2 * (low / 100), 2);
    std::memcpy(out + 4, kDigitPairs + 2 * (low % 100), 2);
    return out + 6;
  }

  // Room for `bytes` more bytes (at most the capacity) that the caller writes in place, handing
  // on what is held first when it lacks the room; written() then keeps the text up to `end`.
  char* room(size_t bytes) {
    if (kCapacity - used_ < bytes) flush();
    return buffer_.get() + used_;
  }
  void written(const char* end) { used_ = (size_t)(end - buffer_.get()); }
  static constexpr size_t capacity() { return kCapacity; }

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
  ConsoleText& rightSlow(int64_t value, int width);
  ConsoleText& zerosSlow(int64_t value, int width);
  // The width of most listing fields: a value below a million is written as six digits,
  // zero-padded, when there is room; false (nothing written) otherwise.
  static constexpr int kListingWidth = 6;
  bool sixDigitField(int64_t value) {
    if ((uint64_t)value >= 1000000u || kCapacity - used_ < (size_t)kListingWidth) return false;
    sixDigits(buffer_.get() + used_, (uint32_t)value);
    used_ += kListingWidth;
    return true;
  }

  static constexpr size_t kFlushSize = 64 * 1024;
  // Room for the longest line a caller adds between two flushIfLarge() calls; longer text is
  // handed on early, in the same order.
  static constexpr size_t kCapacity = 256 * 1024;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  std::FILE* target_ = nullptr;  // stdout as it is at each flush

};
