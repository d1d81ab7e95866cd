#include "compiler/front/token.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vm/builtins/global_functions.h"

namespace {

// Keywords and built-in function names by first letter: a word is compared
// only with the few that begin like it.
struct NamedKind {
  const char* text;
  size_t length;
  int32_t kind;
};

class WordTable {
 public:
  void add(const char* text, int32_t kind) {
    const unsigned char first = static_cast<unsigned char>(text[0]);
    byFirst_[first].push_back({text, std::strlen(text), kind});
  }
  // The kind of the word, or -1.
  int32_t find(const std::string& word) const {
    if (word.empty()) return -1;
    for (const NamedKind& entry : byFirst_[static_cast<unsigned char>(word[0])]) {
      if (entry.length == word.size() && std::memcmp(entry.text, word.data(), word.size()) == 0) return entry.kind;
    }
    return -1;
  }

 private:
  std::vector<NamedKind> byFirst_[256];
};

const WordTable& keywordTable() {
  static const WordTable table = [] {
    static const struct {
      const char* text;
      int32_t kind;
    } kKeywords[] = {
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
    WordTable words;
    for (const auto& keyword : kKeywords) words.add(keyword.text, keyword.kind);
    return words;
  }();
  return table;
}

}  // namespace


namespace {

// The texts of TokenText: never freed, so a text stays valid in every token and tree to the
// process exit. Numbers 1 to 256 are the one-character texts, made in advance.
struct TextTable {
  struct Hash {
    using is_transparent = void;
    // FNV-1a: the texts are mostly short names, for which this is quicker than the library's hash.
    std::size_t operator()(std::string_view key) const {
      uint64_t hash = TokenText::kHashStart;
      for (const char c : key) hash = TokenText::hashStep(hash, c);
      return static_cast<std::size_t>(hash);
    }
  };
  TextTable() {
    texts.reserve(1024);
    texts.push_back(new std::string());
    for (int c = 0; c < 256; c++) texts.push_back(new std::string(1, static_cast<char>(c)));
  }
  std::vector<const std::string*> texts;
  std::unordered_map<std::string_view, uint32_t, Hash> numbers;  // keys view the kept texts
  // The number last found in each slot of hashes: most texts are found here, without the map.
  struct Recent {
    uint64_t hash = 0;
    uint32_t number = 0;  // 0: nothing yet
  };
  static constexpr std::size_t kRecentSlots = 4096;
  std::unique_ptr<Recent[]> recent = std::make_unique<Recent[]>(kRecentSlots);
};

TextTable& textTable() {
  static TextTable* table = new TextTable();
  return *table;
}

// The table read before the first text is kept: the empty text alone.
const std::string kNoText;
const std::string* const kNoTexts[1] = {&kNoText};

}  // namespace

const std::string* const* TokenText::textTable_ = kNoTexts;
const std::string* const* const TokenText::noTexts_ = kNoTexts;

void TokenText::makeTable() { textTable_ = textTable().texts.data(); }

namespace {

bool sameText(const std::string& kept, std::string_view text) {
  if (kept.size() != text.size()) return false;
  if (text.size() > 16) return std::memcmp(kept.data(), text.data(), text.size()) == 0;
  for (std::size_t i = 0; i < text.size(); i++) {
    if (kept[i] != text[i]) return false;
  }
  return true;
}

}  // namespace

uint32_t TokenText::intern(std::string_view text) {
  if (text.size() < 2) {
    textTable_ = textTable().texts.data();
    return text.empty() ? 0 : 1u + static_cast<unsigned char>(text[0]);
  }
  return internHashed(text, TextTable::Hash()(text));
}

uint32_t TokenText::internHashed(std::string_view text, uint64_t hash) {
  TextTable& table = textTable();
  textTable_ = table.texts.data();
  if (text.size() < 2) return text.empty() ? 0 : 1u + static_cast<unsigned char>(text[0]);
  TextTable::Recent& recent = table.recent[hash & (TextTable::kRecentSlots - 1)];
  if (recent.number != 0 && recent.hash == hash && sameText(*table.texts[recent.number], text)) return recent.number;
  auto found = table.numbers.find(text);
  uint32_t number;
  if (found != table.numbers.end()) {
    number = found->second;
  } else {
    number = static_cast<uint32_t>(table.texts.size());
    const std::string* kept = new std::string(text);
    table.texts.push_back(kept);
    textTable_ = table.texts.data();
    table.numbers.emplace(std::string_view(*kept), number);
  }
  recent = {hash, number};
  return number;
}

int32_t lookupKeyword(const std::string& word) { return keywordTable().find(word); }

bool isBuiltinFunctionName(const std::string& word) {
  static const WordTable names = [] {
    WordTable table;
    for (const BuiltinFunction& function : kBuiltinFunctions) {
      if (function.counts != kNotCheckedByCompiler) table.add(function.name, tkBuiltin);
    }
    return table;
  }();
  return names.find(word) >= 0;
}

namespace {

TextMemo wordKinds;

}  // namespace

int32_t wordKind(TokenText word) {
  return wordKinds.get(word, [](TokenText text) {
    const int32_t keyword = lookupKeyword(text);
    return keyword >= 0 ? keyword : isBuiltinFunctionName(text) ? tkBuiltin : tkIdentifier;
  });
}
