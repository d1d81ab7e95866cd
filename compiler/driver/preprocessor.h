// Finds every source file and native module a program needs, in the order
// the compile run parses them: each file after what it imports and uses, the
// main file last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/front/scanner.h"
#include "platform/bounded_file.h"

struct SourceEntry {
  uint8_t isModule;  // 0: a source file; 1: a native module
  std::string name;  // file: path relative to the project root; module: its name
  std::string text;  // file: empty (read again when parsed); module: its implicit text
  TokenRecord tokens = {};  // file: its tokens, parsed in place of its text when there are any
};

// The implicit source of a module: Display uses Draw, Draw uses Bitmap.
std::string implicitModuleUses(const std::string& moduleName);
// name + ".zrv" unless it is longer than 4 characters and ends with ".zrv".
std::string ensureSourceExtension(const std::string& name);
// path relative to root, both made canonical as far as they exist; '/' separators.
std::string relativeToRoot(const std::string& path, const std::string& root);
// Source files larger than this are refused (far beyond any program).
constexpr uint64_t kMaxSourceBytes = uint64_t(64) << 20;
// Reads a whole source file as text (CR LF as LF): a regular file of at most
// kMaxSourceBytes. The status says why it could not be read.
FileReadStatus readTextFile(const std::string& path, std::string* text);
// The error for a source file that could not be read: `openError` followed by
// the path when it could not be opened or read, else what it is (a FIFO, a
// device, a folder; too large), naming the file.
std::string sourceReadError(const FileReadStatus& status, const std::string& path, const std::string& openError);
// The whole text of path; a file that cannot be read adds a "Preprocessor"
// error ("Error opening the file: " and the path when it cannot be opened).
std::string readWholeFile(const std::string& path);

class Preprocessor {
 public:
  // Prints step [1], fills the source list; false when errors were added or
  // the main file is empty or unreadable.
  bool run(const std::string& inputPath, const std::string& root);
  void reset();
  const std::vector<SourceEntry>& sources() const { return sources_; }
  std::vector<SourceEntry>& sources() { return sources_; }

 private:
  // Appends the tokens of the text to `tokens` unless it is null.
  void processText(const std::string& filePath, const std::string& text, const std::string& root,
                   TokenRecord* tokens = nullptr);
  void handleImport(PQScanner& scanner, const std::string& filePath, const std::string& root);
  bool handleUse(PQScanner& scanner, const std::string& root, const std::string& filePath);
  bool hasEntry(uint8_t isModule, const std::string& name) const;

  std::vector<SourceEntry> sources_;
  // Canonical paths of the files whose imports are being resolved: meeting
  // one of them again is an import cycle.
  std::vector<std::string> filesInProgress_;
};
