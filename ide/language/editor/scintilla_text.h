// The language services' view of a QScintilla editor: 1-based lines and
// 1-based byte columns over the editor's UTF-8 bytes, as the search, the
// navigation and the interaction handlers use them.
#pragma once

#include <string>

#include "ide/language/core/editing/editor_search.h"

class QsciScintilla;

class TScintillaText : public TSearchTarget {
 public:
  explicit TScintillaText(QsciScintilla& editor) : editor_(editor) {}

  int LineCount() const override;
  std::string LineText(int line) const override;
  TTextPos Caret() const override;
  bool HasSelection() const override;
  TTextMatch Selection() const override;
  void SetCaret(TTextPos caret) override;
  void Select(TTextPos start, TTextPos end) override;
  void Replace(TTextPos start, TTextPos end, const std::string& text) override;
  void BeginUndoGroup() override;
  void EndUndoGroup() override;

  // Inserts at a place (line breaks turned into the editor's own) and puts
  // the caret after the text.
  void Insert(TTextPos at, const std::string& text);
  // Byte offset of a place and back, clamped to the text.
  long Offset(TTextPos pos) const;
  TTextPos PosAt(long offset) const;

 private:
  QsciScintilla& editor_;
};
