// The debug information of the running program, read from the `.zxd` file
// that the compiler writes beside it. Loaded once before the IDE is told the
// VM is ready; afterwards only read, on the interpreter thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct DebugMapping {
  uint32_t offset;  // code offset from the start of the function
  int32_t line;
  uint16_t sourceIndex;  // the file's fileIndex, low 16 bits: -1 reads as 65535
};

struct DebugLocal {
  int32_t slot;  // the file's "index": slot in the call frame
  int32_t scopeDepth;
  std::string name;
  int32_t startOffset;  // in scope from here to endOffset, both included
  int32_t endOffset;
};

struct LineEntry {
  int32_t line;
  uint16_t sourceIndex;
};

struct DebugFunction {
  int32_t id;  // the function's record id in the program file
  std::string name;
  std::vector<DebugMapping> mappings;
  std::vector<DebugLocal> locals;
  std::vector<LineEntry> lineTable;  // one entry per code offset up to the last mapping
};

// Shown for a mapping whose file index is not in the source list.
inline constexpr const char* kUnknownSourcePath = "<archivo desconocido>";

// Line tables are capped in total: a corrupt file cannot ask for gigabytes.
inline constexpr uint64_t kMaxLineTableEntries = uint64_t(1) << 24;

struct DebugInfo {
  std::string format;
  std::string language;
  int32_t version = 0;
  int32_t timestamp = 0;
  std::vector<std::string> sources;
  std::vector<DebugFunction> functions;
  std::unordered_map<int32_t, size_t> functionById;  // on equal ids the later record
  std::unordered_map<std::string, int32_t> functionIdByName;  // on equal names the later record
  bool loaded = false;

  // The record of a function id, or none. Only valid while loaded.
  const DebugFunction* FunctionById(int32_t id) const;
  bool FindFunctionId(const std::string& name, int32_t* id) const;
  // Line and source path of a code offset; the path points into `sources`
  // (or is kUnknownSourcePath) and lives until Clear.
  bool LookupLine(int32_t functionId, uint32_t offset, int32_t* line, const char** sourcePath);
  // The source path of an index of a line entry.
  const char* SourcePath(uint16_t sourceIndex) const;
  void BuildLineTable(size_t position, uint64_t* budget);
  void Clear();

 private:
  int32_t cachedId_ = 0;
  const DebugFunction* cachedFunction_ = nullptr;
};

// The debug file of a program file: the path up to its extension's '.' (a
// '.' in a folder name does not count) with ".zxd" appended.
std::string DebugPathOf(const std::string& programPath);

// Reads, checks and indexes one debug file; reports its progress on standard
// output and its errors on standard error. True when the file was loaded.
bool DebugLoader(const std::string& path, DebugInfo* info);
// The same for a debug file's text.
bool DebugLoadText(const std::string& text, DebugInfo* info);
