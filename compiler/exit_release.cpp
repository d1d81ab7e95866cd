#include "compiler/exit_release.h"

#include <vector>

#include "compiler/compile_context.h"

namespace {

// Never destroyed: static destructors run before leak checkers look.
std::vector<const void*>* g_keptUntilExit = new std::vector<const void*>();

}  // namespace

bool treesLeftToExit() { return compileContext.treesLeftToExit; }

void leaveTreesToExit(bool leave) { compileContext.treesLeftToExit = leave; }

void keepUntilExit(const void* memory) { g_keptUntilExit->push_back(memory); }
