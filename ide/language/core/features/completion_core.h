// The completion list's entry and its built-in vocabulary: the global standard
// functions, the keywords, and the predefined constants and error codes, each
// with a kind label and a priority (higher sorts first). These are the
// completion's own tables, not derived from the lexer's vocabulary or from the
// module documentation.
#pragma once

#include <string>
#include <vector>

struct TCompletionItem {
  std::string Name;         // inserted when chosen; the key of filtering and sorting
  std::string Signature;    // parameter text, a short label, or empty
  std::string Description;  // one sentence
  std::string Kind;         // "StdFunction", "Keyword", "Constant", "Error code", "Module", "Function" ...
  int Priority = 0;
};

class TCodeCompletionCore {
 public:
  void AddStdFunctions(std::vector<TCompletionItem>& items) const;  // 26, priority 50
  // Type tags, the error codes the compiler predefines, hardware ids, HIGH/LOW/PI/SQRT2.
  void AddConstants(std::vector<TCompletionItem>& items) const;
  void AddKeywords(std::vector<TCompletionItem>& items) const;      // 48, priority 20
};
