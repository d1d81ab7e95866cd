/*
 * Validates JSON text in a single loop, using a stack of expected closing brackets instead of
 * recursion. Cursor walks the bytes, and each scanner advances it on success and returns false at
 * the first bad byte. The main loop alternates between expecting a value and, after a value,
 * closing containers until a comma or the end. Inside objects, each member name and its colon are
 * consumed before the value is expected.
 */
#include "vm/modules/json_grammar.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Cursor {
  const unsigned char* at;
  const unsigned char* end;

  bool AtEnd() const { return at == end; }
  // Peeks without consuming; the at < end test keeps every read inside the text.
  bool Next(unsigned char c) const { return at < end && *at == c; }
  void SkipSpace() {
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) at++;
  }
};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool ScanString(Cursor& in) {
  if (!in.Next('"')) return false;
  in.at++;
  while (in.at < in.end) {
    const unsigned char c = *in.at++;
    if (c == '"') return true;
    if (c < 0x20) return false;  // control characters must be escaped
    if (c != '\\') continue;
    if (in.AtEnd()) return false;
    const unsigned char escape = *in.at++;
    if (escape == 'u') {
      for (int i = 0; i < 4; i++) {
        if (in.AtEnd() || !IsHexDigit(*in.at)) return false;
        in.at++;
      }
    } else if (!std::strchr("\"\\/bfnrt", escape) || escape == 0) {
      return false;
    }
  }
  return false;
}

bool ScanDigits(Cursor& in) {
  if (in.AtEnd() || !IsDigit(*in.at)) return false;
  while (in.at < in.end && IsDigit(*in.at)) in.at++;
  return true;
}

// -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
bool ScanNumber(Cursor& in) {
  if (in.Next('-')) in.at++;
  if (in.Next('0')) {
    in.at++;
  } else if (!ScanDigits(in)) {
    return false;
  }
  if (in.Next('.')) {
    in.at++;
    if (!ScanDigits(in)) return false;
  }
  if (in.Next('e') || in.Next('E')) {
    in.at++;
    if (in.Next('+') || in.Next('-')) in.at++;
    if (!ScanDigits(in)) return false;
  }
  return true;
}

// Compares exactly the word's bytes. For "trueX" it consumes "true" and leaves X for the caller to
// reject.
bool ScanWord(Cursor& in, const char* word) {
  const size_t length = std::strlen(word);
  if ((size_t)(in.end - in.at) < length || std::memcmp(in.at, word, length) != 0) return false;
  in.at += length;
  return true;
}

bool ScanScalar(Cursor& in) {
  if (in.AtEnd()) return false;
  switch (*in.at) {
    case '"': return ScanString(in);
    case 't': return ScanWord(in, "true");
    case 'f': return ScanWord(in, "false");
    case 'n': return ScanWord(in, "null");
    // Every other first byte, including '-' and digits, goes to ScanNumber, which rejects anything
    // that is not a number.
    default: return ScanNumber(in);
  }
}

// A member name and its colon; the value follows.
bool ScanMemberName(Cursor& in) {
  in.SkipSpace();
  if (!ScanString(in)) return false;
  in.SkipSpace();
  if (!in.Next(':')) return false;
  in.at++;
  return true;
}

}  // namespace

bool IsStrictJson(const char* text, size_t length) {
  Cursor in{(const unsigned char*)text, (const unsigned char*)text + length};
  std::vector<unsigned char> open;  // the closing bracket of each open container
  for (;;) {
    // A value is expected here.
    in.SkipSpace();
    // "[]" and "{}" close at once and fall through to the after-value loop.
    if (in.Next('[') || in.Next('{')) {
      const unsigned char closing = *in.at++ == '[' ? ']' : '}';
      in.SkipSpace();
      if (in.Next(closing)) {
        in.at++;
      } else {
        open.push_back(closing);
        if (closing == '}' && !ScanMemberName(in)) return false;
        continue;
      }
    } else if (!ScanScalar(in)) {
      return false;
    }
    // After a value: close containers until a comma leads to the next value.
    for (;;) {
      in.SkipSpace();
      // Once every container is closed, only whitespace may remain.
      if (open.empty()) return in.AtEnd();
      // For "[1,]" the comma breaks out, and then ']' fails ScanNumber as a value, so trailing
      // commas are rejected.
      if (in.Next(',')) {
        in.at++;
        if (open.back() == '}' && !ScanMemberName(in)) return false;
        break;
      }
      if (!in.Next(open.back())) return false;
      in.at++;
      open.pop_back();
    }
  }
}
