// What the language services need of the project: its source files with their
// parse results, the project's type table and analyzer, the diagnostics store
// and a log for problems met in the background.
//
// The language library knows nothing of the IDE shell: the shell's project
// manager implements TCodeProject (and its source nodes TCodeFile); tests use
// an in-memory project. The operations shared by every service (collecting the
// parsed trees, refreshing a file's types, analysing the whole project) are
// implemented here once, over the interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/syntax/token.h"

class TTypeInferenceTable;
class TTypeInferenceAnalyzer;
struct TAnalysisSnapshot;
struct TAnalysisResult;

// The parse results of one source file, kept by the project between parses.
// A tree is never changed once it is installed, only replaced: an analysis on
// a worker thread shares it and keeps it alive.
struct TCodeUnit {
  std::shared_ptr<TSymbolNode> AST;  // root of the last parse; null before the first
  std::vector<std::string> Imports;  // imported file names as the parser lists them
  std::vector<TToken> ImportTokens;  // the string token of each import, same order
  bool IsASTDirty = true;            // AST is out of date with the text
};

// One source file (.zrv) of the project.
class TCodeFile {
 public:
  virtual ~TCodeFile() = default;
  // Unique in the project; the file id of its diagnostics and inferred types.
  virtual int32_t Id() const = 0;
  // The bare file name with its extension ("main.zrv").
  virtual std::string FileName() const = 0;
  // Absolute path with '/' separators; the file name of its diagnostics.
  virtual std::string FullPath() const = 0;
  // Path under the project folder ("Code\main.zrv"; '\' and '/' both separate).
  virtual std::string FilePathRelative() const = 0;
  virtual TCodeUnit& Code() = 0;
};

class TCodeProject {
 public:
  // Creates the type table and the analyzer (with the project's module names).
  TCodeProject();
  virtual ~TCodeProject();
  TCodeProject(const TCodeProject&) = delete;
  TCodeProject& operator=(const TCodeProject&) = delete;

  virtual std::string ProjectFolder() const = 0;
  // Every source file of the project, in project-tree order.
  virtual std::vector<TCodeFile*> CodeFiles() = 0;
  // The file's current text: the open editor's when it is open, else the file
  // on disk. False when it cannot be read.
  virtual bool ReadSource(TCodeFile& file, std::string& text) = 0;
  // The diagnostics store parsers and the checker report into; may be null.
  virtual TErrorManager* Diagnostics() = 0;
  // A problem met while analysing in the background (shown in red in the log).
  virtual void LogProblem(const std::string& text) = 0;

  // The table is written only by the project's own steps below (and by an
  // installed background analysis, which replaces it whole).
  const TTypeInferenceTable& TypeTable() const { return *typeTable_; }
  // The analyzer writes into the table: the table is the project's own again
  // (not shared with a background analysis) before it is handed out.
  TTypeInferenceAnalyzer& TypeAnalyzer();

  // Every source file but `exceptId` that has a parse tree, after re-parsing
  // those whose tree is missing or dirty; in ascending id order. A file that
  // cannot be read is left out.
  std::vector<TCodeFile*> CollectCodeASTs(int32_t exceptId);
  // After a parse of `file`: hands the project's class, struct and enum names
  // to the analyzer and re-infers the file's types (keeping what its last
  // clean parse learnt while the file has syntax errors).
  void RefreshProjectSymbols(TCodeFile& file);
  // After a project is opened: parses every file, clears the type table and
  // analyses every file in project-tree order.
  void AnalyzeAll();
  // The type table again from the trees the files hold now (current ones
  // only), without parsing.
  void RebuildTypeInference();
  // The semantic check after an analysis of `active`: the active file first,
  // then every other file with a tree; their semantic diagnostics are
  // replaced by what the checker finds now.
  void RunSemanticCheck(TCodeFile& active);

  // The analysis after an edit of `active` (parse of `text`, types, semantic
  // check) in three steps, so that the middle one can run on a worker thread:
  // SnapshotForAnalysis copies what it reads (the other files' trees, shared;
  // the type table, shared until either side writes it), AnalyseSnapshot
  // (background_analysis.h) runs on copies only, and InstallAnalysis hands
  // its result to the project in one step, as ParseCodeFile,
  // RefreshProjectSymbols and RunSemanticCheck would have left it. Install
  // refuses (false, nothing changed) a result of a project that changed
  // meanwhile: another tree or the type table replaced, a file added or
  // removed. On success the replaced tree and table are left in the result,
  // so that they can be freed on another thread.
  TAnalysisSnapshot SnapshotForAnalysis(TCodeFile& active, std::string text);
  bool InstallAnalysis(TCodeFile& active, TAnalysisResult& result);

  // Type inferences and semantic checks run by the project itself (on its
  // thread), not by background analyses.
  uint64_t InferenceRuns() const { return inferenceRuns_; }
  uint64_t CheckRuns() const { return checkRuns_; }

 private:
  void SetProjectTypeNames();
  // The table for writing: copied first when a snapshot shares it.
  TTypeInferenceTable& WritableTypeTable();
  void ReplaceTypeTable(std::shared_ptr<TTypeInferenceTable> table);
  // Reads and parses the file; false when it cannot be read. A file that
  // cannot be read is logged once until it is read again: the first ten of
  // one pass by name, the rest counted (LogUnreadable).
  bool ParseFromDisk(TCodeFile& file, int& unreadable);
  void LogUnreadable(int unreadable);

  std::shared_ptr<TTypeInferenceTable> typeTable_;
  std::unique_ptr<TTypeInferenceAnalyzer> typeAnalyzer_;
  // A snapshot shares typeTable_; the next write copies it first.
  bool typeTableShared_ = false;
  // Bumped whenever the table changes; a snapshot of an older one is stale.
  uint64_t typeTableGeneration_ = 0;
  uint64_t inferenceRuns_ = 0;
  uint64_t checkRuns_ = 0;
  std::unordered_set<std::string> unreadableLogged_;
};

// Parses `text` as the file's source (with its doc comments attached) and
// replaces the file's parse tree, imports and import tokens; the file is no
// longer dirty. The file's lexer and parser diagnostics in `errors` (may be
// null) are replaced by this parse's.
void ParseCodeFile(TCodeFile& file, const std::string& text, TErrorManager* errors);

// The same parse in two steps, so that the first can run on a worker thread:
// ParseText reads only its arguments and the language tables (its reports go
// to a store of its own), and InstallParse, on the project's thread, hands
// the result to the file as ParseCodeFile does.
struct TParsedText {
  TCodeUnit Unit;                         // tree, imports and import tokens; not dirty
  std::vector<TErrorRecord> Diagnostics;  // the lexer's and parser's reports
};
TParsedText ParseText(int32_t fileId, const std::string& fileName, std::string text);
void InstallParse(TCodeFile& file, TParsedText parsed, TErrorManager* errors);
