// The to-do scanner: what a comment yields, the order and counts of the items,
// the tag mask, and a scan of a project whose files are on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "ide/language/core/analysis/memory_project.h"
#include "ide/language/core/analysis/todo_manager.h"

namespace {

// Each case gives a comment body without its markers, whether a tag is found, and the tag and text
// it must yield.
TEST(TodoManagerTest, ExtractTodo) {
  const struct {
    const char* comment;
    bool found;
    TTodoTag tag;
    const char* text;
  } cases[] = {
      {" FIXME: crash on save", true, ttFixme, "crash on save"},
      {" TODO and FIXME both", true, ttFixme, "both"},  // the more urgent word wins wherever it stands
      {" TODO: first FIXME", true, ttFixme, ""},
      {" todo: lower case", false, ttTodo, ""},
      {" TODOS are plural", false, ttTodo, ""},
      {" MYTODO", false, ttTodo, ""},
      {" TODO_x", false, ttTodo, ""},
      {" (TODO) in parentheses", true, ttTodo, ") in parentheses"},
      {"TODO", true, ttTodo, ""},
      {" TODO:\t :  spaced out  ", true, ttTodo, "spaced out"},
      {" HACK around it", true, ttHack, "around it"},
      {" NOTE: keep", true, ttNote, "keep"},
      {" WARNING slow", true, ttWarning, "slow"},
      {" BUG#12 off by one", true, ttBug, "#12 off by one"},
      {" OPTIMIZE me", true, ttOptimize, "me"},
      {" REFACTOR me", true, ttRefactor, "me"},
      {" TEMP: remove", true, ttTemp, "remove"},
      {" XTODO then TODO later", true, ttTodo, "later"},  // the search goes on past a part-word match
      {"\n * TODO: in a block\n ", true, ttTodo, "in a block"},
      {"", false, ttTodo, ""},
  };
  for (const auto& c : cases) {
    // The text starts as "unchanged", which no case expects, so a match that leaves it unset
    // fails; for cases without a match only the return value is checked.
    TTodoTag tag = ttTodo;
    std::string text = "unchanged";
    EXPECT_EQ(TTodoManager::ExtractTodo(c.comment, tag, text), c.found) << c.comment;
    if (!c.found) continue;
    EXPECT_EQ(tag, c.tag) << c.comment;
    EXPECT_EQ(text, c.text) << c.comment;
  }
}

TEST(TodoManagerTest, TagTexts) {
  const char* const expected[] = {"TODO", "FIXME", "HACK", "NOTE", "WARNING", "BUG", "OPTIMIZE", "REFACTOR", "TEMP"};
  for (int tag = 0; tag < kTodoTagCount; ++tag) EXPECT_EQ(TTodoManager::TagToText(tag), expected[tag]);
  EXPECT_EQ(TTodoManager::TagToText(9), "TODO");
  EXPECT_EQ(TTodoManager::TagToText(-1), "TODO");
}

TEST(TodoManagerTest, ItemsAreSortedByUrgencyCountedAndFiltered) {
  TTodoManager manager;
  manager.ScanText(
      "// TODO: one\n"
      "x = 1 // NOTE two\n"
      "/* FIXME three\n"
      "   more */\n"
      "// TODO four\n"
      "s = \"// FIXME not a comment\"\n"
      "// TEMP five\n"
      "// BUG six\n"
      "// HACK seven\n"
      "// just words\n",
      "/p/a.zrv", 7, nullptr);
  manager.SortAndCount();
  std::string order;
  for (const TTodoRecord& item : manager.Items)
    order += TTodoManager::TagToText(item.Tag) + "@" + std::to_string(item.Line) + ":" + std::to_string(item.Col) +
             " " + item.Text + "|";
  // Columns count from 1 at the comment's start: in "x = 1 // NOTE two" the slashes are the
  // seventh character, hence 2:7; the block comment's text keeps its line break and indentation.
  EXPECT_EQ(order, "FIXME@3:1 three\n   more|BUG@8:1 six|HACK@9:1 seven|TEMP@7:1 five|NOTE@2:7 two|TODO@1:1 one|"
                   "TODO@5:1 four|");
  EXPECT_EQ(manager.Total, 7);
  const int32_t counts[kTodoTagCount] = {2, 1, 1, 1, 0, 1, 0, 0, 1};
  for (int tag = 0; tag < kTodoTagCount; ++tag) EXPECT_EQ(manager.Counts[static_cast<size_t>(tag)], counts[tag]) << tag;
  EXPECT_EQ(manager.Items.front().FileName, "/p/a.zrv");
  EXPECT_EQ(manager.Items.front().NodeId, 7);

  EXPECT_TRUE(manager.GetItemsByTags(0).empty());
  EXPECT_EQ(manager.GetItemsByTags(kAllTodoTags), manager.Items);
  const std::vector<TTodoRecord> todos = manager.GetItemsByTags(TodoTagBit(ttTodo) | TodoTagBit(ttBug));
  ASSERT_EQ(todos.size(), 3u);
  EXPECT_EQ(todos[0].Tag, ttBug);
  EXPECT_EQ(todos[2].Text, "four");
}

// A scan covers the source files that exist on disk, subfolders included,
// and reports lexer errors under the file; a rescan starts afresh.
TEST(TodoManagerTest, ScanProjectReadsTheFilesOnDisk) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zorv_todo_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "Code" / "lib");
  auto write = [&](const std::filesystem::path& path, const char* text) { std::ofstream(path) << text; };
  write(folder / "Code" / "main.zrv", "// TODO: main\nx = 1 @\n");
  write(folder / "Code" / "lib" / "util.zrv", "// FIXME util\n");
  write(folder / "Code" / "gone.zrv", "// TODO gone\n");
  write(folder / "Code" / "notes.txt", "// TODO not source\n");

  TMemoryProject project(folder.string());
  ASSERT_TRUE(project.LoadFolder());
  // gone.zrv is known to the project but deleted before the scan, and notes.txt is not a source
  // file; neither yields an item.
  std::filesystem::remove(folder / "Code" / "gone.zrv");
  TTodoManager manager;
  manager.ScanProject(&project);
  ASSERT_EQ(manager.Items.size(), 2u);
  EXPECT_EQ(manager.Items[0].Text, "util");
  EXPECT_EQ(manager.Items[0].FileName, (folder / "Code" / "lib" / "util.zrv").string());
  EXPECT_EQ(manager.Items[1].Text, "main");
  EXPECT_EQ(manager.Items[1].NodeId, project.File("Code/main.zrv")->Id());
  EXPECT_EQ(manager.Total, 2);
  // The unknown character of main.zrv is reported under that file.
  const std::vector<TErrorRecord> errors =
      project.Errors().GetFileDiagnostics(manager.Items[1].NodeId, manager.Items[1].FileName);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Line, 2);

  // A second scan gives 2, not 4, and a null project empties the list and resets Total.
  manager.ScanProject(&project);
  EXPECT_EQ(manager.Total, 2);
  manager.ScanProject(nullptr);
  EXPECT_EQ(manager.Total, 0);
  EXPECT_TRUE(manager.Items.empty());
  std::filesystem::remove_all(folder);
}

}  // namespace
