// Reading compile events: the frame pairing and the event texts.
#include <gtest/gtest.h>

#include "ide/shell/core/build/compile_events.h"

namespace {

// Encodes a length as the four-byte frame the reader expects, least significant byte first; for
// example, 5 gives bytes 05 00 00 00.
QByteArray lengthMessage(uint32_t length) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return bytes;
}

// ParseCompileEvent returns an empty optional for anything it refuses. Otherwise it returns a
// variant holding exactly one of CompileProgress, CompileMessage or CompileComplete.
TEST(CompileEvents, ParsesTheThreeEventsAndRefusesTheRest) {
  auto progress = ParseCompileEvent(R"({"event":"EVENT_COMPILE_PROGRESS","progress":40,"statusMessage":"Parsing main.zrv"})");
  ASSERT_TRUE(progress && std::holds_alternative<CompileProgress>(*progress));
  EXPECT_EQ(std::get<CompileProgress>(*progress).progress, 40);
  EXPECT_EQ(std::get<CompileProgress>(*progress).statusMessage, QStringLiteral("Parsing main.zrv"));

  auto message = ParseCompileEvent(
      R"({"event":"EVENT_COMPILE_MESSAGE","type":"error","file":"Parser","line":3,"column":7,"message":"Expected \"end\""})");
  ASSERT_TRUE(message && std::holds_alternative<CompileMessage>(*message));
  const auto& m = std::get<CompileMessage>(*message);
  EXPECT_EQ(m.file, QStringLiteral("Parser"));
  EXPECT_EQ(m.line, 3);
  EXPECT_EQ(m.column, 7);
  EXPECT_EQ(m.message, QStringLiteral("Expected \"end\""));

  struct StatusCase {
    const char* status;
    bool success;
  };
  // The status text "success" is matched without regard to case, and any other text, "ok"
  // included, means failure.
  for (StatusCase c : {StatusCase{"success", true}, StatusCase{"Success", true}, StatusCase{"SUCCESS", true},
                       StatusCase{"failure", false}, StatusCase{"ok", false}}) {
    QByteArray text = QByteArray(R"({"event":"EVENT_COMPILE_COMPLETE","status":")") + c.status +
                      R"(","errorCount":0,"warningCount":0,"durationMs":12345678901,"outputFile":"a.zxr","debugFile":"null"})";
    auto complete = ParseCompileEvent(text);
    ASSERT_TRUE(complete && std::holds_alternative<CompileComplete>(*complete)) << c.status;
    EXPECT_EQ(std::get<CompileComplete>(*complete).success, c.success) << c.status;
    // 12345678901 does not fit in 32 bits, so durationMs must be read as a 64-bit value.
    EXPECT_EQ(std::get<CompileComplete>(*complete).durationMs, 12345678901);
    // debugFile "null" is a JSON string, so it is kept as the text null.
    EXPECT_EQ(std::get<CompileComplete>(*complete).debugFile, QStringLiteral("null"));
  }

  // The refused texts cover missing fields, wrong value types, an unknown or absent event name, a
  // completion without its counts, a top-level array, cut-off JSON, empty text and bytes that are
  // not JSON.
  const char* refused[] = {
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":40})",                         // no statusMessage
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":"40","statusMessage":"x"})",  // a string for a number
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":4.5,"statusMessage":"x"})",   // a double for an integer
      R"({"event":"EVENT_COMPILE_OTHER","progress":1,"statusMessage":"x"})",
      R"({"progress":1,"statusMessage":"x"})",
      R"({"event":"EVENT_COMPILE_COMPLETE","status":"success"})",
      R"(["EVENT_COMPILE_PROGRESS"])",
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":1,"statusMessage":"x")",
      "",
      "\xff\xfe",
  };
  for (const char* text : refused) EXPECT_FALSE(ParseCompileEvent(text).has_value()) << text;
}

// The reader alternates between a four-byte length frame and a text frame. It returns a value only
// when a text completes a valid pair.
TEST(CompileEvents, FrameReaderPairsLengthsWithTexts) {
  CompileFrameReader reader;
  EXPECT_FALSE(reader.feed(lengthMessage(5)));
  EXPECT_EQ(reader.feed("hello"), QByteArray("hello"));
  // A stray text where a length belongs is skipped.
  EXPECT_FALSE(reader.feed("stray text"));
  // Lengths out of range: the following text is discarded, even if it looks like a length.
  for (uint32_t bad : {0u, 4096u, 0xFFFFFFFFu}) {
    // Lengths of 0, 4096 and above are refused. The frame after a refused length is thrown away
    // even when it is itself a valid length, so pairing starts again with the next frame.
    EXPECT_FALSE(reader.feed(lengthMessage(bad)));
    EXPECT_FALSE(reader.feed(lengthMessage(3)));
  }
  // 4095 is the largest length accepted, and its whole text is returned.
  EXPECT_FALSE(reader.feed(lengthMessage(4095)));
  EXPECT_EQ(reader.feed(QByteArray(4095, 'x')).value_or(QByteArray()).size(), 4095);
  // A text shorter than announced is dropped; longer keeps the announced bytes.
  EXPECT_FALSE(reader.feed(lengthMessage(10)));
  // "short" is 5 bytes against the 10 announced, so nothing is returned.
  EXPECT_FALSE(reader.feed("short"));
  EXPECT_FALSE(reader.feed(lengthMessage(2)));
  // With 2 announced, "abc" is cut to "ab".
  EXPECT_EQ(reader.feed("abc"), QByteArray("ab"));
}

}  // namespace
