// Parsing a source text as one file, the way the compile run drives the parser.
#pragma once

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

inline Parsed parseText(const std::string& text, const std::string& fileName = "t.zrv") {
  CompileErrorList::clear();
  Parsed out;
  out.program = std::make_unique<ASTProgram>();
  Parser parser;
  parser.setup(fileName);
  parser.setSource(text);
  parser.nextToken();
  while (parser.currentKind() != tkEndOfText) {
    if (ASTNode* statement = parser.parseStatement()) out.program->statements.push_back(statement);
    parser.nextToken();
  }
  for (std::size_t i = 0; i < CompileErrorList::count(); i++) out.errors.push_back(CompileErrorList::record(i));
  CompileErrorList::clear();
  return out;
}
