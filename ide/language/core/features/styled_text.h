// Text as the hint windows show it: runs of text, each with its colour and
// weight, some starting a new line. The language services build it; the hint
// window only paints it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TStyledRun {
  std::string Text;
  uint32_t Color = 0xFFFFFF;  // 0xRRGGBB
  bool Bold = false;
  bool NewLine = false;  // starts a new line (ignored for the very first run)
};

using TStyledText = std::vector<TStyledRun>;

// The runs as plain text: lines joined by '\n'.
std::string PlainText(const TStyledText& text);
// The runs with their styles, one per line: "[bold #RRGGBB]text" and a "/" before
// a run that starts a new line; what the golden tests compare.
std::string DescribeStyledText(const TStyledText& text);
