// Value printing and conversion to text.
#pragma once

#include "object.h"

// Lists, maps and structs nested deeper than this print as "[...]", "{...}" or "Name{...}".
constexpr int kMaxPrintNesting = 512;

void PrintValue(Value value);
void PrintObject(Obj* object);
// A newly malloc'd text, except for a string: then its own chars (not to be freed).
char* ValueToCString(Value value);
// The text ValueToCString gives an integer or a double, written with its
// terminator into a buffer of at least kNumberTextSize bytes; returns the length.
constexpr int kNumberTextSize = 64;
int NumberToText(Value number, char* buffer);
// Releases a ValueToCString result unless it was a string's own chars.
void FreeValueCString(Value value, char* text);
const char* TypeName(Value value);
