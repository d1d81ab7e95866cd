/*
 * Implements the widget helpers. It appends coloured text to a console through a text cursor at
 * the document's end, installs the Fusion style with a dark palette, and grabs a widget into a PNG
 * file.
 */
#include "ide/shell/views/widget_utils.h"

#include <QApplication>
#include <QScrollBar>
#include <QPalette>
#include <QPixmap>
#include <QStyleFactory>
#include <QTextCursor>
#include <QTextEdit>

void AppendColoredLine(QTextEdit* console, const QString& text, uint32_t colour, bool newLine) {
  QTextCursor cursor(console->document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(ColorFromRgb(colour));
  // The first line of an empty console is already a fresh line.
  if (newLine && !console->document()->isEmpty()) cursor.insertBlock(QTextBlockFormat(), format);
  cursor.insertText(text, format);
  cursor.movePosition(QTextCursor::End);
  // Setting the console's cursor moves the caret to the end, so ensureCursorVisible scrolls to the
  // new text.
  console->setTextCursor(cursor);
  console->ensureCursorVisible();
  // Lines do not wrap: the console keeps their beginnings in view.
  console->horizontalScrollBar()->setValue(0);
}

void ApplyDarkTheme(QApplication& application) {
  // The palette roles set below take effect through the Fusion style, which draws with the
  // application palette.
  application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette palette;
  const QColor window(0x2B, 0x2D, 0x30);
  const QColor base(0x1E, 0x1F, 0x22);
  const QColor text(0xDF, 0xE1, 0xE5);
  const QColor disabledText(0x6F, 0x73, 0x7A);
  const QColor highlight(0x2F, 0x65, 0xCA);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window);
  palette.setColor(QPalette::ToolTipBase, base);
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, disabledText);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, QColor(0x3C, 0x3F, 0x41));
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, QColor(0xFF, 0x50, 0x50));
  palette.setColor(QPalette::Link, QColor(0x58, 0x9D, 0xF6));
  palette.setColor(QPalette::Highlight, highlight);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Light, QColor(0x4A, 0x4D, 0x50));
  palette.setColor(QPalette::Midlight, QColor(0x3C, 0x3F, 0x41));
  palette.setColor(QPalette::Mid, QColor(0x32, 0x34, 0x37));
  palette.setColor(QPalette::Dark, QColor(0x1A, 0x1B, 0x1D));
  palette.setColor(QPalette::Shadow, Qt::black);
  // Disabled text in windows, inputs and buttons shares one grey.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabledText);
  }
  palette.setColor(QPalette::Disabled, QPalette::Button, QColor(0x33, 0x35, 0x38));
  application.setPalette(palette);
}

bool SaveWidgetPicture(QWidget* widget, const QString& path) {
  if (widget == nullptr) return false;
  QPixmap picture = widget->grab();
  // Returns false when grab gives a null pixmap, as for a zero-sized widget, or when the PNG
  // cannot be saved.
  return !picture.isNull() && picture.save(path, "PNG");
}
