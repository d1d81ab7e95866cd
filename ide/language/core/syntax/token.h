// One token of the IDE's lexer. A plain value: copying it is the "clone" that
// the symbol tree and the project model keep.
#pragma once

#include <cstdint>
#include <string>

#include "ide/language/core/syntax/base_definitions.h"

struct TToken {
  TTokenType Kind = ttUnknown;
  // Identifiers, keywords and operators as written; strings and comments
  // without their delimiters; numbers as the lexer's options say.
  std::string Text;
  // 1-based line and byte column of the first character.
  int32_t Line = 1;
  int32_t Col = 1;
  // Always the start line and Col plus the byte length of Text, also for
  // tokens that span lines or whose delimiters are not part of Text.
  int32_t EndLine = 1;
  int32_t EndCol = 1;

  TToken() = default;
  TToken(TTokenType kind, std::string text) : Kind(kind), Text(std::move(text)) {}
};
