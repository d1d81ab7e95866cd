// ProgramWriter: writes the program file (.zxr, layout in vm/program_format.h).
//
// Use:
//   ProgramWriter writer("out/main.zxr");      // opens a temporary file beside it,
//                                              // and one for the debug file out/main.zxd
//   writer.registerMainSource("src/main.zrv");
//   writer.writeFunction(inner, RecordTag::Function, "outer");
//   writer.writeFunction(outer, RecordTag::Function, "<main>");
//   writer.writeFunction(script, RecordTag::Main, "<NULL>");   // always last
//   writer.close();                             // both files completed, then both
//                                               // renamed into place
//
// Each function is written when its compilation ends, so inner functions come
// before the functions that contain them and every function constant names an
// earlier record. Ids are 1, 2, 3... in writing order.
//
// Failures (either file cannot be opened or written, a function name that the
// format cannot carry) are reported as "Compiler" errors. A writer that failed
// never leaves a file behind: the program file and the debug file are
// replaced together, each by a complete one, or neither is. Neither is ever
// written through a link (compiler/output_files.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "compiler/debug_info/debug_generator.h"
#include "compiler/debug_info/text_buffer.h"
#include "platform/staged_file.h"
#include "vm/object.h"

// The record tag in front of the function name.
enum class RecordTag {
  Function,     // "FN ": a declared function or a function literal
  Method,       // "MT "
  Initializer,  // "IN "
  Main,         // "MN ": the top-level function, written as "<main>"
};

// Receives every error the writer finds: kind "Compiler" and the message.
using ProgramWriterErrorFn = std::function<void(const std::string& kind, const std::string& message)>;

class ProgramWriter {
 public:
  // Creates the debug generator and registers every file of nodeFileRanges.
  // Without an error function, errors are added to the compile error list.
  // With a project root, the folders between it and the output hold no link.
  explicit ProgramWriter(std::string outputPath, ProgramWriterErrorFn onError = nullptr,
                         const std::string& projectRoot = std::string());
  ~ProgramWriter();  // removes the temporary files unless close() succeeded
  ProgramWriter(const ProgramWriter&) = delete;
  ProgramWriter& operator=(const ProgramWriter&) = delete;

  // False once any failure was reported; close() then writes nothing.
  bool ok() const { return !failed_; }
  const std::string& outputPath() const { return outputPath_; }

  // The debug information generator (the code generator adds locals through it).
  DebugGenerator* debugGenerator() { return debug_.get(); }
  bool debugInfo() const { return debugInfo_; }
  int mainSourceIndex() const { return mainSourceIndex_; }
  // Switches debug information on and registers the main source by its base
  // name (".zrv" added when missing).
  void registerMainSource(const std::string& path);

  // Appends one record and returns its id (0 after a failure). ownerName is the
  // function whose body holds this one: "<main>" at the top level, "<NULL>" for
  // the top-level function itself. sourceOfOffset (top-level code only) maps a
  // code offset to the source file index of the debug information from there on.
  uint32_t writeFunction(ObjFunction* function, RecordTag tag, const std::string& ownerName,
                         const std::map<int, int>* sourceOfOffset = nullptr);

  // Completes the header (time, body size, function count, SHA-256 of the body)
  // and writes the program file and the debug file, then renames both into
  // place. False when they were not: the files before stay as they were.
  bool close();

  // Id of a function already written, or 0.
  uint32_t idOf(const ObjFunction* function) const;
  uint32_t recordCount() const { return recordCount_; }

  // The debug file beside a program file: the output path without its
  // extension (in the last path component only), followed by ".zxd".
  static std::string DebugPathFor(const std::string& outputPath);

 private:
  void fail(const std::string& message);
  bool writeProgramFile();
  bool appendConstant(Value constant);
  void emitDebugInfo(const ObjFunction* function, uint32_t id, const std::string& name,
                     const std::map<int, int>* sourceOfOffset);

  std::string outputPath_;
  int guardedFolders_ = 0;  // of the output's folders, those a link may not stand for
  StagedFile file_;
  ProgramWriterErrorFn onError_;
  std::unique_ptr<DebugGenerator> debug_;
  bool debugInfo_ = false;
  int mainSourceIndex_ = -1;
  bool failed_ = false;
  bool closed_ = false;
  TextBuffer body_;  // everything after the marker
  std::unordered_map<const ObjFunction*, uint32_t> ids_;
  uint32_t recordCount_ = 0;
};
