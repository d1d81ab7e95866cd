/*
 * Builds the printable names of the token and node enumerations from the same X-macro lists that
 * define them, and the keyword, standard-function and predefined-constant tables with hashed
 * lookups over them. Each table is a function-local static that is filled on its first call. Each
 * lookup function builds its own hash index from its table on its first call, so the three tables
 * must not change after they are filled. StdFunctionTable and IsBuiltinFunction both read the VM's
 * kBuiltinFunctions. The first drops the entries marked kNotCheckedByCompiler, and the second
 * keeps them.
 */
#include "ide/language/core/syntax/base_definitions.h"

#include <unordered_map>

#include "vm/builtins/global_functions.h"
#include "vm/error_codes.h"

namespace {

// Entry i is the name of token number i only because the list is in number order, which the
// assertions below enforce. A list longer than kTokenTypeCount does not compile.
const char* const kTokenTypeNames[kTokenTypeCount] = {
#define ZORV_IDE_TOKEN_NAME(name, number) #name,
    ZORV_IDE_TOKEN_TYPES(ZORV_IDE_TOKEN_NAME)
#undef ZORV_IDE_TOKEN_NAME
};

// Built the same way as the token names; NodeTypeName depends on the node list being in number
// order.
const char* const kNodeTypeNames[kNodeTypeCount] = {
#define ZORV_IDE_NODE_NAME(name, number) #name,
    ZORV_IDE_NODE_TYPES(ZORV_IDE_NODE_NAME)
#undef ZORV_IDE_NODE_NAME
};

// The names index their own numbers: the lists above are in number order.
#define ZORV_IDE_TOKEN_CHECK(name, number) static_assert(name == number);
// Expands to one assertion per token, for example static_assert(ttDiv == 11), so a renumbered list
// fails to compile instead of shifting the names.
ZORV_IDE_TOKEN_TYPES(ZORV_IDE_TOKEN_CHECK)
#undef ZORV_IDE_TOKEN_CHECK

// Hash tables over the static lists; the string views point into literals.
template <typename Entry, typename Value, typename Project>
std::unordered_map<std::string_view, Value> IndexByName(const std::vector<Entry>& list, Project project) {
  std::unordered_map<std::string_view, Value> index;
  // emplace leaves an existing key alone, so for a duplicate name the earlier entry in the list
  // wins.
  for (const Entry& entry : list) index.emplace(entry.Name, project(entry));
  return index;
}

}  // namespace

// The kind is an unsigned byte and is never negative. Values from 88 to 255, such as a cast 200,
// give "?".
const char* TokenTypeName(TTokenType kind) { return kind < kTokenTypeCount ? kTokenTypeNames[kind] : "?"; }

const char* NodeTypeName(TNodeType kind) { return kind < kNodeTypeCount ? kNodeTypeNames[kind] : "?"; }

// "div" and "mod" share ttDiv and ttMod with the "/" and "%" operators, so the two spellings lex
// to the same kind and differ only in Text.
const std::vector<TNamedTokenType>& KeywordTable() {
  static const std::vector<TNamedTokenType> table = {
      {"var", ttVar},         {"func", ttFunction},  {"fn", ttLambda},        {"if", ttIf},
      {"then", ttThen},       {"else", ttElse},      {"elsif", ttElsif},      {"for", ttFor},
      {"elfor", ttElfor},     {"foreach", ttForeach}, {"in", ttIn},           {"while", ttWhile},
      {"end", ttEnd},         {"repeat", ttRepeat},  {"until", ttUntil},      {"true", ttTrue},
      {"false", ttFalse},     {"on", ttOn},          {"off", ttOff},          {"case", ttCase},
      {"switch", ttSwitch},   {"default", ttDefault}, {"const", ttConstant},  {"enum", ttEnum},
      {"type", ttType},       {"class", ttClass},    {"struct", ttStruct},    {"def", ttDef},
      {"private", ttPrivate}, {"this", ttThis},      {"super", ttSuper},      {"operator", ttOperator},
      {"return", ttReturn},   {"use", ttUse},        {"import", ttImport},    {"mod", ttMod},
      {"nil", ttNil},         {"break", ttBreak},    {"or", ttOrLogic},       {"and", ttAndLogic},
      {"exit", ttExit},       {"try", ttTry},        {"catch", ttCatch},      {"continue", ttContinue},
      {"div", ttDiv},         {"not", ttNot},
  };
  return table;
}

// The compiler's own table: the names its scanner marks as built-ins, with the
// counts its call check accepts. The natives it leaves to the VM's own count
// check (ink, paper, cls) are ordinary identifiers here too.
const std::vector<TNamedArgCounts>& StdFunctionTable() {
  static const std::vector<TNamedArgCounts> table = [] {
    std::vector<TNamedArgCounts> list;
    for (const BuiltinFunction& function : kBuiltinFunctions) {
      // These names are left out, so StdFunctionArgCounts returns nullptr for them and the lexer
      // keeps them as ttIdentifier.
      if (function.counts == kNotCheckedByCompiler) continue;
      TNamedArgCounts entry{function.name, {}};
      // A single -1 stands for "any number of arguments".
      if (function.counts == kAnyArgCount) entry.Counts.push_back(-1);
      else
        for (int n = 0; n < 32; ++n)
          if (function.counts & ArgCount(n)) entry.Counts.push_back(n);
      list.push_back(std::move(entry));
    }
    return list;
  }();
  return table;
}

bool IsBuiltinFunction(std::string_view name) {
  // This is a linear scan over every builtin, including the ones the compiler does not check. It
  // is therefore true for names such as ink, for which StdFunctionArgCounts gives nullptr.
  for (const BuiltinFunction& function : kBuiltinFunctions)
    if (name == function.name) return true;
  return false;
}

const std::vector<TNamedConstant>& PredefinedConstants() {
  static const std::vector<TNamedConstant> table = [] {
    std::vector<TNamedConstant> list;
    for (const char* name : {"tInteger", "tFloat", "tBool", "tNil", "tError", "tString", "tClass", "tFunction",
                             "tInstance", "tNative", "tMethod", "tList", "tMap", "tArray", "tFile", "tBitmap",
                             "tModule", "tAbstract", "tEnumerator"})
      list.push_back({name, ntInteger});
    // The compiler predefines every error code but ERR_NO_ERROR.
#define ZORV_IDE_ERROR_NAME(name, number) \
  if (number != 0) list.push_back({#name, ntInteger});
    // Expands to one if per error code, so every code except number 0 becomes an integer constant.
    ZORV_ERROR_CODES(ZORV_IDE_ERROR_NAME)
#undef ZORV_IDE_ERROR_NAME
    for (const char* name : {"HW_ESP32", "HW_ESP32S3", "HW_WIN32", "HW_WEB", "HW_ESP32P4", "HIGH", "LOW"})
      list.push_back({name, ntInteger});
    // PI and SQRT2 are the only ntFloat entries; every other predefined constant is an ntInteger.
    list.push_back({"PI", ntFloat});
    list.push_back({"SQRT2", ntFloat});
    return list;
  }();
  return table;
}

bool LookupKeyword(std::string_view word, TTokenType& kind) {
  // The index is built once, from KeywordTable. When the word is not found, kind is left
  // untouched.
  static const std::unordered_map<std::string_view, TTokenType> index = [] {
    std::unordered_map<std::string_view, TTokenType> map;
    for (const TNamedTokenType& entry : KeywordTable()) map.emplace(entry.Word, entry.Kind);
    return map;
  }();
  auto found = index.find(word);
  if (found == index.end()) return false;
  kind = found->second;
  return true;
}

const std::vector<int>* StdFunctionArgCounts(std::string_view name) {
  static const auto index =
      IndexByName<TNamedArgCounts, const std::vector<int>*>(StdFunctionTable(), [](const TNamedArgCounts& entry) {
        // These pointers lead into the Counts vectors of the static table, which is never changed
        // after it is filled, so they stay valid for the whole run.
        return &entry.Counts;
      });
  auto found = index.find(name);
  return found == index.end() ? nullptr : found->second;
}

bool LookupPredefinedConstant(std::string_view name, TNodeType& kind) {
  // The constant's kind is stored directly. A name that appears twice keeps the kind of its first
  // entry.
  static const auto index = IndexByName<TNamedConstant, TNodeType>(
      PredefinedConstants(), [](const TNamedConstant& entry) { return entry.Kind; });
  auto found = index.find(name);
  if (found == index.end()) return false;
  kind = found->second;
  return true;
}
