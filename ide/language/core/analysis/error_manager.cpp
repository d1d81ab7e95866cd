/*
 * Implements the diagnostics store. AddError builds a record and sends errors to one deduplicating
 * list, and warnings to a list per file name that warningIndex_ locates. Each RecordList pairs its
 * records with a multimap from HashRecord to position, so Add compares only records that share a
 * hash. RemoveIf compacts the records in place and then rebuilds the index, because positions
 * shift. A warning list is dropped once it is empty, and warningIndex_ positions are shifted to
 * match. GetAllDiagnostics refills the member all_ on every call, so each call overwrites the list
 * an earlier caller holds.
 */
#include "ide/language/core/analysis/error_manager.h"

#include <functional>

#include "ide/language/core/syntax/text_utils.h"

namespace {

// Covers all nine fields that operator== compares, so equal records always hash alike. Casting to
// uint32_t keeps negative lines distinct, for example -1 becomes 0xFFFFFFFF.
size_t HashRecord(const TErrorRecord& record) {
  size_t hash = std::hash<std::string>()(record.Message);
  auto mix = [&hash](size_t value) { hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); };
  mix(std::hash<std::string>()(record.FileName));
  mix(static_cast<uint32_t>(record.FileId));
  // Both enums are uint8_t, so the type goes in bits 8 and up and the stage in the low 8 bits
  // without overlap.
  mix((static_cast<size_t>(record.ErrorType) << 8) | record.Stage);
  mix((static_cast<size_t>(static_cast<uint32_t>(record.Line)) << 32) | static_cast<uint32_t>(record.Column));
  mix((static_cast<size_t>(static_cast<uint32_t>(record.EndLine)) << 32) | static_cast<uint32_t>(record.EndColumn));
  return hash;
}

}  // namespace

bool TErrorManager::RecordList::Add(TErrorRecord record) {
  const size_t hash = HashRecord(record);
  // Only records with the same hash are compared with ==, so a hash collision costs one comparison
  // but never drops a distinct record.
  auto [first, last] = index.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (records[it->second] == record) return false;
  // The position is taken before push_back, so it is the index the new record gets.
  index.emplace(hash, records.size());
  records.push_back(std::move(record));
  return true;
}

template <typename Predicate>
bool TErrorManager::RecordList::RemoveIf(Predicate remove) {
  // A stable compaction. With A, B, C and B removed, A stays in slot 0, C moves to slot 1 and kept
  // ends at 2.
  size_t kept = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (remove(records[i])) continue;
    if (kept != i) records[kept] = std::move(records[i]);
    ++kept;
  }
  // Nothing was removed, so the index is still valid and is not rebuilt.
  if (kept == records.size()) return false;
  records.resize(kept);
  // Survivors may have moved, so every stored position is recomputed.
  index.clear();
  for (size_t i = 0; i < records.size(); ++i) index.emplace(HashRecord(records[i]), i);
  return true;
}

void TErrorManager::RecordList::Clear() {
  records.clear();
  index.clear();
}

void TErrorManager::AddError(int32_t fileId, std::string_view fileName, TErrorType errorType, int32_t line,
                             int32_t column, int32_t endLine, int32_t endColumn, std::string_view message,
                             TDiagnosticStage stage) {
  if (fileId == -1) return;
  TErrorRecord record;
  record.FileId = fileId;
  record.ErrorType = errorType;
  record.Stage = stage;
  record.FileName = fileName;
  record.Line = line;
  record.EndLine = endLine;
  record.Column = column;
  record.EndColumn = endColumn;
  record.Message = message;
  // Every type except etWarning, including etInfo and etNoError, goes to the single errors list.
  if (errorType != etWarning) {
    errors_.Add(std::move(record));
    return;
  }
  // Warnings are grouped by the exact, case-sensitive name, unlike BelongsToFile, which ignores
  // case.
  auto found = warningIndex_.find(record.FileName);
  if (found == warningIndex_.end()) {
    // A new file's list is appended, so files stay in the order of their first warning.
    found = warningIndex_.emplace(record.FileName, warnings_.size()).first;
    warnings_.emplace_back(record.FileName, RecordList());
  }
  warnings_[found->second].second.Add(std::move(record));
}

void TErrorManager::ClearErrors() { errors_.Clear(); }

void TErrorManager::ClearWarnings() {
  warnings_.clear();
  warningIndex_.clear();
}

bool TErrorManager::BelongsToFile(const TErrorRecord& record, int32_t fileId, std::string_view fileName) {
  // A fileId below 0 or an empty name turns off that half of the test. If both are off, nothing
  // matches.
  return (fileId >= 0 && record.FileId == fileId) ||
         (!fileName.empty() && SameTextIgnoringCase(record.FileName, fileName));
}

void TErrorManager::RemoveFileErrors(int32_t fileId, std::string_view fileName, TStageSet stages) {
  errors_.RemoveIf([&](const TErrorRecord& record) {
    return (stages & StageBit(record.Stage)) != 0 && BelongsToFile(record, fileId, fileName);
  });
}

void TErrorManager::RemoveFileWarnings(std::string_view fileName, TStageSet stages) {
  auto found = warningIndex_.find(std::string(fileName));
  if (found == warningIndex_.end()) return;
  RecordList& list = warnings_[found->second].second;
  list.RemoveIf([&](const TErrorRecord& record) { return (stages & StageBit(record.Stage)) != 0; });
  if (!list.records.empty()) return;
  const size_t position = found->second;
  warningIndex_.erase(found);
  // Erasing shifts later lists down one place. With lists at 0, 1, 2 and 1 erased, the entry that
  // pointed at 2 must now point at 1.
  warnings_.erase(warnings_.begin() + static_cast<std::ptrdiff_t>(position));
  for (auto& [name, at] : warningIndex_)
    if (at > position) --at;
}

bool TErrorManager::HasSyntaxErrors(int32_t fileId) const {
  for (const TErrorRecord& record : errors_.records)
    if (record.FileId == fileId && record.ErrorType == etSyntaxError) return true;
  return false;
}

std::vector<TErrorRecord>& TErrorManager::GetAllDiagnostics() {
  all_.clear();
  all_.reserve(errors_.records.size() + WarningCount());
  all_.insert(all_.end(), errors_.records.begin(), errors_.records.end());
  for (const auto& [name, list] : warnings_) all_.insert(all_.end(), list.records.begin(), list.records.end());
  return all_;
}

std::vector<TErrorRecord> TErrorManager::GetFileDiagnostics(int32_t fileId, std::string_view fileName) const {
  std::vector<TErrorRecord> result;
  for (const TErrorRecord& record : errors_.records)
    if (BelongsToFile(record, fileId, fileName)) result.push_back(record);
  // Warnings are found only by exact name, so an empty or differently cased name returns errors
  // alone.
  if (!fileName.empty()) {
    auto found = warningIndex_.find(std::string(fileName));
    if (found != warningIndex_.end()) {
      const auto& records = warnings_[found->second].second.records;
      result.insert(result.end(), records.begin(), records.end());
    }
  }
  return result;
}

size_t TErrorManager::WarningCount() const {
  size_t count = 0;
  for (const auto& entry : warnings_) count += entry.second.records.size();
  return count;
}
