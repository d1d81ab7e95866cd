/*
 * Splits source lines into coloured tokens and carries scanner state, bracket depths and fold
 * level from one line to the next. A caller restores a state with SetRange, then calls SetLine and
 * Next until GetEol, and reads GetRange for the next line. Next chooses a scan path from the range
 * state, ScanToken chooses a sub-scanner from the first character, and ScanIdentifier looks words
 * up in WordTable, whose fold effects move foldLevel_ and foldMinLevel_. HighlightLines runs one
 * scanner over all lines, so each line's end state is the next line's start. GetTokenAttribute
 * hardcodes indices into HighlightAttributes, so the two orders must stay in step.
 */
#include "ide/language/core/editing/highlighter.h"

#include <algorithm>
#include <array>

#include "ide/language/core/syntax/text_utils.h"

namespace {

// Each depth is packed into one byte of the range, so 255 is the largest depth that can be stored
// and deeper nesting saturates.
constexpr uint32_t kPackedDepthLimit = 255;

// feCloseOpen ends a block and starts another at the same level, and feOpenFunctionName also makes
// the next non-keyword word a function name.
enum TFoldEffect : uint8_t { feNone, feOpen, feClose, feCloseOpen, feOpenFunctionName };

// Only the rest of the word is stored, because the table index already matched the first
// character.
struct TWord {
  std::string_view rest;  // the word without its first character
  THighlightTokenKind kind;
  TFoldEffect fold;
};

// Keywords and library names by first character. The first character is
// matched by the table's index; the rest exactly (case-sensitive).
const std::array<std::vector<TWord>, 128>& WordTable() {
  // Built once, on the first call. Every listed word starts with an ASCII letter, so its index is
  // below 128.
  static const std::array<std::vector<TWord>, 128> table = [] {
    std::array<std::vector<TWord>, 128> words;
    auto keyword = [&](std::string_view word, TFoldEffect fold) {
      words[static_cast<unsigned char>(word[0])].push_back({word.substr(1), tkKeyword, fold});
    };
    for (std::string_view word : {"and", "break", "case", "const", "continue", "default", "div", "do", "false", "if",
                                  "import", "in", "mod", "nil", "not", "off", "on", "or", "private", "ref", "repeat",
                                  "return", "super", "this", "true", "use", "var"})
      keyword(word, feNone);
    // `operator` declares a method with an `end`, as `def` does.
    for (std::string_view word : {"class", "def", "enum", "for", "foreach", "fn", "operator", "switch", "struct", "then",
                                  "try", "until", "while"})
      keyword(word, feOpen);
    // These close the block above and open their own, so an `else` line both starts and ends one
    // level in.
    for (std::string_view word : {"catch", "elfor", "else"}) keyword(word, feCloseOpen);
    // `if` does not fold and `then` opens, so an `elsif ... then` line closes and then reopens.
    for (std::string_view word : {"elsif", "end"}) keyword(word, feClose);
    // Opens a block and switches to rsAfterFunc, so the next word on this line or a later one is
    // coloured as a function name.
    keyword("func", feOpenFunctionName);
    for (std::string_view word : {"Base64", "Bitmap", "Bytes", "Display", "Draw", "File", "GC", "GPIO", "GridMap",
                                  "Http", "I2C", "Input", "JSON", "Math", "MQTT", "Power", "Sound", "Sprite", "Scene",
                                  "Timer"})
      words[static_cast<unsigned char>(word[0])].push_back({word.substr(1), tkLibrary, feNone});
    return words;
  }();
  return table;
}

bool IsWordChar(char c) { return IsIdentifierChar(c); }

// Characters with no token of their own: each run of them (with the
// continuation bytes of a multi-byte character) is one unrecognised token.
bool IsUnrecognised(char c) {
  // Every byte from 127 upward counts, which includes the lead and continuation bytes of UTF-8
  // characters.
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 127) return true;
  switch (c) {
    case '\0': case '\n': case '\r': case '!': case '#': case '$': case '%': case '&': case '.':
    case '?': case '@': case '\\': case '^': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

bool IsHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Negative depths become 0, and depths above 255 become 255. For example, 300 is stored as 255.
uint32_t PackedDepth(int depth) { return std::min(static_cast<uint32_t>(std::max(depth, 0)), kPackedDepthLimit); }

}  // namespace

// Indexed by colourIndex_, which is the nesting depth minus one, modulo the palette size.
const uint32_t kBracketPalette[kBracketColourCount] = {0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xC0C0C0};

const std::vector<THighlightAttribute>& HighlightAttributes() {
  // The order is fixed because GetTokenAttribute uses literal indices: 0 to 6 for the named
  // entries, 7 to 21 for the brackets, 22 for Symbol and 23 for Unknown.
  static const std::vector<THighlightAttribute> attributes = [] {
    std::vector<THighlightAttribute> list = {
        {"Comment", 0x00D200, kDefaultColour, false}, {"Keyword", 0xC86EC8, kDefaultColour, true},
        {"Space", kDefaultColour, kDefaultColour, false}, {"String", 0xD69D85, kDefaultColour, true},
        {"Number", 0x50C8B0, kDefaultColour, true},   {"Identifier", 0xF5DEB3, kDefaultColour, true},
        {"Library", 0x50C8B0, kDefaultColour, true},
    };
    static const char* const kBracketNames[kBracketColourCount][3] = {
        {"Parenthesis0", "Bracket0", "Brace0"}, {"Parenthesis1", "Bracket1", "Brace1"},
        {"Parenthesis2", "Bracket2", "Brace2"}, {"Parenthesis3", "Bracket3", "Brace3"},
        {"Parenthesis4", "Bracket4", "Brace4"}};
    // Level n adds Parenthesis, Bracket and Brace at 7+3n, 8+3n and 9+3n, with no background of
    // their own.
    for (int n = 0; n < kBracketColourCount; ++n)
      for (const char* name : kBracketNames[n]) list.push_back({name, kBracketPalette[n], kNoColour, true});
    list.push_back({"Symbol", 0xFFFFFF, kDefaultColour, false});
    list.push_back({"Unknown", 0x57C2FF, kDefaultColour, false});
    return list;
  }();
  return attributes;
}

// A linear search that returns the first entry with the name.
int HighlightAttributeIndex(std::string_view name) {
  const std::vector<THighlightAttribute>& attributes = HighlightAttributes();
  for (size_t i = 0; i < attributes.size(); ++i)
    if (name == attributes[i].Name) return static_cast<int>(i);
  return -1;
}

int GetDefaultAttribute(THighlightRole role) {
  switch (role) {
    case hrComment: return HighlightAttributeIndex("Comment");
    case hrIdentifier: return HighlightAttributeIndex("Identifier");
    case hrKeyword: return HighlightAttributeIndex("Keyword");
    case hrString: return HighlightAttributeIndex("String");
    case hrWhitespace: return HighlightAttributeIndex("Space");
    case hrSymbol: return HighlightAttributeIndex("Symbol");
    case hrNumber: return HighlightAttributeIndex("Number");
    default: return -1;
  }
}

const char* HighlightTokenKindName(THighlightTokenKind kind) {
  static const char* const kNames[kHighlightTokenKindCount] = {
      "tkComment", "tkKeyword", "tkNull",        "tkSpace",   "tkString", "tkNumber",    "tkFunction",
      "tkLibrary", "tkParenthesis", "tkBracket", "tkBrace",   "tkSymbol", "tkIdentifier"};
  // Guards against kinds that come from a cast number outside the enum.
  return kind < kHighlightTokenKindCount ? kNames[kind] : "?";
}

void TSynZORVColor::ResetRange() {
  rangeState_ = rsNormal;
  parenthesisDepth_ = bracketDepth_ = braceDepth_ = 0;
  colourIndex_ = 0;
  foldLevel_ = foldMinLevel_ = 0;
}

// Example: a block comment inside two open parentheses packs as 1 | 2<<8 = 0x201. colourIndex_ is
// not saved, because the next bracket scanned sets it again.
THighlightLineState TSynZORVColor::GetRange() const {
  THighlightLineState state;
  state.Range = rangeState_ | PackedDepth(parenthesisDepth_) << 8 | PackedDepth(bracketDepth_) << 16 |
                PackedDepth(braceDepth_) << 24;
  state.FoldLevel = foldLevel_;
  return state;
}

void TSynZORVColor::SetRange(const THighlightLineState& state) {
  // Depths come back as at most 255 and a negative fold level as 0. Any byte is accepted as the
  // range state, and Next turns unknown states into rsNormal.
  rangeState_ = static_cast<uint8_t>(state.Range & 0xFF);
  parenthesisDepth_ = static_cast<int>(state.Range >> 8 & 0xFF);
  bracketDepth_ = static_cast<int>(state.Range >> 16 & 0xFF);
  braceDepth_ = static_cast<int>(state.Range >> 24 & 0xFF);
  foldLevel_ = foldMinLevel_ = std::max(state.FoldLevel, 0);
}

void TSynZORVColor::SetLine(std::string_view line) {
  line_ = line;
  run_ = 0;
  // The line's lowest level starts at its starting level. SetLine scans the first token at once,
  // so GetEol can be tested straight away.
  foldMinLevel_ = foldLevel_;
  Next();
}

int TSynZORVColor::GetTokenAttribute() const {
  // tkFunction uses index 5, the Identifier entry, and tkIdentifier uses 23, the Unknown entry. A
  // parenthesis at depth 3 has colourIndex_ 2, so it gets 7+6 = 13, which is Parenthesis2.
  switch (kind_) {
    case tkComment: return 0;
    case tkKeyword: return 1;
    case tkSpace: return 2;
    case tkString: return 3;
    case tkNumber: return 4;
    case tkFunction: return 5;
    case tkLibrary: return 6;
    case tkParenthesis: return 7 + 3 * colourIndex_;
    case tkBracket: return 8 + 3 * colourIndex_;
    case tkBrace: return 9 + 3 * colourIndex_;
    case tkSymbol: return 22;
    case tkIdentifier: return 23;
    default: return -1;
  }
}

void TSynZORVColor::StartFoldBlock() { ++foldLevel_; }

// Example: an `else` at level 1 drops to 0 and returns to 1, leaving FoldMinLevel at 0.
void TSynZORVColor::EndFoldBlock() {
  if (foldLevel_ > 0) --foldLevel_;
  foldMinLevel_ = std::min(foldMinLevel_, foldLevel_);
}

void TSynZORVColor::Next() {
  // The token starts where the last one ended, so the tokens of a line cover it without gaps.
  tokenStart_ = run_;
  switch (rangeState_) {
    case rsBlockComment:
      ScanBlockComment();
      return;
    case rsAfterCallName: {
      // Resume after a call name: up to the parenthesis, usually nothing.
      const size_t open = line_.find('(', run_);
      // ScanIdentifier only enters this state with run_ on the '(', so the token is normally
      // empty. An empty token recurses to scan the parenthesis straight away. A state restored by
      // SetRange colours the text up to the first '(' as a function.
      run_ = open == std::string_view::npos ? line_.size() : open;
      kind_ = tkFunction;
      rangeState_ = rsNormal;
      if (run_ == tokenStart_) Next();  // an empty token is no token
      return;
    }
    case rsAfterFunc:
      ScanToken();
      // The state survives spaces, symbols and keywords, and also survives line ends through the
      // packed range, until a name is scanned.
      if (kind_ == tkFunction) rangeState_ = rsNormal;
      return;
    default:
      // Also turns unknown restored states into rsNormal.
      rangeState_ = rsNormal;
      ScanToken();
      return;
  }
}

void TSynZORVColor::ScanToken() {
  // An empty or fully scanned line ends here. A caller only leaves its Next loop when it sees
  // tkNull.
  if (run_ >= line_.size()) {
    kind_ = tkNull;
    return;
  }
  const char c = line_[run_];
  const unsigned char u = static_cast<unsigned char>(c);
  // Bytes 1 to 32 form one space token, except line breaks. NUL, LF and CR fall through to
  // ScanUnrecognised.
  if (u >= 1 && u <= 32 && c != '\n' && c != '\r') {
    kind_ = tkSpace;
    while (run_ < line_.size()) {
      const unsigned char b = static_cast<unsigned char>(line_[run_]);
      if (b < 1 || b > 32 || b == '\n' || b == '\r') break;
      ++run_;
    }
    return;
  }
  switch (c) {
    case '"': case '\'': return ScanString();
    case '(': return ScanOpening(parenthesisDepth_, tkParenthesis);
    case ')': return ScanClosing(parenthesisDepth_, tkParenthesis);
    case '[': return ScanOpening(bracketDepth_, tkBracket);
    case ']': return ScanClosing(bracketDepth_, tkBracket);
    case '{': return ScanOpening(braceDepth_, tkBrace);
    case '}': return ScanClosing(braceDepth_, tkBrace);
    case '*': case '+': case ',': case '-': case ':': case ';': case '<': case '=': case '>':
      kind_ = tkSymbol;
      ++run_;
      return;
    case '/': return ScanSlash();
    default: break;
  }
  if (IsAsciiDigit(c)) return ScanNumber();
  if (IsAsciiLetter(c) || c == '_') return ScanIdentifier();
  ScanUnrecognised();
}

void TSynZORVColor::ScanBlockComment() {
  // An empty line inside a comment ends at once with the state still rsBlockComment, so the
  // comment carries on into the next line.
  if (run_ >= line_.size()) {
    kind_ = tkNull;
    return;
  }
  kind_ = tkComment;
  const size_t close = line_.find("*/", run_);
  if (close == std::string_view::npos) {
    run_ = line_.size();
  } else {
    run_ = close + 2;
    rangeState_ = rsNormal;
  }
}

void TSynZORVColor::ScanString() {
  kind_ = tkString;
  // Strings never span lines. An unterminated string runs to the end of the line and leaves the
  // state at rsNormal.
  const char quote = line_[run_++];
  while (run_ < line_.size()) {
    if (line_[run_] == '\\') {  // an escaped character, quotes included
      // Clamped so that a backslash at the end of the line does not step past the end.
      run_ = std::min(run_ + 2, line_.size());
      continue;
    }
    if (line_[run_] == quote) {
      // Example: 'it''s' is one string token.
      if (At(run_ + 1) == quote) {  // a doubled quote is one character of the string
        run_ += 2;
        continue;
      }
      ++run_;
      return;
    }
    ++run_;
  }
}

void TSynZORVColor::ScanSlash() {
  const char next = At(run_ + 1);
  if (next == '/' && run_ + 1 < line_.size()) {
    kind_ = tkComment;
    run_ = line_.size();
  } else if (next == '*' && run_ + 1 < line_.size()) {
    rangeState_ = rsBlockComment;
    run_ += 2;
    ScanBlockComment();
    kind_ = tkComment;
  } else {
    kind_ = tkSymbol;
    ++run_;
  }
}

void TSynZORVColor::ScanNumber() {
  kind_ = tkNumber;
  ++run_;
  const char next = At(run_);
  // Any first digit followed by x or X takes hex digits, and the x is consumed even with no digits
  // after it.
  if ((next == 'x' || next == 'X') && run_ < line_.size()) {
    ++run_;
    while (run_ < line_.size() && IsHexDigit(line_[run_])) ++run_;
    return;
  }
  while (run_ < line_.size() && IsAsciiDigit(line_[run_])) ++run_;
  // A dot is part of the number only before a digit. In "1..2" the number is "1", the dots form
  // one unrecognised run, and "2" is a new number. There is no exponent form.
  if (At(run_) == '.' && run_ + 1 < line_.size() && IsAsciiDigit(line_[run_ + 1])) {
    ++run_;
    while (run_ < line_.size() && IsAsciiDigit(line_[run_])) ++run_;
  }
}

void TSynZORVColor::ScanIdentifier() {
  const char first = line_[run_];
  while (run_ < line_.size() && IsWordChar(line_[run_])) ++run_;
  // Example: "end" gives first 'e' and rest "nd", and rest is compared case-sensitively.
  const std::string_view rest = line_.substr(tokenStart_ + 1, run_ - tokenStart_ - 1);
  // After `func`, a word of `b` is a name even when it is `break`.
  if (first == 'b' && rangeState_ == rsAfterFunc) {
    kind_ = tkFunction;
    return;
  }
  for (const TWord& word : WordTable()[static_cast<unsigned char>(first)]) {
    if (word.rest != rest) continue;
    kind_ = word.kind;
    switch (word.fold) {
      // A keyword matched in rsAfterFunc still applies its fold effect and leaves the state
      // unchanged.
      case feOpen: StartFoldBlock(); break;
      case feClose: EndFoldBlock(); break;
      case feCloseOpen:
        EndFoldBlock();
        StartFoldBlock();
        break;
      case feOpenFunctionName:
        StartFoldBlock();
        rangeState_ = rsAfterFunc;
        break;
      case feNone: break;
    }
    return;
  }
  if (rangeState_ == rsAfterFunc) {
    kind_ = tkFunction;
    return;
  }
  kind_ = tkIdentifier;
  // Trailing blanks become part of the identifier token whether or not a '(' follows. In "foo (x)"
  // the token is "foo ".
  while (run_ < line_.size() && (line_[run_] == ' ' || line_[run_] == '\t' || line_[run_] == '\n' ||
                                 line_[run_] == '\r'))
    ++run_;
  if (At(run_) == '(' && run_ < line_.size()) {
    kind_ = tkFunction;
    rangeState_ = rsAfterCallName;
  }
}

void TSynZORVColor::ScanUnrecognised() {
  kind_ = tkIdentifier;
  ++run_;
  while (run_ < line_.size()) {
    const unsigned char u = static_cast<unsigned char>(line_[run_]);
    // Continues over UTF-8 continuation bytes and other unrecognised characters except NUL, so a
    // run of non-ASCII text is one token.
    if (!(u >= 128 && u <= 191) && !(IsUnrecognised(line_[run_]) && u != 0)) break;
    ++run_;
  }
}

void TSynZORVColor::ScanOpening(int& depth, THighlightTokenKind kind) {
  kind_ = kind;
  ++run_;
  ++depth;
  // Depth 1 gets colour 0 and depth 6 wraps back to colour 0.
  colourIndex_ = (depth - 1) % kBracketColourCount;
}

void TSynZORVColor::ScanClosing(int& depth, THighlightTokenKind kind) {
  kind_ = kind;
  ++run_;
  if (depth > 0) {
    // A closer takes the colour of the level it closes, so a matched pair shares one colour. An
    // unmatched closer gets colour 0 and leaves the depth at 0.
    colourIndex_ = (depth - 1) % kBracketColourCount;
    --depth;
  } else {
    colourIndex_ = 0;
  }
}

std::vector<THighlightLine> HighlightLines(const std::vector<std::string>& lines) {
  std::vector<THighlightLine> result;
  result.reserve(lines.size());
  TSynZORVColor scanner;
  scanner.ResetRange();
  for (const std::string& text : lines) {
    THighlightLine line;
    // Read before SetLine, which changes only the lowest level and not the packed state.
    line.Start = scanner.GetRange();
    for (scanner.SetLine(text); !scanner.GetEol(); scanner.Next()) {
      const int length = static_cast<int>(scanner.GetToken().size());
      // Skips the empty resume after a call name.
      if (length == 0) continue;
      line.Tokens.push_back({scanner.GetTokenPos(), length, scanner.GetTokenKind(), scanner.GetTokenAttribute()});
    }
    line.End = scanner.GetRange();
    line.FoldMinLevel = scanner.FoldMinLevel();
    result.push_back(std::move(line));
  }
  return result;
}

std::vector<THighlightLine> HighlightLines(std::string_view text) {
  std::vector<std::string> lines;
  // The lines are copied into strings because the scanner keeps views into its input.
  for (std::string_view line : SourceLines(text)) lines.emplace_back(line);
  return HighlightLines(lines);
}

std::string DescribeHighlight(std::string_view text) {
  // Splits the text the same way HighlightLines does, so token offsets index these views.
  const std::vector<std::string_view> lines = SourceLines(text);
  const std::vector<THighlightLine> highlighted = HighlightLines(text);
  std::string out;
  for (size_t i = 0; i < highlighted.size(); ++i) {
    const THighlightLine& line = highlighted[i];
    out += std::to_string(i + 1) + " fold " + std::to_string(line.Start.FoldLevel) + ">" +
           std::to_string(line.End.FoldLevel);
    // The lowest level is printed only when the line dips below both its start and its end, as
    // with `else`.
    if (line.FoldMinLevel < std::min(line.Start.FoldLevel, line.End.FoldLevel))
      out += " min " + std::to_string(line.FoldMinLevel);
    out += ':';
    for (const THighlightToken& token : line.Tokens) {
      out += ' ';
      out += HighlightTokenKindName(token.Kind);
      out += ':';
      out += token.Attribute >= 0 ? HighlightAttributes()[static_cast<size_t>(token.Attribute)].Name : "-";
      out += " \"";
      out += lines[i].substr(static_cast<size_t>(token.Start), static_cast<size_t>(token.Length));
      out += '"';
    }
    out += '\n';
  }
  return out;
}
