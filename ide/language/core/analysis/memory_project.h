// A project held in memory: source files given as texts under relative paths,
// or read once from a folder. The zorv-lang tool, the tests and the benchmarks
// analyse projects through it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/analysis/error_manager.h"

class TMemoryCodeFile : public TCodeFile {
 public:
  TMemoryCodeFile(int32_t id, std::string relativePath, std::string fullPath, std::string text);
  int32_t Id() const override { return id_; }
  std::string FileName() const override;
  std::string FullPath() const override { return fullPath_; }
  std::string FilePathRelative() const override { return relativePath_; }
  TCodeUnit& Code() override { return unit_; }

  const std::string& Text() const { return text_; }
  // A new text, as after an edit: the parse tree is out of date.
  void SetText(std::string text);

 private:
  int32_t id_;
  std::string relativePath_;
  std::string fullPath_;
  std::string text_;
  TCodeUnit unit_;
};

class TMemoryProject : public TCodeProject {
 public:
  explicit TMemoryProject(std::string folder = "/project");

  // Reads every .zrv file below `folder` (in path order; ids from 1 in that
  // order). False when the folder or one of its source files cannot be read;
  // Problems() then says which and why, and the files that were read stay.
  bool LoadFolder();
  // A source file's text: a regular file of at most kMaxSourceBytes. False
  // with the reason, naming the file, in problem.
  static bool ReadSourceFile(const std::string& path, std::string& text, std::string& problem);
  static constexpr uint64_t kMaxSourceBytes = uint64_t(64) << 20;
  // Adds a file under its path relative to the project folder ("Code/a.zrv");
  // ids are given in order from 1.
  TMemoryCodeFile& AddFile(const std::string& relativePath, std::string text);
  TMemoryCodeFile* File(const std::string& relativePath);

  std::string ProjectFolder() const override { return folder_; }
  std::vector<TCodeFile*> CodeFiles() override;
  bool ReadSource(TCodeFile& file, std::string& text) override;
  TErrorManager* Diagnostics() override { return &errors_; }
  void LogProblem(const std::string& text) override { problems_ += text + "\n"; }

  TErrorManager& Errors() { return errors_; }
  const std::string& Problems() const { return problems_; }

 private:
  std::string folder_;
  std::vector<std::unique_ptr<TMemoryCodeFile>> files_;
  TErrorManager errors_;
  std::string problems_;
};
