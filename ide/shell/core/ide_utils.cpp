/*
 * Implements the shared helpers: colour byte swapping, the baud-rate table and its lookups,
 * file-name validation and path checks. Path comparison goes through ExpandedPath, which resolves
 * links when the file exists and falls back to a cleaned absolute path otherwise.
 */
#include "ide/shell/core/ide_utils.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A path that names nothing has an empty canonical form, so it is only made absolute and cleaned:
// with working folder /w, "a/../b.txt" becomes "/w/b.txt".
QString ExpandedPath(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

uint32_t RGBToBGR(uint32_t colour) {
  // Example: 0xAA112233 becomes 0x00332211. The middle byte stays and the top byte is dropped.
  return ((colour & 0x0000FFu) << 16) | (colour & 0x00FF00u) | ((colour & 0xFF0000u) >> 16);
}

uint32_t BGRToRGB(uint32_t colour) { return RGBToBGR(colour); }

const QStringList& BaudRateTexts() {
  static const QStringList texts = {
      QStringLiteral("110"),    QStringLiteral("300"),    QStringLiteral("600"),    QStringLiteral("1200"),
      QStringLiteral("2400"),   QStringLiteral("4800"),   QStringLiteral("9600"),   QStringLiteral("14400"),
      QStringLiteral("19200"),  QStringLiteral("38400"),  QStringLiteral("56000"),  QStringLiteral("57600"),
      QStringLiteral("115200"), QStringLiteral("128000"), QStringLiteral("230400"), QStringLiteral("256000"),
      QStringLiteral("460800"), QStringLiteral("921600")};
  return texts;
}

std::optional<int> BaudTextToIndex(const QString& text) {
  qsizetype index = BaudRateTexts().indexOf(text);
  if (index < 0) return std::nullopt;
  return static_cast<int>(index);
}

std::optional<int32_t> BaudRateFromText(const QString& text) {
  // Only texts from the table convert, so "09600" or " 9600" give nothing rather than 9600.
  if (!BaudTextToIndex(text)) return std::nullopt;
  return text.toInt();
}

void EnsureFileExtension(QString& name, const QString& extension) {
  if (!name.contains(extension, Qt::CaseSensitive)) name += extension;
}

bool IsValidFileName(const QString& name) {
  // The blank test trims the name, but the length test counts the untrimmed UTF-16 units.
  if (name.trimmed().isEmpty() || name.size() > 260) return false;
  if (name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
  static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
  for (QChar character : name) {
    if (forbidden.contains(character)) return false;
    if (character.unicode() < 0x20 || character.unicode() == 0x7F) return false;
  }
  // A reserved name is refused only as the whole name: "con" fails and "con.txt" passes.
  for (const char* reserved : {"CON", "AUX", "NUL", "PRN"}) {
    if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0) return false;
  }
  return true;
}

bool PathTaken(const QString& path) {
  const QFileInfo entry(path);
  return entry.exists() || entry.isSymLink();
}

bool SameFilePath(const QString& a, const QString& b) {
  if (a.trimmed().isEmpty() || b.trimmed().isEmpty()) return false;
  return ExpandedPath(a) == ExpandedPath(b);
}
