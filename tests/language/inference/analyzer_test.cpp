// The analyzer over a project as the editor drives it: a clean parse, then an
// edit that breaks the file.
#include <gtest/gtest.h>

#include "ide/language/core/analysis/memory_project.h"
#include "ide/language/core/analysis/type_inference_analyzer.h"

namespace {

// Looks the name up as seen from the given scope and line, at column 1 of file 1. Because the
// result is the entry's TypeName, an empty string means nothing was visible there.
std::string TypeAt(TMemoryProject& project, const char* name, const char* scope, int32_t line) {
  return project.TypeTable().Lookup(name, scope, line, 1, 1).TypeName;
}

// Follows the editor's order for an edit. The file's errors of every stage are cleared before the
// reparse, so the reparse's own diagnostics are kept; doing it afterwards would wipe them. Project
// symbols are refreshed last, from the new parse.
void Edit(TMemoryProject& project, TMemoryCodeFile& file, const std::string& text) {
  file.SetText(text);
  project.Errors().RemoveFileErrors(file.Id(), file.FullPath(), kAllStages);
  ParseCodeFile(file, text, project.Diagnostics());
  project.RefreshProjectSymbols(file);
}

TEST(AnalyzerTest, GlobalRetypedInsideAFunction) {
  TMemoryProject project;
  project.AddFile("Code/main.zrv",
                  "var p = Player()\n"    // 1
                  "func f()\n"            // 2
                  "  p = 3\n"             // 3
                  "end\n"                 // 4
                  "func g() end\n");      // 5
  project.AnalyzeAll();
  EXPECT_EQ(TypeAt(project, "p", "Root.g", 5), "Integer");  // globals seen from inside ignore position
  EXPECT_EQ(TypeAt(project, "p", "Root", 2), "Player");
  EXPECT_EQ(TypeAt(project, "p", "Root", 4), "Integer");
}

TEST(AnalyzerTest, ABrokenEditKeepsWhatTheLastCleanParseLearnt) {
  TMemoryProject project;
  TMemoryCodeFile& file = project.AddFile("Code/main.zrv",
                                          "class Ship\n"
                                          "  def init() this.engine = Engine() end\n"
                                          "end\n"
                                          "class Engine end\n"
                                          "var speed = 3\n");
  project.AnalyzeAll();
  TTypeInferenceEntry member;
  ASSERT_TRUE(project.TypeTable().TryGetMemberType("Ship.engine", member));
  ASSERT_EQ(TypeAt(project, "speed", "Root", 9), "Integer");

  // A syntax error: the member store and the old entries stay.
  Edit(project, file, "class Ship\n  def init() this.engine = 1 end\nend\nvar speed = $\n");
  // The broken text still defines Ship, yet the member entry learnt from the clean parse is still
  // found after the refresh.
  EXPECT_TRUE(project.TypeTable().TryGetMemberType("Ship.engine", member));
  EXPECT_EQ(TypeAt(project, "speed", "Root", 9), "Integer");
  EXPECT_FALSE(project.TypeTable().FileHasErrors(1));  // unmarked after the analysis

  // A clean edit purges what no longer holds.
  Edit(project, file, "var speed = \"fast\"\n");
  // The new text holds only speed, now a String. The old Integer entry is gone rather than kept
  // beside it, and the Ship member went with its class.
  EXPECT_EQ(TypeAt(project, "speed", "Root", 9), "String");
  EXPECT_EQ(project.TypeTable().Entries().at("speed").size(), 1u);
  EXPECT_FALSE(project.TypeTable().TryGetMemberType("Ship.engine", member));
}

// Surrounding spaces are ignored ("bitmap"). A class counts only if it is in ClassNames, compared
// by case, so "player" fails. A failed call returns false, leaves TypeName empty and leaves Kind
// as itkUnknown.
TEST(AnalyzerTest, ClassifyTypeName) {
  TTypeInferenceTable table;
  TTypeInferenceAnalyzer analyzer(&table);
  analyzer.ClassNames = {"Player"};
  const struct {
    const char* name;
    const char* typeName;
    TInferredTypeKind kind;
  } cases[] = {
      {" bitmap ", "bitmap", itkBitmap}, {"FILE", "FILE", itkFile},   {"Sprite", "Sprite", itkModule},
      {"Player", "Player", itkClass},    {"player", "", itkUnknown}, {"", "", itkUnknown},
  };
  for (const auto& c : cases) {
    TInferredType type;
    EXPECT_EQ(analyzer.ClassifyTypeName(c.name, type), c.kind != itkUnknown) << c.name;
    EXPECT_EQ(type.TypeName, c.typeName) << c.name;
    EXPECT_EQ(type.Kind, c.kind) << c.name;
  }
}

}  // namespace
