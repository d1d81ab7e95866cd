// Find and replace in the code editor, without widgets: the search over the
// editor's lines (match case, whole word, forwards and backwards) and the
// session behind the floating search panel (incremental search from where the
// panel was opened, Next and Previous wrapping around the text, Replace and
// Replace All, the "current/total" counter).
//
// The session drives the editor through TSearchTarget, so the same code runs
// over the real editor and over the in-memory buffer of the tests. A search
// text never spans lines. The boxes' texts are what the user typed: an empty
// box is an empty text (its grey hint is not text), and an empty replacement
// deletes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A place in the text: 1-based line, 1-based byte column.
struct TTextPos {
  int Line = 1;
  int Column = 1;
  auto operator<=>(const TTextPos&) const = default;
};

struct TTextMatch {
  TTextPos Start;
  TTextPos End;  // just after the last byte
  bool operator==(const TTextMatch&) const = default;
};

struct TSearchOptions {
  bool MatchCase = false;
  bool WholeWord = false;  // no letter, digit or '_' right before or after
};

// The editor as the search sees it.
class TSearchTarget {
 public:
  virtual ~TSearchTarget() = default;
  virtual int LineCount() const = 0;
  virtual std::string LineText(int line) const = 0;  // 1-based, without its line break
  virtual TTextPos Caret() const = 0;
  virtual bool HasSelection() const = 0;
  virtual TTextMatch Selection() const = 0;  // Start <= End
  // Moves the caret; any selection goes.
  virtual void SetCaret(TTextPos caret) = 0;
  // Selects start..end with the caret at the end.
  virtual void Select(TTextPos start, TTextPos end) = 0;
  // Replaces start..end (same line) by `text`; the caret goes after it.
  virtual void Replace(TTextPos start, TTextPos end, const std::string& text) = 0;
  // Groups the replacements between the two calls into one undo step.
  virtual void BeginUndoGroup() {}
  virtual void EndUndoGroup() {}
};

// The text of a selection (one line, as the search only selects within one).
std::string SelectedText(const TSearchTarget& target);

// The first match that starts at or after `from`.
std::optional<TTextMatch> FindForward(const TSearchTarget& target, std::string_view pattern, TTextPos from,
                                      const TSearchOptions& options);
// The last match that starts before `before`.
std::optional<TTextMatch> FindBackward(const TSearchTarget& target, std::string_view pattern, TTextPos before,
                                       const TSearchOptions& options);
// Every match, from the top, each search going on after the previous match.
std::vector<TTextMatch> FindAll(const TSearchTarget& target, std::string_view pattern, const TSearchOptions& options);

// The search panel's state and commands.
class TSearchSession {
 public:
  TSearchOptions Options;

  // What the last incremental search came to; the panel colours its box
  // by it (red when not found).
  enum TOutcome { soEmpty, soFound, soNotFound, soUnchanged };

  // The panel opens: the text to search is the selection, or else `wordAtCaret`.
  // The incremental search starts from the caret.
  std::string Open(const TSearchTarget& target, const std::string& wordAtCaret);
  // The search box's text changed: search from where the panel opened,
  // wrapping to the top; the match is selected.
  TOutcome TextChanged(TSearchTarget& target, const std::string& text);
  // ">": the next match after the current one, wrapping to the top.
  bool Next(TSearchTarget& target, const std::string& text);
  // "<": the match before the current one, wrapping to the end.
  bool Previous(TSearchTarget& target, const std::string& text);
  // "R": when the selection is the search text (ignoring case unless Match
  // case), replaces it; then Next.
  bool ReplaceNext(TSearchTarget& target, const std::string& text, const std::string& replacement);
  // "All": every match replaced in one undo step; the number replaced.
  int ReplaceAll(TSearchTarget& target, const std::string& text, const std::string& replacement);
  // The panel closes: the next text typed is searched afresh.
  void Close() { lastSearch_.clear(); }

  // Recounts for the counter: the matches and the number of the selected one
  // (0 when the selection is not a match).
  void UpdateMatchCount(const TSearchTarget& target, const std::string& text);
  int MatchTotal() const { return matchTotal_; }
  int MatchCurrent() const { return matchCurrent_; }
  // "2/3".
  std::string MatchCountText() const;

  // "No occurrences were found." or "%d occurrences were replaced.".
  static std::string ReplaceAllMessage(int count);

 private:
  bool SelectionMatches(const TSearchTarget& target, const std::string& text, bool exactCase) const;

  TTextPos searchStart_;
  std::string lastSearch_;
  int matchTotal_ = 0;
  int matchCurrent_ = 0;
};

// An editor's text in memory, for tests and tools.
class TTextBuffer : public TSearchTarget {
 public:
  explicit TTextBuffer(std::vector<std::string> lines) : lines_(std::move(lines)) {
    if (lines_.empty()) lines_.emplace_back();
  }
  const std::vector<std::string>& Lines() const { return lines_; }

  int LineCount() const override { return static_cast<int>(lines_.size()); }
  std::string LineText(int line) const override;
  TTextPos Caret() const override { return caret_; }
  bool HasSelection() const override { return anchor_ != caret_; }
  TTextMatch Selection() const override;
  void SetCaret(TTextPos caret) override;
  void Select(TTextPos start, TTextPos end) override;
  void Replace(TTextPos start, TTextPos end, const std::string& text) override;

 private:
  TTextPos Clamp(TTextPos pos) const;
  std::vector<std::string> lines_;
  TTextPos caret_;
  TTextPos anchor_;
};
