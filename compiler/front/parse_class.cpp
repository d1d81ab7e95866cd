// Class and structure declarations.
#include "compiler/front/errors.h"
#include "compiler/front/parser.h"

namespace {

// Links an operator token and a parameter count to the method name that an operator declaration
// receives.
struct OperatorMethod {
  int32_t kind;
  std::size_t parameterCount;
  const char* name;
  const char* shownAs;  // the operator as the parameter-count message names it
};

// Minus is listed twice, so the parameter count picks the name: '-' with one parameter becomes
// @opNEGATION and with two becomes @opSUB.
const OperatorMethod kOperatorMethods[] = {
    {tkPlus, 2, "@opADD", "+"},         {tkMinus, 2, "@opSUB", "-"},         {tkMinus, 1, "@opNEGATION", "-"},
    {tkStar, 2, "@opMUL", "*"},         {tkSlash, 2, "@opDIV", "div"},       {tkLess, 2, "@opLES", "<"},
    {tkLessEqual, 2, "@opLEQ", "<="},   {tkGreater, 2, "@opGRT", ">"},       {tkGreaterEqual, 2, "@opGEQ", ">="},
    {tkNotEqual, 2, "@opNEQ", "!="},    {tkEqual, 2, "@opEQU", "=="},        {tkNot, 1, "@opNOT", "!"},
    {tkBar, 2, "@opORB", "|"},          {tkAmpersand, 2, "@opANDB", "&"},
};

// A structure field's default: a literal, or a signed number.
bool isLiteralDefault(const ASTNode* node) {
  if (node == nullptr) return false;
  switch (node->kind()) {
    case nInteger:
    case nFloat:
    case nBoolean:
    case nString:
    case nNil: return true;
    // Only a '-' or '+' applied directly to an integer or float literal passes, so -3 and +1.5 are
    // accepted while -x and - -3 are not.
    case nPrefixExpr: {
      const auto* prefix = static_cast<const ASTPrefixExpr*>(node);
      const bool sign = prefix->operatorText == "-" || prefix->operatorText == "+";
      return sign && prefix->operand &&
             (prefix->operand->kind() == nInteger || prefix->operand->kind() == nFloat);
    }
    default: return false;
  }
}

}  // namespace

// Called with current_ on the class keyword. It reads the name, an optional ": Superclass", then
// def, operator and private sections until end, and returns with current_ on that end.
ASTNode* Parser::parseClass() {
  auto* node = new ASTClassDecl();
  node->token = current_;
  // A null text means the callee (expectPeek, parseFunction) has already listed the error; the
  // partly built class is freed either way.
  auto fail = [&](const char* text) -> ASTNode* {
    if (text) error(text);
    delete node;
    return nullptr;
  };
  if (!expectPeek(tkIdentifier)) return fail(nullptr);
  node->name = current_.text;
  if (next_.kind == tkColon) {
    nextToken();
    if (!expectPeek(tkIdentifier)) {
      node->superclass = new ASTNil();  // keeps "never absent"; the class is not compiled anyway
      return node;
    }
    auto* superclass = new ASTIdentifier();
    superclass->token = current_;
    superclass->name = current_.text;
    node->superclass = superclass;
  } else {
    // With no superclass, a nil node whose text is "nil" is stored, so superclass is never null.
    auto* none = new ASTNil();
    none->token.text = "nil";
    none->text = "nil";
    node->superclass = none;
  }
  nextToken();
  const int32_t first = current_.kind;
  // The body must open with one of the four section keywords; anything else fails before the loop.
  if (first != tkDef && first != tkPrivate && first != tkOperator && first != tkEnd)
    return fail(", Error en la definicion de clase ");
  for (;;) {
    switch (current_.kind) {
      case tkEnd: return node;
      case tkDef: {
        // In "def private name(...)" the private token is consumed first, so that parseFunction
        // finds the name as the next token.
        const bool isPrivate = next_.kind == tkPrivate;
        if (isPrivate) nextToken();
        auto* method = static_cast<ASTFunctionDecl*>(parseFunction());
        if (method == nullptr) return fail(nullptr);
        method->isPrivate = isPrivate ? 1 : 0;
        // The method's block has to leave current_ on its end token; the method is freed before
        // the class fails.
        if (current_.kind != tkEnd) {
          delete method;
          return fail(", en bloque def se esperaba 'end' : ");
        }
        nextToken();
        node->methods.push_back(method);
        break;
      }
      case tkOperator: {
        // parseOperatorDecl chooses the mangled name, so only the body checks and the visibility
        // are handled here.
        auto* method = static_cast<ASTFunctionDecl*>(parseOperatorDecl());
        if (method == nullptr) return fail(nullptr);
        method->isPrivate = 0;
        if (current_.kind != tkEnd) {
          delete method;
          return fail(", en bloque operator se esperaba 'end' : ");
        }
        nextToken();
        node->methods.push_back(method);
        break;
      }
      case tkPrivate:
        // Reads a comma-separated list such as "private a, b": each name is pushed, then the
        // parser advances, and it loops while that token is a comma.
        do {
          if (!expectPeek(tkIdentifier)) return fail(", error en la definicion de propiedades privadas de la clase ");
          node->privateNames.push_back(current_.text);
          nextToken();
        } while (current_.kind == tkComma);
        break;
      default: return fail(", instruccion no permitida dentro de la definicion de clase : ");
    }
    while (current_.kind == tkSemicolon) nextToken();
  }
}

// Called with current_ on the operator keyword. nextToken moves to the operator symbol, which
// becomes the node's token and the key into kOperatorMethods.
ASTNode* Parser::parseOperatorDecl() {
  auto* node = new ASTFunctionDecl();
  node->isDef = true;
  nextToken();
  node->token = current_;
  if (!expectPeek(tkLeftParen)) {
    delete node;
    return nullptr;
  }
  node->parameters = parseParameters();
  const OperatorMethod* match = nullptr;
  const char* shownAs = nullptr;
  // shownAs records any entry with the token's kind, while match needs the parameter count as
  // well. So "operator - (a, b, c)" gives the parameter-count error naming '-', and an unlisted
  // token gives "not overloadable".
  for (const OperatorMethod& method : kOperatorMethods) {
    if (method.kind != node->token.kind) continue;
    shownAs = method.shownAs;
    if (method.parameterCount == node->parameters.size()) match = &method;
  }
  if (shownAs == nullptr) {
    errorAt(current_, ", operator not overloadable ");
    delete node;
    return nullptr;
  }
  if (match == nullptr) {
    CompileErrorList::add("Paser", std::string("Numero de parametros incorrecto en sobrecarga de operador '") +
                                       shownAs + "'");
    delete node;
    return nullptr;
  }
  // The body is parsed only after the name is set, so a failed lookup never parses a block.
  node->name = match->name;
  node->body = parseBlock();
  return node;
}

// Parses "struct Name var a = 1, b; var c end". Every field needs a unique name and no '[' or 'in'
// form, and its default must pass isLiteralDefault.
ASTNode* Parser::parseStruct() {
  auto* node = new ASTStructDecl();
  node->token = current_;
  auto fail = [&](const std::string& text) -> ASTNode* {
    if (!text.empty()) error(text);
    delete node;
    return nullptr;
  };
  if (!expectPeek(tkIdentifier)) return fail("");
  node->name = current_.text;
  // Semicolons after the name are skipped, so an empty "struct S; end" returns at once.
  do nextToken();
  while (current_.kind == tkSemicolon);
  if (current_.kind == tkEnd) return node;
  if (current_.kind != tkVar) return fail(", Error en la definicion de la estructura ");
  for (;;) {
    if (!expectPeek(tkIdentifier)) return fail("");
    const std::string field = current_.text;
    const std::string where = "'" + field + "' del struct '" + node->name + "' ";
    // A duplicate is checked against the fields already pushed, so the second 'x' in "var x, x"
    // fails the whole struct.
    for (const ASTStructField& existing : node->fields)
      if (existing.name == field) return fail(", campo duplicado '" + field + "' en el struct '" + node->name + "' ");
    if (next_.kind == tkLeftBracket)
      return fail(", el campo " + where + "no puede ser un array dimensionado; asignar el array tras crear la instancia ");
    if (next_.kind == tkIn) return fail(", el campo " + where + "no puede ser un iterador ");
    ASTNode* defaultValue;
    if (next_.kind == tkAssign) {
      nextToken();
      nextToken();
      defaultValue = parseExpression(1);
      // A non-literal default is freed before the struct fails, because it is never stored in
      // fields.
      if (!isLiteralDefault(defaultValue)) {
        delete defaultValue;
        return fail(", el default del campo " + where + "debe ser un literal constante (numero, string, true/false o nil) ");
      }
    } else {
      // A field with no initializer gets integer 0, placed at the field name's position.
      defaultValue = new ASTInteger(0, current_.line, current_.column);
    }
    node->fields.push_back(ASTStructField{field, defaultValue});
    // A comma continues the same var group. Otherwise semicolons are skipped, and then end
    // finishes the struct, var starts a new group, and anything else fails.
    if (next_.kind == tkComma) nextToken();
    if (current_.kind == tkComma) continue;
    do nextToken();
    while (current_.kind == tkSemicolon);
    if (current_.kind == tkEnd) return node;
    if (current_.kind == tkVar) continue;
    return fail(", instruccion no permitida dentro de la definicion de la estructura: ");
  }
}
