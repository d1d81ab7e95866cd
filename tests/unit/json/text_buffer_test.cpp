/*
 * Tests for the text helpers. PutInteger is compared with snprintf, a TextAppender writes into a
 * TextBuffer that must grow, and ConsoleLine output is compared with printf through captured
 * stdout.
 */
#include "compiler/debug_info/text_buffer.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(TextBuffer, IntegersAsPrintfWritesThem) {
  // The values sit on digit-count boundaries (9/10, 99/100, 999999/1000000) and include negatives
  // and the 32- and 64-bit limits. INT64_MIN has no positive counterpart to negate.
  const std::vector<int64_t> values = {0,     9,     10,       99,        100,      -1,        -9,
                                       -10,   -100,  12345,    999999,    1000000,  INT32_MAX, INT32_MIN,
                                       INT64_MAX, INT64_MIN};
  for (int64_t value : values) {
    char made[text_put::kIntegerRoom];
    char expected[32];
    std::snprintf(expected, sizeof expected, "%" PRId64, value);
    // PutInteger returns the end pointer and writes no NUL, so the string is built from the
    // pointer range.
    EXPECT_EQ(std::string(made, text_put::PutInteger(made, value)), expected);
  }
}

TEST(TextBuffer, RoomKeepsTheTextWhenItGrows) {
  TextBuffer text;
  std::string expected;
  for (int i = 0; i < 3000; i++) {
    TextAppender line(text, 64);
    line.out = text_put::PutInteger(text_put::Put(line.out, "line "), i);
    *line.out++ = '\n';
    line.done();
    expected += "line " + std::to_string(i) + "\n";
  }
  text += "end";
  expected += "end";
  EXPECT_EQ(std::string(text.data(), text.size()), expected);
}

// A console line is what printf writes for the same "%s" and "%d" conversions, however long.
TEST(ConsoleLine, WritesWhatPrintfWrites) {
  const std::string longName(700, 'n');
  const std::string withZero("ab\0cd", 5);
  testing::internal::CaptureStdout();
  // withZero holds an embedded NUL, and, as with %s, the output stops there, giving "ab".
  ConsoleLine() << "Función " << withZero << " (ID: " << 42 << ")\n";
  ConsoleLine() << longName << " " << (size_t)3 << " " << -7 << "\n";
  {
    // The block ends many's life before the capture stops, so its 100 values of 21 characters
    // each, comma included, must all reach stdout.
    ConsoleLine many;
    for (int i = 0; i < 100; i++) many << INT64_MIN << ",";
  }
  const std::string made = testing::internal::GetCapturedStdout();
  std::string expected = "Función ab (ID: 42)\n" + longName + " 3 -7\n";
  for (int i = 0; i < 100; i++) expected += std::to_string(INT64_MIN) + ",";
  EXPECT_EQ(made, expected);
}

}  // namespace
