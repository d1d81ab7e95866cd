// The look shared by the ESP32 window's pages: a heading (the page's icon
// before its words) over a column of titled groups, accent labels, small
// centred number edits.
#pragma once

#include <QString>

class QColor;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// A page's margins: narrow at the sides, so that its fields keep the room
// where the IDE docks the window beside an editor.
inline constexpr int kPageSideMargin = 6;
inline constexpr int kPageEndMargin = 8;

// The window's title and the caption of its message boxes.
inline constexpr const char* kEsp32ToolsCaption = "ESP32 Tools";

// A page's heading: the icon of that name (the IDE's own, drawn; none when
// empty) before the words, in bold and larger, in that colour. The icon
// stands for a symbol the shipped fonts cannot draw. The words' label is
// named "lblPageTitle", the icon's "lblPageIcon".
QWidget* NewPageHeading(const QString& icon, const QString& words, const QColor& colour, QWidget* page);
// A page with its heading; its groups go into the returned column.
QVBoxLayout* NewPageColumn(QWidget* page, const QString& icon, const QString& heading);
QGroupBox* NewGroup(const QString& title, QWidget* parent);
QLabel* NewLabel(const QString& caption, QWidget* parent, const QString& hint = QString());
QLineEdit* NewEdit(const QString& name, QWidget* parent, const QString& hint = QString());
// A small centred edit for a number.
QLineEdit* NewNumberEdit(const QString& name, QWidget* parent, const QString& hint = QString());
QComboBox* NewList(const QString& name, QWidget* parent);
QPushButton* NewButton(const QString& name, const QString& caption, QWidget* parent, const QString& hint = QString());
// A caption and its control on one row of a grid; the hint goes on both.
QLabel* AddRow(QGridLayout* grid, int row, const QString& caption, QWidget* control, const QString& hint = QString());
