// Qt strings as std::string, so that test assertions print them.
#pragma once

#include <QString>

#include <string>

inline std::string Text(const QString& text) { return text.toStdString(); }
