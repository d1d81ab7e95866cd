// Debug-information file (.zxd): one JSON document beside the program file that
// names the sources and, per function record, maps every code byte to a line and
// a source file and lists the locals with the code range in which each lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct JsonNode;

struct DebugMapping {
  int32_t offset;
  int32_t line;
  uint16_t fileIndex;
};

struct DebugLocal {
  int32_t index;  // local slot
  int32_t scopeDepth;
  std::string name;
  int32_t startOffset;
  int32_t endOffset;  // 0 while the scope has not ended
};

class DebugGenerator {
 public:
  // Starts the document (header, empty sources and functions). Nothing is
  // written until close().
  explicit DebugGenerator(std::string debugFilePath);
  ~DebugGenerator();
  DebugGenerator(const DebugGenerator&) = delete;
  DebugGenerator& operator=(const DebugGenerator&) = delete;

  // Registers a source file name ending in ".zrv"; returns its index in
  // "sources" (the same index for a name registered before), or -1.
  int addSource(const std::string& name);
  // Selects the source file of the mappings that follow.
  void setCurrentFile(int index);
  int currentFile() const { return currentFileIndex_; }
  int sourceCount() const { return (int)sources_.size(); }

  // Starts a function record (completing an active one first).
  void beginFunction(int id, const std::string& name);
  // One mapping per code byte, in offset order, with the current file.
  void addMapping(int offset, int line);
  // Locals gathered here belong to the function completed next.
  void addLocal(int index, int scopeDepth, const std::string& name, int startOffset);
  // Ends the first open local with this index, depth and name.
  void closeLocal(int index, int scopeDepth, const std::string& name, int endOffset);
  // Appends the active function (its mappings and every gathered local) to
  // "functions", then marks it inactive and empties the mappings and locals.
  void completeFunction();
  bool isActive() const { return active_; }

  // Completes an active function and writes the file (temporary file in the
  // same folder, then renamed over the old one). False when it could not be written.
  bool close();

  const std::string& path() const { return path_; }
  const std::vector<DebugMapping>& mappings() const { return mappings_; }
  const std::vector<DebugLocal>& locals() const { return locals_; }

 private:
  void clearFunction();

  std::string path_;
  std::vector<std::string> sources_;
  JsonNode* document_ = nullptr;
  JsonNode* sourcesArray_ = nullptr;
  JsonNode* functionsArray_ = nullptr;
  int functionCount_ = 0;
  int currentId_ = 0;
  std::string currentName_;
  bool active_ = false;
  std::vector<DebugMapping> mappings_;
  std::vector<DebugLocal> locals_;
  int currentFileIndex_ = -1;
};
