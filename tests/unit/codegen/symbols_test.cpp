// The scope tree: lookups through enclosing scopes, siblings, duplicates.
#include <gtest/gtest.h>

#include "codegen_fixture.h"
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

}  // namespace

TEST(SymbolTableTest, LookupSeesEnclosingScopesButNotSiblings) {
  ASTProgram* program = parseProgram(
      "var top = 1\nfunc f()\n  var inF = 2\n  if (true) then\n    var deep = 3\n  end\nend\n"
      "func g()\n  var inG = 4\nend\n");
  PQSymbolScope global("@GLOBAL", 0, program);
  SymbolTableBuilder builder(&global);
  for (ASTNode* statement : program->statements) builder.visit(statement);

  PQSymbolScope* f = scopeNamed(&global, "f");
  PQSymbolScope* g = scopeNamed(&global, "g");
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
  delete program;
}

TEST(SymbolTableTest, SiblingBlocksAndDuplicates) {
  ASTProgram* program = parseProgram(
      "if (true) then\n  var x = 1\nend\nif (true) then\n  var x = 2\nend\nvar x = 3\nconst c = 1\nconst c = 2\n");
  PQSymbolScope global("@GLOBAL", 0, program);
  SymbolTableBuilder builder(&global);
  for (ASTNode* statement : program->statements) builder.visit(statement);
  ASSERT_EQ(CompileErrorList::count(), 1u);
  EXPECT_EQ(CompileErrorList::record(0).kind, "SymTab");
  EXPECT_EQ(CompileErrorList::record(0).message, "Const symbol previously declared 'c' on keyword");
  CompileErrorList::clear();
  delete program;
}
