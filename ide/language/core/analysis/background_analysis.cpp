/*
 * Runs the after-edit analysis in three steps over trees that are shared and never changed.
 * SnapshotForAnalysis, on the project's thread, records the active file's old tree, the other
 * parsed files, every file id and the shared type table. AnalyseSnapshot parses the text, infers
 * types into a private copy of that table and runs the semantic check, using only the snapshot.
 * InstallAnalysis swaps in the new parse, diagnostics and table only when the recorded trees, ids
 * and table generation still match the project.
 */
#include "ide/language/core/analysis/background_analysis.h"

#include <algorithm>

#include "ide/language/core/analysis/error_tracker.h"
#include "ide/language/core/analysis/type_inference_analyzer.h"
#include "ide/language/core/analysis/type_inference_table.h"

TSnapshotCodeFile::TSnapshotCodeFile(TCodeFile& file) : TSnapshotCodeFile(file, file.Code()) {}

TSnapshotCodeFile::TSnapshotCodeFile(TCodeFile& file, TCodeUnit unit)
    : id_(file.Id()),
      fileName_(file.FileName()),
      fullPath_(file.FullPath()),
      relativePath_(file.FilePathRelative()),
      unit_(std::move(unit)) {}

// Clears the sets first; only direct children of each root count, and files without a tree or null
// children are skipped.
void CollectProjectTypeNames(const std::vector<TCodeFile*>& files, std::unordered_set<std::string>& classes,
                             std::unordered_set<std::string>& structs, std::unordered_set<std::string>& enums) {
  classes.clear();
  structs.clear();
  enums.clear();
  for (TCodeFile* file : files) {
    const TSymbolNode* root = file->Code().AST.get();
    if (!root) continue;
    for (const TNodePtr& child : root->Children) {
      if (!child) continue;
      if (child->Kind == ntClass) classes.insert(child->Name);
      if (child->Kind == ntStruct) structs.insert(child->Name);
      if (child->Kind == ntEnum) enums.insert(child->Name);
    }
  }
}

// The error flag is set only around AnalyzeFile; PurgeFile runs only after a clean parse, so a
// file with syntax errors keeps entries learnt earlier.
void InferFileTypes(TTypeInferenceAnalyzer& analyzer, TTypeInferenceTable& table, TCodeFile& file, bool hasErrors) {
  table.SetFileHasErrors(file.Id(), hasErrors);
  analyzer.AnalyzeFile(file.Code().AST.get(), file.FullPath(), file.Id());
  if (!hasErrors) table.PurgeFile(file.Id());
  table.SetFileHasErrors(file.Id(), false);
}

TAnalysisResult AnalyseSnapshot(TAnalysisSnapshot snapshot) {
  TAnalysisResult result;
  TSnapshotCodeFile& active = *snapshot.Active;
  result.FileId = active.Id();
  // Kept so InstallAnalysis can compare it by pointer with the file's tree at install time.
  result.BaseTree = std::move(active.Code().AST);
  result.TypesGeneration = snapshot.TypesGeneration;
  result.FileIds = std::move(snapshot.FileIds);
  for (const auto& other : snapshot.Others) result.BaseTrees.emplace_back(other->Id(), other->Code().AST);

  result.Parsed = ParseText(active.Id(), active.FullPath(), std::move(snapshot.Text));
  // From here the type names, the inference and the check read the edited tree, not the pre-edit
  // one.
  active.Code() = result.Parsed.Unit;  // shares the new tree
  std::vector<TCodeFile*> files{&active};
  for (const auto& other : snapshot.Others) files.push_back(other.get());

  // Inference writes into this private copy; the shared table is only read.
  result.Types = std::make_shared<TTypeInferenceTable>(*snapshot.Types);
  snapshot.Types.reset();
  TTypeInferenceAnalyzer analyzer(result.Types.get());
  analyzer.SetModuleNames(ProjectModuleNames());
  CollectProjectTypeNames(files, analyzer.ClassNames, analyzer.StructNames, analyzer.EnumNames);
  // False whenever the project keeps no diagnostics, as in RefreshProjectSymbols with a null
  // store.
  const bool hasErrors =
      snapshot.Reports && std::any_of(result.Parsed.Diagnostics.begin(), result.Parsed.Diagnostics.end(),
                                      [](const TErrorRecord& record) { return record.ErrorType == etSyntaxError; });
  InferFileTypes(analyzer, *result.Types, active, hasErrors);
  result.ClassNames = std::move(analyzer.ClassNames);
  result.StructNames = std::move(analyzer.StructNames);
  result.EnumNames = std::move(analyzer.EnumNames);

  // A throwing check leaves Semantic empty; the parse and types are still returned.
  try {
    TErrorManager findings;
    TErrorTracker tracker(&findings, result.Types.get());
    tracker.CheckProject(files);
    result.Semantic = std::move(findings.GetAllDiagnostics());
  } catch (const std::exception& error) {
    result.CheckError = error.what();
  }
  return result;
}

TAnalysisSnapshot TCodeProject::SnapshotForAnalysis(TCodeFile& active, std::string text) {
  TAnalysisSnapshot snapshot;
  snapshot.Active = std::make_unique<TSnapshotCodeFile>(active);
  snapshot.Text = std::move(text);
  // Other files whose tree is missing or out of date are parsed here first.
  for (TCodeFile* file : CollectCodeASTs(active.Id()))
    snapshot.Others.push_back(std::make_unique<TSnapshotCodeFile>(*file));
  // Every file, parsed or not, so an added or removed file shows up position by position at
  // install.
  for (TCodeFile* file : CodeFiles()) snapshot.FileIds.push_back(file->Id());
  std::sort(snapshot.FileIds.begin(), snapshot.FileIds.end());
  snapshot.Types = typeTable_;
  // The project's next write now copies the table first instead of changing what the worker reads.
  typeTableShared_ = true;
  snapshot.TypesGeneration = typeTableGeneration_;
  snapshot.Reports = Diagnostics() != nullptr;
  return snapshot;
}

bool TCodeProject::InstallAnalysis(TCodeFile& active, TAnalysisResult& result) {
  // An installed result has a null Types, so installing it twice is refused; any table write since
  // the snapshot changes the generation.
  if (!result.Types || result.FileId != active.Id() || result.TypesGeneration != typeTableGeneration_ ||
      active.Code().AST != result.BaseTree)
    return false;
  // The other files' trees must be those the check read, and no file added or gone.
  std::vector<TCodeFile*> files = CodeFiles();
  std::stable_sort(files.begin(), files.end(), [](TCodeFile* a, TCodeFile* b) { return a->Id() < b->Id(); });
  if (files.size() != result.FileIds.size()) return false;
  size_t next = 0;
  std::vector<TCodeFile*> checked{&active};
  for (size_t i = 0; i < files.size(); ++i) {
    TCodeFile* file = files[i];
    if (file->Id() != result.FileIds[i]) return false;
    if (file == &active) continue;
    const TCodeUnit& unit = file->Code();
    // A file that had no tree at snapshot time and still has none was not checked and needs no
    // match.
    if (!unit.AST) continue;
    if (next >= result.BaseTrees.size() || result.BaseTrees[next].first != file->Id() ||
        result.BaseTrees[next].second != unit.AST)
      return false;
    ++next;
    checked.push_back(file);
  }
  // An entry left over means a file that had a tree at snapshot time has none now.
  if (next != result.BaseTrees.size()) return false;

  if (TErrorManager* errors = Diagnostics()) {
    errors->RemoveFileErrors(active.Id(), active.FullPath(), kAllStages);
    errors->RemoveFileWarnings(active.FullPath(), kAllStages);
    for (const TErrorRecord& record : result.Parsed.Diagnostics)
      errors->AddError(record.FileId, record.FileName, record.ErrorType, record.Line, record.Column, record.EndLine,
                       record.EndColumn, record.Message, record.Stage);
    // A failed check leaves the other files' old semantic diagnostics in place; the active file's
    // went with all stages above.
    if (result.CheckError.empty()) {
      for (TCodeFile* file : checked) {
        errors->RemoveFileErrors(file->Id(), file->FullPath(), kSemanticStage);
        errors->RemoveFileWarnings(file->FullPath(), kSemanticStage);
      }
      for (const TErrorRecord& record : result.Semantic)
        errors->AddError(record.FileId, record.FileName, record.ErrorType, record.Line, record.Column,
                         record.EndLine, record.EndColumn, record.Message, record.Stage);
    }
  }
  result.ReplacedUnit = std::move(active.Code());
  active.Code() = std::move(result.Parsed.Unit);
  result.ReplacedTypes = std::move(typeTable_);
  ReplaceTypeTable(std::move(result.Types));
  typeAnalyzer_->ClassNames = std::move(result.ClassNames);
  typeAnalyzer_->StructNames = std::move(result.StructNames);
  typeAnalyzer_->EnumNames = std::move(result.EnumNames);
  // The old tree and table stay reachable from the result only through ReplacedUnit and
  // ReplacedTypes, so the caller decides where they are freed.
  result.BaseTree.reset();
  result.BaseTrees.clear();
  return true;
}
