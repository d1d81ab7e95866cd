// The editor's syntax colouring and formatter on arbitrary text: neither
// crashes; a text the formatter accepts comes back as the same tokens, and
// formatting it again changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ide/language/core/editing/formatter.h"
#include "ide/language/core/editing/highlighter.h"
#include "ide/language/core/syntax/lexer.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

// Returns each token as its kind number, a space and its text, so a comparison ignores positions
// and whitespace between tokens; a multi-line comment is reduced to its trimmed lines, each
// followed by "|", so re-indenting a comment's body does not count as a change.
std::vector<std::string> Tokens(const std::string& text) {
  TLexer lexer(nullptr, 1, "fuzz.zrv", text, true);
  lexer.KeepComments = true;
  std::vector<std::string> tokens;
  for (;;) {
    const TToken& token = lexer.NextToken();
    if (token.Kind == ttEOF) return tokens;
    std::string written = token.Text;
    if (token.Kind == ttCommentMultiLine) {
      written.clear();
      for (std::string_view line : SourceLines(token.Text)) written += std::string(Trim(line)) + "|";
    }
    tokens.push_back(std::to_string(token.Kind) + " " + written);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  HighlightLines(source);
  TZORVBeautifierAST formatter;
  const TFormatEditorResult once = formatter.FormatEditor(source, {}, 3, 2, 1);
  // Text the formatter refuses is not checked further.
  if (!once.Ok) return 0;
  // When nothing changed, Text is not used and the source itself stands as the formatted text.
  const std::string& formatted = once.Changed ? once.Text : source;
  if (Tokens(formatted) != Tokens(source)) {
    std::fprintf(stderr, "formatting changed the tokens\n");
    std::abort();
  }
  // Formatting must settle in one pass: the second run must accept its own output and report no
  // change.
  const TFormatEditorResult twice = formatter.FormatEditor(formatted, {}, 1, 1, 1);
  if (!twice.Ok || twice.Changed) {
    std::fprintf(stderr, "formatting formatted text changed it\n");
    std::abort();
  }
  return 0;
}
