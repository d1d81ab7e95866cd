// The scanner: turns one source text into tokens on demand, with one token of look-ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "compiler/front/node_arena.h"
#include "compiler/front/token.h"

// The tokens one scan of a text made, in order: a later scanner of the same text hands them
// out again instead of scanning it a second time. They are kept in blocks of the size of a
// tree-node block, each given back once its tokens are taken, so that the tree being built
// from them meanwhile takes that memory again.
class TokenRecord {
 public:
  TokenRecord() = default;
  ~TokenRecord() { clear(); }
  TokenRecord(TokenRecord&& other) noexcept { *this = std::move(other); }
  TokenRecord& operator=(TokenRecord&& other) noexcept;
  TokenRecord(const TokenRecord& other) { *this = other; }
  TokenRecord& operator=(const TokenRecord& other);

  void push_back(const Token& token) {
    if (last_ == nullptr || end_ == kBlockTokens) addBlock();
    new (&last_[end_++]) Token(token);
  }
  bool empty() const { return first_ == nullptr; }
  const Token& front() const { return first_[begin_]; }
  void pop_front() {
    ++begin_;
    if (begin_ == kBlockTokens || (begin_ == end_ && first_ == last_)) dropFirstBlock();
  }
  void clear();

 private:
  static_assert(std::is_trivially_copyable_v<Token> && std::is_trivially_destructible_v<Token>);
  static constexpr std::size_t kBlockTokens = NodeArena::kBlockBytes / sizeof(Token);
  void addBlock();
  void dropFirstBlock();

  std::deque<Token*> blocks_;
  Token* first_ = nullptr;  // the first and the last block (null when there are none)
  Token* last_ = nullptr;
  std::size_t begin_ = 0;   // the first token left, in the first block
  std::size_t end_ = 0;     // the tokens in the last block
};

class PQScanner {
 public:
  PQScanner() = default;
  virtual ~PQScanner() = default;
  PQScanner(const PQScanner&) = delete;
  PQScanner& operator=(const PQScanner&) = delete;

  // Stores the text, starts at line 1, empties the read-ahead queue and reads the first character.
  void setSource(const std::string& text);
  // Tokens come from `tokens` (given back as they are taken) instead of a text; the last one,
  // the end of the text, stays current once reached. setSource ends this.
  void replay(TokenRecord tokens);
  // Every token scanned from the text is also appended to `record` (null: to none).
  void recordInto(TokenRecord* record) { record_ = record; }
  // Makes the next token current: the front of the read-ahead queue, or a newly scanned token.
  void nextToken();
  // The token after the current one, without consuming it.
  Token peekToken();

  const Token& token() const { return token_; }
  uint32_t tokenLine() const { return token_.line; }
  uint32_t tokenColumn() const { return token_.column; }
  int32_t tokenKind() const { return token_.kind; }

  // Debugging text of a kind; kinds 2 to 5 insert the current token's text.
  std::string tokenToString(int32_t kind) const;
  // The same for a given token text.
  static std::string describeToken(int32_t kind, const std::string& text);

 protected:
  // Scans the token after the last one scanned, past the read-ahead queue (which a caller of
  // this keeps empty); the token stays current until the next scan.
  const Token& scanNext() {
    if (replaying_) replayToken();
    else scanToken();
    return token_;
  }

 private:
  // The next character of the text; line feeds are counted and come back as '\n'; 0 at the end.
  char readChar() {
    if (position_ < source_.size()) {
      const char c = source_[position_];
      if (c != '\r' && c != '\n') {
        position_++;
        column_++;
        atEnd_ = false;
        return c;
      }
    }
    return readOtherChar();
  }
  char readOtherChar();    // readChar's part for the end of the text and line breaks
  char lineBreak(char c);  // readChar's part for '\r' and '\n'
  char peekChar() const;
  void scanToken();
  // The next recorded token; the last one stays current.
  void replayToken() {
    if (!replay_.empty()) {
      token_ = replay_.front();
      replay_.pop_front();
    }
  }
  void scanTextToken();
  void skipBlanksAndComments();
  void scanWord();
  void scanNumber();
  void scanHexNumber();
  void scanString();
  void scanSymbol();
  static int32_t pairKind(char c, char after);
  void addError(const std::string& message);
  void addErrorAt(uint32_t line, uint32_t column, const std::string& message);
  // The text read so far of a number or string being scanned, for an error met inside it.
  void takeTextSoFar(std::size_t end);

  std::string source_;
  std::size_t position_ = 0;  // index of the next unread character
  char current_ = 0;          // the character last read; 0 at the end of the text
  bool atEnd_ = true;         // current_ is the end of the text (not a NUL byte of the text)
  uint32_t line_ = 1;
  uint32_t column_ = 0;
  bool inBlockComment_ = false;
  char quote_ = '"';
  static constexpr std::size_t kNoNumber = static_cast<std::size_t>(-1);
  std::size_t numberStart_ = kNoNumber;    // where the number being scanned starts
  const std::string* stringText_ = nullptr;  // the text of the string being scanned
  std::deque<Token> readAhead_;
  Token token_;
  bool replaying_ = false;
  TokenRecord replay_;
  TokenRecord* record_ = nullptr;
};
