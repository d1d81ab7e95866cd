// One compile run: preprocess, parse every source into one merged program,
// generate and write the program and debug files, report events to the IDE.
#pragma once

#include <string>
#include <vector>

#include "compiler/driver/preprocessor.h"

class ASTProgram;

// 0 on success, 1 on failure. outputPath may be empty.
int CompileDriver(const std::string& inputPath, const std::string& outputPath, const std::string& root);

// Creates the merged program and prints the heading of the parse step.
void beginParse(ASTProgram*& holder);
// Parses one file's text into a per-file program, statement by statement; a
// statement that fails to parse is dropped (its errors are in the list). With
// tokens, those are parsed in place of the text.
ASTProgram* parseFile(const std::string& name, const std::string& text, TokenRecord tokens = {});
// Parses every entry of sources, in order, into the merged program; the
// entries' tokens are used up.
bool parseSources(std::vector<SourceEntry>& sources, ASTProgram*& holder, const std::string& root);
// Generates and writes the program; 0 on success, 1 on failure.
int compileAndWrite(ASTProgram* program, const std::string& inputPath, const std::string& outputPath,
                    const std::string& root);
// Frees the merged program (or leaves it to the exit, see exit_release.h) and
// restarts node ids from 0.
void freeMergedProgram(ASTProgram*& holder);

// root + "/" + name as text; an unopenable file is reported on standard
// error and gives the empty text.
std::string readSourceFile(const std::string& root, const std::string& name);

// The files a successful run writes: the output path, or the input path
// followed by ".zxr"; the debug file beside it with the extension ".zxd".
std::string programFilePath(const std::string& inputPath, const std::string& outputPath);
std::string debugFilePath(const std::string& inputPath, const std::string& outputPath);

// "0m, 1.5s" from an elapsed time in nanoseconds.
std::string formatCompilationTime(long long nanoseconds);
