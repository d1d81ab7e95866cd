// ZorvCompiler's entry: the command line (one compile) and, without
// arguments, the interactive console.
#pragma once

#include <istream>
#include <string>

constexpr const char* kCompilerVersion = "0.9.6.20260711";

// The whole program; returns the exit code.
int CompilerMain(int argc, char** argv, std::istream& input);

void printUsage();
void printVersion();
void printBanner();
void printConsoleHelp();

// One console command from input. False when the console ends: "quit",
// "exit" or the end of the input.
bool ConsoleRound(std::istream& input);
// Asks for a file name; false (with a message) when the line is empty.
bool promptFileName(std::istream& input, std::string* name);

// Releases and recreates the runtime state and the per-compile state.
void resetCompilerState();

// The folder of the input file made canonical, with '/' separators.
std::string deriveProjectRoot(const std::string& inputPath);
// The input path the compile run works with when the root was derived from
// it: a relative path with folders is made absolute, since the run looks the
// main file up under the root.
std::string inputPathForDerivedRoot(const std::string& inputPath);
