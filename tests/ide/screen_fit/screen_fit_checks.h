// What the screen-fit tests check a widget by, and the texts their failures
// give of places and of the screen.
#pragma once

#include <QGuiApplication>
#include <QLabel>
#include <QMargins>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <memory>

#include "ide/widgets/wrapping_label.h"

inline QString RectText(const QRect& rect) {
  return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

inline QString RegionText(const QRegion& region) {
  QStringList parts;
  for (const QRect& rect : region) parts << RectText(rect);
  return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(" + "));
}

// The screen's available area, as WIDTHxHEIGHT.
inline QString ScreenText() {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  return QStringLiteral("%1x%2").arg(available.width()).arg(available.height());
}

// Why the widget is not shown whole (empty when it is): hidden, outside the
// window or the screen's available area, or cut by a scroll area, its dock,
// the window or a neighbour.
inline QString NotWhole(const QWidget& widget, const QWidget& window) {
  if (!widget.isVisible()) return QStringLiteral("hidden");
  const QRect inWindow(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  if (!window.rect().contains(inWindow)) {
    return QStringLiteral("at %1 in the window's %2").arg(RectText(inWindow), RectText(window.rect()));
  }
  const QRect onScreen(widget.mapToGlobal(QPoint(0, 0)), widget.size());
  const QRect available = window.screen()->availableGeometry();
  if (!available.contains(onScreen)) {
    return QStringLiteral("at %1 on the screen's %2").arg(RectText(onScreen), RectText(available));
  }
  if (widget.visibleRegion() != QRegion(widget.rect())) {
    return QStringLiteral("shows %1 of %2").arg(RegionText(widget.visibleRegion()), RectText(widget.rect()));
  }
  return QString();
}

// The window's frame over the screen's whole available area, as a person
// maximises it.
inline void FillTheScreen(QWidget& window) {
  const QRect available = window.screen()->availableGeometry();
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  window.setGeometry(available.marginsRemoved(QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                                       frame.right() - inner.right(), frame.bottom() - inner.bottom())));
}

// The room a label lays its text out in: its contents less its margin and
// its indent (half an "x" when it has a frame and no indent of its own), on
// the sides it is aligned to, as QLabel takes them.
inline QRect LabelTextRect(const QLabel& label) {
  const int margin = label.margin();
  QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
  int indent = label.indent();
  if (indent < 0 && label.frameWidth() > 0) {
    indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
  }
  if (indent > 0) {
    const Qt::Alignment align = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
    if (align & Qt::AlignLeft) room.setLeft(room.left() + indent);
    if (align & Qt::AlignRight) room.setRight(room.right() - indent);
    if (align & Qt::AlignTop) room.setTop(room.top() + indent);
    if (align & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
  }
  return room;
}

// How a wrapped label breaks its lines: a WrappingLabel by its own mode, a
// QLabel at word boundaries only (a word wider than the label stays whole
// on a line of its own).
inline QTextOption::WrapMode LabelWrapMode(const QLabel& label) {
  if (const auto* wrapping = qobject_cast<const WrappingLabel*>(&label)) return wrapping->wrapMode();
  return QTextOption::WordWrap;
}

// The label's text as it shows it, in lines that break as the label breaks
// them at that width, one under another from 0 (line breaks of the text kept;
// rich text by its plain words).
inline std::unique_ptr<QTextLayout> WrappedLines(const QLabel& label, int width) {
  QString text = label.text();
  if (label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
    QTextDocument document;
    document.setHtml(text);
    text = document.toPlainText();
  }
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  auto layout = std::make_unique<QTextLayout>(text, label.font());
  QTextOption option;
  option.setWrapMode(LabelWrapMode(label));
  layout->setTextOption(option);
  layout->beginLayout();
  qreal top = 0;
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, top));
    top += line.height();
  }
  layout->endLayout();
  return layout;
}

// The lines of a wrapped label wider than its room (a word it did not break),
// each with how wide it is.
inline QStringList WiderLines(const QLabel& label) {
  QStringList wider;
  const int width = LabelTextRect(label).width();
  const std::unique_ptr<QTextLayout> layout = WrappedLines(label, width);
  for (int index = 0; index < layout->lineCount(); ++index) {
    const QTextLine line = layout->lineAt(index);
    if (line.naturalTextWidth() <= width) continue;
    wider << QStringLiteral("\"%1\" %2 pixels wide in %3")
                 .arg(layout->text().mid(line.textStart(), line.textLength()).trimmed())
                 .arg(line.naturalTextWidth(), 0, 'f', 0)
                 .arg(width);
  }
  return wider;
}
