/*
 * Implements the project's shared language steps over the TCodeProject interface: parsing a file's
 * text, keeping the type table and its analyzer, collecting parsed trees and running the semantic
 * check. Parsing is split into ParseText, which reports into a store of its own, and InstallParse,
 * which replaces the file's lexer and parser diagnostics and its unit. Every write to the type
 * table goes through WritableTypeTable or ReplaceTypeTable, which copy a table shared with a
 * background snapshot and bump the generation that InstallAnalysis checks.
 */
#include "ide/language/core/analysis/code_project.h"

#include <algorithm>
#include <set>

#include "ide/language/core/analysis/background_analysis.h"
#include "ide/language/core/analysis/doc_comments.h"
#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/analysis/error_tracker.h"
#include "ide/language/core/syntax/parser.h"
#include "ide/language/core/analysis/type_inference_analyzer.h"
#include "ide/language/core/analysis/type_inference_table.h"

namespace {

// Unreadable files logged by name in one pass; the rest are counted.
constexpr int kUnreadableListed = 10;

}  // namespace

TParsedText ParseText(int32_t fileId, const std::string& fileName, std::string text) {
  // A private store, so the parse touches no project state and can run on any thread.
  TErrorManager errors;
  TParser parser(&errors, fileId, text, fileName);
  TParsedText parsed;
  parsed.Unit.AST = parser.ParseProgram();
  AttachDocComments(text, parsed.Unit.AST.get());
  parsed.Unit.Imports = parser.Imports();
  parsed.Unit.ImportTokens = parser.ImportTokens();
  parsed.Unit.IsASTDirty = false;
  parsed.Diagnostics = std::move(errors.GetAllDiagnostics());
  return parsed;
}

void InstallParse(TCodeFile& file, TParsedText parsed, TErrorManager* errors) {
  // What an earlier parse reported no longer holds.
  if (errors) {
    // Semantic diagnostics are left alone; RunSemanticCheck or InstallAnalysis replace those.
    const TStageSet parseStages = StageBit(dsLexer) | StageBit(dsParser);
    errors->RemoveFileErrors(file.Id(), file.FullPath(), parseStages);
    errors->RemoveFileWarnings(file.FullPath(), parseStages);
    for (const TErrorRecord& record : parsed.Diagnostics)
      errors->AddError(record.FileId, record.FileName, record.ErrorType, record.Line, record.Column, record.EndLine,
                       record.EndColumn, record.Message, record.Stage);
  }
  file.Code() = std::move(parsed.Unit);
}

void ParseCodeFile(TCodeFile& file, const std::string& text, TErrorManager* errors) {
  InstallParse(file, ParseText(file.Id(), file.FullPath(), text), errors);
}

TCodeProject::TCodeProject()
    : typeTable_(std::make_shared<TTypeInferenceTable>()),
      typeAnalyzer_(std::make_unique<TTypeInferenceAnalyzer>(typeTable_.get())) {
  typeAnalyzer_->SetModuleNames(ProjectModuleNames());
}

TCodeProject::~TCodeProject() = default;

TTypeInferenceAnalyzer& TCodeProject::TypeAnalyzer() {
  // Handing out the analyzer counts as a write: it unshares the table and bumps the generation,
  // making any pending snapshot stale.
  WritableTypeTable();
  return *typeAnalyzer_;
}

TTypeInferenceTable& TCodeProject::WritableTypeTable() {
  // A shared table is copied, never edited, since a worker reads it; this path bumps the
  // generation twice, and install compares generations only for equality.
  if (typeTableShared_) ReplaceTypeTable(std::make_shared<TTypeInferenceTable>(*typeTable_));
  ++typeTableGeneration_;
  return *typeTable_;
}

void TCodeProject::ReplaceTypeTable(std::shared_ptr<TTypeInferenceTable> table) {
  typeTable_ = std::move(table);
  typeTableShared_ = false;
  // The analyzer is given the table's raw pointer, so it must follow every replacement.
  typeAnalyzer_->SetTable(typeTable_.get());
  ++typeTableGeneration_;
}

std::vector<TCodeFile*> TCodeProject::CollectCodeASTs(int32_t exceptId) {
  std::vector<TCodeFile*> files = CodeFiles();
  // Ascending id order, which SnapshotForAnalysis and InstallAnalysis rely on to pair base trees
  // with files.
  std::stable_sort(files.begin(), files.end(), [](TCodeFile* a, TCodeFile* b) { return a->Id() < b->Id(); });
  std::vector<TCodeFile*> parsed;
  int unreadable = 0;
  for (TCodeFile* file : files) {
    if (file->Id() == exceptId) continue;
    TCodeUnit& unit = file->Code();
    if (!unit.AST || unit.IsASTDirty) ParseFromDisk(*file, unreadable);
    if (unit.AST) parsed.push_back(file);
  }
  LogUnreadable(unreadable);
  return parsed;
}

bool TCodeProject::ParseFromDisk(TCodeFile& file, int& unreadable) {
  std::string text;
  if (ReadSource(file, text)) {
    unreadableLogged_.erase(file.FullPath());
    ParseCodeFile(file, text, Diagnostics());
    return true;
  }
  // Counted only on the first failure since the path was last read. Example: thirteen newly
  // unreadable files log ten by name, then LogUnreadable reports 3 more.
  if (unreadableLogged_.insert(file.FullPath()).second && ++unreadable <= kUnreadableListed) {
    LogProblem("Cannot read " + file.FullPath());
  }
  return false;
}

void TCodeProject::LogUnreadable(int unreadable) {
  if (unreadable > kUnreadableListed) {
    LogProblem("Cannot read " + std::to_string(unreadable - kUnreadableListed) + " more code files");
  }
}

void TCodeProject::SetProjectTypeNames() {
  CollectProjectTypeNames(CodeFiles(), typeAnalyzer_->ClassNames, typeAnalyzer_->StructNames,
                          typeAnalyzer_->EnumNames);
}

void TCodeProject::RefreshProjectSymbols(TCodeFile& file) {
  if (!file.Code().AST) return;
  TErrorManager* errors = Diagnostics();
  SetProjectTypeNames();
  ++inferenceRuns_;
  // With a null store hasErrors is false, so the file's older entries are purged.
  InferFileTypes(*typeAnalyzer_, WritableTypeTable(), file, errors && errors->HasSyntaxErrors(file.Id()));
}

void TCodeProject::AnalyzeAll() {
  // A project opened again reports its unreadable files again.
  unreadableLogged_.clear();
  int unreadable = 0;
  // Every file is re-read, dirty or not.
  for (TCodeFile* file : CodeFiles()) ParseFromDisk(*file, unreadable);
  LogUnreadable(unreadable);
  RebuildTypeInference();
}

void TCodeProject::RebuildTypeInference() {
  // Clearing a shared table would change what a snapshot is reading, so a fresh one replaces it.
  if (typeTableShared_) {
    ReplaceTypeTable(std::make_shared<TTypeInferenceTable>());  // the snapshot keeps the old one
  } else {
    typeTable_->Clear();
    ++typeTableGeneration_;
  }
  SetProjectTypeNames();
  ++inferenceRuns_;
  for (TCodeFile* file : CodeFiles()) {
    TCodeUnit& unit = file->Code();
    // Dirty trees are skipped, so those files contribute no types to this rebuild.
    if (unit.AST && !unit.IsASTDirty) typeAnalyzer_->AnalyzeFile(unit.AST.get(), file->FullPath(), file->Id());
  }
}

void TCodeProject::RunSemanticCheck(TCodeFile& active) {
  if (!active.Code().AST) return;
  std::vector<TCodeFile*> files{&active};
  for (TCodeFile* file : CollectCodeASTs(active.Id())) files.push_back(file);
  TErrorManager* errors = Diagnostics();
  // Old semantic findings are cleared for every file passed to the checker, the active one
  // included, before it reports new ones.
  if (errors)
    for (TCodeFile* file : files) {
      errors->RemoveFileErrors(file->Id(), file->FullPath(), kSemanticStage);
      errors->RemoveFileWarnings(file->FullPath(), kSemanticStage);
    }
  ++checkRuns_;
  TErrorTracker tracker(errors, typeTable_.get());
  tracker.CheckProject(files);
}
