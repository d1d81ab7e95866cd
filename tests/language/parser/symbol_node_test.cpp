#include <gtest/gtest.h>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/parser.h"
#include "ide/language/core/syntax/symbol_node.h"

namespace {

TNodePtr Parse(const std::string& source) {
  TParser parser(nullptr, 1, source, "t.zrv");
  return parser.ParseProgram();
}

// The first node of the tree (pre-order) with this name and kind.
TSymbolNode* Find(TSymbolNode* root, const std::string& name, TNodeType kind) {
  TSymbolNode* found = nullptr;
  root->Walk([&](TSymbolNode* node) {
    if (!found && node->Name == name && node->Kind == kind) found = node;
  });
  return found;
}

std::vector<std::string> Names(const TNodeList& nodes) {
  std::vector<std::string> names;
  for (const TSymbolNode* node : nodes) names.push_back(node->Name);
  return names;
}

TEST(SymbolNodeTest, SerialNumbersOwnershipAndClones) {
  TSymbolNode first("a", ntIdentifier);
  TSymbolNode second("b", ntIdentifier);
  EXPECT_EQ(second.Id, first.Id + 1);
  EXPECT_EQ(first.AddChild(nullptr), nullptr);
  EXPECT_TRUE(first.Children.empty());

  TNodePtr tree = Parse("x = f(1, y) + 2");
  TSymbolNode* assignment = tree->Child(0);
  TNodePtr copy = assignment->Clone();
  EXPECT_NE(copy->Id, assignment->Id);
  EXPECT_EQ(copy->Parent, nullptr);
  ASSERT_TRUE(copy->Right && copy->Right->Left);
  EXPECT_EQ(copy->Right->Parent, copy.get());
  EXPECT_EQ(copy->Right->Left->Name, "f");
  EXPECT_EQ(copy->Right->Left->Children.size(), 2u);
  EXPECT_EQ(copy->Right->Left->Children[1]->Parent, copy->Right->Left.get());
  EXPECT_EQ(copy->Right->Left->Token->Line, 1);
  // The sparse texts are copied too, and stay apart.
  EXPECT_EQ(copy->Right->Operator, "+");
  assignment->Right->Description = "sum";
  TNodePtr secondCopy = assignment->Clone();
  assignment->Right->Description += " of two";
  EXPECT_EQ(secondCopy->Right->Description, "sum");
  EXPECT_EQ(assignment->Right->Description, "sum of two");
  assignment->Right->Description = std::string();
  EXPECT_TRUE(assignment->Right->Description.empty());
  EXPECT_EQ(assignment->Right->Description.str(), "");
}

TEST(SymbolNodeTest, ToString) {
  TSymbolNode orphan("n", ntInteger);
  orphan.Value = "5";
  orphan.ValueType = vtInteger;
  EXPECT_EQ(orphan.ToString(), "n [ntInteger] Value: 5 Value Type: vtInteger **NO TIENE PARENT** ");
  TNodePtr tree = Parse("var speed = 3");
  EXPECT_EQ(tree->Child(0)->ToString(),
            "speed [ntVarDeclaration] Value Type: vtNil >> Parent: |Root | Location: (Line: 1, Col: 5 to Line: 1, "
            "Col: 10)");
}

TEST(SymbolNodeTest, FindNodeAt) {
  TNodePtr tree = Parse(
      "func f(a)\n"              // 1
      "  if (a) then b = 1 end\n"  // 2
      "end\n"
      "x = 1; y = 2\n");  // 4
  // Outside every node: the root itself.
  EXPECT_EQ(tree->FindNodeAt(40, 1), tree.get());
  // The deepest node holding the position: the then-block of the if.
  TSymbolNode* inIf = tree->FindNodeAt(2, 17);
  ASSERT_NE(inIf, nullptr);
  EXPECT_EQ(inIf->Kind, ntBlock);
  EXPECT_EQ(inIf->Parent->Kind, ntThen);
  // A node without an end never matches, so statements of one line fall back to the root.
  EXPECT_EQ(tree->FindNodeAt(4, 2), tree.get());
  // On a line that holds two calls, a column inside the first matches both
  // (the column tests are joined by "or"), and the last child wins.
  TNodePtr two = Parse("f(1); g(2)\n");
  TSymbolNode* found = two->FindNodeAt(1, 2);
  ASSERT_EQ(found->Kind, ntCallExpr);
  EXPECT_EQ(found->Name, "g");
}

TEST(SymbolNodeTest, DeclarationLookups) {
  TNodePtr tree = Parse(
      "var outer = 1\n"
      "func main()\n"
      "  if (true) then\n"
      "    x = outer + later()\n"
      "  end\n"
      "end\n"
      "func later() return 1 end\n"
      "class Point end\n"
      "z = hidden = 2\n");
  TSymbolNode* use = Find(tree.get(), "outer", ntIdentifier);
  ASSERT_NE(use, nullptr);
  TSymbolNode* declaration = use->FindDeclaration("outer");
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(declaration->Kind, ntVarDeclaration);
  EXPECT_EQ(use->FindDeclaration("later")->Kind, ntFunction);  // declared further down
  EXPECT_EQ(use->FindDeclaration("hidden"), nullptr);         // an operand, not a declaration
  EXPECT_EQ(use->FindDeclaration("Outer"), nullptr);          // exact case
  EXPECT_EQ(use->FindFunctionByName("MAIN")->Name, "main");   // ignoring case
  EXPECT_EQ(use->FindClassByName("point"), nullptr);
  EXPECT_EQ(use->FindClassByName("Point")->Kind, ntClass);
  EXPECT_EQ(use->FindEnclosingClass(), nullptr);
}

TEST(SymbolNodeTest, ScopeSymbolsAndCollectors) {
  TNodePtr tree = Parse(
      "var g = 0\n"
      "func f(a, b)\n"
      "  var local = a\n"
      "  return local\n"
      "end\n"
      "class Ship : Base\n"
      "  def init(e)\n"
      "    this.engine = Engine()\n"
      "    if (e) then this.fuel = 1 end\n"
      "    super.init(e)\n"
      "  end\n"
      "  def fire() end\n"
      "end\n"
      "func g2()\n"
      "  p = Player(1)\n"
      "end\n");
  TSymbolNode* inBody = Find(tree.get(), "local", ntIdentifier);
  TNodeList symbols;
  inBody->CollectScopeSymbols(symbols);
  // Blocks and expression nodes hold no symbols: the return's children, the
  // function's parameters and body, then the top level.
  EXPECT_EQ(Names(symbols),
            (std::vector<std::string>{"local", "a", "b", "Block", "g", "f", "Ship", "g2"}));

  TSymbolNode* ship = Find(tree.get(), "Ship", ntClass);
  EXPECT_EQ(Names(ship->GetClassMethods()), (std::vector<std::string>{"init", "fire"}));
  TNodeList fields;
  ship->CollectThisFieldAssignments(fields);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]->Left->Right->Name, "engine");
  EXPECT_EQ(fields[1]->Left->Right->Name, "fuel");
  TNodeList supers;
  tree->CollectSuperCalls(supers);
  ASSERT_EQ(supers.size(), 1u);
  EXPECT_EQ(supers[0]->Children[0]->Name, "init@1");

  TNodeList uses;
  tree->CollectIdentifierUses(uses);
  // Members after a dot are not uses; the base class name is.
  EXPECT_EQ(Names(uses), (std::vector<std::string>{"a", "local", "Base", "e", "e", "p"}));

  TNodeList declarations;
  tree->CollectDeclarations(declarations);
  EXPECT_EQ(Names(declarations),
            (std::vector<std::string>{"g", "f", "a", "b", "local", "Ship", "init", "e", "fire", "g2"}));
  TSymbolNode* call = tree->FindCallAssignedTo("p");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->Name, "Player");
  EXPECT_EQ(tree->FindCallAssignedTo("q"), nullptr);
}

TEST(SymbolNodeTest, DisplayNames) {
  const std::pair<TNodeType, const char*> cases[] = {
      {ntConstant, "Constant"}, {ntVarDeclaration, "Variable"}, {ntFunction, "Function"},
      {ntBlock, "Block"},       {ntClass, "Class"},             {ntMethod, "Method"},
      {ntMethodOperator, "Operator"}, {ntProperty, "Property"}, {ntEnum, "Enum"},
      {ntEnumMember, "Enum Member"},  {ntModule, "Module"},     {ntStruct, "Struct"},
      {ntCallExpr, "Text"},
  };
  for (const auto& [kind, name] : cases) EXPECT_STREQ(NodeTypeDisplayName(kind), name);
}

}  // namespace
