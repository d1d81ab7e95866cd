// The VM's console: banner, window title, usage line.
#pragma once

constexpr const char* kVMVersion = "0.9.6.20260808 01";

void PrintBanner();
// Sets the terminal title through an escape sequence, only when standard output is a terminal.
void SetVMConsoleTitle();
void PrintUsage();
