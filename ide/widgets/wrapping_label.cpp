#include "ide/widgets/wrapping_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Wider than any screen: the text's own lines.
constexpr qreal kUnbounded = 1e6;
// The preferred width, in average characters (as QLabel's word wrap).
constexpr int kPreferredCharacters = 80;

int Pixels(qreal length) { return static_cast<int>(std::ceil(length)); }

qreal WidestLine(const QTextLayout& layout) {
  qreal widest = 0;
  for (int index = 0; index < layout.lineCount(); ++index) {
    widest = std::max(widest, layout.lineAt(index).naturalTextWidth());
  }
  return widest;
}

}  // namespace

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
}

QTextOption::WrapMode WrappingLabel::wrapMode() const {
  return wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap;
}

bool WrappingLabel::hasHeightForWidth() const { return wordWrap(); }

int WrappingLabel::heightForWidth(int width) const {
  const QMargins margins = textMargins();
  QTextLayout layout;
  const qreal lines = layOut(layout, std::max(0, width - margins.left() - margins.right()));
  return Pixels(lines) + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const {
  ensurePolished();
  const QMargins margins = textMargins();
  QTextLayout layout;
  layOut(layout, kUnbounded);
  int width = Pixels(WidestLine(layout));
  if (wordWrap()) width = std::min(width, kPreferredCharacters * fontMetrics().averageCharWidth());
  width += margins.left() + margins.right();
  return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const {
  ensurePolished();
  const QMargins margins = textMargins();
  // At no width every line holds one character, or one line of the text
  // without word wrap.
  QTextLayout layout;
  layOut(layout, 0);
  const qreal lineHeight = layout.lineCount() > 0 ? layout.lineAt(0).height() : QFontMetricsF(font()).height();
  return {Pixels(WidestLine(layout)) + margins.left() + margins.right(),
          Pixels(lineHeight) + margins.top() + margins.bottom()};
}

void WrappingLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect room = rect().marginsRemoved(textMargins());
  QTextLayout layout;
  const qreal height = layOut(layout, room.width());
  const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
  qreal top = room.top();
  if (align & Qt::AlignBottom) {
    top = room.top() + room.height() - height;
  } else if (align & Qt::AlignVCenter) {
    top = room.top() + (room.height() - height) / 2;
  }
  // Squeezed lower than its lines, it keeps the first ones.
  top = std::max<qreal>(top, room.top());
  painter.setPen(palette().color(foregroundRole()));
  layout.draw(&painter, QPointF(room.left(), top));
}

QMargins WrappingLabel::textMargins() const {
  const int around = margin();
  QMargins margins = contentsMargins() + QMargins(around, around, around, around);
  // QLabel's indent: half an "x" when it has a frame and no indent of its own.
  int inset = indent();
  if (inset < 0 && frameWidth() > 0) inset = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - around;
  if (inset > 0) {
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (align & Qt::AlignLeft) margins.setLeft(margins.left() + inset);
    if (align & Qt::AlignRight) margins.setRight(margins.right() + inset);
    if (align & Qt::AlignTop) margins.setTop(margins.top() + inset);
    if (align & Qt::AlignBottom) margins.setBottom(margins.bottom() + inset);
  }
  return margins;
}

qreal WrappingLabel::layOut(QTextLayout& layout, qreal width) const {
  // A line break of the text starts a new line, as in QLabel.
  QString shown = text();
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout.setText(shown);
  layout.setFont(font());
  QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
  option.setWrapMode(wrapMode());
  option.setTextDirection(layoutDirection());
  layout.setTextOption(option);
  // The gap QPainter leaves between wrapped lines, never an overlap.
  const qreal leading = std::max<qreal>(0, QFontMetricsF(font()).leading());
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    if (line.lineNumber() > 0) height += leading;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}
