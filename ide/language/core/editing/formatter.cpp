/*
 * Formats source text in two passes over a clean parse. RebuildSpacing re-lexes the lines and
 * writes each one again token by token, putting a blank between two tokens when the NeedSpace
 * table asks for one, or when WouldJoin finds that the two tokens written together would lex
 * differently. ComputeLineDepths and CollectDeclarationLines walk the syntax tree to fill member
 * state: a map from source line to indent depth, and the lines that start or end declarations.
 * FormatText parses first and refuses on any syntax error, error node or open block comment;
 * otherwise it merges the spaced text with the depth map line by line. FormatEditor wraps
 * FormatText for the editor's raw text, selection and caret, and the typing hooks hand off to the
 * lexical indenter.
 */
#include "ide/language/core/editing/formatter.h"

#include <algorithm>
#include <bitset>
#include <initializer_list>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/lexer.h"
#include "ide/language/core/syntax/parser.h"
#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/syntax/text_utils.h"

const char* const kBeautifierErrorMessage =
    "Error applying the beautifier.\r\nPosiblemente hay errores de sintaxis en el código.";

namespace {

const char* const kSideJobName = "Beautifier";

using TTokenSet = std::bitset<kTokenTypeCount>;

// Builds a bitset indexed by token kind, so membership is a single `set[kind]` test; each kind
// must be below kTokenTypeCount, or std::bitset::set throws std::out_of_range.
TTokenSet Tokens(std::initializer_list<TTokenType> kinds) {
  TTokenSet set;
  for (TTokenType kind : kinds) set.set(kind);
  return set;
}

// The token sets of the spacing rules.
struct TSpacingSets {
  // Minus and plus are in both this set and `unary`; RebuildSpacing decides which reading applies
  // by checking whether the token before is in operandExpected.
  TTokenSet binary = Tokens({ttMinus, ttPlus, ttMult, ttDiv, ttMod, ttAssign, ttEqu, ttGrt, ttLes, ttGeq, ttLeq, ttColon,
                             ttQuestion, ttNeq, ttOrLogic, ttAndLogic, ttOrBinary, ttAndBinary, ttXorBinary, ttSHL,
                             ttSHR});
  // After these an operator is unary.
  TTokenSet operandExpected =
      binary | Tokens({ttLeftParenthesis, ttLeftBracket, ttLeftCurlyBracket, ttSemicolon, ttComma, ttIf, ttFor,
                       ttForeach, ttWhile, ttElsif, ttUntil, ttEOF, ttCase, ttSwitch, ttReturn, ttNot, ttNotBinary});
  TTokenSet unary = Tokens({ttMinus, ttPlus, ttInc, ttDec, ttNot, ttNotBinary});
  TTokenSet noSpaceBefore =
      Tokens({ttRightParenthesis, ttRightBracket, ttRightCurlyBracket, ttSemicolon, ttComma, ttRange, ttDot});
  TTokenSet spaceBeforeParenthesis =
      Tokens({ttIf, ttFor, ttForeach, ttWhile, ttElsif, ttUntil, ttFunction, ttDef, ttLambda, ttSwitch, ttCatch});
  TTokenSet spaceAfterKeyword =
      Tokens({ttImport, ttUse, ttEnd, ttIf, ttThen, ttFor, ttElfor, ttForeach, ttWhile, ttElse, ttElsif, ttUntil,
              ttFunction, ttDef, ttCase, ttSwitch, ttDefault, ttConstant, ttVar, ttEnum, ttClass, ttPrivate, ttReturn,
              ttNot, ttIn, ttOperator, ttBreak, ttExit, ttTry, ttCatch, ttContinue, ttStruct});
  // Read together with wordStart: a blank goes between a word-ending and a word-starting token,
  // e.g. ttInteger then ttIdentifier gives `1 x`.
  TTokenSet wordEnd = Tokens({ttIdentifier, ttInteger, ttFloat, ttString, ttRightParenthesis, ttRightBracket,
                              ttRightCurlyBracket, ttThen, ttTrue, ttFalse, ttOn, ttOff, ttThis, ttSuper, ttNil,
                              ttNativeStd});
  TTokenSet wordStart =
      Tokens({ttIdentifier, ttInteger, ttFloat,  ttString,  ttImport,   ttUse,     ttRightParenthesis,
              ttRightBracket, ttRightCurlyBracket, ttEnd, ttIf, ttThen, ttFor, ttElfor, ttForeach, ttWhile, ttElse,
              ttElsif, ttUntil, ttFunction, ttDef, ttTrue, ttFalse, ttOn, ttOff, ttCase, ttSwitch, ttDefault,
              ttConstant, ttVar, ttEnum, ttClass, ttPrivate, ttThis, ttSuper, ttReturn, ttNot, ttIn, ttOperator, ttNil,
              ttBreak, ttNativeStd, ttExit, ttTry, ttCatch, ttContinue, ttStruct});
};

// A function-local static, built once on first use and then shared by NeedSpace and
// RebuildSpacing.
const TSpacingSets& Sets() {
  static const TSpacingSets sets;
  return sets;
}

// Node kinds of the depth pass.
bool IsNoLineMark(TNodeType kind) {
  // Nodes of these kinds leave their start line to other nodes in the depth map; their end line
  // counts only when the kind is end-aligned.
  return kind == ntBlock || kind == ntGroup || kind == ntCondition || kind == ntThen;
}
// Every child of these kinds is indented one level deeper than the container.
bool IsNestingContainer(TNodeType kind) {
  return kind == ntClass || kind == ntEnum || kind == ntSwitchStmt || kind == ntCaseExpr || kind == ntList ||
         kind == ntMap || kind == ntArray || kind == ntStruct;
}
// Only the ntBlock child goes one level deeper, so header parts such as a loop's condition stay at
// the owner's depth.
bool IsBodyOwner(TNodeType kind) {
  return kind == ntFunction || kind == ntMethod || kind == ntForStmt || kind == ntForeachStmt ||
         kind == ntWhileStmt || kind == ntUntilStmt;
}
// The end line of these kinds is overwritten with the opener's depth after the children are
// visited, so the closing line lines up with its opener.
bool IsEndAligned(TNodeType kind) {
  switch (kind) {
    case ntFunction: case ntClass: case ntMethod: case ntEnum: case ntIfStmt: case ntForStmt: case ntWhileStmt:
    case ntUntilStmt: case ntSwitchStmt: case ntList: case ntMap: case ntArray: case ntTryStmt: case ntStruct:
      return true;
    default:
      return false;
  }
}
// Declarations that stand as statements (a lambda is an expression).
bool IsDeclaration(const TSymbolNode& node) {
  switch (node.Kind) {
    // A lambda is an ntFunction carrying a ttLambda token; it is excluded so that an inline lambda
    // does not get blank lines around it.
    case ntFunction: return !(node.Token && node.Token->Kind == ttLambda);
    case ntClass: case ntMethod: case ntEnum: case ntStruct: return true;
    default: return false;
  }
}

// Any ntError node makes FormatText refuse the text, even when the error store reports no syntax
// error; once `found` is set it stays true.
bool HasErrorNode(TSymbolNode& root) {
  bool found = false;
  root.Walk([&](TSymbolNode* node) { found = found || node->Kind == ntError; });
  return found;
}

// The spacing rule table: whether a blank goes between two tokens of a line.
bool NeedSpace(TTokenType prev, TTokenType cur, bool prevUnary) {
  const TSpacingSets& s = Sets();
  if (prev == ttEOF) return false;
  if (s.noSpaceBefore[cur]) return false;
  if (prev == ttLeftParenthesis || prev == ttLeftBracket || prev == ttLeftCurlyBracket || prev == ttRange ||
      prev == ttDot)
    return false;
  if (cur == ttThen) return true;
  // Postfix increment and decrement stay on their operand: `i++`, `a[i]--`.
  if ((cur == ttInc || cur == ttDec) &&
      (prev == ttIdentifier || prev == ttRightParenthesis || prev == ttRightBracket))
    return false;
  // Operand after a unary operator: in `x = -y` the minus follows `=` (operandExpected), so it is
  // unary and `y` is glued to it.
  if (prevUnary && s.unary[prev]) return false;
  // A keyword's parenthesis gets a blank (`if (`); a call's does not (`f(`, `this(`).
  if (cur == ttLeftParenthesis) {
    if (s.spaceBeforeParenthesis[prev]) return true;
    if (prev == ttIdentifier || prev == ttThis || prev == ttSuper || prev == ttNativeStd) return false;
  }
  if (cur == ttLeftBracket && (prev == ttIdentifier || prev == ttString || prev == ttRightParenthesis ||
                               prev == ttRightBracket || prev == ttNativeStd))
    return false;
  // A binary operator after an operand is spaced (`a + b`); after an operandExpected token it is
  // unary, and this rule does not put a blank before it.
  if (s.binary[cur] && !s.operandExpected[prev]) return true;
  // After a semicolon as after a comma: the three clauses of a for header.
  if (prev == ttComma || prev == ttSemicolon) return true;
  // The blank after a binary operator; it is skipped for a unary one, whose operand rule 250
  // already glued.
  if (s.binary[prev] && !prevUnary) return true;
  if (s.spaceAfterKeyword[prev]) return true;
  // A block's opening brace and a trailing line comment are set off from the code before them.
  if (cur == ttLeftCurlyBracket || cur == ttCommentSingleLine) return true;
  if (s.wordEnd[prev] && s.wordStart[cur]) return true;
  return false;
}

// A token as the formatter writes it.
std::string TokenSource(const TToken& token) {
  // Token text comes without its delimiters; this puts back the quotes or the comment markers.
  switch (token.Kind) {
    case ttString: {
      // Double quotes unless the text holds one that no backslash escapes.
      char quote = '"';
      // A backslash skips the byte after it, so `a\"b` keeps double quotes, while an unescaped
      // `a"b` gets single quotes.
      for (size_t i = 0; i < token.Text.size(); ++i) {
        if (token.Text[i] == '\\') ++i;
        else if (token.Text[i] == '"') quote = '\'';
      }
      return quote + token.Text + quote;
    }
    case ttCommentSingleLine: {
      std::string text = "//" + token.Text;
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    }
    case ttCommentMultiLine: return "/*" + token.Text + "*/";
    default: return token.Text;
  }
}

// Whether two tokens written side by side would read as other tokens ("-" "-"
// as "--", "1" "." as "1.", "/" "//" as a comment ...).
bool WouldJoin(const TToken& left, const std::string& leftSource, const TToken& right,
               const std::string& rightSource) {
  // An empty side has nothing to merge with.
  if (leftSource.empty() || rightSource.empty()) return false;
  // Characters that never extend a token on that side.
  static constexpr std::string_view kSeparate = "()[]{},;?:~^&|\"'";
  // A separator character on either edge cannot extend a token, so the lexer run below is skipped.
  if (kSeparate.find(leftSource.back()) != std::string_view::npos ||
      kSeparate.find(rightSource.front()) != std::string_view::npos)
    return false;
  // Re-lexes the two texts written side by side. A join is reported when the first token differs
  // from `left`, the second differs from `right`, or tokens remain. Example: "-" and "-" lex as
  // one decrement, so the blank stays.
  TLexer lexer(nullptr, -1, kSideJobName, leftSource + rightSource, true);
  lexer.KeepComments = true;
  const TToken first = lexer.NextToken();
  if (first.Kind != left.Kind || first.Text != left.Text) return true;
  const TToken second = lexer.NextToken();
  if (second.Kind != right.Kind || second.Text != right.Text) return true;
  return lexer.NextToken().Kind != ttEOF;
}

// Lines holding a line break are split where the lexer would break them.
std::vector<std::string> LexerLines(const std::vector<std::string>& lines) {
  std::vector<std::string> result;
  result.reserve(lines.size());
  for (const std::string& line : lines)
    for (std::string_view piece : SourceLines(line)) result.emplace_back(piece);
  return result;
}

// Strips leading bytes below 33 (blanks, tabs, control bytes) and puts on the given prefix; a line
// holding only such bytes becomes empty, with no indent.
std::string IndentLine(std::string_view line, const std::string& prefix) {
  size_t start = 0;
  while (start < line.size() && static_cast<unsigned char>(line[start]) < 33) ++start;
  if (start == line.size()) return std::string();
  return prefix + std::string(line.substr(start));
}

bool IsCommentOrBlank(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  return trimmed.empty() || trimmed.starts_with("//") || trimmed.starts_with("/*") ||
         trimmed.find("*/") != std::string_view::npos || trimmed.starts_with("*");
}

}  // namespace

// The lines are lexed as one text so that tokens spanning lines are seen whole; each output vector
// has one entry per source line, and an empty source gives three empty vectors.
TSpacedLines RebuildSpacing(const std::vector<std::string>& source) {
  TSpacedLines out;
  out.Text.resize(source.size());
  out.Start.assign(source.size(), TSpacedLines::lsCode);
  out.CommentOpenLine.assign(source.size(), 0);
  if (source.empty()) return out;

  const std::string text = JoinTexts(source, "\n");
  TLexer lexer(nullptr, -1, kSideJobName, text, true);
  lexer.KeepComments = true;
  int line = 1;
  TTokenType prev = ttEOF;
  bool prevUnary = false;
  TToken prevToken;
  std::string prevSource;
  for (;;) {
    const TToken token = lexer.NextToken();
    if (token.Kind == ttEOF) {
      // An open comment takes the rest of the text; a closed one ends in "*/".
      out.UnterminatedComment =
          prevToken.Kind == ttCommentMultiLine && text.ends_with("/*" + prevToken.Text);
      break;
    }
    // A new line resets the spacing context, so the first token of each line gets no leading
    // blank.
    if (token.Line > line) {
      line = token.Line;
      prev = ttEOF;
      prevUnary = false;
    }
    if (line < 1 || line > static_cast<int>(source.size())) break;  // cannot happen: the lines are the text's
    const TSpacingSets& s = Sets();
    // The word form `not` is not treated as unary, so rule 250 does not glue its operand to it and
    // spaceAfterKeyword gives `not x`.
    const bool unary = s.unary[token.Kind] && s.operandExpected[prev] && !(token.Kind == ttNot && token.Text == "not");
    const std::string written = TokenSource(token);
    std::string& current = out.Text[static_cast<size_t>(line - 1)];
    // WouldJoin can force a blank that NeedSpace denies: in `x = - -b` the second minus follows a
    // unary one, so rule 250 says no blank, but "--" would lex as a decrement.
    if (!current.empty() && prev != ttEOF &&
        (NeedSpace(prev, token.Kind, prevUnary) || WouldJoin(prevToken, prevSource, token, written)))
      current += ' ';
    // A token that spans lines: the lines after its first begin inside it.
    const std::vector<std::string_view> pieces = SourceLines(written);
    // A multi-line token's first piece continues the current line; each later piece replaces the
    // next source line's entry, marked as starting inside a string or comment, and the pieces stop
    // at the last source line.
    current += pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) {
      ++line;
      if (line > static_cast<int>(source.size())) break;
      const size_t index = static_cast<size_t>(line - 1);
      out.Text[index] = std::string(pieces[i]);
      out.Start[index] = token.Kind == ttString ? TSpacedLines::lsInString : TSpacedLines::lsInComment;
      // Also set for string lines, but FormatText reads it only for lsInComment lines.
      out.CommentOpenLine[index] = token.Line;
    }
    prev = token.Kind;
    prevUnary = unary;
    prevToken = token;
    prevSource = written;
  }
  return out;
}

TZORVBeautifierAST::TZORVBeautifierAST() : indenter_(4, true) {}

// Example: depth 2 gives 8 spaces with IndentSize 4, or 2 tabs without spaces; depth 0 or less
// gives no indent.
std::string TZORVBeautifierAST::IndentString(int depth) const {
  if (depth <= 0) return std::string();
  if (!UseSpaces) return std::string(static_cast<size_t>(depth), '\t');
  return std::string(static_cast<size_t>(IndentSize) * static_cast<size_t>(depth), ' ');
}

// Nodes are visited parent first, then Left, Right and Children, and `emplace` keeps the first
// depth recorded for a line, so a line takes the depth of the outermost node that starts on it.
void TZORVBeautifierAST::ComputeLineDepths(const TSymbolNode& node, int depth) {
  if (node.Line() > 0 && !IsNoLineMark(node.Kind)) lineDepth_.emplace(node.Line(), depth);
  if (node.Left) ComputeLineDepths(*node.Left, depth);
  if (node.Right) ComputeLineDepths(*node.Right, depth);
  for (const TNodePtr& child : node.Children) {
    if (!child) continue;
    int childDepth = depth;
    const TNodeType kind = child->Kind;
    // Catch clauses stay at the try's depth; the try body goes one deeper.
    if (node.Kind == ntTryStmt) {
      childDepth = kind == ntCatch ? depth : depth + 1;
    } else if (node.Kind == ntCatch || IsNestingContainer(node.Kind)) {
      childDepth = depth + 1;
    } else if (IsBodyOwner(node.Kind) && kind == ntBlock) {
      childDepth = depth + 1;
    } else if (node.Kind == ntIfStmt) {
      // The condition, elsif and else parts line up with the `if`; only the then-part goes one
      // deeper.
      childDepth = (kind == ntCondition || kind == ntElsif || kind == ntElse) ? depth : depth + 1;
    } else if ((node.Kind == ntElfor || node.Kind == ntElsif || node.Kind == ntElse) && kind != ntCondition) {
      childDepth = depth + 1;
    }
    ComputeLineDepths(*child, childDepth);
  }
  // This runs after the children, so an end-aligned node overwrites any deeper depth a child left
  // on its closing line.
  if (node.EndLine > 0) {
    if (IsEndAligned(node.Kind)) {
      lineDepth_[node.EndLine] = depth;
    } else if (!IsNoLineMark(node.Kind)) {
      lineDepth_.emplace(node.EndLine, depth);
    }
  }
}

// Every declaration is set apart by blank lines, also from the line that opens
// or closes the block holding it (a class's first method and its end).
void TZORVBeautifierAST::CollectDeclarationLines(const TSymbolNode& node) {
  if (IsDeclaration(node)) {
    if (node.Line() > 1) declStartLines_.insert(node.Line());
    if (node.EndLine > 0) declEndLines_.insert(node.EndLine);
  }
  if (node.Left) CollectDeclarationLines(*node.Left);
  if (node.Right) CollectDeclarationLines(*node.Right);
  for (const TNodePtr& child : node.Children)
    if (child) CollectDeclarationLines(*child);
}

bool TZORVBeautifierAST::FormatText(const std::vector<std::string>& source, std::vector<std::string>& dest,
                                    int firstLine, int lastLine) {
  // An empty source succeeds with an empty `dest`.
  dest.clear();
  if (source.empty()) return true;
  // Lines are numbered as the lexer numbers them, so parser lines, spaced lines and depth keys all
  // index `lines`; the refusal paths return `source` itself.
  const std::vector<std::string> lines = LexerLines(source);
  const int lineCount = static_cast<int>(lines.size());
  // If the clamped range is empty, every line is copied unchanged.
  firstLine = std::max(firstLine, 1);
  lastLine = std::min(lastLine, lineCount);
  lineDepth_.clear();
  declStartLines_.clear();
  declEndLines_.clear();

  // A private store: the side job's own file id -1 would discard the reports
  // that decide whether the text may be formatted.
  TErrorManager errors;
  TParser parser(&errors, 0, JoinTexts(lines, "\n"), kSideJobName);
  TNodePtr tree = parser.ParseProgram();
  if (!tree || errors.HasSyntaxErrors(0) || HasErrorNode(*tree)) {
    dest = source;
    return false;
  }

  const TSpacedLines spaced = RebuildSpacing(lines);
  if (spaced.UnterminatedComment) {
    dest = source;
    return false;
  }
  // Both passes fill member state read by the loop below, and each runs only after a clean parse.
  ComputeLineDepths(*tree, 0);
  CollectDeclarationLines(*tree);

  int blankRun = 0;
  bool lastWasBlank = false;
  int lastDepth = 0;
  std::vector<std::string> indentOfLine(lines.size());
  // Lines of string content, which are never dropped as blank.
  std::vector<bool> keep;
  auto add = [&](std::string line, bool content) {
    dest.push_back(std::move(line));
    keep.push_back(content);
  };
  for (int n = 1; n <= lineCount; ++n) {
    const size_t index = static_cast<size_t>(n - 1);
    const std::string& text = spaced.Text[index];
    const TSpacedLines::TLineStart start = spaced.Start[index];
    // Only code lines count as blank; an empty line inside a string or comment is content.
    const bool blank = start == TSpacedLines::lsCode && Trim(text).empty();

    int depth = 0;
    // A marked line sets the depth and becomes lastDepth. An unmarked line takes the larger of the
    // next marked line's depth and lastDepth: with lastDepth 1, a next mark of 2 gives 2 and a
    // next mark of 0 gives 1; after the last mark, -1 yields lastDepth.
    if (auto found = lineDepth_.find(n); found != lineDepth_.end()) {
      depth = lastDepth = found->second;
    } else {
      auto next = lineDepth_.upper_bound(n);
      depth = std::max(next == lineDepth_.end() ? -1 : next->second, lastDepth);
    }
    // Stored even for lines outside the range, since a comment line in the range is indented by
    // the line where its comment opened, which may lie before firstLine.
    indentOfLine[index] = IndentString(depth);

    // Lines outside the range are copied unchanged but still count toward blank runs, so a run
    // crossing the range edge is cut correctly.
    if (n < firstLine || n > lastLine) {
      add(lines[index], start == TSpacedLines::lsInString);
      lastWasBlank = blank;
      blankRun = blank ? blankRun + 1 : 0;
      continue;
    }
    if (blank) {
      // With MaxBlankLines 1, the second and later blank lines of a run are dropped.
      if (++blankRun <= MaxBlankLines) {
        add(std::string(), false);
        lastWasBlank = true;
      }
      continue;
    }
    // A blank line goes only between lines of code: a line that starts inside
    // a string or comment would get it inside the string or comment.
    if (declStartLines_.count(n) && start == TSpacedLines::lsCode && !lastWasBlank && !dest.empty() &&
        !IsCommentOrBlank(dest.back()))
      add(std::string(), false);
    switch (start) {
      case TSpacedLines::lsInString:
        add(text, true);  // string content: byte for byte
        break;
      case TSpacedLines::lsInComment:
        // Continuation lines of a block comment take the indent of the line where the comment
        // opened.
        add(IndentLine(text, indentOfLine[static_cast<size_t>(spaced.CommentOpenLine[index] - 1)]), false);
        break;
      case TSpacedLines::lsCode:
        add(IndentLine(text, indentOfLine[index]), false);
        break;
    }
    blankRun = 0;
    lastWasBlank = false;
    // A blank line follows a declaration's end only before a non-blank code line, or at the text's
    // end, where the trim below removes it again; `n == lineCount` guards the `index + 1` reads.
    if (declEndLines_.count(n) &&
        (n == lineCount || (spaced.Start[index + 1] == TSpacedLines::lsCode && !Trim(lines[index + 1]).empty()))) {
      add(std::string(), false);
      lastWasBlank = true;
      blankRun = 1;
    }
  }
  // Trailing blank lines go, except lines that begin inside a string.
  while (!dest.empty() && !keep[dest.size() - 1] && Trim(dest.back()).empty()) {
    dest.pop_back();
    keep.pop_back();
  }
  return true;
}

TFormatEditorResult TZORVBeautifierAST::FormatEditor(const std::string& text, const TEditorSelection& selection,
                                                     int caretLine, int caretColumn, int topLine) {
  TFormatEditorResult result;
  // The lexer ends a text at a NUL byte: formatting would drop what follows.
  if (text.find('\0') != std::string::npos) return result;
  // The lines are joined with one kind of break: a text that mixes kinds
  // (a bare CR inside a string, say) would change, so it is left alone.
  bool crlf = false, cr = false, lf = false;
  // CR LF is consumed as one break, so a text that uses only CR LF counts as one kind.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        crlf = true;
        ++i;
      } else {
        cr = true;
      }
    } else if (text[i] == '\n') {
      lf = true;
    }
  }
  // Summing the bools counts the kinds seen; more than one kind leaves `result.Ok` false.
  if (crlf + cr + lf > 1) return result;
  // The editor's lines: a final line break ends the last line, it does not
  // start another.
  std::vector<std::string> lines;
  for (std::string_view line : SourceLines(text)) lines.emplace_back(line);
  // When the last piece is empty, the text ended in a line break; that piece is dropped here and
  // the break is added back after formatting.
  const bool finalBreak = lines.size() > 1 && lines.back().empty();
  if (finalBreak) lines.pop_back();
  const size_t breakAt = text.find_first_of("\r\n");
  std::string lineBreak = "\n";
  if (breakAt != std::string::npos)
    lineBreak = text.compare(breakAt, 2, "\r\n") == 0 ? "\r\n" : text.substr(breakAt, 1);

  int firstLine = 1;
  int lastLine = static_cast<int>(lines.size());
  if (!selection.Empty()) {
    int begin = selection.StartLine;
    int end = selection.EndLine;
    int endColumn = selection.EndColumn;
    // A backward selection swaps its lines, and the end column becomes the start's column.
    if (begin > end) {
      std::swap(begin, end);
      endColumn = selection.StartColumn;
    }
    firstLine = begin;
    lastLine = (endColumn == 1 && end > begin) ? end - 1 : end;
  }
  std::vector<std::string> dest;
  if (!FormatText(lines, dest, firstLine, lastLine)) return result;
  result.Ok = true;
  result.Text = JoinTexts(dest, lineBreak);
  if (finalBreak && !dest.empty()) result.Text += lineBreak;
  result.Changed = result.Text != text;
  const int lineCount = std::max(static_cast<int>(dest.size()), 1);
  result.CaretLine = std::clamp(caretLine, 1, lineCount);
  const int lineLength =
      dest.empty() ? 0 : static_cast<int>(dest[static_cast<size_t>(result.CaretLine - 1)].size());
  result.CaretColumn = std::clamp(caretColumn, 1, lineLength + 1);
  result.TopLine = std::clamp(topLine, 1, lineCount);
  return result;
}

std::optional<TLineEdit> TZORVBeautifierAST::AfterLineBreak(const std::vector<std::string>& lines, int caretLine,
                                                            const TFoldLevelOf& foldLevelOf) {
  // The current IndentSize and UseSpaces are copied into the indenter on each call, so changes
  // made after construction take effect; without the highlighter's fold levels,
  // HighlighterFoldLevels computes them from the lines.
  indenter_.IndentWidth = IndentSize;
  indenter_.UseSpaces = UseSpaces;
  return indenter_.Indent(lines, caretLine, foldLevelOf ? foldLevelOf : HighlighterFoldLevels(lines));
}

std::optional<TLineEdit> TZORVBeautifierAST::AfterCharTyped(const std::vector<std::string>& lines, int caretLine,
                                                            const TFoldLevelOf& foldLevelOf) {
  indenter_.IndentWidth = IndentSize;
  indenter_.UseSpaces = UseSpaces;
  return indenter_.Unindent(lines, caretLine, foldLevelOf ? foldLevelOf : HighlighterFoldLevels(lines));
}
