// Syntax tree classes: kinds, ids, teardown; the source and graph printers.
#include <gtest/gtest.h>

#include "parse_helpers.h"
#include "compiler/compile_context.h"

namespace {

// Checks the syntax tree node classes: the kind number of each class, the token and value fields
// their constructors fill in, the ids taken from compileContext.nextNodeId in creation order,
// teardown of parsed trees, and the exact text of the source printer (toSource) and the Graphviz
// printer (toGraphviz). Most tests set nextNodeId first, because the graph printer labels nodes by
// id and the expected strings depend on those numbers. Text that printers write to stdout is
// captured and thrown away so it stays out of the test log.
template <typename Node>
Node* named(const char* name) {
  auto* node = new Node();
  node->name = name;
  return node;
}

// One node of each class is paired with its expected kind. Kinds 31 and 44 have no entry, so the
// count of 48 is checked first to catch an add call lost from the comma chains.
TEST(SyntaxTree, KindsOfEveryClass) {
  std::vector<std::pair<std::unique_ptr<ASTNode>, int>> nodes;
  // Each raw node is handed to a unique_ptr, so every node is deleted when the vector goes out of
  // scope, even after a failed expectation.
  auto add = [&](ASTNode* node, int kind) { nodes.emplace_back(node, kind); };
  // Several add calls share a line through the comma operator, which runs them left to right.
  add(new ASTInteger(), 0), add(new ASTFloat(), 1), add(new ASTBoolean(), 2), add(new ASTString(), 3);
  add(new ASTNil(), 4), add(new ASTStructDecl(), 5), add(new ASTFunctionLiteral(), 6);
  add(new ASTFunctionDecl(), 7), add(new ASTEnumStatement(), 8), add(new ASTClassDecl(), 9);
  add(new ASTVarStatement(), 10), add(new ASTTypeExpr(), 11), add(new ASTIdentifier(), 12);
  add(new ASTCallExpr(), 13), add(new ASTIndexExpr(), 14), add(new ASTPrefixExpr(), 15);
  add(new ASTPostfixExpr(), 16), add(new ASTInfixExpr(), 17), add(new ASTInfixDotExpr(), 18);
  add(new ASTTernaryExpression(), 19), add(new ASTAssignExpr(), 20), add(new ASTCaseExpr(), 21);
  add(new ASTSwitchExpr(), 22), add(new ASTExpStmt(), 23), add(new ASTIfThenStmt(), 24);
  add(new ASTForLoopStmt(), 25), add(new ASTForeachLoopStmt(), 26), add(new ASTUntilStmt(), 27);
  add(new ASTWhileStmt(), 28), add(new ASTBreakStmt(), 29), add(new ASTContinueStmt(), 30);
  add(new ASTProgram(), 32), add(new ASTImportStatement(), 33), add(new ASTUseStatement(), 34);
  add(new ASTIterator(), 35), add(new ASTRefStmt(), 36), add(new ASTReturnStmt(), 37);
  add(new ASTBlockStmt(), 38), add(new ASTConstant(), 39), add(new ASTArrayDecl(), 40);
  add(new ASTArray(), 41), add(new ASTList(), 42), add(new ASTMap(), 43), add(new ASTThis(), 45);
  add(new ASTSuper(), 46), add(new ASTNativeStd(), 47), add(new ASTExitStmt(), 48), add(new ASTTryCatchStmt(), 49);
  ASSERT_EQ(nodes.size(), 48u);
  for (auto& [node, kind] : nodes) {
    EXPECT_EQ(node->kind(), kind);
    // Empty nodes render without crashing.
    testing::internal::CaptureStdout();
    node->toSource();
    node->toGraphviz();
    // The capture must be closed on each pass even though its text is unused, because gtest allows
    // only one stdout capture at a time.
    testing::internal::GetCapturedStdout();
  }
}

TEST(SyntaxTree, DefaultsAndConstructors) {
  ASTExpression* e = new ASTIdentifier();
  EXPECT_EQ(e->token.line, 0u);
  EXPECT_EQ(e->token.kind, 8);
  EXPECT_EQ(e->token.text, "");
  delete e;
  ASTNil nil;
  EXPECT_EQ(nil.token.kind, 11);
  ASTThis self(4, 9);
  EXPECT_EQ(self.token.kind, 88);
  EXPECT_EQ(self.token.text, "this");
  EXPECT_EQ(self.text, "this");
  EXPECT_EQ(self.token.line, 4u);
  EXPECT_TRUE(ASTBoolean().value);
  ASTInteger minus(-7, 3, 5);
  EXPECT_EQ(minus.value, -7);
  EXPECT_EQ(minus.token.text, "-7");
  EXPECT_EQ(minus.token.kind, 4);
  EXPECT_EQ(minus.token.column, 5u);
  ASTInteger plain(12);
  EXPECT_EQ(plain.token.text, "");
  EXPECT_EQ(plain.value, 12);
}

// Ids come from the global counter as nodes are built, so setting it to 0 first lets exact values
// be compared. The outer ref node takes its id before the identifier it holds, giving 1 then 2.
TEST(SyntaxTree, IdsFollowCreationOrderAndReset) {
  compileContext.nextNodeId = 0;
  ASTIdentifier first;
  ASTRefStmt ref;  // the held identifier takes its own id
  EXPECT_EQ(first.id, 0u);
  EXPECT_EQ(ref.id, 1u);
  EXPECT_EQ(ref.identifier.id, 2u);
  EXPECT_EQ(compileContext.nextNodeId, 3u);
  compileContext.nextNodeId = 0;
  const Parsed p = parseText("a = 1");  // program, statement, identifier, assignment, integer
  EXPECT_EQ(p.program->id, 0u);
  EXPECT_EQ(p.statement(0)->id, 1u);
  // Ids 0 to 4 went to the five nodes of "a = 1", so the counter now reads 5.
  EXPECT_EQ(compileContext.nextNodeId, 5u);
}

// Run under AddressSanitizer: shared compound targets and every owned child are freed once.
TEST(SyntaxTree, TeardownFreesEveryNodeOnce) {
  // The sources cover compound assignment with its shared target, the ternary, nested foreach,
  // classes with super and operator methods, structs and enums, switch and try, every loop form,
  // declarations and imports, function literals holding maps and arrays, and if chains.
  const char* sources[] = {
      "x += 1; a.b -= 2; a[1] *= 3",
      "c ? a : b",
      "foreach (var x in f()) foreach (var y in x.items) print(y) end end",
      "class A : B private p def init(a) super.init(a) end operator + (a, b) return a end end",
      "struct S var a = 1, b = -2.5, c = \"s\" end enum E A, B = 3 end",
      "switch (v) case 1, 2: f() default: g() end try f() catch (var e) g(e) end",
      "for (var i = 0; i < 3; i++; j) x elfor y end while (a) b end until (c) d end",
      "var m[2][3], it in xs; const K = 1; ref r = q; use Math; import \"lib\"; exit 0",
      "fn (a): return {1: [2, {3, 4}], \"k\": type(a)} end",
      "if (a) then b elsif (c) then d else e end; return; break; continue",
  };
  for (const char* source : sources) {
    testing::internal::CaptureStdout();
    // p owns the program, so the whole tree is destroyed at the end of each pass; this is where a
    // child freed twice would show up.
    const Parsed p = parseText(source);
    p.program->toSource();
    p.program->toGraphviz();
    testing::internal::GetCapturedStdout();
    // An empty error text shows the source parsed in full, so the teardown covers a complete tree.
    EXPECT_EQ(p.errorText(), "") << source;
  }
}

// Pins the exact spacing of printed source. A var statement prints each pair followed by " , " and
// ends with ";". Modules are joined by " , ". Empty try and catch blocks print as "{ }". A parsed
// program parenthesises every infix, ends each call argument with ", ", and ends each statement
// with ";\n". Its tokenText gives the leading "a".
TEST(SourcePrinter, Renderings) {
  auto* var = new ASTVarStatement();
  var->variables.insert("x", new ASTInteger(1, 1, 1));
  EXPECT_EQ(var->toSource(), "x  =  1 , ;");
  delete var;

  auto* use = new ASTUseStatement();
  use->modules = {"Math"};
  EXPECT_EQ(use->toSource(), "use Math");
  use->modules.push_back("Draw");
  EXPECT_EQ(use->toSource(), "use Math , Draw");
  delete use;

  auto* tryCatch = new ASTTryCatchStmt();
  tryCatch->tryBlock = new ASTBlockStmt();
  tryCatch->catchDeclaration = new ASTVarStatement();
  tryCatch->catchBlock = new ASTBlockStmt();
  EXPECT_EQ(tryCatch->toSource(), "try { } catch() { } end");
  delete tryCatch;

  ASTProgram empty;
  EXPECT_EQ(empty.toSource(), "");
  EXPECT_EQ(empty.tokenText(), "");

  const Parsed p = parseText("a + b * c; f(1, 2); ref r = 1");
  EXPECT_EQ(p.program->toSource(), "(a+(b*c));\nf(1, 2, );\nrefr = 1;\n");
  EXPECT_EQ(p.program->tokenText(), "a");
}

// Rendering a for loop also prints it to stdout after "\nNodo : ". The inner loop is rendered
// while the outer one is being built, so the inner loop is printed first and the outer text
// contains it. An empty condition renders as (true==true).
TEST(SourcePrinter, ForLoopsPrintThemselvesInnerFirst) {
  const Parsed p = parseText("for (;;) for (;;) x end end");
  testing::internal::CaptureStdout();
  const std::string text = p.program->toSource();
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string inner = "for ; (true==true) ) { x; }";
  const std::string outer = "for ; (true==true) ) { " + inner + " }";
  EXPECT_EQ(text, outer + "\n");
  EXPECT_EQ(printed, "\nNodo : " + inner + "\nNodo : " + outer);
}

// Each statement repeats the root's label line, adds an edge from root 0 to the statement, then
// gives the statement's own label and children. In "a + 1" the identifier a (5) is built before
// the infix (6) that takes it, and the integer (7) after. A bare return has no child edge.
TEST(GraphPrinter, Documents) {
  compileContext.nextNodeId = 0;
  const Parsed p = parseText("return 42; return; a + 1");
  const std::string expected =
      "digraph{\n"
      "    node [shape=box]\n"
      "    0 [label=\"0 Root\\l--------\"]\n"
      "    0 -> 1\n"
      "    1 [label=\"1 Return\"]\n"
      "    1 -> 2\n"
      "    2 [label=\"2 Integer\\l42\"]\n"
      "    0 [label=\"0 Root\\l--------\"]\n"
      "    0 -> 3\n"
      "    3 [label=\"3 Return\"]\n"
      "    0 [label=\"0 Root\\l--------\"]\n"
      "    0 -> 4\n"
      "    4 [label=\"4 Expression\"]\n"
      "    4 -> 6\n"
      "    6 [label=\"6 Infix Expr\\l+\"]\n"
      "    6 -> 5\n"
      "    5 [label=\"5 Identifier\\la\"]\n"
      "    6 [label=\"6 Infix Expr\\l+\"]\n"
      "    6 -> 7\n"
      "    7 [label=\"7 Integer\\l1\"]\n"
      "}";
  EXPECT_EQ(p.program->toGraphviz(), expected);
  ASTProgram empty;
  EXPECT_EQ(empty.toGraphviz(), "digraph{\n    node [shape=box]\n}");
}

// A fragment starts with its node's id and a newline, which the parent uses as an edge target, and
// then gives the label line if there is one. An empty block prints only its id. True shows as 1,
// and quotes and backslashes in a string are escaped with a backslash.
TEST(GraphPrinter, Fragments) {
  // Starting at 7, the next nodes take ids 7, 8, 9 and 10 in order.
  compileContext.nextNodeId = 7;
  ASTInteger answer(42);
  EXPECT_EQ(answer.toGraphviz(), "7\n    7 [label=\"7 Integer\\l42\"]\n");
  ASTBlockStmt block;
  EXPECT_EQ(block.toGraphviz(), "8\n");
  ASTBoolean yes;
  EXPECT_EQ(yes.toGraphviz(), "9\n    9 [label=\"9 Bool\\l1\"]\n");
  ASTString text;
  text.value = "say \"hi\" \\ now";
  EXPECT_EQ(text.toGraphviz(), "10\n    10 [label=\"10 String\\lsay \\\"hi\\\" \\\\ now\"]\n");

  compileContext.nextNodeId = 20;
  auto* e = new ASTEnumStatement();  // 20
  e->members.insert("A", new ASTInteger(0));  // 21
  e->members.insert("B", new ASTInteger(1));  // 22
  // Each member repeats the enum's label with its name, then a Var line at the member's id whose
  // label carries the enum id 20, an edge to that id, and the value's label at the same id.
  EXPECT_EQ(e->toGraphviz(),
            "20\n"
            "    20 [label=\"20 Enum Declare\\l-----------------\\lA\"]\n"
            "    21 [label =\"20 Var : A\"]\n"
            "    20 -> 21\n"
            "    21 [label=\"21 Integer\\l0\"]\n"
            "    20 [label=\"20 Enum Declare\\l-----------------\\lB\"]\n"
            "    22 [label =\"20 Var : B\"]\n"
            "    20 -> 22\n"
            "    22 [label=\"22 Integer\\l1\"]\n");
  delete e;

  compileContext.nextNodeId = 30;
  // With no catch declaration set, only the two blocks appear, each as an edge labelled "try" or
  // "catch" followed by the block's bare id.
  auto* t = new ASTTryCatchStmt();  // 30
  t->tryBlock = new ASTBlockStmt();  // 31
  t->catchBlock = new ASTBlockStmt();  // 32
  EXPECT_EQ(t->toGraphviz(),
            "30\n    30 [label=\"30 Try-Catch\"]\n"
            "    30 -> 31 [label=\"try\"]\n31\n"
            "    30 -> 32 [label=\"catch\"]\n32\n");
  delete t;
}

}  // namespace
