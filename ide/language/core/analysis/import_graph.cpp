/*
 * Maps each project file's imports to project files by normalised path. For every file it records,
 * once at construction, the files reachable through imports, both in depth-first discovery order
 * and as a set. The constructor works in three passes: index paths, resolve direct imports, then
 * collect closures. Queries afterwards only read these maps.
 */
#include "ide/language/core/analysis/import_graph.h"

#include <algorithm>
#include <filesystem>

#include "ide/language/core/analysis/code_project.h"

namespace {

std::string Normalised(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  // Purely lexical, with no file system access: "a/./b/../c.zrv" becomes "a/c.zrv".
  return std::filesystem::path(path).lexically_normal().generic_string();
}

}  // namespace

std::string ResolveImportPath(std::string_view importerFullPath, std::string_view importName) {
  std::string importer(importerFullPath);
  std::replace(importer.begin(), importer.end(), '\\', '/');
  const size_t slash = importer.find_last_of('/');
  // The folder keeps its trailing slash. An importer path without any slash leaves the import name
  // alone. For importer "/p/Code/a.zrv" and import "../lib/b.zrv", the result is "/p/lib/b.zrv".
  const std::string folder = slash == std::string::npos ? std::string() : importer.substr(0, slash + 1);
  return Normalised(folder + std::string(importName));
}

TImportGraph::TImportGraph(const std::vector<TCodeFile*>& files) : files_(files) {
  for (TCodeFile* file : files_) byPath_.emplace(Normalised(file->FullPath()), file);
  for (TCodeFile* file : files_) {
    std::vector<TCodeFile*>& direct = direct_[file];
    for (const std::string& name : file->Code().Imports) {
      auto found = byPath_.find(ResolveImportPath(file->FullPath(), name));
      // Unresolved imports stay as null, so positions match import numbers for Resolve.
      direct.push_back(found == byPath_.end() ? nullptr : found->second);
    }
  }
  for (TCodeFile* file : files_) Collect(file);
}

void TImportGraph::Collect(TCodeFile* root) {
  std::vector<TCodeFile*>& order = closure_[root];
  std::unordered_set<TCodeFile*>& seen = reachable_[root];
  // Depth first without recursion: the stack holds files and their next import.
  std::vector<std::pair<TCodeFile*, size_t>> stack{{root, 0}};
  // The root is entered but not seen, so it joins its own closure only when a cycle leads back to
  // it.
  std::unordered_set<TCodeFile*> entered{root};
  while (!stack.empty()) {
    auto& [file, next] = stack.back();
    const std::vector<TCodeFile*>& direct = direct_[file];
    if (next >= direct.size()) {
      stack.pop_back();
      continue;
    }
    TCodeFile* imported = direct[next++];
    if (!imported) continue;
    if (seen.insert(imported).second) order.push_back(imported);
    if (entered.insert(imported).second) stack.push_back({imported, 0});
  }
}

TCodeFile* TImportGraph::Resolve(TCodeFile* importer, size_t index) const {
  auto found = direct_.find(importer);
  if (found == direct_.end() || index >= found->second.size()) return nullptr;
  return found->second[index];
}

const std::vector<TCodeFile*>& TImportGraph::Closure(TCodeFile* file) const {
  static const std::vector<TCodeFile*> none;
  auto found = closure_.find(file);
  return found == closure_.end() ? none : found->second;
}

bool TImportGraph::Reaches(TCodeFile* file, TCodeFile* other) const {
  // A file never reaches itself here, even when a cycle puts it in its own closure.
  if (file == other) return false;
  auto found = reachable_.find(file);
  return found != reachable_.end() && found->second.count(other) != 0;
}
