// Watch expressions as the debugger asks for them: the request path of an
// expression tree, and the pieces of the pending-watch resolver that work on
// trees alone (which indexes must be asked for first, arithmetic evaluated in
// the IDE, the text of a sub-expression).
//
// The IDE's parser binds a member access to the whole index expression on its
// right: a.b[2] is a . (b[2]). The path is that of (a.b)[2] all the same: an
// index expression on the right of a dot contributes its first child as the
// member and its further children as indexes.
#pragma once

#include <QString>

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

class TSymbolNode;

// Parses a watch text (file id -1, file name "Watch", no diagnostics kept).
// Null when the text has no expression.
std::shared_ptr<const TSymbolNode> ParseWatchExpression(const QString& text);

// The expression of a parsed tree: the first child of a root, else the node.
const TSymbolNode* WatchExpressionNode(const TSymbolNode* tree);

// {"id"}, {"member"} and {"index"} elements of the expression's path: an
// identifier index gives its name as a string, an integer literal a number
// (an empty object when it does not fit 32 bits), a string literal its text;
// other index kinds add nothing.
nlohmann::ordered_json BuildPath(const TSymbolNode* tree);

// Source-like text of a sub-expression ("a.b", "a[i]", "x + 1", "f(y)").
QString ExpressionToText(const TSymbolNode* node);

// One value a pending watch needs before it can be sent.
struct TWatchDependency {
  const TSymbolNode* ExpressionTree = nullptr;  // part of the watch's tree
  QString Expression;
  int32_t Kind = 0;           // 0: an index of the path; 2: an operand of arithmetic
  int32_t PathPosition = -1;  // kind 0: the index's position among the path elements
  int32_t RequestId = -1;
  QString Value;
  QString TypeName;
  bool Resolved = false;
};

// The indexes of the expression's path that must be computed first
// (identifiers, member and index expressions, arithmetic, calls), in path
// order with their path positions.
std::vector<TWatchDependency> AnalyzeDependencies(const TSymbolNode* tree);
// Every distinct identifier of an arithmetic expression (kind 2).
std::vector<TWatchDependency> AnalyzeOperands(const TSymbolNode* tree);

struct EvaluatedValue {
  QString value;
  QString typeName;
};
// Evaluates identifiers (from the resolved dependencies), literals and + - * / %
// in the IDE; nothing when it cannot (an unknown name, a division by zero, an
// unsupported node).
std::optional<EvaluatedValue> EvaluateExpression(const TSymbolNode* tree, const std::vector<TWatchDependency>& dependencies);

// The path with every computed index replaced by its value (an integer when
// its type is "integer" and it fits 32 bits, else a string).
nlohmann::ordered_json BuildResolvedPath(const TSymbolNode* tree, const std::vector<TWatchDependency>& dependencies);
