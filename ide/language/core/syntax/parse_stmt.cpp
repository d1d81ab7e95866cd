// Statements of the IDE parser: import, use, break, continue, exit, return, if,
// while, until, for, foreach, switch, try.
#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/parser.h"
#include "ide/language/core/syntax/text_utils.h"

// Expects a string after import. The node's Value keeps the text as written, while the recorded
// file name gets ".zrv" appended unless its last extension is already .zrv in any case: "util"
// becomes "util.zrv", "Lib.ZRV" stays, "data.txt" becomes "data.txt.zrv".
TNodePtr TParser::ParseImport() {
  TNodePtr node = MakeNode("Import", ntImport, Cur());
  if (!ExpectPeek(ttString)) {
    ReportError(Cur(), "A file name was expected in the 'import' declaration");
    return nullptr;
  }
  node->Value = Cur().Text;
  node->ValueType = vtString;
  std::string fileName = Cur().Text;
  const size_t dot = fileName.find_last_of('.');
  const bool hasSourceExtension =
      dot != std::string::npos && ToLowerAscii(std::string_view(fileName).substr(dot)) == ".zrv";
  if (!hasSourceExtension) fileName += ".zrv";
  // imports_ and importTokens_ grow together, so equal indexes pair a file name with its token.
  imports_.push_back(std::move(fileName));
  importTokens_.push_back(Cur());
  // A trailing ";" is consumed here.
  if (Peek().Kind == ttSemicolon) NextToken();
  return node;
}

TNodePtr TParser::ParseUse() {
  // The compiler takes `use` in any scope and the module is known to the
  // whole program from then on, so no scope is reported here.
  TNodePtr group = MakeNode("uses", ntGroup, Cur());
  NextToken();
  // Returns nullptr when no identifier follows use. Each name becomes an ntModule child, so use a,
  // b gives two children.
  if (Cur().Kind != ttIdentifier) return nullptr;
  for (;;) {
    group->AddChild(MakeNode(Cur().Text, ntModule, Cur()));
    if (Peek().Kind != ttComma) return group;
    NextToken();
    NextToken();
    // A comma followed by a non-identifier ends the list silently, with Cur() on that token.
    if (Cur().Kind != ttIdentifier) return group;
  }
}

// A single-token statement with no operand.
TNodePtr TParser::ParseBreakLike(const char* name, TNodeType kind) { return MakeNode(name, kind, Cur()); }

// An operand is read unless ";" or end follows, so a bare return has no child and return x has x
// as its only child.
TNodePtr TParser::ParseExitLike(const char* name, TNodeType kind) {
  TNodePtr node = MakeNode(name, kind, Cur());
  const TTokenType next = Peek().Kind;
  if (next != ttSemicolon && next != ttEnd) {
    NextToken();
    node->AddChild(ParseExpression(1));
  }
  return node;
}

// Parses "(" expression ")" into a Condition node, returning with Cur() on ")". An assignment such
// as if (a = b) still parses to an ntAssignExpr, so it only draws a warning.
TNodePtr TParser::ParseCondition() {
  if (!ExpectPeek(ttLeftParenthesis)) {
    ReportError(Cur(), "Expected \"(\"");
    return nullptr;
  }
  NextToken();
  TNodePtr expression = ParseExpression(1);
  if (!expression) {
    ReportError(Cur(), "A condition expression was expected");
    return nullptr;
  }
  if (expression->Kind == ntAssignExpr)
    ReportError(etWarning, *expression->Token,
                "An assignment (=) was found in a conditional context. Perhaps you meant a comparison (==)?");
  TNodePtr condition = MakeNode("Condition", ntCondition, Cur());
  condition->AddChild(std::move(expression));
  if (!ExpectPeek(ttRightParenthesis)) {
    ReportError(Cur(), "Expected \")\"");
    return nullptr;
  }
  return condition;
}

// Expects then after the condition and adds the block as the only child. ParseIf then reads Cur()
// after the block for elsif, else or end.
TNodePtr TParser::ParseThen() {
  TNodePtr node = MakeNode("Then", ntThen, Cur());
  if (!ExpectPeek(ttThen)) {
    ReportError(Cur(), "Expected \"then\"");
    return nullptr;
  }
  node->AddChild(ParseBlock());
  return node;
}

// Children are Condition, Then, one Elsif per branch (each with its own Condition and Then), then
// Else. A failed first condition or then still goes in as a child, but a failed elsif condition
// abandons the whole statement.
TNodePtr TParser::ParseIf() {
  TNodePtr node = MakeNode("IfStmt", ntIfStmt, Cur());
  node->AddChild(ParseCondition());
  node->AddChild(ParseThen());
  while (Cur().Kind == ttElsif) {
    TNodePtr elsif = MakeNode("Elsif", ntElsif, Cur());
    TNodePtr condition = ParseCondition();
    if (!condition) return nullptr;
    elsif->AddChild(std::move(condition));
    elsif->AddChild(ParseThen());
    node->AddChild(std::move(elsif));
  }
  if (Cur().Kind == ttElse) {
    TNodePtr elseNode = MakeNode("Else", ntElse, Cur());
    // Copied because Cur() moves during ParseBlock, and the missing-end report points at else.
    const TToken elseToken = Cur();
    elseNode->AddChild(ParseBlock());
    node->AddChild(std::move(elseNode));
    // Semicolons after the else block are skipped before end is required.
    SkipSemicolons();
    if (Cur().Kind != ttEnd) {
      ReportError(elseToken, "Missing \"end\" at the end of the \"else\" block");
      return nullptr;
    }
  }
  if (Cur().Kind == ttEnd) {
    node->EndLine = Cur().Line;
    return node;
  }
  ReportError(*node->Token, "Missing \"end\" at the end of the \"then\" block");
  return nullptr;
}

// The fail helper reports at the given token and returns the node marked ntError, keeping the
// children parsed so far, rather than nullptr. Children are the condition and the block.
TNodePtr TParser::ParseWhile() {
  TNodePtr node = MakeNode("WhileStmt", ntWhileStmt, Cur());
  auto fail = [&](const TToken& at, const char* message) {
    ReportError(at, message);
    node->Kind = ntError;
    return std::move(node);
  };
  if (!ExpectPeek(ttLeftParenthesis)) return fail(Cur(), "Expected \"(\" after \"while\"");
  NextToken();
  TNodePtr condition = ParseExpression(1);
  if (!condition) return fail(Cur(), "Missing condition");
  node->AddChild(std::move(condition));
  if (!ExpectPeek(ttRightParenthesis)) return fail(Cur(), "Expected \")\" after the condition");
  node->AddChild(ParseBlock());
  if (Cur().Kind != ttEnd) return fail(*node->Token, "Expected \"end\" at the end of \"while\"");
  node->EndLine = Cur().Line;
  return node;
}

// Same shape as while, but every failure returns nullptr; a missing condition returns without a
// report here.
TNodePtr TParser::ParseUntil() {
  TNodePtr node = MakeNode("UntilStmt", ntUntilStmt, Cur());
  if (!ExpectPeek(ttLeftParenthesis)) {
    ReportError(Cur(), "Expected \"(\" after \"until\"");
    return nullptr;
  }
  NextToken();
  TNodePtr condition = ParseExpression(1);
  if (!condition) return nullptr;
  node->AddChild(std::move(condition));
  if (!ExpectPeek(ttRightParenthesis)) {
    ReportError(Cur(), "Expected \")\" after the condition");
    return nullptr;
  }
  node->AddChild(ParseBlock());
  if (Cur().Kind != ttEnd) {
    ReportError(Cur(), "Expected \"end\" at the end of \"until\"");
    return nullptr;
  }
  node->EndLine = Cur().Line;
  return node;
}

// Placeholder for an empty part of a for header, positioned at the current token.
TNodePtr TParser::MakeNilPart() {
  TNodePtr nil = MakeNode("Nil", ntNil, Cur());
  nil->Value = Cur().Text;
  nil->ValueType = vtNil;
  return nil;
}

// Children in order: initialisation, ForCondition group, ForUpdate group, optional filter
// expression, body block, optional Elfor. Failures mark the node ntError and return it.
TNodePtr TParser::ParseFor() {
  TNodePtr node = MakeNode("ForLoop", ntForStmt, Cur());
  auto fail = [&](const TToken& at, const char* message) {
    ReportError(at, message);
    node->Kind = ntError;
    return std::move(node);
  };
  if (!ExpectPeek(ttLeftParenthesis)) return fail(Cur(), "Expected \"(\" after \"for\"");
  // Initialisation: declared variables, an expression, or an empty part.
  if (Peek().Kind == ttSemicolon) {
    NextToken();
    node->AddChild(MakeNilPart());
  } else {
    NextToken();
    // A var initialisation goes through AddStatement; anything else is added as one expression.
    if (Cur().Kind == ttVar)
      AddStatement(node.get(), ParseVar(), true);
    else
      node->AddChild(ParseExpression(1));
    // Moves onto what must be the ";" after the initialisation.
    NextToken();
  }
  if (Cur().Kind != ttSemicolon) return fail(Cur(), "Expected \";\" after initialization");
  NextToken();
  // Condition.
  TNodePtr condition = MakeNode("ForCondition", ntGroup, Cur());
  // An empty condition leaves Cur() on its ";".
  if (Cur().Kind == ttSemicolon) {
    condition->AddChild(MakeNilPart());
  } else {
    condition->AddChild(ParseExpression(1));
    if (!ExpectPeek(ttSemicolon)) {
      ReportError(Cur(), "Expected \";\" after the condition");
      // A condition without ";" is reported and its group replaced by null, but parsing goes on.
      condition.reset();
    }
  }
  node->AddChild(std::move(condition));
  NextToken();
  // Update.
  TNodePtr update = MakeNode("ForUpdate", ntGroup, Cur());
  // The update is empty when the previous token is ";" and the current one is ")" or ";", as in
  // for (;;).
  if (Prev().Kind == ttSemicolon && (Cur().Kind == ttRightParenthesis || Cur().Kind == ttSemicolon)) {
    update->AddChild(MakeNilPart());
  } else {
    update->AddChild(ParseExpression(1));
    if (Peek().Kind == ttRightParenthesis || Peek().Kind == ttSemicolon) {
      NextToken();
    } else {
      ReportError(Cur(), "Expected \";\" or \")\" after the \"for\" update field");
      update.reset();
    }
  }
  node->AddChild(std::move(update));
  // Optional filter.
  if (Cur().Kind == ttSemicolon) {
    NextToken();
    if (Cur().Kind == ttRightParenthesis) {
      lexer_.Report(etWarning, dsParser, Prev().Line, Prev().Col, Cur().EndLine, Cur().EndCol,
                    "The filter field in the \"for\" statement is empty");
    } else {
      node->AddChild(ParseExpression(1));
      if (!ExpectPeek(ttRightParenthesis)) return fail(Cur(), "Expected \")\" at the end of the for");
    }
  } else if (Cur().Kind != ttRightParenthesis) {
    return fail(Cur(), "Expected \")\" when closing the \"for\" declaration");
  }
  node->AddChild(ParseBlock());
  if (Cur().Kind == ttElfor) {
    // The elfor block starts right after the keyword, as the compiler reads it.
    TNodePtr elfor = MakeNode("Elfor", ntElfor, Cur());
    elfor->AddChild(ParseBlock());
    node->AddChild(std::move(elfor));
  }
  if (Cur().Kind != ttEnd) return fail(*node->Token, "Expected \"end\" at the end of \"for\"");
  node->EndLine = Cur().Line;
  return node;
}

// Accepts only foreach (var name in expr); fail reports at Cur() and returns nullptr. Children are
// the iterator declaration, marked vtIterator, then the iterable, then the body.
TNodePtr TParser::ParseForeach() {
  TNodePtr node = MakeNode("ForeachLoop", ntForeachStmt, Cur());
  auto fail = [&](const std::string& message) {
    ReportError(Cur(), message);
    return nullptr;
  };
  if (!ExpectPeek(ttLeftParenthesis)) return fail("Expected \"(\" to start foreach");
  NextToken();
  if (Cur().Kind != ttVar)
    return fail(Cur().Kind == ttIdentifier ? "A variable declaration with \"var\" was expected for the iterator"
                                           : "Unexpected token in foreach declaration");
  NextToken();
  if (Cur().Kind != ttIdentifier) return fail("An identifier was expected after \"var\", not \"" + Cur().Text + "\"");
  TNodePtr variable = MakeNode(Cur().Text, ntVarDeclaration, Cur());
  variable->ValueType = vtIterator;
  node->AddChild(std::move(variable));
  if (!ExpectPeek(ttIn)) return fail("Expected keyword \"in\"");
  NextToken();
  TNodePtr iterable = ParseExpression(1);
  if (!iterable) return fail("An iterable expression was expected");
  // A literal is given a name of its own, declared just before the loop.
  TNodePtr literalTarget;
  if (iterable->Kind == ntList || iterable->Kind == ntMap || iterable->Kind == ntArray) {
    // The target name uses the node's Id: Id 42 gives "@foreach_target_42".
    const std::string target = "@foreach_target_" + std::to_string(node->Id);
    literalTarget = MakeNode(target, ntVarDeclaration, Cur());
    literalTarget->AddChild(std::move(iterable));
    iterable = MakeNode(target, ntIdentifier, Cur());
  }
  node->AddChild(std::move(iterable));
  if (!ExpectPeek(ttRightParenthesis)) return fail("Expected \")\" at the end of the foreach declaration");
  node->AddChild(ParseBlock());
  if (Cur().Kind != ttEnd) return fail("Expected \"end\" to close the foreach body");
  node->EndLine = Cur().Line;
  if (!literalTarget) return node;
  // With a literal iterable, the result is a Block holding the target declaration first and the
  // loop second, instead of the loop itself.
  TNodePtr block = MakeNode("Block", ntBlock, *node->Token);
  block->EndLine = node->EndLine;
  block->AddChild(std::move(literalTarget));
  block->AddChild(std::move(node));
  return block;
}

// Children are the subject, then one case node per case or default in source order.
TNodePtr TParser::ParseSwitch() {
  TNodePtr node = MakeNode("SwitchStmt", ntSwitchStmt, Cur());
  if (Peek().Kind != ttLeftParenthesis) {
    ReportError(Cur(), "Expected \"(\" in the switch condition");
    return nullptr;
  }
  // The parenthesised subject is read by the expression engine's grouping.
  NextToken();
  node->AddChild(ParseExpression(1));
  // After the grouping, Cur() should be on ")"; a wrong token is reported, but parsing continues.
  if (Cur().Kind != ttRightParenthesis) ReportError(Cur(), "Expected \")\" in the switch condition");
  // Onto the first case, default or end.
  NextToken();
  for (;;) {
    TNodePtr part;
    if (Cur().Kind == ttEnd) {
      // Extra default options are found only on reaching end, by counting ntCaseExpr children
      // marked vtDefault.
      int defaults = 0;
      for (const TNodePtr& child : node->Children)
        if (child->Kind == ntCaseExpr && child->ValueType == vtDefault) ++defaults;
      if (defaults >= 2) {
        ReportError(Cur(), "A \"select\" statement can only have one default option");
        return nullptr;
      }
      node->EndLine = Cur().Line;
      return node;
    }
    if (Cur().Kind == ttEOF) {
      ReportError(Cur(), "Switch statement without \"end\"");
      return nullptr;
    }
    if (Cur().Kind == ttCase) {
      // A case holds its values, then its block, so case 1, 2: gives children 1, 2 and the block.
      part = MakeNode("CaseExpr", ntCaseExpr, Cur());
      part->ValueType = vtInteger;
      NextToken();
      part->AddChild(ParseExpression(1));
      while (Peek().Kind == ttComma) {
        NextToken();
        NextToken();
        part->AddChild(ParseExpression(1));
      }
    } else if (Cur().Kind == ttDefault) {
      // A default shares the ntCaseExpr kind, is told apart by vtDefault, and holds only its
      // block.
      part = MakeNode("DefaultExpr", ntCaseExpr, Cur());
      part->ValueType = vtDefault;
    } else {
      ReportError(Cur(), "Expected \"case\" or \"default\", not " + Cur().Text);
      return nullptr;
    }
    if (!ExpectPeek(ttColon)) return nullptr;
    part->AddChild(ParseCaseBlock());
    // Semicolons after the case block are skipped so Cur() sits on the next case, default or end.
    SkipSemicolons();
    node->AddChild(std::move(part));
  }
}

// Children are the try block, then a Catch node holding the exception variable declaration and its
// block. Failures return the node marked ntError.
TNodePtr TParser::ParseTry() {
  TNodePtr node = MakeNode("TryCatch", ntTryStmt, Cur());
  auto fail = [&](const TToken& at, const char* message) {
    ReportError(at, message);
    node->Kind = ntError;
    return std::move(node);
  };
  node->AddChild(ParseBlock());
  if (Cur().Kind != ttCatch) return fail(Cur(), "Expected \"catch\" after the try block");
  // The Catch node goes into the tree first; the pointer AddChild returns lets the variable and
  // block be added to it afterwards.
  TSymbolNode* catchNode = node->AddChild(MakeNode("Catch", ntCatch, Cur()));
  if (!ExpectPeek(ttLeftParenthesis)) return fail(Peek(), "Expected \"(\" after \"catch\"");
  if (!ExpectPeek(ttVar)) return fail(Peek(), "Expected \"var\" inside catch");
  // ParseVar starts with Cur() on var, where ExpectPeek left it.
  AddStatement(catchNode, ParseVar(), true);
  if (!ExpectPeek(ttRightParenthesis)) return fail(Peek(), "Expected \")\" after the exception variable");
  catchNode->AddChild(ParseBlock());
  if (Cur().Kind != ttEnd) return fail(Cur(), "Expected \"end\" to close the try-catch block");
  node->EndLine = Cur().Line;
  return node;
}
