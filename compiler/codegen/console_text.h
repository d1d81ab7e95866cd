// Console output gathered in memory and handed to stdout in large pieces. Each
// method writes the bytes of the printf conversion named beside it. Whoever
// prints to stdout some other way while a ConsoleText holds text flushes it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ConsoleText {
 public:
  ConsoleText() { text_.reserve(kFlushSize); }
  ~ConsoleText() { flush(); }
  ConsoleText(const ConsoleText&) = delete;
  ConsoleText& operator=(const ConsoleText&) = delete;

  ConsoleText& put(char c) {
    text_.push_back(c);
    return *this;
  }
  ConsoleText& put(const char* text, size_t length) {
    text_.append(text, length);
    return *this;
  }
  template <size_t N>
  ConsoleText& put(const char (&text)[N]) {  // a literal
    return put(text, N - 1);
  }
  ConsoleText& put(const std::string& text) { return put(text.data(), text.size()); }
  ConsoleText& str(const char* text);                     // "%s"
  ConsoleText& str(const std::string& text) { return str(text.c_str()); }  // "%s" of c_str()
  ConsoleText& left(const char* text, int width);        // "%-*s"
  ConsoleText& blanks(int count);                        // "%*s" of ""
  ConsoleText& num(int64_t value);                       // "%d", "%u", "%lld"
  ConsoleText& right(int64_t value, int width);          // "%*d"
  ConsoleText& zeros(int64_t value, int width);          // "%0*d"
  ConsoleText& real(double value);                       // "%.17g"

  // Hands the text to stdout when it has grown large.
  void flushIfLarge() {
    if (text_.size() >= kFlushSize) flush();
  }
  void flush();

 private:
  static constexpr size_t kFlushSize = 64 * 1024;
  std::string text_;
};
