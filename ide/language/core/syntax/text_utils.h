// Small text helpers shared by the language services. Texts are byte strings;
// "ignoring case" means ASCII letters only, as everywhere in these services.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsIdentifierChar(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; }

bool SameTextIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
// Whether `needle` occurs anywhere in `text`, ignoring case; an empty needle does.
bool ContainsIgnoringCase(std::string_view text, std::string_view needle);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);

// Drops leading and trailing characters whose code is below 33 (blanks and
// control characters), as the services trim everywhere.
std::string_view Trim(std::string_view text);

// Splits at every occurrence of `separator`; empty pieces are kept.
std::vector<std::string> SplitText(std::string_view text, char separator);
// Joins with `separator` between the pieces.
std::string JoinTexts(const std::vector<std::string>& pieces, std::string_view separator);

// The lines of a source text, broken as the lexer breaks them (LF, CR LF and a
// lone CR); a text ending in a line break has an empty last line.
std::vector<std::string_view> SourceLines(std::string_view source);
// The line breaks in a text, counted as the lexer counts them (CR LF is one).
int CountLineBreaks(std::string_view text);

// The part of a path after its last '/', '\' or ':'.
std::string_view FileNamePart(std::string_view path);
