// The parser: operator precedence for expressions, recursive descent for statements and
// declarations. Errors go to the error list; a failing construct yields null and parsing goes on.
//
// Driving one file (the compile run does this):
//   Parser parser;
//   parser.setup(fileName);
//   parser.setSource(text);
//   parser.nextToken();
//   while (parser.currentKind() != tkEndOfText) {
//     if (ASTNode* statement = parser.parseStatement()) program->statements.push_back(statement);
//     parser.nextToken();
//   }
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/front/ast.h"
#include "compiler/front/scanner.h"

// Binding power of a token kind; 1 for every kind without an entry.
int32_t precedenceOf(int32_t kind);

// Deepest nesting of expressions and statements the parser accepts (a parse error beyond it).
constexpr int kMaxParseDepth = 1000;

class Parser : public PQScanner {
 public:
  using PrefixOperation = ASTNode* (Parser::*)();
  using InfixOperation = ASTNode* (Parser::*)(ASTNode*);

  Parser() = default;
  ~Parser() override = default;

  // Stores the file name (part of every message) and fills the operation tables.
  void setup(const std::string& fileName);
  void setSource(const std::string& text) {
    PQScanner::setSource(text);
    started_ = false;
  }
  // The tokens of a text as another scanner recorded them, in place of the text.
  void replay(TokenRecord tokens) {
    PQScanner::replay(std::move(tokens));
    started_ = false;
  }
  // Advances by one token: previous <- current, current <- next, next <- newly scanned.
  void nextToken();

  int32_t currentKind() const { return current_.kind; }
  const Token& currentToken() const { return current_; }
  const Token& previousToken() const { return previous_; }
  const Token& nextTokenAhead() const { return next_; }
  const std::string& sourceFile() const { return sourceFile_; }

  // Statements (the compile run calls parseStatement once per statement).
  ASTNode* parseStatement();
  ASTBlockStmt* parseBlock();

  // Expressions.
  ASTNode* parseExpression(int32_t bindingPower);
  std::vector<ASTNode*> parseExpressionList();
  int32_t curPrecedence() const;
  void peekError(int32_t expectedKind);
  // When the next token is `kind`, moves onto it and returns true; otherwise
  // reports the token found instead (peekError) and returns false, and the
  // caller frees what it built and gives up.
  bool expectPeek(int32_t kind);

  // Operator forms.
  ASTNode* parsePrefix();
  ASTNode* parseGrouped();
  ASTNode* parseInfix(ASTNode* left);
  ASTNode* parseAssign(ASTNode* left);
  ASTNode* parseTernary(ASTNode* left);
  ASTNode* parseCall(ASTNode* left);
  ASTNode* parseIndex(ASTNode* left);
  ASTNode* parseDot(ASTNode* left);
  ASTNode* parsePostfix();

  // Operands.
  ASTNode* parseIdentifier();
  ASTNode* parseNativeStd();
  ASTNode* parseBoolean();
  ASTNode* parseInteger();
  ASTNode* parseFloat();
  ASTNode* parseString();
  ASTNode* parseNil();
  ASTNode* parseThis();
  ASTNode* parseSuper();
  ASTNode* parseType();
  ASTNode* parseList();
  ASTNode* parseBrace();
  ASTNode* parseArrayLiteral(ASTNode* first);
  ASTNode* parseMapLiteral(ASTNode* firstKey);
  ASTNode* parseFnLiteral();
  // Entered on "("; returns the parameters (empty after an error).
  std::vector<ASTIdentifier*> parseParameters();

  // Declarations.
  ASTNode* parseVar();
  ASTNode* parseArrayDecl();
  ASTNode* parseIterator();
  ASTNode* parseConstant();
  ASTNode* parseRef();
  ASTNode* parseEnum();
  ASTNode* parseFunction();
  ASTNode* parseUse();
  bool markModuleUsed(const std::string& name);  // true when the name was used before
  ASTNode* parseImport();

  // Statements and control flow.
  ASTNode* parseIf();
  ASTNode* parseSwitch();
  ASTNode* parseFor();
  ASTNode* parseForeach();
  ASTNode* parseWhile();
  ASTNode* parseUntil();
  ASTNode* parseTry();
  ASTNode* parseBreak();
  ASTNode* parseContinue();
  ASTNode* cloneTarget(const ASTNode* node);

  // Classes and structures.
  ASTNode* parseClass();
  ASTNode* parseStruct();
  ASTNode* parseOperatorDecl();

 private:
  // "In file " + file name + text, kind "Parser", at the current token.
  void error(const std::string& text);
  // The same at another token, or with another prefix.
  void errorAt(const Token& token, const std::string& message);
  void errorLeadingBlank(const std::string& text);  // " In file " + file name + text
  template <typename Loop>
  ASTNode* parseConditionLoop(const std::string& missingEndText);
  bool enterNesting();  // false (after an error) when the nesting limit is reached
  void reportNestingLimit();

  Token previous_;
  Token current_;
  Token next_;
  bool started_ = false;  // current_ and next_ hold tokens of the text
  std::vector<std::string> usedModules_;
  // Operations by token kind; null for the kinds without one.
  template <typename Operation>
  using OperationTable = std::array<Operation, kTokenKindLimit>;
  template <typename Operation>
  static Operation operationFor(const OperationTable<Operation>& table, int32_t kind) {
    return kind >= 0 && kind < kTokenKindLimit ? table[(size_t)kind] : nullptr;
  }
  OperationTable<PrefixOperation> prefixOps_{};
  OperationTable<InfixOperation> infixOps_{};
  OperationTable<PrefixOperation> nextTokenOps_{};
  std::string sourceFile_;
  int depth_ = 0;
  bool nestingExceeded_ = false;
  friend class NestingGuard;
};

// Counts one level of nesting for as long as it lives.
class NestingGuard {
 public:
  explicit NestingGuard(Parser& parser) : parser_(parser), ok_(parser.enterNesting()) {}
  ~NestingGuard() { parser_.depth_--; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool ok() const { return ok_; }

 private:
  Parser& parser_;
  bool ok_;
};

// Whether a node is a plain access path (name, this, or members of those).
bool isSimpleTarget(const ASTNode* node);
