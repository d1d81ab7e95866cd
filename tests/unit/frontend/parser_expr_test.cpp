// Operator expressions and operands, checked through the source printer.
#include <gtest/gtest.h>

#include "parse_helpers.h"

namespace {

// Parses expressions and compares the printed source of each statement, so precedence and grouping
// show in the parentheses the printer adds. A second test looks at the nodes behind a few shapes,
// and a third checks the full error list with positions. Cases run through parseText. Statements
// are joined by " | ", and errors are joined by " || ", each with "@line:column".
TEST(ParserExpressions, Shapes) {
  // A compound assignment becomes a plain assignment of an infix, so "x += 2" gives (x=(x+2)).
  // Assignment and the ternary group to the right, while other binary operators group to the left.
  // "<" binds tighter than "==" and "!=", and shifts bind tighter than "|", "&" and "^". Chained
  // indices merge into one list, and "x++ + 1" splits into two statements. 0x10 prints as 16 and
  // 99999999999 prints as a float. "{}" prints a fixed placeholder, and a super call prints only
  // "super".
  checkSources({
      {"1 + 2 * 3", "(1+(2*3));"},
      {"a - b - c", "((a-b)-c);"},
      {"a = b = c", "(a=(b=c));"},
      {"x += 2", "(x=(x+2));"},
      {"x %= 2;", "(x=(x%2));"},
      {"-a.b", "(-(a.b));"},
      {"a.b.c", "((a.b).c);"},
      {"a.b++", "((a.b)++);"},
      {"a[1][2]", "(a[1, 2, ]);"},
      {"f(1, 2)(3)", "f(1, 2, )(3, );"},
      {"f()", "f();"},
      {"(a)", "a;"},
      {"a..b..c", "((a..b)..c);"},
      {"a..b.c", "((a..b).c);"},
      {"a ? b : c ? d : e", "(a ? b : (c ? d : e));"},
      {"c ? -1 : 1", "(c ? (-1) : 1);"},
      {"x++ + 1", "(x++); | (+1);"},
      {"a div b mod c and not d or e", "((((adivb)modc)and(notd))ore);"},
      {"a == b != c < d", "((a==b)!=(c<d));"},
      {"1 | 2 & 3 ^ 4 << 1 >> 2", "(((1|2)&3)^((4<<1)>>2));"},
      {"!x; ~y; --z; ++w", "(!x); | (~y); | (--z); | (++w);"},
      {"a[i] = f(x)[0]", "((a[i, ])=(f(x, )[0, ]));"},
      {"this.x = 1", "((this.x)=1);"},
      {"print(\"hi\")", "print(hi, );"},
      {"true; on; false; off; nil", "true; | true; | false; | false; | nil;"},
      {"0x10 + 99999999999 + 1.5", "((16+99999999999.000000)+1.500000);"},
      {"[]; [1, 2]", "[ ]; | [ 1 , 2 , ];"},
      {"{}", "MAP: Sin terminar implementacion ;"},
      {"{1}; {1, 2, 3}", "; | ;"},
      {"type(x)", "Type (x);"},
      {"fn () : return 1 end", "fn (){ return 1; };"},
      {"fn (1, \"a\"): x end", "fn (1, a, ){ x; };"},
      {"super.init(a, b)", "super;"},
      {"f = func g(x) return x end", "(f=g (x, ){ return x; });"},
  });
}

TEST(ParserExpressions, Nodes) {
  {
    const Parsed p = parseText("x += 2");
    auto* assign = static_cast<ASTAssignExpr*>(static_cast<ASTExpStmt*>(p.statement(0))->expression);
    ASSERT_EQ(assign->kind(), nAssignExpr);
    ASSERT_TRUE(assign->sharesTarget());
    auto* infix = static_cast<ASTInfixExpr*>(assign->value);
    EXPECT_EQ(infix->token.line, 0u);
    EXPECT_EQ(assign->operatorText, "=");
  }
  {
    const Parsed p = parseText("a.b++");
    auto* postfix = static_cast<ASTPostfixExpr*>(static_cast<ASTExpStmt*>(p.statement(0))->expression);
    ASSERT_EQ(postfix->kind(), nPostfixExpr);
    EXPECT_TRUE(postfix->isMember);
    EXPECT_EQ(postfix->operand->kind(), nInfixDotExpr);
  }
  {
    const Parsed p = parseText("super.init(a, b); super.f(x); super.a.b");
    auto* first = static_cast<ASTSuper*>(static_cast<ASTExpStmt*>(p.statement(0))->expression);
    auto* call = static_cast<ASTCallExpr*>(first->member);
    ASSERT_EQ(call->kind(), nCallExpr);
    EXPECT_EQ(static_cast<ASTIdentifier*>(call->callee)->name, "init@2");
    auto* second = static_cast<ASTSuper*>(static_cast<ASTExpStmt*>(p.statement(1))->expression);
    EXPECT_EQ(second->member->kind(), nCallExpr);
    auto* third = static_cast<ASTExpStmt*>(p.statement(2))->expression;
    ASSERT_EQ(third->kind(), nInfixDotExpr);
    EXPECT_EQ(static_cast<ASTInfixDotExpr*>(third)->left->kind(), nSuper);
  }
  {
    const Parsed p = parseText("{\"a\": 1, \"b\": {2, 3}}; {1, 2, 3}");
    auto* map = static_cast<ASTMap*>(static_cast<ASTExpStmt*>(p.statement(0))->expression);
    ASSERT_EQ(map->kind(), nMap);
    ASSERT_EQ(map->values.size(), 2u);
    EXPECT_EQ(map->values[1]->kind(), nArray);
    auto* array = static_cast<ASTArray*>(static_cast<ASTExpStmt*>(p.statement(1))->expression);
    ASSERT_EQ(array->kind(), nArray);
    EXPECT_EQ(array->elements.size(), 3u);
  }
}

// The expected text lists every error in the order recorded, which need not follow the columns.
// The ternary case gives columns 13, 11, then 17. Some messages begin with a space, and many end
// in a space followed by the empty token text.
TEST(ParserExpressions, Errors) {
  checkErrors({
      {"(a b", "In file t.zrv, expect to be special: ')' not :  @1:4"},
      {"f(1, 2 x", "In file t.zrv, expect to be special: ')' not :  @1:8"},
      {"f() = 1", "In file t.zrv, invalid left-hand side in assignment expression @1:5"},
      {"(x) = 1", "In file t.zrv, invalid left-hand side in assignment expression @1:5"},
      {"a + b = 1", "In file t.zrv, invalid left-hand side in assignment expression @1:7"},
      {"3 + ;", "In file t.zrv, no prefix parse function for  @1:5"},
      {"c ? (a + b) * 2 : 0",
       "In file t.zrv, expect to be special: ':' not :  @1:13 || "
       "In file t.zrv, en operador ternario se esperaba ':' , no  @1:11 || "
       "In file t.zrv, no prefix parse function for  @1:17"},
      {"{1 2}", "In file t.zrv, se esperaba \"}\" no  @1:4 || In file t.zrv, no prefix parse function for  @1:5"},
      {"[1, 2 3]", "In file t.zrv, expect to be special: ']' not :  @1:7 || "
                   "In file t.zrv, no prefix parse function for  @1:8"},
      {"super", " In file t.zrv, se espera '.' despues de 'super' @1:5"},
      {"super.super.x", " In file t.zrv, no se puede llamar a una superclass desde otra superclass @1:13"},
      {"super.\"s\"", " In file t.zrv, se espera el nombre del metodo de la superclass @1:7"},
      {"type x", "In file t.zrv, expect to be special: '(' not :  @1:6 || "
                 " In file t.zrv, se esperaba '(' despues de 'type' @1:1"},
      {"a. ;", "In file t.zrv, no prefix parse function for  @1:4 || "
               "In file t.zrv, despues de operador '.' , no se esperaba  @1:4"},
  });
}

}  // namespace
