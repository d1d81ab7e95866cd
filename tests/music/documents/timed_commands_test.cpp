// The commands cell: text to objects and back, the tick prefix, the checks
// the editor runs before it accepts an edit, and hertz texts.
#include <gtest/gtest.h>

#include "ide/music/core/song_mapping.h"
#include "ide/music/core/timed_commands.h"

namespace {

MusicJson ParsedJson(const char* text) { return MusicJson::parse(text); }

// An empty optional dumps as "none", so a rejected cell compares as a plain string.
std::string Dump(const std::optional<MusicJson>& json) { return json ? json->dump() : "none"; }

// Commands are split on ';', and each takes an optional @tick prefix that becomes a trailing
// "tick" key, 0 when absent. Missing arguments get defaults: TEMPO 72, VOL 185, DUTY value 50, and
// a TSLIDE target of 261626, which is C-4. An argument that cannot be read drops only its key:
// "fast" loses tickMs, and a four-decimal frequency loses its target. An unknown word keeps only
// its type, lowercased. GTRANSPOSE writes a transpose with no ch, while CHTRANSPOSE adds ch, which
// defaults to 0.
TEST(TimedCommands, TextToObjects) {
  struct Case {
    const char* text;
    const char* json;
  } cases[] = {
      {"@4 TEMPO 60; NMODE dark",
       R"([{"type":"tempo","tickMs":60,"tick":4},{"type":"noiseMode","mode":"dark","tick":0}])"},
      {"TEMPO", R"([{"type":"tempo","tickMs":72,"tick":0}])"},
      {"tempo fast", R"([{"type":"tempo","tick":0}])"},
      {"vol; volume 9; GTRANSPOSE -3",
       R"([{"type":"volume","volume":185,"tick":0},{"type":"volume","volume":9,"tick":0},{"type":"transpose","value":-3,"tick":0}])"},
      {"DUTY 1; CHSTOP 2; STOPALL; END",
       R"([{"type":"duty","ch":1,"value":50,"tick":0},{"type":"channelstop","ch":2,"tick":0},{"type":"stopall","tick":0},{"type":"end","tick":0}])"},
      {"NENV 3; NSLIDE; NPER 9",
       R"([{"type":"noiseEnv","decayTicks":3,"tick":0},{"type":"noiseSlide","targetPeriod":1,"ticks":0,"tick":0},{"type":"noisePeriod","period":9,"tick":0}])"},
      {"TSLIDE 0 65.406hz 8", R"([{"type":"toneSlide","ch":0,"targetMilliHz":65406,"ticks":8,"tick":0}])"},
      {"TSLIDE 1", R"([{"type":"toneSlide","ch":1,"targetMilliHz":261626,"ticks":0,"tick":0}])"},
      {"TSLIDE 0 C-5 4", R"([{"type":"toneSlide","ch":0,"targetMilliHz":523251,"ticks":4,"tick":0}])"},
      {"TSLIDE 0 65.4061hz 8", R"([{"type":"toneSlide","ch":0,"ticks":8,"tick":0}])"},
      {"foo 1 2", R"([{"type":"foo","tick":0}])"},
      {"@ TEMPO 60; @3; END", R"([{"type":"end","tick":0}])"},
      {";;", "none"},
      {"  ", "none"},
      {"@65535 END", "none"},
      {"@300 END", R"([{"type":"end","tick":300}])"},
      {"JUMP 12; CHTRANSPOSE 1 -3", R"([{"type":"jump","offset":12,"tick":0},{"type":"transpose","ch":1,"value":-3,"tick":0}])"},
      // A channel transpose keeps its channel, whatever was typed.
      {"chtranspose x", R"([{"type":"transpose","ch":0,"value":0,"tick":0}])"},
  };
  // A command that is a bare "@" or only a tick is dropped alone. A tick of 65535 rejects the
  // whole cell, while @300 is kept.
  for (const Case& c : cases) EXPECT_EQ(Dump(CommandCellToJson(c.text)), c.json) << c.text;
  // Without a resolver no target is written.
  EXPECT_EQ(Dump(CommandTextToJson("TSLIDE 0 440hz 2", nullptr)), R"({"type":"toneSlide","ch":0,"ticks":2})");
  // Blank text yields no object rather than an empty one.
  EXPECT_EQ(Dump(CommandTextToJson("   ", nullptr)), "none");
}

// The reverse direction uses the compiler's defaults, which can differ from those above: VOL is
// 255 here but 185 when parsed from text. The @tick prefix appears only for a nonzero tick. Mode
// names are upper-cased, and the number 2 maps to SHORT. A non-integer tickMs such as 1.5 falls
// back to 72.
TEST(TimedCommands, ObjectsToText) {
  struct Case {
    const char* json;
    const char* text;
  } cases[] = {
      {R"({"type":"tempo","tickMs":60,"tick":4})", "@4 TEMPO 60"},
      {R"({"type":"noiseMode","mode":"dark"})", "NMODE DARK"},
      {R"({"type":"noiseMode"})", "NMODE WHITE"},
      {R"({"type":"end","tick":0})", "END"},
      // As the compiler reads them: its defaults, its aliases, numeric strings.
      {R"({"type":"volume"})", "VOL 255"},
      {R"({"type":" Vol ","volume":3})", "VOL 3"},
      {R"({"type":"globaltranspose","value":3})", "TRANSPOSE 3"},
      {R"({"type":"transpose","ch":2,"value":-3})", "CHTRANSPOSE 2 -3"},
      {R"({"type":"transpose","ch":"4"})", "CHTRANSPOSE 4 0"},
      {R"({"type":"channelStop","ch":3})", "CHSTOP 3"},
      {R"({"type":"duty"})", "DUTY 0 50"},
      {R"({"type":"toneSlide","ch":1,"targetMilliHz":65406,"ticks":8})", "TSLIDE 1 65.406hz 8"},
      {R"({"type":"toneSlide","targetNote":69})", "TSLIDE 0 440hz 0"},
      {R"({"type":"noiseEnv","decayTicks":4})", "NENV 4"},
      {R"({"type":"noiseSlide","targetPeriod":5,"ticks":2,"tick":1})", "@1 NSLIDE 5 2"},
      {R"({"type":"noisePeriod"})", "NPER 1"},
      {R"({"type":"jump","offset":7})", "JUMP 7"},
      {R"({"type":"jump"})", "JUMP 0"},
      {R"({"type":"tempo","tickMs":"60"})", "TEMPO 60"},
      {R"({"type":"tempo","tickMs":1.5})", "TEMPO 72"},
      {R"({"type":"noisemode","mode":2})", "NMODE SHORT"},
      {R"({"type":"noiseMode","mode":" Dark "})", "NMODE DARK"},
      {R"({"type":"noiseMode","mode":"loud"})", "NMODE LOUD"},
      {R"({"type":"foo","value":1})", "FOO"},
      // An unknown type never reads back as other commands.
      {R"({"type":"; DUTY 1end"})", "__DUTY_1END"},
      {R"({"type":"tempo fast"})", "TEMPO_FAST"},
      {R"({"type":"@3 end"})", "_3_END"},
  };
  // In an unknown type, each character other than a letter or digit becomes '_' and letters are
  // upper-cased. For example "; DUTY 1end" becomes "__DUTY_1END", which no longer splits or parses
  // as a DUTY command.
  for (const Case& c : cases) EXPECT_EQ(CommandJsonToTimedText(ParsedJson(c.json)), c.text) << c.json;
  // A null command gives empty text.
  EXPECT_EQ(CommandJsonToText(ParsedJson("null")), "");
}

// An empty string means the text is accepted; otherwise the first error is returned. An error in
// any command after the first is prefixed "Command N: " with its 1-based position. Tick-range
// errors carry no such prefix. The highest tick is rowTicks-1, so 8 allows @0..@7. A rowTicks of 0
// allows up to 65534, and 65535 is always refused. A prefix too long to read gets the format
// message instead.
TEST(TimedCommands, Validation) {
  struct Case {
    const char* text;
    int rowTicks;
    const char* error;
  } cases[] = {
      {"", 8, ""},
      {";;", 8, ""},
      {"@4 TEMPO 60; NMODE dark", 8, ""},
      {"@ TEMPO 60", 8, "Command tick prefix must be @0, @1, ..."},
      {"@99999999999 END", 8, "Command tick prefix must be @0, @1, ..."},
      {"@65535 END", 8, "Command tick prefix must be 0..65534"},
      {"@3", 8, "Timed command is empty"},
      {"@8 END", 8, "Command tick prefix must be 0..7"},
      {"@65534 END", 0, ""},
      {"@999 END", 1000, ""},
      {"END; FOO", 8, "Command 2: Unknown command \"FOO\""},
      {"foo", 8, "Unknown command \"FOO\""},
      {"END; @9 END", 8, "Command tick prefix must be 0..7"},
      {"NMODE", 8, "NMODE must be white, periodic, short or dark"},
      {"NMODE loud", 8, "NMODE must be white, periodic, short or dark"},
      {"DUTY 1", 8, "DUTY requires channel and value"},
      {"DUTY 4 50", 8, "DUTY channel must be 0..3"},
      {"DUTY 0 100", 8, "DUTY value must be 1..99"},
      {"TSLIDE 0 C-4", 8, "TSLIDE requires channel, target and ticks"},
      {"TSLIDE 4 C-4 2", 8, "TSLIDE channel must be 0..3"},
      {"TSLIDE 0 65.4061hz 8", 8, "TSLIDE target must be note, MIDI 0..127 or frequency like 440hz or 65.406hz"},
      {"TSLIDE 0 128 8", 8, "TSLIDE target must be note, MIDI 0..127 or frequency like 440hz or 65.406hz"},
      {"TSLIDE 0 440hz 256", 8, "TSLIDE ticks must be 0..255"},
      {"END; TSLIDE 0 440hz 256", 8, "Command 2: TSLIDE ticks must be 0..255"},
      {"TEMPO fast", 8, ""},
      {"JUMP 0; CHTRANSPOSE 4 -128", 8, ""},
      {"JUMP", 8, "JUMP requires an offset"},
      {"JUMP 65536", 8, "JUMP offset must be 0..65535"},
      {"CHTRANSPOSE 1", 8, "CHTRANSPOSE requires channel and value"},
      {"CHTRANSPOSE 5 1", 8, "CHTRANSPOSE channel must be 0..4"},
      {"END; CHTRANSPOSE 0 128", 8, "Command 2: CHTRANSPOSE value must be -128..127"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidateCommandText(c.text, c.rowTicks, PitchArgumentToMilliHz), c.error) << c.text;
  }
  // With no resolver, every TSLIDE target is refused, even a valid note.
  EXPECT_EQ(ValidateCommandText("TSLIDE 0 C-4 2", 8, nullptr),
            "TSLIDE target must be note, MIDI 0..127 or frequency like 440hz or 65.406hz");
}

// Accepted input is digits with an optional dot and one to three decimals, worth 0.001 to 65535
// Hz. Leading zeros and a trailing zero pass ("00440.50" gives 440500). A sign, a bare or dangling
// dot, an inner space and a fourth decimal are refused.
TEST(TimedCommands, Hertz) {
  struct Case {
    const char* text;
    int64_t milliHz;  // -1: refused
  } cases[] = {{"440", 440000}, {"65.406", 65406}, {"440.5", 440500}, {"0.001", 1},      {"65535", 65535000},
               {"0", -1},       {"65536", -1},     {"1.", -1},        {".5", -1},        {"1.2345", -1},
               {"+1", -1},      {"1 .5", -1},      {"123456", -1},    {"00440.50", 440500}, {"", -1}};
  for (const Case& c : cases) {
    std::optional<uint32_t> value = ParseHzToMilliHz(c.text);
    EXPECT_EQ(value ? static_cast<int64_t>(*value) : -1, c.milliHz) << c.text;
  }
  // Formatting drops trailing zeros and the dot: 440500 gives "440.5" and 440000 gives "440".
  EXPECT_EQ(MilliHzToText(65406), "65.406");
  EXPECT_EQ(MilliHzToText(440500), "440.5");
  EXPECT_EQ(MilliHzToText(440000), "440");
  EXPECT_EQ(MilliHzToText(1), "0.001");
}

TEST(TimedCommands, SplittingAndTokens) {
  // Parts are trimmed and empty parts are dropped. Tokens split on runs of spaces and tabs.
  EXPECT_EQ(SplitCommandList(" a ; ;b;"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(TokenizeCommand("  TSLIDE\t0   C-4 "), (std::vector<std::string>{"TSLIDE", "0", "C-4"}));
  int tick = -1;
  std::string body, error;
  EXPECT_TRUE(SplitTickPrefix("  @12   VOL 3 ", tick, body, error));
  EXPECT_EQ(tick, 12);
  EXPECT_EQ(body, "VOL 3");
  // Without a prefix the tick is reset to 0 and not left at 12, so a caller need not clear it
  // between calls.
  EXPECT_TRUE(SplitTickPrefix("", tick, body, error));
  EXPECT_EQ(tick, 0);
  EXPECT_EQ(body, "");
}

}  // namespace
