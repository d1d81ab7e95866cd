// Registration of the global built-ins and the built-in method tables, and the
// number conversions that other natives share with them.
#pragma once

#include <cstdint>

void RegisterGlobals();
void RegisterIntegerMethods();
void RegisterFloatMethods();
void RegisterStringMethods();
void RegisterListMethods();
void RegisterNilMethods();
void RegisterMapMethods();
void RegisterInstanceMethods();
void RegisterStructMethods();
void RegisterFileMethods();
void RegisterBitmapMethods();
void RegisterArrayMethods();

// Truncation toward zero to a signed 64-bit integer (NaN and values outside that
// range give its minimum), keeping the low 32 bits.
int32_t TruncateToInteger(double value);
// Rounds to single precision without the undefined conversion of a value beyond
// the float range: those become the largest float or an infinity, as rounding says.
double RoundToSingle(double value);
