/*
 * Breaks a text into lines once, keeping each line's start and length so that Line copies only its
 * own slice.
 */
#include "ide/language/core/syntax/text_lines.h"

TStringLines::TStringLines(std::string text) : text_(std::move(text)) {
  size_t start = 0;
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] != '\r' && text_[i] != '\n') continue;
    starts_.emplace_back(start, i - start);
    if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // The last piece is always added, so an empty text has one line and a text ending in a break has
  // an empty last line.
  starts_.emplace_back(start, text_.size() - start);
}

std::string TStringLines::Line(int32_t y) const {
  if (y < 1 || y > Count()) return std::string();
  const auto& [start, length] = starts_[static_cast<size_t>(y - 1)];
  return text_.substr(start, length);
}
