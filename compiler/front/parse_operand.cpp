// Operands: literals, names, this and super, type(...), list, array and map literals, fn literals.
#include <cerrno>
#include <cstdlib>

#include "compiler/front/errors.h"
#include "compiler/front/parser.h"

namespace {

template <typename Node>
Node* fromToken(const Token& token) {
  auto* node = new Node();
  node->token = token;
  return node;
}

}  // namespace

ASTNode* Parser::parseIdentifier() {
  auto* node = fromToken<ASTIdentifier>(current_);
  node->name = current_.text;
  return node;
}

ASTNode* Parser::parseNativeStd() {
  auto* node = fromToken<ASTNativeStd>(current_);
  node->name = current_.text;
  return node;
}

ASTNode* Parser::parseBoolean() {
  auto* node = fromToken<ASTBoolean>(current_);
  // Both true and on give true; false and off give false.
  node->value = current_.kind == tkTrue || current_.kind == tkOn;
  return node;
}

ASTNode* Parser::parseInteger() {
  auto* node = fromToken<ASTInteger>(current_);
  // A few decimal digits (the scanner's integers) are read here, anything else by strtoll.
  const std::string& digits = current_.text;
  // Up to 18 decimal digits always fit in int64, because 999,999,999,999,999,999 is below 9.22e18,
  // so the manual loop cannot overflow. Longer or non-digit text goes to strtoll, so a 19-digit
  // value above INT64_MAX gets the range error.
  if (!digits.empty() && digits.size() <= 18) {
    int64_t value = 0;
    size_t i = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; i++) value = value * 10 + (digits[i] - '0');
    if (i == digits.size()) {
      node->value = value;
      return node;
    }
  }
  const char* text = current_.text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // end == text means strtoll found no number at the start of the text.
  if (end == text) {
    error(", cannot parse the " + current_.text + " to int");
  } else if (errno == ERANGE) {
    error(", the integer " + current_.text + " is out of range for a 64-bit integer");
  } else {
    node->value = value;
    return node;
  }
  delete node;
  return nullptr;
}

ASTNode* Parser::parseFloat() {
  auto* node = fromToken<ASTFloat>(current_);
  const char* text = current_.text.c_str();
  char* end = nullptr;
  errno = 0;
  // Like parseInteger's strtoll path: no leading number, or ERANGE from strtod, frees the node and
  // returns null.
  const double value = std::strtod(text, &end);
  if (end == text) {
    error(", cannot parse the " + current_.text + " to float");
  } else if (errno == ERANGE) {
    error(", the float " + current_.text + " is out of range");
  } else {
    node->value = value;
    return node;
  }
  delete node;
  return nullptr;
}

ASTNode* Parser::parseString() {
  auto* node = fromToken<ASTString>(current_);
  node->value = current_.text;
  return node;
}

ASTNode* Parser::parseNil() {
  auto* node = fromToken<ASTNil>(current_);
  node->text = current_.text;
  return node;
}

ASTNode* Parser::parseThis() {
  auto* node = fromToken<ASTThis>(current_);
  // "this.x" is handed directly to parseDot, with current_ on the '.'.
  if (next_.kind != tkDot) return node;
  nextToken();
  return parseDot(node);
}

ASTNode* Parser::parseSuper() {
  auto* node = fromToken<ASTSuper>(current_);
  node->text = "super";
  if (next_.kind != tkDot) {
    errorAt(next_, " In file " + sourceFile_ + ", se espera '.' despues de 'super'");
    delete node;
    return nullptr;
  }
  nextToken();
  nextToken();
  // Power 13 equals that of '.', so "super.a.b" keeps only a, while '(' (14) is still taken, so
  // "super.m(x)" gives a call.
  ASTNode* member = parseExpression(13);
  if (member == nullptr) {
    delete node;
    return nullptr;
  }
  const ASTNodeKind memberKind = member->kind();
  if (memberKind == nCallExpr) {
    auto* call = static_cast<ASTCallExpr*>(member);
    if (call->callee && call->callee->kind() == nIdentifier) {
      auto* callee = static_cast<ASTIdentifier*>(call->callee);
      // "super.init(a)" is renamed "init@1", to match the arity-suffixed constructor names from
      // parseFunction.
      if (callee->name == "init") {
        callee->name = callee->name + '@' + std::to_string(call->arguments.size());
      }
    }
  } else if (memberKind != nIdentifier) {
    // Any other member, such as an index or a literal, is rejected; a nested super gets its own
    // message.
    errorLeadingBlank(memberKind == nSuper ? ", no se puede llamar a una superclass desde otra superclass"
                                           : ", se espera el nombre del metodo de la superclass");
    delete member;
    delete node;
    return nullptr;
  }
  node->member = member;
  return node;
}

ASTNode* Parser::parseType() {
  auto* node = fromToken<ASTTypeExpr>(current_);
  // Parses "type(expr)"; each missing parenthesis adds a second message after expectPeek's.
  if (!expectPeek(tkLeftParen)) {
    errorLeadingBlank(", se esperaba '(' despues de 'type'");
    delete node;
    return nullptr;
  }
  nextToken();
  node->operand = parseExpression(1);
  if (!expectPeek(tkRightParen)) {
    errorLeadingBlank(", se esperaba ')' despues de 'type'");
    delete node;
    return nullptr;
  }
  return node;
}

ASTNode* Parser::parseList() {
  auto* node = fromToken<ASTList>(current_);
  if (next_.kind == tkRightBracket) {
    nextToken();
    return node;
  }
  std::vector<ASTNode*> elements = parseExpressionList();
  if (next_.kind == tkRightBracket) {
    nextToken();
    node->elements = std::move(elements);
    return node;
  }
  // If ']' is missing, the elements are freed and the list is returned empty, with the error
  // listed.
  peekError(tkRightBracket);
  freeNodes(elements);
  return node;
}

// A '{' starts a map or an array. A ':' after the first expression chooses the map. "{}" is always
// an empty map. It has its own nesting guard because map values can call it directly.
ASTNode* Parser::parseBrace() {
  NestingGuard guard(*this);
  if (!guard.ok()) return nullptr;
  nextToken();
  if (current_.kind == tkRightBrace) return new ASTMap();
  ASTNode* first = parseExpression(1);
  if (next_.kind == tkColon) return parseMapLiteral(first);
  return parseArrayLiteral(first);
}

ASTNode* Parser::parseArrayLiteral(ASTNode* first) {
  // "{x}" gives a one-element array; any token other than ',' or '}' after the first item fails.
  if (next_.kind == tkRightBrace) {
    nextToken();
    auto* array = fromToken<ASTArray>(current_);
    if (first) array->elements.push_back(first);
    return array;
  }
  if (next_.kind != tkComma) {
    nextToken();
    error(", se esperaba \"}\" no ");
    delete first;
    return nullptr;
  }
  auto* array = fromToken<ASTArray>(current_);
  if (first) array->elements.push_back(first);
  while (next_.kind == tkComma) {
    nextToken();
    nextToken();
    if (ASTNode* element = parseExpression(1)) array->elements.push_back(element);
  }
  // The token after the last element has to be '}', otherwise the whole array is freed.
  nextToken();
  if (current_.kind == tkRightBrace) return array;
  error(", se esperaba \"}\" no ");
  delete array;
  return nullptr;
}

// Keys and values stay parallel; an entry whose key or value failed holds null (with its error listed).
ASTNode* Parser::parseMapLiteral(ASTNode* firstKey) {
  auto* map = fromToken<ASTMap>(current_);
  map->keys.push_back(firstKey);
  nextToken();
  nextToken();
  // A nested "{...}" value goes straight to parseBrace, without the infix loop of parseExpression.
  map->values.push_back(current_.kind == tkLeftBrace ? parseBrace() : parseExpression(1));
  while (next_.kind == tkComma) {
    nextToken();
    nextToken();
    ASTNode* key = parseExpression(1);
    // A key without ':' frees that key and the whole map.
    if (!expectPeek(tkColon)) {
      delete key;
      delete map;
      return nullptr;
    }
    nextToken();
    map->keys.push_back(key);
    map->values.push_back(parseExpression(1));
  }
  nextToken();
  if (current_.kind == tkRightBrace) return map;
  error(", se esperaba \"}\" no ");
  delete map;
  return nullptr;
}

// Called with current_ on '('. "()" gives no parameters. Each parameter is read with
// parseIdentifier, which takes the current token's text whatever its kind.
std::vector<ASTIdentifier*> Parser::parseParameters() {
  std::vector<ASTIdentifier*> parameters;
  if (next_.kind == tkRightParen) {
    nextToken();
    return parameters;
  }
  nextToken();
  parameters.push_back(static_cast<ASTIdentifier*>(parseIdentifier()));
  while (next_.kind == tkComma) {
    nextToken();
    nextToken();
    parameters.push_back(static_cast<ASTIdentifier*>(parseIdentifier()));
  }
  if (expectPeek(tkRightParen)) return parameters;
  freeNodes(parameters);
  return parameters;
}

// Parses "fn(a, b): body"; a missing '(' or ':' frees the literal.
ASTNode* Parser::parseFnLiteral() {
  auto* node = fromToken<ASTFunctionLiteral>(current_);
  if (!expectPeek(tkLeftParen)) {
    delete node;
    return nullptr;
  }
  node->parameters = parseParameters();
  if (!expectPeek(tkColon)) {
    delete node;
    return nullptr;
  }
  node->body = parseBlock();
  return node;
}
