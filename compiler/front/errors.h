// Compile errors: every stage adds records to the compile context's one list; nothing is thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One reported problem. A record made without a token carries line 0, column 0,
// token kind 8 and an empty token text.
struct CompileError {
  std::string message;
  std::string kind;  // "Scanner", "Parser", "Paser", "Compiler", "SymTab", ... as given
  int32_t line = 0;
  int32_t column = 0;
  int32_t tokenKind = 8;
  std::string tokenText;
};

// The list (compileContext.errors), in the order the errors were added. All adders copy their texts.
// Only the first kMaxListedErrors are kept; later ones are counted, not stored,
// so a huge broken source cannot fill memory or the screen with its errors.
// The parser's own recovery stays far below it on any one construct.
class CompileErrorList {
 public:
  static constexpr std::size_t kMaxListedErrors = 5000;

  static void addAt(int32_t line, int32_t column, int32_t tokenKind, const std::string& tokenText,
                    const std::string& kind, const std::string& message);
  static void add(const std::string& kind, const std::string& message);
  // The stored message is message directly followed by detail.
  static void addDetail(const std::string& kind, const std::string& message, const std::string& detail);

  // Every error added; listedCount() of them are kept as records.
  static std::size_t count();
  static std::size_t listedCount();
  static const CompileError& record(std::size_t index);  // index < listedCount()
  static void clear();

  // Prints the error report on standard output (nothing at all when the list is empty).
  static void report();
  // The text that report() prints.
  static std::string reportText();
};
