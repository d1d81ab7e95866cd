#include "compiler/front/token.h"

#include <unordered_map>
#include <unordered_set>

namespace {

const std::unordered_map<std::string, int32_t>& keywordTable() {
  static const std::unordered_map<std::string, int32_t> table = {
    {"import", tkImport},   {"use", tkUse},           {"end", tkEnd},       {"if", tkIf},
    {"then", tkThen},       {"elsif", tkElsif},       {"else", tkElse},     {"switch", tkSwitch},
    {"case", tkCase},       {"default", tkDefault},   {"for", tkFor},       {"elfor", tkElfor},
    {"foreach", tkForeach}, {"in", tkIn},             {"do", tkDo},         {"while", tkWhile},
    {"repeat", tkRepeat},   {"until", tkUntil},       {"break", tkBreak},   {"continue", tkContinue},
    {"func", tkFunc},       {"def", tkDef},           {"fn", tkFn},         {"ref", tkRef},
    {"var", tkVar},         {"enum", tkEnum},         {"type", tkType},     {"const", tkConst},
    {"operator", tkOperator}, {"try", tkTry},         {"catch", tkCatch},   {"class", tkClass},
    {"super", tkSuper},     {"this", tkThis},         {"private", tkPrivate}, {"return", tkReturn},
    {"struct", tkStruct},   {"exit", tkExit},         {"and", tkAnd},       {"or", tkOr},
    {"not", tkNot},         {"div", tkSlash},         {"mod", tkPercent},   {"nil", tkNil},
    {"true", tkTrue},       {"false", tkFalse},       {"on", tkOn},         {"off", tkOff},
  };
  return table;
}

}  // namespace

const char* const kBuiltinFunctionNames[] = {
    "print", "println", "readLine", "chr",      "len",    "memUse",   "memFree",  "clock",
    "pause", "randomize", "random", "abs",      "sqrt",   "round",    "int",      "float",
    "vmerror", "platform", "vlenght", "encode64", "decode64", "rgb",  "time",
};
const int kBuiltinFunctionCount = sizeof(kBuiltinFunctionNames) / sizeof(kBuiltinFunctionNames[0]);

int32_t lookupKeyword(const std::string& word) {
  const auto& table = keywordTable();
  auto it = table.find(word);
  return it == table.end() ? -1 : it->second;
}

bool isBuiltinFunctionName(const std::string& word) {
  static const std::unordered_set<std::string> names(kBuiltinFunctionNames,
                                                      kBuiltinFunctionNames + kBuiltinFunctionCount);
  return names.count(word) != 0;
}
