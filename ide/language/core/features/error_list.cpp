/*
 * Builds the error list window's contents from the diagnostics store without any window. It sorts
 * the store's records in place by line and column, ignoring the file, and counts every record by
 * type. It keeps the rows that pass the type toggles and a case-insensitive text filter on the
 * message. It also supplies stage names and colours and the tab-separated copy text.
 */
#include "ide/language/core/features/error_list.h"

#include <algorithm>

#include "ide/language/core/syntax/text_utils.h"

namespace {

// Caption(false, 3, "Errors") gives "0 of 3 Errors"; with true it gives "3 Errors".
std::string Caption(bool shown, int total, const char* noun) {
  const std::string count = std::to_string(total);
  return shown ? count + " " + noun : "0 of " + count + " " + noun;
}

}  // namespace

TErrorListContents BuildErrorList(TErrorManager& store, const TErrorListFilter& filter, bool useFilter) {
  TErrorListContents list;
  // The needle is upper-cased once and each message per record, so matching ignores ASCII case
  // only.
  const std::string needle = useFilter ? ToUpperAscii(filter.Text) : std::string();
  // This is a reference, so the sort reorders the store's own list. Records from different files
  // at the same position keep store order because the sort is stable.
  std::vector<TErrorRecord>& records = store.GetAllDiagnostics();
  // By position across files, as the window lists them.
  std::stable_sort(records.begin(), records.end(), [](const TErrorRecord& a, const TErrorRecord& b) {
    return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
  });
  for (const TErrorRecord& record : records) {
    const bool error = record.ErrorType == etSyntaxError;
    const bool warning = record.ErrorType == etWarning;
    const bool info = record.ErrorType == etInfo;
    // The bools add as 0 or 1. A record of another type adds to no count and is dropped when
    // filtering, since no toggle matches it.
    list.TotalErrors += error;
    list.TotalWarnings += warning;
    list.TotalInfo += info;
    if (useFilter) {
      const bool typeShown =
          (error && filter.ShowErrors) || (warning && filter.ShowWarnings) || (info && filter.ShowInfo);
      if (!typeShown) continue;
      if (!needle.empty() && ToUpperAscii(record.Message).find(needle) == std::string::npos) continue;
    }
    list.Rows.push_back(record);
    list.ShownErrors += error;
    list.ShownWarnings += warning;
    list.ShownInfo += info;
  }
  // The captions follow the toggles even when useFilter is false.
  list.ErrorsCaption = Caption(filter.ShowErrors, list.TotalErrors, "Errors");
  list.WarningsCaption = Caption(filter.ShowWarnings, list.TotalWarnings, "Warnings");
  list.InfoCaption = Caption(filter.ShowInfo, list.TotalInfo, "Info");
  return list;
}

const char* DiagnosticStageName(TDiagnosticStage stage) {
  switch (stage) {
    case dsLexer: return "Lexer";
    case dsParser: return "Parser";
    case dsSemantic: return "Semantic";
  }
  return "";
}

uint32_t DiagnosticStageColor(TDiagnosticStage stage) {
  switch (stage) {
    case dsLexer: return 0xFFC8A8;
    case dsParser: return 0x5AA6D7;
    case dsSemantic: return 0xA8B86F;
  }
  return 0xFFFFFF;
}

// Uses the full file name, unlike FormatDiagnostics, and puts no line break after the last line.
std::string ErrorListCopyText(const std::vector<TErrorRecord>& records) {
  std::vector<std::string> lines;
  for (const TErrorRecord& record : records)
    lines.push_back(std::string(DiagnosticStageName(record.Stage)) + "\t" + record.Message + "\t" + record.FileName + "\t" +
                    std::to_string(record.Line) + "\t" + std::to_string(record.Column));
  return JoinTexts(lines, "\n");
}
