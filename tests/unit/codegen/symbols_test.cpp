// The scope tree: lookups through enclosing scopes, siblings, duplicates.
#include <gtest/gtest.h>

#include "codegen_fixture.h"
#include "compiler/codegen/codegen_support.h"
#include "compiler/codegen/symbols.h"
#include "compiler/front/ast.h"

namespace {

// Finds the scope of the first node of the given kind, depth first.
PQSymbolScope* scopeNamed(PQSymbolScope* scope, const std::string& name) {
  for (PQSymbolNode* child : scope->children) {
    if (child->nodeKind != 1) continue;
    auto* inner = static_cast<PQSymbolScope*>(child);
    if (inner->name == name) return inner;
    if (PQSymbolScope* hit = scopeNamed(inner, name)) return hit;
  }
  return nullptr;
}

// The scope tree of a parsed program.
struct BuiltTable {
  explicit BuiltTable(const char* source) : program(parseProgram(source)), global("@GLOBAL", 0, program), builder(&global) {
    for (ASTNode* statement : program->statements) builder.visit(statement);
  }
  ~BuiltTable() { delete program; }
  ASTProgram* program;
  PQSymbolScope global;
  SymbolTableBuilder builder;
};

}  // namespace

TEST(SymbolTableTest, LookupSeesEnclosingScopesButNotSiblings) {
  BuiltTable table(
      "var top = 1\nfunc f()\n  var inF = 2\n  if (true) then\n    var deep = 3\n  end\nend\n"
      "func g()\n  var inG = 4\nend\n");
  SymbolTableBuilder& builder = table.builder;
  PQSymbolScope* f = scopeNamed(&table.global, "f");
  PQSymbolScope* g = scopeNamed(&table.global, "g");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(g, nullptr);
  PQSymbolScope* ifBlock = scopeNamed(f, "@IFBLOCK");
  ASSERT_NE(ifBlock, nullptr);

  builder.currentScope = scopeNamed(ifBlock, "@BLOCK");
  ASSERT_NE(builder.currentScope, nullptr);
  EXPECT_NE(builder.lookup("deep"), nullptr);
  EXPECT_NE(builder.lookup("inF"), nullptr);
  EXPECT_NE(builder.lookup("top"), nullptr);
  EXPECT_EQ(builder.lookup("inG"), nullptr);
  EXPECT_EQ(builder.lookup("f"), f);  // a function scope is found by its name

  builder.currentScope = g;
  EXPECT_EQ(builder.lookup("deep"), nullptr);
  EXPECT_EQ(CompileErrorList::count(), 0u);
}

TEST(SymbolTableTest, SiblingBlocksAndDuplicates) {
  BuiltTable table(
      "if (true) then\n  var x = 1\nend\nif (true) then\n  var x = 2\nend\nvar x = 3\nconst c = 1\nconst c = 2\n");
  ASSERT_EQ(CompileErrorList::count(), 1u);
  EXPECT_EQ(CompileErrorList::record(0).kind, "SymTab");
  EXPECT_EQ(CompileErrorList::record(0).message, "Const symbol previously declared 'c' on keyword");
  CompileErrorList::clear();
}

TEST(SymbolTableTest, InnermostShadowingNameAndFirstDeclarationWin) {
  // Twenty globals first: the global scope has many children (looked up
  // through its index), the inner scopes few (looked up by walking them).
  std::string source;
  for (int i = 0; i < 20; i++) source += "var g" + std::to_string(i) + " = 0\n";
  source +=
      "var x = 1\nfunc f()\n  var x = 2\n  if (true) then\n    var x = 3\n  end\nend\n"
      "var f = 4\ncall(fn (a): return a end, fn (b): return b end)\n";
  BuiltTable table(source.c_str());
  PQSymbolScope& global = table.global;
  SymbolTableBuilder& builder = table.builder;

  // A variable named like a function declared before it in the same scope is a duplicate.
  ASSERT_EQ(CompileErrorList::count(), 1u);
  EXPECT_EQ(CompileErrorList::record(0).message, "Var symbol previously declared 'f' on keyword");
  CompileErrorList::clear();

  PQSymbolScope* f = scopeNamed(&global, "f");
  ASSERT_NE(f, nullptr);
  PQSymbolScope* fBody = scopeNamed(f, "@BLOCK");
  PQSymbolScope* ifBody = scopeNamed(scopeNamed(f, "@IFBLOCK"), "@BLOCK");
  ASSERT_NE(ifBody, nullptr);
  auto lineOf = [](PQSymbolNode* symbol) { return symbol ? nodeLine(symbol->node) : -1; };
  builder.currentScope = ifBody;
  EXPECT_EQ(lineOf(builder.lookup("x")), 25);
  builder.currentScope = fBody;
  EXPECT_EQ(lineOf(builder.lookup("x")), 23);
  builder.currentScope = &global;
  EXPECT_EQ(lineOf(builder.lookup("x")), 21);
  EXPECT_EQ(lineOf(builder.lookup("g19")), 20);
  EXPECT_EQ(builder.lookup("f"), f);

  // Two literals on one line share a scope name; their ids keep both scopes.
  int literals = 0;
  for (PQSymbolNode* child : global.children) literals += child->name == "fn@L29" ? 1 : 0;
  EXPECT_EQ(literals, 2);

  // Removing a child takes it out of the lookups, and its name can be declared again.
  PQSymbolNode* x = builder.lookup("x");
  global.removeChild(x);
  EXPECT_EQ(builder.lookup("x"), nullptr);
  EXPECT_EQ(builder.lookup("f"), f);
  auto* again = new PQSymbol("x", 0, 999, nullptr);
  EXPECT_TRUE(global.addChild(again));
  EXPECT_EQ(builder.lookup("x"), again);
  EXPECT_FALSE(global.addChild(x));  // the old x is a duplicate now
  delete x;
}
