// zorv-lang: the IDE's language services on the command line, for tests and
// for looking at what the editor sees.
//   zorv-lang lex [--comments] [--numbers] FILE    tokens and lexer diagnostics
//   zorv-lang tree FILE                             the parse tree and its diagnostics
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ide/language/core/error_manager.h"
#include "ide/language/core/lexer.h"
#include "ide/language/core/parser.h"
#include "ide/language/core/dump.h"

namespace {

const char* const kUsage =
    "usage: zorv-lang COMMAND [OPTIONS] PATH\n"
    "  lex [--comments] [--numbers] FILE   tokens and lexer diagnostics\n"
    "  tree FILE                           parse tree and diagnostics\n";

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

int Lex(const std::vector<std::string>& options, const std::string& path) {
  std::string source;
  if (!ReadFile(path, source)) {
    std::fprintf(stderr, "zorv-lang: cannot read %s\n", path.c_str());
    return 2;
  }
  bool keepComments = false;
  bool keepNumbers = false;
  for (const std::string& option : options) {
    if (option == "--comments") {
      keepComments = true;
    } else if (option == "--numbers") {
      keepNumbers = true;
    } else {
      std::fprintf(stderr, "zorv-lang: unknown option %s\n%s", option.c_str(), kUsage);
      return 1;
    }
  }
  TErrorManager errors;
  TLexer lexer(&errors, 1, path, source, keepNumbers);
  lexer.KeepComments = keepComments;
  std::string out;
  for (;;) {
    const TToken& token = lexer.NextToken();
    out += FormatToken(token);
    out += '\n';
    if (token.Kind == ttEOF) break;
  }
  out += FormatDiagnostics(errors.GetAllDiagnostics());
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int Tree(const std::vector<std::string>& options, const std::string& path) {
  if (!options.empty()) {
    std::fprintf(stderr, "zorv-lang: unknown option %s\n%s", options[0].c_str(), kUsage);
    return 1;
  }
  std::string source;
  if (!ReadFile(path, source)) {
    std::fprintf(stderr, "zorv-lang: cannot read %s\n", path.c_str());
    return 2;
  }
  TErrorManager errors;
  TParser parser(&errors, 1, source, path);
  TNodePtr root = parser.ParseProgram();
  std::string out = DumpTree(*root);
  for (size_t i = 0; i < parser.Imports().size(); ++i)
    out += "import " + parser.Imports()[i] + " " + FormatToken(parser.ImportTokens()[i]) + "\n";
  out += FormatDiagnostics(errors.GetAllDiagnostics());
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const std::string command = argv[1];
  std::vector<std::string> options;
  for (int i = 2; i < argc - 1; ++i) options.push_back(argv[i]);
  const std::string path = argv[argc - 1];
  if (command == "lex") return Lex(options, path);
  if (command == "tree") return Tree(options, path);
  std::fprintf(stderr, "zorv-lang: unknown command %s\n%s", command.c_str(), kUsage);
  return 1;
}
