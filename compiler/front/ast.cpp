/*
 * Defines the syntax tree's out-of-line parts: name-table lookup and insertion, two leaf
 * constructors that fill in their tokens, and the destructors that free each node's children.
 * Deleting a root frees its whole subtree recursively through these destructors and freeNodes,
 * which also empties each vector. ASTNamedTable keeps its entries in a vector and adds a hash
 * index keyed by the name's number once it holds kIndexedFrom entries, so small tables skip the
 * map and large ones avoid a linear scan.
 */
#include "compiler/front/ast.h"

// The values are owned here; the index map goes with its unique_ptr.
ASTNamedTable::~ASTNamedTable() {
  for (Entry& entry : entries_) delete entry.value;
}

// Below kIndexedFrom entries the vector is scanned by name equality; from then on only the index
// answers, by the name's number.
std::size_t ASTNamedTable::position(TokenText name) const {
  if (entries_.size() < kIndexedFrom) {
    for (std::size_t i = 0; i < entries_.size(); i++) {
      if (entries_[i].name == name) return i;
    }
    return kAbsent;
  }
  auto it = index_->find(name.number());
  return it == index_->end() ? kAbsent : it->second;
}

bool ASTNamedTable::insert(TokenText name, ASTNode* value) {
  // position runs before push_back, so a duplicate is refused and the caller still owns value.
  if (position(name) != kAbsent) return false;
  entries_.push_back(Entry{name, value});
  // With 15 entries a 16th insert builds the index from all 16 (positions 0 to 15); each later
  // insert adds only its own position, so the 17th maps to 16.
  if (entries_.size() == kIndexedFrom) {
    index_ = std::make_unique<std::unordered_map<uint32_t, std::size_t>>();
    for (std::size_t i = 0; i < entries_.size(); i++) index_->emplace(entries_[i].name.number(), i);
  } else if (entries_.size() > kIndexedFrom) {
    index_->emplace(name.number(), entries_.size() - 1);
  }
  return true;
}

ASTNode* ASTNamedTable::find(TokenText name) const {
  std::size_t at = position(name);
  return at == kAbsent ? nullptr : entries_[at].value;
}

// The token text is the decimal form of number, so -5 gives "-5".
ASTInteger::ASTInteger(int32_t number, uint32_t line, uint32_t column) : value(number) {
  token.line = line;
  token.column = column;
  token.kind = tkInteger;
  token.text = std::to_string(number);
}

ASTInteger::ASTInteger(int32_t number) : value(number) {}

ASTThis::ASTThis() : text("this") {
  token.kind = tkThis;
  token.text = "this";
}

// Delegating means the base constructor runs once, so the node takes one id, and kind and text are
// set in one place.
ASTThis::ASTThis(uint32_t line, uint32_t column) : ASTThis() {
  token.line = line;
  token.column = column;
}

// fields holds plain structs, so only each owned defaultValue needs deleting.
ASTStructDecl::~ASTStructDecl() {
  for (ASTStructField& field : fields) delete field.defaultValue;
}

ASTFunctionLiteral::~ASTFunctionLiteral() {
  freeNodes(parameters);
  delete body;
}

ASTFunctionDecl::~ASTFunctionDecl() {
  freeNodes(parameters);
  delete body;
}

ASTClassDecl::~ASTClassDecl() {
  freeNodes(methods);
  delete superclass;
}

ASTTypeExpr::~ASTTypeExpr() { delete operand; }

ASTCallExpr::~ASTCallExpr() {
  delete callee;
  freeNodes(arguments);
}

ASTIndexExpr::~ASTIndexExpr() {
  delete target;
  freeNodes(indices);
}

ASTPrefixExpr::~ASTPrefixExpr() { delete operand; }

ASTPostfixExpr::~ASTPostfixExpr() { delete operand; }

ASTInfixExpr::~ASTInfixExpr() {
  delete left;
  delete right;
}

ASTInfixDotExpr::~ASTInfixDotExpr() {
  delete left;
  delete right;
}

ASTTernaryExpression::~ASTTernaryExpression() {
  delete condition;
  delete thenValue;
  delete elseValue;
}

// Compares pointers, not texts: only the very same node counts as shared.
bool ASTAssignExpr::sharesTarget() const {
  const auto* infix = dynamic_cast<const ASTInfixExpr*>(value);
  return infix != nullptr && target != nullptr && infix->left == target;
}

ASTAssignExpr::~ASTAssignExpr() {
  // sharesTarget reads value, so it must run before value is deleted; when it holds, target is
  // freed through the infix's left, and deleting it here too would free it twice.
  if (!sharesTarget()) delete target;
  delete value;
}

ASTCaseExpr::~ASTCaseExpr() {
  freeNodes(values);
  delete body;
}

ASTSwitchExpr::~ASTSwitchExpr() {
  delete subject;
  freeNodes(cases);
}

ASTExpStmt::~ASTExpStmt() { delete expression; }

ASTIfThenStmt::~ASTIfThenStmt() {
  freeNodes(conditions);
  freeNodes(blocks);
  delete elseBlock;
}

ASTForLoopStmt::~ASTForLoopStmt() {
  delete initClause;
  delete condition;
  delete step;
  delete extraClause;
  delete body;
  delete elforBlock;
}

ASTForeachLoopStmt::~ASTForeachLoopStmt() {
  delete iteratorDeclaration;
  delete body;
}

ASTUntilStmt::~ASTUntilStmt() {
  delete condition;
  delete body;
}

ASTWhileStmt::~ASTWhileStmt() {
  delete condition;
  delete body;
}

ASTProgram::~ASTProgram() { freeNodes(statements); }

ASTIterator::~ASTIterator() {
  delete collection;
  delete element;
  delete indexDeclaration;
}

// identifier is held by value and dies with this node; only value is deleted.
ASTRefStmt::~ASTRefStmt() { delete value; }

ASTReturnStmt::~ASTReturnStmt() { delete value; }

ASTBlockStmt::~ASTBlockStmt() { freeNodes(statements); }

ASTConstant::~ASTConstant() { delete value; }

ASTArrayDecl::~ASTArrayDecl() { freeNodes(dimensions); }

ASTArray::~ASTArray() { freeNodes(elements); }

ASTList::~ASTList() { freeNodes(elements); }

ASTMap::~ASTMap() {
  freeNodes(keys);
  freeNodes(values);
}

ASTSuper::~ASTSuper() { delete member; }

ASTExitStmt::~ASTExitStmt() { delete value; }

ASTTryCatchStmt::~ASTTryCatchStmt() {
  delete tryBlock;
  delete catchDeclaration;
  delete catchBlock;
}
