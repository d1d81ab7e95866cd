// Text rules the ESP32 tools share: trimming takes off spaces and control
// characters (everything up to U+0020), names are compared with only the
// ASCII letters folded, as the files they come from are written, and text
// from outside programs is shown with its control characters escaped.
#pragma once

#include <QString>

QString TrimControls(const QString& text);
bool SameTextIgnoringAsciiCase(const QString& a, const QString& b);

// C0 controls, DEL and the C1 controls (U+0080 .. U+009F).
bool IsControlCharacter(QChar c);
// The text with every control character written as \xNN (ESC as \x1B, NUL as
// \x00), so that it reaches a log or a terminal as plain text.
QString EscapeControlCharacters(const QString& text);
