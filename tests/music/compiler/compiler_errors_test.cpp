// Every refusal of the compiler with its text, and what `zorv-music compile`
// does with it: exit code 2, the text on stderr, an existing target untouched.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "songs.h"
#include "temp_folder.h"

namespace {

// A tone instrument with id 0 and a noise instrument with id 3, for the cases that put an
// instrument of the wrong kind on a channel.
const char* const kNoise3 = R"({"id":0,"type":"tone"},{"id":3,"type":"noise"})";

// Wrap command JSON into a one-row song: Cmds as that row's "cmds" array, Cmd as its single "cmd"
// object.
std::string Cmds(const std::string& commands) { return Song(R"({"cmds":[)" + commands + "]}"); }
std::string Cmd(const std::string& command) { return Song(R"({"cmd":)" + command + "}"); }

// Builds count tone instruments with ids 0 to count - 1, except that the element at index
// repeatedId takes id 0 again; the default 999 is beyond every count used here, so no id repeats.
// Instruments(3, 1) gives ids 0, 0, 2.
std::string Instruments(size_t count, size_t repeatedId = 999) {
  std::string list;
  for (size_t id = 0; id < count; id++) {
    list += (id ? "," : "") + std::string(R"({"id":)") + std::to_string(id == repeatedId ? 0 : id) + R"(,"type":"tone"})";
  }
  return list;
}

// Each case pairs a song text with the exact error expected; a refusal must also leave the byte
// output empty.
TEST(CompilerErrors, Texts) {
  // A version given as the string "1" reads as 0, while 1.0 in Boundaries passes; the format is
  // matched without regard to case ("Tracker" gets as far as the instruments check) but a trailing
  // space is refused. Instruments(256) holds 256 distinct ids, one more than allowed.
  struct Case {
    // An "inst" of "x" is reported as instrument -1; the command type " Foo " is trimmed and
    // lower-cased in its message; "channelstop" in lower case is accepted as a type and fails only
    // on its channel. Transpose and channel stop take channels 0 to 4, duty only 0 to 3.
    std::string song;
    // A tone slide with no target at all and one of 65,535,001 mHz, just above 65,535 Hz, give the
    // same message. 64 vol commands and the wait after them make 65 events on one tick. Jump
    // offsets 1 and 900 start no event, and a jump to 0 is refused with the per-tick limit text.
    const char* error;
  } cases[] = {
      {"[1]", "music file root must be a JSON object"},
      {R"({"format":"tracker"})", "unsupported music format version: 0 (only version 1 is supported)"},
      {R"({"version":"1","format":"tracker"})", "unsupported music format version: 0 (only version 1 is supported)"},
      {R"({"version":2,"format":"tracker"})", "unsupported music format version: 2 (only version 1 is supported)"},
      {R"({"version":1})", "music file format must be \"tracker\""},
      {R"({"version":1,"format":"tracker "})", "music file format must be \"tracker\""},
      {Song("{}", R"("tickMs":0)"), "song: \"tickMs\" must be between 1 and 255"},
      {Song("{}", R"("volume":"loud")"), "song: \"volume\" must be between 0 and 255"},
      {Song("{}", R"("loopStartRow":70000)"), "song: \"loopStartRow\" must be between 0 and 65535"},
      {Song("{}", R"("rowTicks":65536)"), "song: \"rowTicks\" must be between 1 and 65535"},
      {R"({"version":1,"format":"Tracker","rows":[{}]})", "music file must contain an instruments array"},
      {Song("{}", R"("loop":false)", ""), "music file must contain at least one instrument"},
      {Song("{}", R"("loop":false)", "5"), "instrument #0 must be a JSON object"},
      {Song("{}", R"("loop":false)", R"({"id":0,"type":"tone"},{"type":"tone"})"),
       "instrument #1: \"id\" must be between 0 and 255"},
      {Song("{}", R"("loop":false)", Instruments(256)), "music file has more than 255 instruments"},
      {R"({"version":1,"format":"tracker","instruments":[{"id":0,"type":"tone"}]})",
       "music file must contain a rows array"},
      {Song(""), "music file must contain at least one row"},
      {Song("{}", R"("loop":true,"loopStartRow":1)"), "loopStartRow is outside the rows array"},
      {Song("{},5"), "row 1 must be a JSON object"},
      {Song(R"({"ch3":[]})"), "row 0 ch3 must be a JSON object"},
      {Song(R"({"cmd":5})"), "row 0 cmd must be a JSON object"},
      {Song(R"({"cmds":{}})"), "row 0 cmds must be a JSON array"},
      {Cmds("{},5"), "row 0 cmds[1] must be a JSON object"},
      {Cmds(R"({"type":"end","tick":8})"), "row 0 cmds[0] tick must be 0..7"},
      {Cmds(R"({"type":"end","tick":1.5})"), "row 0 cmds[0] tick must be 0..7"},
      {Song(R"({"ch0":{"inst":true}})"), "row 0 ch0: \"inst\" must be a number"},
      {Song(R"({"ch0":{"inst":5}})"), "row 0 ch0: instrument 5 does not exist"},
      {Song(R"({"ch0":{"inst":"x"}})"), "row 0 ch0: instrument -1 does not exist"},
      {Song(R"({"ch0":{"inst":3}})", R"("loop":false)", kNoise3), "row 0 ch0: instrument 3 is not a tone instrument"},
      {Song(R"({"noise":{"inst":0}})", R"("loop":false)", kNoise3), "row 0 noise: instrument 0 is not a noise instrument"},
      {Song(R"({"ch1":{"volume":256}})"), "row 0 ch1: \"volume\" must be between 0 and 255"},
      {Song(R"({"ch1":{"dur":16}})"), "row 0 ch1: \"dur\" must be between 1 and 15"},
      {Song(R"({"ch1":{"dur":0,"note":60}})"), "row 0 ch1: \"dur\" must be between 1 and 15"},
      {Song(R"({},{"ch0":{"note":128}})"), "row 1 ch0: invalid note"},
      {Song(R"({"ch0":{"note":"H-4"}})"), "row 0 ch0: invalid note"},
      {Song(R"({"ch0":{"note":"60"}})"), "row 0 ch0: invalid note"},
      {Song(R"({"ch0":{"note":60.5}})"), "row 0 ch0: invalid note"},
      {Song(R"({"ch0":{"note":null}})"), "row 0 ch0: invalid note"},
      {Song(R"({"noise":{"period":256}})"), "row 0 noise: invalid noise period"},
      {Song(R"({"noise":{"period":"N"}})"), "row 0 noise: invalid noise period"},
      {Song(R"({"noise":{"note":"X12"}})"), "row 0 noise: invalid noise period"},
      {Cmd(R"({"type":" "})"), "row 0 cmd: command type is empty"},
      {Cmd(R"({"type":" Foo "})"), "row 0 cmd: unknown command \"foo\""},
      {Cmd(R"({"type":"tempo","tickMs":0})"), "row 0 cmd: \"tickMs\" must be between 1 and 255"},
      {Cmds(R"({"type":"vol","volume":300})"), "row 0 cmds[0]: \"volume\" must be between 0 and 255"},
      {Cmd(R"({"type":"transpose","value":128})"), "row 0 cmd: \"value\" must be between -128 and 127"},
      {Cmd(R"({"type":"transpose","ch":5})"), "row 0 cmd: \"ch\" must be between 0 and 4"},
      {Cmd(R"({"type":"channelstop","ch":-1})"), "row 0 cmd: \"ch\" must be between 0 and 4"},
      {Cmd(R"({"type":"duty","ch":4})"), "row 0 cmd: \"ch\" must be between 0 and 3"},
      {Cmd(R"({"type":"duty","value":0})"), "row 0 cmd: \"value\" must be between 1 and 99"},
      {Cmd(R"({"type":"toneSlide","ticks":3})"),
       "row 0 cmd: tone-slide target must resolve to 0.001..65535 Hz (\"targetMilliHz\", \"targetNote\" or legacy "
       "\"targetFrequency\")"},
      {Cmd(R"({"type":"toneSlide","targetMilliHz":65535001})"),
       "row 0 cmd: tone-slide target must resolve to 0.001..65535 Hz (\"targetMilliHz\", \"targetNote\" or legacy "
       "\"targetFrequency\")"},
      {Cmd(R"({"type":"toneSlide","targetNote":60,"ticks":256})"), "row 0 cmd: \"ticks\" must be between 0 and 255"},
      {Cmd(R"({"type":"noiseMode","mode":"loud"})"), "row 0 cmd: invalid \"mode\" value \"loud\""},
      {Cmd(R"({"type":"noiseMode","mode":4})"), "row 0 cmd: noise mode must be between 0 and 3"},
      {Cmd(R"({"type":"noiseEnv","decayTicks":256})"), "row 0 cmd: \"decayTicks\" must be between 0 and 255"},
      {Cmd(R"({"type":"noiseSlide","targetPeriod":0})"), "row 0 cmd: \"targetPeriod\" must be between 1 and 255"},
      {Cmd(R"({"type":"noisePeriod","period":0})"), "row 0 cmd: \"period\" must be between 1 and 255"},
      {Cmd(R"({"type":"jump","offset":65536})"), "row 0 cmd: \"offset\" must be between 0 and 65535"},
      // The player's limits, checked on the written stream.
      {Cmds(Repeat(R"({"type":"vol"})", 64)), "row 0: more than 64 events fall on one tick (the player stops at the 65th)"},
      {Song(R"({"ch0":{"note":60,"inst":0},"cmd":{"type":"end"}})", R"("loop":true)"),
       "the loop from row 0 has no duration"},
      {Song(R"({},{"ch0":{"note":60,"inst":0},"cmd":{"type":"end"}})", R"("loop":true,"loopStartRow":1)"),
       "the loop from row 1 has no duration"},
      {Song(R"({"cmds":[{"type":"vol"}]},{"cmd":{"type":"end"}},{},{})", R"("loop":true,"loopStartRow":2)"),
       "loopStartRow 2 lies after the end command in row 1"},
      {Song(R"({"ch0":{"note":60,"inst":0}},{"cmd":{"type":"jump","offset":1}})"),
       "row 1 cmd: jump offset 1 does not start an event"},
      {Song(R"({"cmd":{"type":"jump","offset":900}})"), "row 0 cmd: jump offset 900 does not start an event"},
      {Song(R"({"cmd":{"type":"jump","offset":0}})"),
       "row 0: more than 64 events fall on one tick (the player stops at the 65th)"},
  };
  // Every case is run on its own; none shares state with another.
  for (const Case& c : cases) {
    MusicCompileResult result = CompileMusicJson(c.song);
    EXPECT_FALSE(result.ok) << c.song;
    EXPECT_EQ(result.error, c.error) << c.song;
    EXPECT_TRUE(result.bytes.empty());
  }
  MusicCompileResult notJson = CompileMusicJson("{\"version\": 1,");
  EXPECT_FALSE(notJson.ok);
  // Text that is not JSON yields the JSON library's own parse_error message, checked only by its
  // prefix.
  EXPECT_EQ(notJson.error.rfind("[json.exception.parse_error", 0), 0u) << notJson.error;
}

TEST(CompilerErrors, Boundaries) {
  // 255 instruments, and 256 elements that hold one id twice, are fine.
  EXPECT_TRUE(CompileMusicJson(Song("{}", R"("loop":false)", Instruments(255))).ok);
  // Element 7 takes id 0, so the 256 elements name 255 distinct ids: 0 to 6 and 8 to 255.
  EXPECT_TRUE(CompileMusicJson(Song("{}", R"("loop":false)", Instruments(256, 7))).ok);
  // 63 commands and the wait after them are 64 events of one step.
  MusicCompileResult sixtyFour = CompileMusicJson(Cmds(Repeat(R"({"type":"vol"})", 63)));
  // One more vol command is the 65-event case refused in Texts.
  EXPECT_TRUE(sixtyFour.ok) << sixtyFour.error;
  // A version of 1.0 is 1, the format is compared without regard to case, an
  // instrument type is trimmed first, and numbers may be numeric strings.
  EXPECT_TRUE(CompileMusicJson(R"({"version":1.0,"format":"TRACKER","tickMs":"40","instruments":[{"id":"0","type":"TONE "}],"rows":[{}]})").ok);
}

// Runs the zorv-music tool in a temp folder of its own, with files named relative to it.
class CompileTool : public ::testing::Test {
 protected:
  TestTempFolder folder_{"music-compile-tool"};

  std::string Path(const std::string& name) { return (folder_.path() / name).string(); }

  void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }

  std::string Read(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs zorv-music; returns its exit code, stderr in `errors`.
  int Run(const std::string& arguments, std::string& errors) {
    // The tool's folder comes from the ZORV_BIN_DIR environment variable, read on each run.
    const std::string tool = std::string(std::getenv("ZORV_BIN_DIR")) + "/zorv-music";
    // stdout goes to stdout.txt, which callers read back through Read, as the decode checks below
    // do.
    const std::string command = tool + " " + arguments + " 2>" + Path("stderr.txt") + " >" + Path("stdout.txt");
    const int status = std::system(command.c_str());
    errors = Read("stderr.txt");
    // A tool ended by a signal gives -1, which no expectation here accepts.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(CompileTool, RefusedInputLeavesTheTarget) {
  // old.zmu holds text no compile could produce, so any write to it would show.
  Write("old.zmu", "previous bytes");
  struct Case {
    std::string source;
    std::string error;
  } cases[] = {
      {Song(R"({"ch0":{"note":128}})"), "row 0 ch0: invalid note"},
      {Song(Repeat(R"({"ch0":{"note":60}})", 32752) + ",{}"), "compiled music is larger than 65535 bytes"},
  };
  for (const Case& c : cases) {
    // One case fails on its content and one on the size of its result; both must exit 2 with the
    // message plus a newline on stderr.
    Write("song.zms", c.source);
    std::string errors;
    EXPECT_EQ(Run("compile " + Path("song.zms") + " " + Path("old.zmu"), errors), 2);
    EXPECT_EQ(errors, c.error + "\n");
    EXPECT_EQ(Read("old.zmu"), "previous bytes");
  }
  std::string errors;
  // A missing source and a folder given as the source also exit 2, each with its own message.
  EXPECT_EQ(Run("compile " + Path("missing.zms") + " " + Path("old.zmu"), errors), 2);
  EXPECT_EQ(errors, "music source file not found: " + Path("missing.zms") + "\n");
  EXPECT_EQ(Run("compile " + folder_.str() + " " + Path("old.zmu"), errors), 2);
  EXPECT_EQ(errors, "music source file is not a regular file: " + folder_.str() + "\n");
  // The comma expression first writes a one-byte huge.zms and then yields its path; truncate grows
  // it to (32 << 20) + 1 = 33,554,433 bytes, one past the 33,554,432 limit.
  ASSERT_EQ(truncate((Write("huge.zms", " "), Path("huge.zms")).c_str(), (32 << 20) + 1), 0);
  EXPECT_EQ(Run("compile " + Path("huge.zms") + " " + Path("old.zmu"), errors), 2);
  EXPECT_EQ(errors, "music source file is too large: " + Path("huge.zms") + " (33554433 bytes; at most 33554432)\n");
  // After all five refusals the target still holds its first text.
  EXPECT_EQ(Read("old.zmu"), "previous bytes");
  // Without a target path the exit code is 1, not 2.
  EXPECT_EQ(Run("compile " + Path("song.zms"), errors), 1);
}

TEST_F(CompileTool, WritesIntoNewFolders) {
  Write("song.zms", "\xEF\xBB\xBF" + Song("{}"));  // a byte-order mark is no fault
  std::string errors;
  // The target lies in folders that do not exist yet; a 0 exit means the tool created them and
  // wrote the file.
  EXPECT_EQ(Run("compile " + Path("song.zms") + " " + Path("Build/flash/Music/song.zmu"), errors), 0) << errors;
  const std::string written = Read("Build/flash/Music/song.zmu");
  // The written file equals what CompileMusicJson gives for the same song without the byte-order
  // mark.
  EXPECT_EQ(Bytes(written.begin(), written.end()), CompileMusicJson(Song("{}")).bytes);
  // decode prints the header fields, each instrument record in hex, and the events with their
  // offsets.
  EXPECT_EQ(Run("decode " + Path("Build/flash/Music/song.zmu"), errors), 0) << errors;
  EXPECT_EQ(Read("stdout.txt"),
            "flags 0x10\ntickMs 72\nvolume 185\ninstruments 1\n"
            "  #0: 00 00 00 C0 32 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
            "events from 30\n0000 wait 8\n0001 end\n");
  // Four header bytes and a 26-byte record of zeros put the event bytes at 30, where the decode
  // above shows events begin; the single event there is refused with exit code 2, named by its
  // offset within the events.
  Write("bad.zmu", std::string("\x10\x48\xB9\x01", 4) + std::string(26, '\0') + "\xE5\x01\x02");
  EXPECT_EQ(Run("decode " + Path("bad.zmu"), errors), 2);
  EXPECT_EQ(errors, "zorv-music: " + Path("bad.zmu") + ": event at 0: noise mode on channel 1\n");
}

}  // namespace
