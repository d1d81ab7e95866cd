// Statements and control flow: the dispatcher, blocks, if, switch, for, foreach, while, until,
// try, return, exit, break, continue and expression statements.
#include "compiler/front/errors.h"
#include "compiler/front/parser.h"

namespace {

// The kinds that close a block: end, else, elsif, elfor, catch, or the end of the text. parseBlock
// stops on any of them and leaves it as current_, so the caller can check which one closed the
// block.
bool endsBlock(int32_t kind) {
  return kind == tkEnd || kind == tkElse || kind == tkElsif || kind == tkElfor || kind == tkCatch ||
         kind == tkEndOfText;
}

// Allocates with new and stamps the node with a copy of the token. The caller owns the node, which
// is why every failure path below deletes what it has built.
template <typename Node>
Node* fromToken(const Token& token) {
  auto* node = new Node();
  node->token = token;
  return node;
}

}  // namespace

// The guard counts one nesting level for this call, including every nested parse it makes, and the
// parse gives up with null once the limit is hit. A lone ";" also yields null, so the caller skips
// it. Each branch returns with current_ on the statement's last token, and the caller then
// advances past it.
ASTNode* Parser::parseStatement() {
  NestingGuard guard(*this);
  if (!guard.ok()) return nullptr;
  switch (current_.kind) {
    case tkSemicolon: return nullptr;
    case tkImport: return parseImport();
    case tkUse: return parseUse();
    case tkIf: return parseIf();
    case tkSwitch: return parseSwitch();
    case tkFor: return parseFor();
    case tkForeach: return parseForeach();
    case tkWhile: return parseWhile();
    case tkUntil: return parseUntil();
    case tkBreak: return parseBreak();
    case tkContinue: return parseContinue();
    case tkRef: return parseRef();
    case tkVar: return parseVar();
    case tkEnum: return parseEnum();
    case tkConst: return parseConstant();
    case tkTry: return parseTry();
    case tkClass: return parseClass();
    case tkStruct: return parseStruct();
    case tkReturn: {
      auto* node = fromToken<ASTReturnStmt>(current_);
      // "return" followed by end or ";" carries no value, and current_ stays on the return
      // keyword. Otherwise the parser steps onto the first token of the value.
      if (next_.kind == tkEnd || next_.kind == tkSemicolon) return node;
      nextToken();
      node->value = parseExpression(1);
      return node;
    }
    case tkExit: {
      // Unlike return, exit always parses a value expression.
      auto* node = fromToken<ASTExitStmt>(current_);
      nextToken();
      node->value = parseExpression(1);
      return node;
    }
    default: {
      auto* node = fromToken<ASTExpStmt>(current_);
      // A trailing ";" is taken as current_, so the caller's following nextToken moves past it
      // rather than onto it.
      node->expression = parseExpression(1);
      if (next_.kind == tkSemicolon) nextToken();
      return node;
    }
  }
}

// Entered on the token that opens the block (then, else, ")" or similar), which is skipped. Each
// statement leaves current_ on its last token, hence the nextToken after it. The loop ends on the
// closing token, which is not consumed, and an empty block simply has no statements.
ASTBlockStmt* Parser::parseBlock() {
  auto* block = fromToken<ASTBlockStmt>(current_);
  nextToken();
  while (!endsBlock(current_.kind)) {
    if (ASTNode* statement = parseStatement()) block->statements.push_back(statement);
    nextToken();
  }
  return block;
}

// Each pass of the loop parses one "(condition) then block" clause. The first clause must come
// from if and every later one from elsif, which `expected` enforces. The loop returns only when a
// clause's block stops on end.
ASTNode* Parser::parseIf() {
  auto* node = fromToken<ASTIfThenStmt>(current_);
  auto fail = [&](int32_t expectedKind) -> ASTNode* {
    peekError(expectedKind);
    delete node;
    return nullptr;
  };
  int32_t expected = tkIf;
  for (;;) {
    switch (current_.kind) {
      case tkEnd: return node;
      case tkIf:
      case tkElsif:
        if (current_.kind != expected) {
          error(", se esperaba 'elsif', no ");
          delete node;
          return nullptr;
        }
        // The first nextToken moves onto "(" and the second onto the first token of the condition.
        if (next_.kind != tkLeftParen) return fail(tkLeftParen);
        nextToken();
        nextToken();
        node->conditions.push_back(parseExpression(1));
        // The condition leaves current_ on its last token, so ")" and then "then" must follow in
        // turn. parseBlock is entered on the "then".
        if (next_.kind != tkRightParen) return fail(tkRightParen);
        nextToken();
        if (next_.kind != tkThen) return fail(tkThen);
        nextToken();
        node->blocks.push_back(parseBlock());
        while (current_.kind == tkSemicolon) nextToken();
        expected = tkElsif;
        break;
      case tkElse:
        // parseBlock is entered on the else keyword. Only end may close an else block; elsif,
        // elfor, catch or the end of the text after it is an error.
        node->elseBlock = parseBlock();
        while (current_.kind == tkSemicolon) nextToken();
        if (current_.kind == tkEnd) return node;
        error(", falta END al final del ELSE");
        delete node;
        return nullptr;
      default:
        // Reached when a clause's block stopped on elfor, catch or the end of the text.
        error(", falta END al final de THEN");
        delete node;
        return nullptr;
    }
  }
}

ASTNode* Parser::parseSwitch() {
  auto* node = fromToken<ASTSwitchExpr>(current_);
  auto fail = [&](ASTNode* partial) -> ASTNode* {
    delete partial;
    delete node;
    return nullptr;
  };
  if (!expectPeek(tkLeftParen)) return fail(nullptr);
  // current_ is on "(" here, and after the grouped expression it should be on the matching ")".
  node->subject = parseExpression(1);  // the grouping operation reads the parentheses
  if (current_.kind != tkRightParen) {
    error(", se esperaba ')' en la condicion del Switch");
    return fail(nullptr);
  }
  // Moves onto the first case or default keyword.
  nextToken();
  while (current_.kind != tkEnd) {
    if (current_.kind == tkEndOfText) {
      error(", sentencia 'switch' sin \"end\"");
      return fail(nullptr);
    }
    auto* caseNode = fromToken<ASTCaseExpr>(current_);
    // A case parses comma-separated values, and values that fail to parse are dropped. A default
    // has no values.
    caseNode->isDefault = current_.kind == tkDefault;
    if (current_.kind == tkCase) {
      nextToken();
      if (ASTNode* value = parseExpression(1)) caseNode->values.push_back(value);
      while (next_.kind == tkComma) {
        // Steps onto the comma and then onto the first token of the next value.
        nextToken();
        nextToken();
        if (ASTNode* value = parseExpression(1)) caseNode->values.push_back(value);
      }
    } else if (current_.kind != tkDefault) {
      error(", se esperaba case|default, no ");
      // The case node is not yet in node->cases, so it is deleted separately.
      return fail(caseNode);
    }
    if (!expectPeek(tkColon)) return fail(caseNode);
    // The body block carries the ":" token. Its loop advances first, then stops on case, default,
    // end or end of text, leaving that token for the outer loop. An end of text is then reported
    // by the check at the top.
    caseNode->body = fromToken<ASTBlockStmt>(current_);
    for (;;) {
      nextToken();
      const int32_t kind = current_.kind;
      if (kind == tkCase || kind == tkDefault || kind == tkEnd || kind == tkEndOfText) break;
      if (ASTNode* statement = parseStatement()) caseNode->body->statements.push_back(statement);
    }
    node->cases.push_back(caseNode);
  }
  int defaults = 0;
  // Defaults are counted only after all cases are parsed. For example, two default clauses give 2,
  // and the whole switch is discarded.
  for (const ASTCaseExpr* caseNode : node->cases) defaults += caseNode->isDefault ? 1 : 0;
  if (defaults > 1) {
    error(", una sentencia 'select' solo puede tener una opcion por defecto");
    return fail(nullptr);
  }
  return node;
}

// Parses "for (init; condition; step [; extra]) body [elfor block] end". Every clause is optional
// and is filled with a nil node, or an always-true test, when empty.
ASTNode* Parser::parseFor() {
  auto* node = fromToken<ASTForLoopStmt>(current_);
  auto fail = [&](const char* text) -> ASTNode* {
    if (text) error(text);
    delete node;
    return nullptr;
  };
  if (!expectPeek(tkLeftParen)) return fail(nullptr);
  // Moves onto the first token of the init clause, or onto ";" when it is empty.
  nextToken();
  if (current_.kind == tkVar) {
    node->initClause = parseVar();  // consumes the ";" after the declarations
  } else if (current_.kind == tkSemicolon) {
    // Empty init: the nil node leaves current_ on the ";".
    node->initClause = parseNil();
  } else {
    node->initClause = parseExpression(1);
    // An expression ends on its last token, so this steps onto the ";" that must follow.
    nextToken();
  }
  if (current_.kind != tkSemicolon) return fail(", se esperaba ';' despues de la expresion de la variable");
  nextToken();
  // Empty condition, as in "for (;;)". Both operands are default-built boolean nodes given the
  // current line.
  if (current_.kind == tkSemicolon) {
    // An empty condition is always true.
    auto* always = new ASTInfixExpr();
    always->operatorText = "==";
    always->token.kind = tkEqual;
    always->token.line = current_.line;
    auto* left = new ASTBoolean();
    left->token.line = current_.line;
    auto* right = new ASTBoolean();
    right->token.line = current_.line;
    always->left = left;
    always->right = right;
    node->condition = always;
  } else {
    node->condition = parseExpression(1);
    // expectPeek moves onto the ";" after the condition, and the nextToken below moves past it.
    if (!expectPeek(tkSemicolon)) return fail(nullptr);
  }
  nextToken();
  if (current_.kind == tkRightParen || current_.kind == tkSemicolon) {
    // Empty step: current_ is already on ")" or on the ";" that introduces the extra clause.
    node->step = parseNil();
  } else {
    node->step = parseExpression(1);
    if (next_.kind != tkSemicolon && next_.kind != tkRightParen) return fail(", se esperaba ';' o ')' no :");
    nextToken();
  }
  // A ";" after the step may introduce an extra clause. "for (;;;)" leaves extraClause null.
  if (current_.kind == tkSemicolon) {
    nextToken();
    if (current_.kind != tkRightParen) {
      node->extraClause = parseExpression(1);
      if (next_.kind != tkRightParen) return fail(", se esperaba ')' en la definicion del 'for' no :");
      nextToken();
    }
  } else if (current_.kind != tkRightParen) {
    return fail(", se esperaba ')' en la definicion del 'for' no :");
  }
  // The body is entered on ")". When it stops on elfor, a second block is parsed from there, and
  // that block must stop on end.
  node->body = parseBlock();
  if (current_.kind == tkElfor) node->elforBlock = parseBlock();
  if (current_.kind != tkEnd) return fail(", se esperaba 'end' al final del 'for' no :");
  return node;
}

template <typename Loop>
ASTNode* Parser::parseConditionLoop(const std::string& missingEndText) {
  auto* node = fromToken<Loop>(current_);
  if (!expectPeek(tkLeftParen)) {
    delete node;
    return nullptr;
  }
  nextToken();
  node->condition = parseExpression(1);
  if (!expectPeek(tkRightParen)) {
    delete node;
    return nullptr;
  }
  node->body = parseBlock();
  if (current_.kind != tkEnd) {
    error(missingEndText);
    delete node;
    return nullptr;
  }
  return node;
}

ASTNode* Parser::parseWhile() { return parseConditionLoop<ASTWhileStmt>(", falta END al final del WHILE"); }

ASTNode* Parser::parseUntil() { return parseConditionLoop<ASTUntilStmt>(", falta END al final del 'until' "); }

// Parses "try block catch (var name) block end". The try block is entered on the try keyword and
// must stop on catch.
ASTNode* Parser::parseTry() {
  auto* node = fromToken<ASTTryCatchStmt>(current_);
  auto fail = [&](const char* text) -> ASTNode* {
    if (text) error(text);
    delete node;
    return nullptr;
  };
  node->tryBlock = parseBlock();
  if (current_.kind != tkCatch) return fail(", se esperaba 'catch' despues del bloque try");
  if (!expectPeek(tkLeftParen)) return fail(nullptr);
  if (!expectPeek(tkVar)) return fail(", se esperaba 'var' para declarar la variable de excepcion en 'catch'");
  // Entered with current_ on var. The declaration must be followed by ")", and the catch block is
  // entered on that ")".
  node->catchDeclaration = static_cast<ASTVarStatement*>(parseVar());
  if (node->catchDeclaration == nullptr) return fail(nullptr);
  if (!expectPeek(tkRightParen)) return fail(", se esperaba ')' para cerrar la declaracion de 'catch'");
  node->catchBlock = parseBlock();
  if (current_.kind != tkEnd) return fail(", se esperaba 'end' para finalizar el bloque try-catch");
  return node;
}

// Just the keyword, with no label or value; current_ stays on it for the caller to pass.
ASTNode* Parser::parseBreak() { return fromToken<ASTBreakStmt>(current_); }

ASTNode* Parser::parseContinue() { return fromToken<ASTContinueStmt>(current_); }

// True only for a name, this, or dot chains built wholly from those. For example, a.b.c is true,
// while a[0], f() and a null node are false. These are exactly the kinds cloneTarget can copy.
bool isSimpleTarget(const ASTNode* node) {
  if (node == nullptr) return false;
  switch (node->kind()) {
    case nIdentifier:
    case nThis: return true;
    case nInfixDotExpr: {
      const auto* dot = static_cast<const ASTInfixDotExpr*>(node);
      return isSimpleTarget(dot->left) && isSimpleTarget(dot->right);
    }
    default: return false;
  }
}

// Deep-copies a simple access path so the generated element expression owns separate nodes from
// the collection. An identifier copy keeps only the name, a this copy takes the current token, and
// any other kind yields null.
ASTNode* Parser::cloneTarget(const ASTNode* node) {
  if (node == nullptr) return nullptr;
  switch (node->kind()) {
    case nIdentifier: {
      auto* copy = new ASTIdentifier();
      copy->name = static_cast<const ASTIdentifier*>(node)->name;
      return copy;
    }
    case nThis: return fromToken<ASTThis>(current_);
    case nInfixDotExpr: {
      const auto* dot = static_cast<const ASTInfixDotExpr*>(node);
      auto* copy = new ASTInfixDotExpr();
      copy->left = cloneTarget(dot->left);
      copy->right = cloneTarget(dot->right);
      return copy;
    }
    default: return nullptr;
  }
}

// foreach (var x in collection) body end: the iterator gets a hidden index variable and the
// element expression collection[@index_K]; a collection that is not a plain access path is
// first stored in a hidden variable declared just before the loop.
ASTNode* Parser::parseForeach() {
  auto* node = fromToken<ASTForeachLoopStmt>(current_);
  ASTVarStatement* hiddenTarget = nullptr;
  // The hidden declaration is not yet attached to any tree, so fail has to free it too.
  auto fail = [&](const char* text) -> ASTNode* {
    if (text) error(text);
    delete hiddenTarget;
    delete node;
    return nullptr;
  };
  if (!expectPeek(tkLeftParen)) return fail(nullptr);
  nextToken();
  if (current_.kind != tkVar) {
    return fail(current_.kind == tkIdentifier ? ", se esperaba var en la declaracion del iterador"
                                              : ", se esperaba variable para el iterador en foreach");
  }
  node->iteratorDeclaration = static_cast<ASTVarStatement*>(parseVar());
  if (node->iteratorDeclaration == nullptr) return fail(nullptr);
  const ASTNamedTable& declared = node->iteratorDeclaration->variables;
  // Exactly one variable whose value is an iterator node, as in "var x in items".
  if (declared.size() != 1 || declared.at(0).value == nullptr || declared.at(0).value->kind() != nIterator)
    return fail(", en foreach se esperaba una sola declaracion de iterador 'var nombre in coleccion'");
  auto* iterator = static_cast<ASTIterator*>(declared.at(0).value);

  // For example, "foreach (var x in getItems())" declares "@foreach_target_K = getItems()" and
  // iterates over that name instead. The scanner never makes '@' part of a word, so these names
  // cannot clash with user identifiers.
  if (!isSimpleTarget(iterator->collection)) {
    const std::string targetName = "@foreach_target_" + std::to_string(node->id);
    hiddenTarget = fromToken<ASTVarStatement>(current_);
    hiddenTarget->variables.insert(targetName, iterator->collection);
    auto* targetRef = fromToken<ASTIdentifier>(current_);
    targetRef->name = targetName;
    iterator->collection = targetRef;
  }
  // The index variable is named from the declaration's own id and starts at integer 0.
  auto* indexDeclaration = fromToken<ASTVarStatement>(current_);
  node->indexName = "@index_" + std::to_string(indexDeclaration->id);
  indexDeclaration->variables.insert(node->indexName, new ASTInteger(0, current_.line, current_.column));
  iterator->indexDeclaration = indexDeclaration;

  if (!expectPeek(tkRightParen)) return fail(nullptr);
  auto* indexRef = fromToken<ASTIdentifier>(current_);
  indexRef->name = node->indexName;
  auto* element = new ASTIndexExpr();
  element->indices.push_back(indexRef);
  // Only the innermost right-hand member is indexed. For example, a.b.items becomes Dot(a, Dot(b,
  // Index(items, [@index_K]))).
  if (iterator->collection->kind() == nInfixDotExpr) {
    // obj.items gives Dot(obj, Index(items, [@index_K])).
    auto* copy = static_cast<ASTInfixDotExpr*>(cloneTarget(iterator->collection));
    ASTInfixDotExpr* last = copy;
    while (last->right->kind() == nInfixDotExpr) last = static_cast<ASTInfixDotExpr*>(last->right);
    element->target = last->right;
    last->right = element;
    iterator->element = copy;
  } else {
    // A plain name or this is wrapped directly, as Index(copy, [@index_K]).
    element->target = cloneTarget(iterator->collection);
    iterator->element = element;
  }

  node->body = parseBlock();
  // The body is entered on ")", and its token is then set to the closing token that stopped it.
  node->body->token = current_;
  if (current_.kind != tkEnd) return fail(", en foreach se esperaba 'end' no :");
  if (hiddenTarget == nullptr) return node;
  // The hidden declaration goes into a block ahead of the loop, so the collection is stored before
  // iteration starts.
  auto* block = fromToken<ASTBlockStmt>(node->token);
  block->statements.push_back(hiddenTarget);
  block->statements.push_back(node);
  return block;
}
