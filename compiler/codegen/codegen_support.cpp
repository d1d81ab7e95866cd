/*
 * Helpers the code generator uses to read the syntax tree: reporting an error at a node's token,
 * finding the name a node loads, stores or declares, unpacking the first entry of a variable
 * statement, finding a node's source file through its id, and looking up a native module index by
 * exact name. The node-taking helpers accept null and fall back to an error without a position,
 * empty text, nullptr or "unknown".
 */
#include "compiler/codegen/codegen_support.h"

#include <cstring>

#include "compiler/driver/node_file_ranges.h"
#include "vm/native_modules.h"

void addErrorAtNode(const ASTNode* node, const std::string& kind, const std::string& message) {
  const Token* token = tokenOf(node);
  if (!token) {
    CompileErrorList::add(kind, message);
    return;
  }
  CompileErrorList::addAt((int32_t)token->line, (int32_t)token->column, token->kind, token->text, kind, message);
}

TokenText variableNameOf(const ASTNode* node) {
  static const TokenText kThis("this");
  static const TokenText kSuper("super");
  switch (nodeKindOf(node)) {
    case nClassDecl: return static_cast<const ASTClassDecl*>(node)->name;
    case nIdentifier: return static_cast<const ASTIdentifier*>(node)->name;
    case nNativeStd: return static_cast<const ASTNativeStd*>(node)->name;
    // Calls and assignments recurse into their callee or target, so f()() resolves to f; a callee
    // of any other kind, such as an index expression, gives empty text.
    case nCallExpr: return variableNameOf(static_cast<const ASTCallExpr*>(node)->callee);
    case nAssignExpr: return variableNameOf(static_cast<const ASTAssignExpr*>(node)->target);
    case nThis: return kThis;
    case nSuper: return kSuper;
    default: return TokenText();
  }
}

std::string declaredNameOf(const ASTNode* node) {
  switch (nodeKindOf(node)) {
    case nFunctionDecl: return static_cast<const ASTFunctionDecl*>(node)->name;
    case nClassDecl: return static_cast<const ASTClassDecl*>(node)->name;
    case nStructDecl: return static_cast<const ASTStructDecl*>(node)->name;
    case nEnumStatement: return static_cast<const ASTEnumStatement*>(node)->name;
    default: return variableNameOf(node);
  }
}

ASTIterator* iteratorOf(const ASTVarStatement* statement) {
  if (!statement || statement->variables.empty()) return nullptr;
  ASTNode* value = statement->variables.at(0).value;
  return nodeKindOf(value) == nIterator ? static_cast<ASTIterator*>(value) : nullptr;
}

std::string firstVariableOf(const ASTVarStatement* statement) {
  if (!statement || statement->variables.empty()) return "";
  return statement->variables.at(0).name;
}

std::string nodeSourceFile(const ASTNode* node) {
  if (!node) return "unknown";
  const NodeFileRange* range = findNodeFileRange(node->id);
  return range ? range->fileName : "unknown";
}

int findNativeModule(const char* name, size_t length) {
  for (int i = 0; i < kNativeModuleCount; i++) {
    const char* candidate = kNativeModuleNames[i];
    // Lengths are compared first, so a name that is only a prefix of a module name does not match;
    // the scan returns the first matching index.
    if (strlen(candidate) == length && memcmp(candidate, name, length) == 0) return i;
  }
  return -1;
}
