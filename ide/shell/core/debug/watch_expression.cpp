/*
 * Turns watch text into parsed trees and into the JSON paths the VM is asked for.
 * `ParseWatchExpression` parses the text and restores number literals as typed. One walker,
 * `PathWalker`, drives `BuildPath`, `AnalyzeDependencies` and `BuildResolvedPath`, so all three
 * see the same names and indexes in the same order and their path positions agree.
 * `AnalyzeDependencies` lists the indexes to fetch first with their positions; once their `Value`
 * and `TypeName` are filled, `BuildResolvedPath` puts them in at those positions.
 * `EvaluateExpression` does arithmetic on the operands found by `AnalyzeOperands`.
 */
#include "ide/shell/core/debug/watch_expression.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "ide/language/core/syntax/parser.h"
#include "ide/language/core/syntax/symbol_node.h"
#include "ide/shell/core/debug/debug_manager.h"

using nlohmann::ordered_json;

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// Decimal, or hexadecimal with 0x.
std::optional<int64_t> toInt64(const QString& value) {
  QString text = value.trimmed();
  bool ok = false;
  qlonglong number = 0;
  // The prefix check ignores case, so "0X1f" also gives 31; "-0x1F" does not start with the
  // prefix, fails the decimal parse and gives no number.
  if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
    number = text.mid(2).toLongLong(&ok, 16);
  } else {
    number = text.toLongLong(&ok, 10);
  }
  if (!ok) return std::nullopt;
  return static_cast<int64_t>(number);
}

std::optional<int32_t> toInt32(const QString& value) {
  std::optional<int64_t> number = toInt64(value);
  // Values outside 32 bits give no number rather than being cut down: "3000000000" parses as
  // 64-bit but is rejected here.
  if (!number || *number < INT32_MIN || *number > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*number);
}

std::optional<double> toDouble(const QString& value) {
  bool ok = false;
  double number = value.trimmed().toDouble(&ok);
  // A value that parses as infinite or NaN is treated as no number.
  if (!ok || !std::isfinite(number)) return std::nullopt;
  return number;
}

// `ExpressionTree` points into the caller's tree, so a dependency is only usable while that tree
// is alive.
TWatchDependency dependencyOf(const TSymbolNode& node, QString expression, int32_t kind, int32_t position) {
  TWatchDependency dependency;
  dependency.ExpressionTree = &node;
  dependency.Expression = std::move(expression);
  dependency.Kind = kind;
  dependency.PathPosition = position;
  return dependency;
}

// Index kinds whose value must be fetched or evaluated before the path can be sent; integer and
// string literals are not among them.
bool isComputedIndexKind(TNodeType kind) {
  return kind == ntIdentifier || kind == ntInfixDotExpr || kind == ntIndexExpr || kind == ntInfixExpr ||
         kind == ntCallExpr;
}

// Walks an expression the way its request path is built. The visitor sees
// the elements in order: a name (for "id" and "member") and, for indexes,
// the index node. A dot whose right side is an index expression stands for
// (left.member)[indexes...].
class PathWalker {
 public:
  virtual ~PathWalker() = default;
  virtual void name(const TSymbolNode& node, bool first) = 0;
  virtual void index(const TSymbolNode& node) = 0;

  // Nothing is reported until an identifier starts the path (`started_`), so an expression whose
  // head is not a name, such as f()[0], yields no elements.
  void walk(const TSymbolNode* node) {
    if (node == nullptr) return;
    switch (node->Kind) {
      case ntIdentifier:
        name(*node, !started_);
        started_ = true;
        break;
      case ntInfixDotExpr:
        walk(node->Left.get());
        // A right side that is neither an identifier nor an index expression headed by one adds
        // nothing.
        if (!started_ || node->Right == nullptr) break;
        if (node->Right->Kind == ntIdentifier) {
          name(*node->Right, false);
        } else if (node->Right->Kind == ntIndexExpr && !node->Right->Children.empty() &&
                   node->Right->Children[0]->Kind == ntIdentifier) {
          // For a.b[2] the left gives {"id":"a"}, then "b" comes as a member and 2 as an index,
          // the same as (a.b)[2].
          name(*node->Right->Children[0], false);
          indexes(*node->Right);
        }
        break;
      case ntIndexExpr:
        if (node->Children.empty()) break;
        // For x[i][j] the children are x, i and j: x is walked first, then i and j are reported as
        // indexes in order.
        walk(node->Children[0].get());
        if (started_) indexes(*node);
        break;
      // Literals, calls and arithmetic at the top level add no elements, so their path is empty.
      default:
        break;
    }
  }

 private:
  void indexes(const TSymbolNode& indexExpression) {
    // Child 0 is the indexed expression; children from 1 on are the indexes.
    for (size_t i = 1; i < indexExpression.Children.size(); ++i) index(*indexExpression.Children[i]);
  }
  bool started_ = false;
};

}  // namespace

std::shared_ptr<const TSymbolNode> ParseWatchExpression(const QString& watchText) {
  std::string source = watchText.toStdString();
  TParser parser(nullptr, -1, source, "Watch");
  TNodePtr root = parser.ParseProgram();
  // The parser keeps numbers as the language's 32-bit values; a watch needs
  // the literal as typed (an index too large for 32 bits is no index).
  std::vector<std::string> lines;
  // The source is split into lines so that a token's 1-based line and column can find the
  // literal's own text.
  for (size_t start = 0;;) {
    size_t end = source.find('\n', start);
    lines.push_back(source.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  root->Walk([&lines](TSymbolNode* node) {
    if ((node->Kind != ntInteger && node->Kind != ntFloat) || !node->Token) return;
    int32_t line = node->Token->Line;
    int32_t column = node->Token->Col;
    if (line < 1 || static_cast<size_t>(line) > lines.size() || column < 1) return;
    const std::string& text = lines[static_cast<size_t>(line) - 1];
    size_t start = static_cast<size_t>(column) - 1;
    size_t end = start;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '.' || text[end] == '_')) ++end;
    if (end > start) node->Value = text.substr(start, end - start);
  });
  // Ownership of the parsed root passes to the shared pointer.
  return std::shared_ptr<const TSymbolNode>(root.release());
}

const TSymbolNode* WatchExpressionNode(const TSymbolNode* tree) {
  if (tree == nullptr) return nullptr;
  // Only the first statement of the root is used; anything after it in the watch text is ignored.
  if (tree->Kind == ntRoot) return tree->Children.empty() ? nullptr : tree->Children[0].get();
  return tree;
}

ordered_json BuildPath(const TSymbolNode* tree) {
  struct Builder : PathWalker {
    ordered_json path = ordered_json::array();
    void name(const TSymbolNode& node, bool first) override {
      // The first name is "id" and later ones "member": a.b gives [{"id":"a"},{"member":"b"}].
      path.push_back({{first ? "id" : "member", node.Name}});
    }
    void index(const TSymbolNode& node) override {
      switch (node.Kind) {
        case ntIdentifier:
          path.push_back({{"index", node.Name}});
          break;
        case ntInteger:
          if (std::optional<int32_t> number = toInt32(text(node.Value))) {
            path.push_back({{"index", *number}});
          } else {
            // The empty object still takes one element, so the element count matches the one
            // `AnalyzeDependencies` keeps for integer literals.
            path.push_back(ordered_json::object());
          }
          break;
        case ntString:
          path.push_back({{"index", node.Value}});
          break;
        default:
          // Computed indexes other than identifiers add nothing here; `BuildResolvedPath` is the
          // builder that fills them in.
          break;
      }
    }
  } builder;
  builder.walk(WatchExpressionNode(tree));
  return builder.path;
}

QString ExpressionToText(const TSymbolNode* node) {
  if (node == nullptr) return QStringLiteral("<nil>");
  switch (node->Kind) {
    case ntIdentifier:
      return text(node->Name);
    case ntRoot:
      return node->Children.empty() ? QStringLiteral("<empty_root>") : ExpressionToText(node->Children[0].get());
    case ntInfixDotExpr:
      // The right side of a dot holds the whole index expression, so a.b[2] prints back as
      // "a.b[2]".
      return ExpressionToText(node->Left.get()) + QLatin1Char('.') + ExpressionToText(node->Right.get());
    case ntIndexExpr: {
      if (node->Children.empty()) return QStringLiteral("<empty_index_expr>");
      QString result = ExpressionToText(node->Children[0].get());
      for (size_t i = 1; i < node->Children.size(); ++i) {
        result += QLatin1Char('[') + ExpressionToText(node->Children[i].get()) + QLatin1Char(']');
      }
      return result;
    }
    case ntInteger:
    case ntBoolean:
    case ntFloat:
      return text(node->Value);
    case ntString:
      // The string is put between single quotes without escaping quotes inside it.
      return QLatin1Char('\'') + text(node->Value) + QLatin1Char('\'');
    case ntInfixExpr:
      // Operands are rebuilt with single spaces and no parentheses, so a[i + 1] gives "a[i + 1]"
      // but grouping is not shown.
      return ExpressionToText(node->Left.get()) + QLatin1Char(' ') + text(node->Operator) + QLatin1Char(' ') +
             ExpressionToText(node->Right.get());
    case ntCallExpr: {
      QString callee = node->Left ? ExpressionToText(node->Left.get()) : text(node->Name);
      QStringList arguments;
      for (const TNodePtr& argument : node->Children) arguments << ExpressionToText(argument.get());
      return callee + QLatin1Char('(') + arguments.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    default:
      // Other kinds, parentheses among them, print their token text or "<unsupported>".
      return node->Token && !node->Token->Text.empty() ? text(node->Token->Text) : QStringLiteral("<unsupported>");
  }
}

std::vector<TWatchDependency> AnalyzeDependencies(const TSymbolNode* tree) {
  struct Analyzer : PathWalker {
    std::vector<TWatchDependency> dependencies;
    // Counts path elements as the builders emit them: each name, and each identifier, computed,
    // integer or string index, adds one. In a[i].b[j + 1] the names and indexes run a, i, b, j +
    // 1, so i gets position 1 and j + 1 position 3.
    int32_t position = 0;
    void name(const TSymbolNode&, bool) override { ++position; }
    void index(const TSymbolNode& node) override {
      if (node.Kind == ntIdentifier) {
        dependencies.push_back(dependencyOf(node, text(node.Name), 0, position));
      } else if (isComputedIndexKind(node.Kind)) {
        dependencies.push_back(dependencyOf(node, ExpressionToText(&node), 0, position));
      } else if (node.Kind != ntInteger && node.Kind != ntString) {
        return;  // adds no element: the position stays
      }
      ++position;
    }
  } analyzer;
  analyzer.walk(WatchExpressionNode(tree));
  return analyzer.dependencies;
}

// Walks the tree depth first with an explicit stack and keeps each identifier name once, in order
// of first appearance: x + y * x gives x, then y.
std::vector<TWatchDependency> AnalyzeOperands(const TSymbolNode* tree) {
  std::vector<TWatchDependency> operands;
  std::set<std::string> seen;
  std::vector<const TSymbolNode*> pending{WatchExpressionNode(tree)};
  while (!pending.empty()) {
    const TSymbolNode* node = pending.back();
    pending.pop_back();
    // Missing left or right children are pushed as null and skipped here.
    if (node == nullptr) continue;
    if (node->Kind == ntIdentifier) {
      if (seen.insert(node->Name).second) operands.push_back(dependencyOf(*node, text(node->Name), 2, -1));
      continue;
    }
    // Children in reverse so that the walk meets them in source order.
    if (node->Kind == ntInfixDotExpr || node->Kind == ntInfixExpr || node->Kind == ntGroup ||
        node->Kind == ntPrefixExpr) {
      pending.push_back(node->Right.get());
      pending.push_back(node->Left.get());
    }
    // A group pushes both its sides and its children, since either may hold the inner expression,
    // as in `EvaluateExpression`.
    if (node->Kind == ntIndexExpr || node->Kind == ntCallExpr || node->Kind == ntGroup) {
      for (auto child = node->Children.rbegin(); child != node->Children.rend(); ++child) pending.push_back(child->get());
    }
  }
  return operands;
}

std::optional<EvaluatedValue> EvaluateExpression(const TSymbolNode* tree, const std::vector<TWatchDependency>& dependencies) {
  // Only a root is unwrapped; any other node is evaluated as given.
  const TSymbolNode* node = tree != nullptr && tree->Kind == ntRoot ? WatchExpressionNode(tree) : tree;
  if (node == nullptr) return std::nullopt;
  switch (node->Kind) {
    case ntIdentifier:
      for (const TWatchDependency& dependency : dependencies) {
        // The first resolved dependency with the same text supplies the value and type; an
        // unresolved name gives nothing.
        if (dependency.Resolved && dependency.Expression == text(node->Name)) {
          return EvaluatedValue{dependency.Value, dependency.TypeName};
        }
      }
      return std::nullopt;
    case ntInteger:
      return EvaluatedValue{text(node->Value), QStringLiteral("integer")};
    case ntBoolean:
      return EvaluatedValue{text(node->Value), QStringLiteral("boolean")};
    case ntString:
      return EvaluatedValue{text(node->Value), QStringLiteral("string")};
    case ntFloat:
      return EvaluatedValue{text(node->Value), QStringLiteral("float")};
    case ntGroup: {
      // Parentheses: the expression they hold.
      const TSymbolNode* inner = node->Left ? node->Left.get() : node->Child(0);
      return EvaluateExpression(inner, dependencies);
    }
    case ntInfixExpr:
      break;
    default:
      return std::nullopt;
  }
  const std::string& op = node->Operator;
  // Only the five arithmetic operators are evaluated; comparisons and other operators give
  // nothing.
  if (op != "+" && op != "-" && op != "*" && op != "/" && op != "%") return std::nullopt;
  std::optional<EvaluatedValue> left = EvaluateExpression(node->Left.get(), dependencies);
  std::optional<EvaluatedValue> right = EvaluateExpression(node->Right.get(), dependencies);
  if (!left || !right) return std::nullopt;
  const QString stringType = QStringLiteral("string");
  // Any string operand makes the operation a concatenation: "a" + 1 gives "a1", and other
  // operators on strings give nothing.
  if (left->typeName == stringType || right->typeName == stringType) {
    if (op != "+") return std::nullopt;
    return EvaluatedValue{left->value + right->value, stringType};
  }
  // The integer path is tried first and accepts hex, so "0x10" + 1 gives "17".
  std::optional<int64_t> a = toInt64(left->value);
  std::optional<int64_t> b = toInt64(right->value);
  if (a && b) {
    int64_t result = 0;
    bool overflow = false;
    if (op == "+") {
      overflow = __builtin_add_overflow(*a, *b, &result);
    } else if (op == "-") {
      overflow = __builtin_sub_overflow(*a, *b, &result);
    } else if (op == "*") {
      overflow = __builtin_mul_overflow(*a, *b, &result);
    } else {
      // Division by zero and INT64_MIN / -1, whose result does not fit, give nothing; other
      // divisions truncate toward zero, so -7 / 2 is -3 and -7 % 2 is -1.
      if (*b == 0 || (*a == INT64_MIN && *b == -1)) return std::nullopt;
      result = op == "/" ? *a / *b : *a % *b;
    }
    if (overflow) return std::nullopt;
    return EvaluatedValue{QString::number(result), QStringLiteral("integer")};
  }
  // Reached when either side is not an integer: "7" + "2.5" gives 9.5, and % is refused for such
  // values.
  std::optional<double> x = toDouble(left->value);
  std::optional<double> y = toDouble(right->value);
  if (!x || !y || op == "%") return std::nullopt;
  double result = 0;
  if (op == "+") {
    result = *x + *y;
  } else if (op == "-") {
    result = *x - *y;
  } else if (op == "*") {
    result = *x * *y;
  } else {
    if (*y == 0.0) return std::nullopt;
    result = *x / *y;
  }
  // Written with up to 15 significant digits: 1 / 3.0 gives "0.333333333333333".
  return EvaluatedValue{QString::number(result, 'g', 15), QStringLiteral("float")};
}

ordered_json BuildResolvedPath(const TSymbolNode* tree, const std::vector<TWatchDependency>& dependencies) {
  struct Builder : PathWalker {
    explicit Builder(const std::vector<TWatchDependency>& dependencies) : dependencies(dependencies) {}
    const std::vector<TWatchDependency>& dependencies;
    ordered_json path = ordered_json::array();
    void name(const TSymbolNode& node, bool first) override {
      path.push_back({{first ? "id" : "member", node.Name}});
    }
    void index(const TSymbolNode& node) override {
      // The position is the number of elements emitted so far, the same count
      // `AnalyzeDependencies` recorded as `PathPosition`.
      int32_t position = static_cast<int32_t>(path.size());
      if (isComputedIndexKind(node.Kind)) {
        for (const TWatchDependency& dependency : dependencies) {
          // The match goes by kind and position alone; the first such dependency supplies the
          // index.
          if (dependency.Kind != 0 || dependency.PathPosition != position) continue;
          std::optional<int32_t> number = toInt32(dependency.Value);
          // An "integer" value within 32 bits is sent as a number; any other value, such as a map
          // key or "3000000000", is sent as a string.
          if (dependency.TypeName == QStringLiteral("integer") && number) {
            path.push_back({{"index", *number}});
          } else {
            path.push_back({{"index", dependency.Value.toStdString()}});
          }
          return;
        }
        // With no matching dependency the sub-expression's text is sent as a string index.
        path.push_back({{"index", ExpressionToText(&node).toStdString()}});
      } else if (node.Kind == ntInteger) {
        if (std::optional<int32_t> number = toInt32(text(node.Value))) {
          path.push_back({{"index", *number}});
        } else {
          // A literal too large for 32 bits goes as its typed text here, where `BuildPath` puts an
          // empty object.
          path.push_back({{"index", node.Value}});
        }
      } else if (node.Kind == ntString) {
        path.push_back({{"index", node.Value}});
      }
    }
  } builder(dependencies);
  builder.walk(WatchExpressionNode(tree));
  return builder.path;
}

bool TDebugManager::RequestVariable(const QString& expression, const TSymbolNode* tree, int requestId) {
  // Gives false without sending when the debugger is inactive or not connected, the tree is null
  // or empty, or the expression yields no path, such as a bare literal.
  if (!Active || !Comm.Connected() || tree == nullptr) return false;
  if (tree->Kind == ntRoot && tree->Children.empty()) return false;
  ordered_json path = BuildPath(tree);
  if (path.empty()) return false;
  return RequestVariableWithPath(expression, std::move(path), requestId);
}

bool TDebugManager::RequestPage(const QString& expression, const TSymbolNode* tree, int page, int pageSize,
                                int requestId) {
  // The same checks as `RequestVariable`; the plain path is then requested one page at a time.
  if (!Active || !Comm.Connected() || tree == nullptr) return false;
  if (tree->Kind == ntRoot && tree->Children.empty()) return false;
  ordered_json path = BuildPath(tree);
  if (path.empty()) return false;
  return RequestPageWithPath(expression, std::move(path), page, pageSize, requestId);
}
