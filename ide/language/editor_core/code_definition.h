// Where Ctrl+click and the link underline take the user: the declaration of
// the word at a place of a source file, as a file (project node) and place.
#pragma once

#include <optional>

#include "ide/language/core/features/navigation_history.h"
#include "ide/language/core/syntax/text_lines.h"

class TCodeFile;
class TCodeNavigator;

// The declaration of the word at `place` of `file`'s text; nothing when the
// place holds no word or the word has no declaration the navigator finds.
std::optional<TCodeLocation> DefinitionOf(TCodeNavigator& navigator, const TTextLines& text, TTextPosition place,
                                          TCodeFile& file);
