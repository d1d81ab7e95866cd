#include "ide/esp32/views/page_layout.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QVBoxLayout* NewPageColumn(QWidget* page, const QString& heading) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(10, 8, 10, 8);
  auto* title = new QLabel(heading, page);
  QFont font = title->font();
  font.setPointSize(font.pointSize() + 3);
  font.setBold(true);
  title->setFont(font);
  title->setStyleSheet(QStringLiteral("color: #0369A1;"));
  column->addWidget(title);
  return column;
}

QGroupBox* NewGroup(const QString& title, QWidget* parent) { return new QGroupBox(title, parent); }

QLabel* NewLabel(const QString& caption, QWidget* parent, const QString& hint) {
  auto* label = new QLabel(caption, parent);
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
  QLabel* label = NewLabel(caption, grid->parentWidget(), hint);
  if (!hint.isEmpty()) control->setToolTip(hint);
  grid->addWidget(label, row, 0);
  grid->addWidget(control, row, 1);
  return label;
}
