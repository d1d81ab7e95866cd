/*
 * Turns styled runs into text: PlainText gives the words alone, and DescribeStyledText gives one
 * line per run with its colour, boldness and line break.
 */
#include "ide/language/core/features/styled_text.h"

#include <cstdio>

std::string PlainText(const TStyledText& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // A line break on the first run is not written, so the plain text never starts with a newline.
    if (i > 0 && text[i].NewLine) plain += '\n';
    plain += text[i].Text;
  }
  return plain;
}

std::string DescribeStyledText(const TStyledText& text) {
  std::string out;
  for (const TStyledRun& run : text) {
    char colour[16];
    // Only the low 24 bits are printed, as six hex digits.
    std::snprintf(colour, sizeof colour, "#%06X", run.Color & 0xFFFFFF);
    out += std::string(run.NewLine ? "/" : "") + "[" + (run.Bold ? "bold " : "") + colour + "]" + run.Text + "\n";
  }
  return out;
}
