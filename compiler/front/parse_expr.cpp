// Parser core: token protocol, error conventions, binding powers and the operator forms.
#include <array>
#include <utility>

#include "compiler/front/errors.h"
#include "compiler/front/parser.h"

namespace {

// Binding powers by token kind; 1 for the kinds without one.
constexpr std::array<int8_t, kTokenKindLimit> kPrecedence = [] {
  // The default of 1 matters: callers parse at binding power 1, so any token without an entry
  // stops the infix loop, because 1 >= 1.
  std::array<int8_t, kTokenKindLimit> table{};
  table.fill(1);
  const struct {
    int32_t kind;
    int8_t power;
  } powers[] = {
      {tkAssign, 2},       {tkQuestion, 3},     {tkAnd, 4},        {tkOr, 4},           {tkEqual, 5},
      {tkNotEqual, 5},     {tkLess, 6},         {tkLessEqual, 6},  {tkGreater, 6},      {tkGreaterEqual, 6},
      {tkCaret, 7},        {tkBar, 7},          {tkAmpersand, 7},  {tkShiftLeft, 8},    {tkShiftRight, 8},
      {tkPlus, 9},         {tkMinus, 9},        {tkStar, 10},      {tkSlash, 10},       {tkPercent, 10},
      {tkIncrement, 11},   {tkDecrement, 11},   {tkDot, 13},       {tkLeftParen, 14},   {tkRange, 15},
      {tkLeftBracket, 16},
  };
  // Each listed kind has to be below kTokenKindLimit to index the table.
  for (const auto& entry : powers) table[(size_t)entry.kind] = entry.power;
  return table;
}();

// 12 is above '*' (10) and '++' (11) but below '.', '(' and '['. So "-a*b" is (-a)*b, while "-a.b"
// and "-f(x)" negate the whole member or call.
constexpr int32_t kPrefixOperandPower = 12;

}  // namespace

// Kinds outside the table are given the same power 1 as unlisted kinds.
int32_t precedenceOf(int32_t kind) { return kind >= 0 && kind < kTokenKindLimit ? kPrecedence[(size_t)kind] : 1; }

bool Parser::enterNesting() {
  depth_++;
  if (depth_ <= kMaxParseDepth) return true;
  reportNestingLimit();
  return false;
}

// Reported once; the rest of the file is skipped so that every open construct ends at once.
void Parser::reportNestingLimit() {
  // Skipping to tkEndOfText makes every loop that is still open see the end of the text and stop.
  if (!nestingExceeded_) {
    nestingExceeded_ = true;
    error(", nesting too deep (more than " + std::to_string(kMaxParseDepth) + " levels)");
  }
  while (current_.kind != tkEndOfText) nextToken();
}

// Fills the dispatch tables, which are indexed by token kind; parsing needs them filled first. '('
// and '[' start a group or a list as prefixes and a call or an index as infixes, and '+' and '-'
// appear in both tables.
void Parser::setup(const std::string& fileName) {
  sourceFile_ = fileName;
  prefixOps_.fill(nullptr);
  infixOps_.fill(nullptr);
  nextTokenOps_.fill(nullptr);
  const std::pair<int32_t, PrefixOperation> prefixes[] = {
      {tkIdentifier, &Parser::parseIdentifier}, {tkFloat, &Parser::parseFloat},
      {tkInteger, &Parser::parseInteger},       {tkString, &Parser::parseString},
      {tkTrue, &Parser::parseBoolean},          {tkFalse, &Parser::parseBoolean},
      {tkOn, &Parser::parseBoolean},            {tkOff, &Parser::parseBoolean},
      {tkNil, &Parser::parseNil},               {tkPlus, &Parser::parsePrefix},
      {tkMinus, &Parser::parsePrefix},          {tkIncrement, &Parser::parsePrefix},
      {tkDecrement, &Parser::parsePrefix},      {tkNot, &Parser::parsePrefix},
      {tkTilde, &Parser::parsePrefix},          {tkLeftParen, &Parser::parseGrouped},
      {tkLeftBracket, &Parser::parseList},      {tkLeftBrace, &Parser::parseBrace},
      {tkFunc, &Parser::parseFunction},         {tkFn, &Parser::parseFnLiteral},
      {tkType, &Parser::parseType},             {tkBuiltin, &Parser::parseNativeStd},
      {tkSuper, &Parser::parseSuper},           {tkThis, &Parser::parseThis},
  };
  for (const auto& [kind, operation] : prefixes) prefixOps_[(size_t)kind] = operation;
  for (int32_t kind : {tkRange, tkPlus, tkMinus, tkStar, tkSlash, tkPercent, tkLess, tkLessEqual, tkGreater,
                       tkGreaterEqual, tkNotEqual, tkEqual, tkAnd, tkOr, tkCaret, tkBar, tkAmpersand, tkShiftLeft,
                       tkShiftRight})
    infixOps_[(size_t)kind] = &Parser::parseInfix;
  infixOps_[tkAssign] = &Parser::parseAssign;
  infixOps_[tkQuestion] = &Parser::parseTernary;
  infixOps_[tkLeftParen] = &Parser::parseCall;
  infixOps_[tkLeftBracket] = &Parser::parseIndex;
  infixOps_[tkDot] = &Parser::parseDot;
  // These are keyed by the token after current_, so "x++" is recognised while current_ is still on
  // x.
  nextTokenOps_[tkIncrement] = &Parser::parsePostfix;
  nextTokenOps_[tkDecrement] = &Parser::parsePostfix;
}

// The scanner is one token ahead: it scans each token into the same record, starting from the
// token before it (the end of the text keeps that token's text).
void Parser::nextToken() {
  // previous_ is kept for the checks in parseAssign and parsePostfix. The first call scans twice
  // so that current_ and next_ are both filled.
  previous_ = std::move(current_);
  if (started_) {
    current_ = std::move(next_);
  } else {
    current_ = scanNext();
    started_ = true;
  }
  next_ = scanNext();
}

void Parser::error(const std::string& text) { errorAt(current_, "In file " + sourceFile_ + text); }

void Parser::errorLeadingBlank(const std::string& text) { errorAt(current_, " In file " + sourceFile_ + text); }

void Parser::errorAt(const Token& at, const std::string& message) {
  CompileErrorList::addAt(static_cast<int32_t>(at.line), static_cast<int32_t>(at.column), at.kind, at.text, "Parser",
                          message);
}

void Parser::peekError(int32_t expectedKind) {
  // The error points at next_, the token that did not match, and names the kind that was expected.
  errorAt(next_, "In file " + sourceFile_ + ", expect to be " + describeToken(expectedKind, current_.text) + " not : ");
}

// On a match current_ becomes the expected token. On a mismatch the position does not change.
bool Parser::expectPeek(int32_t kind) {
  if (next_.kind != kind) {
    peekError(kind);
    return false;
  }
  nextToken();
  return true;
}

int32_t Parser::curPrecedence() const { return precedenceOf(current_.kind); }

// Pratt parser: it starts with current_ on the expression's first token and returns with current_
// on its last token. A null result means an error was listed, or the nesting limit was reached.
ASTNode* Parser::parseExpression(int32_t bindingPower) {
  NestingGuard guard(*this);
  if (!guard.ok()) return nullptr;
  // A postfix form is tried first. parsePostfix returns null unless current_ is an identifier, and
  // then the normal prefix path is used.
  if (PrefixOperation nextOp = operationFor(nextTokenOps_, next_.kind)) {
    if (ASTNode* node = (this->*nextOp)()) return node;
  }
  PrefixOperation prefix = operationFor(prefixOps_, current_.kind);
  if (prefix == nullptr) {
    error(", no prefix parse function for ");
    return nullptr;
  }
  ASTNode* left = (this->*prefix)();
  if (next_.kind == tkSemicolon) return left;
  // Each operator taken here deepens the tree by one level, like a nested call would.
  int chain = 0;
  do {
    // The loop continues only while the next operator binds tighter than bindingPower. In "a - b -
    // c" the right operand of the first '-' is parsed at 9, so the second '-' (9) stops it, which
    // gives (a - b) - c.
    if (bindingPower >= precedenceOf(next_.kind)) break;
    InfixOperation infix = operationFor(infixOps_, next_.kind);
    if (infix == nullptr) break;
    // A long chain such as "a+b+c+..." grows the tree without recursion, so it is counted against
    // the same depth limit.
    if (depth_ + ++chain > kMaxParseDepth) {
      reportNestingLimit();
      break;
    }
    nextToken();
    left = (this->*infix)(left);
  } while (next_.kind != tkSemicolon);
  return left;
}

// Called with current_ on the opening token. Items that fail are dropped instead of stored as
// null, so the list can be shorter than the source.
std::vector<ASTNode*> Parser::parseExpressionList() {
  std::vector<ASTNode*> list;
  nextToken();
  if (ASTNode* first = parseExpression(1)) list.push_back(first);
  while (next_.kind == tkComma) {
    nextToken();
    nextToken();
    if (ASTNode* item = parseExpression(1)) list.push_back(item);
  }
  return list;
}

ASTNode* Parser::parsePrefix() {
  auto* node = new ASTPrefixExpr();
  node->token = current_;
  node->operatorText = current_.text;
  nextToken();
  node->operand = parseExpression(kPrefixOperandPower);
  return node;
}

ASTNode* Parser::parseGrouped() {
  nextToken();
  ASTNode* inner = parseExpression(1);
  // If ')' is missing, the inner expression is freed and the group yields null.
  if (expectPeek(tkRightParen)) return inner;
  delete inner;
  return nullptr;
}

ASTNode* Parser::parseInfix(ASTNode* left) {
  auto* node = new ASTInfixExpr();
  node->token = current_;
  node->operatorText = current_.text;
  node->left = left;
  // The right side is parsed at the operator's own power, which makes binary operators
  // left-associative.
  const int32_t power = curPrecedence();
  nextToken();
  node->right = parseExpression(power);
  return node;
}

ASTNode* Parser::parseAssign(ASTNode* left) {
  if (left == nullptr) return nullptr;
  // Both the token before '=' (an identifier or ']') and the parsed left node (a name, a member or
  // an index) have to fit.
  const bool previousFits = previous_.kind == tkIdentifier || previous_.kind == tkRightBracket;
  const ASTNodeKind leftKind = left->kind();
  const bool leftFits = leftKind == nIdentifier || leftKind == nInfixDotExpr || leftKind == nIndexExpr;
  if (!previousFits || !leftFits) {
    error(", invalid left-hand side in assignment expression");
    // On a bad target, left is returned as it is, and the right-hand side is not parsed.
    return left;
  }
  auto* node = new ASTAssignExpr();
  node->token = current_;
  node->target = left;
  const TokenText op = current_.text;
  nextToken();
  ASTNode* rhs = parseExpression(1);
  // A two-character operator other than "=" is compound: "x -= 3" becomes x = x - 3, using the
  // first character as the infix operator.
  if (op == "=" || op.size() != 2) {
    node->value = rhs;
  } else {
    // x op= e becomes x = x op e, sharing the target node.
    auto* infix = new ASTInfixExpr();
    infix->operatorText = TokenText::character(op[0]);
    infix->left = left;
    infix->right = rhs;
    node->value = infix;
  }
  // The stored operator is always '=', since compound forms have already been expanded into value.
  node->operatorText = TokenText::character('=');
  return node;
}

ASTNode* Parser::parseTernary(ASTNode* left) {
  auto* node = new ASTTernaryExpression();
  node->token = current_;
  node->condition = left;
  nextToken();
  // The then-branch's first token sets the power of both branches.
  const int32_t power = curPrecedence();
  node->thenValue = parseExpression(power);
  // expectPeek has already reported the missing ':'; this message adds the ternary context.
  if (!expectPeek(tkColon)) {
    error(", en operador ternario se esperaba ':' , no ");
    delete node;
    return nullptr;
  }
  nextToken();
  node->elseValue = parseExpression(power);
  return node;
}

ASTNode* Parser::parseDot(ASTNode* left) {
  auto* node = new ASTInfixDotExpr();
  node->token = current_;
  node->left = left;
  const int32_t power = curPrecedence();
  nextToken();
  // The member is parsed at the power of '.', so "a.b.c" stops after b, and the outer loop applies
  // the second dot, giving (a.b).c.
  ASTNode* right = parseExpression(power);
  if (right == nullptr) {
    error(", despues de operador '.' , no se esperaba ");
    delete node;
    return nullptr;
  }
  if (right->kind() != nPostfixExpr) {
    node->right = right;
    return node;
  }
  // a.b++ becomes Postfix(Dot(a, b)).
  auto* inner = static_cast<ASTPostfixExpr*>(right);
  auto* postfix = new ASTPostfixExpr();
  postfix->operatorText = inner->operatorText;
  postfix->isMember = true;
  node->right = inner->operand;
  // The operand is detached before inner is deleted, so the member name now held by node is not
  // reachable from the deleted node.
  inner->operand = nullptr;
  delete inner;
  postfix->operand = node;
  return postfix;
}

ASTNode* Parser::parsePostfix() {
  // This runs only when ++ or -- follows. isMember is set when a '.' comes just before the name,
  // as in "a.b++" reached through parseDot.
  if (current_.kind != tkIdentifier) return nullptr;
  auto* node = new ASTPostfixExpr();
  node->token = current_;
  auto* name = new ASTIdentifier();
  name->token = current_;
  name->name = current_.text;
  node->operand = name;
  node->isMember = previous_.kind == tkDot;
  nextToken();
  node->operatorText = current_.text;
  return node;
}

// Called with current_ on '('. If ')' is missing, the arguments are freed and the call is returned
// without them, with the error listed.
ASTNode* Parser::parseCall(ASTNode* left) {
  auto* node = new ASTCallExpr();
  node->token = current_;
  node->callee = left;
  if (next_.kind == tkRightParen) {
    nextToken();
    return node;
  }
  std::vector<ASTNode*> arguments = parseExpressionList();
  if (next_.kind == tkRightParen) {
    nextToken();
    node->arguments = std::move(arguments);
    return node;
  }
  peekError(tkRightParen);
  freeNodes(arguments);
  return node;
}

// "a[1][2]" becomes one index node with the indices 1 and 2, not two nested index nodes.
ASTNode* Parser::parseIndex(ASTNode* left) {
  auto* node = new ASTIndexExpr();
  node->token = current_;
  node->target = left;
  do {
    nextToken();
    if (ASTNode* index = parseExpression(1)) node->indices.push_back(index);
    if (!expectPeek(tkRightBracket)) {
      delete node;
      return nullptr;
    }
    if (next_.kind == tkLeftBracket) nextToken();
  } while (current_.kind == tkLeftBracket);
  return node;
}
