// What the generator needs of the syntax tree, the error list and the node
// file ranges, in one place.
#pragma once

#include <cstddef>
#include <string>

#include "compiler/front/ast.h"
#include "compiler/front/errors.h"

inline int nodeKindOf(const ASTNode* node) { return node ? (int)node->kind() : -1; }

// The token a node was made from, or none (the program node).
inline const Token* tokenOf(const ASTNode* node) { return node ? node->sourceToken() : nullptr; }
inline int32_t nodeLine(const ASTNode* node) {
  const Token* token = tokenOf(node);
  return token ? (int32_t)token->line : 0;
}
inline std::string tokenTextOf(const ASTNode* node) { return node ? node->tokenText() : std::string(); }

inline void addError(const std::string& kind, const std::string& message) { CompileErrorList::add(kind, message); }
inline void addErrorDetail(const std::string& kind, const std::string& message, const std::string& detail) {
  CompileErrorList::addDetail(kind, message, detail);
}
// At the position and token of the node.
void addErrorAtNode(const ASTNode* node, const std::string& kind, const std::string& message);

// The name a node loads or stores: a class or identifier its own name, a call
// its callee's, an assignment its target's, this "this", super "super"; else empty.
TokenText variableNameOf(const ASTNode* node);
// The declared name of a function, class, structure or enumeration.
std::string declaredNameOf(const ASTNode* node);

// Kinds compiled as expressions, and kinds that only reach the dispatch's error rows.
inline bool isExpressionKind(int kind) {
  switch (kind) {
    case nInteger: case nFloat: case nBoolean: case nString: case nNil: case nFunctionLiteral:
    case nTypeExpr: case nIdentifier: case nCallExpr: case nIndexExpr: case nPrefixExpr:
    case nPostfixExpr: case nInfixExpr: case nInfixDotExpr: case nTernaryExpression: case nAssignExpr:
    case nArrayDecl: case nArray: case nList: case nMap:
      return true;
    default:
      return false;
  }
}
inline bool isDispatchError(int kind) {
  switch (kind) {
    case nCaseExpr: case nProgram: case nRefStmt: case nNativeStd:
      return true;
    default:
      return kind < 0 || kind == 31 || kind == 44 || kind > nTryCatchStmt;
  }
}

// The iterator of a foreach loop variable statement (its first entry), or none.
ASTIterator* iteratorOf(const ASTVarStatement* statement);
// The name of a statement's first variable, or empty.
std::string firstVariableOf(const ASTVarStatement* statement);

// The source file of a node by its id; "unknown" when no range holds it.
std::string nodeSourceFile(const ASTNode* node);
// Index of a native module name (same length, same bytes), or -1.
int findNativeModule(const char* name, size_t length);
