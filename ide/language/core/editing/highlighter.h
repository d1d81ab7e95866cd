// The code editor's syntax colouring and keyword folding for .zrv source: a
// line scanner of its own (it does not use TLexer, and its vocabulary differs
// from the lexer's), driven one line at a time the way an editor component
// colours text:
//
//   SetRange(state of the line above)  SetLine(text)  Next() until GetEol()
//   ... GetRange() is the state handed to the next line.
//
// The state carried between lines is the 4-byte range (scanner state plus the
// parenthesis, bracket and brace depths) and the fold level. Keywords open and
// close fold blocks (`then`, `def`, `for` ... open; `end` closes; `else`
// closes and reopens); brackets never fold.
//
// HighlightLines runs the scanner over a whole text and hands back plain data
// per line (tokens with their attribute, fold levels), for the editor's lexer,
// the minimap, the indenter and the tests. Empty tokens (the scanner's
// end-of-line marker and the zero-length resume after a call name) are not
// content and are never listed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Token kinds; the numbers are those the editor receives.
enum THighlightTokenKind : uint8_t {
  tkComment = 0,
  tkKeyword = 1,
  tkNull = 2,  // end of line
  tkSpace = 3,
  tkString = 4,
  tkNumber = 5,
  tkFunction = 6,  // a function name: after `func`, or an identifier followed by "("
  tkLibrary = 7,   // a module name
  tkParenthesis = 8,
  tkBracket = 9,
  tkBrace = 10,
  tkSymbol = 11,
  tkIdentifier = 12,  // plain identifiers and unrecognised characters
};
constexpr int kHighlightTokenKindCount = 13;

// Colours are 0xRRGGBB; these two mark "use the editor's default" and "no
// colour of its own" (transparent).
constexpr uint32_t kDefaultColour = 0xFF000000u;
constexpr uint32_t kNoColour = 0xFE000000u;

struct THighlightAttribute {
  const char* Name;  // caption and stored name: "Comment", "Parenthesis0" ...
  uint32_t Foreground;
  uint32_t Background;
  bool Bold;
};

// The attributes in registration order: Comment, Keyword, Space, String,
// Number, Identifier, Library, then Parenthesis0, Bracket0, Brace0,
// Parenthesis1 ... Brace4, then Symbol and Unknown (24 in all).
const std::vector<THighlightAttribute>& HighlightAttributes();
// Index into HighlightAttributes() of a named attribute; -1 when none.
int HighlightAttributeIndex(std::string_view name);

// The five colours that bracket nesting levels cycle through.
constexpr int kBracketColourCount = 5;
extern const uint32_t kBracketPalette[kBracketColourCount];

// Roles an editor asks default attributes for.
enum THighlightRole : uint8_t { hrComment, hrIdentifier, hrKeyword, hrString, hrWhitespace, hrSymbol, hrNumber, hrOther };
// The attribute index for a role; -1 for hrOther.
int GetDefaultAttribute(THighlightRole role);

// The scanner's state at a line boundary: the packed range (byte 0 the range
// state, bytes 1-3 the parenthesis, bracket and brace depths, each saturated at
// 255) and the fold level (open keyword blocks).
struct THighlightLineState {
  uint32_t Range = 0;
  int32_t FoldLevel = 0;
  bool operator==(const THighlightLineState&) const = default;
};

class TSynZORVColor {
 public:
  // Range states.
  enum : uint8_t { rsNormal = 0, rsBlockComment = 1, rsAfterFunc = 2, rsAfterCallName = 3 };

  // Starts a text: range state, depths, colour index and fold level 0.
  void ResetRange();
  // The state to hand to the next line; SetRange restores it.
  THighlightLineState GetRange() const;
  void SetRange(const THighlightLineState& state);

  // Takes the line (without its line break) and scans its first token.
  void SetLine(std::string_view line);
  // Scans the next token.
  void Next();
  bool GetEol() const { return kind_ == tkNull; }
  std::string_view GetToken() const { return line_.substr(tokenStart_, run_ - tokenStart_); }
  // 0-based byte offset of the current token in the line.
  int GetTokenPos() const { return static_cast<int>(tokenStart_); }
  THighlightTokenKind GetTokenKind() const { return kind_; }
  // The current token's attribute index; -1 for the end of the line.
  int GetTokenAttribute() const;

  // Fold blocks opened and closed so far; the level never drops below 0.
  int FoldLevel() const { return foldLevel_; }
  // The lowest level reached since SetLine (a line that closes and reopens,
  // such as `else`, dips one below its start and end levels).
  int FoldMinLevel() const { return foldMinLevel_; }

 private:
  void ScanToken();
  void ScanBlockComment();
  void ScanString();
  void ScanSlash();
  void ScanNumber();
  void ScanIdentifier();
  void ScanUnrecognised();
  void ScanOpening(int& depth, THighlightTokenKind kind);
  void ScanClosing(int& depth, THighlightTokenKind kind);
  void StartFoldBlock();
  void EndFoldBlock();
  char At(size_t index) const { return index < line_.size() ? line_[index] : '\0'; }

  std::string_view line_;
  size_t run_ = 0;
  size_t tokenStart_ = 0;
  THighlightTokenKind kind_ = tkNull;
  uint8_t rangeState_ = rsNormal;
  int parenthesisDepth_ = 0;
  int bracketDepth_ = 0;
  int braceDepth_ = 0;
  int colourIndex_ = 0;
  int foldLevel_ = 0;
  int foldMinLevel_ = 0;
};

// One coloured token of a line.
struct THighlightToken {
  int Start = 0;   // 0-based byte offset in the line
  int Length = 0;  // bytes, never 0
  THighlightTokenKind Kind = tkIdentifier;
  int Attribute = -1;  // index into HighlightAttributes()
};

struct THighlightLine {
  std::vector<THighlightToken> Tokens;
  THighlightLineState Start;  // state the line began with
  THighlightLineState End;    // state handed to the next line
  int FoldMinLevel = 0;       // lowest fold level within the line
};

// Splits the text at LF, CR LF and lone CR (as the lexer does) and scans every
// line. A text ending in a line break has an empty last line.
std::vector<THighlightLine> HighlightLines(std::string_view text);
// Same, for lines already split.
std::vector<THighlightLine> HighlightLines(const std::vector<std::string>& lines);

// The kind's name ("tkKeyword" ...), "?" outside the range.
const char* HighlightTokenKindName(THighlightTokenKind kind);

// One line of text per source line, for tools and tests: the line number,
// the fold levels (start>end, and the lowest level when it dips below both),
// then each token as kind:attribute "text".
//   3 fold 1>1 min 0: tkKeyword:Keyword "else"
std::string DescribeHighlight(std::string_view text);
