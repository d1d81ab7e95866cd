// TParser: the IDE's parser of .zrv source. It reads tokens from its own lexer
// and builds a TSymbolNode tree under a root of kind ntRoot, reporting into the
// diagnostics store (stage dsParser) and carrying on past every error.
//
// The tree is built for analysis, not for code generation: the shapes (node
// kind, Name, token, children in order, Left/Right, Value) are the contract that
// type inference, the checker, completion, hints, go to definition and the
// formatter walk. Conventions every statement parser keeps: it is entered with
// the current token on the statement's first token and leaves it on the
// statement's last token (for block statements the closing `end`); the loop
// that called it advances.
//
// Robustness: every iteration of a statement loop consumes at least one token,
// and nesting (blocks, expressions, chains of operators) is capped, so the
// parser ends on any input and its trees are never deeper than a few hundred
// levels.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ide/language/core/syntax/lexer.h"
#include "ide/language/core/syntax/scope_index.h"
#include "ide/language/core/syntax/symbol_node.h"


class TParser {
 public:
  // `errors` may be null (reports dropped). The lexer keeps no number text.
  TParser(TErrorManager* errors, int32_t fileId, std::string source, std::string fileName);

  // Parses the whole text once and hands over the root.
  TNodePtr ParseProgram();

  // The file name of every `import`, in source order, with ".zrv" appended
  // when the name's extension (in lower case) is not ".zrv"; and a copy of the
  // string token of each.
  const std::vector<std::string>& Imports() const { return imports_; }
  const std::vector<TToken>& ImportTokens() const { return importTokens_; }

  // Levels of nesting (statements, blocks, expressions, operator chains)
  // beyond which a construct is refused.
  static constexpr int kMaxNesting = 400;

 private:
  struct NestingTooDeep {};
  // Counts one level of nesting for as long as it lives; past the cap the
  // statement being parsed is abandoned (caught by the program loop).
  class NestingGuard {
   public:
    explicit NestingGuard(TParser& parser) : parser_(parser) { Deepen(); }
    ~NestingGuard() { parser_.nesting_ -= levels_; }
    // One more level, held until the guard ends.
    void Deepen() {
      if (parser_.nesting_ >= kMaxNesting) throw NestingTooDeep();
      ++parser_.nesting_;
      ++levels_;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
  
   private:
    TParser& parser_;
    int levels_ = 0;
  };

  // Tokens.
  const TToken& Cur() const { return lexer_.CurrentToken(); }
  const TToken& Prev() const { return lexer_.PreviousToken(); }
  const TToken& Peek() { return lexer_.PeekToken(); }
  void NextToken();
  bool ExpectPeek(TTokenType kind);
  void SkipSemicolons();
  void ReportError(TErrorType type, const TToken& token, const std::string& message);
  void ReportError(const TToken& token, const std::string& message);
  void ReportRange(int32_t line, int32_t column, int32_t endLine, int32_t endColumn, const std::string& message);
  static TNodePtr MakeNode(std::string name, TNodeType kind, const TToken& token);

  // Driver and recovery.
  TNodePtr ParseStatement();
  TNodePtr ParseBlock(TSymbolNode* scopeParent = nullptr);
  TNodePtr ParseCaseBlock();
  void AddStatement(TSymbolNode* scope, TNodePtr statement, bool keepErrors);
  bool Synchronize(int mode, std::initializer_list<TTokenType> extraStops, const std::string& message);
  bool SynchronizeExpression();
  TNodePtr ErrorExpression();

  // Statements.
  TNodePtr ParseImport();
  TNodePtr ParseUse();
  TNodePtr ParseBreakLike(const char* name, TNodeType kind);
  TNodePtr ParseExitLike(const char* name, TNodeType kind);
  TNodePtr ParseCondition();
  TNodePtr ParseThen();
  TNodePtr ParseIf();
  TNodePtr ParseWhile();
  TNodePtr ParseUntil();
  TNodePtr ParseFor();
  TNodePtr ParseForeach();
  TNodePtr ParseSwitch();
  TNodePtr ParseTry();
  TNodePtr MakeNilPart();

  // Declarations.
  void TakeDeclaredName(TSymbolNode& node);
  TNodePtr ParseEnum();
  TNodePtr ParseClass();
  bool ParseClassBody(TSymbolNode* classNode);
  TNodePtr ParseOperatorMethod(TSymbolNode* classNode);
  TNodePtr ParseFunctionDeclaration(TSymbolNode* classNode);
  std::vector<TNodePtr> ParseParameterList();
  TNodePtr ParseStruct();
  TNodePtr ParseConst();
  TNodePtr ParseVar();
  void WarnIfShadowing(const TSymbolNode& declaration);

  // Expressions.
  TNodePtr ParseExpression(int power);
  TNodePtr ParsePrefix();
  TNodePtr ParseInfix(TNodePtr left);
  TNodePtr ParsePostfix();
  TNodePtr ParsePrefixOperator();
  TNodePtr ParseGrouping();
  TNodePtr ParseThis();
  TNodePtr ParseSuper();
  TNodePtr ParseLambda();
  TNodePtr ParseList();
  TNodePtr ParseTypeExpression();
  TNodePtr ParseMapOrArray();
  TNodePtr ParseMapValue();
  TNodePtr ParseBinary(TNodePtr left);
  TNodePtr ParseAssignment(TNodePtr left);
  TNodePtr ParseCall(TNodePtr left);
  TNodePtr ParseIndex(TNodePtr left);
  TNodePtr ParseTernary(TNodePtr left);
  TNodePtr ParseMemberAccess(TNodePtr left);
  // Arguments up to (not including) the closing token; counts a leading nil.
  int ParseArgumentList(std::vector<TNodePtr>& arguments);

  TLexer lexer_;
  TNodePtr root_;
  TSymbolNode* currentScope_ = nullptr;
  bool inClassMember_ = false;
  int dotDepth_ = 0;
  int nesting_ = 0;
  uint64_t consumed_ = 0;  // tokens made current so far: the measure of progress
  std::vector<std::string> imports_;
  std::vector<TToken> importTokens_;
  // The root's and the open blocks' shadowable declarations (a block is
  // forgotten when its parse ends).
  TScopeIndex shadowIndex_;
};

// The binding power of a token kind in expressions (1 for kinds without one).
int BindingPower(TTokenType kind);
