// The IDE's parser on arbitrary text: it always ends (libFuzzer's timeout
// catches a hang), never crashes, and keeps its trees within the nesting cap,
// so the recursive walks of the other language services are safe on them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  TErrorManager errors;
  TParser parser(&errors, 1, source, "fuzz.zrv");
  TNodePtr root = parser.ParseProgram();
  if (!root || TreeDepth(*root) > 3 * TParser::kMaxNesting) {
    std::fprintf(stderr, "parse tree missing or deeper than the nesting cap allows\n");
    std::abort();
  }
  TNodePtr copy = root->Clone();
  for (int32_t line = 0; line <= 3; ++line) copy->FindNodeAt(line, static_cast<int32_t>(size % 17));
  errors.GetAllDiagnostics();
  return 0;
}
