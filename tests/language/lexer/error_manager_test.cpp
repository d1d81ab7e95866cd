/*
 * Tests the diagnostic store: dropping duplicates on add, removal by file id or path limited by
 * stage, removal of warnings by exact file name, and the queries. Diagnostics are added through a
 * helper with fixed columns and compared as text from FormatDiagnostics, which prints only the
 * file's base name. Errors and info are kept apart from warnings: they are counted, cleared and
 * looked up separately. Warnings are found only by exact file name, while errors are matched by id
 * or by a name compared without case. A file id of -1 is never stored.
 */
#include <gtest/gtest.h>

#include "ide/language/core/features/dump.h"
#include "ide/language/core/analysis/error_manager.h"

namespace {

// Every diagnostic spans columns 1 to 2 of a single line, so the line alone sets its position. The
// stage defaults to the parser.
void Add(TErrorManager& store, int32_t id, const char* file, TErrorType type, int32_t line, const char* message,
         TDiagnosticStage stage = dsParser) {
  store.AddError(id, file, type, line, 1, line, 2, message, stage);
}

// Flattens the whole store into one formatted line per diagnostic, in the order GetAllDiagnostics
// returns them.
std::string All(TErrorManager& store) { return FormatDiagnostics(store.GetAllDiagnostics()); }

TEST(ErrorManagerTest, DuplicatesAreDroppedOnlyWhenEveryFieldIsEqual) {
  TErrorManager store;
  Add(store, 1, "a.zrv", etSyntaxError, 3, "m");
  Add(store, 1, "a.zrv", etSyntaxError, 3, "m");                // same: dropped
  Add(store, 1, "a.zrv", etSyntaxError, 3, "m", dsSemantic);    // other stage
  Add(store, 1, "a.zrv", etInfo, 3, "m");                       // other type
  Add(store, 2, "a.zrv", etSyntaxError, 3, "m");                // other id
  Add(store, 1, "a.zrv", etSyntaxError, 3, "M");                // message compared by bytes
  Add(store, -1, "a.zrv", etSyntaxError, 3, "side job");        // file id -1: discarded
  Add(store, -1, "a.zrv", etWarning, 3, "side job");
  Add(store, 1, "a.zrv", etWarning, 4, "w");
  Add(store, 1, "b.zrv", etWarning, 4, "w");                    // same warning, other file: stored under each
  Add(store, 1, "A.zrv", etWarning, 4, "w");                    // other case: a third list
  // Exactly repeats the first warning of a.zrv. It is dropped even though warnings of other files
  // were added in between.
  Add(store, 1, "a.zrv", etWarning, 4, "w");
  // The expected text lists errors and info first, then the warnings, each group in order of
  // arrival. The two "m" errors appear twice only because their file ids differ.
  EXPECT_EQ(All(store),
            "a.zrv:3:1-3:2 error Parser \"m\"\n"
            "a.zrv:3:1-3:2 error Semantic \"m\"\n"
            "a.zrv:3:1-3:2 info Parser \"m\"\n"
            "a.zrv:3:1-3:2 error Parser \"m\"\n"
            "a.zrv:3:1-3:2 error Parser \"M\"\n"
            "a.zrv:4:1-4:2 warning Parser \"w\"\n"
            "b.zrv:4:1-4:2 warning Parser \"w\"\n"
            "A.zrv:4:1-4:2 warning Parser \"w\"\n");
}

TEST(ErrorManagerTest, RemovalByFileAndStage) {
  TErrorManager store;
  Add(store, 5, "/p/a.zrv", etSyntaxError, 1, "lex", dsLexer);
  Add(store, 5, "/p/a.zrv", etSyntaxError, 2, "sem", dsSemantic);
  Add(store, 6, "/P/A.ZRV", etSyntaxError, 3, "other id, same name in other case", dsSemantic);
  Add(store, 7, "/p/b.zrv", etSyntaxError, 4, "b", dsSemantic);
  store.RemoveFileErrors(-1, "", kAllStages);  // matches nothing
  EXPECT_EQ(store.ErrorCount(), 4u);
  // With an empty name only the id selects. The semantic entry of id 5 goes, while its lexer entry
  // and the id-6 entry under the same path in other case stay.
  store.RemoveFileErrors(5, "", kSemanticStage);
  EXPECT_EQ(All(store),
            "a.zrv:1:1-1:2 error Lexer \"lex\"\n"
            "A.ZRV:3:1-3:2 error Semantic \"other id, same name in other case\"\n"
            "b.zrv:4:1-4:2 error Semantic \"b\"\n");
  // With id -1 the path alone selects, ignoring case, so the "/P/A.ZRV" entry of id 6 is removed
  // along with the lexer entry.
  store.RemoveFileErrors(-1, "/p/a.zrv", kAllStages);
  EXPECT_EQ(All(store), "b.zrv:4:1-4:2 error Semantic \"b\"\n");
  // A duplicate check still works after removal (the index was rebuilt).
  Add(store, 7, "/p/b.zrv", etSyntaxError, 4, "b", dsSemantic);
  // The re-added entry matches the one left by the removals, so it is dropped and the count stays
  // 1.
  EXPECT_EQ(store.ErrorCount(), 1u);
}

// Removal of warnings compares file names by case and is limited by the stage mask. For a.zrv the
// semantic mask removes only "w2", leaving the parser warning.
TEST(ErrorManagerTest, WarningsAreRemovedByExactName) {
  TErrorManager store;
  Add(store, 1, "a.zrv", etWarning, 1, "w1", dsParser);
  Add(store, 1, "a.zrv", etWarning, 2, "w2", dsSemantic);
  Add(store, 2, "b.zrv", etWarning, 1, "wb", dsSemantic);
  store.RemoveFileWarnings("A.zrv", kAllStages);  // other case: nothing
  store.RemoveFileWarnings("nope.zrv", kAllStages);
  EXPECT_EQ(store.WarningCount(), 3u);
  store.RemoveFileWarnings("a.zrv", kSemanticStage);
  store.RemoveFileWarnings("b.zrv", kAllStages);
  EXPECT_EQ(All(store), "a.zrv:1:1-1:2 warning Parser \"w1\"\n");
  store.RemoveFileWarnings("a.zrv", kAllStages);
  EXPECT_TRUE(store.GetAllDiagnostics().empty());
  Add(store, 2, "b.zrv", etWarning, 9, "again", dsSemantic);  // the emptied file's list is gone; new ones work
  EXPECT_EQ(All(store), "b.zrv:9:1-9:2 warning Semantic \"again\"\n");
}

// GetAllDiagnostics hands back the same object on every call. HasSyntaxErrors ignores warnings and
// info and checks only the given id.
TEST(ErrorManagerTest, Queries) {
  TErrorManager store;
  EXPECT_TRUE(store.GetAllDiagnostics().empty());
  EXPECT_EQ(&store.GetAllDiagnostics(), &store.GetAllDiagnostics());
  Add(store, 1, "a.zrv", etWarning, 1, "w");
  Add(store, 1, "a.zrv", etInfo, 2, "i");
  EXPECT_FALSE(store.HasSyntaxErrors(1));
  Add(store, 1, "a.zrv", etSyntaxError, 3, "e", dsLexer);
  EXPECT_TRUE(store.HasSyntaxErrors(1));
  EXPECT_FALSE(store.HasSyntaxErrors(2));
  // Looking up by id 1 with no name returns the info and the error but not the warning, since
  // warnings are found by name only.
  EXPECT_EQ(FormatDiagnostics(store.GetFileDiagnostics(1, "")),
            "a.zrv:2:1-2:2 info Parser \"i\"\n"
            "a.zrv:3:1-3:2 error Lexer \"e\"\n");
  EXPECT_EQ(FormatDiagnostics(store.GetFileDiagnostics(-1, "A.ZRV")),
            "a.zrv:2:1-2:2 info Parser \"i\"\n"
            "a.zrv:3:1-3:2 error Lexer \"e\"\n");  // errors by name ignoring case; warnings need the exact name
  // With both the id and the exact name given, the warning joins the two errors, giving 3.
  EXPECT_EQ(store.GetFileDiagnostics(1, "a.zrv").size(), 3u);
  EXPECT_TRUE(store.GetFileDiagnostics(-1, "").empty());
  store.ClearErrors();
  // ClearErrors also removed the info entry and left the single warning. ClearWarnings then leaves
  // the new error alone.
  EXPECT_EQ(store.WarningCount(), 1u);
  Add(store, 1, "a.zrv", etSyntaxError, 3, "e");
  store.ClearWarnings();
  EXPECT_EQ(store.ErrorCount(), 1u);
  EXPECT_EQ(store.WarningCount(), 0u);
}

TEST(ErrorManagerTest, ManyReportsStayFast) {
  // The duplicate check is indexed: 100,000 reports, half of them repeats.
  TErrorManager store;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 50000; ++i) store.AddError(1, "a.zrv", etSyntaxError, i, 1, i, 2, "m", dsParser);
  EXPECT_EQ(store.ErrorCount(), 50000u);
}

}  // namespace
