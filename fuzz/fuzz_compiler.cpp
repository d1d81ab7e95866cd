// The compiler's front end and code generator on arbitrary source text, the way
// a compile run drives them (one file, "main.zrv"). A compile that reports no
// error must have written a program file that the VM's loader accepts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiler/codegen/compile_session.h"
#include "compiler/compile_context.h"
#include "compiler/driver/compile_driver.h"
#include "compiler/driver/node_file_ranges.h"
#include "compiler/front/ast.h"
#include "compiler/front/errors.h"
#include "fuzz/fuzz_support.h"
#include "vm/loader.h"
#include "vm/vm.h"

namespace {

std::string g_programPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  g_programPath = ScratchFolder() + "/main.zxr";
  InitVM();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::remove(g_programPath.c_str());
  ASTProgram* program = parseFile("main.zrv", source);
  bool compiled = false;
  if (CompileErrorList::count() == 0 && !program->statements.empty()) {
    {
      CompileSession session("main.zrv", g_programPath, ScratchFolder());
      session.registerMainSource(std::string());
      session.compileProgram(program);
    }
    compiled = CompileErrorList::count() == 0;
  }
  CompileErrorList::clear();
  delete program;
  compileContext.nextNodeId = 0;
  resetNodeFileRanges();
  // As the compiler does after each compile.
  FreeVM();
  InitVM();
  if (compiled) {
    const Value loaded = LoadProgram(g_programPath.c_str());
    if (!IsObjKind(OBJ_FUNCTION, loaded)) {
      std::fprintf(stderr, "a compile without errors wrote a program file the loader refuses\n");
      std::abort();
    }
    FreeVM();
    InitVM();
  }
  return 0;
}
