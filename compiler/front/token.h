// Tokens, token kinds and the keyword table of the scanner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Numbers are fixed: error records, syntax tree nodes and messages carry them.
enum TokenKind : int32_t {
  tkEndOfText = 0,
  tkUnknown = 1,
  tkIdentifier = 2,
  tkFloat = 3,
  tkInteger = 4,
  tkString = 5,
  tkTrue = 7,
  tkFalse = 8,
  tkOn = 9,
  tkOff = 10,
  tkNil = 11,
  tkRange = 12,         // ..
  tkPlus = 13,          // +
  tkMinus = 14,         // -
  tkStar = 15,          // *
  tkSlash = 16,         // / and div
  tkPercent = 18,       // % and mod
  tkIncrement = 19,     // ++
  tkDecrement = 20,     // --
  tkAssign = 21,        // = += -= *= /= %= (the text tells them apart)
  tkLess = 26,          // <
  tkLessEqual = 27,     // <=
  tkGreater = 28,       // >
  tkGreaterEqual = 29,  // >=
  tkNotEqual = 30,      // !=
  tkEqual = 31,         // ==
  tkAnd = 32,
  tkOr = 33,
  tkNot = 34,           // ! and not
  tkQuestion = 35,      // ?
  tkRightParen = 36,    // )
  tkLeftParen = 37,     // (
  tkLeftBracket = 38,   // [
  tkRightBracket = 39,  // ]
  tkLeftBrace = 40,     // {
  tkRightBrace = 41,    // }
  tkApostrophe = 42,    // never produced
  tkDollar = 43,        // never produced
  tkSemicolon = 44,
  tkColon = 45,
  tkComma = 46,
  tkDot = 47,
  tkCaret = 48,       // ^
  tkBar = 49,         // |
  tkAmpersand = 50,   // &
  tkTilde = 51,       // ~
  tkShiftLeft = 52,   // <<
  tkShiftRight = 53,  // >>
  tkImport = 54,
  tkUse = 55,
  tkEnd = 56,
  tkIf = 57,
  tkThen = 58,
  tkElsif = 59,
  tkElse = 60,
  tkSwitch = 61,
  tkCase = 62,
  tkDefault = 63,
  tkFor = 64,
  tkElfor = 65,
  tkForeach = 66,
  tkIn = 67,
  tkDo = 68,
  tkWhile = 69,
  tkRepeat = 70,
  tkUntil = 71,
  tkBreak = 72,
  tkContinue = 73,
  tkFunc = 74,
  tkDef = 75,
  tkFn = 76,
  tkRef = 77,
  tkVar = 78,
  tkEnum = 79,
  tkType = 80,
  tkConst = 81,
  tkOperator = 82,
  tkTry = 83,
  tkCatch = 84,
  tkBuiltin = 85,  // a built-in function name
  tkClass = 86,
  tkSuper = 87,
  tkThis = 88,
  tkPrivate = 89,
  tkReturn = 90,
  tkStruct = 91,
  tkExit = 92,
};
// Above every token kind.
constexpr int32_t kTokenKindLimit = 128;

// The text of a token or of a name in the syntax tree. Each distinct text is kept once for
// the whole process and referred to by a 32-bit number: a tree holds hundreds of thousands
// of texts but only a few thousand different ones. Reads as a const std::string. Like the
// rest of the compiler's state, it serves one thread at a time.
class TokenText {
 public:
  TokenText() = default;
  TokenText(const std::string& text) : number_(intern(text)) {}  // NOLINT: converts like a string
  TokenText(std::string_view text) : number_(intern(text)) {}     // NOLINT
  TokenText(const char* text) : number_(intern(text)) {}          // NOLINT

  operator const std::string&() const { return str(); }  // NOLINT
  const std::string& str() const { return *texts()[number_]; }
  const char* c_str() const { return str().c_str(); }
  const char* data() const { return str().data(); }
  std::size_t size() const { return str().size(); }
  std::size_t length() const { return str().size(); }
  bool empty() const { return number_ == 0; }
  // The same for equal texts, different for different ones.
  uint32_t number() const { return number_; }
  char operator[](std::size_t i) const { return str()[i]; }
  std::string::const_iterator begin() const { return str().begin(); }
  std::string::const_iterator end() const { return str().end(); }

  // The hash the table keeps texts by (FNV-1a), one character at a time from hashStart: a
  // scanner that hashes a word while reading it hands it over with fromHashed.
  static constexpr uint64_t kHashStart = 14695981039346656037ull;
  static constexpr uint64_t hashStep(uint64_t hash, char c) {
    return (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  // The one-character text c.
  static TokenText character(char c) {
    if (textTable_ == noTexts_) makeTable();
    TokenText kept;
    kept.number_ = 1u + static_cast<unsigned char>(c);
    return kept;
  }
  static TokenText fromHashed(std::string_view text, uint64_t hash) {
    TokenText kept;
    kept.number_ = internHashed(text, hash);
    return kept;
  }

  friend bool operator==(const TokenText& a, const TokenText& b) { return a.number_ == b.number_; }
  friend bool operator==(const TokenText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const TokenText& a, const char* b) { return a.str() == b; }
  friend std::string operator+(std::string a, const TokenText& b) { return a += b.str(); }
  friend std::string operator+(const char* a, const TokenText& b) { return a + b.str(); }
  friend std::string operator+(const TokenText& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const TokenText& a, const char* b) { return a.str() + b; }
  friend std::string operator+(const TokenText& a, char b) { return a.str() + b; }

 private:
  // Every text kept, by number; number 0 is the empty text.
  static const std::string* const* texts() { return textTable_; }
  static uint32_t intern(std::string_view text);
  static uint32_t internHashed(std::string_view text, uint64_t hash);
  static const std::string* const* textTable_;
  static const std::string* const* const noTexts_;  // textTable_ before the table is made
  static void makeTable();
  uint32_t number_ = 0;
};

// One integer (-1 or more) per text, found once by a given function and then read by the
// text's number.
class TextMemo {
 public:
  template <typename Find>
  int32_t get(TokenText text, Find find) {
    const uint32_t number = text.number();
    if (number >= known_.size()) known_.resize(number + 1 + number / 2, 0);
    int32_t& slot = known_[number];
    if (slot == 0) slot = find(text) + 2;
    return slot - 2;
  }

 private:
  std::vector<int32_t> known_;  // the value + 2; 0 while not found
};

// A token that nothing has filled is {0, 0, 8, empty}.
struct Token {
  uint32_t line = 0;
  uint32_t column = 0;
  int32_t kind = tkFalse;
  TokenText text;
};

// The kind of a keyword (exact, case-sensitive word), or -1 when the word is none of the 48.
int32_t lookupKeyword(const std::string& word);

// The names of the compiler's built-in functions, which scan as kind 85.
bool isBuiltinFunctionName(const std::string& word);

// The kind a word scans as: its keyword kind, tkBuiltin or tkIdentifier. Found once per
// distinct text and remembered by its number.
int32_t wordKind(TokenText word);
