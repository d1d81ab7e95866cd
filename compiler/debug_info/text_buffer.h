// Text made in place: room is made for an upper bound of what comes, filled
// through a pointer, and the end written is kept.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

class TextBuffer {
 public:
  // The end of the text, with at least `bytes` free behind it.
  char* room(size_t bytes) {
    if (capacity_ - size_ < bytes) grow(bytes);
    return data_.get() + size_;
  }
  void setEnd(const char* end) { size_ = (size_t)(end - data_.get()); }
  TextBuffer& operator+=(const char* text) {
    const size_t length = std::strlen(text);
    std::memcpy(room(length), text, length);
    size_ += length;
    return *this;
  }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  // Room for at least `bytes` in all, made at once.
  void reserve(size_t bytes) {
    if (bytes > size_) room(bytes - size_);
  }

 private:
  // realloc: a large text at the heap's end grows in place, without a copy beside the old one.
  void grow(size_t bytes) {
    size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
    while (capacity - size_ < bytes) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(data_.get(), capacity));
    if (grown == nullptr) throw std::bad_alloc();
    static_cast<void>(data_.release());
    data_.reset(grown);
    capacity_ = capacity;
  }
  struct Free {
    void operator()(char* text) const { std::free(text); }
  };
  std::unique_ptr<char, Free> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Appends through a pointer into room made in advance; done() keeps what was written.
class TextAppender {
 public:
  TextAppender(TextBuffer& text, size_t room) : out(text.room(room)), text_(text) {}
  void done() { text_.setEnd(out); }
  char* out;

 private:
  TextBuffer& text_;
};

namespace text_put {

// Upper bound of the decimal text of a 64-bit integer.
constexpr size_t kIntegerRoom = 24;

template <size_t N>
inline char* Put(char* out, const char (&text)[N]) {  // a literal
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}
inline char* Put(char* out, const char* text, size_t length) {
  std::memcpy(out, text, length);
  return out + length;
}
// The decimal text of value, as std::to_string writes it; the small values, the most common,
// without a call.
inline char* PutInteger(char* out, int64_t value) {
  if ((uint64_t)value < 10) {
    *out = (char)('0' + value);
    return out + 1;
  }
  if ((uint64_t)value < 100) {
    out[0] = (char)('0' + value / 10);
    out[1] = (char)('0' + value % 10);
    return out + 2;
  }
  return std::to_chars(out, out + kIntegerRoom, value).ptr;
}

}  // namespace text_put

// One line of console text made in place and handed to stdout at once: the bytes printf writes
// for "%s" (a text up to its first zero byte) and "%d".
class ConsoleLine {
 public:
  ConsoleLine() = default;
  ~ConsoleLine() { flush(); }
  ConsoleLine(const ConsoleLine&) = delete;
  ConsoleLine& operator=(const ConsoleLine&) = delete;

  ConsoleLine& operator<<(const char* text) { return put(text, std::strlen(text)); }
  ConsoleLine& operator<<(const std::string& text) { return *this << text.c_str(); }
  template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer>>>
  ConsoleLine& operator<<(Integer value) {
    if (sizeof buffer_ - used_ < text_put::kIntegerRoom) flush();
    used_ = (size_t)(text_put::PutInteger(buffer_ + used_, (int64_t)value) - buffer_);
    return *this;
  }

 private:
  ConsoleLine& put(const char* text, size_t length) {
    if (length > sizeof buffer_ - used_) {
      flush();
      if (length > sizeof buffer_) {
        std::fwrite(text, 1, length, stdout);
        return *this;
      }
    }
    std::memcpy(buffer_ + used_, text, length);
    used_ += length;
    return *this;
  }
  void flush() {
    if (used_ > 0) std::fwrite(buffer_, 1, used_, stdout);
    used_ = 0;
  }
  char buffer_[256];
  size_t used_ = 0;
};
