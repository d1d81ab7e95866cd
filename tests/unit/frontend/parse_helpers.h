// Parsing a source text as one file, the way the compile run drives the parser.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/front/ast.h"
#include "compiler/front/errors.h"
#include "compiler/front/parser.h"

struct Parsed {
  std::unique_ptr<ASTProgram> program;
  std::vector<CompileError> errors;

  // toSource of every statement, joined by " | ".
  std::string source() const {
    std::string out;
    for (const ASTNode* statement : program->statements)
      out += (out.empty() ? "" : " | ") + statement->toSource();
    return out;
  }
  // Every error as "message @line:column", joined by " || ".
  std::string errorText() const {
    std::string out;
    for (const CompileError& e : errors)
      out += (out.empty() ? "" : " || ") + e.message + " @" + std::to_string(e.line) + ":" + std::to_string(e.column);
    return out;
  }
  ASTNode* statement(std::size_t i) const { return program->statements.at(i); }
};

// With `tokens`, those are parsed in place of the text (as the compile run does with the
// tokens the preprocessor recorded).
inline Parsed parseText(const std::string& text, const std::string& fileName = "t.zrv",
                        TokenRecord* tokens = nullptr) {
  CompileErrorList::clear();
  Parsed out;
  out.program = std::make_unique<ASTProgram>();
  Parser parser;
  parser.setup(fileName);
  if (tokens != nullptr) parser.replay(std::move(*tokens));
  else parser.setSource(text);
  parser.nextToken();
  while (parser.currentKind() != tkEndOfText) {
    if (ASTNode* statement = parser.parseStatement()) out.program->statements.push_back(statement);
    parser.nextToken();
  }
  for (std::size_t i = 0; i < CompileErrorList::count(); i++) out.errors.push_back(CompileErrorList::record(i));
  CompileErrorList::clear();
  return out;
}

// A source text and the expected toSource of its statements, or its expected errors.
struct SourceCase {
  const char* source;
  const char* expected;
};

inline void checkSources(const std::vector<SourceCase>& cases) {
  for (const SourceCase& c : cases) {
    testing::internal::CaptureStdout();  // for loops print themselves when rendered
    const Parsed p = parseText(c.source);
    const std::string rendered = p.source();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(p.errorText(), "") << c.source;
    EXPECT_EQ(rendered, c.expected) << c.source;
  }
}

inline void checkErrors(const std::vector<SourceCase>& cases) {
  for (const SourceCase& c : cases) {
    const Parsed p = parseText(c.source);
    EXPECT_EQ(p.errorText(), c.expected) << c.source;
  }
}
