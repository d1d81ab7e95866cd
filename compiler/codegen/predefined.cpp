#include "compiler/codegen/predefined.h"

#include "vm/error_codes.h"

namespace {

std::vector<PredefinedConstant> buildConstants() {
  std::vector<PredefinedConstant> list = {
      // Type codes of the TYPE instruction.
      {"tInteger", false, 2, 0},    {"tFloat", false, 3, 0},    {"tBool", false, 0, 0},
      {"tNil", false, 1, 0},        {"tError", false, 4, 0},    {"tString", false, 12, 0},
      {"tClass", false, 7, 0},      {"tFunction", false, 9, 0}, {"tInstance", false, 10, 0},
      {"tNative", false, 11, 0},    {"tMethod", false, 6, 0},   {"tList", false, 13, 0},
      {"tMap", false, 14, 0},       {"tArray", false, 15, 0},   {"tFile", false, 16, 0},
      {"tBitmap", false, 17, 0},    {"tModule", false, 18, 0},  {"tAbstract", false, 20, 0},
      {"tEnumerator", false, 22, 0},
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

const std::map<std::string, std::vector<int>>& builtinArityTable() {
  static const std::map<std::string, std::vector<int>> table = {
      {"print", {-1}},    {"println", {-1}},  {"readLine", {0}},  {"chr", {1}},
      {"len", {1}},       {"memUse", {0}},    {"memFree", {0}},   {"clock", {0}},
      {"pause", {1}},     {"randomize", {1}}, {"random", {0, 1, 2}}, {"abs", {1}},
      {"sqrt", {1}},      {"round", {1}},     {"int", {1}},       {"float", {1}},
      {"vmerror", {0}},   {"platform", {0}},  {"vlenght", {2}},   {"encode64", {1}},
      {"decode64", {1}},  {"rgb", {3}},       {"time", {0, 1}},
  };
  return table;
}
