// Tokens, token kinds and the keyword table of the scanner.
#pragma once

#include <cstdint>
#include <string>

// Numbers are fixed: error records, syntax tree nodes and messages carry them.
enum TokenKind : int32_t {
  tkEndOfText = 0,
  tkUnknown = 1,
  tkIdentifier = 2,
  tkFloat = 3,
  tkInteger = 4,
  tkString = 5,
  tkTrue = 7,
  tkFalse = 8,
  tkOn = 9,
  tkOff = 10,
  tkNil = 11,
  tkRange = 12,         // ..
  tkPlus = 13,          // +
  tkMinus = 14,         // -
  tkStar = 15,          // *
  tkSlash = 16,         // / and div
  tkPercent = 18,       // % and mod
  tkIncrement = 19,     // ++
  tkDecrement = 20,     // --
  tkAssign = 21,        // = += -= *= /= %= (the text tells them apart)
  tkLess = 26,          // <
  tkLessEqual = 27,     // <=
  tkGreater = 28,       // >
  tkGreaterEqual = 29,  // >=
  tkNotEqual = 30,      // !=
  tkEqual = 31,         // ==
  tkAnd = 32,
  tkOr = 33,
  tkNot = 34,           // ! and not
  tkQuestion = 35,      // ?
  tkRightParen = 36,    // )
  tkLeftParen = 37,     // (
  tkLeftBracket = 38,   // [
  tkRightBracket = 39,  // ]
  tkLeftBrace = 40,     // {
  tkRightBrace = 41,    // }
  tkApostrophe = 42,    // never produced
  tkDollar = 43,        // never produced
  tkSemicolon = 44,
  tkColon = 45,
  tkComma = 46,
  tkDot = 47,
  tkCaret = 48,       // ^
  tkBar = 49,         // |
  tkAmpersand = 50,   // &
  tkTilde = 51,       // ~
  tkShiftLeft = 52,   // <<
  tkShiftRight = 53,  // >>
  tkImport = 54,
  tkUse = 55,
  tkEnd = 56,
  tkIf = 57,
  tkThen = 58,
  tkElsif = 59,
  tkElse = 60,
  tkSwitch = 61,
  tkCase = 62,
  tkDefault = 63,
  tkFor = 64,
  tkElfor = 65,
  tkForeach = 66,
  tkIn = 67,
  tkDo = 68,
  tkWhile = 69,
  tkRepeat = 70,
  tkUntil = 71,
  tkBreak = 72,
  tkContinue = 73,
  tkFunc = 74,
  tkDef = 75,
  tkFn = 76,
  tkRef = 77,
  tkVar = 78,
  tkEnum = 79,
  tkType = 80,
  tkConst = 81,
  tkOperator = 82,
  tkTry = 83,
  tkCatch = 84,
  tkBuiltin = 85,  // a built-in function name
  tkClass = 86,
  tkSuper = 87,
  tkThis = 88,
  tkPrivate = 89,
  tkReturn = 90,
  tkStruct = 91,
  tkExit = 92,
};

// A token that nothing has filled is {0, 0, 8, empty}.
struct Token {
  uint32_t line = 0;
  uint32_t column = 0;
  int32_t kind = tkFalse;
  std::string text;
};

// The kind of a keyword (exact, case-sensitive word), or -1 when the word is none of the 48.
int32_t lookupKeyword(const std::string& word);

// The names of the compiler's built-in functions, which scan as kind 85.
bool isBuiltinFunctionName(const std::string& word);
