#include "compiler/exit_release.h"

#include <vector>

namespace {

bool g_leaveTreesToExit = false;
// Never destroyed: static destructors run before leak checkers look.
std::vector<const void*>* g_keptUntilExit = new std::vector<const void*>();

}  // namespace

bool treesLeftToExit() { return g_leaveTreesToExit; }

void leaveTreesToExit(bool leave) { g_leaveTreesToExit = leave; }

void keepUntilExit(const void* memory) { g_keptUntilExit->push_back(memory); }
