// What the error list window shows, without the window: the store's
// diagnostics ordered by line and column across files, filtered by the three
// type toggles and a text filter on the message, the counts of each type, the
// toggle captions and the "Copy Text" lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/language/core/analysis/error_manager.h"

struct TErrorListFilter {
  bool ShowErrors = true;
  bool ShowWarnings = true;
  bool ShowInfo = true;
  std::string Text;  // matched in the message ignoring ASCII case; empty: no text filter
};

struct TErrorListContents {
  std::vector<TErrorRecord> Rows;
  int ShownErrors = 0, ShownWarnings = 0, ShownInfo = 0;
  int TotalErrors = 0, TotalWarnings = 0, TotalInfo = 0;
  // "%d Errors", or "0 of %d Errors" while errors are hidden; the same for
  // warnings and infos. The totals count every diagnostic of the store.
  std::string ErrorsCaption, WarningsCaption, InfoCaption;
};

// Rebuilds the list from the store. Without `useFilter` every diagnostic is
// listed (the captions still follow the toggles).
TErrorListContents BuildErrorList(TErrorManager& store, const TErrorListFilter& filter, bool useFilter);

// "Lexer", "Parser", "Semantic"; empty for another value.
const char* DiagnosticStageName(TDiagnosticStage stage);
// The stage's colour as 0xRRGGBB: Lexer (255, 200, 168), Parser (90, 166, 215),
// Semantic (168, 184, 111); white for another value.
uint32_t DiagnosticStageColor(TDiagnosticStage stage);

// One line per record, "stage<TAB>message<TAB>file<TAB>line<TAB>column", the
// file name in full; joined by line breaks.
std::string ErrorListCopyText(const std::vector<TErrorRecord>& records);
