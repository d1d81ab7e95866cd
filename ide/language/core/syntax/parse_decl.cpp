// Declarations of the IDE parser: enum, class with its def and operator
// members, functions and parameter lists, struct, const (with the folding of
// its value) and var (with the shadowing warning and array dimensions).
#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/parser.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

struct FoldedValue {
  // A vtDefault type with empty text means "does not fold".
  std::string text;
  TValueType type = vtDefault;
};

bool IsNumberType(TValueType type) { return type == vtInteger || type == vtFloat; }

// A literal, or a sign or negation applied to one; anything else does not fold.
FoldedValue Fold(const TSymbolNode* node) {
  // A null node does not fold.
  if (!node) return {};
  switch (node->Kind) {
    case ntInteger: return {node->Value, vtInteger};
    case ntFloat: return {node->Value, vtFloat};
    case ntString: return {node->Value, vtString};
    case ntBoolean: return {ToLowerAscii(node->Value), vtBoolean};
    case ntNil: return {"nil", vtNil};
    case ntPrefixExpr: {
      FoldedValue operand = Fold(node->Right.get());
      // If the operand does not fold, neither does the prefix expression, so "-x" or "-(3)" gives
      // vtDefault.
      if (operand.type == vtDefault) return {};
      // Sign and negation work on the text: "-5" gives "-5" as vtInteger, and "not true" gives
      // "false".
      if (node->Operator == "-" && IsNumberType(operand.type)) return {"-" + operand.text, operand.type};
      if (node->Operator == "+" && IsNumberType(operand.type)) return operand;
      if ((node->Operator == "!" || SameTextIgnoringCase(node->Operator, "not")) && operand.type == vtBoolean)
        return {SameTextIgnoringCase(operand.text, "true") ? "false" : "true", vtBoolean};
      return {};
    }
    default:
      return {};
  }
}

// These kinds count as earlier declarations when WarnIfShadowing scans a scope that is not a block
// or the root.
bool IsShadowable(TNodeType kind) {
  return kind == ntConstant || kind == ntVarDeclaration || kind == ntFunction || kind == ntEnum ||
         kind == ntStruct || kind == ntClass || kind == ntMethod;
}

// Operator methods: the token kind, the parameter count it takes, its name, and
// the operator as the count error shows it.
struct OperatorOverload {
  TTokenType kind;
  int params;
  const char* name;
  const char* shown;
};
// ttMinus appears twice: binary with two parameters and negation with one. The lookup tells them
// apart by the parameter count.
const OperatorOverload kOverloads[] = {
    {ttMinus, 2, "@opSUB", "-"},     {ttMinus, 1, "@opNEGATION", "-"}, {ttPlus, 2, "@opADD", "+"},
    {ttMult, 2, "@opMUL", "*"},      {ttDiv, 2, "@opDIV", "div"},      {ttEqu, 2, "@opEQU", "=="},
    {ttGrt, 2, "@opGRT", ">"},       {ttLes, 2, "@opLES", "<"},        {ttGeq, 2, "@opGEQ", ">="},
    {ttLeq, 2, "@opLEQ", "<="},      {ttNeq, 2, "@opNEQ", "!="},       {ttNot, 1, "@opNOT", "!"},
    {ttOrBinary, 2, "@opORB", "|"},  {ttAndBinary, 2, "@opANDB", "&"},
};

}  // namespace

void TParser::TakeDeclaredName(TSymbolNode& node) {
  // The node's token spans from its keyword to the end of the name.
  node.Name = Cur().Text;
  node.Token->EndLine = Cur().EndLine;
  node.Token->EndCol = Cur().EndCol;
}

TNodePtr TParser::ParseEnum() {
  // Moves from "enum" to the name.
  NextToken();
  if (Cur().Kind != ttIdentifier) {
    // The range runs from the "enum" keyword to the bad token.
    ReportRange(Prev().Line, Prev().Col, Cur().Line, Cur().EndCol,
                "\"enum\" declaration: Expected identifier for enum name");
    return nullptr;
  }
  TNodePtr node = MakeNode(Cur().Text, ntEnum, Cur());
  NextToken();
  // Reaching EOF before "end" fails the identifier test below, so an unclosed enum is reported as
  // a missing member and gives nullptr.
  while (Cur().Kind != ttEnd) {
    if (Cur().Kind != ttIdentifier) {
      ReportError(Cur(), "\"enum\" declaration: Expected identifier for enum member");
      return nullptr;
    }
    TSymbolNode* member = node->AddChild(MakeNode(Cur().Text, ntEnumMember, Cur()));
    NextToken();
    if (Cur().Kind == ttAssign) {
      NextToken();
      // A negative value is a minus sign before the integer, as the compiler takes it.
      const bool negative = Cur().Kind == ttMinus && Peek().Kind == ttInteger;
      if (negative) NextToken();
      if (Cur().Kind != ttInteger && Cur().Kind != ttString) {
        ReportError(Cur(), "\"enum\" member assignment: Expected integer or string");
        return nullptr;
      }
      // For example, "A = -3" stores the value "-3" with type vtInteger.
      member->Value = negative ? "-" + Cur().Text : Cur().Text;
      member->ValueType = Cur().Kind == ttInteger ? vtInteger : vtString;
      NextToken();
    }
    // The comma between members is optional, as in the compiler.
    if (Cur().Kind == ttComma)
      NextToken();
    else if (Cur().Kind != ttEnd && Cur().Kind != ttIdentifier)
      return MakeNode("\"enum\" declaration: Expected comma or \"end\"", ntError, Cur());
  }
  // Returns with the current token still on the closing "end". Members written without commas, as
  // in "A B C", are all accepted.
  node->EndLine = Cur().Line;
  return node;
}

TNodePtr TParser::ParseClass() {
  TNodePtr node = MakeNode("ClassDeclaration", ntClass, Cur());
  // On success the current token is the class name.
  if (!ExpectPeek(ttIdentifier)) {
    ReportError(Cur(), "An identifier was expected for the class name");
    return nullptr;
  }
  TakeDeclaredName(*node);
  // ": Base" adds the base name as the class's first ntIdentifier child.
  if (Peek().Kind == ttColon) {
    NextToken();
    if (!ExpectPeek(ttIdentifier)) {
      ReportError(Cur(), "An identifier was expected for the base class");
      return nullptr;
    }
    node->AddChild(MakeNode(Cur().Text, ntIdentifier, Cur()));
  }
  node->Parent = currentScope_;  // seen by the shadowing test of its members' locals
  if (!ParseClassBody(node.get())) {
    ReportError(Cur(), "Error parsing class body");
    return nullptr;
  }
  // The end position is the start of the "end" token.
  node->EndLine = Cur().Line;
  node->EndCol = Cur().Col;
  return node;
}

bool TParser::ParseClassBody(TSymbolNode* classNode) {
  // Moves past the class name or the base name; the loop ends with the current token on the
  // class's "end".
  NextToken();
  while (Cur().Kind != ttEnd) {
    switch (Cur().Kind) {
      case ttEOF:
        ReportError(Cur(), "Expected \"end\" at the end of class \"" + classNode->Name + "\"");
        // EOF is the only way this returns false.
        return false;
      case ttSemicolon:
        NextToken();
        break;
      case ttDef: {
        // The flag is set only while a member is being parsed.
        inClassMember_ = true;
        TNodePtr method = ParseFunctionDeclaration(classNode);
        inClassMember_ = false;
        if (method) {
          const std::string name = method->Name;
          classNode->AddChild(std::move(method));
          // This "end" closes the method, not the class, so it is consumed here. Otherwise the
          // loop would stop on it.
          if (Cur().Kind == ttEnd)
            NextToken();
          else
            ReportError(Cur(), "Missing \"end\" to close the method \"" + name + "\"");
        } else if (Cur().Kind != ttEOF) {
          // Skipping one token after a failed method keeps the loop moving forward.
          NextToken();
        }
        break;
      }
      case ttPrivate:
        // "private a, b": names of private fields, which the compiler
        // accepts; the tree keeps nothing of them (fields come from
        // assignments to this.name).
        NextToken();
        // Consumes "a, b, c" and stops at the first name that is not followed by a comma.
        while (Cur().Kind == ttIdentifier) {
          NextToken();
          if (Cur().Kind != ttComma) break;
          NextToken();
        }
        break;
      case ttOperator: {
        inClassMember_ = true;
        classNode->AddChild(ParseOperatorMethod(classNode));
        inClassMember_ = false;
        if (Cur().Kind == ttEnd) NextToken();
        break;
      }
      default:
        ReportRange(Cur().Line, Cur().Col, Cur().Line, Cur().EndCol,
                    "Unexpected token in class body: \"" + Cur().Text + "\"");
        // Resynchronizes by skipping to a token that can start a member, or to "end" or EOF.
        do {
          NextToken();
        } while (Cur().Kind != ttEnd && Cur().Kind != ttEOF && Cur().Kind != ttDef && Cur().Kind != ttPrivate &&
                 Cur().Kind != ttOperator);
    }
  }
  return true;
}

TNodePtr TParser::ParseOperatorMethod(TSymbolNode* classNode) {
  TNodePtr node = MakeNode("Method", ntMethod, Cur());
  node->IsMethod = true;
  NextToken();
  // The node's token becomes the operator symbol, so its position points at the operator and not
  // at "operator".
  node->Token = Cur();
  const TTokenType operatorKind = Cur().Kind;
  const std::string operatorText = Cur().Text;
  if (!ExpectPeek(ttLeftParenthesis)) {
    ReportError(Cur(), "Expected parenthesis after " + operatorText);
    return nullptr;
  }
  std::vector<TNodePtr> parameters = ParseParameterList();
  node->ParamCount = static_cast<int32_t>(parameters.size());
  for (TNodePtr& parameter : parameters) node->AddChild(std::move(parameter));
  // known is the first table entry for the operator, and match is the first whose parameter count
  // fits. "operator -(a)" matches @opNEGATION; "operator -(a, b, c)" is known but has no match, so
  // it gets the count error. "%" is not in the table, so it cannot be overloaded.
  const OperatorOverload* match = nullptr;
  const OperatorOverload* known = nullptr;
  for (const OperatorOverload& overload : kOverloads) {
    if (overload.kind != operatorKind) continue;
    if (!known) known = &overload;
    if (overload.params == node->ParamCount) {
      match = &overload;
      break;
    }
  }
  if (!known) {
    ReportError(Cur(), "Operator cannot be overloaded");
    return nullptr;
  }
  if (!match) {
    ReportError(Cur(), std::string("Incorrect number of parameters to overload the \"") + known->shown + "\" operator");
    return nullptr;
  }
  node->Name = match->name;
  node->Parent = classNode;
  // The body block hangs below the method node.
  node->AddChild(ParseBlock(node.get()));
  return node;
}

TNodePtr TParser::ParseFunctionDeclaration(TSymbolNode* classNode) {
  // Only "def" makes a method. Any other keyword is parsed as a plain function.
  const bool isMethod = Cur().Kind == ttDef;
  TNodePtr node = isMethod ? MakeNode("Method", ntMethod, Cur()) : MakeNode("Function", ntFunction, Cur());
  node->IsMethod = isMethod;
  // "def private name(...)": a private method, as the compiler reads it.
  if (isMethod && Peek().Kind == ttPrivate) NextToken();
  // A name that lexes as ttNativeStd is accepted, as is an ordinary identifier.
  if (Peek().Kind != ttIdentifier && Peek().Kind != ttNativeStd) {
    ReportError(Cur(), "Malformed function declaration");
    return nullptr;
  }
  NextToken();
  TakeDeclaredName(*node);
  // A missing "(" gives nullptr without a report of its own here.
  if (!ExpectPeek(ttLeftParenthesis)) return nullptr;
  std::vector<TNodePtr> parameters = ParseParameterList();
  node->ParamCount = static_cast<int32_t>(parameters.size());
  for (TNodePtr& parameter : parameters) node->AddChild(std::move(parameter));
  // While its body is parsed the function hangs below its scope, so that a
  // local declaration sees the parameters and the function's own name.
  node->Parent = classNode ? classNode : currentScope_;
  TNodePtr body = ParseBlock(node.get());
  // With no "end", the function becomes an ntError node without its body.
  if (Cur().Kind == ttEOF) {
    ReportError(*node->Token, "Missing \"end\" at the end of function \"" + node->Name + "\"");
    node->Kind = ntError;
    return node;
  }
  // The function and its body both end at the "end" token, which is left current for the caller to
  // consume.
  body->EndLine = node->EndLine = Cur().Line;
  body->EndCol = node->EndCol = Cur().Col;
  node->AddChild(std::move(body));
  return node;
}

std::vector<TNodePtr> TParser::ParseParameterList() {
  std::vector<TNodePtr> parameters;
  // On entry the current token is "(". For "()" this returns with the current token on ")".
  if (Peek().Kind == ttRightParenthesis) {
    NextToken();
    return parameters;
  }
  // Whatever the token, it names a parameter.
  NextToken();
  // Any token kind becomes a parameter name: "(1, x)" gives parameters named "1" and "x".
  parameters.push_back(MakeNode(Cur().Text, ntVarDeclaration, Cur()));
  while (Peek().Kind == ttComma) {
    NextToken();
    NextToken();
    parameters.push_back(MakeNode(Cur().Text, ntVarDeclaration, Cur()));
  }
  // A missing ")", as in "(a b)", empties the list, so ParamCount becomes 0.
  if (!ExpectPeek(ttRightParenthesis)) parameters.clear();
  return parameters;
}

TNodePtr TParser::ParseStruct() {
  TNodePtr node = MakeNode("StructDeclaration", ntStruct, Cur());
  if (!ExpectPeek(ttIdentifier)) {
    ReportError(Cur(), "An identifier was expected for the struct name");
    return nullptr;
  }
  TakeDeclaredName(*node);
  NextToken();
  while (Cur().Kind != ttEnd) {
    if (Cur().Kind == ttEOF) {
      ReportError(Cur(), "Expected \"end\" at the end of struct \"" + node->Name + "\"");
      // At EOF the struct is returned after the report, not nullptr.
      return node;
    }
    if (Cur().Kind == ttSemicolon) {
      NextToken();
    } else if (Cur().Kind == ttVar) {
      AddStatement(node.get(), ParseVar(), false);
      // ParseVar leaves the current token on the last token of the declaration, so this steps past
      // it.
      NextToken();
    } else {
      ReportError(Cur(), "Only \"var\" field declarations are allowed inside struct \"" + node->Name + "\"");
      // Resynchronizes by skipping to the next "var", "end" or EOF.
      do {
        NextToken();
      } while (Cur().Kind != ttEnd && Cur().Kind != ttEOF && Cur().Kind != ttVar);
    }
  }
  node->EndLine = Cur().Line;
  node->EndCol = Cur().Col;
  return node;
}

TNodePtr TParser::ParseConst() {
  NextToken();
  if (Cur().Kind != ttIdentifier) {
    const char* message = "Constant declaration: Expected identifier";
    ReportError(Cur(), message);
    // An error node named by the message is returned, rather than nullptr.
    return MakeNode(message, ntError, Cur());
  }
  const std::string name = Cur().Text;
  if (Peek().Kind != ttAssign) {
    const char* message = "Constant declaration: Expected \"=\"";
    ReportError(Cur(), message);
    return MakeNode(message, ntError, Cur());
  }
  NextToken();
  NextToken();
  TNodePtr value = ParseExpression(1);
  // "const N = -5" folds to "-5" as vtInteger. "const M = N + 1" does not fold: the text is empty
  // and the type is vtDefault.
  const FoldedValue folded = Fold(value.get());
  // The constant's token is the value's last token.
  TNodePtr node = MakeNode(name, ntConstant, Cur());
  node->Value = folded.text;
  node->ValueType = folded.type;
  node->AddChild(std::move(value));
  return node;
}

void TParser::WarnIfShadowing(const TSymbolNode& declaration) {
  // The enclosing scopes, not the current one; only what is parsed so far.
  for (TSymbolNode* scope = currentScope_->Parent; scope; scope = scope->Parent) {
    const TSymbolNode* found = nullptr;
    // Blocks and the root are searched through the shadow index. Any other scope, such as a
    // function, method, class or struct, is searched through its direct children, which include a
    // function's parameters.
    if (scope->Kind == ntRoot || scope->Kind == ntBlock) {
      found = shadowIndex_.FirstIn(scope, declaration.Name);
    } else {
      for (const TNodePtr& child : scope->Children)
        if (child && IsShadowable(child->Kind) && child->Name == declaration.Name) {
          found = child.get();
          break;
        }
    }
    // A function whose body is being parsed is not yet a child of its scope.
    if (!found && (scope->Kind == ntFunction || scope->Kind == ntMethod) && scope->Name == declaration.Name)
      found = scope;
    if (found) {
      ReportError(etWarning, *declaration.Token,
                  "The variable \"" + declaration.Name + "\" shadows a declaration on line " +
                      std::to_string(found->Line()));
      return;
    }
  }
}

TNodePtr TParser::ParseVar() {
  // Starts on "var" and returns a group node with one ntVarDeclaration per name.
  TNodePtr group = MakeNode("vars", ntGroup, Cur());
  if (Peek().Kind != ttIdentifier) {
    ReportError(Cur(), "An identifier was expected in the variable declaration");
    // With no name after "var", the group is returned empty.
    return group;
  }
  NextToken();
  for (;;) {
    TSymbolNode* declaration = group->AddChild(MakeNode(Cur().Text, ntVarDeclaration, Cur()));
    WarnIfShadowing(*declaration);
    // The name token is copied because the NextToken calls for the dimensions and the initializer
    // end the life of the current token's slot.
    const TToken name = Cur();
    TNodePtr dimensions;
    while (Peek().Kind == ttLeftBracket) {
      // All brackets share one ArrayDimension node: "var m[2][3]" gives one ntArray with two size
      // children.
      if (!dimensions) dimensions = MakeNode("ArrayDimension", ntArray, name);
      NextToken();
      NextToken();
      TNodePtr size = ParseExpression(1);
      if (size)
        dimensions->AddChild(std::move(size));
      else
        ReportError(Cur(), "A dimension expression was expected in the array declaration");
      if (!ExpectPeek(ttRightBracket)) ReportError(Cur(), "Expected \"]\" in the array declaration");
    }
    // The dimensions are added before the initializer, so an array's initializer comes after them.
    declaration->AddChild(std::move(dimensions));
    if (Peek().Kind == ttAssign) {
      NextToken();
      NextToken();
      declaration->AddChild(ParseExpression(1));
    }
    // Without a comma, the current token is left on the last token of the declaration.
    if (Peek().Kind != ttComma) break;
    NextToken();
    NextToken();
    // "var a, 1" stops after the comma with the current token on the "1", without any report.
    if (Cur().Kind != ttIdentifier) break;
  }
  return group;
}
