/*
 * Backs CodegenTest. parseProgram turns source into an ASTProgram as the single file main.zrv, and
 * compile passes it to a CompileSession that writes into a temporary directory made for each test.
 * While it runs, compile captures standard output as the listing, then copies code, constants,
 * line runs and recorded errors into a CompileOutcome. The error list, node file ranges and
 * compileContext.nextNodeId are reset around each compile, so one case starts without another's
 * ids or errors. SetUp makes the directory and starts the VM; TearDown frees the VM and removes
 * the directory.
 */
#include "codegen_fixture.h"
#include "compiler/compile_context.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "compiler/codegen/compile_session.h"
#include "compiler/driver/node_file_ranges.h"
#include "compiler/front/ast.h"
#include "compiler/front/parser.h"
#include "vm/vm.h"

bool CompileOutcome::hasError(const std::string& kind, const std::string& message) const {
  for (const CompileError& error : errors)
    if (error.kind == kind && error.message == message) return true;
  return false;
}

bool CompileOutcome::hasListingLine(const std::string& line) const {
  std::istringstream in(listing);
  for (std::string text; std::getline(in, text);)
    if (text == line) return true;
  return false;
}

// Recurses through every function found among a chunk's constants, so functions nested at any
// depth are collected. A function without a name is stored as "<main>". Two functions with the
// same name share one map entry, and the one collected later wins.
static void collectFunctions(ObjFunction* function, CompileOutcome* out) {
  std::string name = function->name ? function->name->chars : "<main>";
  const Chunk& chunk = function->chunk;
  out->functions[name].assign(chunk.code, chunk.code + chunk.count);
  out->lineRuns[name].assign(chunk.lines, chunk.lines + chunk.lineCount);
  for (int i = 0; i < chunk.constantCount; i++) {
    Value v = chunk.constants[i];
    if (IsObjKind(OBJ_FUNCTION, v)) collectFunctions(AsFunction(v), out);
  }
}

// mkdtemp replaces the XXXXXX in place, so pattern holds the real directory name afterwards.
void CodegenTest::SetUp() {
  char pattern[] = "/tmp/zorv_codegen_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  outputDir_ = pattern;
  InitVM();
}

void CodegenTest::TearDown() {
  FreeVM();
  std::filesystem::remove_all(outputDir_);
}

// After each statement the parser moves one token on, and parsing stops at tkEndOfText. The node
// range opened for main.zrv covers every node id handed out in between.
ASTProgram* parseProgram(const std::string& source) {
  CompileErrorList::clear();
  resetNodeFileRanges();
  compileContext.nextNodeId = 0;
  auto* program = new ASTProgram();
  {
    Parser parser;
    parser.setup("main.zrv");
    parser.setSource(source);
    parser.nextToken();
    openNodeRange(compileContext.nextNodeId, "main.zrv");
    while (parser.currentKind() != tkEndOfText) {
      if (ASTNode* statement = parser.parseStatement()) program->statements.push_back(statement);
      parser.nextToken();
    }
    closeNodeRange(compileContext.nextNodeId);
  }
  // EXPECT rather than ASSERT, so a parse error is reported but compilation still goes ahead.
  EXPECT_EQ(CompileErrorList::count(), 0u) << "parse errors in the fixture source";
  return program;
}

CompileOutcome CodegenTest::compile(const std::string& source) {
  ASTProgram* program = parseProgram(source);
  CompileOutcome outcome;

  // Capture starts before the session is built and ends after it is destroyed, so anything printed
  // during setup or teardown lands in the listing too.
  testing::internal::CaptureStdout();
  {
    CompileSession session("main.zrv", outputDir_ + "/main.zxr", outputDir_);
    outcome.main = session.compileProgram(program);
    // Code and constants are copied while the session is still in scope; only outcome.main keeps a
    // pointer to compiled data.
    if (session.top.function) {
      Chunk& chunk = session.top.function->chunk;
      outcome.code.assign(chunk.code, chunk.code + chunk.count);
      outcome.constants.assign(chunk.constants, chunk.constants + chunk.constantCount);
      collectFunctions(session.top.function, &outcome);
    }
  }
  outcome.listing = testing::internal::GetCapturedStdout();
  // Errors are copied before the list is cleared, because the next parseProgram clears it as well.
  for (size_t i = 0; i < CompileErrorList::count(); i++) outcome.errors.push_back(CompileErrorList::record(i));
  CompileErrorList::clear();
  delete program;
  compileContext.nextNodeId = 0;
  resetNodeFileRanges();
  return outcome;
}
