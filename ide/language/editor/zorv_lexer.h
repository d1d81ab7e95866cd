// The syntax colouring and keyword folding of .zrv source in the editor: the
// highlighter's line scanner run by QScintilla one line at a time. Each
// highlighter attribute is one style (style number = attribute index); the
// scanner's state at the end of a line is kept as the line's state, so an
// edit re-scans from the changed line only.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <vector>

class TZorvLexer : public QsciLexerCustom {
  Q_OBJECT

 public:
  explicit TZorvLexer(QObject* parent = nullptr);

  const char* language() const override { return "Zorv"; }
  QString description(int style) const override;
  void styleText(int start, int end) override;
  QColor defaultColor(int style) const override;
  QColor defaultPaper(int style) const override;
  QFont defaultFont(int style) const override;
  // Every style in this font (bold where its attribute is).
  void SetBaseFont(const QFont& font);

 private:
  QFont baseFont_;
  std::vector<int> endLevels_;  // fold level at the end of each styled line
};
