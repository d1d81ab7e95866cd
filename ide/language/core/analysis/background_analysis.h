// The analysis after an edit away from the project's thread. The project
// takes a snapshot (TCodeProject::SnapshotForAnalysis): the edited text and
// copies of what the parse, the type inference and the semantic check read of
// the other files (their names and shared, never changed trees) and the
// project's type table (shared, never changed while shared). AnalyseSnapshot
// reads nothing else, so it can run on any thread while the project goes on;
// TCodeProject::InstallAnalysis takes its result back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ide/language/core/analysis/code_project.h"

// A source file as the snapshot holds it: its names and its parse results.
class TSnapshotCodeFile : public TCodeFile {
 public:
  explicit TSnapshotCodeFile(TCodeFile& file);
  TSnapshotCodeFile(TCodeFile& file, TCodeUnit unit);
  int32_t Id() const override { return id_; }
  std::string FileName() const override { return fileName_; }
  std::string FullPath() const override { return fullPath_; }
  std::string FilePathRelative() const override { return relativePath_; }
  TCodeUnit& Code() override { return unit_; }

 private:
  int32_t id_;
  std::string fileName_;
  std::string fullPath_;
  std::string relativePath_;
  TCodeUnit unit_;
};

struct TAnalysisSnapshot {
  std::unique_ptr<TSnapshotCodeFile> Active;  // the edited file, its tree as before the edit
  std::string Text;                           // the edited text
  // The other files with a tree, in ascending id order (as the check takes them).
  std::vector<std::unique_ptr<TSnapshotCodeFile>> Others;
  std::vector<int32_t> FileIds;  // every source file of the project, parsed or not, ascending
  std::shared_ptr<const TTypeInferenceTable> Types;
  uint64_t TypesGeneration = 0;
  // Whether the project keeps diagnostics (types of a file with syntax errors
  // are only kept back when it does).
  bool Reports = false;
};

struct TAnalysisResult {
  int32_t FileId = -1;
  TParsedText Parsed;                         // the edited file's parse
  std::shared_ptr<TTypeInferenceTable> Types;  // the project's table with the file's types inferred again
  std::unordered_set<std::string> ClassNames;
  std::unordered_set<std::string> StructNames;
  std::unordered_set<std::string> EnumNames;
  std::vector<TErrorRecord> Semantic;  // the check's findings over the edited file and the others
  std::string CheckError;              // why the check stopped; its findings are then not installed
  // What the snapshot was taken from, to tell whether the project moved on.
  std::shared_ptr<TSymbolNode> BaseTree;
  std::vector<std::pair<int32_t, std::shared_ptr<TSymbolNode>>> BaseTrees;
  std::vector<int32_t> FileIds;
  uint64_t TypesGeneration = 0;
  // After an install: what the project held before, to be freed anywhere.
  TCodeUnit ReplacedUnit;
  std::shared_ptr<TTypeInferenceTable> ReplacedTypes;
};

// Parses the snapshot's text, infers its types into a copy of the snapshot's
// table and checks it with the other files. Reads only the snapshot and the
// language tables; may throw what the parser throws (the check's own failure
// is kept in CheckError).
TAnalysisResult AnalyseSnapshot(TAnalysisSnapshot snapshot);

// The class, struct and enum names declared at the top of the files' trees.
void CollectProjectTypeNames(const std::vector<TCodeFile*>& files, std::unordered_set<std::string>& classes,
                             std::unordered_set<std::string>& structs, std::unordered_set<std::string>& enums);
// Infers the file's types into the analyzer's table, keeping what its last
// clean parse learnt while the file has syntax errors.
void InferFileTypes(TTypeInferenceAnalyzer& analyzer, TTypeInferenceTable& table, TCodeFile& file, bool hasErrors);
