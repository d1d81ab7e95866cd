// Watch expressions: request paths, the text of sub-expressions, the
// dependencies of indexes computed first, and arithmetic evaluated in the IDE.
#include <gtest/gtest.h>

#include "ide/language/core/syntax/symbol_node.h"
#include "ide/shell/core/debug/watch_expression.h"

namespace {

// Parses the watch text, builds its request path and dumps it as compact JSON, so each case
// compares against a literal string; for example "a[i]" becomes [{"id":"a"},{"index":"i"}].
std::string pathOf(const char* watch) { return BuildPath(ParseWatchExpression(QString::fromUtf8(watch)).get()).dump(); }

// The first identifier becomes an id step, each ".name" a member step, an integer literal index a
// numeric index step and a quoted or bare identifier index a string index step. The edge cases
// show how odd indexes are handled: 99999999999 is past the 32-bit range and leaves an empty {}
// step, the float index 1.5 adds no step at all, and a bare literal or empty text gives an empty
// path.
TEST(WatchPaths, FromExpressionTrees) {
  struct Case {
    const char* watch;
    const char* path;
  };
  const Case cases[] = {
      {"a", R"([{"id":"a"}])"},
      {"a.b[2][\"k\"]", R"([{"id":"a"},{"member":"b"},{"index":2},{"index":"k"}])"},
      {"a[i]", R"([{"id":"a"},{"index":"i"}])"},
      {"a[99999999999]", R"([{"id":"a"},{}])"},
      {"a[1.5]", R"([{"id":"a"}])"},
      {"p.x.y", R"([{"id":"p"},{"member":"x"},{"member":"y"}])"},
      {"a.b.c[1]", R"([{"id":"a"},{"member":"b"},{"member":"c"},{"index":1}])"},
      {"list[3].name", R"([{"id":"list"},{"index":3},{"member":"name"}])"},
      {"grid[1][2]", R"([{"id":"grid"},{"index":1},{"index":2}])"},
      {"obj.items[3].name", R"([{"id":"obj"},{"member":"items"},{"index":3},{"member":"name"}])"},
      {"42", R"([])"},
      {"", R"([])"},
  };
  // Streaming the watch text names the failing case in the gtest message.
  for (const Case& c : cases) EXPECT_EQ(pathOf(c.watch), c.path) << c.watch;
}

// ExpressionToText rebuilds source text from the tree: binary operators come out with one space on
// each side, call arguments with ", ", and single-quoted keys keep their quotes, so each case
// round-trips to its own text.
TEST(WatchPaths, ExpressionTexts) {
  struct Case {
    const char* watch;
    const char* text;
  };
  const Case cases[] = {
      {"a.b", "a.b"},         {"a[i]", "a[i]"},      {"x + 1", "x + 1"}, {"f(y, 2)", "f(y, 2)"},
      {"a['k']", "a['k']"},   {"a[b[j]]", "a[b[j]]"}, {"obj.run(1)", "obj.run(1)"},
  };
  for (const Case& c : cases) {
    auto tree = ParseWatchExpression(QLatin1String(c.watch));
    EXPECT_EQ(ExpressionToText(tree.get()), QLatin1String(c.text)) << c.watch;
  }
  EXPECT_EQ(ExpressionToText(nullptr), QStringLiteral("<nil>"));
  // An empty QString still parses to a non-null tree, because it prints "<empty_root>" rather than
  // the "<nil>" that a null pointer gives.
  EXPECT_EQ(ExpressionToText(ParseWatchExpression(QString()).get()), QStringLiteral("<empty_root>"));
}

// AnalyzeDependencies reports each index that is not a literal, as the index's own text plus the
// position of its step in the path, where the root id is position 0. In "m.cells[r][c]", m is 0
// and cells is 1, so r is 2 and c is 3. A nested index such as b[j] is one dependency as a whole,
// and j is not listed separately.
TEST(WatchPaths, DependenciesOfComputedIndexes) {
  struct Case {
    const char* watch;
    // expression@position for each dependency
    std::vector<const char*> dependencies;
  };
  const Case cases[] = {
      {"a[2]", {}},
      {"a['k']", {}},
      {"a", {}},
      {"a[i]", {"i@1"}},
      {"a[i + 1]", {"i + 1@1"}},
      {"a[b.c]", {"b.c@1"}},
      {"a[b[j]]", {"b[j]@1"}},
      {"a[f(x)]", {"f(x)@1"}},
      {"m.cells[r][c]", {"r@2", "c@3"}},
      {"a[1][i]", {"i@2"}},
  };
  for (const Case& c : cases) {
    auto tree = ParseWatchExpression(QLatin1String(c.watch));
    std::vector<TWatchDependency> found = AnalyzeDependencies(tree.get());
    std::vector<std::string> texts;
    for (const TWatchDependency& dependency : found) {
      // Every index dependency in these cases has Kind 0.
      EXPECT_EQ(dependency.Kind, 0);
      // Joined as "expression@position" so the whole list compares in one EXPECT_EQ.
      texts.push_back((dependency.Expression + QLatin1Char('@') + QString::number(dependency.PathPosition)).toStdString());
    }
    EXPECT_EQ(texts, std::vector<std::string>(c.dependencies.begin(), c.dependencies.end())) << c.watch;
  }
  // AnalyzeOperands lists each identifier of an arithmetic expression once, in order of first use:
  // i is used twice but appears once, giving i, w, k. An operand has Kind 2 and PathPosition -1,
  // because it does not sit at any path step.
  auto operands = AnalyzeOperands(ParseWatchExpression(QStringLiteral("i * w + i - k")).get());
  ASSERT_EQ(operands.size(), 3u);
  EXPECT_EQ(operands[0].Expression, QStringLiteral("i"));
  EXPECT_EQ(operands[1].Expression, QStringLiteral("w"));
  EXPECT_EQ(operands[2].Expression, QStringLiteral("k"));
  EXPECT_EQ(operands[2].Kind, 2);
  EXPECT_EQ(operands[2].PathPosition, -1);
}

// EvaluateExpression computes arithmetic from already-resolved dependency values. Integer division
// and remainder truncate toward zero (-7 / 2 is -3 and -7 % 2 is -1), and a float result with no
// fraction prints as "3". Every failure case returns nullopt: division or remainder by zero, % on
// a float, - on a string, an unknown name, a call, and int64 max + 1, which overflows.
TEST(WatchPaths, ArithmeticEvaluatedInTheIde) {
  // Builds a dependency marked Resolved, with the value and type that the evaluator reads.
  auto resolved = [](const char* name, const char* value, const char* type) {
    TWatchDependency dependency;
    dependency.Expression = QLatin1String(name);
    dependency.Value = QLatin1String(value);
    dependency.TypeName = QLatin1String(type);
    dependency.Resolved = true;
    return dependency;
  };
  std::vector<TWatchDependency> values = {resolved("i", "3", "integer"), resolved("s", "key", "string"),
                                          resolved("x", "1.5", "float"), resolved("n", "-7", "integer")};
  struct Case {
    const char* expression;
    const char* value;  // nullptr: fails
    const char* type;
  };
  const Case cases[] = {
      {"i + 1", "4", "integer"},   {"i * 2 - 1", "5", "integer"}, {"n / 2", "-3", "integer"},
      {"n % 2", "-1", "integer"},  {"i / 0", nullptr, ""},       {"i % 0", nullptr, ""},
      {"x * 2", "3", "float"},     {"x + 0.25", "1.75", "float"}, {"x / 0.0", nullptr, ""},
      {"x % 2", nullptr, ""},      {"s + \"_2\"", "key_2", "string"}, {"s - 1", nullptr, ""},
      {"unknown + 1", nullptr, ""}, {"f(i)", nullptr, ""},        {"9223372036854775807 + 1", nullptr, ""},
  };
  for (const Case& c : cases) {
    auto tree = ParseWatchExpression(QLatin1String(c.expression));
    // An empty optional means evaluation failed, and no error value is returned in its place.
    std::optional<EvaluatedValue> result = EvaluateExpression(tree.get(), values);
    if (c.value == nullptr) {
      EXPECT_FALSE(result.has_value()) << c.expression;
    } else {
      ASSERT_TRUE(result.has_value()) << c.expression;
      EXPECT_EQ(result->value, QLatin1String(c.value)) << c.expression;
      EXPECT_EQ(result->typeName, QLatin1String(c.type)) << c.expression;
    }
  }
}

// BuildResolvedPath writes each dependency's Value into the step at its PathPosition (2 for r and
// 3 for c + 1), while the literal indexes 2 and 'z' stay as parsed. An integer value that fits 32
// bits becomes a numeric index, and any other value, such as "<eval error>", becomes a string
// index.
TEST(WatchPaths, ResolvedPathsCarryTheComputedIndexes) {
  auto tree = ParseWatchExpression(QStringLiteral("m.cells[r][c + 1][2]['z']"));
  std::vector<TWatchDependency> dependencies = AnalyzeDependencies(tree.get());
  ASSERT_EQ(dependencies.size(), 2u);
  dependencies[0].Value = QStringLiteral("4");
  dependencies[0].TypeName = QStringLiteral("integer");
  dependencies[1].Value = QStringLiteral("<eval error>");
  dependencies[1].TypeName = QStringLiteral("error");
  EXPECT_EQ(BuildResolvedPath(tree.get(), dependencies).dump(),
            R"([{"id":"m"},{"member":"cells"},{"index":4},{"index":"<eval error>"},{"index":2},{"index":"z"}])");
  // A string value stays a string index, an integer too large for 32 bits too.
  dependencies[0].Value = QStringLiteral("key");
  dependencies[0].TypeName = QStringLiteral("string");
  dependencies[1].Value = QStringLiteral("99999999999");
  dependencies[1].TypeName = QStringLiteral("integer");
  EXPECT_EQ(BuildResolvedPath(tree.get(), dependencies).dump(),
            R"([{"id":"m"},{"member":"cells"},{"index":"key"},{"index":"99999999999"},{"index":2},{"index":"z"}])");
}

}  // namespace
