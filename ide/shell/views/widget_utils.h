// Helpers for the IDE's widgets: the coloured console append, the dark theme
// and window pictures.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

class QApplication;
class QTextEdit;
class QWidget;

// 0xRRGGBB to a colour.
inline QColor ColorFromRgb(uint32_t rgb) { return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Appends text in one colour at the end of the console. With newLine the text
// starts on a new line; without it, it continues the last line. Exactly the
// inserted characters take the colour; the caret ends at the end, nothing
// selected.
void AppendColoredLine(QTextEdit* console, const QString& text, uint32_t colour, bool newLine);

// Fusion with a dark palette; set before the first window is made.
void ApplyDarkTheme(QApplication& application);

// Renders the widget (shown or not) into a PNG file; false when it could not
// be written.
bool SaveWidgetPicture(QWidget* widget, const QString& path);
