// Declarations, statements and control flow, checked through the source printer and the trees.
#include <gtest/gtest.h>

#include "parse_helpers.h"

namespace {

// Each pair is a source and the text its tree prints back through toSource; several top-level
// statements print separated by " | ".
TEST(ParserDeclarations, Sources) {
  // A missing initializer prints as 0, and a repeated name keeps its first value. An enum member
  // with no value gets 6 after an explicit 5, but 2 after an explicit 0 in second place. "use"
  // drops repeated module names, so a second "use Math" prints bare. import prints the file name
  // without its quotes. "const PI2 += 1" prints as an ordinary "=" constant.
  checkSources({
      {"var x", "x  =  0 , ;"},
      {"var x = 1, x = 2", "x  =  1 , ;"},
      {"var a, b = 2, c; var d", "a  =  0 , b  =  2 , c  =  0 , ; | d  =  0 , ;"},
      {"var a var b", "a  =  0 , ; | b  =  0 , ;"},
      {"var it in list", "it  =  it , ;"},
      {"var grid[10][20]", "grid  =  ( grid[10][20] ) , ;"},
      {"const PI2 += 1", "const PI2 = 1"},
      {"const K = 2;", "const K = 2"},
      {"ref r = a.b;", "refr = (a.b);"},
      {"enum Color RED, GREEN = 5, BLUE end", "RED  =  0 , GREEN  =  5 , BLUE  =  6 , ;"},
      {"enum E A, B = 0, C end", "A  =  0 , B  =  0 , C  =  2 , ;"},
      {"enum E A B C, end", "A  =  0 , B  =  1 , C  =  2 , ;"},
      {"func print(x) return x end", "print (x, ){ return x; };"},
      {"func f() end", "f (){ };"},
      {"use Math, Math, Draw; use Math", "use Math , Draw | use "},
      {"import \"lib\"; import \"x.zrv\"", "import lib; | import x.zrv;"},
  });
}

// Each pair is a source and all of its errors joined by " || ", each ending in @line:column; some
// messages carry @0:0 instead of a source position.
TEST(ParserDeclarations, Errors) {
  // One mistake can give a chain of errors. First comes the "expect to be" error at the bad token,
  // then the declaration's own error at its keyword or name, then "no prefix parse function"
  // errors as parsing goes on over the leftover tokens.
  checkErrors({
      {"var 5", "In file t.zrv, expect to be identificador <var> not :  @1:5 || "
                "In file t.zrv, en la declaracion 'var' se esperaba identificador  @1:1"},
      {"const 5", "In file t.zrv, expect to be identificador <const> not :  @1:7 || "
                  "In file t.zrv, se esperaba el nombre de la constante no  @1:1"},
      {"const K 1", "In file t.zrv, expect to be special: '=' not :  @1:9 || "
                    "In file t.zrv, Se esperaba el operador '=' no  @1:7"},
      {"ref 1", "In file t.zrv, expect to be identificador <ref> not :  @1:5"},
      {"enum E end", "In file t.zrv, expect to be identificador <E> not :  @1:8 || "
                     "In file t.zrv, en la declaracion 'enum' se esperaba identificador  @1:6 || "
                     "In file t.zrv, no prefix parse function for  @1:8"},
      {"func 5() end", "In file t.zrv, funcion mal definida @1:1 || "
                       "In file t.zrv, no prefix parse function for  @1:10"},
      {"use 5", "In file t.zrv, expect to be identificador <use> not :  @1:5 || "
                "In file t.zrv, se esparaba nombre de modulo despues de 'use' @0:0"},
      {"use A, 5", "In file t.zrv, se esperaba nombre de modulo en sentencia 'use' @0:0"},
      {"import lib", "In file t.zrv, expect to be string \"import\" not :  @1:8 || "
                     "In file t.zrv, en la declaracion 'import' se esperaba nombre de fichero  @1:1"},
      {"var m[3", "In file t.zrv, expect to be special: ']' not :  @1:7"},
  });
}

TEST(ParserDeclarations, Trees) {
  // The unclosed "var m[3" is an error case above, yet it still yields a declaration here; the
  // class has two defs of one name, and the last line is a top-level func of that same name.
  const Parsed p = parseText("var m[3\nclass C def init(x) this.x = x end def init(x, y) end end\nfunc init(a) end");
  ASSERT_EQ(p.program->statements.size(), 3u);
  auto* var = static_cast<ASTVarStatement*>(p.statement(0));
  auto* array = static_cast<ASTArrayDecl*>(var->variables.find("m"));
  // ASSERT_NE stops the test here if no array declaration is found, so a null is never
  // dereferenced below.
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->dimensions.size(), 1u);
  auto* cls = static_cast<ASTClassDecl*>(p.statement(1));
  ASSERT_EQ(cls->methods.size(), 2u);
  // Methods sharing a name inside a class get numbered names in source order, "init@1" then
  // "init@2"; a def named init is marked as a constructor.
  EXPECT_EQ(cls->methods[0]->name, "init@1");
  EXPECT_TRUE(cls->methods[0]->isConstructor);
  EXPECT_TRUE(cls->methods[0]->isDef);
  EXPECT_EQ(cls->methods[1]->name, "init@2");
  // A top-level func comes back as an expression statement wrapping the declaration; it keeps its
  // bare name and is not a constructor even when named init.
  auto* func = static_cast<ASTFunctionDecl*>(static_cast<ASTExpStmt*>(p.statement(2))->expression);
  EXPECT_EQ(func->name, "init");
  EXPECT_FALSE(func->isConstructor);
}

TEST(ParserStatements, Sources) {
  // ";;" prints nothing, and an empty for condition prints as "(true==true)". A fourth for clause
  // and an elfor block print after the loop parts. until prints as an empty string, and foreach
  // prints only "( foreach )".
  checkSources({
      {";;", ""},
      {"x = 1;", "(x=1);"},
      {"return; return x", "return ; | return x;"},
      {"func f() return end", "f (){ return ; };"},
      {"if (a) then x = 1 elsif (b) then x = 2 else x = 3 end",
       "if athen\n{ (x=1); }\nbthen\n{ (x=2); }\n else  \n{ (x=3); }"},
      {"if (flag) then break else continue end", "if flagthen\n{ break; }\n else  \n{ continue; }"},
      {"switch (v) case 1, 2: f() case 3: g() default: h() end",
       "switch (v)\n{\ncase 1 , 2 ,  : { f(); }\ncase 3 ,  : { g(); }\ndefault { h(); }\n}"},
      {"switch (v) end", "switch (v)\n{\n}"},
      {"for (;;) x end", "for ; (true==true) ) { x; }"},
      {"for (var i = 0; i < 10; i++) f(i) end", "for i  =  0 , ; (i<10) (i++) { f(i, ); }"},
      {"for (i = 0; i < 3; i++; x) a elfor b end", "for (i=0) (i<3) (i++) x { a; } { b; }"},
      {"while (a < 3) a++ end", "while (a<3) { (a++); }"},
      {"until (done) step() end", ""},
      {"try f() catch (var e) g(e) end", "try { f(); } catch(var e) { g(e, ); } end"},
      {"exit 3", "exit 3"},
      {"foreach (var x in xs) print(x) end", "( foreach )"},
  });
}

TEST(ParserStatements, Errors) {
  // Positions name where the parser noticed the problem. elsif after else is reported at the elsif
  // (column 22), a second default at its own column 44, and a repeat statement at its first token
  // as having no prefix parse function.
  checkErrors({
      {"exit end", "In file t.zrv, no prefix parse function for  @1:6"},
      {"if a then x end", "In file t.zrv, expect to be special: '(' not :  @1:4 || "
                          "In file t.zrv, no prefix parse function for  @1:6 || "
                          "In file t.zrv, no prefix parse function for  @1:13"},
      {"if (a) then x else y elsif (b) then z end",
       "In file t.zrv, falta END al final del ELSE @1:22 || "
       "In file t.zrv, no prefix parse function for  @1:32 || In file t.zrv, no prefix parse function for  @1:39"},
      {"switch (v) case 1: a default: b default: c end",
       "In file t.zrv, una sentencia 'select' solo puede tener una opcion por defecto @1:44"},
      {"switch (v) x end", "In file t.zrv, se esperaba case|default, no  @1:12 || "
                           "In file t.zrv, no prefix parse function for  @1:14"},
      {"switch (v) case 1: a", "In file t.zrv, sentencia 'switch' sin \"end\" @1:20"},
      {"foreach (x in xs) end", "In file t.zrv, se esperaba var en la declaracion del iterador @1:10 || "
                                "In file t.zrv, no prefix parse function for  @1:12 || "
                                "In file t.zrv, no prefix parse function for  @1:17 || "
                                "In file t.zrv, no prefix parse function for  @1:19"},
      {"foreach (1 in xs) end", "In file t.zrv, se esperaba variable para el iterador en foreach @1:10 || "
                                "In file t.zrv, no prefix parse function for  @1:12 || "
                                "In file t.zrv, no prefix parse function for  @1:17 || "
                                "In file t.zrv, no prefix parse function for  @1:19"},
      {"try f() end", "In file t.zrv, se esperaba 'catch' despues del bloque try @1:9"},
      {"try f() catch (e) g() end", "In file t.zrv, expect to be key word: <var> not :  @1:16 || "
                                     "In file t.zrv, se esperaba 'var' para declarar la variable de excepcion en "
                                     "'catch' @1:15 || "
                                     "In file t.zrv, no prefix parse function for  @1:17 || "
                                     "In file t.zrv, no prefix parse function for  @1:23"},
      {"while (a) x", "In file t.zrv, falta END al final del WHILE @1:11"},
      {"until (a) x", "In file t.zrv, falta END al final del 'until'  @1:11"},
      {"for (i = 0 i < 3) end", "In file t.zrv, se esperaba ';' despues de la expresion de la variable @1:12 || "
                                "In file t.zrv, no prefix parse function for  @1:14 || "
                                "In file t.zrv, no prefix parse function for  @1:17 || "
                                "In file t.zrv, no prefix parse function for  @1:19"},
      {"for (;;) x", "In file t.zrv, se esperaba 'end' al final del 'for' no : @1:10"},
      {"repeat x until (y) end", "In file t.zrv, no prefix parse function for  @1:1"},
  });
}

// Mend: a foreach declaration must be exactly one iterator.
TEST(ParserStatements, ForeachRejectsNonIterators) {
  // An initializer instead of "in", two variables, and no collection at all must each report the
  // single-iterator message as the very first error.
  for (const char* source : {"foreach (var x = 1) end", "foreach (var a, b in xs) end", "foreach (var x) end"}) {
    const Parsed p = parseText(source);
    // ASSERT rather than EXPECT, so errors[0] below is never read from an empty list.
    ASSERT_FALSE(p.errors.empty()) << source;
    EXPECT_EQ(p.errors[0].message,
              "In file t.zrv, en foreach se esperaba una sola declaracion de iterador 'var nombre in coleccion'")
        << source;
  }
}

TEST(ParserStatements, ForeachRewrite) {
  {
    // foreach is rewritten during parsing. The declaration's value is an ASTIterator with its own
    // index declaration. The loop's indexName is "@index_" plus that declaration's id, and the
    // element is read as collection[index].
    const Parsed p = parseText("foreach (var x in xs) print(x) end");
    ASSERT_EQ(p.errorText(), "");
    auto* loop = static_cast<ASTForeachLoopStmt*>(p.statement(0));
    ASSERT_EQ(loop->kind(), nForeachLoopStmt);
    auto* iterator = static_cast<ASTIterator*>(loop->iteratorDeclaration->variables.at(0).value);
    ASSERT_EQ(iterator->kind(), nIterator);
    EXPECT_EQ(loop->indexName, "@index_" + std::to_string(iterator->indexDeclaration->id));
    EXPECT_EQ(iterator->indexDeclaration->variables.at(0).name, loop->indexName);
    EXPECT_EQ(iterator->element->toSource(), "(xs[" + loop->indexName + ", ])");
    // The body's token is the closing "end" of the loop.
    EXPECT_EQ(loop->body->tokenText(), "end");
  }
  {
    // With a member as collection, the index applies to the last member only, giving
    // obj.(items[index]) rather than (obj.items)[index].
    const Parsed p = parseText("foreach (var x in obj.items) x end");
    auto* loop = static_cast<ASTForeachLoopStmt*>(p.statement(0));
    auto* iterator = static_cast<ASTIterator*>(loop->iteratorDeclaration->variables.at(0).value);
    EXPECT_EQ(iterator->element->toSource(), "(obj.(items[" + loop->indexName + ", ]))");
  }
  {
    // When the collection is a call, the statement becomes a block of two. First a hidden var
    // "@foreach_target_<loop id>" holds the call's result, then the loop iterates that name, so
    // f() appears once, before the loop.
    const Parsed p = parseText("foreach (var x in f()) x end");
    ASSERT_EQ(p.errorText(), "");
    auto* block = static_cast<ASTBlockStmt*>(p.statement(0));
    ASSERT_EQ(block->kind(), nBlockStmt);
    ASSERT_EQ(block->statements.size(), 2u);
    auto* loop = static_cast<ASTForeachLoopStmt*>(block->statements[1]);
    ASSERT_EQ(loop->kind(), nForeachLoopStmt);
    auto* hidden = static_cast<ASTVarStatement*>(block->statements[0]);
    // The hidden target takes the loop's id, while the index name above takes the index
    // declaration's id.
    EXPECT_EQ(hidden->toSource(), "@foreach_target_" + std::to_string(loop->id) + "  =  f() , ;");
    auto* iterator = static_cast<ASTIterator*>(loop->iteratorDeclaration->variables.at(0).value);
    EXPECT_EQ(iterator->collection->toSource(), "@foreach_target_" + std::to_string(loop->id));
  }
}

TEST(ParserStatements, ForShape) {
  // Whatever parsing prints is captured and thrown away.
  testing::internal::CaptureStdout();
  const Parsed p = parseText("for (;;) x end");
  auto* loop = static_cast<ASTForLoopStmt*>(p.statement(0));
  // Empty init and step clauses become Nil nodes, while the absent fourth clause stays a null
  // pointer.
  EXPECT_EQ(loop->initClause->kind(), nNil);
  EXPECT_EQ(loop->step->kind(), nNil);
  EXPECT_EQ(loop->extraClause, nullptr);
  // An empty condition is made into an infix "==" with a boolean on the left. Its token has column
  // 0, which no scanned token has, since scanned columns start at 1.
  auto* condition = static_cast<ASTInfixExpr*>(loop->condition);
  EXPECT_EQ(condition->token.kind, tkEqual);
  EXPECT_EQ(condition->token.column, 0u);
  EXPECT_EQ(condition->left->kind(), nBoolean);
  testing::internal::GetCapturedStdout();
}

}  // namespace
