#include "vm/debugger/variables.h"

std::string DebuggerGetVariable(const std::string&) {
  return "{\"error\":{\"value\":\"not available\",\"type\":\"error\",\"scope\":\"unknown\"}}";
}
std::string DebuggerGetVariablePage(const std::string&) {
  return "{\"error\":{\"value\":\"not available\",\"type\":\"error\",\"scope\":\"unknown\"}}";
}
