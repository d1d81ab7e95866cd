// Text rules the ESP32 tools share: trimming takes off spaces and control
// characters (everything up to U+0020), and names are compared with only the
// ASCII letters folded, as the files they come from are written.
#pragma once

#include <QString>

QString TrimControls(const QString& text);
bool SameTextIgnoringAsciiCase(const QString& a, const QString& b);
