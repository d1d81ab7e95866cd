// The text of an editor as the language services read it: lines numbered from
// 1, without their line breaks. The code editor implements it over its
// buffer; TStringLines holds a text of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A position in a text: X the column, Y the line, both from 1 (bytes).
struct TTextPosition {
  int32_t X = 1;
  int32_t Y = 1;
  bool operator==(const TTextPosition&) const = default;
};

class TTextLines {
 public:
  virtual ~TTextLines() = default;
  virtual int32_t Count() const = 0;
  // Line y (1 .. Count()); empty outside.
  virtual std::string Line(int32_t y) const = 0;
};

// Lines broken as the lexer breaks them: LF, CR LF, CR.
class TStringLines : public TTextLines {
 public:
  explicit TStringLines(std::string text);
  int32_t Count() const override { return static_cast<int32_t>(starts_.size()); }
  std::string Line(int32_t y) const override;

 private:
  std::string text_;
  std::vector<std::pair<size_t, size_t>> starts_;  // start and length of each line
};
