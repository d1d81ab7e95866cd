// The expression engine of the IDE parser: a Pratt parser. Prefix parsers start
// an expression at the current token; infix parsers continue one whose left
// operand is built while the next token binds tighter than the caller's power;
// the postfix ++/-- applies to an identifier only.
#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/parser.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

// Operand power for a prefix operator: only tokens with power above 12 (dot 13, call 14, range 15,
// index 16) join the operand. So -a + b parses as (-a) + b, while -a.b parses as -(a.b).
constexpr int kPrefixOperandPower = 12;
// Power for the member after a dot or after super.: a call (14), range (15) or index (16) binds to
// the member. Another dot (13, not above 13) returns to the caller's loop, so a.b.c becomes
// (a.b).c.
constexpr int kMemberPower = 13;

// Lists exactly the token kinds ParsePrefix has a case for. ParseExpression checks it first, so an
// unknown token is reported by its text instead of reaching ParsePrefix's default nullptr. Both
// lists must change together.
bool HasPrefixParser(TTokenType kind) {
  switch (kind) {
    case ttIdentifier: case ttInteger: case ttFloat: case ttString: case ttTrue: case ttFalse: case ttOn:
    case ttOff: case ttNil: case ttNativeStd: case ttThis: case ttSuper: case ttNot: case ttMinus: case ttPlus:
    case ttInc: case ttDec: case ttNotBinary: case ttLeftParenthesis: case ttFunction: case ttLambda:
    case ttLeftBracket: case ttType: case ttLeftCurlyBracket:
      return true;
    default:
      return false;
  }
}

// Operators handled by ParseBinary; ParseInfix tests this before its own switch. ttRange counts
// here even though its power (15) lies above that of a call.
bool IsBinaryOperator(TTokenType kind) {
  switch (kind) {
    case ttPlus: case ttMinus: case ttDiv: case ttMult: case ttMod: case ttEqu: case ttNeq: case ttLes: case ttGrt:
    case ttLeq: case ttGeq: case ttAndLogic: case ttOrLogic: case ttSHL: case ttSHR: case ttOrBinary:
    case ttAndBinary: case ttXorBinary: case ttRange:
      return true;
    default:
      return false;
  }
}

// Token kinds ParseInfix can continue an expression with. ttInc and ttDec have a binding power
// (11) but are absent here, so a ++ or -- after a finished operand ends the ParseExpression loop.
bool HasInfixParser(TTokenType kind) {
  return IsBinaryOperator(kind) || kind == ttAssign || kind == ttLeftParenthesis || kind == ttLeftBracket ||
         kind == ttQuestion || kind == ttDot;
}

// Tokens after a dot that cannot name a member.
bool EndsMemberAccess(TTokenType kind) {
  // ParseThis and ParseMemberAccess test the token after the dot with this before consuming it, so
  // the report lands on the dot.
  return kind == ttEnd || kind == ttClass || kind == ttStruct || kind == ttFunction || kind == ttDef ||
         kind == ttVar || kind == ttEnum;
}

// Compares operator text rather than token kind; ParseBinary uses it only for the self-comparison
// warning.
bool IsComparison(const std::string& op) {
  return op == "==" || op == ">" || op == "<" || op == ">=" || op == "<=" || op == "!=";
}

}  // namespace

// Higher numbers bind tighter. Every unlisted token gets 1, and every call here passes a power of
// at least 1, so such a token never continues an expression. In 1 + 2 * 3, ParseBinary parses the
// right of + with power 9; * has 10 > 9, so it joins, giving 1 + (2 * 3). Logical operators (4)
// sit below equality (5), so each takes two comparisons whole.
int BindingPower(TTokenType kind) {
  switch (kind) {
    case ttAssign: return 2;
    case ttQuestion: return 3;
    case ttOrLogic: case ttAndLogic: return 4;
    case ttEqu: case ttNeq: return 5;
    case ttGrt: case ttLes: case ttGeq: case ttLeq: return 6;
    case ttOrBinary: case ttAndBinary: case ttXorBinary: return 7;
    case ttSHL: case ttSHR: return 8;
    case ttPlus: case ttMinus: return 9;
    case ttMult: case ttDiv: case ttMod: return 10;
    case ttInc: case ttDec: return 11;
    case ttDot: return 13;
    case ttLeftParenthesis: return 14;
    case ttRange: return 15;
    case ttLeftBracket: return 16;
    default: return 1;
  }
}

// Entered with Cur() on the first token of the expression; returns with Cur() on its last token.
// The loop only looks at Peek(), and NextToken moves onto an operator just before ParseInfix. An
// operator joins only if its power is strictly above the caller's. In a - b - c, the right of the
// first - is parsed with power 9; the second - (9) stops there, and the outer loop builds (a - b)
// - c.
TNodePtr TParser::ParseExpression(int power) {
  NestingGuard guard(*this);
  const TTokenType next = Peek().Kind;
  // ParsePostfix returns nullptr unless Cur() is an identifier, so any other token before ++ or --
  // falls through to the prefix path below.
  if (next == ttInc || next == ttDec) {
    // No operator after a postfix ++ or -- joins this expression.
    if (TNodePtr postfix = ParsePostfix()) return postfix;
  }
  // When SynchronizeExpression returns true, an error node stands in for the expression so the
  // caller still gets a node; otherwise nullptr is returned.
  if (!HasPrefixParser(Cur().Kind)) {
    ReportError(Cur(), "Invalid expression: " + Cur().Text);
    return SynchronizeExpression() ? ErrorExpression() : nullptr;
  }
  TNodePtr left = ParsePrefix();
  if (!left) return SynchronizeExpression() ? ErrorExpression() : nullptr;
  while (left) {
    // A prefix parser that stopped on a semicolon ends the expression before any operator lookup.
    if (Cur().Kind == ttSemicolon) break;
    const TTokenType kind = Peek().Kind;
    if (BindingPower(kind) <= power || !HasInfixParser(kind)) break;
    guard.Deepen();  // each operator of a chain nests the tree one level deeper
    NextToken();
    left = ParseInfix(std::move(left));
    // A failed infix parse ends the whole chain. The left operand was moved into ParseInfix, so
    // only an error node or nullptr comes back.
    if (!left) {
      if (SynchronizeExpression()) left = ErrorExpression();
      break;
    }
  }
  return left;
}

// Dispatches on the first token of an operand. Literal and keyword cases build one node and leave
// Cur() on that token; the others delegate to parsers that consume more tokens.
TNodePtr TParser::ParsePrefix() {
  const TToken& token = Cur();
  switch (token.Kind) {
    case ttIdentifier: return MakeNode(token.Text, ntIdentifier, token);
    case ttInteger:
    case ttFloat:
    case ttString: {
      // Row order must match the index chosen below: 0 for integer, 1 for float, 2 for string.
      // Each literal node keeps the raw token text as Value.
      static const struct {
        const char* name;
        TNodeType kind;
        TValueType type;
      } literals[] = {{"Integer", ntInteger, vtInteger}, {"Float", ntFloat, vtFloat}, {"String", ntString, vtString}};
      const auto& literal = literals[token.Kind == ttInteger ? 0 : token.Kind == ttFloat ? 1 : 2];
      TNodePtr node = MakeNode(literal.name, literal.kind, token);
      node->Value = token.Text;
      node->ValueType = literal.type;
      return node;
    }
    case ttTrue:
    case ttFalse:
    case ttOn:
    case ttOff: {
      // on and off are aliases. Name keeps the source spelling while Value is normalised, so on
      // and true both give Value "true". No ValueType is set here, unlike the other literals.
      TNodePtr node = MakeNode(token.Text, ntBoolean, token);
      node->Value = token.Kind == ttTrue || token.Kind == ttOn ? "true" : "false";
      return node;
    }
    case ttNil: {
      TNodePtr node = MakeNode("Nil", ntNil, token);
      node->Value = token.Text;
      node->ValueType = vtNil;
      return node;
    }
    case ttNativeStd: {
      TNodePtr node = MakeNode(token.Text, ntNativeStd, token);
      node->Value = token.Text;
      node->ValueType = vtIdentifier;
      return node;
    }
    // this and super read their own member access, so this.x reaches the ParseExpression loop
    // already built.
    case ttThis: return ParseThis();
    case ttSuper: return ParseSuper();
    case ttNot:
    case ttMinus:
    case ttPlus:
    case ttInc:
    case ttDec:
    case ttNotBinary:
      // Prefix ++ and -- come here too and give a prefix node; an identifier followed by ++ was
      // already caught as postfix in ParseExpression.
      return ParsePrefixOperator();
    // Here ( opens a group; after an operand, ParseInfix reads the same token as a call. [
    // likewise opens a list here and an index there.
    case ttLeftParenthesis: return ParseGrouping();
    case ttFunction: return ParseFunctionDeclaration(nullptr);
    case ttLambda: return ParseLambda();
    case ttLeftBracket: return ParseList();
    case ttType: return ParseTypeExpression();
    case ttLeftCurlyBracket: return ParseMapOrArray();
    default: return nullptr;
  }
}

// Entered with Cur() on the operator token, together with the finished left operand.
TNodePtr TParser::ParseInfix(TNodePtr left) {
  const TTokenType kind = Cur().Kind;
  if (IsBinaryOperator(kind)) return ParseBinary(std::move(left));
  switch (kind) {
    case ttAssign: return ParseAssignment(std::move(left));
    case ttLeftParenthesis: return ParseCall(std::move(left));
    case ttLeftBracket: return ParseIndex(std::move(left));
    case ttQuestion: return ParseTernary(std::move(left));
    case ttDot: return ParseMemberAccess(std::move(left));
    default: return nullptr;
  }
}

// Called with Cur() on an identifier and Peek() on ++ or --. It moves onto the operator and
// returns with Cur() there. The node keeps the identifier as Left, stores the operator text, and
// has no Right.
TNodePtr TParser::ParsePostfix() {
  if (Cur().Kind != ttIdentifier) return nullptr;
  TNodePtr node = MakeNode(Cur().Text, ntPostfixExpr, Cur());
  node->SetLeft(MakeNode(Cur().Text, ntIdentifier, Cur()));
  NextToken();
  node->Operator = Cur().Text;
  return node;
}

// The operand is parsed with kPrefixOperandPower, and the end position comes from its last token.
// A missing operand returns nullptr, which sends ParseExpression into its synchronisation path.
TNodePtr TParser::ParsePrefixOperator() {
  TNodePtr node = MakeNode(Cur().Text, ntPrefixExpr, Cur());
  node->Operator = Cur().Text;
  NextToken();
  node->SetRight(ParseExpression(kPrefixOperandPower));
  node->EndLine = Cur().Line;
  node->EndCol = Cur().Col;
  if (!node->Right) {
    ReportError(Prev(), "Expression expected after operator \"" + node->Operator + "\"");
    return nullptr;
  }
  return node;
}

// No node is made for parentheses: the inner expression, parsed afresh at power 1, is returned as
// is. So (a + b) * c gives an infix * whose Left is the + node. Returns with Cur() on ")".
TNodePtr TParser::ParseGrouping() {
  NextToken();
  TNodePtr inner = ParseExpression(1);
  if (!ExpectPeek(ttRightParenthesis)) return nullptr;
  return inner;
}

// Outside a class member the error is reported, but a this node is still built. With a following
// dot, Cur() moves onto the dot and ParseMemberAccess builds this.x here. If the token after the
// dot cannot name a member, the bare this is returned with Cur() on the dot.
TNodePtr TParser::ParseThis() {
  if (!inClassMember_) ReportError(Cur(), "Cannot use \"this\" outside a class method");
  TNodePtr node = MakeNode("this", ntThis, Cur());
  if (Peek().Kind != ttDot) return node;
  NextToken();
  if (EndsMemberAccess(Peek().Kind)) {
    ReportError(Cur(), "Identifier expected after \".\" not: " + Peek().Text);
    return node;
  }
  return ParseMemberAccess(std::move(node));
}

TNodePtr TParser::ParseSuper() {
  TNodePtr node = MakeNode("Super", ntSuper, Cur());
  if (Peek().Kind != ttDot) {
    ReportError(Peek(), "Expected '.' after 'super'");
    return nullptr;
  }
  // Two steps: onto the dot, then onto the member's first token.
  NextToken();
  NextToken();
  // A call binds to the member; a further dot does not.
  TNodePtr member = ParseExpression(kMemberPower);
  if (!member) {
    ReportError(Cur(), "A method or property was expected after 'super.'");
    return nullptr;
  }
  // Rejects super.super.
  if (member->Kind == ntSuper) {
    ReportError(Cur(), "Cannot call a superclass from another superclass");
    return nullptr;
  }
  if (member->Kind != ntIdentifier && member->Kind != ntCallExpr) {
    ReportError(Cur(), "Expected the name of the superclass method or property");
    return nullptr;
  }
  // A call of init is renamed with its argument count, so super.init(a, b) becomes "init@2".
  if (member->Kind == ntCallExpr && member->Name == "init") member->Name = "init@" + std::to_string(member->ParamCount);
  node->AddChild(std::move(member));
  return node;
}

TNodePtr TParser::ParseLambda() {
  TNodePtr node = MakeNode("fn@L" + std::to_string(Cur().Line), ntFunction, Cur());
  if (!ExpectPeek(ttLeftParenthesis)) return nullptr;
  std::vector<TNodePtr> parameters = ParseParameterList();
  node->ParamCount = static_cast<int32_t>(parameters.size());
  for (TNodePtr& parameter : parameters) node->AddChild(std::move(parameter));
  if (!ExpectPeek(ttColon)) return nullptr;
  // Parent is set before ParseBlock so the body is read with the lambda attached to the enclosing
  // scope.
  node->Parent = currentScope_;
  TNodePtr body = ParseBlock(node.get());
  if (Cur().Kind == ttEOF) {
    ReportError(*node->Token, "Missing \"end\" at the end of lambda \"fn\"");
    node->Kind = ntError;
    return node;
  }
  // The end position comes from the token ParseBlock stopped on.
  body->EndLine = node->EndLine = Cur().Line;
  body->EndCol = node->EndCol = Cur().Col;
  node->AddChild(std::move(body));
  return node;
}

// Entered with Cur() on the opening ( or [; returns with Cur() on the last token of the last
// argument, leaving the closer to the caller. The count includes every argument position,
// including those whose parse gave nullptr. After the first, such positions are reported and left
// out of the vector, so the count can exceed arguments.size().
int TParser::ParseArgumentList(std::vector<TNodePtr>& arguments) {
  NextToken();
  int count = 1;  // the first argument counts even when it is missing
  // The first result is pushed even when it is nullptr.
  arguments.push_back(ParseExpression(1));
  while (Peek().Kind == ttComma) {
    NextToken();
    NextToken();
    TNodePtr argument = ParseExpression(1);
    ++count;
    if (!argument) {
      ReportError(Cur(), "Invalid parameter list");
      continue;
    }
    arguments.push_back(std::move(argument));
  }
  return count;
}

// [] gives an empty list and leaves Cur() on "]". Otherwise elements come from ParseArgumentList,
// and a closed list ends with Cur() on "]".
TNodePtr TParser::ParseList() {
  TNodePtr node = MakeNode("List", ntList, Cur());
  if (Peek().Kind == ttRightBracket) {
    NextToken();
    return node;
  }
  std::vector<TNodePtr> elements;
  ParseArgumentList(elements);
  for (TNodePtr& element : elements) node->AddChild(std::move(element));
  if (ExpectPeek(ttRightBracket))
    node->EndLine = Cur().Line;
  else
    node->Children.clear();  // an unclosed list is empty, without a report
  return node;
}

// Parses type(expr) into a TypeExpr node whose single child is the expression; returns with Cur()
// on ")".
TNodePtr TParser::ParseTypeExpression() {
  TNodePtr node = MakeNode("TypeExpr", ntTypeExpr, Cur());
  if (!ExpectPeek(ttLeftParenthesis)) {
    ReportError(Cur(), "Expected '(' after 'type'");
    return nullptr;
  }
  NextToken();
  node->AddChild(ParseExpression(1));
  if (!ExpectPeek(ttRightParenthesis)) {
    ReportError(Cur(), "Expected ')' after the 'type' expression");
    return nullptr;
  }
  return node;
}

// A nested { ... } value goes straight to ParseMapOrArray under its own guard, bypassing the
// ParseExpression loop, so no operator after the nested literal joins the value.
TNodePtr TParser::ParseMapValue() {
  if (Cur().Kind == ttLeftCurlyBracket) {
    NestingGuard guard(*this);
    return ParseMapOrArray();
  }
  return ParseExpression(1);
}

// Entered with Cur() on "{"; {} gives an empty Map. The token after the first element decides the
// kind: ":" makes a map, while "," or "}" makes an array. So {1, 2} is an Array and {"a": 1} a
// Map. Any other token there returns nullptr without a report.
TNodePtr TParser::ParseMapOrArray() {
  NextToken();
  if (Cur().Kind == ttRightCurlyBracket) return MakeNode("Map", ntMap, Cur());
  TNodePtr first = ParseExpression(1);
  if (Peek().Kind != ttColon) {
    // An array.
    if (Peek().Kind == ttRightCurlyBracket) {
      NextToken();
      TNodePtr array = MakeNode("Array", ntArray, Cur());
      array->AddChild(std::move(first));
      return array;
    }
    if (Peek().Kind != ttComma) return nullptr;
    TNodePtr array = MakeNode("Array", ntArray, Cur());
    array->AddChild(std::move(first));
    while (Peek().Kind == ttComma) {
      NextToken();
      NextToken();
      array->AddChild(ParseExpression(1));
    }
    // Moves onto what must be the closing "}".
    NextToken();
    if (Cur().Kind != ttRightCurlyBracket) {
      ReportError(Cur(), "Expected \"}\" not: " + Cur().Text);
      return nullptr;
    }
    array->EndLine = Cur().Line;
    return array;
  }
  // A map: keys and values alternate among the children.
  TNodePtr map = MakeNode("Map", ntMap, Cur());
  // Onto ":" and then onto the value's first token.
  NextToken();
  NextToken();
  TNodePtr value = ParseMapValue();
  // A pair whose value failed is dropped whole, key included, so the children stay in pairs: {"a":
  // 1, "b": 2} gives "a", 1, "b", 2.
  if (value) {
    map->AddChild(std::move(first));
    map->AddChild(std::move(value));
  }
  while (Peek().Kind == ttComma) {
    NextToken();
    NextToken();
    TNodePtr key = ParseExpression(1);
    if (!ExpectPeek(ttColon)) {
      ReportError(Cur(), "Expected \":\"");
      return nullptr;
    }
    NextToken();
    value = ParseMapValue();
    if (value) {
      map->AddChild(std::move(key));
      map->AddChild(std::move(value));
    }
  }
  NextToken();
  // A wrong closer is reported, but the map is still returned.
  if (Cur().Kind != ttRightCurlyBracket) ReportError(Cur(), "Expected \"}\" not: " + Cur().Text);
  map->EndLine = Cur().Line;
  return map;
}

// Entered with Cur() on the operator. If ";", end or the end of the text directly follows, the
// node is returned without Right and without a report here.
TNodePtr TParser::ParseBinary(TNodePtr left) {
  TNodePtr node = MakeNode("Expr", ntInfixExpr, Cur());
  node->Operator = Cur().Text;
  node->SetLeft(std::move(left));
  const int power = BindingPower(Cur().Kind);
  NextToken();
  if (Cur().Kind == ttSemicolon || Cur().Kind == ttEnd || Cur().Kind == ttEOF) return node;
  // The operator's own power: operators of one level group to the left.
  node->SetRight(ParseExpression(power));
  // Warns on a == a and the other comparisons only when both sides are identifiers with the same
  // Name; a.x == a.x is not checked.
  if (IsComparison(node->Operator) && node->Left->Kind == ntIdentifier && node->Right &&
      node->Right->Kind == ntIdentifier && node->Left->Name == node->Right->Name)
    ReportError(etWarning, *node->Token, "Comparison of variable \"" + node->Left->Name + "\" with itself.");
  node->EndLine = Cur().Line;
  node->EndCol = Cur().Col;
  // When Synchronize succeeds, an error node fills the missing Right operand.
  if (!node->Right && Synchronize(2, {ttSemicolon, ttEnd}, std::string())) node->SetRight(ErrorExpression());
  return node;
}

// Prev() is the token before the operator. Unless it is an identifier or "]", nullptr is returned
// without a report, which sends ParseExpression into synchronisation; f() = 1 ends this way. The
// target must then be an identifier, a dot access or an index.
TNodePtr TParser::ParseAssignment(TNodePtr left) {
  if (Prev().Kind != ttIdentifier && Prev().Kind != ttRightBracket) return nullptr;
  if (left->Kind != ntIdentifier && left->Kind != ntInfixDotExpr && left->Kind != ntIndexExpr) {
    ReportError(Cur(), "Invalid left-hand side in assignment expression");
    // The left side comes back unchanged, so the chain continues after the report.
    return left;
  }
  const std::string op = Cur().Text;
  TNodePtr node = MakeNode(op, ntAssignExpr, Cur());
  node->Operator = op;
  node->SetLeft(std::move(left));
  NextToken();
  if (op == "=") {
    // Power 1: assignments group to the right.
    node->SetRight(ParseExpression(1));
    if (!node->Right) {
      ReportError(Prev(), "An expression was expected to the right of the operator");
      return nullptr;
    }
    return node;
  }
  // A compound assignment x op= y becomes x = x op y.
  TNodePtr operation = MakeNode("InfixExpr", ntInfixExpr, Cur());
  // The first character of the operator text becomes the arithmetic operator: "+=" gives "+". So x
  // += 1 becomes x = x + 1, with a clone of x as the inner left and the right parsed at power 1.
  operation->Operator = op.substr(0, 1);
  operation->SetLeft(node->Left->Clone());
  operation->SetRight(ParseExpression(1));
  if (!operation->Right) {
    ReportError(Cur(), "An expression was expected after the operator");
    return nullptr;
  }
  // The compound node ends with "=" as its operator, so later stages see a plain assignment.
  node->Operator.assign(1, '=');
  node->SetRight(std::move(operation));
  return node;
}

// Entered with Cur() on "(" after the callee; the call node takes its position from Prev(), the
// callee's last token.
TNodePtr TParser::ParseCall(TNodePtr left) {
  if (!left) {
    ReportRange(Cur().Line, Cur().EndCol, Cur().Line, Cur().EndCol, "Invalid function call");
    return nullptr;
  }
  TNodePtr call;
  if (left->Kind == ntNativeStd) {
    call = std::move(left);  // a standard-function call keeps its kind
  } else if (left->Kind == ntInfixDotExpr) {
    // A method call is named after the member, taken from Right when present, and keeps the whole
    // dot access as Left.
    call = MakeNode(left->Right ? left->Right->Name : left->Name, ntCallExpr, Prev());
    call->SetLeft(std::move(left));
  } else if (left->Kind == ntIdentifier) {
    // A plain function call keeps only the name; the identifier node itself is dropped.
    call = MakeNode(left->Name, ntCallExpr, Prev());
  } else {
    // A call of what an expression yields (ops[0](1), f()(2), (fn ... end)(3)):
    // the callee stays as Left, so that nothing takes the call for one of a
    // function named like the expression.
    call = MakeNode(left->Name, ntCallExpr, Prev());
    call->SetLeft(std::move(left));
  }
  // f() returns here with Cur() on ")", no children, and no ParamCount from an argument list.
  if (Peek().Kind == ttRightParenthesis) {
    NextToken();
    return call;
  }
  call->EndLine = Cur().Line;
  call->EndCol = Cur().EndCol;
  std::vector<TNodePtr> arguments;
  call->ParamCount = ParseArgumentList(arguments);
  // Standard-function arity is checked only while dotDepth_ is zero. It is above zero while
  // ParseMemberAccess reads a member, including the arguments of calls inside it. An entry of -1
  // accepts any count; with counts {1, 2}, one or two arguments pass. ParamCount includes missing
  // positions.
  if (call->Kind == ntNativeStd && dotDepth_ == 0) {
    const std::vector<int>* counts = StdFunctionArgCounts(call->Value);
    if (counts) {
      bool accepted = false;
      for (int count : *counts) accepted = accepted || count == -1 || count == call->ParamCount;
      if (!accepted)
        ReportRange(call->Line(), call->Token->EndCol, Cur().Line, Cur().EndCol,
                    "Incorrect number of parameters when calling function: " + call->Name);
    }
  }
  // f(1, ): the missing argument was reported at the ")" that closes the call.
  const TSymbolNode* last = arguments.empty() ? nullptr : arguments.back().get();
  const bool closedByMissingArgument =
      Cur().Kind == ttRightParenthesis &&
      (!last || (last->Kind == ntError && last->Line() == Cur().Line && last->Col() == Cur().Col));
  for (TNodePtr& argument : arguments) call->AddChild(std::move(argument));
  // Here ")" is already the current token, so no further ")" is expected.
  if (closedByMissingArgument) return call;
  if (!ExpectPeek(ttRightParenthesis)) {
    call->EndLine = Peek().Line;
    call->EndCol = Peek().EndCol;
    // The message names the token found in place of ")"; at the end of the
    // text, the last one read.
    const TToken& found = Peek().Kind == ttEOF ? Cur() : Peek();
    ReportError(found, "Invalid function parameters, expected \")\" not \"" + found.Text + "\"");
  }
  return call;
}

// Entered with Cur() on "[". The first child is the indexed value and each later child one index,
// so a[1][2] is one IndexExpr with children a, 1, 2. A missing "]" returns nullptr.
TNodePtr TParser::ParseIndex(TNodePtr left) {
  TNodePtr node = MakeNode("IndexExpr", ntIndexExpr, Cur());
  node->AddChild(std::move(left));
  while (Cur().Kind == ttLeftBracket) {
    NextToken();
    node->AddChild(ParseExpression(1));
    if (!ExpectPeek(ttRightBracket)) return nullptr;
    // Moving onto the next "[" keeps the loop going; otherwise it ends with Cur() on "]".
    if (Peek().Kind == ttLeftBracket) NextToken();
  }
  return node;
}

// Children are the condition, the true branch and the false branch, in that order.
TNodePtr TParser::ParseTernary(TNodePtr condition) {
  TNodePtr node = MakeNode("TernaryExpr", ntTernaryExpr, Cur());
  node->AddChild(std::move(condition));
  NextToken();
  // The power bounding both branches is read from the first token of the true branch, not from
  // "?"; an identifier or literal there gives the default 1.
  const int power = BindingPower(Cur().Kind);
  node->AddChild(ParseExpression(power));
  if (!ExpectPeek(ttColon)) {
    ReportError(Cur(), "Expected \":\" in ternary operator");
    return nullptr;
  }
  // Onto the first token of the false branch.
  NextToken();
  node->AddChild(ParseExpression(power));
  return node;
}

// Entered with Cur() on "."; the member is parsed with kMemberPower, so a.b(1) keeps the call on
// b.
TNodePtr TParser::ParseMemberAccess(TNodePtr left) {
  if (EndsMemberAccess(Peek().Kind)) {
    ReportError(Cur(), "Identifier expected after \".\" not: " + Peek().Text);
    return nullptr;
  }
  if (Peek().Kind == ttEOF) {
    ReportError(Cur(), "Identifier or expression expected after \".\"");
    return nullptr;
  }
  TNodePtr node = MakeNode("DotExpr", ntInfixDotExpr, Cur());
  node->SetLeft(std::move(left));
  node->Operator.assign(1, '.');
  NextToken();
  // dotDepth_ is raised only while the member is parsed, which is what ParseCall's arity check
  // tests.
  ++dotDepth_;
  TNodePtr member = ParseExpression(kMemberPower);
  --dotDepth_;
  if (!member) {
    ReportError(*node->Token, "Incomplete expression after \".\"");
    return nullptr;
  }
  // Any member other than a postfix becomes Right, so a.b is DotExpr(a, b).
  if (member->Kind != ntPostfixExpr) {
    node->SetRight(std::move(member));
    return node;
  }
  // a.b++: the postfix operator applies to the whole access.
  TNodePtr postfix = MakeNode("PostfixExpr", ntPostfixExpr, *member->Token);
  postfix->Operator = member->Operator;
  // TakeLeft moves the identifier out of the inner postfix node, which is then discarded, so a.b++
  // becomes Postfix(DotExpr(a, b)).
  node->SetRight(member->TakeLeft());
  postfix->SetLeft(std::move(node));
  postfix->EndLine = Cur().Line;
  postfix->EndCol = Cur().EndCol;
  return postfix;
}
