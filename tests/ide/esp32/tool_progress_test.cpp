// Condensing a tool's output: percentages read from a line, progress lines
// every 5 points, the verify line, progress bars, and lines split by reads.
#include <gtest/gtest.h>

#include <QStringList>

#include "ide/esp32/core/tool_progress.h"
#include "log_capture.h"

namespace {

TEST(ExtractPercent, ReadsTheNumberBeforeTheFirstPercentSign) {
  const struct {
    const char* line;
    double percent;
  } cases[] = {
      {"Writing at address 65536... (12 %)", 12},
      {"[=====>   ] 45.2% 123/456", 45},
      {"100%", 100},
      {"abc 1 2%", -1},
      {"%5", -1},
      {"no percent here", -1},
      {"(.5%)", -1},
      {"x 99999999999%", -1},
      {"a 7% then 9%", 7},
      {"  3 %", 3},
  };
  // The readings are whole numbers: "45.2%" yields 45, so only the digits before any decimal point
  // count. The streamed line names the failing row.
  for (const auto& c : cases) EXPECT_EQ(ExtractPercent(QString::fromUtf8(c.line)), c.percent) << c.line;
}

// One ToolProgress is shared by all chunks in order, so the last reading shown and the high
// readings already seen carry over from chunk to chunk as in a single run. The log comes back as
// colour-tagged text.
std::string condensed(const QStringList& chunks, LogColor colour = Esp32Colors::Detail) {
  LogPieces pieces;
  ToolProgress progress;
  for (const QString& chunk : chunks) LogToolOutput(chunk, colour, progress, pieces.log());
  return pieces.text();
}

// Trace: 0 is shown first. 3 is under 0+5 and is dropped. 6 is shown, then 7 is dropped and 12 is
// shown. 100 is shown. "\r" and "\r\n" end a line just as "\n" does.
TEST(LogToolOutput, ShowsAReadingEveryFivePointsAndAtTheEnd) {
  EXPECT_EQ(condensed({"(0 %)\n(3 %)\n(6 %)\r(7 %)\r\n(12 %)\n(100 %)\n"}),
            "<C0C0C0>Flashing in progress... 0%\n"
            "<C0C0C0>Flashing in progress... 6%\n"
            "<C0C0C0>Flashing in progress... 12%\n"
            "<C0C0C0>Flashing in progress... 100%");
}

// The first 99 is shown. The repeated 99 turns into the verify line instead of a second reading.
// 100 is shown even though it is only one point past 99.
TEST(LogToolOutput, VerifyLineAtTheSecondHighReadingOnly) {
  EXPECT_EQ(condensed({"(99 %)\n", "(99 %)\n", "(100 %)\n"}),
            "<C0C0C0>Flashing in progress... 99%\n"
            "<C0C0C0>Verifying flash contents, please wait...\n"
            "<C0C0C0>Flashing in progress... 100%");
}

// The plain line passes in the chunk's colour and lets 11 through, one point after 10. The bar is
// dropped and lets nothing through, so 12, one point after 11, is dropped. Progress lines keep
// their own tag whatever colour they are fed with.
TEST(LogToolOutput, AnOrdinaryLineLetsTheNextReadingThroughABarDoesNot) {
  EXPECT_EQ(condensed({"(10 %)\nWrote 10 bytes\n(11 %)\n[====>    ]\n(12 %)\n"}, Esp32Colors::ToolError),
            "<C0C0C0>Flashing in progress... 10%\n"
            "<F5DEB3>Wrote 10 bytes\n"
            "<C0C0C0>Flashing in progress... 11%");
}

// Lines are trimmed, and empty or space-only lines vanish. "[a=b]" and "[--->]" count as bars and
// are dropped, but "[note] kept" is shown.
TEST(LogToolOutput, BracketsWithoutABarAreShownBlankLinesAreNot) {
  EXPECT_EQ(condensed({"  [note] kept  \n\n   \n[a=b]\n[--->]\n"}), "<C0C0C0>[note] kept");
}

// Feed holds a line back until its ending arrives and returns it with that ending. This way "(1"
// and "2 %)" join into 12 and do not become two readings, 1 and 2. Flush hands back the unfinished
// rest and empties the buffer.
TEST(ToolLineAssembler, CompletesALineSplitByAReadAndKeepsItsFigure) {
  ToolLineAssembler lines;
  EXPECT_EQ(lines.Feed("Writing at 0x00010000... (1"), "");
  EXPECT_TRUE(lines.HasPending());
  const QString complete = lines.Feed("2 %)\rnext (1");
  EXPECT_EQ(complete, "Writing at 0x00010000... (12 %)\r");
  EXPECT_EQ(lines.Flush(), "next (1");
  EXPECT_FALSE(lines.HasPending());
  EXPECT_EQ(condensed({complete}), "<C0C0C0>Flashing in progress... 12%");
}

// Each block holds kMaxPending/2 + 1 characters, so two blocks hold kMaxPending + 2 and pass the
// bound. The second Feed then returns all of the text, with no line end, and keeps nothing
// pending.
TEST(ToolLineAssembler, AnEndlessLineIsGivenOutInBoundedPieces) {
  ToolLineAssembler lines;
  const QString block(ToolLineAssembler::kMaxPending / 2 + 1, QLatin1Char('x'));
  EXPECT_EQ(lines.Feed(block), "");
  EXPECT_EQ(lines.Feed(block).size(), block.size() * 2);
  EXPECT_FALSE(lines.HasPending());
}

}  // namespace
