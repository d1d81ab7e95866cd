// Byte-text helpers of the driver library. Driver files are read as bytes;
// trimming removes every byte of code 32 or below, and letter case is ASCII
// only, so bytes of other encodings are never touched.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

// Without leading and trailing bytes of code 32 or below.
QByteArray TrimControls(const QByteArray& text);
QByteArray AsciiLower(const QByteArray& text);
bool EqualIgnoringAsciiCase(const QByteArray& x, const QByteArray& y);
bool StartsWithIgnoringAsciiCase(const QByteArray& text, const QByteArray& prefix);

// The lines of a text split at LF, CR and CR LF; a line end at the very end
// gives no empty last line.
QByteArrayList SplitTextLines(const QByteArray& text);

// A whole number as written: decimal with an optional sign, or hexadecimal
// after '$' or "0x" (any case). Nothing for any other text or a value outside
// 32 bits.
std::optional<int32_t> ParseWholeNumber(const QByteArray& text);
// Digits 0-9 and A-F in any case only; nothing otherwise.
std::optional<int32_t> ParseHexNumber(const QByteArray& text);
