/*
 * Turns a file's stored diagnostics into what the editor paints, and picks the pause before the
 * next analysis from the file's size. FileMarks keeps only syntax errors and warnings, sorts each
 * list by position, and lists each error line once for the minimap.
 */
#include "ide/language/core/editing/editor_marks.h"

#include <algorithm>
#include <tuple>

#include "ide/language/core/analysis/error_manager.h"

int AnalysisDelayMs(int lineCount) {
  // 99 lines wait 500 ms, 100 to 499 lines wait 1000 ms, and 500 lines or more wait 1500 ms.
  if (lineCount < 100) return 500;
  if (lineCount >= 500) return 1500;
  return 1000;
}

TFileMarks FileMarks(const TErrorManager& errors, int32_t fileId, std::string_view fullPath) {
  TFileMarks marks;
  for (const TErrorRecord& record : errors.GetFileDiagnostics(fileId, fullPath)) {
    TMarkRange range{record.Line, record.Column, record.EndLine, record.EndColumn};
    if (record.ErrorType == etSyntaxError) {
      marks.Errors.push_back(range);
    } else if (record.ErrorType == etWarning) {
      marks.Warnings.push_back(range);
    }
  }
  // Compares the four fields in order, through std::tie.
  auto byPosition = [](const TMarkRange& a, const TMarkRange& b) {
    return std::tie(a.Line, a.Column, a.EndLine, a.EndColumn) < std::tie(b.Line, b.Column, b.EndLine, b.EndColumn);
  };
  // Stable sorts keep the store's order for records with the same range.
  std::stable_sort(marks.Errors.begin(), marks.Errors.end(), byPosition);
  std::stable_sort(marks.Warnings.begin(), marks.Warnings.end(), byPosition);
  std::vector<int32_t> lines;
  // Taken after sorting, so ErrorLines come out in ascending order.
  for (const TMarkRange& range : marks.Errors) lines.push_back(range.Line);
  marks.ErrorLines = DistinctLines(lines);
  return marks;
}

// Keeps the first occurrence of each value and checks each value against every kept one, so {3, 1,
// 3} gives {3, 1}.
std::vector<int32_t> DistinctLines(const std::vector<int32_t>& lines) {
  std::vector<int32_t> distinct;
  for (int32_t line : lines) {
    if (std::find(distinct.begin(), distinct.end(), line) == distinct.end()) distinct.push_back(line);
  }
  return distinct;
}
