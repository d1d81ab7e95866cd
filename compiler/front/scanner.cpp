/*
 * Turns source text into tokens one nextToken call at a time, or hands back tokens from a
 * TokenRecord when replaying. scanTextToken skips blanks and comments, then picks the number,
 * word, string or symbol scanner by the first character; each leaves current_ on the first
 * character after its token. peekToken scans ahead into a read-ahead queue that nextToken drains
 * before scanning again, and freshly scanned tokens are also appended to record_ when one is set.
 * TokenRecord keeps tokens in malloc'd blocks, with begin_ and end_ marking the live range in the
 * first and last block.
 */
#include "compiler/front/scanner.h"

#include <array>
#include <cstdlib>
#include <new>

#include "compiler/front/errors.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Letters, digits and '_': the characters of a word after its first.
constexpr auto kWordCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; c++)
    table[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9');
  return table;
}();
bool isWordCharacter(char c) { return kWordCharacters[static_cast<unsigned char>(c)]; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Callers pass only characters that passed isHexDigit.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The largest int32. Decimal literals above it become floats, and exponents whose digits exceed
// kMaxExponent are reported.
constexpr uint64_t kMaxInteger = 2147483647u;
constexpr int kMaxExponent = 308;

}  // namespace

// Frees its own blocks, then takes the other record's blocks and offsets and empties it, so the
// blocks are freed only once. Self-assignment does nothing.
TokenRecord& TokenRecord::operator=(TokenRecord&& other) noexcept {
  if (this != &other) {
    clear();
    blocks_ = std::move(other.blocks_);
    first_ = other.first_;
    last_ = other.last_;
    begin_ = other.begin_;
    end_ = other.end_;
    other.blocks_.clear();
    other.first_ = other.last_ = nullptr;
    other.begin_ = other.end_ = 0;
  }
  return *this;
}

// Copies token by token: from begin_ in the first block, through whole middle blocks, to end_ in
// the last. For example, with two blocks, begin_ 3 and end_ 5, it copies tokens 3 up to
// kBlockTokens-1 of block 0 and tokens 0 to 4 of block 1.
TokenRecord& TokenRecord::operator=(const TokenRecord& other) {
  if (this != &other) {
    clear();
    for (size_t block = 0; block < other.blocks_.size(); block++) {
      const size_t from = block == 0 ? other.begin_ : 0;
      const size_t to = block + 1 == other.blocks_.size() ? other.end_ : kBlockTokens;
      for (size_t i = from; i < to; i++) push_back(other.blocks_[block][i]);
    }
  }
  return *this;
}

void TokenRecord::addBlock() {
  // Raw storage sized NodeArena::kBlockBytes, with a failed allocation reported as std::bad_alloc.
  // The new block becomes last_ with end_ at 0, and becomes first_ too only when the record was
  // empty.
  void* block = std::malloc(NodeArena::kBlockBytes);
  if (block == nullptr) throw std::bad_alloc();
  blocks_.push_back(static_cast<Token*>(block));
  last_ = blocks_.back();
  if (first_ == nullptr) first_ = last_;
  end_ = 0;
}

void TokenRecord::dropFirstBlock() {
  std::free(blocks_.front());  // tokens need no destructor
  blocks_.pop_front();
  // The new first block is read from its start. Dropping the only block leaves an empty record.
  begin_ = 0;
  if (blocks_.empty()) {
    first_ = last_ = nullptr;
    end_ = 0;
  } else {
    first_ = blocks_.front();
  }
}

void TokenRecord::clear() {
  for (Token* block : blocks_) std::free(block);
  blocks_.clear();
  first_ = last_ = nullptr;
  begin_ = end_ = 0;
}

void PQScanner::setSource(const std::string& text) {
  source_ = text;
  position_ = 0;
  line_ = 1;
  column_ = 0;
  inBlockComment_ = false;
  readAhead_.clear();
  replaying_ = false;
  replay_.clear();
  current_ = readChar();
}

void PQScanner::replay(TokenRecord tokens) {
  // Later scanToken calls take their tokens from this record instead of the text.
  source_.clear();
  readAhead_.clear();
  replay_ = std::move(tokens);
  replaying_ = true;
}

// Line feeds are counted here and come back as '\n'; the callers treat them as blanks.
char PQScanner::readOtherChar() {
  // At the end the position no longer moves, so every further call returns 0 with atEnd_ set.
  if (position_ >= source_.size()) {
    atEnd_ = true;
    return 0;
  }
  atEnd_ = false;
  char c = source_[position_++];
  column_++;
  // The column is counted for the break too, then reset by lineBreak.
  if (c == '\r' || c == '\n') return lineBreak(c);
  return c;
}

char PQScanner::lineBreak(char c) {
  // CR LF counts as one line break, and so does a lone LF.
  if (c == '\r') {
    if (position_ < source_.size() && source_[position_] == '\n') {
      position_++;
      column_++;
    } else {
      // A lone carriage return ends the token stream.
      takeTextSoFar(position_ - 1);
      if (position_ < source_.size()) column_++;
      addError("Expecting line feed character");
      // Jumping to the end stops all further scanning.
      position_ = source_.size();
      atEnd_ = true;
      return 0;
    }
  }
  line_++;
  column_ = 0;
  return '\n';
}

// Looks one character past current_ without consuming it; 0 at the end.
char PQScanner::peekChar() const { return position_ < source_.size() ? source_[position_] : 0; }

void PQScanner::takeTextSoFar(std::size_t end) {
  // Used only when scanning stops mid-token. The token text becomes the number's source run up to
  // `end`, or the string built so far; otherwise it is left as it is.
  if (numberStart_ != kNoNumber) {
    token_.text = std::string_view(source_).substr(numberStart_, end - numberStart_);
  } else if (stringText_ != nullptr) {
    token_.text = *stringText_;
  }
}

// The error is placed at the start of the current token and carries its kind and text.
void PQScanner::addError(const std::string& message) { addErrorAt(token_.line, token_.column, message); }

void PQScanner::addErrorAt(uint32_t line, uint32_t column, const std::string& message) {
  CompileErrorList::addAt(static_cast<int32_t>(line), static_cast<int32_t>(column), token_.kind, token_.text, "Scanner",
                          message);
}

void PQScanner::nextToken() {
  // Tokens queued by peekToken come out first, in order.
  if (!readAhead_.empty()) {
    token_ = std::move(readAhead_.front());
    readAhead_.pop_front();
    return;
  }
  scanToken();
}

// Scans the following token, queues a copy for the next nextToken, and restores token_. A second
// peek pops that queued token and queues it again, so it returns the same token.
Token PQScanner::peekToken() {
  Token saved = token_;  // copied: at the end of the text the scan keeps the current text
  nextToken();
  readAhead_.push_back(token_);
  Token peeked = std::move(token_);
  token_ = std::move(saved);
  return peeked;
}

void PQScanner::skipBlanksAndComments() {
  // Repeats until current_ is neither a blank nor the start of a comment.
  for (;;) {
    if (current_ == ' ' || current_ == '\t' || current_ == '\n') {
      current_ = readChar();
    } else if (current_ == '/' && peekChar() == '/') {
      while (current_ != '\n' && !atEnd_) current_ = readChar();
      // A line comment ending the text read no line break, so the line is counted here.
      if (atEnd_) {
        line_++;
      } else {
        current_ = readChar();
      }
    } else if (current_ == '/' && peekChar() == '*') {
      inBlockComment_ = true;
      readChar();  // the '*'
      current_ = readChar();
      while (!atEnd_) {
        if (current_ == '*' && peekChar() == '/') {
          readChar();
          current_ = readChar();
          inBlockComment_ = false;
          break;
        }
        current_ = readChar();
      }
      // An unterminated block comment leaves inBlockComment_ set and atEnd_ true, and
      // scanTextToken reports it.
      if (inBlockComment_) return;
    } else {
      return;
    }
  }
}

void PQScanner::scanToken() {
  // Replayed tokens are not appended to the record again.
  if (replaying_) {
    replayToken();
    return;
  }
  scanTextToken();
  if (record_ != nullptr) record_->push_back(token_);
}

void PQScanner::scanTextToken() {
  skipBlanksAndComments();
  // The position is taken after blanks and comments, so it is where the token itself starts.
  token_.line = line_;
  token_.column = column_;
  if (atEnd_ && current_ == 0) {
    token_.kind = tkEndOfText;  // the text is left as it was
    if (inBlockComment_) addError("Detected unterminated comment, expecting '*/'");
    return;
  }
  // A number may also start with ".digit", as in ".5". current_ was already read, so the number
  // starts one before position_.
  if (isDigit(current_) || (current_ == '.' && isDigit(peekChar()))) {
    numberStart_ = position_ - 1;
    scanNumber();
    // Cleared so a later takeTextSoFar no longer treats the text as a number.
    numberStart_ = kNoNumber;
  } else if (isLetter(current_)) {
    scanWord();
  } else if (current_ == '"' || current_ == '\'') {
    scanString();
  } else {
    scanSymbol();
  }
}

void PQScanner::scanWord() {
  // A word holds no line break, so reading it only moves the column.
  const size_t start = position_ - 1;
  const char* text = source_.data();
  const size_t size = source_.size();
  // The word is read straight from the text, hashing as it goes, so TokenText need not hash it
  // again. For "abc " the loop stops at the space, the column grows by 2 for 'b' and 'c', and
  // readChar then loads the space into current_.
  uint64_t hash = TokenText::hashStep(TokenText::kHashStart, text[start]);
  size_t end = position_;
  while (end < size && isWordCharacter(text[end])) hash = TokenText::hashStep(hash, text[end++]);
  column_ += static_cast<uint32_t>(end - position_);
  position_ = end;
  token_.text = TokenText::fromHashed(std::string_view(text + start, end - start), hash);
  current_ = readChar();
  // wordKind maps the text to a keyword or identifier kind.
  token_.kind = wordKind(token_.text);
}

void PQScanner::scanHexNumber() {
  // Entered on '0' with 'x' or 'X' next.
  readChar();  // the 'x'
  current_ = readChar();
  uint32_t value = 0;
  while (isHexDigit(current_)) {
    // Wraps modulo 2^32 when there are too many digits. The text is the signed value, so
    // 0xFFFFFFFF gives "-1".
    value = value * 16u + static_cast<uint32_t>(hexValue(current_));
    current_ = readChar();
  }
  token_.kind = tkInteger;
  token_.text = std::to_string(static_cast<int32_t>(value));
  // A letter right after the digits, as in 0x1G, is reported, but the integer token is still
  // produced.
  if (isLetter(current_)) addErrorAt(line_, column_, "Numero hexadecimal incorrecto.");
}

void PQScanner::scanNumber() {
  if (current_ == '0' && (peekChar() == 'x' || peekChar() == 'X')) {
    scanHexNumber();
    return;
  }
  token_.kind = tkInteger;
  // Every character taken is the source character just before position_ (none is a line
  // break), so the text is the run of them from here.
  const size_t start = position_ - 1;
  size_t length = 0;
  const auto text = [&] { return std::string_view(source_).substr(start, length); };
  uint64_t value = 0;
  while (isDigit(current_)) {
    // Digits are summed only while the literal is still an integer. Past kMaxInteger the kind
    // becomes float and the rest are only counted, so value never overflows. For example,
    // 2147483648 is a float.
    if (token_.kind == tkInteger) {
      value = value * 10 + static_cast<uint64_t>(current_ - '0');
      if (value > kMaxInteger) token_.kind = tkFloat;
    }
    length++;
    current_ = readChar();
  }
  // A second dot is left for the range operator, so "1..5" scans as 1, "..", 5.
  if (current_ == '.' && peekChar() != '.') {
    token_.kind = tkFloat;
    length++;
    current_ = readChar();
    while (isDigit(current_)) {
      length++;
      current_ = readChar();
    }
  }
  if (current_ == 'e' || current_ == 'E') {
    token_.kind = tkFloat;
    length++;
    current_ = readChar();
    if (current_ == '+' || current_ == '-') {
      length++;
      current_ = readChar();
    }
    // As in "1e+", where no digit follows the sign.
    if (!isDigit(current_)) {
      token_.text = text();
      addError("Syntax error, number expected in exponent.");
      return;
    }
    int exponent = 0;
    while (isDigit(current_)) {
      exponent = exponent * 10 + (current_ - '0');
      // The text stops before the digit that pushed the exponent over the limit.
      if (exponent > kMaxExponent) {
        token_.text = text();
        addError("Exponent overflow, maximum value for exponent is: " + std::to_string(kMaxExponent));
        return;
      }
      length++;
      current_ = readChar();
    }
  }
  token_.text = text();
}

void PQScanner::scanString() {
  // The string closes only on the same quote character that opened it.
  quote_ = current_;
  token_.kind = tkString;
  token_.text = TokenText();
  std::string text;
  // Lets takeTextSoFar copy the partial string if a lone carriage return stops the scan. The guard
  // resets the pointer on every return.
  stringText_ = &text;
  struct Done {
    const std::string*& text;
    ~Done() { text = nullptr; }
  } done{stringText_};
  current_ = readChar();
  while (current_ != quote_) {
    if (atEnd_) {
      token_.text = std::move(text);
      addError("String without terminating quotation mark");
      return;
    }
    if (current_ == '\\') {
      current_ = readChar();
      if (atEnd_) {
        // A backslash at the very end is kept, and the next pass reports the missing closing
        // quote.
        text += '\\';
        continue;
      }
      switch (current_) {
        case '\\': text += '\\'; break;
        case 'n': text += "\r\n"; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case '\n': text += "\\ "; break;
        // Any other escape keeps both characters. For example, \" yields backslash and quote, and
        // that quote does not close the string.
        default: text += '\\'; text += current_;
      }
    } else {
      // A line break inside a string becomes a space.
      text += current_ == '\n' ? ' ' : current_;
    }
    current_ = readChar();
  }
  token_.text = std::move(text);
  current_ = readChar();  // past the closing quote
}

// The kind of a two-character operator, or -1.
int32_t PQScanner::pairKind(char c, char after) {
  switch (c) {
    case '!': return after == '=' ? tkNotEqual : -1;
    case '%':
    case '*':
    case '/': return after == '=' ? tkAssign : -1;
    case '+': return after == '=' ? tkAssign : after == '+' ? tkIncrement : -1;
    case '-': return after == '=' ? tkAssign : after == '-' ? tkDecrement : -1;
    case '.': return after == '.' ? tkRange : -1;
    case '<': return after == '=' ? tkLessEqual : after == '<' ? tkShiftLeft : -1;
    case '=': return after == '=' ? tkEqual : -1;
    case '>': return after == '=' ? tkGreaterEqual : after == '>' ? tkShiftRight : -1;
    default: return -1;
  }
}

void PQScanner::scanSymbol() {
  const char c = current_;
  const char after = peekChar();
  // Two-character operators win over single ones, so "<<" is one tkShiftLeft token. At the end of
  // the text there is no second character to try.
  int32_t kind = after != 0 ? pairKind(c, after) : -1;
  if (kind >= 0) {
    readChar();
    token_.kind = kind;
    const char two[2] = {c, after};
    token_.text = std::string_view(two, 2);
    current_ = readChar();
    return;
  }
  switch (c) {
    case '+': kind = tkPlus; break;
    case '-': kind = tkMinus; break;
    case '*': kind = tkStar; break;
    case '/': kind = tkSlash; break;
    case '%': kind = tkPercent; break;
    case '=': kind = tkAssign; break;
    case '<': kind = tkLess; break;
    case '>': kind = tkGreater; break;
    case '!': kind = tkNot; break;
    case '?': kind = tkQuestion; break;
    case ')': kind = tkRightParen; break;
    case '(': kind = tkLeftParen; break;
    case '[': kind = tkLeftBracket; break;
    case ']': kind = tkRightBracket; break;
    case '{': kind = tkLeftBrace; break;
    case '}': kind = tkRightBrace; break;
    case ';': kind = tkSemicolon; break;
    case ':': kind = tkColon; break;
    case ',': kind = tkComma; break;
    case '.': kind = tkDot; break;
    case '^': kind = tkCaret; break;
    case '|': kind = tkBar; break;
    case '&': kind = tkAmpersand; break;
    case '~': kind = tkTilde; break;
    default: kind = tkUnknown;
  }
  token_.kind = kind;
  token_.text = TokenText::character(c);
  // An unknown character is reported but still becomes a token, and scanning moves past it.
  if (kind == tkUnknown) addError("Unrecongnised character in source code: ");
  current_ = readChar();
}

// Describes a kind using the current token's text.
std::string PQScanner::tokenToString(int32_t kind) const { return describeToken(kind, token_.text); }

// Keyed by the raw kind number. The text appears only in the identifier, float, integer and string
// descriptions, and kinds without an entry get a fallback that shows the number.
std::string PQScanner::describeToken(int32_t kind, const std::string& text) {
  switch (kind) {
    case 0: return "End of File";
    case 2: return "identificador <" + text + ">";
    case 3: return "float <" + text + ">";
    case 4: return "integer <" + text + ">";
    case 5: return "string \"" + text + "\"";
    case 7: return "key word: <true>";
    case 8: return "key word: <false>";
    case 9: return "key word: <on>";
    case 10: return "key word: <off>";
    case 12: return "special: '..'";
    case 13: return "special: '+'";
    case 14: return "special: '-'";
    case 15: return "special: '*'";
    case 16: return "special: '/'";
    case 18: return "special: '%'";
    case 19: return "special: '++'";
    case 20: return "special: '--'";
    case 21: return "special: '='";
    case 26: return "special: '<'";
    case 27: return "special: '<='";
    case 28: return "special: '>'";
    case 29: return "special: '>='";
    case 31: return "special: '=='";
    case 35: return "special: '?'";
    case 36: return "special: ')'";
    case 37: return "special: '('";
    case 38: return "special: '['";
    case 39: return "special: ']'";
    case 40: return "special: '{'";
    case 41: return "special: '}'";
    case 42: return "Apostrphy";
    case 43: return "special: '$'";
    case 44: return "special: ';'";
    case 45: return "special: ':'";
    case 46: return "special: ','";
    case 47: return "special: '.'";
    case 54: return "import ";
    case 55: return "use ";
    case 56: return "key word: <end>";
    case 57: return "key word: <if>";
    case 58: return "key word: <then> ";
    case 60: return "key word: <else>";
    case 61: return "key word: <switch>";
    case 62: return "key word: <case>";
    case 63: return "key word: <default>";
    case 64: return "Key word: <for>";
    case 65: return "Key word: <elfor>";
    case 66: return "Key word: <foreach>";
    case 68: return "key word: <do>";
    case 69: return "key word: <while>";
    case 70: return "key word: <repeat>";
    case 71: return "key word: <until>";
    case 74: return "key word: <func>";
    case 75: return "key word: <def>";
    case 76: return "key word: <fn>";
    case 78: return "key word: <var>";
    case 79: return "key word: <enum>";
    case 80: return "key word: <type>";
    case 81: return "key word: <const>";
    default: return "Unrecognised token in tokenToString: " + std::to_string(kind);
  }
}
