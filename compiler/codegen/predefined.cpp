/*
 * Builds the compiler's predefined-constant list and its map of built-in argument counts, each
 * once on first request, held in a function-local static and returned by const reference.
 * Constants come in order from the type names, then the nonzero error codes, then a fixed tail.
 * isFloat entries carry their value in real, the others in integer.
 */
#include "compiler/codegen/predefined.h"

#include "vm/builtins/global_functions.h"
#include "vm/error_codes.h"
#include "vm/type_codes.h"

namespace {

std::vector<PredefinedConstant> buildConstants() {
  std::vector<PredefinedConstant> list = {
#define ZORV_PREDEFINED_TYPE(name, code) {#name, false, code, 0},
      ZORV_TYPE_NAMES(ZORV_PREDEFINED_TYPE)
#undef ZORV_PREDEFINED_TYPE
  };
#define ZORV_PREDEFINED_ERROR(name, number) \
  if (number != 0) list.push_back({#name, false, number, 0});
  ZORV_ERROR_CODES(ZORV_PREDEFINED_ERROR)
#undef ZORV_PREDEFINED_ERROR
  const std::vector<PredefinedConstant> rest = {
      {"HW_ESP32", false, 1, 0},  {"HW_ESP32S3", false, 2, 0}, {"HW_WIN32", false, 4, 0},
      {"HW_WEB", false, 5, 0},    {"HW_ESP32P4", false, 6, 0}, {"LOW", false, 0, 0},
      {"HIGH", false, 1, 0},      {"PI", true, 0, 3.141592653589793},
      {"SQRT2", true, 0, 1.4142135623730951},
  };
  list.insert(list.end(), rest.begin(), rest.end());
  return list;
}

}  // namespace

const std::vector<PredefinedConstant>& predefinedConstants() {
  static const std::vector<PredefinedConstant> constants = buildConstants();
  return constants;
}

// From the one table of built-in functions: the counts as a list, -1 for any.
const std::map<std::string, std::vector<int>>& builtinArityTable() {
  static const std::map<std::string, std::vector<int>> table = [] {
    std::map<std::string, std::vector<int>> arities;
    for (const BuiltinFunction& function : kBuiltinFunctions) {
      // Functions marked as not checked get no entry. Several entries sharing one name merge into
      // one list.
      if (function.counts == kNotCheckedByCompiler) continue;
      std::vector<int>& counts = arities[function.name];
      if (function.counts == kAnyArgCount) {
        counts.push_back(-1);
        continue;
      }
      // Each n from 0 to 31 whose ArgCount(n) flag is in counts is listed, so a function flagged
      // for ArgCount(1) and ArgCount(3) maps to [1, 3].
      for (int n = 0; n < 32; n++) {
        if (function.counts & ArgCount(n)) counts.push_back(n);
      }
    }
    return arities;
  }();
  return table;
}
