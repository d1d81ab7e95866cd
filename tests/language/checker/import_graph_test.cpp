/*
 * Tests how an import path is resolved against the folder of the importing file, how the import
 * graph of a project's code files walks closures and reachability through cycles, and that each
 * semantic check replaces the diagnostics it made before instead of adding to them.
 */
#include <gtest/gtest.h>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/analysis/import_graph.h"
#include "ide/language/core/analysis/memory_project.h"

namespace {

TEST(ImportGraphTest, ImportsResolveFromTheImportingFilesFolder) {
  const struct {
    const char* importer;
    const char* import;
    const char* path;
  } cases[] = {
      {"/p/Code/main.zrv", "lib/util.zrv", "/p/Code/lib/util.zrv"},
      {"/p/Code/main.zrv", "lib\\util.zrv", "/p/Code/lib/util.zrv"},
      {"/p/Code/lib/util.zrv", "../main.zrv", "/p/Code/main.zrv"},
      {"/p/Code/lib/util.zrv", "./x/../y.zrv", "/p/Code/lib/y.zrv"},
      {"C:\\p\\Code\\main.zrv", "a.zrv", "C:/p/Code/a.zrv"},
      {"main.zrv", "a.zrv", "a.zrv"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveImportPath(c.importer, c.import), c.path) << c.import;
}

// Imports name files without .zrv. From main the walk takes a, then a's import c (whose a is
// already seen), then b, whose import of main adds main last; lone is imported by nothing and
// never appears. Resolve takes an import's position in main: 1 is b, 2 is past both imports.
TEST(ImportGraphTest, ClosureFollowsImportsOnceInDiscoveryOrder) {
  TMemoryProject project;
  project.AddFile("Code/main.zrv", "import \"a\"\nimport \"b\"\n");
  project.AddFile("Code/a.zrv", "import \"c\"\n");
  project.AddFile("Code/b.zrv", "import \"c\"\nimport \"main\"\n");
  project.AddFile("Code/c.zrv", "import \"a\"\n");
  project.AddFile("Code/lone.zrv", "");
  project.AnalyzeAll();
  TImportGraph graph(project.CodeFiles());
  std::vector<std::string> names;
  TCodeFile* main = project.File("Code/main.zrv");
  for (TCodeFile* file : graph.Closure(main)) names.push_back(file->FileName());
  EXPECT_EQ(names, (std::vector<std::string>{"a.zrv", "c.zrv", "b.zrv", "main.zrv"}));
  EXPECT_TRUE(graph.Reaches(main, project.File("Code/c.zrv")));
  EXPECT_FALSE(graph.Reaches(main, main));  // through a cycle, but never "itself"
  EXPECT_FALSE(graph.Reaches(main, project.File("Code/lone.zrv")));
  EXPECT_EQ(graph.Resolve(main, 1), project.File("Code/b.zrv"));
  EXPECT_EQ(graph.Resolve(main, 2), nullptr);
}

TEST(CheckerTest, EachCheckReplacesTheSemanticDiagnosticsOfEveryFile) {
  TMemoryProject project;
  TMemoryCodeFile& main = project.AddFile("Code/main.zrv", "import \"lib\"\nx = helper(1, 2)\n");
  TMemoryCodeFile& lib = project.AddFile("Code/lib.zrv", "func helper(a) return y end\n");
  project.AnalyzeAll();
  project.RunSemanticCheck(main);
  EXPECT_EQ(project.Errors().GetFileDiagnostics(main.Id(), main.FullPath()).size(), 2u);  // x, arity
  EXPECT_EQ(project.Errors().GetFileDiagnostics(lib.Id(), lib.FullPath()).size(), 1u);    // y
  project.RunSemanticCheck(main);  // again: nothing accumulates
  // Added up, two checks would give 6; after lib's fix helper takes two parameters, so the arity
  // error goes away together with y.
  EXPECT_EQ(project.Errors().ErrorCount(), 3u);
  // The library is fixed on disk: the next check re-parses it (it is dirty) and clears its report.
  lib.SetText("func helper(a, b) return a end\n");
  project.RunSemanticCheck(main);
  EXPECT_EQ(project.Errors().GetFileDiagnostics(lib.Id(), lib.FullPath()).size(), 0u);
  EXPECT_EQ(project.Errors().GetFileDiagnostics(main.Id(), main.FullPath()).size(), 1u);  // x only
}

}  // namespace
