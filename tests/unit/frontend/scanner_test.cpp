// Scanning rules and scanner errors.
#include <gtest/gtest.h>

#include "compiler/front/errors.h"
#include "compiler/front/scanner.h"

namespace {

// The tokens and error records of one scan.
struct Scanned {
  std::vector<Token> tokens;  // up to and excluding the end of text
  std::vector<CompileError> errors;
};

// The global error list is cleared before and after, so errors neither leak in from an earlier
// test nor out to a later one.
Scanned scan(const std::string& text) {
  CompileErrorList::clear();
  PQScanner scanner;
  scanner.setSource(text);
  Scanned out;
  // The guard of 1000 tokens ends the loop even if end of text never comes.
  for (int guard = 0; guard < 1000; guard++) {
    scanner.nextToken();
    if (scanner.tokenKind() == tkEndOfText) break;
    out.tokens.push_back(scanner.token());
  }
  for (std::size_t i = 0; i < CompileErrorList::count(); i++) out.errors.push_back(CompileErrorList::record(i));
  CompileErrorList::clear();
  return out;
}

// "kind:text" of every token, blank separated.
std::string summary(const Scanned& s) {
  // Kinds are the raw enum numbers; for example "a+=1" gives "2:a 21:+= 4:1".
  std::string out;
  for (const Token& t : s.tokens) out += (out.empty() ? "" : " ") + std::to_string(t.kind) + ":" + t.text;
  return out;
}

TEST(Scanner, TokenTable) {
  struct Case {
    const char* source;
    const char* tokens;
  };
  // 2147483647 stays an integer (kind 4), but one more, past the int32 maximum, becomes a float
  // (kind 3). 0xFFFFFFFF reads back as -1. "0x" with no digits reads as 0. Keywords match only in
  // lower case, and "!"/"not", "/"/"div" and "%"/"mod" share kinds. In strings "\n" becomes
  // "\r\n", an unknown escape keeps its backslash, and a raw line break becomes a space.
  const Case cases[] = {
      {"a+=1", "2:a 21:+= 4:1"},
      {"1..5", "4:1 12:.. 4:5"},
      {".5", "3:.5"},
      {"5.", "3:5."},
      {"5.x", "3:5. 2:x"},
      {"2147483647", "4:2147483647"},
      {"2147483648", "3:2147483648"},
      {"99999999999", "3:99999999999"},
      {"1.5e-3 2E+4 1e308", "3:1.5e-3 3:2E+4 3:1e308"},
      {"0x1F 0XfF 0xFFFFFFFF", "4:31 4:255 4:-1"},
      {"0x ", "4:0"},
      {"print Print PRINT println vlenght", "85:print 2:Print 2:PRINT 85:println 85:vlenght"},
      {"true True false on off nil", "7:true 2:True 8:false 9:on 10:off 11:nil"},
      {"and or not ! div mod / %", "32:and 33:or 34:not 34:! 16:div 18:mod 16:/ 18:%"},
      {"!= %= *= -= /= ++ -- <= << == >= >>", "30:!= 21:%= 21:*= 21:-= 21:/= 19:++ 20:-- 27:<= 52:<< 31:== 29:>= 53:>>"},
      {"+-* =<>?)([]{};:,.^|&~", "13:+ 14:- 15:* 21:= 26:< 28:> 35:? 36:) 37:( 38:[ 39:] 40:{ 41:} 44:; 45:: 46:, 47:. 48:^ 49:| 50:& 51:~"},
      {"import use end if then elsif else switch case default for elfor foreach in do while",
       "54:import 55:use 56:end 57:if 58:then 59:elsif 60:else 61:switch 62:case 63:default 64:for 65:elfor "
       "66:foreach 67:in 68:do 69:while"},
      {"repeat until break continue func def fn ref var enum type const operator try catch class super this "
       "private return struct exit",
       "70:repeat 71:until 72:break 73:continue 74:func 75:def 76:fn 77:ref 78:var 79:enum 80:type 81:const "
       "82:operator 83:try 84:catch 86:class 87:super 88:this 89:private 90:return 91:struct 92:exit"},
      {"a_1 _b", "2:a_1 2:_b"},
      {"a // note\nb", "2:a 2:b"},
      {"a /* x \n y */ b / c", "2:a 2:b 16:/ 2:c"},
      {"'say \"hi\"' \"it's\"", "5:say \"hi\" 5:it's"},
      {R"("a\\b\qc\td")", "5:a\\b\\qc\td"},
      {R"("l1\nl2\r")", "5:l1\r\nl2\r"},
      {R"("q\"q")", "5:q\\\"q"},
      {"\"two\nlines\"", "5:two lines"},
  };
  for (const Case& c : cases) {
    const Scanned s = scan(c.source);
    EXPECT_EQ(summary(s), c.tokens) << c.source;
    // Every case here must scan without any error.
    EXPECT_TRUE(s.errors.empty()) << c.source << ": " << (s.errors.empty() ? "" : s.errors[0].message);
  }
}

TEST(Scanner, Positions) {
  const Scanned s = scan("\nab\tc\r\n  d \"s\n\" e");
  ASSERT_EQ(s.tokens.size(), 5u);
  const uint32_t expected[][2] = {{2, 1}, {2, 4}, {3, 3}, {3, 5}, {4, 3}};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(s.tokens[i].line, expected[i][0]) << i;
    EXPECT_EQ(s.tokens[i].column, expected[i][1]) << i;
  }
}

TEST(Scanner, Errors) {
  // Every error names the token being read: its position, and its text so far.
  struct Case {
    const char* source;
    const char* tokens;
    const char* message;
    int line, column;
    const char* text;
  };
  // "1e309" stops at "1e30" and leaves "9" as a separate integer. An unterminated comment is
  // reported at column 17, the end of the text, with the previous token's text "a". A bare "\r"
  // ends the stream with the cut-short token keeping what it had read.
  const Case cases[] = {
      {"0x1G", "4:1 2:G", "Numero hexadecimal incorrecto.", 1, 4, "1"},
      {"x @", "2:x 1:@", "Unrecongnised character in source code: ", 1, 3, "@"},
      {"$", "1:$", "Unrecongnised character in source code: ", 1, 1, "$"},
      {"1e309", "3:1e30 4:9", "Exponent overflow, maximum value for exponent is: 308", 1, 1, "1e30"},
      {"1e+", "3:1e+", "Syntax error, number expected in exponent.", 1, 1, "1e+"},
      {"a \"open", "2:a 5:open", "String without terminating quotation mark", 1, 3, "open"},
      {"a /* never closed", "2:a", "Detected unterminated comment, expecting '*/'", 1, 17, "a"},
      // A bare carriage return ends the token stream; the token it cuts short keeps what was read.
      {"a\rb", "2:a", "Expecting line feed character", 1, 1, "a"},
      {"var a = 1\rvar b = 2", "78:var 2:a 21:= 4:1", "Expecting line feed character", 1, 9, "1"},
      {"x = 2.5\r", "2:x 21:= 3:2.5", "Expecting line feed character", 1, 5, "2.5"},
      {"x = 0x1F\r", "2:x 21:= 4:31", "Expecting line feed character", 1, 5, "0x1F"},
      {"x = 1 \r", "2:x 21:= 4:1", "Expecting line feed character", 1, 5, "1"},
      {"x = = \r", "2:x 21:= 21:=", "Expecting line feed character", 1, 5, "="},
  };
  for (const Case& c : cases) {
    const Scanned s = scan(c.source);
    EXPECT_EQ(summary(s), c.tokens) << c.source;
    // ASSERT guarantees errors[0] exists for the checks below.
    ASSERT_EQ(s.errors.size(), 1u) << c.source;
    EXPECT_EQ(s.errors[0].message, c.message) << c.source;
    EXPECT_EQ(s.errors[0].kind, "Scanner");
    EXPECT_EQ(s.errors[0].line, c.line) << c.source;
    EXPECT_EQ(s.errors[0].column, c.column) << c.source;
    EXPECT_EQ(s.errors[0].tokenText, c.text) << c.source;
  }
}

TEST(Scanner, ABareCarriageReturnInAStringNamesItsTextSoFar) {
  // The escape in the string is already decoded when the bare "\r" cuts it short. The "\r" error
  // comes first, then the unterminated-string error.
  const Scanned s = scan("s = \"ab\\tc\rd\"");
  EXPECT_EQ(summary(s), "2:s 21:= 5:ab\tc");
  ASSERT_EQ(s.errors.size(), 2u);
  EXPECT_EQ(s.errors[0].message, "Expecting line feed character");
  // Column 5 is the string's opening quote, the start of the token being read.
  EXPECT_EQ(s.errors[0].column, 5);
  EXPECT_EQ(s.errors[0].tokenKind, tkString);
  EXPECT_EQ(s.errors[0].tokenText, "ab\tc");
  EXPECT_EQ(s.errors[1].message, "String without terminating quotation mark");
}

TEST(Scanner, PeekKeepsCurrentAndRepeats) {
  // peekToken returns the next token without advancing, and repeats the same one when called
  // twice. Once end of text is reached, further nextToken calls keep returning it.
  PQScanner scanner;
  scanner.setSource("a b c");
  scanner.nextToken();
  EXPECT_EQ(scanner.peekToken().text, "b");
  EXPECT_EQ(scanner.peekToken().text, "b");
  EXPECT_EQ(scanner.token().text, "a");
  scanner.nextToken();
  EXPECT_EQ(scanner.token().text, "b");
  scanner.nextToken();
  EXPECT_EQ(scanner.token().text, "c");
  scanner.nextToken();
  EXPECT_EQ(scanner.tokenKind(), tkEndOfText);
  scanner.nextToken();
  EXPECT_EQ(scanner.tokenKind(), tkEndOfText);
}

TEST(Scanner, TokenToString) {
  // Kinds 2 and 5 are formatted with the current token's text "var". A kind with no format of its
  // own, such as 30, gets the "Unrecognised token" text.
  PQScanner scanner;
  scanner.setSource("var");
  scanner.nextToken();
  EXPECT_EQ(scanner.tokenToString(2), "identificador <var>");
  EXPECT_EQ(scanner.tokenToString(5), "string \"var\"");
  EXPECT_EQ(scanner.tokenToString(0), "End of File");
  EXPECT_EQ(scanner.tokenToString(36), "special: ')'");
  EXPECT_EQ(scanner.tokenToString(58), "key word: <then> ");
  EXPECT_EQ(scanner.tokenToString(64), "Key word: <for>");
  EXPECT_EQ(scanner.tokenToString(54), "import ");
  EXPECT_EQ(scanner.tokenToString(30), "Unrecognised token in tokenToString: 30");
}

}  // namespace

namespace {

// A NUL byte inside the text is an unrecognised character, not the end of the text.
TEST(Scanner, NulByteIsNotTheEnd) {
  // The length argument keeps the NUL; without it the string would stop after "a". The NUL becomes
  // a tkUnknown token and scanning goes on to "b".
  const Scanned s = scan(std::string("a\0b", 3));
  ASSERT_EQ(s.tokens.size(), 3u);
  EXPECT_EQ(s.tokens[1].kind, tkUnknown);
  EXPECT_EQ(s.tokens[2].text, "b");
  ASSERT_EQ(s.errors.size(), 1u);
  EXPECT_EQ(s.errors[0].message, "Unrecongnised character in source code: ");
}

}  // namespace
