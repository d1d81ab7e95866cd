// The to-do scanner: finds task tags (TODO, FIXME, HACK ...) in the comments
// of the project's source files and keeps them sorted by tag urgency (FIXME
// first, TODO last), with a count per tag. The shell's to-do window asks it to
// scan, reads the counts and asks for the items of the tags switched on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TCodeProject;
class TErrorManager;

enum TTodoTag : uint8_t {
  ttTodo = 0,
  ttFixme = 1,
  ttHack = 2,
  ttNote = 3,
  ttWarning = 4,
  ttBug = 5,
  ttOptimize = 6,
  ttRefactor = 7,
  ttTemp = 8,
};
constexpr int kTodoTagCount = 9;
// A set of tags as a bit mask: bit n stands for tag n.
constexpr uint32_t TodoTagBit(TTodoTag tag) { return 1u << tag; }
constexpr uint32_t kAllTodoTags = 511;

struct TTodoRecord {
  TTodoTag Tag = ttTodo;
  std::string Text;      // what follows the tag, trimmed; may be empty
  std::string FileName;  // full path of the file
  int32_t Line = 0;      // where the comment starts
  int32_t Col = 0;
  int32_t NodeId = -1;  // the project node (file id) of the file
  bool operator==(const TTodoRecord&) const = default;
};

class TTodoManager {
 public:
  std::vector<TTodoRecord> Items;
  std::array<int32_t, kTodoTagCount> Counts{};
  int32_t Total = 0;

  // Rescans every source file of the project that exists on disk (none when
  // `project` is null), then sorts and recounts.
  void ScanProject(TCodeProject* project);
  // Appends the to-dos of one file's text (no sort, no recount); the lexer
  // reports what it finds wrong into `errors` (may be null) under the file.
  void ScanText(const std::string& text, const std::string& fullPath, int32_t nodeId, TErrorManager* errors);
  // Items ordered by tag urgency (FIXME, BUG, WARNING, HACK, OPTIMIZE,
  // REFACTOR, TEMP, NOTE, TODO); within a tag in scan order. Then the counts.
  void SortAndCount();
  void Clear();

  // Copies of the items whose tag bit is set in `mask`, in the current order.
  std::vector<TTodoRecord> GetItemsByTags(uint32_t mask) const;

  // "TODO", "FIXME" ...; "TODO" for a value outside the tags.
  static std::string TagToText(int tag);
  // The to-do a comment's text holds: the first tag word (in urgency order)
  // found as a whole, case-sensitive word, and the text after it with blanks
  // and colons skipped. False when the comment has no tag word.
  static bool ExtractTodo(std::string_view comment, TTodoTag& tag, std::string& text);
};
