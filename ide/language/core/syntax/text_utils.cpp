/*
 * Implements the ASCII-only case helpers and the trimming, splitting, joining and line-breaking
 * helpers declared in text_utils.h. Case folding touches only A to Z, so every other byte, UTF-8
 * sequences included, compares exactly. Trim, SourceLines and FileNamePart return views into the
 * caller's text, which must outlive them.
 */
#include "ide/language/core/syntax/text_utils.h"

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Tries every start in turn, so "Hello" contains "LL", found at start 2.
bool ContainsIgnoringCase(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > text.size()) return false;
  for (size_t start = 0; start + needle.size() <= text.size(); ++start)
    if (SameTextIgnoringCase(text.substr(start, needle.size()), needle)) return true;
  return false;
}

std::string ToLowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiLower(c);
  return result;
}

std::string ToUpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiUpper(c);
  return result;
}

// Bytes at 128 and above are not trimmed, since the cast to unsigned char makes them large rather
// than negative.
std::string_view Trim(std::string_view text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && static_cast<unsigned char>(text[start]) < 33) ++start;
  while (end > start && static_cast<unsigned char>(text[end - 1]) < 33) --end;
  return text.substr(start, end - start);
}

// "a,,b" gives "a", "" and "b"; an empty text gives one empty piece, and a trailing separator
// gives an empty last piece.
std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::string JoinTexts(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string result;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) result += separator;
    result += pieces[i];
  }
  return result;
}

// A CR followed by LF is skipped as one break, so "a\r\nb\n" gives "a", "b" and "".
std::vector<std::string_view> SourceLines(std::string_view source) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] != '\r' && source[i] != '\n') continue;
    lines.push_back(source.substr(start, i - start));
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(source.substr(start));
  return lines;
}

// SourceLines always returns at least one line, so the count is never negative; "x\r\ny" has 1.
int CountLineBreaks(std::string_view text) { return static_cast<int>(SourceLines(text).size()) - 1; }

// A colon counts too, so "C:file" gives "file"; a path ending in a separator gives an empty name.
std::string_view FileNamePart(std::string_view path) {
  size_t at = path.find_last_of("/\\:");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}
