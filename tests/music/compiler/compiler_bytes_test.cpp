// The compiler's output byte for byte: a table of small songs.
#include <gtest/gtest.h>

#include "ide/music/core/zmu_decoder.h"
#include "songs.h"

namespace {

// Song settings that loop from row 0, passed as Song's second argument.
const char* const kLoop0 = R"("loop":true,"loopStartRow":0)";

}  // namespace

// Unlike the rest of the file, this lies outside the anonymous namespace, so it has external
// linkage; the table is a function-local static built on the first call, and every later call
// returns that same vector.
const std::vector<ByteCase>& ByteCases() {
  // Adds a noise instrument with id 1 after kToneInstrument; toneAndNoise holds the two default
  // records for ids 0 and 1 that the N12 case expects.
  const std::string noise = std::string(kToneInstrument) + R"(,{"id":1,"type":"noise","slideTargetPeriod":30,"slideTicks":4})";
  const std::vector<Bytes> toneAndNoise = {DefaultRecord(0, 0), DefaultRecord(1, 1)};
  // For the loop from row 1, Resource's third argument is 8, the count of row 0's event bytes
  // listed before row 1's. The 300,000-tick silence is 5 rows of 60,000 ticks, above the 262,143
  // that one wait can hold, so it becomes two. After the end in row 3 come a bare 5 and a row of
  // ticks, which would be refused if they were read.
  static const std::vector<ByteCase> cases = {
      {"smallest song", Song("{}"), Resource({0x88, 0xC0})},
      {"loop row restates instrument and volume at offset 0",
       Song(R"({"ch0":{"note":60,"inst":0,"volume":100}})", kLoop0),
       Resource({0xEC, 0, 0, 0xE1, 0, 100, 0x07, 60, 0xC0}, true, 0)},
      {"a later loop row restates too",
       Song(R"({"ch0":{"note":60,"inst":0,"volume":100}},{"ch0":{"note":62,"inst":0,"volume":100}})",
            R"("loop":true,"loopStartRow":1)"),
       Resource({0xEC, 0, 0, 0xE1, 0, 100, 0x07, 60, 0xEC, 0, 0, 0xE1, 0, 100, 0x07, 62, 0xC0}, true, 8)},
      {"8 ticks merge as wait code 7", Song(R"({"ch0":{"note":"C-4"}})", R"("loop":false,"rowTicks":8)"),
       Resource({0x07, 60, 0xC0})},
      {"7 ticks are a wait of their own", Song(R"({"ch0":{"note":60}})", R"("loop":false,"rowTicks":7)"),
       Resource({0x00, 60, 0x87, 0xC0})},
      {"64 ticks merge as code 15", Song(R"({"ch0":{"note":60}})", R"("loop":false,"rowTicks":64)"),
       Resource({0x0F, 60, 0xC0})},
      {"200 ticks in base 128", Song(R"({"ch0":{"note":60}})", R"("loop":false,"rowTicks":200)"),
       Resource({0x00, 60, 0x80, 0xC8, 0x01, 0xC0})},
      {"dur 3 in a row of 8", Song(R"({"ch0":{"note":60,"dur":3}})"), Resource({0x03, 60, 0x05, 0x00, 0xC0})},
      {"the same instrument twice writes one 0xEC",
       Song(R"({"ch0":{"note":60,"inst":0}},{"ch0":{"note":62,"inst":"0"}})"),
       Resource({0xEC, 0, 0, 0x07, 60, 0x07, 62, 0xC0})},
      {"a volume equal to the instrument's writes nothing", Song(R"({"ch0":{"inst":0,"volume":192,"note":60}})"),
       Resource({0xEC, 0, 0, 0x07, 60, 0xC0})},
      {"end in row 3, later rows unchecked",
       Song(R"({"ch0":{"note":60,"inst":0}},{},{},{"ch0":{"note":64},"cmd":{"type":"end"}},{"ch0":5},7)"),
       Resource({0xEC, 0, 0, 0x07, 60, 0x90, 0x00, 64, 0xC0})},
      {"N12 with slide 30/4", Song(R"({"noise":{"period":"N12","inst":1}})", R"("loop":false)", noise),
       Resource({0xEC, 4, 1, 0x40, 0x0C, 0xE7, 0x04, 0x1E, 0x04, 0x88, 0xC0}, false, 0, toneAndNoise)},
      {"noise note read from \"note\" without \"period\"", Song(R"({"noise":{"note":5}})"),
       Resource({0x47, 5, 0xC0})},
      {"a note of 0 is written as data 0", Song(R"({"ch1":{"note":0}})"), Resource({0x17, 0, 0xC0})},
      {"off wins over the note", Song(R"({"ch2":{"note":60,"off":true}})"), Resource({0x27, 0, 0xC0})},
      {"an off beyond the last row is never written", Song(R"({"ch0":{"note":60,"dur":15}})"),
       Resource({0x07, 60, 0xC0})},
      {"offs of two channels at one tick, then a command",
       Song(R"({"ch0":{"note":60,"dur":4},"ch1":{"note":62,"dur":4},"cmds":[{"type":"tempo","tickMs":50,"tick":4}]})"),
       Resource({0x00, 60, 0x14, 62, 0x00, 0x00, 0x10, 0x00, 0xC2, 50, 0x84, 0xC0})},
      {"stopall clears scheduled offs",
       Song(R"({"ch0":{"note":60,"dur":4},"cmds":[{"type":"stopall","tick":2}]})"),
       Resource({0x02, 60, 0xC4, 0x86, 0xC0})},
      {"commands in tick order, cmd before cmds at one tick",
       Song(R"({"cmds":[{"type":"vol","volume":9,"tick":3},{"type":"tempo","tick":0}],"cmd":{"type":"transpose","value":-2}})"),
       Resource({0xC5, 0xFE, 0xC2, 72, 0x83, 0xC1, 9, 0x85, 0xC0})},
      {"channel commands",
       Song(R"({"cmds":[{"type":"duty","ch":1,"value":25},{"type":"channelStop","ch":4},{"type":"transpose","ch":3,"value":-1},
             {"type":"noiseMode","mode":"dark"},{"type":"noiseEnv","decayTicks":6},{"type":"noiseSlide","targetPeriod":9,"ticks":2},
             {"type":"noisePeriod","period":3},{"type":"toneSlide","ch":2,"targetNote":69,"ticks":5},{"type":"jump","offset":31}]})"),
       Resource({0xE2, 1, 25, 0xE3, 4, 0xE4, 3, 0xFF, 0xE5, 4, 3, 0xE6, 4, 6, 0xE7, 4, 9, 2, 0xE8, 4, 3,
                 0xE9, 2, 0xC0, 0xB6, 0x06, 0x00, 5, 0xC3, 31, 0, 0x88, 0xC0})},
      {"a 300,000-tick silence is two waits", Song(Repeat("{}", 5), R"("loop":false,"rowTicks":60000)"),
       Resource({0x80, 0xFF, 0xFF, 0x0F, 0x80, 0xE1, 0xA7, 0x02, 0xC0})},
  };
  return cases;
}

namespace {

// Each case must compile without error and match its bytes exactly; the case name in the message
// says which one differed.
TEST(CompilerBytes, SmallSongs) {
  for (const ByteCase& c : ByteCases()) {
    MusicCompileResult result = CompileMusicJson(c.song);
    ASSERT_TRUE(result.ok) << c.name << ": " << result.error;
    EXPECT_EQ(result.bytes, c.bytes) << c.name;
  }
  // Counted whole, the smallest song's file takes 32 bytes.
  EXPECT_EQ(CompileMusicJson(Song("{}")).bytes.size(), 32u);
}

TEST(CompilerBytes, InstrumentSectionInIdOrder) {
  const std::string instruments =
      R"({"id":9,"type":"noise","noiseMode":"short","decayTicks":3,"volume":113,"attackMs":300,"tremoloDelay":258},)"
      R"({"id":2,"type":"tone","wave":"pulse","duty":18,"volume":1,"vibratoDepth":4,"vibratoRate":5,"vibratoDelay":513,)"
      R"("pwmDepth":6,"pwmRate":7,"pwmDelay":8,"decayMs":65535,"sustain":255,"releaseMs":2,"tremoloDepth":9,"tremoloRate":10},)"
      R"({"id":9,"type":"noise","volume":7})";
  // Instruments are listed with ids 9, 2, 9; the file holds one record per id in ascending order,
  // tone 2 then noise 9.
  MusicCompileResult result = CompileMusicJson(Song(R"({"noise":{"inst":9},"ch0":{"inst":2}})", R"("loop":false)", instruments));
  ASSERT_TRUE(result.ok) << result.error;
  const Bytes tone = {2, 0, 3, 1, 18, 0, 0, 0, 0, 0xFF, 0xFF, 255, 2, 0, 4, 5, 0x01, 0x02, 6, 7, 8, 0, 9, 10, 0, 0};
  Bytes noise = DefaultRecord(9, 1);  // the later id 9 replaced the first
  // The second id 9 differs from a default noise record only at index 3.
  noise[3] = 7;
  EXPECT_EQ(result.bytes, Resource({0xEC, 0, 0, 0xEC, 4, 1, 0x88, 0xC0}, false, 0, {tone, noise}));
}

// Rows of a note with a merged wait are two bytes each: 31 + 2 x 32,752 is the largest file.
TEST(CompilerBytes, SizeLimit) {
  const std::string noteRow = R"({"ch0":{"note":60}})";
  // 32,752 note rows give exactly 65,535 bytes; appending one empty row must then be refused.
  MusicCompileResult largest = CompileMusicJson(Song(Repeat(noteRow, 32752)));
  ASSERT_TRUE(largest.ok) << largest.error;
  EXPECT_EQ(largest.bytes.size(), 65535u);
  MusicCompileResult over = CompileMusicJson(Song(Repeat(noteRow, 32752) + ",{}"));
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.error, "compiled music is larger than 65535 bytes");
}

// 40,000 rows of 65,535 ticks: 2.6 billion ticks of silence in waits of at most 262,143.
TEST(CompilerBytes, LongSilenceSplitsIntoWaits) {
  // 40,000 × 65,535 is 2,621,400,000 ticks, more than a 32-bit signed int holds, so the expected
  // total is an unsigned long long and the sum runs in a uint64_t.
  MusicCompileResult result = CompileMusicJson(Song(Repeat("{}", 40000), R"("loop":false,"rowTicks":65535)"));
  ASSERT_TRUE(result.ok) << result.error;
  ZmuDocument document;
  std::string error;
  // The bytes are decoded rather than compared: the checks are only that each wait stays within
  // kMaxWaitTicks, that the waits add up to the whole silence, and that an end event closes the
  // stream.
  ASSERT_TRUE(DecodeZmu(result.bytes, document, error)) << error;
  uint64_t total = 0;
  for (const ZmuEvent& event : document.events) {
    EXPECT_LE(event.waitTicks, kMaxWaitTicks);
    total += event.waitTicks;
  }
  EXPECT_EQ(total, 40000ull * 65535);
  EXPECT_EQ(document.events.back().kind, ZmuEventKind::End);
}

}  // namespace
