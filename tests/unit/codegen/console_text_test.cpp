// ConsoleText writes what printf writes for each conversion it stands for.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "compiler/codegen/console_text.h"

namespace {

// The ConsoleText is created and destroyed between CaptureStdout and GetCapturedStdout, so
// everything it writes during its lifetime, including at its end, is captured.
template <typename Write>
std::string Captured(Write write) {
  testing::internal::CaptureStdout();
  {
    ConsoleText out;
    write(out);
  }
  return testing::internal::GetCapturedStdout();
}

// Builds the reference text with snprintf into 256 bytes, which is enough for every format used
// here.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

// LLONG_MAX has 19 digits and LLONG_MIN is 20 characters with its sign, so widths 19, 20 and 25
// test padding just below, at and beyond the longest number. With %0*lld the zeros go after the
// minus sign.
TEST(ConsoleTextTest, NumbersAsPrintfWritesThem) {
  const long long values[] = {0, 7, -7, 100000, 123456, -123456, 999999, 1000000, LLONG_MAX, LLONG_MIN};
  const int widths[] = {0, 1, 4, 6, 7, 19, 20, 25};
  for (long long value : values) {
    EXPECT_EQ(Captured([&](ConsoleText& out) { out.num(value); }), Printf("%lld", value));
    for (int width : widths) {
      EXPECT_EQ(Captured([&](ConsoleText& out) { out.right(value, width); }), Printf("%*lld", width, value))
          << value << " width " << width;
      EXPECT_EQ(Captured([&](ConsoleText& out) { out.zeros(value, width); }), Printf("%0*lld", width, value))
          << value << " width " << width;
    }
  }
}

// The texts are 4, 31 and 32 characters long, and widths 31, 32 and 33 sit around the two longer
// ones. Appending '|' makes trailing padding visible, and blanks is compared with "%*s" on an
// empty string.
TEST(ConsoleTextTest, TextsAsPrintfWritesThem) {
  for (int width : {0, 3, 16, 31, 32, 33, 40}) {
    for (const char* text : {" ADD", " A_NAME_OF_THIRTY_ONE_LETTERS__", " A_NAME_OF_THIRTY_TWO_LETTERS___"}) {
      EXPECT_EQ(Captured([&](ConsoleText& out) { out.left(text, width).put('|'); }), Printf("%-*s|", width, text))
          << text << " width " << width;
    }
    EXPECT_EQ(Captured([&](ConsoleText& out) { out.blanks(width).put('|'); }), Printf("%*s|", width, ""));
  }
  EXPECT_EQ(Captured([](ConsoleText& out) { out.real(0.1); }), Printf("%.17g", 0.1));
}

// Text beyond the buffer, in one piece or many, comes out whole and in order.
TEST(ConsoleTextTest, LongTextKeepsItsOrder) {
  // The pieces (100000, 70000 and 600000 characters) go through the buffer both alone and mixed
  // with other pieces. The sizes are compared first, and EXPECT_TRUE on == avoids printing
  // megabytes of text when they differ.
  const std::string line(100000, 'x');
  std::string expected;
  const std::string written = Captured([&](ConsoleText& out) {
    for (int i = 0; i < 5; i++) {
      out.num(i).put(line).blanks(70000).put('\n');
      expected += std::to_string(i) + line + std::string(70000, ' ') + "\n";
    }
    out.put(std::string(600000, 'y'));
    expected += std::string(600000, 'y');
  });
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}
