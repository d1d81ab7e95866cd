// The IDE's one store of diagnostics: every error, warning and note that the
// lexer, the parser and the semantic checker report about the project's files.
//
// Errors (and notes) live in one list in the order added; warnings in one list
// per file name. Exact duplicates are dropped: every list keeps a hash index of
// its records, so a report costs the same however many are stored. Removal keeps
// the survivors' order. A report with file id -1 (the side jobs: formatter,
// unindenter, call hints) is discarded. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum TErrorType : uint8_t { etNoError = 0, etSyntaxError = 1, etWarning = 2, etInfo = 3 };

enum TDiagnosticStage : uint8_t { dsLexer = 0, dsParser = 1, dsSemantic = 2 };

// A set of stages as a bit mask: bit n stands for stage n.
using TStageSet = uint32_t;
constexpr TStageSet StageBit(TDiagnosticStage stage) { return 1u << stage; }
constexpr TStageSet kAllStages = 7;       // before a fresh parse of a file
constexpr TStageSet kSemanticStage = 4;   // before a fresh semantic check

struct TErrorRecord {
  int32_t FileId = -1;
  TErrorType ErrorType = etNoError;
  TDiagnosticStage Stage = dsLexer;
  std::string FileName;
  int32_t Line = 0;
  int32_t EndLine = 0;
  int32_t Column = 0;
  int32_t EndColumn = 0;
  std::string Message;

  bool operator==(const TErrorRecord&) const = default;
};

// A reporter records at most kMaxFileErrors errors of one file in one run
// (the lexer and parser of a parse together; the checker of a check); the
// next one is recorded as kTooManyErrors and later ones are dropped, so a file
// of junk costs a bounded list. Warnings are not counted.
constexpr size_t kMaxFileErrors = 1000;
inline constexpr const char* kTooManyErrors = "Too many errors; further errors in this file are not reported.";

class TErrorBudget {
 public:
  enum TVerdict : uint8_t { Record, RecordTooMany, Drop };
  TVerdict Take() {
    if (spent_ > kMaxFileErrors) return Drop;
    return ++spent_ <= kMaxFileErrors ? Record : RecordTooMany;
  }
  bool Exhausted() const { return spent_ > kMaxFileErrors; }

 private:
  size_t spent_ = 0;
};

class TErrorManager {
 public:
  // Argument order as the reporters pass it: start line, start column, end
  // line, end column, and the stage last.
  void AddError(int32_t fileId, std::string_view fileName, TErrorType errorType, int32_t line, int32_t column,
                int32_t endLine, int32_t endColumn, std::string_view message, TDiagnosticStage stage);

  void ClearErrors();
  void ClearWarnings();

  // Removes the errors of the given stages that belong to the file: same id
  // (when fileId >= 0) or same name ignoring ASCII case (when the name is given).
  void RemoveFileErrors(int32_t fileId, std::string_view fileName, TStageSet stages);
  // Removes the warnings of the given stages stored under exactly this name.
  void RemoveFileWarnings(std::string_view fileName, TStageSet stages);

  // True when an error of type etSyntaxError is stored for the file id.
  bool HasSyntaxErrors(int32_t fileId) const;

  // Errors first, in store order, then the warnings grouped by file (files in
  // the order their first warning came). The list is the store's, refilled by
  // each call; a caller may reorder it in place.
  std::vector<TErrorRecord>& GetAllDiagnostics();

  // The file's errors (matched as RemoveFileErrors matches), then the warnings
  // stored under exactly fileName.
  std::vector<TErrorRecord> GetFileDiagnostics(int32_t fileId, std::string_view fileName) const;

  size_t ErrorCount() const { return errors_.records.size(); }
  size_t WarningCount() const;

 private:
  // Records in order with an index from record hash to position.
  struct RecordList {
    std::vector<TErrorRecord> records;
    std::unordered_multimap<size_t, size_t> index;

    bool Add(TErrorRecord record);
    // Removes the records `remove` selects; returns whether any went.
    template <typename Predicate>
    bool RemoveIf(Predicate remove);
    void Clear();
  };

  static bool BelongsToFile(const TErrorRecord& record, int32_t fileId, std::string_view fileName);

  RecordList errors_;
  std::vector<std::pair<std::string, RecordList>> warnings_;
  std::unordered_map<std::string, size_t> warningIndex_;  // file name -> position in warnings_
  std::vector<TErrorRecord> all_;
};
