/*
 * Turns source bytes into tokens. ReadChar moves one byte forward and tracks line and column.
 * SkipBlanks and the Scan methods turn the bytes at the cursor into one token. NextToken and
 * PeekToken rotate three token slots (current, previous, peeked), which gives returned references
 * the lifetime the header promises. Each Scan method starts with ch_ on the token's first
 * character and leaves it on the first character after the token. Syntax errors pass through
 * Report, which charges them to the shared budget. Once the budget is spent, ScanToken forces the
 * end of the text, so every later token is ttEOF.
 */
#include "ide/language/core/syntax/lexer.h"

#include <cmath>
#include <cstdio>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

// The compiler's limit: any exponent a double can hold.
constexpr int kMaxExponent = 308;

bool IsHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The precondition is that c is a hex digit. Letters are lowered first, so 'F' and 'f' both give
// 15.
uint32_t HexValue(char c) {
  if (IsAsciiDigit(c)) return static_cast<uint32_t>(c - '0');
  return static_cast<uint32_t>(AsciiLower(c) - 'a' + 10);
}

// Prints the 32-bit pattern read as signed: 0xFFFFFFFF prints "-1", and 0x80000000 prints
// "-2147483648".
std::string DecimalText(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }

std::string FloatText(double value) {
  char buffer[64];
  // The %.15g format keeps at most 15 significant digits and drops trailing zeros: 2.50 prints
  // "2.5", 1.0 prints "1", and 1e20 prints "1e+20".
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

}  // namespace

TLexer::TLexer(TErrorManager* errors, int32_t fileId, std::string fileName, std::string source, bool keepNumberText)
    : errors_(errors),
      fileId_(fileId),
      fileName_(std::move(fileName)),
      source_(std::move(source)),
      keepNumberText_(keepNumberText) {
  // An empty text leaves line and column at 0: no character was ever read.
  if (!source_.empty()) line_ = 1;
  // Loads the first character into ch_ before the first scan. On an empty text it only sets
  // atEnd_.
  ReadChar();
}

const TToken& TLexer::None() {
  // The placeholder is built once and shared, so CurrentToken and PreviousToken can return a
  // reference even when no slot is in use.
  static const TToken none = [] {
    TToken token(ttUnknown, std::string());
    token.Line = token.Col = token.EndLine = token.EndCol = 0;
    return token;
  }();
  return none;
}

void TLexer::ReadChar() {
  if (next_ >= source_.size()) {
    ch_ = '\0';
    atEnd_ = true;
    return;
  }
  // at_ is the index of ch_. At the end, at_, line_ and col_ keep their last values, so an EOF
  // token takes the position of the last character read.
  at_ = next_;
  ch_ = source_[next_++];
  if (ch_ == '\r') {
    // A CR LF pair is read as one character, '\r', with the LF skipped, so the line count rises
    // only once. The column resets to 0 so that the next character is column 1.
    if (next_ < source_.size() && source_[next_] == '\n') ++next_;
    ++line_;
    col_ = 0;
  } else if (ch_ == '\n') {
    ++line_;
    col_ = 0;
  } else {
    ++col_;
  }
}

int TLexer::FreeSlot() const {
  // When this is called, at most two of the indexes are set: in NextToken, current_ has just been
  // copied to previous_. That means one of the three indexes is always free.
  for (int i = 0; i < 3; ++i)
    if (i != current_ && i != previous_ && i != peeked_) return i;
  return 0;  // unreachable: at most three slots are ever in use
}

const TToken& TLexer::NextToken() {
  // The old previous slot becomes free and is reused by the next scan. This is why a token lasts
  // through only two more NextToken calls.
  previous_ = current_;
  if (peeked_ >= 0) {
    current_ = peeked_;
    peeked_ = -1;
  } else {
    current_ = FreeSlot();
    ScanToken(slots_[current_]);
  }
  // Unknown tokens are reported once, when they become current.
  if (slots_[current_].Kind == ttUnknown) ReportUnknown(slots_[current_]);
  return slots_[current_];
}

const TToken& TLexer::PeekToken() {
  // Peeking again returns the same slot without scanning again.
  if (peeked_ < 0) {
    peeked_ = FreeSlot();
    ScanToken(slots_[peeked_]);
  }
  return slots_[peeked_];
}

void TLexer::Report(int32_t line, int32_t column, int32_t endLine, int32_t endColumn, const std::string& message) {
  Report(etSyntaxError, dsLexer, line, column, endLine, endColumn, message);
}

void TLexer::Report(TErrorType type, TDiagnosticStage stage, int32_t line, int32_t column, int32_t endLine,
                    int32_t endColumn, const std::string& message) {
  // Once the budget is spent nothing is recorded, warnings included.
  if (budget_.Exhausted()) return;
  // Only syntax errors take a unit of the budget; other types are recorded without taking one.
  // When Take refuses a syntax error, the kTooManyErrors message is recorded in its place.
  if (type != etSyntaxError || budget_.Take() == TErrorBudget::Record) {
    if (errors_) errors_->AddError(fileId_, fileName_, type, line, column, endLine, endColumn, message, stage);
    return;
  }
  if (errors_) errors_->AddError(fileId_, fileName_, type, line, column, endLine, endColumn, kTooManyErrors, stage);
}

void TLexer::ReportUnknown(const TToken& token) {
  // The range covers the token's bytes on its first line.
  Report(token.Line, token.Col, token.Line, token.EndCol, "Token no reconocido: " + token.Text);
}

void TLexer::SkipBlanks() {
  for (;;) {
    if (atEnd_) return;
    // Only space, tab, CR and LF are blanks. Other control bytes, such as a form feed, become
    // unknown tokens.
    if (ch_ == ' ' || ch_ == '\t' || ch_ == '\r' || ch_ == '\n') {
      ReadChar();
    } else if (!KeepComments && ch_ == '/' && PeekChar() == '/') {
      while (!atEnd_ && !IsLineBreak()) ReadChar();
      // The line break is consumed too.
      if (!atEnd_) ReadChar();  // the line break
    } else if (!KeepComments && ch_ == '/' && PeekChar() == '*') {
      ReadChar();
      ReadChar();
      while (!atEnd_ && !(ch_ == '*' && PeekChar() == '/')) ReadChar();
      if (!atEnd_) {
        ReadChar();
        ReadChar();
      }
    } else {
      return;
    }
  }
}

void TLexer::ScanToken(TToken& token) {
  // With the error budget spent the text ends here (a token being scanned
  // when it ran out is finished first).
  if (budget_.Exhausted()) {
    // Forcing the end here makes SkipBlanks and every later scan see the end of the text.
    ch_ = '\0';
    atEnd_ = true;
  }
  SkipBlanks();
  token.Text.clear();
  if (atEnd_) {
    // An EOF token has an empty range at the last position read.
    token.Kind = ttEOF;
    token.Line = token.EndLine = line_;
    token.Col = token.EndCol = col_;
    return;
  }
  token.Line = line_;
  token.Col = col_;
  if (IsAsciiLetter(ch_) || ch_ == '_') {
    ScanIdentifier(token);
  } else if (IsAsciiDigit(ch_) || (ch_ == '.' && IsAsciiDigit(PeekChar()))) {
    ScanNumber(token);
  } else if (ch_ == '"' || ch_ == '\'') {
    ScanString(token);
  } else if (StartsComment()) {
    ScanComment(token);
  } else {
    ScanOperator(token);
  }
  token.EndLine = token.Line;
  // The end column is computed from Text, not from the bytes read. A converted number, a string
  // without its quotes, or a trimmed comment ends where its text would end: "0x10" becomes "16",
  // with EndCol equal to Col + 2. A token that spans several lines still gets EndLine equal to
  // Line.
  token.EndCol = token.Col + static_cast<int32_t>(token.Text.size());
}

void TLexer::ScanIdentifier(TToken& token) {
  const size_t start = at_;
  while (!atEnd_ && IsIdentifierChar(ch_)) ReadChar();
  // At the end of the text, at_ still points at the last character, so the size of the source
  // marks the end of the name.
  const size_t end = atEnd_ ? source_.size() : at_;
  token.Text.assign(source_, start, end - start);
  // Keywords are checked first. After that, only names whose argument counts the compiler checks
  // become ttNativeStd.
  if (LookupKeyword(token.Text, token.Kind)) return;
  token.Kind = StdFunctionArgCounts(token.Text) ? ttNativeStd : ttIdentifier;
}

void TLexer::ScanHexNumber(TToken& token) {
  ReadChar();  // 0
  ReadChar();  // x
  std::string digits;
  uint32_t value = 0;
  // Unsigned arithmetic keeps only the low 32 bits. "0x" with no digits gives the value 0.
  while (!atEnd_ && IsHexDigit(ch_)) {
    value = value * 16 + HexValue(ch_);
    digits += ch_;
    ReadChar();
  }
  // A letter or underscore right after the digits, as in "0x1G", is reported, but the integer
  // token is still produced, and the letters are scanned next as a separate token.
  if (!atEnd_ && (IsAsciiLetter(ch_) || ch_ == '_'))
    Report(line_, col_, line_, col_ + static_cast<int32_t>(digits.size()), "Numero hexadecimal incorrecto.");
  token.Kind = ttInteger;
  token.Text = keepNumberText_ ? "0x" + digits : DecimalText(value);
}

void TLexer::ScanNumber(TToken& token) {
  if (ch_ == '0' && (PeekChar() == 'x' || PeekChar() == 'X')) {
    ScanHexNumber(token);
    return;
  }
  std::string text;
  uint32_t integerPart = 0;
  // The integer part keeps only its low 32 bits, as in the hex scan.
  while (!atEnd_ && IsAsciiDigit(ch_)) {
    integerPart = integerPart * 10 + static_cast<uint32_t>(ch_ - '0');
    text += ch_;
    ReadChar();
  }
  bool isFloat = false;
  // The float value starts from the signed reading of that 32-bit integer part.
  double value = static_cast<int32_t>(integerPart);
  // "1..5" keeps 1 as an integer, so that ".." becomes ttRange. "1." is a float with no fraction
  // digits and converts to "1".
  if (!atEnd_ && ch_ == '.' && PeekChar() != '.') {
    isFloat = true;
    text += '.';
    ReadChar();
    // Fraction digits are weighted 0.1, 0.01 and so on: "2.25" becomes 2 + 0.2 + 0.05.
    double scale = 0.1;
    while (!atEnd_ && IsAsciiDigit(ch_)) {
      value += (ch_ - '0') * scale;
      scale /= 10;
      text += ch_;
      ReadChar();
    }
  }
  if (!atEnd_ && (ch_ == 'e' || ch_ == 'E')) {
    isFloat = true;
    text += ch_;
    ReadChar();
    bool negative = false;
    if (!atEnd_ && (ch_ == '+' || ch_ == '-')) {
      negative = ch_ == '-';
      text += ch_;
      ReadChar();
    }
    // The kind is set before the checks, so the error paths below still return a float.
    token.Kind = ttFloat;
    // For "1e" or "1e+", the written text is kept even when keepNumberText is false.
    if (atEnd_ || !IsAsciiDigit(ch_)) {
      Report(line_, col_, line_, col_ + 1, "Se esperaba un numero en el exponente.");
      token.Text = text;
      return;
    }
    int exponent = 0;
    while (!atEnd_ && IsAsciiDigit(ch_)) {
      const int digit = ch_ - '0';
      text += ch_;
      // The test is made before the digit is added. In "1e309", 30 * 10 + 9 = 309 exceeds 308, so
      // the 9 is reported and consumed. Any digits after it are scanned as the next token.
      if (exponent * 10 + digit > kMaxExponent) {
        Report(line_, col_, line_, col_ + 1,
               "Overflow en el exponente. Valor maximo permitido: " + std::to_string(kMaxExponent));
        ReadChar();
        token.Text = text;
        return;
      }
      exponent = exponent * 10 + digit;
      ReadChar();
    }
    // For example, "2.5e-3" gives 2.5 times 10 to the power -3.
    value *= std::pow(10.0, negative ? -exponent : exponent);
  }
  if (isFloat) {
    token.Kind = ttFloat;
    token.Text = keepNumberText_ ? text : FloatText(value);
  } else {
    token.Kind = ttInteger;
    token.Text = keepNumberText_ ? text : DecimalText(integerPart);
  }
}

void TLexer::ScanString(TToken& token) {
  const char quote = ch_;
  const int32_t startLine = line_;
  const int32_t startCol = col_;
  ReadChar();
  // A string can run over line breaks. No escape is translated, and Text leaves out the quotes.
  while (!atEnd_ && ch_ != quote) {
    // As in the compiler's scanner, a backslash takes the next character
    // into the string, so an escaped quote does not close it. Text keeps
    // both as written.
    if (ch_ == '\\') {
      token.Text += ch_;
      ReadChar();
      // A backslash as the last byte ends the loop, and the string is reported as unterminated.
      if (atEnd_) break;
    }
    token.Text += ch_;
    ReadChar();
  }
  token.Kind = ttString;
  if (atEnd_) {
    // The reported range runs from the opening quote to the end of the text, and the token is
    // still ttString.
    Report(startLine, startCol, line_, col_, std::string("String without terminating quotation mark: ") + quote);
    return;
  }
  ReadChar();  // the closing quote
}

void TLexer::ScanComment(TToken& token) {
  // This is reached only when KeepComments is set; otherwise SkipBlanks has already consumed the
  // comment.
  const bool singleLine = PeekChar() == '/';
  ReadChar();
  ReadChar();
  std::string content;
  if (singleLine) {
    while (!atEnd_ && !IsLineBreak()) {
      content += ch_;
      ReadChar();
    }
    token.Kind = ttCommentSingleLine;
    // The text is one space followed by the trimmed content: "//   note  " gives " note". The line
    // break is left for SkipBlanks.
    token.Text.assign(1, ' ');
    token.Text += Trim(content);
    return;
  }
  while (!atEnd_ && !(ch_ == '*' && PeekChar() == '/')) {
    content += ch_;
    ReadChar();
  }
  if (!atEnd_) {
    ReadChar();
    ReadChar();
  }
  token.Kind = ttCommentMultiLine;
  // The raw content without its delimiters may span lines. An unclosed comment runs to the end of
  // the text without any report.
  token.Text = std::move(content);
}

void TLexer::ScanOperator(TToken& token) {
  const char first = ch_;
  // At the end of the text PeekChar gives '\0', which matches no second character, so only the
  // one-character form is taken.
  const char second = PeekChar();
  // One- and two-character forms; a second character is taken only where listed.
  auto take = [&](TTokenType kind, int length) {
    token.Kind = kind;
    token.Text.assign(1, first);
    ReadChar();
    if (length == 2) {
      token.Text += second;
      ReadChar();
    }
  };
  switch (first) {
    case '!': return second == '=' ? take(ttNeq, 2) : take(ttNot, 1);
    // Every compound assignment ("%=", "*=", "+=", "-=", "/=") has the same ttAssign kind as "=",
    // and only Text tells them apart.
    case '%': return second == '=' ? take(ttAssign, 2) : take(ttMod, 1);
    case '*': return second == '=' ? take(ttAssign, 2) : take(ttMult, 1);
    case '+':
      if (second == '=') return take(ttAssign, 2);
      return second == '+' ? take(ttInc, 2) : take(ttPlus, 1);
    case '-':
      if (second == '=') return take(ttAssign, 2);
      return second == '-' ? take(ttDec, 2) : take(ttMinus, 1);
    case '/': return second == '=' ? take(ttAssign, 2) : take(ttDiv, 1);
    // A '.' followed by a digit has already been scanned as a number. "..." lexes as ".." followed
    // by ".".
    case '.': return second == '.' ? take(ttRange, 2) : take(ttDot, 1);
    case '<':
      if (second == '=') return take(ttLeq, 2);
      return second == '<' ? take(ttSHL, 2) : take(ttLes, 1);
    case '>':
      if (second == '=') return take(ttGeq, 2);
      return second == '>' ? take(ttSHR, 2) : take(ttGrt, 1);
    case '=': return second == '=' ? take(ttEqu, 2) : take(ttAssign, 1);
    case '&': return take(ttAndBinary, 1);
    case '|': return take(ttOrBinary, 1);
    case '^': return take(ttXorBinary, 1);
    case '~': return take(ttNotBinary, 1);
    case '(': return take(ttLeftParenthesis, 1);
    case ')': return take(ttRightParenthesis, 1);
    case '[': return take(ttLeftBracket, 1);
    case ']': return take(ttRightBracket, 1);
    case '{': return take(ttLeftCurlyBracket, 1);
    case '}': return take(ttRightCurlyBracket, 1);
    case ',': return take(ttComma, 1);
    case ':': return take(ttColon, 1);
    case ';': return take(ttSemicolon, 1);
    case '?': return take(ttQuestion, 1);
    default: break;
  }
  // Characters not listed above, such as '$', '#' or a NUL byte, become one ttUnknown token each.
  token.Kind = ttUnknown;
  token.Text.assign(1, first);
  ReadChar();
  // One UTF-8 encoded character is one token: its continuation bytes go with it.
  if (static_cast<unsigned char>(first) >= 128)
    while (!atEnd_ && static_cast<unsigned char>(ch_) >= 128 && static_cast<unsigned char>(ch_) <= 191) {
      token.Text += ch_;
      ReadChar();
    }
}
