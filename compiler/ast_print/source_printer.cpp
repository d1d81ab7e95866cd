// toSource: a one-line, fully parenthesised rendering of a node and everything below it.
#include <cstdio>

#include "compiler/front/ast.h"

namespace {

// A null child renders as empty text, so missing parts vanish from the output instead of failing.
std::string sourceOf(const ASTNode* node) { return node ? node->toSource() : std::string(); }

// Appends the pieces in order (also keeps g++ 12 from a false -Wrestrict on "x" + string).
template <typename... Pieces>
std::string cat(const Pieces&... pieces) {
  std::string out;
  ((out += pieces), ...);
  return out;
}

template <typename T>
std::string joinEach(const std::vector<T*>& nodes, const char* after) {
  std::string out;
  for (const T* node : nodes) out += sourceOf(node) + after;
  return out;
}

// The same trailing-separator pattern ends in ";": x = 1 and y = 2 give "x  =  1 , y  =  2 , ;",
// and a null value leaves "x  =   , ".
std::string tableSource(const ASTNamedTable& table) {
  std::string out;
  for (const ASTNamedTable::Entry& entry : table) out += entry.name + "  =  " + sourceOf(entry.value) + " , ";
  return out + ";";
}

// %f always prints six decimals, so 3 becomes 3.000000.
std::string formatFloat(double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}

}  // namespace

// The program's token text is its first statement's; an empty program or a null first statement
// gives empty text.
std::string ASTProgram::tokenText() const {
  return statements.empty() || statements.front() == nullptr ? std::string() : statements.front()->tokenText();
}

std::string ASTProgram::toSource() const { return joinEach(statements, "\n"); }

std::string ASTBlockStmt::toSource() const { return "{ " + joinEach(statements, " ") + "}"; }

std::string ASTExpStmt::toSource() const { return sourceOf(expression) + ";"; }

// The keyword comes from the statement's token text; a return without a value prints the keyword,
// a space and ";".
std::string ASTReturnStmt::toSource() const { return token.text + " " + sourceOf(value) + ";"; }

std::string ASTRefStmt::toSource() const {
  return token.text + identifier.toSource() + " = " + sourceOf(value) + ";";
}

std::string ASTIfThenStmt::toSource() const {
  std::string out = "if ";
  // Conditions and blocks are paired by index: a condition without a matching block is followed by
  // an empty line, and blocks past the last condition are not printed. No space separates a
  // condition from then, e.g. "(a<b)then".
  for (std::size_t i = 0; i < conditions.size(); i++) {
    out += sourceOf(conditions[i]) + "then\n";
    out += (i < blocks.size() ? sourceOf(blocks[i]) : std::string()) + "\n";
  }
  if (elseBlock) out += " else  \n" + elseBlock->toSource();
  return out;
}

std::string ASTWhileStmt::toSource() const { return "while " + sourceOf(condition) + " " + sourceOf(body); }

std::string ASTForLoopStmt::toSource() const {
  std::string out = "for " + sourceOf(initClause) + " " + sourceOf(condition) + " " + sourceOf(step) + " ";
  // The extra clause and the elfor block are written only when present, and the elfor block comes
  // after the body.
  if (extraClause) out += extraClause->toSource() + " ";
  out += sourceOf(body);
  if (elforBlock) out += cat(" ", elforBlock->toSource());
  std::fputs("\nNodo : ", stdout);
  std::fputs(out.c_str(), stdout);
  return out;
}

std::string ASTFunctionDecl::toSource() const {
  return token.text + " (" + joinEach(parameters, ", ") + ")" + sourceOf(body);
}

std::string ASTFunctionLiteral::toSource() const {
  return token.text + " (" + joinEach(parameters, ", ") + ")" + sourceOf(body);
}

std::string ASTCallExpr::toSource() const { return sourceOf(callee) + "(" + joinEach(arguments, ", ") + ")"; }

std::string ASTIndexExpr::toSource() const {
  return cat("(", sourceOf(target), "[", joinEach(indices, ", "), "])");
}

std::string ASTTernaryExpression::toSource() const {
  return cat("(", sourceOf(condition), " ? ", sourceOf(thenValue), " : ", sourceOf(elseValue), ")");
}

std::string ASTCaseExpr::toSource() const {
  // A default case prints no values; otherwise the values carry a trailing " , " from joinEach.
  if (isDefault) return "default " + sourceOf(body);
  return "case " + joinEach(values, " , ") + " : " + sourceOf(body);
}

std::string ASTSwitchExpr::toSource() const {
  return "switch (" + sourceOf(subject) + ")\n{\n" + joinEach(cases, "\n") + "}";
}

std::string ASTConstant::toSource() const { return "const " + name + " = " + sourceOf(value); }

std::string ASTAssignExpr::toSource() const {
  // The operator text sits between the operands with no spaces added, here and in the infix form:
  // with "+", a and b become "(a+b)".
  return cat("(", sourceOf(target), operatorText, sourceOf(value), ")");
}

std::string ASTInfixExpr::toSource() const {
  return cat("(", sourceOf(left), operatorText, sourceOf(right), ")");
}

std::string ASTInfixDotExpr::toSource() const { return cat("(", sourceOf(left), ".", sourceOf(right), ")"); }

std::string ASTPrefixExpr::toSource() const { return "(" + operatorText + sourceOf(operand) + ")"; }

std::string ASTPostfixExpr::toSource() const { return cat("(", sourceOf(operand), operatorText, ")"); }

std::string ASTArrayDecl::toSource() const {
  // Each dimension gets its own brackets: name m with dimensions 3 and 4 prints "( m[3][4] )".
  std::string out = "( " + name;
  for (const ASTNode* dimension : dimensions) out += cat("[", sourceOf(dimension), "]");
  return out + " )";
}

std::string ASTClassDecl::toSource() const {
  std::string out = "( class " + name;
  // The extends clause is left out when there is no superclass or the superclass is a nil node.
  if (superclass && superclass->kind() != nNil) out += " extends " + superclass->toSource();
  out += ": \n{\n";
  for (const ASTNamedTable::Entry& entry : fields) out += "    " + entry.name + "=" + sourceOf(entry.value) + "\n";
  for (const ASTFunctionDecl* method : methods) out += "    " + sourceOf(method) + "\n";
  return out + "}\n";
}

std::string ASTVarStatement::toSource() const { return tableSource(variables); }

std::string ASTEnumStatement::toSource() const { return tableSource(members); }

std::string ASTImportStatement::toSource() const { return "import " + fileName + ";"; }

std::string ASTUseStatement::toSource() const {
  std::string out = "use ";
  // Unlike joinEach, the separator goes before every module but the first: "use a , b".
  for (std::size_t i = 0; i < modules.size(); i++) out += (i ? " , " : "") + modules[i];
  return out;
}

std::string ASTList::toSource() const { return "[ " + joinEach(elements, " , ") + "]"; }

std::string ASTMap::toSource() const { return "MAP: Sin terminar implementacion "; }

std::string ASTTypeExpr::toSource() const { return "Type (" + sourceOf(operand) + ")"; }

std::string ASTBreakStmt::toSource() const { return "break;"; }

std::string ASTContinueStmt::toSource() const { return "continue;"; }

std::string ASTForeachLoopStmt::toSource() const { return "( foreach )"; }

std::string ASTExitStmt::toSource() const { return "exit " + sourceOf(value); }

std::string ASTTryCatchStmt::toSource() const {
  std::string out = "try " + sourceOf(tryBlock);
  // The catch header is written only when there is a catch declaration, and only its first
  // variable's name is used; the catch block is printed either way.
  if (catchDeclaration) {
    if (catchDeclaration->variables.empty())
      out += " catch() ";
    else
      out += " catch(var " + catchDeclaration->variables.at(0).name + ") ";
  }
  return out + sourceOf(catchBlock) + " end";
}

std::string ASTInteger::toSource() const { return std::to_string(value); }

std::string ASTFloat::toSource() const { return formatFloat(value); }

std::string ASTBoolean::toSource() const { return value ? "true" : "false"; }

std::string ASTIdentifier::toSource() const { return name; }

std::string ASTNativeStd::toSource() const { return name; }

std::string ASTNil::toSource() const { return text; }

std::string ASTThis::toSource() const { return text; }

std::string ASTSuper::toSource() const { return text; }

// The string's value is printed as is, without quotes or escaping.
std::string ASTString::toSource() const { return value; }

std::string ASTIterator::toSource() const { return token.text; }

// These three render as empty text.
std::string ASTArray::toSource() const { return std::string(); }

std::string ASTStructDecl::toSource() const { return std::string(); }

std::string ASTUntilStmt::toSource() const { return std::string(); }
