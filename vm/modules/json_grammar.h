// The JSON grammar checked strictly, before the (lenient) parser builds a tree.
#pragma once

#include <cstddef>

// True when the text is exactly one JSON value (RFC 8259), with optional
// whitespace around it: no trailing commas, comments, leading zeros, bare
// signs, raw control characters in strings or unknown escapes. Iterative, so
// any nesting depth is checked without recursion.
bool IsStrictJson(const char* text, size_t length);
