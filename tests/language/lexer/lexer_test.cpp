/*
 * Drives the lexer one token at a time and compares each token and the reported diagnostics as
 * formatted strings. A table of cases covers positions, line breaks, strings, numbers with and
 * without their written text, operators and comments. Further tests check when a peeked token is
 * reported, how long a returned token reference lasts, and that a lexer with file id -1 reports
 * nothing. The last tests check the keyword, standard-function and predefined-constant tables that
 * the lexer and later stages look names up in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ide/language/core/features/dump.h"
#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/lexer.h"

namespace {

struct Scan {
  std::vector<std::string> tokens;  // FormatToken of each, ttEOF included
  std::string diagnostics;          // FormatDiagnostics
};

// The lexer reports into a local store as file 1, "t.zrv". keepNumbers goes to the constructor,
// and KeepComments is set before the first NextToken so that it applies from the start. Each token
// is formatted at once, because the reference NextToken returns stays valid for only two more
// calls. The EOF token is recorded before the loop stops.
Scan Lex(const std::string& source, bool keepComments = false, bool keepNumbers = false) {
  TErrorManager errors;
  TLexer lexer(&errors, 1, "t.zrv", source, keepNumbers);
  lexer.KeepComments = keepComments;
  Scan scan;
  for (;;) {
    const TToken& token = lexer.NextToken();
    scan.tokens.push_back(FormatToken(token));
    if (token.Kind == ttEOF) break;
  }
  scan.diagnostics = FormatDiagnostics(errors.GetAllDiagnostics());
  return scan;
}

// keepComments and keepNumbers default to false, so most rows give only four fields.
struct LexCase {
  const char* name;
  std::string source;
  std::vector<std::string> tokens;
  std::string diagnostics;
  bool keepComments = false;
  bool keepNumbers = false;
};

TEST(LexerTest, TokenTables) {
  // Ranges read line:column-line:column, with the end one past the last character. EOF sits on the
  // last character read: 1:3 after "abc", 0:0 for empty text, and column 0 after a final line
  // break. Without keepNumbers the token text is rewritten: "007" becomes "7", ".5" becomes "0.5",
  // "1e5" becomes "100000", and 0xFFFFFFFF comes out as -1. Compound assignments such as "%=" lex
  // as ttAssign, while "&=" splits into two tokens.
  const LexCase cases[] = {
      {"empty text: EOF at 0:0", "", {"0:0-0:0 ttEOF \"\""}, ""},
      {"identifier, then EOF at the last character read",
       "abc",
       {"1:1-1:4 ttIdentifier \"abc\"", "1:3-1:3 ttEOF \"\""},
       ""},
      {"keywords are case-sensitive; word operators keep their text",
       "If if print div not do repeat Print",
       {"1:1-1:3 ttIdentifier \"If\"", "1:4-1:6 ttIf \"if\"", "1:7-1:12 ttNativeStd \"print\"",
        "1:13-1:16 ttDiv \"div\"", "1:17-1:20 ttNot \"not\"", "1:21-1:23 ttIdentifier \"do\"",
        "1:24-1:30 ttRepeat \"repeat\"", "1:31-1:36 ttIdentifier \"Print\"", "1:35-1:35 ttEOF \"\""},
       ""},
      {"LF, CR LF and a lone CR all end a line",
       "a\nb\r\nc\rd",
       {"1:1-1:2 ttIdentifier \"a\"", "2:1-2:2 ttIdentifier \"b\"", "3:1-3:2 ttIdentifier \"c\"",
        "4:1-4:2 ttIdentifier \"d\"", "4:1-4:1 ttEOF \"\""},
       ""},
      {"text ending with a line break: EOF in column 0", "a\n", {"1:1-1:2 ttIdentifier \"a\"", "2:0-2:0 ttEOF \"\""},
       ""},
      {"a tab is one column", "\tx", {"1:2-1:3 ttIdentifier \"x\"", "1:2-1:2 ttEOF \"\""}, ""},
      {"a NUL byte is an unknown token, not the end",
       std::string("a\0b", 3),
       {"1:1-1:2 ttIdentifier \"a\"", "1:2-1:3 ttUnknown \"\\0\"", "1:3-1:4 ttIdentifier \"b\"",
        "1:3-1:3 ttEOF \"\""},
       "t.zrv:1:2-1:3 error Lexer \"Token no reconocido: \\0\"\n"},
      {"apostrophe strings keep a double quote",
       "'say \"hi\"'",
       {"1:1-1:9 ttString \"say \\\"hi\\\"\"", "1:10-1:10 ttEOF \"\""},
       ""},
      {"strings span lines; CR LF inside is one CR",
       "\"a\r\nb\" x",
       {"1:1-1:4 ttString \"a\\rb\"", "2:4-2:5 ttIdentifier \"x\"", "2:4-2:4 ttEOF \"\""},
       ""},
      {"unterminated string reported from its quote to the end",
       "x = \"abc",
       {"1:1-1:2 ttIdentifier \"x\"", "1:3-1:4 ttAssign \"=\"", "1:5-1:8 ttString \"abc\"", "1:8-1:8 ttEOF \"\""},
       "t.zrv:1:5-1:8 error Lexer \"String without terminating quotation mark: \\\"\"\n"},
      {"numbers: written text normalised",
       "007 .5 1e5 1.25 0xFFFFFFFF 0x 1..5",
       {"1:1-1:2 ttInteger \"7\"", "1:5-1:8 ttFloat \"0.5\"", "1:8-1:14 ttFloat \"100000\"",
        "1:12-1:16 ttFloat \"1.25\"", "1:17-1:19 ttInteger \"-1\"", "1:28-1:29 ttInteger \"0\"",
        "1:31-1:32 ttInteger \"1\"", "1:32-1:34 ttRange \"..\"", "1:34-1:35 ttInteger \"5\"", "1:34-1:34 ttEOF \"\""},
       ""},
      {"numbers: written text kept",
       "007 .5 1e5 0xFf",
       {"1:1-1:4 ttInteger \"007\"", "1:5-1:7 ttFloat \".5\"", "1:8-1:11 ttFloat \"1e5\"",
        "1:12-1:16 ttInteger \"0xFf\"", "1:15-1:15 ttEOF \"\""},
       "",
       false,
       true},
      {"exponent 308 is the largest, as for the compiler; 309 overflows at its last digit",
       "1e308 1e309",
       {"1:1-1:7 ttFloat \"1e+308\"", "1:7-1:12 ttFloat \"1e309\"", "1:11-1:11 ttEOF \"\""},
       "t.zrv:1:11-1:12 error Lexer \"Overflow en el exponente. Valor maximo permitido: 308\"\n"},
      {"an escaped quote stays in the string; a backslash escapes a backslash",
       "\"a\\\"b\" 'c\\'d' \"e\\\\\" x",
       {"1:1-1:5 ttString \"a\\\\\\\"b\"", "1:8-1:12 ttString \"c\\\\'d\"", "1:15-1:18 ttString \"e\\\\\\\\\"",
        "1:21-1:22 ttIdentifier \"x\"", "1:21-1:21 ttEOF \"\""},
       ""},
      {"exponent without digits",
       "2e+ x",
       {"1:1-1:4 ttFloat \"2e+\"", "1:5-1:6 ttIdentifier \"x\"", "1:5-1:5 ttEOF \"\""},
       "t.zrv:1:4-1:5 error Lexer \"Se esperaba un numero en el exponente.\"\n"},
      {"bad hexadecimal: the letter starts the next token",
       "0x1G",
       {"1:1-1:2 ttInteger \"1\"", "1:4-1:5 ttIdentifier \"G\"", "1:4-1:4 ttEOF \"\""},
       "t.zrv:1:4-1:5 error Lexer \"Numero hexadecimal incorrecto.\"\n"},
      {"bad hexadecimal with written text", "0x1G", {"1:1-1:4 ttInteger \"0x1\"", "1:4-1:5 ttIdentifier \"G\"",
                                                    "1:4-1:4 ttEOF \"\""},
       "t.zrv:1:4-1:5 error Lexer \"Numero hexadecimal incorrecto.\"\n", false, true},
      {"operators: two characters only where listed",
       "!= %= ++ -- <= << >= >> == &= .. ~",
       {"1:1-1:3 ttNeq \"!=\"", "1:4-1:6 ttAssign \"%=\"", "1:7-1:9 ttInc \"++\"", "1:10-1:12 ttDec \"--\"",
        "1:13-1:15 ttLeq \"<=\"", "1:16-1:18 ttSHL \"<<\"", "1:19-1:21 ttGeq \">=\"", "1:22-1:24 ttSHR \">>\"",
        "1:25-1:27 ttEqu \"==\"", "1:28-1:29 ttAndBinary \"&\"", "1:29-1:30 ttAssign \"=\"", "1:31-1:33 ttRange \"..\"",
        "1:34-1:35 ttNotBinary \"~\"", "1:34-1:34 ttEOF \"\""},
       ""},
      {"one UTF-8 character is one unknown token",
       "a\xE2\x82\xAC",
       {"1:1-1:2 ttIdentifier \"a\"", "1:2-1:5 ttUnknown \"\\xE2\\x82\\xAC\"", "1:4-1:4 ttEOF \"\""},
       "t.zrv:1:2-1:5 error Lexer \"Token no reconocido: \\xE2\\x82\\xAC\"\n"},
      {"comments are skipped; a block comment may close after stars",
       "a // c\nb /* x\n **/ c /* open",
       {"1:1-1:2 ttIdentifier \"a\"", "2:1-2:2 ttIdentifier \"b\"", "3:6-3:7 ttIdentifier \"c\"",
        "3:14-3:14 ttEOF \"\""},
       ""},
      {"comment tokens",
       "// FIXME: x  \n/* a\r\n b */",
       {"1:1-1:10 ttCommentSingleLine \" FIXME: x\"", "2:1-2:7 ttCommentMultiLine \" a\\r b \"", "3:5-3:5 ttEOF \"\""},
       "",
       true},
  };
  // Each row lexes from scratch with its own error store. A row passes only if both the token list
  // and the whole diagnostics text match.
  for (const LexCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scan scan = Lex(c.source, c.keepComments, c.keepNumbers);
    EXPECT_EQ(scan.tokens, c.tokens);
    EXPECT_EQ(scan.diagnostics, c.diagnostics);
  }
}

// A bad character found by a peek is reported only when NextToken makes it current. An
// unterminated string, by contrast, is reported while it is scanned, so the peek alone raises the
// count to 2. Past the end, NextToken keeps returning EOF and reports nothing more.
TEST(LexerTest, PeekedTokenIsReportedOnceWhenItBecomesCurrent) {
  TErrorManager errors;
  TLexer lexer(&errors, 1, "t.zrv", "a $ 'open", false);
  EXPECT_EQ(lexer.NextToken().Text, "a");
  EXPECT_EQ(lexer.PeekToken().Kind, ttUnknown);
  EXPECT_EQ(&lexer.PeekToken(), &lexer.PeekToken());  // repeated peeks: the same token
  EXPECT_EQ(errors.ErrorCount(), 0u);                  // not yet current
  EXPECT_EQ(lexer.NextToken().Text, "$");
  EXPECT_EQ(errors.ErrorCount(), 1u);
  // The unterminated string is reported when it is scanned, by the peek.
  EXPECT_EQ(lexer.PeekToken().Kind, ttString);
  EXPECT_EQ(errors.ErrorCount(), 2u);
  EXPECT_EQ(lexer.NextToken().Kind, ttString);
  EXPECT_EQ(lexer.NextToken().Kind, ttEOF);
  EXPECT_EQ(lexer.NextToken().Kind, ttEOF);
  EXPECT_EQ(errors.ErrorCount(), 2u);
}

// After one peek and one more NextToken, the reference to "a" still holds its text and is the very
// object PreviousToken returns. A null error store is accepted here. A new lexer has no previous
// token.
TEST(LexerTest, TokensStayValidForTwoMoreCalls) {
  TLexer lexer(nullptr, 1, "t.zrv", "a b c d", false);
  const TToken& a = lexer.NextToken();
  lexer.PeekToken();
  lexer.NextToken();
  EXPECT_EQ(a.Text, "a");
  EXPECT_EQ(&lexer.PreviousToken(), &a);
  EXPECT_EQ(lexer.CurrentToken().Text, "b");
  EXPECT_FALSE(TLexer(nullptr, 1, "t", "x", false).HasPreviousToken());
}

// A file id of -1 turns reporting off. The unknown "$" and the unterminated string would each
// raise an error under file id 1.
TEST(LexerTest, SideJobsReportNothing) {
  TErrorManager errors;
  TLexer lexer(&errors, -1, "hintCallFunction", "$ \"x", false);
  while (lexer.NextToken().Kind != ttEOF) {
  }
  EXPECT_EQ(errors.GetAllDiagnostics().size(), 0u);
}

// Lookups are by case: "Print" has no arity entry and "Ink" is not built in. "inks" shows that no
// prefix matching is done. ink is built in yet has no arity entry, and "do" lexes as an
// identifier, not a keyword.
TEST(LanguageTablesTest, Vocabulary) {
  EXPECT_EQ(KeywordTable().size(), 46u);
  // The compiler's built-ins: ink, paper and cls are left to the VM (no count
  // check, ordinary identifiers) and there is no global append.
  EXPECT_EQ(StdFunctionTable().size(), 23u);
  TTokenType kind;
  EXPECT_FALSE(LookupKeyword("do", kind));
  ASSERT_TRUE(LookupKeyword("mod", kind));
  EXPECT_EQ(kind, ttMod);
  struct Arity {
    const char* name;
    std::vector<int> counts;
  };
  // Each name maps to the list of argument counts it accepts, compared as a whole vector.
  const Arity arities[] = {{"random", {0, 1, 2}}, {"time", {0, 1}}, {"rgb", {3}},
                           {"vlenght", {2}},      {"print", {-1}}};
  for (const Arity& a : arities) {
    ASSERT_NE(StdFunctionArgCounts(a.name), nullptr) << a.name;
    EXPECT_EQ(*StdFunctionArgCounts(a.name), a.counts) << a.name;
  }
  EXPECT_EQ(StdFunctionArgCounts("Print"), nullptr);
  EXPECT_EQ(StdFunctionArgCounts("append"), nullptr);
  EXPECT_EQ(StdFunctionArgCounts("ink"), nullptr);
  for (const char* name : {"ink", "paper", "cls", "print", "rgb"}) EXPECT_TRUE(IsBuiltinFunction(name)) << name;
  for (const char* name : {"append", "Ink", "inks"}) EXPECT_FALSE(IsBuiltinFunction(name)) << name;
  EXPECT_EQ(TokenTypeName(ttUnknown), std::string("ttUnknown"));
  EXPECT_EQ(NodeTypeName(ntStruct), std::string("ntStruct"));
}

TEST(LanguageTablesTest, PredefinedConstantsAreTheCompilersNames) {
  // Type tags, the 29 error codes, 5 platform ids, HIGH, LOW, PI, SQRT2.
  EXPECT_EQ(PredefinedConstants().size(), 19u + 29u + 5u + 2u + 2u);
  const struct {
    const char* name;
    bool known;
    TNodeType kind;
  } cases[] = {
      {"ERR_TIME_OUT", true, ntInteger},     {"ERR_KEY_NOT_FOUND", true, ntInteger},
      {"ERR_INVALID_VALUE", true, ntInteger}, {"tEnumerator", true, ntInteger},
      {"HW_ESP32P4", true, ntInteger},       {"PI", true, ntFloat},
      {"SQRT2", true, ntFloat},              {"ERR_NO_ERROR", false, ntError},
      {"ERR_TIMEOUT", false, ntError},       {"ERR_SYSTEM_ERROR", false, ntError},
      {"pi", false, ntError},
  };
  for (const auto& c : cases) {
    // kind starts as ntError, so the unknown rows also check that a failed lookup leaves it
    // untouched. Lookup is by case: "PI" is found, "pi" is not.
    TNodeType kind = ntError;
    EXPECT_EQ(LookupPredefinedConstant(c.name, kind), c.known) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

}  // namespace
