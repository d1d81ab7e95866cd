// Variable requests of the IDE's watch window: a value, or one page of a
// collection, reached by a path from a local or a global. Replies are compact
// JSON that always fits one frame; empty only when memory ran out.
#pragma once

#include <string>

std::string DebuggerGetVariable(const std::string& payload);
std::string DebuggerGetVariablePage(const std::string& payload);
