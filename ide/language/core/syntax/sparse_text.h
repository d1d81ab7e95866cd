// TSparseText: a text that most holders leave empty, kept as one pointer until
// it is set (a std::string is four). The parse tree of a large file holds a
// million nodes whose documentation and operator texts are mostly empty.
//
// It reads as a `const std::string&` (and a std::string_view), and is set from
// strings; an empty text releases its storage.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

class TSparseText {
 public:
  TSparseText() = default;
  TSparseText(const TSparseText& other) { *this = other.str(); }
  TSparseText(TSparseText&&) noexcept = default;
  TSparseText& operator=(const TSparseText& other) {
    if (this != &other) *this = other.str();
    return *this;
  }
  TSparseText& operator=(TSparseText&&) noexcept = default;

  TSparseText& operator=(std::string&& text);
  TSparseText& operator=(const std::string& text) { return *this = std::string_view(text); }
  TSparseText& operator=(std::string_view text);
  TSparseText& operator=(const char* text) { return *this = std::string_view(text); }
  TSparseText& assign(size_t count, char c) { return *this = std::string(count, c); }
  TSparseText& operator+=(std::string_view text);

  const std::string& str() const { return text_ ? *text_ : Empty(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }

  bool empty() const { return !text_; }
  size_t size() const { return text_ ? text_->size() : 0; }
  const char* c_str() const { return str().c_str(); }
  const char* data() const { return str().data(); }
  char front() const { return str().front(); }
  char operator[](size_t index) const { return str()[index]; }

  friend bool operator==(const TSparseText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const TSparseText& a, const TSparseText& b) { return a.str() == b.str(); }

  friend std::string operator+(const TSparseText& a, std::string_view b) { return Joined(a.str(), b); }
  friend std::string operator+(std::string_view a, const TSparseText& b) { return Joined(a, b.str()); }
  friend std::string operator+(const std::string& a, const TSparseText& b) { return Joined(a, b.str()); }
  friend std::string operator+(const TSparseText& a, const std::string& b) { return Joined(a.str(), b); }
  friend std::string operator+(const char* a, const TSparseText& b) { return Joined(a, b.str()); }
  friend std::string operator+(const TSparseText& a, const char* b) { return Joined(a.str(), b); }
  friend std::string operator+(char a, const TSparseText& b) { return Joined(std::string_view(&a, 1), b.str()); }
  friend std::string operator+(const TSparseText& a, char b) { return Joined(a.str(), std::string_view(&b, 1)); }

 private:
  static const std::string& Empty();
  static std::string Joined(std::string_view a, std::string_view b);

  std::unique_ptr<std::string> text_;  // null when empty
};

std::ostream& operator<<(std::ostream& out, const TSparseText& text);
