// toGraphviz: a Graphviz (DOT) rendering, one box per node labelled with its id.
#include <cstdio>

#include "compiler/front/ast.h"

namespace {

// Texts taken from nodes go inside double-quoted labels.
std::string escapeLabel(const std::string& text) {
  // Quotes and backslashes get a backslash, a newline becomes DOT's two-character escape \n, and
  // carriage returns are dropped, so a"b\c comes out as a\"b\\c.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

// Every node's output starts with its id and a newline because edge writes "    parent -> " and
// then calls the child's toGraphviz; this id closes that edge line, e.g. "    0 -> 4" followed by
// node 4's declaration.
std::string head(const ASTNode* node) { return std::to_string(node->id) + "\n"; }

// The declaration line; label holds the pieces after the id, without the closing quote.
std::string declaration(const ASTNode* node, const std::string& label) {
  // The label repeats the id before the given pieces; the \l sequences those pieces carry are
  // DOT's left-justified line breaks.
  const std::string id = std::to_string(node->id);
  return "    " + id + " [label=\"" + id + label + "\"]\n";
}

// A null child adds nothing, so optional children simply vanish; otherwise the child's whole
// subtree is rendered recursively, as deep as the tree goes.
std::string edge(const ASTNode* from, const ASTNode* to) {
  if (to == nullptr) return std::string();
  return "    " + std::to_string(from->id) + " -> " + to->toGraphviz();
}

// Draws an edge to each child in order; null entries are skipped by edge.
template <typename T>
std::string edges(const ASTNode* from, const std::vector<T*>& children) {
  std::string out;
  for (const T* child : children) out += edge(from, child);
  return out;
}

// A table entry: the owner's declaration naming the entry, a provisional label for the
// value node, then the edge to the value.
std::string tableEntries(const ASTNode* owner, const ASTNamedTable& table, const std::string& title) {
  std::string out;
  const std::string ownerId = std::to_string(owner->id);
  for (const ASTNamedTable::Entry& entry : table) {
    const std::string name = escapeLabel(entry.name);
    out += declaration(owner, title + name);
    // An entry with a null value still adds the owner's declaration but no value label or edge; an
    // empty table leaves only the head.
    if (entry.value == nullptr) continue;
    out += "    " + std::to_string(entry.value->id) + " [label =\"" + ownerId + " Var : " + name + "\"]\n";
    out += edge(owner, entry.value);
  }
  return out;
}

// Unlike edge, this finishes the edge line itself with the label attribute and a newline, so the
// head the child then writes stands alone as a bare node statement.
std::string labelledEdge(const ASTNode* from, const ASTNode* to, const char* label) {
  if (to == nullptr) return std::string();
  return "    " + std::to_string(from->id) + " -> " + std::to_string(to->id) + " [label=\"" + label + "\"]\n" +
         to->toGraphviz();
}

// %f gives six decimals (2.5 becomes 2.500000); even the largest double written this way stays
// well under 512 characters.
std::string formatFloat(double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}

}  // namespace

// The program writes no head because it is the graph itself: it opens the digraph with boxes as
// the default shape, declares the root again before each statement's edge and ends with a brace
// and no trailing newline. An empty program yields only the header and the brace.
std::string ASTProgram::toGraphviz() const {
  const std::string id = std::to_string(this->id);
  std::string out = "digraph{\n    node [shape=box]\n";
  for (const ASTNode* statement : statements) {
    out += "    " + id + " [label=\"" + id + " Root\\l--------\"]\n";
    out += edge(this, statement);
  }
  return out + "}";
}

std::string ASTInteger::toGraphviz() const {
  return head(this) + declaration(this, " Integer\\l" + std::to_string(value));
}

std::string ASTFloat::toGraphviz() const { return head(this) + declaration(this, " Float\\l" + formatFloat(value)); }

std::string ASTBoolean::toGraphviz() const {
  return head(this) + declaration(this, std::string(" Bool\\l") + (value ? "1" : "0"));
}

std::string ASTString::toGraphviz() const { return head(this) + declaration(this, " String\\l" + escapeLabel(value)); }

std::string ASTNil::toGraphviz() const { return head(this) + declaration(this, " nil"); }

std::string ASTStructDecl::toGraphviz() const {
  std::string out = head(this) + declaration(this, " Struct Declare\\l" + escapeLabel(name));
  // Only each field's default value is drawn, as an edge; field names never appear, and a field
  // without a default adds nothing.
  for (const ASTStructField& field : fields) out += edge(this, field.defaultValue);
  return out;
}

std::string ASTFunctionLiteral::toGraphviz() const {
  return head(this) + declaration(this, " Function Literal \xC2\xBF?");
}

std::string ASTFunctionDecl::toGraphviz() const {
  return head(this) + declaration(this, " Function Declare\\l-----------------------\\l" + escapeLabel(name)) +
         edge(this, body);
}

std::string ASTEnumStatement::toGraphviz() const {
  return head(this) + tableEntries(this, members, " Enum Declare\\l-----------------\\l");
}

std::string ASTClassDecl::toGraphviz() const {
  std::string out = head(this) + declaration(this, " Class Declare\\l" + escapeLabel(name));
  // Field values come first, then methods; a field with a null value adds nothing.
  for (const ASTNamedTable::Entry& entry : fields) out += edge(this, entry.value);
  return out + edges(this, methods);
}

std::string ASTVarStatement::toGraphviz() const {
  return head(this) + tableEntries(this, variables, " Var Declare\\l-----------------\\l");
}

// Only the head: the node gets no label attribute, so DOT labels it with its id, and its children
// are not drawn.
std::string ASTTypeExpr::toGraphviz() const { return head(this); }

std::string ASTIdentifier::toGraphviz() const {
  return head(this) + declaration(this, " Identifier\\l" + escapeLabel(name));
}

std::string ASTCallExpr::toGraphviz() const {
  // The callee appears only as its token text in the label, never as a child subtree; a null
  // callee leaves just "()".
  const std::string calleeText = callee ? callee->tokenText() : std::string();
  return head(this) + declaration(this, " Call\\l" + escapeLabel(calleeText) + "()") + edges(this, arguments);
}

std::string ASTIndexExpr::toGraphviz() const {
  return head(this) + declaration(this, " Index Expr\\l") + edge(this, target) + edges(this, indices);
}

std::string ASTPrefixExpr::toGraphviz() const {
  return head(this) + declaration(this, " Prefix Expr\\l" + escapeLabel(operatorText)) + edge(this, operand);
}

std::string ASTPostfixExpr::toGraphviz() const {
  return head(this) + declaration(this, " Postfix Expr\\l" + escapeLabel(operatorText)) + edge(this, operand);
}

std::string ASTInfixExpr::toGraphviz() const {
  // The same declaration is written before each operand's edge; DOT treats repeated statements for
  // one id as a single node, so one box results.
  const std::string line = declaration(this, " Infix Expr\\l" + escapeLabel(operatorText));
  return head(this) + line + edge(this, left) + line + edge(this, right);
}

std::string ASTInfixDotExpr::toGraphviz() const {
  return head(this) + declaration(this, " Infix Dot") + edge(this, left) + edge(this, right);
}

std::string ASTTernaryExpression::toGraphviz() const { return head(this); }

std::string ASTAssignExpr::toGraphviz() const {
  return head(this) + declaration(this, " Assign\\l-------------\\l=") + edge(this, target) + edge(this, value);
}

std::string ASTCaseExpr::toGraphviz() const { return head(this); }

std::string ASTSwitchExpr::toGraphviz() const { return head(this); }

std::string ASTExpStmt::toGraphviz() const {
  return head(this) + declaration(this, " Expression") + edge(this, expression);
}

std::string ASTIfThenStmt::toGraphviz() const {
  return head(this) + declaration(this, " If Then\\l--------") + edges(this, blocks);
}

std::string ASTForLoopStmt::toGraphviz() const {
  return head(this) + declaration(this, " For Loop\\l------------") + edge(this, initClause) + edge(this, condition) +
         edge(this, step) + edge(this, extraClause) + edge(this, elforBlock) + edge(this, body);
}

std::string ASTForeachLoopStmt::toGraphviz() const {
  return head(this) + declaration(this, " Foreach") + edge(this, iteratorDeclaration) + edge(this, body);
}

std::string ASTUntilStmt::toGraphviz() const { return head(this) + declaration(this, " Until") + edge(this, body); }

std::string ASTWhileStmt::toGraphviz() const { return head(this) + declaration(this, " While") + edge(this, body); }

std::string ASTBreakStmt::toGraphviz() const { return head(this) + declaration(this, " Break"); }

std::string ASTContinueStmt::toGraphviz() const { return head(this) + declaration(this, " Continue"); }

std::string ASTImportStatement::toGraphviz() const {
  return head(this) + declaration(this, " Import\\l" + escapeLabel(fileName));
}

std::string ASTUseStatement::toGraphviz() const {
  std::string out = head(this);
  // One declaration per module, all naming the same node and no edges; an empty module list leaves
  // only the head.
  for (const std::string& module : modules) out += declaration(this, " Use " + escapeLabel(module));
  return out;
}

std::string ASTIterator::toGraphviz() const {
  return head(this) + declaration(this, " Iterator") + edge(this, collection) + edge(this, indexDeclaration);
}

std::string ASTRefStmt::toGraphviz() const { return head(this); }

std::string ASTReturnStmt::toGraphviz() const { return head(this) + declaration(this, " Return") + edge(this, value); }

std::string ASTBlockStmt::toGraphviz() const {
  std::string out = head(this);
  // The block's declaration is repeated before every statement's edge; an empty block writes only
  // its head.
  for (const ASTNode* statement : statements) out += declaration(this, " Block") + edge(this, statement);
  return out;
}

std::string ASTConstant::toGraphviz() const {
  return head(this) + declaration(this, " Constant\\l--------") + edge(this, value);
}

std::string ASTArrayDecl::toGraphviz() const {
  return head(this) + declaration(this, " Array Declare\\l" + escapeLabel(name)) + edges(this, dimensions);
}

std::string ASTArray::toGraphviz() const { return head(this) + declaration(this, " Array") + edges(this, elements); }

std::string ASTList::toGraphviz() const { return head(this) + declaration(this, " List") + edges(this, elements); }

// Only the keys are drawn as children.
std::string ASTMap::toGraphviz() const { return head(this) + declaration(this, " Map") + edges(this, keys); }

std::string ASTThis::toGraphviz() const { return head(this) + declaration(this, " this"); }

std::string ASTSuper::toGraphviz() const { return head(this) + declaration(this, " Super"); }

std::string ASTNativeStd::toGraphviz() const { return head(this) + declaration(this, " Native"); }

std::string ASTExitStmt::toGraphviz() const {
  return head(this) + declaration(this, " Exit\\l--------") + edge(this, value);
}

std::string ASTTryCatchStmt::toGraphviz() const {
  // The three children hang off labelled edges; any null one is left out.
  return head(this) + declaration(this, " Try-Catch") + labelledEdge(this, tryBlock, "try") +
         labelledEdge(this, catchDeclaration, "exception var") + labelledEdge(this, catchBlock, "catch");
}
