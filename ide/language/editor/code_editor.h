// One tab's text editor: QScintilla with the IDE's colours and options, a
// gutter of breakpoint marks, line numbers, the change bar and fold marks,
// and the range markups the window fills (errors, warnings, the execution
// line, the Ctrl+hover link) as indicators.
//
// Lines and columns in this interface are 1-based; a column counts bytes of
// the UTF-8 text, as the language services count them.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

#include "ide/language/core/editing/editor_marks.h"
#include "ide/language/core/syntax/text_lines.h"
#include "ide/language/editor_core/code_documents.h"

class TCodeEditor : public QsciScintilla, public TTextLines, public TCodeDocumentText {
  Q_OBJECT

 public:
  // Gutter margins, left to right. The breakpoint zone is exactly
  // kBreakpointZoneWidth pixels wide: a click at X <= 20 toggles a breakpoint.
  enum Margin { BreakpointMargin = 0, LineNumberMargin = 1, ChangeMargin = 2, FoldMargin = 3 };
  static constexpr int kBreakpointZoneWidth = 21;

  enum Marker {
    BreakpointMarker = 0,
    ModifiedLineMarker = 1,
    SavedLineMarker = 2,
    ExecLineMarker = 3,
    CurrentLineNumberMarker = 4,  // the caret line's number, #FFFFFF on #505050
  };
  enum Indicator {
    ErrorIndicator = 8,
    WarningIndicator = 9,
    ExecLineIndicator = 10,
    LinkIndicator = 11,
    LinkTextIndicator = 12,
    CaretWordIndicator = 13,
    CaretWordFrameIndicator = 14,
    SyncCellIndicator = 15,
    ParkedCaretIndicator = 16,
  };

  explicit TCodeEditor(QWidget* parent = nullptr);
  // Colours and folds .zrv source (source files only).
  void UseZorvLexer();
  // The text's font (every style) and the gutter's.
  void SetEditorFont(const QFont& font);

  // The whole text as UTF-8 bytes, and replacing it (not an edit: no change
  // marks, the undo history starts again).
  std::string Utf8Text() const override;
  void LoadUtf8Text(const std::string& text) override;
  // The lines as the language services read them (without line breaks).
  int32_t Count() const override;
  std::string Line(int32_t line) const override;

  // The byte position of (line, column), clamped to the text and to the line's end.
  int PositionOf(int line, int column) const;
  // The caret as (column, line).
  TTextPosition Caret() const;
  void SetCaret(int line, int column);
  int TopLine() const;
  void SetTopLine(int line);
  int VisibleLineCount() const;
  void SetFirstVisibleColumn(int column);
  // Puts the caret at (line, column); a line out of view is scrolled to the
  // middle, and with `centreColumn` the column to the middle of the width.
  void MoveCaretIntoView(int line, int column, bool centreColumn);

  // Range markups; each setter replaces the ranges shown before.
  void SetErrorRanges(const std::vector<TMarkRange>& ranges);
  void SetWarningRanges(const std::vector<TMarkRange>& ranges);
  std::vector<TMarkRange> IndicatorRanges(int indicator) const;
  // The execution line: a yellow-framed band over the line; 0 or less clears it.
  void SetExecutionLine(int line);
  int ExecutionLine() const { return execLine_; }
  // The Ctrl+hover link underline over one range; an empty range clears it.
  void SetLinkRange(const TMarkRange& range);

  // Breakpoint marks in the gutter: the given lines, every other gutter mark removed.
  void SetBreakpointLines(const std::vector<int32_t>& lines);
  std::vector<int32_t> MarkerLines(int marker) const;

  // The change bar: lines edited since the file was loaded are marked
  // modified; a save turns them into saved lines.
  void MarkLinesSaved();

  // The 0-based line whose number the gutter shows in the current-line colours.
  int CurrentNumberLine() const { return numberLine_; }

  // Multi-caret: Ctrl+Shift+Insert leaves a caret at the current position;
  // the next typed text goes to every caret left so, and to the main one.
  void ParkCaret();
  int ParkedCaretCount() const { return static_cast<int>(parked_.size()); }
  // Synchronized edit: with a selection, every occurrence of the word at the
  // caret inside it is edited together (Ctrl+J); Escape ends it.
  bool StartSynchronizedEdit();

 signals:
  // A click in the gutter's breakpoint zone: pixel X and the 1-based line.
  void gutterClicked(int x, int line);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyColours();
  void SetupGutter();
  void SetupIndicators();
  void SetRanges(int indicator, const std::vector<TMarkRange>& ranges);
  void FillRange(int indicator, int start, int end);
  void ClearIndicator(int indicator);
  void OnModified(int position, int modificationType, int length, int linesAdded);
  void ApplyParkedCarets();
  void HighlightCaretWord();
  void OnCaretLine(int line);
  void ShowCurrentLineNumber(int line);
  void TrimTrailingBlanks(int line);

  int execLine_ = 0;
  int numberLine_ = -1;
  // The lines the user typed on since the caret last changed lines; their
  // trailing blanks go once the caret is on another line.
  std::vector<int> typedLines_;
  bool trimming_ = false;
  bool loading_ = false;
  std::vector<int> parked_;
  int lastPressX_ = -1;
  QTimer* caretWordTimer_ = nullptr;
};
