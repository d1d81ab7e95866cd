// The vocabulary of the IDE's language services: token kinds, symbol-tree node
// kinds and the three lookup tables (keywords, standard functions with the
// argument counts they accept, predefined constants).
//
// The numbers of both enumerations are fixed: other parts of the IDE compare
// them and the command-line tool prints them. This lexer's token kinds are its
// own; the compiler's scanner has different kinds and numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// X(name, number)
#define ZORV_IDE_TOKEN_TYPES(X)                                                           \
  X(ttIdentifier, 0) X(ttInteger, 1) X(ttFloat, 2) X(ttString, 3) X(ttImport, 4)          \
  X(ttUse, 5) X(ttMinus, 6) X(ttPlus, 7) X(ttInc, 8) X(ttDec, 9) X(ttMult, 10)            \
  X(ttDiv, 11) X(ttMod, 12) X(ttRightParenthesis, 13) X(ttLeftParenthesis, 14)            \
  X(ttRightBracket, 15) X(ttLeftBracket, 16) X(ttLeftCurlyBracket, 17)                    \
  X(ttRightCurlyBracket, 18) X(ttAssign, 19) X(ttEqu, 20) X(ttGrt, 21) X(ttLes, 22)       \
  X(ttGeq, 23) X(ttLeq, 24) X(ttApostrophe, 25) X(ttSemicolon, 26) X(ttColon, 27)         \
  X(ttComma, 28) X(ttDollar, 29) X(ttEnd, 30) X(ttIf, 31) X(ttThen, 32) X(ttFor, 33)      \
  X(ttElfor, 34) X(ttForeach, 35) X(ttWhile, 36) X(ttDo, 37) X(ttElse, 38)                \
  X(ttElsif, 39) X(ttRepeat, 40) X(ttUntil, 41) X(ttEOF, 42) X(ttFunction, 43)            \
  X(ttDef, 44) X(ttLambda, 45) X(ttTrue, 46) X(ttFalse, 47) X(ttOn, 48) X(ttOff, 49)      \
  X(ttCase, 50) X(ttSwitch, 51) X(ttDefault, 52) X(ttRange, 53) X(ttDot, 54)              \
  X(ttQuestion, 55) X(ttConstant, 56) X(ttVar, 57) X(ttEnum, 58) X(ttType, 59)            \
  X(ttClass, 60) X(ttPrivate, 61) X(ttThis, 62) X(ttSuper, 63) X(ttReturn, 64)            \
  X(ttNeq, 65) X(ttNot, 66) X(ttIn, 67) X(ttCommentSingleLine, 68)                        \
  X(ttCommentMultiLine, 69) X(ttOrLogic, 70) X(ttAndLogic, 71) X(ttOrBinary, 72)          \
  X(ttAndBinary, 73) X(ttXorBinary, 74) X(ttNotBinary, 75) X(ttOperator, 76) X(ttSHL, 77) \
  X(ttSHR, 78) X(ttNil, 79) X(ttBreak, 80) X(ttNativeStd, 81) X(ttExit, 82) X(ttTry, 83)  \
  X(ttCatch, 84) X(ttContinue, 85) X(ttStruct, 86) X(ttUnknown, 87)

enum TTokenType : uint8_t {
#define ZORV_IDE_TOKEN_ENUM(name, number) name = number,
  ZORV_IDE_TOKEN_TYPES(ZORV_IDE_TOKEN_ENUM)
#undef ZORV_IDE_TOKEN_ENUM
};
constexpr int kTokenTypeCount = 88;

// X(name, number)
#define ZORV_IDE_NODE_TYPES(X)                                                              \
  X(ntError, 0) X(ntConstant, 1) X(ntVarDeclaration, 2) X(ntIdentifier, 3)                  \
  X(ntFunction, 4) X(ntElfor, 5) X(ntBlock, 6) X(ntRoot, 7) X(ntClass, 8) X(ntMethod, 9)    \
  X(ntSuper, 10) X(ntMethodOperator, 11) X(ntProperty, 12) X(ntEnum, 13)                    \
  X(ntEnumMember, 14) X(ntErrorDotExpr, 15) X(ntModule, 16) X(ntInfixDotExpr, 17)           \
  X(ntIndexExpr, 18) X(ntInteger, 19) X(ntBoolean, 20) X(ntString, 21) X(ntFloat, 22)       \
  X(ntGroup, 23) X(ntInfixExpr, 24) X(ntPostfixExpr, 25) X(ntPrefixExpr, 26) X(ntThis, 27)  \
  X(ntAssignExpr, 28) X(ntTernaryExpr, 29) X(ntCallExpr, 30) X(ntImport, 31)                \
  X(ntReturn, 32) X(ntBreak, 33) X(ntExit, 34) X(ntContinue, 35) X(ntCondition, 36)         \
  X(ntIfStmt, 37) X(ntThen, 38) X(ntElsif, 39) X(ntElse, 40) X(ntForStmt, 41)               \
  X(ntForeachStmt, 42) X(ntIterator, 43) X(ntWhileStmt, 44) X(ntUntilStmt, 45)              \
  X(ntSwitchStmt, 46) X(ntCaseExpr, 47) X(ntList, 48) X(ntTypeExpr, 49) X(ntMap, 50)        \
  X(ntArray, 51) X(ntNativeStd, 52) X(ntCoreConstant, 53) X(ntTryStmt, 54) X(ntCatch, 55)   \
  X(ntNil, 56) X(ntStruct, 57)

enum TNodeType : uint8_t {
#define ZORV_IDE_NODE_ENUM(name, number) name = number,
  ZORV_IDE_NODE_TYPES(ZORV_IDE_NODE_ENUM)
#undef ZORV_IDE_NODE_ENUM
};
constexpr int kNodeTypeCount = 58;

// "ttIdentifier", "ntRoot" ...; "?" for a number outside the enumeration.
const char* TokenTypeName(TTokenType kind);
const char* NodeTypeName(TNodeType kind);

// The keyword kind of a word (case-sensitive); false when the word is no keyword.
// Forty-six words; "do" is not one of them.
bool LookupKeyword(std::string_view word, TTokenType& kind);

// The argument counts a call of a standard function may pass (-1: any number);
// nullptr when the name is no standard function (case-sensitive).
const std::vector<int>* StdFunctionArgCounts(std::string_view name);

// Whether every program can call the name without declaring it: the standard
// functions and the VM's other global natives (ink, paper, cls), as the
// compiler predefines them (case-sensitive).
bool IsBuiltinFunction(std::string_view name);

// The literal kind a predefined constant stands for (ntInteger or ntFloat);
// false when the name is not predefined (case-sensitive). The names are the
// compiler's: type tags, the ERR_ error codes, HW_ platform ids, HIGH, LOW, PI,
// SQRT2.
bool LookupPredefinedConstant(std::string_view name, TNodeType& kind);

// The tables in the order they were filled, for tools and tests.
struct TNamedTokenType {
  const char* Word;
  TTokenType Kind;
};
struct TNamedArgCounts {
  const char* Name;
  std::vector<int> Counts;
};
struct TNamedConstant {
  const char* Name;
  TNodeType Kind;
};
const std::vector<TNamedTokenType>& KeywordTable();
const std::vector<TNamedArgCounts>& StdFunctionTable();
const std::vector<TNamedConstant>& PredefinedConstants();
