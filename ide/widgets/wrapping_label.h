// A label whose text wraps at word boundaries and, where one word alone is
// wider than the label (a long profile id, a path), inside that word: no line
// is ever wider than the label, so at any width it shows its whole text once
// it has the height its lines take there (its height for width). Its text,
// frame, margin, indent and alignment are QLabel's; the text shows as plain
// text. With word wrap switched off it breaks lines only where the text does.
#pragma once

#include <QLabel>
#include <QMargins>
#include <QTextOption>

class QTextLayout;

class WrappingLabel : public QLabel {
  Q_OBJECT

 public:
  explicit WrappingLabel(const QString& text = QString(), QWidget* parent = nullptr);

  // How its lines break, for whoever lays its text out the same way.
  QTextOption::WrapMode wrapMode() const;

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  // As wide as its text on one line, but no wider than 80 average characters.
  QSize sizeHint() const override;
  // As wide as its widest character (its widest line without word wrap), one
  // line high.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Between the label's edges and its text: frame, margin and indent.
  QMargins textMargins() const;
  // The text laid out in lines of that width, one under another from 0; the
  // height they take.
  qreal layOut(QTextLayout& layout, qreal width) const;
};
