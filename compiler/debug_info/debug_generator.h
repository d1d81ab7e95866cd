// Debug-information file (.zxd): one JSON document beside the program file that
// names the sources and, per function record, maps every code byte to a line and
// a source file and lists the locals with the code range in which each lives.
#pragma once

#include <climits>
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

// Mappings of consecutive offsets that share their line and file, kept as one.
struct DebugMappingRun {
  int32_t offset;  // of the first
  int32_t count;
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
  // Starts the document (header, empty sources and functions) and opens its
  // temporary file beside the debug file, never through a link (see
  // compiler/output_files.h; guardedFolders: the folders of the path a link
  // may not stand for). Completed functions are handed to a thread of their
  // own that makes their JSON text and writes it to that file; close()
  // completes it and renames it into place.
  explicit DebugGenerator(std::string debugFilePath, int guardedFolders = 0);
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
      addRun(offset, 1, line);
    else
      addMappingChecked(offset, line);
  }
  // `count` mappings of the same line, from firstOffset on; the same as addMapping for each.
  void addMappings(int firstOffset, int count, int line) {
    if (!active_ || currentFileIndex_ < 0 || currentFileIndex_ >= (int)sources_.size()) {
      for (int i = 0; i < count; i++) addMapping(firstOffset + i, line);
      return;
    }
    if (count > 0) addRun(firstOffset, count, line);
  }
  // Room for this many runs of mappings (of offsets in a row on one line) in the active function.
  void reserveMappingRuns(size_t runs) { runs_.reserve(runs); }
  // Locals gathered here belong to the function completed next.
  void addLocal(int index, int scopeDepth, const std::string& name, int startOffset);
  // Ends the first open local with this index, depth and name.
  void closeLocal(int index, int scopeDepth, const std::string& name, int endOffset);
  // Appends the active function (its mappings and every gathered local) to
  // "functions", then marks it inactive and empties the mappings and locals.
  void completeFunction();
  bool isActive() const { return active_; }

  // Completes an active function and has the temporary file completed on the
  // text thread while the caller goes on; close() or finishTemporary() then
  // waits for it. Nothing added after it reaches the file.
  void closeInBackground();
  // Completes an active function and writes the file (temporary file in the
  // same folder, then renamed over the old one), or waits for closeInBackground()
  // to have written it and renames it; reports either. False when it could
  // not be written.
  bool close();

  // The debug file of a program file, put in place with it:
  // finishTemporary() completes the temporary file (or waits for
  // closeInBackground() to have done so) and renames nothing; false when the
  // file could not be written (errorText() says why). The caller then
  // commits or discards temporaryFile() and reports the outcome.
  bool finishTemporary();
  StagedFile& temporaryFile();
  // Why the file could not be opened or written.
  std::string errorText() const;
  // False when the temporary file could not be opened (errorText() says why).
  bool opened() const { return opened_; }
  // Prints that the file was written, with its size, or (on standard error)
  // that it could not be; once.
  void report(bool written);

  const std::string& path() const { return path_; }
  // The active function's mappings, one by one.
  std::vector<DebugMapping> mappings() const;
  const std::vector<DebugLocal>& locals() const { return locals_; }

 private:
  class TextMaker;
  class Background;
  struct FunctionRecord;
  // Appends count mappings with the current file, joining them to the last run where they continue it.
  void addRun(int32_t offset, int32_t count, int32_t line) {
    const uint16_t file = (uint16_t)currentFileIndex_;
    mappingCount_ += (size_t)count;
    if (!runs_.empty()) {
      DebugMappingRun& last = runs_.back();
      if (last.line == line && last.fileIndex == file && (int64_t)last.offset + last.count == offset &&
          (int64_t)last.count + count <= INT32_MAX) {
        last.count += count;
        return;
      }
    }
    runs_.push_back({offset, count, line, file});
  }
  // addMapping without a function or with a file index out of range: reported, then mended or dropped.
  void addMappingChecked(int offset, int line);
  void clearFunction();
  // Everything before the first function: header, sources, "functions": [.
  std::string documentStart() const;
  // Hands a completed function to the text maker: to its thread, or at once when no thread can be made.
  void hand(FunctionRecord record);

  std::string path_;
  std::vector<std::string> sources_;
  size_t sourcesHanded_ = 0;  // sources in the last document start handed to the text maker
  int64_t timestamp_ = 0;
  std::unique_ptr<TextMaker> text_;         // makes the functions' text and writes it to the file
  std::unique_ptr<Background> background_;  // the thread that runs text_, made at the first function
  bool triedBackground_ = false;
  int functionCount_ = 0;
  int currentId_ = 0;
  std::string currentName_;
  bool active_ = false;
  bool opened_ = false;    // the temporary file was opened at the start
  bool closed_ = false;    // the file is being completed (or was): nothing more is written
  bool finished_ = false;  // the text thread is done: the text maker is this thread's
  bool reported_ = false;  // the file was reported written or not
  std::vector<DebugMappingRun> runs_;  // the active function's mappings
  size_t mappingCount_ = 0;
  std::vector<DebugLocal> locals_;
  std::vector<size_t> openLocals_;  // positions in locals_ not ended yet, in order
  int currentFileIndex_ = -1;
};
