// Syntax tree classes. Every node owns the nodes it points to (raw pointers, freed by its
// destructor); the one allowed sharing is the target of a compound assignment (see ASTAssignExpr).
// A child that the grammar requires is null only in a tree whose parse reported errors (such a
// tree is never compiled); optional children are marked "may be null". Nodes are allocated
// from syntaxNodeArena() and their texts are shared TokenTexts, so that a large program's
// tree stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/compile_context.h"
#include "compiler/front/node_arena.h"
#include "compiler/front/token.h"

class PQSymbolNode;  // symbol tables: nodes point into them without owning anything

enum ASTNodeKind : int32_t {
  nInteger = 0,
  nFloat = 1,
  nBoolean = 2,
  nString = 3,
  nNil = 4,
  nStructDecl = 5,
  nFunctionLiteral = 6,
  nFunctionDecl = 7,
  nEnumStatement = 8,
  nClassDecl = 9,
  nVarStatement = 10,
  nTypeExpr = 11,
  nIdentifier = 12,
  nCallExpr = 13,
  nIndexExpr = 14,
  nPrefixExpr = 15,
  nPostfixExpr = 16,
  nInfixExpr = 17,
  nInfixDotExpr = 18,
  nTernaryExpression = 19,
  nAssignExpr = 20,
  nCaseExpr = 21,
  nSwitchExpr = 22,
  nExpStmt = 23,
  nIfThenStmt = 24,
  nForLoopStmt = 25,
  nForeachLoopStmt = 26,
  nUntilStmt = 27,
  nWhileStmt = 28,
  nBreakStmt = 29,
  nContinueStmt = 30,
  nProgram = 32,
  nImportStatement = 33,
  nUseStatement = 34,
  nIterator = 35,
  nRefStmt = 36,
  nReturnStmt = 37,
  nBlockStmt = 38,
  nConstant = 39,
  nArrayDecl = 40,
  nArray = 41,
  nList = 42,
  nMap = 43,
  nThis = 45,
  nSuper = 46,
  nNativeStd = 47,
  nExitStmt = 48,
  nTryCatchStmt = 49,
};

// Every node constructor takes compileContext.nextNodeId as its id and adds 1;
// it goes back to 0 only when a run's merged program is freed.
class ASTNode {
 public:
  ASTNode() : id(compileContext.nextNodeId++) {}
  virtual ~ASTNode() = default;
  ASTNode(const ASTNode&) = delete;
  ASTNode& operator=(const ASTNode&) = delete;
  ZORV_ALLOCATE_FROM(syntaxNodeArena())

  virtual std::string tokenText() const = 0;
  virtual std::string toSource() const = 0;
  virtual std::string toGraphviz() const = 0;
  virtual ASTNodeKind kind() const = 0;
  // The token the node was made from; none for the program node.
  virtual const Token* sourceToken() const { return nullptr; }
  // Where the node keeps the symbol-table entry made for it: statements, function
  // declarations and literals and array declarations have the place, other nodes none.
  virtual PQSymbolNode** symbolLinkPlace() { return nullptr; }

  uint32_t id;
};

// The symbol-table entry of a node (set by the symbol table builder; not owned), or null.
inline PQSymbolNode* symbolLinkOf(ASTNode* node) {
  PQSymbolNode** place = node->symbolLinkPlace();
  return place ? *place : nullptr;
}

class ASTExpression : public ASTNode {
 public:
  std::string tokenText() const override { return token.text; }
  const Token* sourceToken() const override { return &token; }
  Token token;
};

class ASTStatement : public ASTNode {
 public:
  std::string tokenText() const override { return token.text; }
  const Token* sourceToken() const override { return &token; }
  PQSymbolNode** symbolLinkPlace() override { return &symbolLink; }
  Token token;
  PQSymbolNode* symbolLink = nullptr;
};

// A table keyed by name (variables, enumeration members, class fields). Visited in insertion
// order. Owns its values.
class ASTNamedTable {
 public:
  struct Entry {
    TokenText name;
    ASTNode* value;
  };
  ASTNamedTable() = default;
  ~ASTNamedTable();
  ASTNamedTable(const ASTNamedTable&) = delete;
  ASTNamedTable& operator=(const ASTNamedTable&) = delete;

  // Adds the entry and takes the value. When the name is present already, nothing is stored,
  // false is returned and the caller keeps (and must free) the value.
  bool insert(TokenText name, ASTNode* value);
  ASTNode* find(TokenText name) const;  // null when absent
  bool contains(TokenText name) const { return position(name) != kAbsent; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const Entry& at(std::size_t i) const { return entries_[i]; }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  static constexpr std::size_t kAbsent = ~std::size_t(0);
  static constexpr std::size_t kIndexedFrom = 16;  // entries; smaller tables are searched in order
  std::size_t position(TokenText name) const;
  std::vector<Entry> entries_;
  std::unique_ptr<std::unordered_map<uint32_t, std::size_t>> index_;  // by text number, made once the table is large
};

// Frees every node of a sequence.
template <typename T>
void freeNodes(std::vector<T*>& nodes) {
  for (T* node : nodes) delete node;
  nodes.clear();
}

#define AST_NODE_OPERATIONS(KIND)                        \
  std::string toSource() const override;                 \
  std::string toGraphviz() const override;               \
  ASTNodeKind kind() const override { return KIND; }

class ASTBlockStmt;
class ASTIdentifier;
class ASTVarStatement;

class ASTInteger : public ASTExpression {
 public:
  ASTInteger() = default;
  ASTInteger(int32_t number, uint32_t line, uint32_t column);  // token {line, column, 4, decimal}
  explicit ASTInteger(int32_t number);                          // empty token
  AST_NODE_OPERATIONS(nInteger)
  int64_t value = 0;
};

class ASTFloat : public ASTExpression {
 public:
  AST_NODE_OPERATIONS(nFloat)
  double value = 0.0;
};

class ASTBoolean : public ASTExpression {
 public:
  AST_NODE_OPERATIONS(nBoolean)
  bool value = true;
};

class ASTString : public ASTExpression {
 public:
  AST_NODE_OPERATIONS(nString)
  TokenText value;
};

class ASTNil : public ASTExpression {
 public:
  ASTNil() { token.kind = tkNil; }
  AST_NODE_OPERATIONS(nNil)
  TokenText text;
};

struct ASTStructField {
  TokenText name;
  ASTNode* defaultValue = nullptr;  // owned
};

class ASTStructDecl : public ASTStatement {
 public:
  ~ASTStructDecl() override;
  AST_NODE_OPERATIONS(nStructDecl)
  TokenText name;
  std::vector<ASTStructField> fields;
};

class ASTFunctionLiteral : public ASTExpression {
 public:
  ~ASTFunctionLiteral() override;
  AST_NODE_OPERATIONS(nFunctionLiteral)
  PQSymbolNode** symbolLinkPlace() override { return &symbolLink; }
  PQSymbolNode* symbolLink = nullptr;
  std::vector<ASTIdentifier*> parameters;
  ASTBlockStmt* body = nullptr;
};

class ASTFunctionDecl : public ASTExpression {
 public:
  ~ASTFunctionDecl() override;
  AST_NODE_OPERATIONS(nFunctionDecl)
  PQSymbolNode** symbolLinkPlace() override { return &symbolLink; }
  PQSymbolNode* symbolLink = nullptr;
  TokenText name;
  std::vector<ASTIdentifier*> parameters;
  ASTBlockStmt* body = nullptr;
  bool isDef = false;
  bool isConstructor = false;
  int32_t isPrivate = 0;
};

class ASTEnumStatement : public ASTStatement {
 public:
  AST_NODE_OPERATIONS(nEnumStatement)
  TokenText name;
  ASTNamedTable members;
};

class ASTClassDecl : public ASTStatement {
 public:
  ~ASTClassDecl() override;
  AST_NODE_OPERATIONS(nClassDecl)
  TokenText name;
  ASTNamedTable fields;  // left empty by the parser
  std::vector<std::string> privateNames;
  std::vector<ASTFunctionDecl*> methods;
  ASTNode* superclass = nullptr;  // an ASTIdentifier, or an ASTNil without a superclass
};

class ASTVarStatement : public ASTStatement {
 public:
  AST_NODE_OPERATIONS(nVarStatement)
  ASTNamedTable variables;
};

class ASTTypeExpr : public ASTExpression {
 public:
  ~ASTTypeExpr() override;
  AST_NODE_OPERATIONS(nTypeExpr)
  ASTNode* operand = nullptr;
};

class ASTIdentifier : public ASTExpression {
 public:
  AST_NODE_OPERATIONS(nIdentifier)
  TokenText name;
};

class ASTCallExpr : public ASTExpression {
 public:
  ~ASTCallExpr() override;
  AST_NODE_OPERATIONS(nCallExpr)
  ASTNode* callee = nullptr;
  std::vector<ASTNode*> arguments;
};

class ASTIndexExpr : public ASTExpression {
 public:
  ~ASTIndexExpr() override;
  AST_NODE_OPERATIONS(nIndexExpr)
  ASTNode* target = nullptr;
  std::vector<ASTNode*> indices;  // a[i][j] is one node with two indices
};

class ASTPrefixExpr : public ASTExpression {
 public:
  ~ASTPrefixExpr() override;
  AST_NODE_OPERATIONS(nPrefixExpr)
  TokenText operatorText;
  ASTNode* operand = nullptr;
};

class ASTPostfixExpr : public ASTExpression {
 public:
  ~ASTPostfixExpr() override;
  AST_NODE_OPERATIONS(nPostfixExpr)
  TokenText operatorText;  // "++" or "--"
  bool isMember = false;   // the operand is a member access
  ASTNode* operand = nullptr;
};

class ASTInfixExpr : public ASTExpression {
 public:
  ~ASTInfixExpr() override;
  AST_NODE_OPERATIONS(nInfixExpr)
  TokenText operatorText;  // as scanned: "div", "and" stay words
  ASTNode* left = nullptr;
  ASTNode* right = nullptr;
};

class ASTInfixDotExpr : public ASTExpression {
 public:
  ~ASTInfixDotExpr() override;
  AST_NODE_OPERATIONS(nInfixDotExpr)
  ASTNode* left = nullptr;
  ASTNode* right = nullptr;
};

class ASTTernaryExpression : public ASTExpression {
 public:
  ~ASTTernaryExpression() override;
  AST_NODE_OPERATIONS(nTernaryExpression)
  ASTNode* condition = nullptr;
  ASTNode* thenValue = nullptr;
  ASTNode* elseValue = nullptr;
};

// x += e is built as target x, value Infix(x, "+", e) with the very same x node as the infix's
// left operand; the destructor then frees x once, through the infix node.
class ASTAssignExpr : public ASTExpression {
 public:
  ~ASTAssignExpr() override;
  AST_NODE_OPERATIONS(nAssignExpr)
  TokenText operatorText;  // always "=" once built
  ASTNode* target = nullptr;
  ASTNode* value = nullptr;
  bool sharesTarget() const;  // value is an infix node whose left is target
};

class ASTCaseExpr : public ASTExpression {
 public:
  ~ASTCaseExpr() override;
  AST_NODE_OPERATIONS(nCaseExpr)
  bool isDefault = false;
  std::vector<ASTNode*> values;
  ASTBlockStmt* body = nullptr;
};

class ASTSwitchExpr : public ASTStatement {
 public:
  ~ASTSwitchExpr() override;
  AST_NODE_OPERATIONS(nSwitchExpr)
  ASTNode* subject = nullptr;
  std::vector<ASTCaseExpr*> cases;
};

class ASTExpStmt : public ASTStatement {
 public:
  ~ASTExpStmt() override;
  AST_NODE_OPERATIONS(nExpStmt)
  ASTNode* expression = nullptr;  // null when the expression failed to parse
};

class ASTIfThenStmt : public ASTStatement {
 public:
  ~ASTIfThenStmt() override;
  AST_NODE_OPERATIONS(nIfThenStmt)
  std::vector<ASTNode*> conditions;
  std::vector<ASTBlockStmt*> blocks;  // one per condition
  ASTBlockStmt* elseBlock = nullptr;  // may be null
};

class ASTForLoopStmt : public ASTStatement {
 public:
  ~ASTForLoopStmt() override;
  AST_NODE_OPERATIONS(nForLoopStmt)
  ASTNode* initClause = nullptr;
  ASTNode* condition = nullptr;
  ASTNode* step = nullptr;
  ASTNode* extraClause = nullptr;  // may be null
  ASTBlockStmt* body = nullptr;
  ASTBlockStmt* elforBlock = nullptr;  // may be null
};

class ASTForeachLoopStmt : public ASTStatement {
 public:
  ~ASTForeachLoopStmt() override;
  AST_NODE_OPERATIONS(nForeachLoopStmt)
  ASTVarStatement* iteratorDeclaration = nullptr;  // its one entry's value is an ASTIterator
  TokenText indexName;                             // "@index_<id>"
  ASTBlockStmt* body = nullptr;
};

class ASTUntilStmt : public ASTStatement {
 public:
  ~ASTUntilStmt() override;
  AST_NODE_OPERATIONS(nUntilStmt)
  ASTNode* condition = nullptr;
  ASTBlockStmt* body = nullptr;
};

class ASTWhileStmt : public ASTStatement {
 public:
  ~ASTWhileStmt() override;
  AST_NODE_OPERATIONS(nWhileStmt)
  ASTNode* condition = nullptr;
  ASTBlockStmt* body = nullptr;
};

class ASTBreakStmt : public ASTStatement {
 public:
  AST_NODE_OPERATIONS(nBreakStmt)
};

class ASTContinueStmt : public ASTStatement {
 public:
  AST_NODE_OPERATIONS(nContinueStmt)
};

class ASTProgram : public ASTNode {
 public:
  ~ASTProgram() override;
  std::string tokenText() const override;  // of the first statement, or empty
  AST_NODE_OPERATIONS(nProgram)
  std::vector<ASTNode*> statements;
};

class ASTImportStatement : public ASTStatement {
 public:
  AST_NODE_OPERATIONS(nImportStatement)
  TokenText fileName;
};

class ASTUseStatement : public ASTStatement {
 public:
  AST_NODE_OPERATIONS(nUseStatement)
  std::vector<std::string> modules;
};

// The "var x in collection" declaration; element and indexDeclaration are added by foreach.
class ASTIterator : public ASTExpression {
 public:
  ~ASTIterator() override;
  AST_NODE_OPERATIONS(nIterator)
  TokenText name;                                  // the loop variable
  ASTNode* element = nullptr;                      // collection[@index_K], its own copy
  ASTNode* collection = nullptr;
  ASTVarStatement* indexDeclaration = nullptr;
};

class ASTRefStmt : public ASTStatement {
 public:
  ~ASTRefStmt() override;
  AST_NODE_OPERATIONS(nRefStmt)
  ASTIdentifier identifier;  // held by value: part of the node (it takes its own id)
  ASTNode* value = nullptr;
};

class ASTReturnStmt : public ASTStatement {
 public:
  ~ASTReturnStmt() override;
  AST_NODE_OPERATIONS(nReturnStmt)
  ASTNode* value = nullptr;  // null for a return without value
};

class ASTBlockStmt : public ASTStatement {
 public:
  ~ASTBlockStmt() override;
  AST_NODE_OPERATIONS(nBlockStmt)
  std::vector<ASTNode*> statements;
};

class ASTConstant : public ASTStatement {
 public:
  ~ASTConstant() override;
  AST_NODE_OPERATIONS(nConstant)
  TokenText name;
  ASTNode* value = nullptr;
};

class ASTArrayDecl : public ASTExpression {
 public:
  ~ASTArrayDecl() override;
  AST_NODE_OPERATIONS(nArrayDecl)
  PQSymbolNode** symbolLinkPlace() override { return &symbolLink; }
  PQSymbolNode* symbolLink = nullptr;
  TokenText name;
  std::vector<ASTNode*> dimensions;
};

class ASTArray : public ASTExpression {
 public:
  ~ASTArray() override;
  AST_NODE_OPERATIONS(nArray)
  std::vector<ASTNode*> elements;
};

class ASTList : public ASTExpression {
 public:
  ~ASTList() override;
  AST_NODE_OPERATIONS(nList)
  std::vector<ASTNode*> elements;
};

class ASTMap : public ASTExpression {
 public:
  ~ASTMap() override;
  AST_NODE_OPERATIONS(nMap)
  std::vector<ASTNode*> keys;
  std::vector<ASTNode*> values;  // parallel to keys
};

class ASTThis : public ASTExpression {
 public:
  ASTThis();                              // token kind 88, token text and text "this"
  ASTThis(uint32_t line, uint32_t column);  // the same, at that position
  AST_NODE_OPERATIONS(nThis)
  TokenText text;
};

class ASTSuper : public ASTExpression {
 public:
  ~ASTSuper() override;
  AST_NODE_OPERATIONS(nSuper)
  TokenText text;             // "super", set by its creator
  ASTNode* member = nullptr;  // what follows "super."
};

class ASTNativeStd : public ASTExpression {
 public:
  AST_NODE_OPERATIONS(nNativeStd)
  TokenText name;  // a built-in function name
};

class ASTExitStmt : public ASTStatement {
 public:
  ~ASTExitStmt() override;
  AST_NODE_OPERATIONS(nExitStmt)
  ASTNode* value = nullptr;
};

class ASTTryCatchStmt : public ASTStatement {
 public:
  ~ASTTryCatchStmt() override;
  AST_NODE_OPERATIONS(nTryCatchStmt)
  ASTBlockStmt* tryBlock = nullptr;
  ASTVarStatement* catchDeclaration = nullptr;  // may be null
  ASTBlockStmt* catchBlock = nullptr;
};

#undef AST_NODE_OPERATIONS
