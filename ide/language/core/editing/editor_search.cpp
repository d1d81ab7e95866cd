/*
 * Find and replace over any TSearchTarget, which supplies the lines, the caret, the selection and
 * the edits. TTextBuffer is an in-memory target. The free functions search one line at a time, so
 * a match never spans a line break; they return 1-based ranges with an exclusive end.
 * TSearchSession keeps state between calls. Open sets searchStart_, which each new TextChanged
 * text searches from, and lastSearch_ lets a repeated text skip the search. After each operation
 * the session recounts the matches for MatchCountText.
 */
#include "ide/language/core/editing/editor_search.h"

#include <algorithm>

#include "ide/language/core/syntax/text_utils.h"

namespace {

bool MatchesAt(std::string_view line, size_t at, std::string_view pattern, const TSearchOptions& options) {
  // The bounds check comes first, so the substring below always has the pattern's full length.
  if (at + pattern.size() > line.size()) return false;
  const std::string_view candidate = line.substr(at, pattern.size());
  if (options.MatchCase ? candidate != pattern : !SameTextIgnoringCase(candidate, pattern)) return false;
  if (!options.WholeWord) return true;
  const size_t end = at + pattern.size();
  // With WholeWord, the characters on each side must be line ends or non-identifier characters, so
  // "cat" is not found inside "concat".
  return (at == 0 || !IsIdentifierChar(line[at - 1])) && (end >= line.size() || !IsIdentifierChar(line[end]));
}

TTextMatch MatchOf(int line, size_t at, size_t length) {
  const int column = static_cast<int>(at) + 1;
  return {{line, column}, {line, column + static_cast<int>(length)}};
}

}  // namespace

std::string SelectedText(const TSearchTarget& target) {
  if (!target.HasSelection()) return std::string();
  const TTextMatch selection = target.Selection();
  const std::string line = target.LineText(selection.Start.Line);
  const size_t from = std::min(static_cast<size_t>(std::max(selection.Start.Column - 1, 0)), line.size());
  // A selection over several lines yields only the rest of its first line.
  if (selection.End.Line != selection.Start.Line) return line.substr(from);
  const size_t to = std::min(static_cast<size_t>(std::max(selection.End.Column - 1, 0)), line.size());
  // Columns are clamped to the line, and an empty or reversed range gives an empty string.
  return to > from ? line.substr(from, to - from) : std::string();
}

std::optional<TTextMatch> FindForward(const TSearchTarget& target, std::string_view pattern, TTextPos from,
                                      const TSearchOptions& options) {
  if (pattern.empty()) return std::nullopt;
  for (int line = std::max(from.Line, 1); line <= target.LineCount(); ++line) {
    const std::string text = target.LineText(line);
    // The start column is used only on the starting line. A match may begin exactly at `from`, so
    // searching from a match's start finds it again, while searching from its end finds the next
    // one.
    const size_t first = line == from.Line ? static_cast<size_t>(std::max(from.Column - 1, 0)) : 0;
    for (size_t at = first; at + pattern.size() <= text.size(); ++at)
      if (MatchesAt(text, at, pattern, options)) return MatchOf(line, at, pattern.size());
  }
  return std::nullopt;
}

std::optional<TTextMatch> FindBackward(const TSearchTarget& target, std::string_view pattern, TTextPos before,
                                       const TSearchOptions& options) {
  if (pattern.empty()) return std::nullopt;
  for (int line = std::min(before.Line, target.LineCount()); line >= 1; --line) {
    const std::string text = target.LineText(line);
    if (text.size() < pattern.size()) continue;
    // On the line of `before`, a match must also start before `before` itself. For "abab", pattern
    // "ab" and column 3, limit is 2 and the match at column 1 is returned, not the one at the
    // caret.
    size_t limit = text.size() - pattern.size() + 1;  // candidate starts are below this
    if (line == before.Line) limit = std::min(limit, static_cast<size_t>(std::max(before.Column - 1, 0)));
    // Counts down from limit - 1 to 0 and stops before the unsigned index would wrap.
    for (size_t at = limit; at-- > 0;)
      if (MatchesAt(text, at, pattern, options)) return MatchOf(line, at, pattern.size());
  }
  return std::nullopt;
}

std::vector<TTextMatch> FindAll(const TSearchTarget& target, std::string_view pattern, const TSearchOptions& options) {
  std::vector<TTextMatch> matches;
  TTextPos from;
  while (const std::optional<TTextMatch> match = FindForward(target, pattern, from, options)) {
    matches.push_back(*match);
    // Searching resumes at the match's end, so matches never overlap: "aaa" holds one "aa".
    from = match->End;
  }
  return matches;
}

std::string TSearchSession::Open(const TSearchTarget& target, const std::string& wordAtCaret) {
  // From the selection's start, so that the selected text is the match found.
  searchStart_ = target.HasSelection() ? target.Selection().Start : target.Caret();
  // Clearing it makes the first TextChanged search even when the text equals the previous
  // session's text.
  lastSearch_.clear();
  return target.HasSelection() ? SelectedText(target) : wordAtCaret;
}

TSearchSession::TOutcome TSearchSession::TextChanged(TSearchTarget& target, const std::string& text) {
  // Clearing the field collapses the selection, resets the count to 0/0 and moves the start to the
  // caret, so the next typed text searches from there.
  if (text.empty()) {
    target.SetCaret(target.Caret());
    lastSearch_.clear();
    UpdateMatchCount(target, text);
    searchStart_ = target.Caret();
    return soEmpty;
  }
  if (text == lastSearch_) return soUnchanged;
  // Every new text searches from searchStart_, not from the current match, so "a" then "ab" can
  // keep the match at the same place instead of moving on.
  target.SetCaret(searchStart_);
  std::optional<TTextMatch> match = FindForward(target, text, searchStart_, Options);
  if (!match) {
    // Nothing after the start, so the search wraps to the beginning of the text.
    target.SetCaret(TTextPos{});
    match = FindForward(target, text, TTextPos{}, Options);
  }
  if (match) {
    target.Select(match->Start, match->End);
  } else {
    // No match anywhere: the old selection collapses to the caret.
    target.SetCaret(target.Caret());
  }
  lastSearch_ = text;
  UpdateMatchCount(target, text);
  return match ? soFound : soNotFound;
}

bool TSearchSession::Next(TSearchTarget& target, const std::string& text) {
  if (text.empty()) return false;
  // Searching from the selection's end skips the match that is already selected.
  const TTextPos from = target.HasSelection() ? target.Selection().End : target.Caret();
  std::optional<TTextMatch> match = FindForward(target, text, from, Options);
  if (!match) {
    target.SetCaret(TTextPos{});
    match = FindForward(target, text, TTextPos{}, Options);
  }
  if (match) target.Select(match->Start, match->End);
  UpdateMatchCount(target, text);
  return match.has_value();
}

bool TSearchSession::Previous(TSearchTarget& target, const std::string& text) {
  if (text.empty()) return false;
  // Starting at the selection's start leaves out the selected match, since FindBackward needs
  // matches to start before its position.
  if (target.HasSelection()) target.SetCaret(target.Selection().Start);
  std::optional<TTextMatch> match = FindBackward(target, text, target.Caret(), Options);
  if (!match) {
    const int last = target.LineCount();
    const TTextPos end{last, static_cast<int>(target.LineText(last).size()) + 1};
    target.SetCaret(end);
    // Wraps to the end of the text. The extra column keeps every start on the last line within
    // range.
    match = FindBackward(target, text, {last, end.Column + 1}, Options);
  }
  if (match) target.Select(match->Start, match->End);
  UpdateMatchCount(target, text);
  return match.has_value();
}

bool TSearchSession::SelectionMatches(const TSearchTarget& target, const std::string& text, bool exactCase) const {
  if (!target.HasSelection()) return false;
  const std::string selected = SelectedText(target);
  return exactCase ? selected == text : SameTextIgnoringCase(selected, text);
}

bool TSearchSession::ReplaceNext(TSearchTarget& target, const std::string& text, const std::string& replacement) {
  if (text.empty()) return false;
  // Replaces only when the selection already holds the search text, for example after Next
  // selected it; otherwise the call only moves to the next match.
  const bool replaced = SelectionMatches(target, text, Options.MatchCase);
  if (replaced) {
    const TTextMatch selection = target.Selection();
    target.Replace(selection.Start, selection.End, replacement);
  }
  // On a TTextBuffer, Replace leaves the caret after the new text, so Next searches on from there.
  Next(target, text);
  return replaced;
}

int TSearchSession::ReplaceAll(TSearchTarget& target, const std::string& text, const std::string& replacement) {
  if (text.empty()) return 0;
  target.SetCaret(TTextPos{});
  int count = 0;
  // All the replacements form one undo group.
  target.BeginUndoGroup();
  TTextPos from;
  while (const std::optional<TTextMatch> match = FindForward(target, text, from, Options)) {
    target.Replace(match->Start, match->End, replacement);
    // Go on after the replacement, so that a replacement holding the search
    // text is not found again.
    from = {match->Start.Line, match->Start.Column + static_cast<int>(replacement.size())};
    ++count;
  }
  target.EndUndoGroup();
  UpdateMatchCount(target, text);
  return count;
}

void TSearchSession::UpdateMatchCount(const TSearchTarget& target, const std::string& text) {
  // Both counts drop to zero first, and the current one stays zero unless the selection equals the
  // text, ignoring case.
  matchTotal_ = matchCurrent_ = 0;
  if (text.empty()) return;
  const std::vector<TTextMatch> matches = FindAll(target, text, Options);
  matchTotal_ = static_cast<int>(matches.size());
  if (!SelectionMatches(target, text, false)) return;
  const TTextPos start = target.Selection().Start;
  // Matches are in text order, so the loop stops once past the selection. The current count is the
  // 1-based position, as in "3/7" for the third match.
  for (size_t i = 0; i < matches.size() && matches[i].Start <= start; ++i)
    if (matches[i].Start == start) matchCurrent_ = static_cast<int>(i) + 1;
}

std::string TSearchSession::MatchCountText() const {
  return std::to_string(matchCurrent_) + "/" + std::to_string(matchTotal_);
}

std::string TSearchSession::ReplaceAllMessage(int count) {
  // Zero, or any count below it, gives the not-found message.
  if (count < 1) return "No occurrences were found.";
  return std::to_string(count) + " occurrences were replaced.";
}

std::string TTextBuffer::LineText(int line) const {
  // A line outside 1..LineCount reads as empty.
  return line >= 1 && line <= LineCount() ? lines_[static_cast<size_t>(line - 1)] : std::string();
}

TTextPos TTextBuffer::Clamp(TTextPos pos) const {
  pos.Line = std::clamp(pos.Line, 1, LineCount());
  // The column may be one past the last character, the place for appending at a line's end.
  pos.Column = std::clamp(pos.Column, 1, static_cast<int>(lines_[static_cast<size_t>(pos.Line - 1)].size()) + 1);
  return pos;
}

TTextMatch TTextBuffer::Selection() const {
  // The anchor and caret are put in text order, so a selection made backwards still has Start
  // before End.
  return anchor_ < caret_ ? TTextMatch{anchor_, caret_} : TTextMatch{caret_, anchor_};
}

// Setting the caret collapses any selection.
void TTextBuffer::SetCaret(TTextPos caret) { caret_ = anchor_ = Clamp(caret); }

void TTextBuffer::Select(TTextPos start, TTextPos end) {
  anchor_ = Clamp(start);
  caret_ = Clamp(end);
}

void TTextBuffer::Replace(TTextPos start, TTextPos end, const std::string& text) {
  start = Clamp(start);
  end = Clamp(end);
  std::string& line = lines_[static_cast<size_t>(start.Line - 1)];
  const size_t from = static_cast<size_t>(start.Column - 1);
  // For a range over several lines, only the text from the start column to the end of the start
  // line is replaced, and the other lines are left as they are.
  const size_t to = end.Line == start.Line ? static_cast<size_t>(end.Column - 1) : line.size();
  line.replace(from, to > from ? to - from : 0, text);
  SetCaret({start.Line, start.Column + static_cast<int>(text.size())});
}
