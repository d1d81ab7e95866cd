// What the code editor paints of a file's analysis, worked out without a
// widget: how long it waits after an edit before analysing again, and which
// ranges get an error or a warning underline and which lines an error mark
// in the minimap.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class TErrorManager;

// The pause after the last edit before the analysis runs: 500 ms under 100
// lines, 1500 ms from 500 lines, else 1000 ms. Larger files take longer to
// analyse, so they wait for a longer pause in the typing.
int AnalysisDelayMs(int lineCount);

// A range of the text, 1-based, end column exclusive as the diagnostics give it.
struct TMarkRange {
  int32_t Line = 0;
  int32_t Column = 0;
  int32_t EndLine = 0;
  int32_t EndColumn = 0;
  bool operator==(const TMarkRange&) const = default;
};

struct TFileMarks {
  std::vector<TMarkRange> Errors;    // sorted by line, column, end line, end column
  std::vector<TMarkRange> Warnings;  // the same order
  std::vector<int32_t> ErrorLines;   // each error's line once, in the errors' order
};

// The file's errors and warnings in the store; notes are not painted.
TFileMarks FileMarks(const TErrorManager& errors, int32_t fileId, std::string_view fullPath);

// The distinct values of `lines`, first occurrence kept.
std::vector<int32_t> DistinctLines(const std::vector<int32_t>& lines);
