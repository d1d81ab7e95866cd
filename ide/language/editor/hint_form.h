// The borderless hint window of the call-signature and hover hints: coloured,
// bold or regular runs of text on a dark brown panel with a 2 px frame. It
// never takes the focus: it is shown without activation, accepts no focus,
// and a click on it leaves the editor active. Escape pressed while it has the
// keyboard (it never should) hides it and hands the focus back. It hides when
// the user switches to another program.
#pragma once

#include <QFont>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <string>

#include "ide/language/core/features/styled_text.h"

class TFormHint : public QWidget {
  Q_OBJECT

 public:
  explicit TFormHint(QWidget* parent = nullptr);

  // The text shown, as runs; replaced by SetText, extended by AppendStyled.
  const TStyledText& Text() const { return text_; }
  void SetText(TStyledText text);
  void Clear();
  // Appends a run (on a new line when `newLine` and the text is not empty).
  void AppendStyled(const std::string& text, bool bold, uint32_t colour, bool newLine);
  int LineCount() const;

  // Sizes the window to its lines: each as high as "Wgyj" in bold plus 2, as
  // wide as the widest line; 18 and 8 pixels of frame and margin.
  void FitToLines();
  // Sizes the window to its one line of text (14 and 6 pixels of frame).
  void FitToText();
  // Width and height of a text in the regular font: the height is "Wgyj"'s
  // and 35 % more.
  QSize MeasureText(const QString& text) const;

  // Shows the window with its top-left corner at a screen point, without
  // taking the focus from the active window.
  void ShowAt(QPoint topLeft);

  // The window the hint belongs to: the hint hides when it moves, is resized
  // or hidden.
  void SetOwnerWindow(QWidget* window);

  // Escape in the window: it hides first, then this runs (give the editor
  // its focus back).
  std::function<void()> onEscape;

  QFont TextFont(bool bold) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int LineHeight() const;

  TStyledText text_;
  int lineHeight_ = 0;
  QPointer<QWidget> owner_;  // set by FitToLines; 0: the single line's own height
};
