// The IDE's lexer on arbitrary text, with every combination of its options:
// it never crashes, every token but the last consumes text (so scanning ends),
// and positions never go backwards.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  for (int options = 0; options < 4; ++options) {
    TErrorManager errors;
    TLexer lexer(&errors, 1, "fuzz.zrv", source, (options & 1) != 0);
    lexer.KeepComments = (options & 2) != 0;
    size_t tokens = 0;
    int32_t line = 0;
    int32_t col = 0;
    for (;;) {
      const TToken& token = lexer.NextToken();
      if (token.Kind == ttEOF) break;
      if (++tokens > size) {
        std::fprintf(stderr, "more tokens than bytes: the lexer does not advance\n");
        std::abort();
      }
      if (token.Line < line || (token.Line == line && token.Col < col)) {
        std::fprintf(stderr, "token position went backwards\n");
        std::abort();
      }
      line = token.Line;
      col = token.Col;
    }
    errors.GetAllDiagnostics();
  }
  return 0;
}
