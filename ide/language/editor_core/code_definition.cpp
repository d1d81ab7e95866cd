#include "ide/language/editor_core/code_definition.h"

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/features/code_navigator.h"

std::optional<TCodeLocation> DefinitionOf(TCodeNavigator& navigator, const TTextLines& text, TTextPosition place,
                                          TCodeFile& file) {
  if (TCodeNavigator::GetWordAtCaret(text, place).empty()) return std::nullopt;
  TCodeFile* declFile = nullptr;
  TSymbolNode* declaration = navigator.FindDefinition(text, place, &file, declFile);
  if (declaration == nullptr || declFile == nullptr || declaration->Line() <= 0) return std::nullopt;
  return TCodeLocation{declFile->Id(), declaration->Line(), declaration->Col()};
}
