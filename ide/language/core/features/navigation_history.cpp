/*
 * Keeps the Back/Forward list as a vector with a current index. Push drops everything after the
 * current entry before appending. Move shifts the index and calls the jump callback, while a flag
 * stops Push from recording that jump.
 */
#include "ide/language/core/features/navigation_history.h"

bool TNavigationHistory::Push(const TCodeLocation& location) {
  if (navigating_) return false;
  if (index_ >= 0) {
    const TCodeLocation& current = entries_[static_cast<size_t>(index_)];
    if (current.NodeId == location.NodeId && current.Line == location.Line) return false;
  }
  // Drops the forward entries; with an index of -1 this empties the vector.
  entries_.resize(static_cast<size_t>(index_ + 1));
  entries_.push_back(location);
  index_ = static_cast<int>(entries_.size()) - 1;
  // At 101 entries the oldest one goes, and the index moves back so it stays on the new entry.
  if (static_cast<int>(entries_.size()) > kCapacity) {
    entries_.erase(entries_.begin());
    --index_;
  }
  return true;
}

bool TNavigationHistory::Move(int step, const std::function<void(const TCodeLocation&)>& goTo) {
  const int target = index_ + step;
  if (index_ < 0 || target < 0 || target >= static_cast<int>(entries_.size())) return false;
  index_ = target;
  // Copied: the jump may push (ignored) or clear the history.
  const TCodeLocation location = entries_[static_cast<size_t>(index_)];
  // Resets the flag when Move returns, also if goTo throws.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{navigating_};
  navigating_ = true;
  if (goTo) goTo(location);
  return true;
}

bool TNavigationHistory::Back(const std::function<void(const TCodeLocation&)>& goTo) { return Move(-1, goTo); }

bool TNavigationHistory::Forward(const std::function<void(const TCodeLocation&)>& goTo) { return Move(1, goTo); }

void TNavigationHistory::Clear() {
  entries_.clear();
  index_ = -1;
}
