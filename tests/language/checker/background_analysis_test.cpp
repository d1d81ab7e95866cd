// The analysis after an edit run from a snapshot on another thread leaves the
// project as the analysis on the project's own thread leaves it (diagnostics,
// types, the tree); a result of a project that changed meanwhile is refused;
// the snapshot is not disturbed by what the project does while it is out.
#include "ide/language/core/analysis/background_analysis.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "ide/language/core/analysis/memory_project.h"
#include "ide/language/core/analysis/type_inference_analyzer.h"
#include "ide/language/core/analysis/type_inference_table.h"
#include "ide/language/core/features/dump.h"
#include "tests/support/language/golden_file.h"

namespace {

// Flattens each record into one line of file, line, column, error type, stage and message, so two
// projects' diagnostic lists compare as one string; records keep their order, so a comparison also
// fails when the same diagnostics arrive in another order.
std::string Describe(const std::vector<TErrorRecord>& records) {
  std::string out;
  for (const TErrorRecord& record : records)
    out += record.FileName + ":" + std::to_string(record.Line) + ":" + std::to_string(record.Column) + " " +
           std::to_string(record.ErrorType) + "/" + std::to_string(record.Stage) + " " + record.Message + "\n";
  return out;
}

// What the editor did on its own thread after an edit.
void AnalyseHere(TMemoryProject& project, TCodeFile& file, const std::string& text) {
  // Errors and warnings of every stage are cleared for the file first, so what the store holds
  // afterwards comes only from this parse and check and not from the fixture's first analysis.
  project.Errors().RemoveFileErrors(file.Id(), file.FullPath(), kAllStages);
  project.Errors().RemoveFileWarnings(file.FullPath(), kAllStages);
  ParseCodeFile(file, text, project.Diagnostics());
  // The symbols are refreshed from the new tree before the check reads them; the outcome of this
  // parse, refresh, check order is what the worker's installed result must reproduce.
  project.RefreshProjectSymbols(file);
  project.RunSemanticCheck(file);
}

// The worker's part on a thread of its own.
TAnalysisResult AnalyseOnWorker(TAnalysisSnapshot snapshot) {
  TAnalysisResult result;
  // The lambda captures result and snapshot by reference, so the join before returning keeps both
  // alive for the thread and makes its write to result visible here; the snapshot is moved into
  // AnalyseSnapshot on the worker.
  std::thread worker([&] { result = AnalyseSnapshot(std::move(snapshot)); });
  worker.join();
  return result;
}

// The project lives on the heap, so moving a Loaded out of Load leaves it in place and the raw
// pointer to the edited file stays valid as long as the unique_ptr holds it.
struct Loaded {
  std::unique_ptr<TMemoryProject> project;
  TMemoryCodeFile* edited = nullptr;
};

Loaded Load(const std::string& fixture, const std::string& edited) {
  Loaded loaded;
  loaded.project = std::make_unique<TMemoryProject>(GoldenPath("tests/language/fixtures/" + fixture));
  // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning void;
  // callers ASSERT on edited themselves.
  EXPECT_TRUE(loaded.project->LoadFolder());
  loaded.project->AnalyzeAll();
  loaded.edited = loaded.project->File(edited);
  EXPECT_NE(loaded.edited, nullptr) << fixture;
  return loaded;
}

std::string Types(const TCodeProject& project) { return DumpTypeTable(project.TypeTable()); }

// For 11 fixtures and 4 edits, 44 runs, two copies of one fixture are loaded: one is analysed on
// this thread, the other through a snapshot, a worker thread and an install, and the two are then
// compared part by part.
TEST(BackgroundAnalysis, LeavesTheProjectAsTheAnalysisOnItsOwnThreadDoes) {
  const std::vector<std::pair<std::string, std::string>> projects = {
      {"check_calls", "Code/main.zrv"},      {"check_cycles", "Code/a.zrv"},
      {"check_duplicates", "Code/main.zrv"}, {"check_identifiers", "Code/main.zrv"},
      {"check_imports", "Code/main.zrv"},    {"check_inheritance", "Code/main.zrv"},
      {"check_members", "Code/main.zrv"},    {"check_super", "Code/main.zrv"},
      {"two_files", "Code/main.zrv"},        {"inference", "main.zrv"},
      {"doc_comments", "main.zrv"}};
  // The same text again, a new error the check finds, a syntax error (the
  // file's earlier types are kept), and a new class the other files may use.
  const std::vector<std::string> edits = {"", "\nvar added = notDeclaredAnywhere\n", "\nx = )\n",
                                          "\nclass Added\n  func run()\n  end\nend\nvar made = Added()\n"};
  for (const auto& [fixture, edited] : projects)
    for (const std::string& edit : edits) {
      SCOPED_TRACE(fixture + " + \"" + edit + "\"");
      Loaded here = Load(fixture, edited);
      Loaded there = Load(fixture, edited);
      ASSERT_TRUE(here.edited && there.edited);
      const std::string text = here.edited->Text() + edit;
      AnalyseHere(*here.project, *here.edited, text);

      // The counters are read before the snapshot, so the equalities below show that taking the
      // snapshot and installing ran no inference or check here; all of that happened inside
      // AnalyseSnapshot.
      const uint64_t inferences = there.project->InferenceRuns();
      const uint64_t checks = there.project->CheckRuns();
      TAnalysisResult result = AnalyseOnWorker(there.project->SnapshotForAnalysis(*there.edited, text));
      // Nothing touched this project between snapshot and install, so the install has to be
      // accepted; ASSERT leaves the whole test, skipping the remaining runs, rather than comparing
      // an unchanged project.
      ASSERT_TRUE(there.project->InstallAnalysis(*there.edited, result));
      EXPECT_EQ(there.project->InferenceRuns(), inferences) << "no inference on the project's thread";
      EXPECT_EQ(there.project->CheckRuns(), checks) << "no check on the project's thread";

      EXPECT_EQ(Describe(there.project->Errors().GetAllDiagnostics()),
                Describe(here.project->Errors().GetAllDiagnostics()));
      EXPECT_EQ(Types(*there.project), Types(*here.project));
      EXPECT_EQ(DumpTree(*there.edited->Code().AST), DumpTree(*here.edited->Code().AST));
      EXPECT_EQ(there.edited->Code().Imports, here.edited->Code().Imports);
      EXPECT_FALSE(there.edited->Code().IsASTDirty);
      EXPECT_EQ(there.project->TypeAnalyzer().ClassNames, here.project->TypeAnalyzer().ClassNames);
      EXPECT_NE(result.ReplacedUnit.AST, nullptr) << "the tree before the edit is handed back to be freed";
      EXPECT_NE(result.ReplacedTypes, nullptr);
    }
}

// Each of five changes is made between taking the snapshot and installing, on a fresh load of
// two_files; every one must make the install return false and leave the tree, table and
// diagnostics as the change left them.
TEST(BackgroundAnalysis, AResultOfAProjectThatChangedMeanwhileIsRefused) {
  struct Change {
    const char* what;
    std::function<void(TMemoryProject&, TMemoryCodeFile& edited)> apply;
  };
  const std::vector<Change> changes = {
      {"another file parsed",
       [](TMemoryProject& project, TMemoryCodeFile&) {
         TMemoryCodeFile& lib = *project.File("Code/lib/shapes.zrv");
         ParseCodeFile(lib, lib.Text() + "\nvar more = 1\n", project.Diagnostics());
       }},
      {"another file's types inferred",
       [](TMemoryProject& project, TMemoryCodeFile&) {
         project.RefreshProjectSymbols(*project.File("Code/lib/shapes.zrv"));
       }},
      {"the types rebuilt", [](TMemoryProject& project, TMemoryCodeFile&) { project.RebuildTypeInference(); }},
      {"the edited file parsed here",
       [](TMemoryProject& project, TMemoryCodeFile& edited) {
         ParseCodeFile(edited, edited.Text(), project.Diagnostics());
       }},
      {"a file added", [](TMemoryProject& project, TMemoryCodeFile&) { project.AddFile("Code/new.zrv", "var n = 1\n"); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    Loaded loaded = Load("two_files", "Code/main.zrv");
    TMemoryProject& project = *loaded.project;
    TMemoryCodeFile& main = *loaded.edited;
    // The snapshot's text carries a syntax error, so an install that went through would alter the
    // diagnostics and the tree, and the comparisons below would show it.
    TAnalysisSnapshot snapshot = project.SnapshotForAnalysis(main, main.Text() + "\nvar broken = )\n");
    change.apply(project, main);
    // Recorded after the change, so only the install can make a difference; the tree is compared
    // by address, so even a replacement with equal content is caught.
    const TSymbolNode* tree = main.Code().AST.get();
    const std::string types = Types(project);
    const std::string diagnostics = Describe(project.Errors().GetAllDiagnostics());

    TAnalysisResult result = AnalyseOnWorker(std::move(snapshot));
    EXPECT_FALSE(project.InstallAnalysis(main, result));
    EXPECT_EQ(main.Code().AST.get(), tree);
    EXPECT_EQ(Types(project), types);
    EXPECT_EQ(Describe(project.Errors().GetAllDiagnostics()), diagnostics);
  }
}

TEST(BackgroundAnalysis, TheSnapshotStaysAsTakenWhileTheProjectGoesOn) {
  Loaded loaded = Load("two_files", "Code/main.zrv");
  TMemoryProject& project = *loaded.project;
  TMemoryCodeFile& main = *loaded.edited;
  TMemoryCodeFile& lib = *project.File("Code/lib/shapes.zrv");
  TAnalysisSnapshot snapshot = project.SnapshotForAnalysis(main, main.Text() + "\nvar extra = 2\n");
  const std::string sharedTypes = DumpTypeTable(*snapshot.Types);

  // The worker runs while this thread reads what it shares (the other
  // file's tree, the table), then parses, infers and checks.
  TAnalysisResult result;
  std::thread worker([&] { result = AnalyseSnapshot(std::move(snapshot)); });
  // Checks and lookups on this thread while the worker reads the same shared data, then five
  // rounds that re-parse the library, refresh its symbols and check again, so the project's table
  // changes under the running worker.
  for (int i = 0; i < 3; ++i) {
    project.RunSemanticCheck(main);
    project.TypeTable().Lookup("count", "Root", 1, 1, main.Id());
  }
  for (int i = 0; i < 5; ++i) {
    ParseCodeFile(lib, lib.Text() + "\nvar round" + std::to_string(i) + " = " + std::to_string(i) + "\n",
                  project.Diagnostics());
    project.RefreshProjectSymbols(lib);
    project.RunSemanticCheck(main);
    project.TypeTable().Lookup("round0", "Root", 1, 1, lib.Id());
  }
  worker.join();
  EXPECT_NE(Types(project), sharedTypes) << "the project's table moved on";
  EXPECT_FALSE(project.InstallAnalysis(main, result));

  // Taken again, the table shared with the worker is copied before the next
  // write, so the worker reads it as it was.
  TAnalysisSnapshot again = project.SnapshotForAnalysis(main, main.Text());
  // A second reference to the snapshot's table; the refresh and rebuild below must leave its dump
  // unchanged and give the project a table of its own.
  const std::shared_ptr<const TTypeInferenceTable> shared = again.Types;
  const std::string before = DumpTypeTable(*shared);
  project.RefreshProjectSymbols(lib);
  project.RebuildTypeInference();
  EXPECT_EQ(DumpTypeTable(*shared), before);
  EXPECT_NE(&project.TypeTable(), shared.get());
}

}  // namespace
