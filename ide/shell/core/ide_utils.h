// Small helpers shared by the IDE's windows: sprite frame rectangles, colour
// byte order, the serial baud-rate table, file-name checks and comparing paths.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// One frame rectangle of a sprite sheet, in pixels.
class TSpriteRegion {
 public:
  TSpriteRegion() = default;
  TSpriteRegion(int32_t x, int32_t y, int32_t width, int32_t height) : X(x), Y(y), Width(width), Height(height) {}

  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  bool operator==(const TSpriteRegion&) const = default;
};

// Exchange the lowest and the third-lowest byte (red and blue) of a colour and
// clear the top byte. The two names are the same operation.
uint32_t RGBToBGR(uint32_t colour);
uint32_t BGRToRGB(uint32_t colour);

// The serial speeds the IDE offers, in table order ("110" ... "921600").
const QStringList& BaudRateTexts();
// The position of text in the baud-rate table (exact comparison), or nothing
// for a speed outside it.
std::optional<int> BaudTextToIndex(const QString& text);
// The speed of a table text in bits per second, or nothing.
std::optional<int32_t> BaudRateFromText(const QString& text);
// The error text for a speed outside the table.
inline constexpr const char* kUnsupportedBaudRate = "Unsupported baud rate";

// Appends extension to name unless name already contains it anywhere (exact,
// case-sensitive): "my.zrv.old" stays, "main.ZRV" becomes "main.ZRV.zrv".
void EnsureFileExtension(QString& name, const QString& extension);

// A name the IDE accepts for a new file or folder: not blank, at most 260
// characters, none of " * / : < > ? \ |, no control characters, not "." or
// "..", and not CON, AUX, NUL or PRN in any case.
bool IsValidFileName(const QString& name);

// Something is at path: a file, a folder, or a link (also one that names
// nothing, which QFileInfo::exists does not count).
bool PathTaken(const QString& path);

// Both paths' canonical forms (or cleaned absolute paths for files that do
// not exist) compared exactly: Linux file names are case-sensitive. A blank
// path is no file.
bool SameFilePath(const QString& a, const QString& b);
