// The code editor's Back and Forward: the places the caret was before jumps
// (find, go to line, go to definition, symbol jumps, tab changes, long caret
// moves), across files, at most 100 of them. Entries name their file by the
// project node's id, so an entry outlives a file removed from the project
// and is then recognised by the id no longer being known.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct TCodeLocation {
  int32_t NodeId = -1;
  int Line = 1;    // 1-based
  int Column = 1;  // 1-based byte column
  bool operator==(const TCodeLocation&) const = default;
};

class TNavigationHistory {
 public:
  static constexpr int kCapacity = 100;

  // Records where the caret is now. Nothing while Back or Forward is moving
  // the caret, and nothing when the current entry is the same file and line
  // (a move within one line is no new place). The entries after the current
  // one go; beyond the capacity the oldest goes. False when nothing was added.
  bool Push(const TCodeLocation& location);

  // Back and Forward move the current entry and go there; `goTo` runs with
  // pushing switched off. False when there is no entry in that direction.
  bool Back(const std::function<void(const TCodeLocation&)>& goTo);
  bool Forward(const std::function<void(const TCodeLocation&)>& goTo);
  bool CanGoBack() const { return index_ > 0; }
  bool CanGoForward() const { return index_ < static_cast<int>(entries_.size()) - 1; }

  bool Navigating() const { return navigating_; }
  int Index() const { return index_; }  // -1 while empty
  const std::vector<TCodeLocation>& Entries() const { return entries_; }
  void Clear();

 private:
  bool Move(int step, const std::function<void(const TCodeLocation&)>& goTo);

  std::vector<TCodeLocation> entries_;
  int index_ = -1;
  bool navigating_ = false;
};
