// Class and structure declarations.
#include <gtest/gtest.h>

#include "parse_helpers.h"

namespace {

// Parses class and struct declarations and checks the resulting nodes, their printed source, and
// the first error that each malformed source reports. A class with no superclass still gets a nil
// node as its superclass. Private names and methods are recorded, and operator declarations become
// methods whose fixed names depend on the operator and the parameter count. Struct fields need
// literal defaults, unique names, no array sizes and no iterators, and a field with no default
// gets an integer node. parseText clears the shared error list, so each case starts empty.
TEST(ParserClasses, Shapes) {
  {
    const Parsed p = parseText("class A end class B : A end");
    ASSERT_EQ(p.errorText(), "");
    auto* a = static_cast<ASTClassDecl*>(p.statement(0));
    ASSERT_NE(a->superclass, nullptr);
    EXPECT_EQ(a->superclass->kind(), nNil);
    EXPECT_EQ(a->superclass->tokenText(), "nil");
    EXPECT_EQ(static_cast<ASTExpression*>(a->superclass)->token.kind, tkNil);
    // The printed class adds "extends Name" only for a named superclass, not for the nil node.
    EXPECT_EQ(a->toSource(), "( class A: \n{\n}\n");
    auto* b = static_cast<ASTClassDecl*>(p.statement(1));
    EXPECT_EQ(b->toSource(), "( class B extends A: \n{\n}\n");
  }
  {
    // The ";" after g's body is accepted between members. "def private f" marks f as private but
    // leaves isDef false, while "def g" is public. Methods print as name, each parameter followed
    // by ", ", then the body.
    const Parsed p = parseText("class D private a, b def private f() end def g(x) return x end; end");
    ASSERT_EQ(p.errorText(), "");
    auto* d = static_cast<ASTClassDecl*>(p.statement(0));
    EXPECT_EQ(d->privateNames, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(d->methods.size(), 2u);
    EXPECT_EQ(d->methods[0]->name, "f");
    EXPECT_EQ(d->methods[0]->isPrivate, 1);
    EXPECT_FALSE(d->methods[0]->isDef);
    EXPECT_EQ(d->methods[1]->isPrivate, 0);
    EXPECT_EQ(d->toSource(), "( class D: \n{\n    f (){ }\n    g (x, ){ return x; }\n}\n");
  }
  {
    // A private init is not marked as a constructor.
    const Parsed p = parseText("class E def private init() end end");
    auto* e = static_cast<ASTClassDecl*>(p.statement(0));
    EXPECT_EQ(e->methods[0]->name, "init");
    EXPECT_FALSE(e->methods[0]->isConstructor);
  }
}

// A one-parameter "-" gets a different name from the two-parameter form, and the word operators
// div and not share names with "/" and "!". Every operator method is marked isDef.
TEST(ParserClasses, OperatorMethods) {
  struct Case {
    const char* op;
    const char* parameters;
    const char* name;
  };
  const Case cases[] = {
      {"+", "a, b", "@opADD"},  {"-", "a, b", "@opSUB"}, {"-", "a", "@opNEGATION"}, {"*", "a, b", "@opMUL"},
      {"/", "a, b", "@opDIV"},  {"div", "a, b", "@opDIV"}, {"<", "a, b", "@opLES"},  {"<=", "a, b", "@opLEQ"},
      {">", "a, b", "@opGRT"},  {">=", "a, b", "@opGEQ"}, {"!=", "a, b", "@opNEQ"},  {"==", "a, b", "@opEQU"},
      {"!", "a", "@opNOT"},     {"not", "a", "@opNOT"},   {"|", "a, b", "@opORB"},   {"&", "a, b", "@opANDB"},
  };
  for (const Case& c : cases) {
    // For the third case this builds "class V operator - (a) return a end end".
    const std::string source = std::string("class V operator ") + c.op + " (" + c.parameters + ") return a end end";
    const Parsed p = parseText(source);
    ASSERT_EQ(p.errorText(), "") << source;
    auto* v = static_cast<ASTClassDecl*>(p.statement(0));
    ASSERT_EQ(v->methods.size(), 1u);
    EXPECT_EQ(v->methods[0]->name, c.name) << source;
    EXPECT_TRUE(v->methods[0]->isDef);
  }
}

// Only the first error is compared. Parameter-count errors come with kind "Paser" and position
// 0:0. The others have kind "Parser" and the line and column of a token near the fault, such as
// column 7 for the "5" in "class 5 end".
TEST(ParserClasses, Errors) {
  struct Case {
    const char* source;
    const char* firstError;
    const char* kind;
    int line, column;
  };
  const Case cases[] = {
      {"class V operator + (a) end end", "Numero de parametros incorrecto en sobrecarga de operador '+'", "Paser", 0, 0},
      {"class V operator - (a, b, c) end end", "Numero de parametros incorrecto en sobrecarga de operador '-'", "Paser",
       0, 0},
      {"class V operator div (a) end end", "Numero de parametros incorrecto en sobrecarga de operador 'div'", "Paser",
       0, 0},
      {"class V operator | (a) end end", "Numero de parametros incorrecto en sobrecarga de operador '|'", "Paser", 0,
       0},
      {"class V operator % (a, b) end end", ", operator not overloadable ", "Parser", 1, 25},
      {"class V operator + a end", "In file t.zrv, expect to be special: '(' not : ", "Parser", 1, 20},
      {"class E var x end", "In file t.zrv, Error en la definicion de clase ", "Parser", 1, 9},
      {"class E def f() end var x end", "In file t.zrv, instruccion no permitida dentro de la definicion de clase : ",
       "Parser", 1, 21},
      {"class E private 1 end", "In file t.zrv, expect to be identificador <private> not : ", "Parser", 1, 17},
      {"class E def f() else end", "In file t.zrv, en bloque def se esperaba 'end' : ", "Parser", 1, 17},
      {"class 5 end", "In file t.zrv, expect to be identificador <class> not : ", "Parser", 1, 7},
      {"class C : 5 end", "In file t.zrv, expect to be identificador <:> not : ", "Parser", 1, 11},
  };
  for (const Case& c : cases) {
    const Parsed p = parseText(c.source);
    ASSERT_FALSE(p.errors.empty()) << c.source;
    EXPECT_EQ(p.errors[0].message, c.firstError) << c.source;
    EXPECT_EQ(p.errors[0].kind, c.kind) << c.source;
    EXPECT_EQ(p.errors[0].line, c.line) << c.source;
    EXPECT_EQ(p.errors[0].column, c.column) << c.source;
  }
}

// Fields may be separated by commas or spread over several var statements, and stray ";" after the
// name or inside the body are skipped. "-2.5" becomes a prefix node printed "(-2.500000)", and a
// string default prints without quotes. Q's field a has no default, so it gets an integer node
// placed at column 14, where the name "a" stands.
TEST(ParserStructs, Fields) {
  const Parsed p = parseText("struct P var x = 1, y = -2.5; var name = \"p\" end\n"
                             "struct Q var a end struct V end struct W; ; var a; end\n"
                             "struct N var a = nil, b = true, c = +1 end");
  ASSERT_EQ(p.errorText(), "");
  ASSERT_EQ(p.program->statements.size(), 5u);
  auto* s = static_cast<ASTStructDecl*>(p.statement(0));
  ASSERT_EQ(s->fields.size(), 3u);
  EXPECT_EQ(s->fields[0].name, "x");
  EXPECT_EQ(s->fields[0].defaultValue->toSource(), "1");
  EXPECT_EQ(s->fields[1].defaultValue->toSource(), "(-2.500000)");
  EXPECT_EQ(s->fields[2].defaultValue->toSource(), "p");
  auto* q = static_cast<ASTStructDecl*>(p.statement(1));
  ASSERT_EQ(q->fields.size(), 1u);
  EXPECT_EQ(q->fields[0].defaultValue->kind(), nInteger);
  EXPECT_EQ(static_cast<ASTInteger*>(q->fields[0].defaultValue)->token.column, 14u);
  EXPECT_TRUE(static_cast<ASTStructDecl*>(p.statement(2))->fields.empty());
  EXPECT_EQ(static_cast<ASTStructDecl*>(p.statement(3))->fields.size(), 1u);
}

// A plain name, a negated name and an arithmetic expression are all rejected as defaults, while
// signed numbers such as -2.5 and +1 pass, as the test above shows.
TEST(ParserStructs, Errors) {
  struct Case {
    const char* source;
    const char* firstError;
  };
  const Case cases[] = {
      {"struct R var a = b end",
       "In file t.zrv, el default del campo 'a' del struct 'R' debe ser un literal constante (numero, string, "
       "true/false o nil) "},
      {"struct R var a = -b end",
       "In file t.zrv, el default del campo 'a' del struct 'R' debe ser un literal constante (numero, string, "
       "true/false o nil) "},
      {"struct R var a = 1 + 2 end",
       "In file t.zrv, el default del campo 'a' del struct 'R' debe ser un literal constante (numero, string, "
       "true/false o nil) "},
      {"struct S var a, a end", "In file t.zrv, campo duplicado 'a' en el struct 'S' "},
      {"struct T var v[3] end",
       "In file t.zrv, el campo 'v' del struct 'T' no puede ser un array dimensionado; asignar el array tras crear "
       "la instancia "},
      {"struct U var it in xs end", "In file t.zrv, el campo 'it' del struct 'U' no puede ser un iterador "},
      {"struct X func f() end end", "In file t.zrv, Error en la definicion de la estructura "},
      {"struct Y var a = 1 x end", "In file t.zrv, instruccion no permitida dentro de la definicion de la estructura: "},
      {"struct 5 end", "In file t.zrv, expect to be identificador <struct> not : "},
  };
  for (const Case& c : cases) {
    const Parsed p = parseText(c.source);
    ASSERT_FALSE(p.errors.empty()) << c.source;
    EXPECT_EQ(p.errors[0].message, c.firstError) << c.source;
  }
}

}  // namespace
