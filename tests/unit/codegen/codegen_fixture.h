// Compiles source text through the parser and a CompileSession, capturing
// what the generator prints and the errors it records.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "compiler/front/errors.h"
#include "vm/object.h"

struct CompileOutcome {
  std::string listing;  // standard output of the generation step
  std::vector<CompileError> errors;
  ObjFunction* main = nullptr;  // valid until the next compile
  std::vector<uint8_t> code;    // code of <main>
  std::vector<Value> constants;
  // Code of every function reachable from <main>'s constants, by name ("<main>" too).
  std::map<std::string, std::vector<uint8_t>> functions;
  // Line table of the same functions.
  std::map<std::string, std::vector<LineRun>> lineRuns;

  bool hasError(const std::string& kind, const std::string& message) const;
  bool hasListingLine(const std::string& line) const;
};

class ASTProgram;
// Parses source as the single file main.zrv (node ranges included); the caller frees it.
ASTProgram* parseProgram(const std::string& source);

class CodegenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  CompileOutcome compile(const std::string& source);
  std::string outputDir_;
};
