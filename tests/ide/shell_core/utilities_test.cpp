// The shared helpers: file-name rules, extensions, colour byte order and the
// baud-rate table.
#include <gtest/gtest.h>

#include "ide/shell/core/ide_utils.h"

namespace {

// The cases fix the rules. 260 characters pass and 261 fail. The reserved device names fail in any
// letter case, but only as whole names, so "con.txt" passes. "." and ".." fail, while "...x"
// passes. Path separators, ':', wildcards, quotes, redirection characters, control characters and
// 0x7F all fail. Empty and all-blank names fail, and non-ASCII letters pass.
TEST(IsValidFileName, AcceptsAndRefusesNames) {
  struct Case {
    QString name;
    bool valid;
  };
  const Case cases[] = {
      {QStringLiteral("main.zrv"), true},
      {QStringLiteral("con.txt"), true},
      {QString(260, QLatin1Char('a')), true},
      {QString(261, QLatin1Char('a')), false},
      {QString(), false},
      {QStringLiteral("   "), false},
      {QStringLiteral("con"), false},
      {QStringLiteral("Nul"), false},
      {QStringLiteral("PRN"), false},
      {QStringLiteral("aux"), false},
      {QStringLiteral("."), false},
      {QStringLiteral(".."), false},
      {QStringLiteral("...x"), true},
      {QStringLiteral("a/b"), false},
      {QStringLiteral("a\\b"), false},
      {QStringLiteral("a:b"), false},
      {QStringLiteral("a*b"), false},
      {QStringLiteral("a?b"), false},
      {QStringLiteral("a\"b"), false},
      {QStringLiteral("a<b"), false},
      {QStringLiteral("a>b"), false},
      {QStringLiteral("a|b"), false},
      {QStringLiteral("tab\there"), false},
      {QStringLiteral("line\nbreak"), false},
      {QString(QChar(0x7F)) + QStringLiteral("x"), false},
      {QStringLiteral("mañana.zrv"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidFileName(c.name), c.valid) << c.name.toStdString();
}

TEST(EnsureFileExtension, AppendsUnlessContainedExactly) {
  struct Case {
    const char* name;
    const char* result;
  };
  // The extension is left alone when its exact, case-sensitive text appears anywhere in the name,
  // as in "my.zrv.old". A case mismatch such as "main.ZRV" does not count, so ".zrv" is appended.
  const Case cases[] = {{"main", "main.zrv"}, {"my.zrv.old", "my.zrv.old"}, {"main.ZRV", "main.ZRV.zrv"}, {"a.zrv", "a.zrv"}};
  for (const Case& c : cases) {
    QString name = QLatin1String(c.name);
    EnsureFileExtension(name, QStringLiteral(".zrv"));
    EXPECT_EQ(name, QLatin1String(c.result));
  }
}

TEST(ColourSwap, ExchangesRedAndBlueAndClearsTheTopByte) {
  // Bytes 0 and 2 are exchanged and the top byte is dropped: 0xFF112233 becomes 0x00332211.
  // Swapping twice therefore restores only values whose top byte is already zero.
  EXPECT_EQ(RGBToBGR(0x00112233u), 0x00332211u);
  EXPECT_EQ(RGBToBGR(0xFF112233u), 0x00332211u);
  EXPECT_EQ(BGRToRGB(0x00332211u), 0x00112233u);
  EXPECT_EQ(RGBToBGR(RGBToBGR(0x00ABCDEFu)), 0x00ABCDEFu);
}

TEST(BaudTable, MapsTheTableTextsOnly) {
  const char* texts[] = {"110",   "300",   "600",    "1200",   "2400",   "4800",   "9600",   "14400",  "19200",
                         "38400", "56000", "57600",  "115200", "128000", "230400", "256000", "460800", "921600"};
  // Each of the 18 texts maps to its position in table order and to its own integer value.
  for (int index = 0; index < 18; ++index) {
    EXPECT_EQ(BaudTextToIndex(QLatin1String(texts[index])), index);
    EXPECT_EQ(BaudRateFromText(QLatin1String(texts[index])), QString::fromLatin1(texts[index]).toInt());
  }
  // Only exact table texts are accepted. Empty text, surrounding spaces, a sign, letters or a
  // number one off a table entry all give an empty optional.
  for (const char* bad : {"", "115201", " 9600", "9600 ", "abc", "-9600"}) {
    EXPECT_FALSE(BaudTextToIndex(QLatin1String(bad)).has_value()) << bad;
    EXPECT_FALSE(BaudRateFromText(QLatin1String(bad)).has_value()) << bad;
  }
}

TEST(SpriteRegion, KeepsItsFourValues) {
  TSpriteRegion region(1, -2, 30, 40);
  EXPECT_EQ(region, TSpriteRegion(1, -2, 30, 40));
  // The constructor order is left, top, width, height, so 30 × 40 gives 1200. A negative position
  // is kept as given.
  EXPECT_EQ(region.Width * region.Height, 1200);
}

}  // namespace
