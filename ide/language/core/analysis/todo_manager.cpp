/*
 * Finds task tags in source comments and keeps the records. ScanProject clears the state and runs
 * ScanText over each project file that still exists on disk. SortAndCount then orders the items by
 * their tag's position in kTagWords and rebuilds Counts and Total. ScanText lexes a file's text
 * with comments kept and hands each comment to ExtractTodo, which picks the tag and its text.
 * Counts and Total match Items only after SortAndCount or Clear; ScanText alone leaves them stale.
 */
#include "ide/language/core/analysis/todo_manager.h"

#include <algorithm>
#include <filesystem>

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/syntax/lexer.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

// The array order below differs from the enum order. The enum values are what Counts, TagToText
// and the bit masks use.
struct TTagWord {
  std::string_view word;
  TTodoTag tag;
};

// In search order, which is also the sort order: the first word found in a
// comment decides its tag.
constexpr TTagWord kTagWords[] = {
    {"FIXME", ttFixme},       {"BUG", ttBug},           {"WARNING", ttWarning},
    {"HACK", ttHack},         {"OPTIMIZE", ttOptimize}, {"REFACTOR", ttRefactor},
    {"TEMP", ttTemp},         {"NOTE", ttNote},         {"TODO", ttTodo},
};

// A tag's rank is its index in kTagWords. ttFixme ranks 0, while ttTodo, value 0 in the enum,
// ranks 8. A value not in the table ranks 9, after all the others.
int Priority(TTodoTag tag) {
  for (size_t i = 0; i < std::size(kTagWords); ++i)
    if (kTagWords[i].tag == tag) return static_cast<int>(i);
  return static_cast<int>(std::size(kTagWords));
}

// The first occurrence of `word` with no identifier character on either side;
// npos when none.
size_t FindWholeWord(std::string_view text, std::string_view word) {
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool startsWord = at == 0 || !IsIdentifierChar(text[at - 1]);
    const size_t end = at + word.size();
    const bool endsWord = end >= text.size() || !IsIdentifierChar(text[end]);
    if (startsWord && endsWord) return at;
  }
  return std::string_view::npos;
}

}  // namespace

bool TTodoManager::ExtractTodo(std::string_view comment, TTodoTag& tag, std::string& text) {
  for (const TTagWord& entry : kTagWords) {
    const size_t at = FindWholeWord(comment, entry.word);
    if (at == std::string_view::npos) continue;
    size_t rest = at + entry.word.size();
    while (rest < comment.size() && (comment[rest] == ' ' || comment[rest] == '\t' || comment[rest] == ':')) ++rest;
    tag = entry.tag;
    text = std::string(Trim(comment.substr(rest)));
    return true;
  }
  return false;
}

std::string TTodoManager::TagToText(int tag) {
  // Indexed by the enum value, so this order follows TTodoTag and not kTagWords.
  static const char* const kTexts[kTodoTagCount] = {"TODO", "FIXME",    "HACK",     "NOTE", "WARNING",
                                                     "BUG",  "OPTIMIZE", "REFACTOR", "TEMP"};
  return tag >= 0 && tag < kTodoTagCount ? kTexts[tag] : "TODO";
}

void TTodoManager::Clear() {
  Items.clear();
  Counts.fill(0);
  Total = 0;
}

void TTodoManager::ScanText(const std::string& text, const std::string& fullPath, int32_t nodeId,
                            TErrorManager* errors) {
  // Empty text adds nothing and creates no lexer.
  if (text.empty()) return;
  TLexer lexer(errors, nodeId, fullPath, text, false);
  // Comment tokens are the only ones examined; every other token is skipped until ttEOF.
  lexer.KeepComments = true;
  for (;;) {
    const TToken& token = lexer.NextToken();
    if (token.Kind == ttEOF) break;
    if (token.Kind != ttCommentSingleLine && token.Kind != ttCommentMultiLine) continue;
    TTodoRecord record;
    if (!ExtractTodo(token.Text, record.Tag, record.Text)) continue;
    record.FileName = fullPath;
    // The position is the comment token's, so a tag deep inside a multi-line comment is reported
    // where the comment begins.
    record.Line = token.Line;
    record.Col = token.Col;
    record.NodeId = nodeId;
    Items.push_back(std::move(record));
  }
}

void TTodoManager::SortAndCount() {
  // stable_sort keeps scan order among equal ranks, which is file order and then position within
  // each file.
  std::stable_sort(Items.begin(), Items.end(),
                   [](const TTodoRecord& a, const TTodoRecord& b) { return Priority(a.Tag) < Priority(b.Tag); });
  Counts.fill(0);
  Total = 0;
  for (const TTodoRecord& item : Items) {
    // A tag outside the table still adds to Total but has no Counts slot.
    if (item.Tag < kTodoTagCount) ++Counts[item.Tag];
    ++Total;
  }
}

void TTodoManager::ScanProject(TCodeProject* project) {
  // Clearing first keeps repeated scans from duplicating items. With a null project the result is
  // empty, with zero counts.
  Clear();
  if (project) {
    for (TCodeFile* file : project->CodeFiles()) {
      std::error_code error;
      const std::string path = file->FullPath();
      // The error_code overload reports a failure as false instead of throwing, so a path that
      // cannot be checked is skipped as well.
      if (!std::filesystem::is_regular_file(path, error)) continue;  // deleted since it was added
      std::string text;
      // The open editor's text when the file is open, so lines match what is shown.
      if (!project->ReadSource(*file, text)) continue;
      ScanText(text, path, file->Id(), project->Diagnostics());
    }
  }
  SortAndCount();
}

std::vector<TTodoRecord> TTodoManager::GetItemsByTags(uint32_t mask) const {
  std::vector<TTodoRecord> items;
  for (const TTodoRecord& item : Items)
    if (item.Tag < 32 && (mask & (1u << item.Tag))) items.push_back(item);
  return items;
}
