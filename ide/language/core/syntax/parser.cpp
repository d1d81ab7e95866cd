// The parser's driver: tokens, reports, statement dispatch, blocks and error
// recovery. Statements are in parse_stmt.cpp, declarations in parse_decl.cpp,
// expressions in parse_expr.cpp.
#include "ide/language/core/syntax/parser.h"

#include "ide/language/core/analysis/error_manager.h"

namespace {

// True for the token kinds that open a statement; Synchronize stops on any of them in every mode,
// so recovery never skips past the start of the next statement.
bool IsStatementStart(TTokenType kind) {
  switch (kind) {
    case ttImport: case ttUse: case ttIf: case ttFor: case ttForeach: case ttWhile: case ttUntil:
    case ttFunction: case ttDef: case ttSwitch: case ttConstant: case ttVar: case ttEnum: case ttClass:
    case ttReturn: case ttBreak: case ttExit: case ttTry: case ttContinue: case ttStruct:
      return true;
    default:
      return false;
  }
}

// The stop set of each recovery mode: 0 ends at a semicolon or `end`, 1 at `end` or a function,
// class or struct keyword, 2 at any closing bracket or a semicolon; any other mode stops only at
// statement starts and the caller's extras.
bool StopsRecovery(int mode, TTokenType kind) {
  switch (mode) {
    case 0: return kind == ttSemicolon || kind == ttEnd;
    case 1: return kind == ttEnd || kind == ttFunction || kind == ttDef || kind == ttClass || kind == ttStruct;
    case 2:
      return kind == ttRightParenthesis || kind == ttRightBracket || kind == ttRightCurlyBracket ||
             kind == ttSemicolon;
    default: return false;
  }
}

}  // namespace


// The lexer is the first data member, so it exists before this body runs; NextToken then makes the
// first token current, so Cur() is valid on entry to ParseProgram, and consumed_ starts at 1.
TParser::TParser(TErrorManager* errors, int32_t fileId, std::string source, std::string fileName)
    : lexer_(errors, fileId, std::move(fileName), std::move(source), false) {
  NextToken();
  // The root's token is synthetic: line and column 0, ending at column 4, so the root covers no
  // source position of its own.
  TToken rootToken(ttIdentifier, "Root");
  rootToken.Line = rootToken.Col = rootToken.EndLine = 0;
  rootToken.EndCol = 4;
  root_ = MakeNode("Root", ntRoot, rootToken);
  currentScope_ = root_.get();
}

// Every advance goes through here, so consumed_ counts tokens made current; ParseProgram compares
// it before and after a statement to detect a pass that made no progress.
void TParser::NextToken() {
  lexer_.NextToken();
  ++consumed_;
}

// Advances only when the lookahead matches, so on false the current token is unchanged and the
// caller can report at it.
bool TParser::ExpectPeek(TTokenType kind) {
  if (Peek().Kind != kind) return false;
  NextToken();
  return true;
}

void TParser::SkipSemicolons() {
  while (Cur().Kind == ttSemicolon) NextToken();
}

void TParser::ReportRange(int32_t line, int32_t column, int32_t endLine, int32_t endColumn,
                          const std::string& message) {
  lexer_.Report(etSyntaxError, dsParser, line, column, endLine, endColumn, message);
}

// The range stays on the token's start line, from its column to its end column, even for a token
// whose EndLine is later.
void TParser::ReportError(TErrorType type, const TToken& token, const std::string& message) {
  lexer_.Report(type, dsParser, token.Line, token.Col, token.Line, token.EndCol, message);
}

void TParser::ReportError(const TToken& token, const std::string& message) {
  ReportError(etSyntaxError, token, message);
}

// The node constructor copies the token, so passing a local token, as the constructor does for the
// root, is fine.
TNodePtr TParser::MakeNode(std::string name, TNodeType kind, const TToken& token) {
  return std::make_unique<TSymbolNode>(std::move(name), kind, &token);
}

// A placeholder positioned at the current token for an expression that could not be parsed; it
// consumes nothing.
TNodePtr TParser::ErrorExpression() { return MakeNode("ErrorExpr", ntError, Cur()); }

// Null statements, such as a lone semicolon, are dropped; an ntGroup is spliced, its children
// moved into the scope in order and the group discarded; error nodes are kept only with
// keepErrors, which blocks pass and the top level does not.
void TParser::AddStatement(TSymbolNode* scope, TNodePtr statement, bool keepErrors) {
  if (!statement) return;
  if (statement->Kind == ntGroup) {
    for (TNodePtr& child : statement->Children) scope->AddChild(std::move(child));
    return;
  }
  if (statement->Kind == ntError && !keepErrors) return;
  scope->AddChild(std::move(statement));
}

// The root is moved out at the end, so a second call finds root_ null and returns null. Each pass
// parses one statement and then steps past its last token, since statement parsers stop on it.
TNodePtr TParser::ParseProgram() {
  if (!root_) return nullptr;  // parsed already
  while (Cur().Kind != ttEOF) {
    const uint64_t start = consumed_;
    try {
      AddStatement(currentScope_, ParseStatement(), false);
      if (Cur().Kind != ttEOF) NextToken();
    } catch (const NestingTooDeep&) {
      // The abandoned statement's scopes are gone, so the shadow index is cleared and scope,
      // class-member and dot-depth state return to top level; nesting_ needs no reset because each
      // NestingGuard destructor undid its levels while the exception unwound.
      shadowIndex_ = TScopeIndex();  // the blocks it knew are gone
      currentScope_ = root_.get();
      inClassMember_ = false;
      dotDepth_ = 0;
      // The message is reported only if the current token starts a statement or at least one token
      // is skipped; landing already on a semicolon or `end` reports nothing.
      Synchronize(0, {}, "Error de sintaxis irrecuperable: nesting too deep");
    }
    // Every statement consumes at least one token, even one abandoned at its
    // first token, so the loop always ends.
    if (consumed_ == start && Cur().Kind != ttEOF) NextToken();
  }
  return std::move(root_);
}

// Each statement holds one nesting level while it is parsed, so statements nested through blocks
// count toward kMaxNesting. A lone semicolon yields null without consuming; any token that starts
// no known statement is parsed as an expression at binding power 1, the lowest.
TNodePtr TParser::ParseStatement() {
  NestingGuard guard(*this);
  switch (Cur().Kind) {
    case ttImport: return ParseImport();
    case ttUse: return ParseUse();
    case ttIf: return ParseIf();
    case ttFor: return ParseFor();
    case ttForeach: return ParseForeach();
    case ttWhile: return ParseWhile();
    case ttUntil: return ParseUntil();
    case ttSwitch: return ParseSwitch();
    case ttReturn: return ParseExitLike("Return", ntReturn);
    case ttExit: return ParseExitLike("Exit", ntExit);
    case ttBreak: return ParseBreakLike("Break", ntBreak);
    case ttContinue: return ParseBreakLike("Continue", ntContinue);
    case ttTry: return ParseTry();
    case ttConstant: return ParseConst();
    case ttVar: return ParseVar();
    case ttEnum: return ParseEnum();
    case ttClass: return ParseClass();
    case ttStruct: return ParseStruct();
    case ttSemicolon: return nullptr;
    default: return ParseExpression(1);
  }
}

// Entered on the token that opens the block, where the block node is positioned; each pass
// advances first, so the first statement starts on the next token. It stops on `end`, `elfor`,
// `else`, `elsif`, `catch` or EOF without consuming it, leaving the caller on that terminator.
TNodePtr TParser::ParseBlock(TSymbolNode* scopeParent) {
  NestingGuard guard(*this);
  TNodePtr block = MakeNode("Block", ntBlock, Cur());
  // Parent is set before the block is attached anywhere, so lookups from statements inside can
  // climb out of the block while it is being parsed.
  block->Parent = scopeParent ? scopeParent : currentScope_;
  TSymbolNode* saved = currentScope_;
  currentScope_ = block.get();
  for (;;) {
    NextToken();
    const TTokenType kind = Cur().Kind;
    if (kind == ttEnd || kind == ttElfor || kind == ttElse || kind == ttElsif || kind == ttCatch || kind == ttEOF)
      break;
    AddStatement(block.get(), ParseStatement(), true);
  }
  block->EndLine = Cur().Line;
  block->EndCol = Cur().EndCol;
  // Only a warning, placed at the block's opening token; the empty block is still returned.
  if (block->Children.empty()) ReportError(etWarning, *block->Token, "Empty code block detected.");
  // The index entry is dropped before the block can be moved or freed, as TScopeIndex requires;
  // restoring the saved scope sends later declarations to the enclosing scope.
  shadowIndex_.Forget(block.get());
  currentScope_ = saved;
  return block;
}

// Same loop as ParseBlock, but ending at `case`, `default`, `end` or EOF so each switch arm gets
// its own block; its parent is always the current scope, an empty arm is not warned about, and
// EndCol is the terminator's start column.
TNodePtr TParser::ParseCaseBlock() {
  NestingGuard guard(*this);
  TNodePtr block = MakeNode("BlockCase", ntBlock, Cur());
  block->Parent = currentScope_;
  TSymbolNode* saved = currentScope_;
  currentScope_ = block.get();
  for (;;) {
    NextToken();
    const TTokenType kind = Cur().Kind;
    if (kind == ttEnd || kind == ttCase || kind == ttDefault || kind == ttEOF) break;
    AddStatement(block.get(), ParseStatement(), true);
  }
  block->EndLine = Cur().Line;
  block->EndCol = Cur().Col;
  shadowIndex_.Forget(block.get());
  currentScope_ = saved;
  return block;
}

// Returns false only on reaching EOF. Otherwise it skips to the first stop token and reports once
// at the first skipped token. Example: in mode 0 on `x ) y ;` it skips `x`, `)` and `y`, stops on
// `;` and reports at `x`.
bool TParser::Synchronize(int mode, std::initializer_list<TTokenType> extraStops, const std::string& message) {
  auto stops = [&](TTokenType kind) {
    if (IsStatementStart(kind) || StopsRecovery(mode, kind)) return true;
    for (TTokenType extra : extraStops)
      if (extra == kind) return true;
    return false;
  };
  if (IsStatementStart(Cur().Kind)) {
    if (!message.empty()) ReportError(Cur(), message);
    return true;
  }
  const TToken first = Cur();
  bool reported = false;
  while (Cur().Kind != ttEOF && !stops(Cur().Kind)) {
    if (!reported) {
      ReportError(first, message.empty() ? "Error de sintaxis encontrado, recuperando..." : message);
      reported = true;
    }
    NextToken();
  }
  return Cur().Kind != ttEOF;
}

// In effect it stops at any closing bracket, semicolon, comma, `end` or statement start, so
// parsing can resume at the next list element; the empty message selects the generic report text.
bool TParser::SynchronizeExpression() {
  return Synchronize(2,
                     {ttImport, ttRightParenthesis, ttRightBracket, ttSemicolon, ttComma, ttEnd, ttIf, ttFor,
                      ttWhile, ttFunction, ttDef, ttConstant, ttVar, ttClass, ttReturn, ttStruct},
                     std::string());
}
