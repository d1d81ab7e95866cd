// Registration of the global built-ins and the built-in method tables.
#pragma once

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
