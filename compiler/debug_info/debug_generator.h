// Debug-information file (.zxd): one JSON document beside the program file that
// names the sources and, per function record, maps every code byte to a line and
// a source file and lists the locals with the code range in which each lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/staged_file.h"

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
  // Starts the document (header, empty sources and functions). Completed
  // functions go to a temporary file as JSON text; close() completes it and
  // renames it into place.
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
  void addMapping(int offset, int line) {
    if (active_ && currentFileIndex_ >= 0 && currentFileIndex_ < (int)sources_.size())
      mappings_.push_back({offset, line, (uint16_t)currentFileIndex_});
    else
      addMappingChecked(offset, line);
  }
  // `count` mappings of the same line, from firstOffset on; the same as addMapping for each.
  void addMappings(int firstOffset, int count, int line) {
    if (!active_ || currentFileIndex_ < 0 || currentFileIndex_ >= (int)sources_.size()) {
      for (int i = 0; i < count; i++) addMapping(firstOffset + i, line);
      return;
    }
    const size_t first = mappings_.size();
    mappings_.resize(first + (size_t)count);
    DebugMapping* out = mappings_.data() + first;
    for (int i = 0; i < count; i++) out[i] = {firstOffset + i, line, (uint16_t)currentFileIndex_};
  }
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
  class TextAppender;
  class BackgroundWrites;
  // addMapping without a function or with a file index out of range: reported, then mended or dropped.
  void addMappingChecked(int offset, int line);
  void clearFunction();
  // Appends the active function's JSON object to the pending text.
  void appendFunctionText();
  void appendMappingsText();
  // Everything before the first function: header, sources, "functions": [.
  std::string documentStart() const;
  // Writes the pending text to the temporary file (the document start first): on a thread of its
  // own while the compile goes on, the last text at once. False once a write failed.
  bool flushPending(bool last = false);
  // Hands text to the file, in the background or at once.
  void send(std::unique_ptr<char[]> text, size_t size, bool inBackground);
  // The temporary file again, when sources were added after its start was written.
  bool rewriteStart();

  std::string path_;
  std::vector<std::string> sources_;
  int64_t timestamp_ = 0;
  std::unique_ptr<StagedFile> file_;
  std::unique_ptr<BackgroundWrites> writes_;  // made at the first text written before the end
  bool fileFailed_ = false;
  size_t startLength_ = 0;      // bytes of the document start in the file (0 while nothing is written)
  size_t sourcesInStart_ = 0;   // sources listed in the written start
  size_t written_ = 0;          // bytes in the file
  // Function text not yet in the file. Room for a record is made without being
  // filled first, since the record's text is written into it at once.
  class PendingText {
   public:
    char* room(size_t bytes);  // the end of the text, with at least `bytes` free behind it
    void setEnd(const char* end) { size_ = (size_t)(end - data_.get()); }
    PendingText& operator+=(const char* text);
    const char* data() const { return data_.get(); }
    size_t size() const { return size_; }
    void clear() { size_ = 0; }
    // Gives the text away; the text starts again empty, in room of the same size.
    std::unique_ptr<char[]> take();
    void release() { data_.reset(); size_ = capacity_ = 0; }

   private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
  };
  PendingText pending_;
  int functionCount_ = 0;
  int currentId_ = 0;
  std::string currentName_;
  bool active_ = false;
  bool closed_ = false;  // close() wrote (or failed to write) the file; nothing more is written
  std::vector<DebugMapping> mappings_;
  std::vector<DebugLocal> locals_;
  std::vector<size_t> openLocals_;  // positions in locals_ not ended yet, in order
  int currentFileIndex_ = -1;
};
