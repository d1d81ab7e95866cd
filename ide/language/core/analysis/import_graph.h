// Which project files a file imports. An import names a file relative to the
// folder of the importing file, exactly as the compiler resolves it ('\' read
// as '/', "." and ".." followed, names compared as the file system compares
// them), so the editor and the compiler agree on what is missing and on what a
// file can see. Every language service that follows imports (checker,
// completion, hover, call hints) uses this one graph.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TCodeFile;

// The normalised path an import names: the importing file's folder joined with
// the import, '\' turned into '/'.
std::string ResolveImportPath(std::string_view importerFullPath, std::string_view importName);

class TImportGraph {
 public:
  explicit TImportGraph(const std::vector<TCodeFile*>& files);

  // The file of the list that the importer's import number `index` names;
  // null when none.
  TCodeFile* Resolve(TCodeFile* importer, size_t index) const;
  // The files reachable from `file` through imports (the file itself only
  // when a cycle leads back to it), in depth-first order of discovery.
  const std::vector<TCodeFile*>& Closure(TCodeFile* file) const;
  // Whether `other` is reachable from `file` and is not `file` itself.
  bool Reaches(TCodeFile* file, TCodeFile* other) const;
  const std::vector<TCodeFile*>& Files() const { return files_; }

 private:
  void Collect(TCodeFile* root);

  std::vector<TCodeFile*> files_;
  std::unordered_map<std::string, TCodeFile*> byPath_;
  std::unordered_map<TCodeFile*, std::vector<TCodeFile*>> direct_;  // by import index; null when unresolved
  std::unordered_map<TCodeFile*, std::vector<TCodeFile*>> closure_;
  std::unordered_map<TCodeFile*, std::unordered_set<TCodeFile*>> reachable_;
};
