// Declarations: var (with array and iterator forms), const, ref, enum, func, use, import.
#include "compiler/front/errors.h"
#include "compiler/front/parser.h"

namespace {

// The first value of a name is kept; a repeated name's value is freed.
void addEntry(ASTNamedTable& table, TokenText name, ASTNode* value) {
  if (!table.insert(name, value)) delete value;
}

}  // namespace

// Handles "var a, b = 2, c[3], it in list". Each name goes through addEntry, so a repeated name
// keeps its first value.
ASTNode* Parser::parseVar() {
  auto* statement = new ASTVarStatement();
  statement->token = current_;
  for (;;) {
    if (!expectPeek(tkIdentifier)) {
      error(", en la declaracion 'var' se esperaba identificador ");
      delete statement;
      return nullptr;
    }
    const TokenText name = current_.text;
    ASTNode* value;
    // parseArrayDecl starts with current_ still on the name, which becomes the array's name.
    if (next_.kind == tkLeftBracket) {
      value = parseArrayDecl();
    } else if (next_.kind == tkIn) {
      // An iterator declaration is always the last one.
      addEntry(statement->variables, name, parseIterator());
      return statement;
    } else if (next_.kind == tkAssign) {
      nextToken();
      nextToken();
      value = parseExpression(1);
    } else {
      // A name with no initializer is given integer 0.
      value = new ASTInteger(0, current_.line, current_.column);
    }
    addEntry(statement->variables, name, value);
    // After a comma the loop reads the next name. Otherwise one trailing semicolon is consumed and
    // the statement ends.
    if (next_.kind == tkComma) nextToken();
    if (current_.kind == tkComma) continue;
    if (next_.kind == tkSemicolon) nextToken();
    return statement;
  }
}

// "c[3][4]" gives dimensions 3 and 4. A dimension whose expression fails is left out of the list.
ASTNode* Parser::parseArrayDecl() {
  auto* node = new ASTArrayDecl();
  node->token = current_;
  node->name = current_.text;
  nextToken();
  while (current_.kind == tkLeftBracket) {
    nextToken();
    if (ASTNode* dimension = parseExpression(1)) node->dimensions.push_back(dimension);
    expectPeek(tkRightBracket);
    if (next_.kind == tkLeftBracket) nextToken();
  }
  return node;
}

// Called with current_ on the name; the two advances step over the name and 'in' to reach the
// collection.
ASTNode* Parser::parseIterator() {
  auto* node = new ASTIterator();
  node->token = current_;
  node->name = current_.text;
  nextToken();
  nextToken();
  node->collection = parseExpression(1);
  return node;
}

// Parses "const N = expr"; a missing name or '=' adds its own message after expectPeek's.
ASTNode* Parser::parseConstant() {
  auto* node = new ASTConstant();
  node->token = current_;
  if (!expectPeek(tkIdentifier)) {
    error(", se esperaba el nombre de la constante no ");
    delete node;
    return nullptr;
  }
  node->name = current_.text;
  if (!expectPeek(tkAssign)) {
    error(", Se esperaba el operador '=' no ");
    delete node;
    return nullptr;
  }
  nextToken();
  node->value = parseExpression(1);
  return node;
}

// Parses "ref name = expr" and consumes an optional trailing semicolon. Failures rely on
// expectPeek's message alone.
ASTNode* Parser::parseRef() {
  auto* node = new ASTRefStmt();
  node->token = current_;
  if (!expectPeek(tkIdentifier)) {
    delete node;
    return nullptr;
  }
  node->identifier.token = current_;
  node->identifier.name = current_.text;
  if (!expectPeek(tkAssign)) {
    delete node;
    return nullptr;
  }
  nextToken();
  node->value = parseExpression(1);
  if (next_.kind == tkSemicolon) nextToken();
  return node;
}

// Members get running values: after each member the counter is incremented, and an explicit
// integer larger than the counter moves it up first. Example: "enum E a, b = 5, c, d = 2, e end"
// gives a=0, b=5, c=6, d=2, e=8, because 2 is not above 7. Commas are optional, and the loop stops
// when end is next.
ASTNode* Parser::parseEnum() {
  auto* node = new ASTEnumStatement();
  node->token = current_;
  auto missingName = [&]() -> ASTNode* {
    peekError(tkIdentifier);
    error(", en la declaracion 'enum' se esperaba identificador ");
    delete node;
    return nullptr;
  };
  if (next_.kind != tkIdentifier) return missingName();
  nextToken();
  node->name = current_.text;
  uint32_t running = 0;
  do {
    if (next_.kind != tkIdentifier) return missingName();
    nextToken();
    const TokenText member = current_.text;
    ASTNode* value;
    if (next_.kind == tkAssign) {
      nextToken();
      nextToken();
      value = parseExpression(1);
      // Only an integer node moves the counter, so a value such as -1 (a prefix node) or a name
      // leaves the counter as it was.
      if (value && value->kind() == nInteger) {
        const int64_t given = static_cast<ASTInteger*>(value)->value;
        if (given > static_cast<int64_t>(running)) running = static_cast<uint32_t>(given);
      }
    } else {
      value = new ASTInteger(static_cast<int32_t>(running), current_.line, current_.column);
    }
    addEntry(node->members, member, value);
    if (next_.kind == tkComma) nextToken();
    running++;
  } while (next_.kind != tkEnd);
  nextToken();
  return node;
}

ASTNode* Parser::parseFunction() {
  auto* node = new ASTFunctionDecl();
  node->isDef = current_.kind == tkDef;
  if (next_.kind != tkIdentifier && next_.kind != tkBuiltin) {
    error(", funcion mal definida");
    delete node;
    return nullptr;
  }
  nextToken();
  node->token = current_;
  node->name = current_.text;
  if (!expectPeek(tkLeftParen)) {
    delete node;
    return nullptr;
  }
  node->parameters = parseParameters();
  if (node->name == "init" && node->isDef) {
    node->isConstructor = true;
    node->name = node->name + '@' + std::to_string(node->parameters.size());
  }
  node->body = parseBlock();
  return node;
}

bool Parser::markModuleUsed(const std::string& name) {
  // usedModules_ lasts for the whole parse, so a module named in an earlier use statement is also
  // treated as already used.
  for (const std::string& used : usedModules_)
    if (used == name) return true;
  usedModules_.push_back(name);
  return false;
}

ASTNode* Parser::parseUse() {
  auto* node = new ASTUseStatement();
  node->token = current_;
  if (!expectPeek(tkIdentifier)) {
    CompileErrorList::add("Parser", "In file " + sourceFile_ + ", se esparaba nombre de modulo despues de 'use'");
    delete node;
    return nullptr;
  }
  // Only modules seen for the first time are listed, so "use a, a" lists a once, and a statement
  // can end up with no modules.
  if (!markModuleUsed(current_.text)) node->modules.push_back(current_.text);
  while (next_.kind == tkComma) {
    nextToken();
    if (next_.kind != tkIdentifier) {
      CompileErrorList::add("Parser", "In file " + sourceFile_ + ", se esperaba nombre de modulo en sentencia 'use'");
      delete node;
      return nullptr;
    }
    nextToken();
    if (!markModuleUsed(current_.text)) node->modules.push_back(current_.text);
  }
  if (next_.kind == tkSemicolon) nextToken();
  return node;
}

ASTNode* Parser::parseImport() {
  auto* node = new ASTImportStatement();
  node->token = current_;
  // Only a string token is accepted as the file name; the optional semicolon is consumed.
  if (next_.kind == tkString) {
    nextToken();
    node->fileName = current_.text;
    if (next_.kind == tkSemicolon) nextToken();
    return node;
  }
  peekError(tkString);
  error(", en la declaracion 'import' se esperaba nombre de fichero ");
  delete node;
  return nullptr;
}
