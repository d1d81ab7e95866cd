/*
 * Functions that build the widgets of the ESP32 window's pages in one shared look: a page column
 * with its heading, group boxes, accent labels, named edits, lists and buttons, and a grid row
 * that pairs a caption with its control. Each widget is created with a parent, so Qt's ownership
 * frees it with that parent. Object names are set so other code can find the controls by name.
 * Nothing here connects a signal.
 */
#include "ide/esp32/views/page_layout.h"

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/icons/icons.h"

QWidget* NewPageHeading(const QString& icon, const QString& words, const QColor& colour, QWidget* page) {
  auto* heading = new QWidget(page);
  heading->setObjectName(QStringLiteral("pnlPageHeading"));
  auto* row = new QHBoxLayout(heading);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  auto* title = new QLabel(words, heading);
  title->setObjectName(QStringLiteral("lblPageTitle"));
  QFont font = title->font();
  // The title is 3 points larger than the label's default font; e.g. 9 points become 12.
  font.setPointSize(font.pointSize() + 3);
  font.setBold(true);
  title->setFont(font);
  QPalette palette = title->palette();
  // The title colour is set through the WindowText palette role rather than a style sheet.
  palette.setColor(QPalette::WindowText, colour);
  title->setPalette(palette);
  if (!icon.isEmpty()) {
    // The icon as high as a line of the words.
    const int side = QFontMetrics(font).height();
    auto* picture = new QLabel(heading);
    picture->setObjectName(QStringLiteral("lblPageIcon"));
    picture->setPixmap(ZorvIcon(icon).pixmap(side, side));
    // A fixed size keeps the layout from stretching or squeezing the icon.
    picture->setFixedSize(side, side);
    row->addWidget(picture);
  }
  // Stretch 1 gives the title the rest of the row, so the icon stays at the left edge.
  row->addWidget(title, 1);
  return heading;
}

QVBoxLayout* NewPageColumn(QWidget* page, const QString& icon, const QString& heading) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(kPageSideMargin, kPageEndMargin, kPageSideMargin, kPageEndMargin);
  // Every page heading uses this same blue.
  column->addWidget(NewPageHeading(icon, heading, QColor(0x03, 0x69, 0xA1), page));
  return column;
}

QGroupBox* NewGroup(const QString& title, QWidget* parent) { return new QGroupBox(title, parent); }

QLabel* NewLabel(const QString& caption, QWidget* parent, const QString& hint) {
  auto* label = new QLabel(caption, parent);
  // A style sheet colour, so this accent wins over the palette for every caption made here.
  label->setStyleSheet(QStringLiteral("color: #2563EB;"));
  if (!hint.isEmpty()) label->setToolTip(hint);
  return label;
}

QLineEdit* NewEdit(const QString& name, QWidget* parent, const QString& hint) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  if (!hint.isEmpty()) edit->setToolTip(hint);
  return edit;
}

QLineEdit* NewNumberEdit(const QString& name, QWidget* parent, const QString& hint) {
  QLineEdit* edit = NewEdit(name, parent, hint);
  edit->setAlignment(Qt::AlignCenter);
  // Capped at 64 pixels so number fields stay narrow in the docked window.
  edit->setMaximumWidth(64);
  return edit;
}

QComboBox* NewList(const QString& name, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  return list;
}

QPushButton* NewButton(const QString& name, const QString& caption, QWidget* parent, const QString& hint) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  if (!hint.isEmpty()) button->setToolTip(hint);
  return button;
}

QLabel* AddRow(QGridLayout* grid, int row, const QString& caption, QWidget* control, const QString& hint) {
  // The label is parented to the widget the grid is installed on, so the grid must already belong
  // to a widget, as with new QGridLayout(group); otherwise parentWidget() is null.
  QLabel* label = NewLabel(caption, grid->parentWidget(), hint);
  if (!hint.isEmpty()) control->setToolTip(hint);
  grid->addWidget(label, row, 0);
  grid->addWidget(control, row, 1);
  return label;
}
