// Registration of the global built-ins and the built-in method tables.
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

// Rounds to single precision without the undefined conversion of a value beyond
// the float range: those become the largest float or an infinity, as rounding says.
double RoundToSingle(double value);
