/*
 * Holds source files as owned in-memory texts, each with its own parse unit and numbered in the
 * order added, and can fill itself from a folder. Files are found by relative path or by address.
 * A file's full path is the folder joined with its relative path.
 */
#include "ide/language/core/analysis/memory_project.h"

#include <algorithm>
#include <filesystem>

#include "ide/language/core/syntax/text_utils.h"
#include "platform/bounded_file.h"

namespace fs = std::filesystem;

TMemoryCodeFile::TMemoryCodeFile(int32_t id, std::string relativePath, std::string fullPath, std::string text)
    : id_(id), relativePath_(std::move(relativePath)), fullPath_(std::move(fullPath)), text_(std::move(text)) {}

std::string TMemoryCodeFile::FileName() const { return std::string(FileNamePart(relativePath_)); }

void TMemoryCodeFile::SetText(std::string text) {
  text_ = std::move(text);
  // The flag makes the next parse redo the tree for the new text.
  unit_.IsASTDirty = true;
}

TMemoryProject::TMemoryProject(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

TMemoryCodeFile& TMemoryProject::AddFile(const std::string& relativePath, std::string text) {
  // The first file added gets id 1.
  const int32_t id = static_cast<int32_t>(files_.size()) + 1;
  files_.push_back(std::make_unique<TMemoryCodeFile>(id, relativePath, folder_ + "/" + relativePath, std::move(text)));
  return *files_.back();
}

TMemoryCodeFile* TMemoryProject::File(const std::string& relativePath) {
  for (const auto& file : files_)
    if (file->FilePathRelative() == relativePath) return file.get();
  return nullptr;
}

bool TMemoryProject::LoadFolder() {
  std::error_code error;
  std::vector<fs::path> paths;
  // A listing error ends the walk, and the load then fails before any file is added.
  for (fs::recursive_directory_iterator it(folder_, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error) && it->path().extension() == ".zrv") paths.push_back(it->path());
  if (error) return false;
  // Sorting makes ids follow path order whatever order the directory listing gives.
  std::sort(paths.begin(), paths.end());
  bool readAll = true;
  for (const fs::path& path : paths) {
    std::string text;
    std::string problem;
    // An unreadable file is logged and skipped; the others are still added.
    if (!ReadSourceFile(path.string(), text, problem)) {
      LogProblem(problem);
      readAll = false;
      continue;
    }
    AddFile(path.lexically_relative(folder_).generic_string(), std::move(text));
  }
  return readAll;
}

bool TMemoryProject::ReadSourceFile(const std::string& path, std::string& text, std::string& problem) {
  const FileReadStatus status = ReadRegularFile(path, kMaxSourceBytes, text);
  if (status.kind == FileReadStatus::Ok) return true;
  problem = DescribeFileRead(status, "Source file", path, kMaxSourceBytes);
  return false;
}

std::vector<TCodeFile*> TMemoryProject::CodeFiles() {
  std::vector<TCodeFile*> files;
  for (const auto& file : files_) files.push_back(file.get());
  return files;
}

bool TMemoryProject::ReadSource(TCodeFile& file, std::string& text) {
  // Only files owned by this project are found, compared by address.
  for (const auto& own : files_)
    if (own.get() == &file) {
      text = own->Text();
      return true;
    }
  return false;
}
