// Every command, instrument member, cell form and song setting the compiler
// reads, in each spelling it accepts, survives being opened in the editor and
// saved unchanged: the .zmu bytes stay the same (open_and_save.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ide/music/core/music_templates.h"
#include "ide/music/core/tracker/tab_files.h"
#include "music/open_and_save.h"
#include "temp_folder.h"

namespace {

// Instrument ids 0 and 1 are the ones that kNotes and the fixed rows of Song play.
const char* const kTone = R"({"id":0,"type":"tone","wave":"pulse","volume":150})";
const char* const kNoise = R"({"id":1,"type":"noise","volume":120})";
// Notes with automatic offs on a tone and the noise channel, so that commands
// which cancel scheduled offs show in the bytes.
const char* const kNotes = R"("ch0":{"note":60,"inst":0,"dur":5},"noise":{"period":5,"inst":1,"dur":6})";

// The first row under test is followed by a fixed row (E-4 on ch0, noise period 7) and an empty
// row. Every case therefore has the same rows after it.
std::string Song(const std::string& settings, const std::string& instruments, const std::string& firstRow) {
  return R"({"version":1,"format":"tracker",)" + settings + R"(,"instruments":[)" + instruments +
         R"(],"rows":[)" + firstRow + R"(,{"ch0":{"note":"E-4"},"noise":{"period":7}},{}]})";
}

// Fixes tempo, song volume, no loop, 8 ticks per row and both standard instruments, so that only
// the first row varies.
std::string Plain(const std::string& firstRow) {
  return Song(R"("tickMs":60,"volume":170,"loop":false,"rowTicks":8)", std::string(kTone) + "," + kNoise, firstRow);
}

class OpenAndSave : public ::testing::Test {
 protected:
  TestTempFolder folder_{"music-open-and-save"};
};

TEST_F(OpenAndSave, Commands) {
  const char* const commands[] = {
      // The row of the report: a song volume, a transpose and a channel transpose.
      R"({"type":"vol","volume":90},{"type":"globaltranspose","value":5},{"type":"transpose","ch":1,"value":3})",
      R"({"type":"end","tick":3})",
      R"({"type":"tempo","tickMs":50})",
      R"({"type":"tempo","tickMs":"40","tick":1})",
      R"({"type":"tempo"})",
      R"({"type":"volume","volume":"90"})",
      R"({"type":"volume"})",
      R"({"type":" Vol ","volume":12})",
      R"({"type":"stopall","tick":2})",
      R"({"type":" StopAll ","tick":2})",
      R"({"type":"transpose","value":-5})",
      R"({"type":"GlobalTranspose"})",
      R"({"type":"transpose","ch":"4","value":"-128"})",
      R"({"type":"transpose","ch":0})",
      R"({"type":"channelstop","ch":0,"tick":2})",
      R"({"type":"channelstop","tick":2})",
      R"({"type":"ChannelStop","ch":"4","tick":2})",
      R"({"type":"duty","ch":2,"value":25})",
      R"({"type":"duty"})",
      R"({"type":"toneSlide","ch":1,"targetMilliHz":65406,"ticks":3})",
      R"({"type":"toneslide","targetNote":69,"ticks":"4"})",
      R"({"type":"TONESLIDE","targetFrequency":440})",
      R"({"type":"toneSlide","targetMilliHz":0,"targetNote":60})",
      R"({"type":"toneSlide","ch":"3","targetMilliHz":1})",
      R"({"type":"noiseMode","mode":"dark"})",
      R"({"type":"noisemode","mode":2})",
      R"({"type":"noiseMode","mode":" Periodic "})",
      R"({"type":"noiseMode","mode":"3"})",
      R"({"type":"noiseMode"})",
      R"({"type":"noiseEnv","decayTicks":4})",
      R"({"type":"noiseenv"})",
      R"({"type":"noiseSlide","targetPeriod":9,"ticks":2})",
      R"({"type":"noiseslide"})",
      R"({"type":"noisePeriod","period":"12"})",
      R"({"type":"noiseperiod"})",
      R"({"type":"jump","offset":0,"tick":7})",
      R"({"type":"Jump","tick":7})",
      // Order within a row: by tick, then as listed.
      R"({"type":"vol","volume":1,"tick":4},{"type":"tempo","tickMs":9,"tick":2},{"type":"vol","volume":2,"tick":4})",
  };
  for (const char* entry : commands) {
    const std::string list(entry);
    // Each entry is spliced into the "cmds" array of a first row that also plays kNotes.
    EXPECT_TRUE(KeepsItsBytes(Plain(std::string("{") + kNotes + R"(,"cmds":[)" + list + "]}"), folder_.path()))
        << list;
  }
  // The single command comes before the list's commands of tick 0.
  const char* const singles[] = {
      R"("cmd":{"type":"tempo","tickMs":30},"cmds":[{"type":"vol","volume":5,"tick":0}])",
      R"("cmd":{"type":"transpose","ch":2,"value":-1,"tick":5})",
      R"("cmd":{"type":"volume","volume":7})",
  };
  // The single "cmd" member, alone or beside a "cmds" list.
  for (const char* single : singles) {
    EXPECT_TRUE(KeepsItsBytes(Plain(std::string("{") + kNotes + "," + single + "}"), folder_.path())) << single;
  }
  // Ticks past 255 in a long row.
  EXPECT_TRUE(KeepsItsBytes(Song(R"("loop":false,"rowTicks":1000)", kTone,
                                 R"({"cmds":[{"type":"tempo","tickMs":20,"tick":999},{"type":"end","tick":300}]})"),
                            folder_.path()));
}

TEST_F(OpenAndSave, InstrumentMembers) {
  const char* const instruments[] = {
      R"({"id":0,"type":"tone","wave":"SINE ","volume":"200","duty":30})",
      R"({"id":"0","type":" Tone ","wave":3})",
      R"({"id":0,"type":"tone","wave":"4","duty":"99"})",
      R"({"id":0,"type":"tone","wave":"triangle","volume":0})",
      R"({"id":0,"type":"tone","vibratoDepth":3,"vibratoRate":40,"vibratoDelay":100})",
      R"({"id":0,"type":"tone","vibratoDepth":3})",
      R"({"id":0,"type":"tone","vibratoRate":40})",
      R"({"id":0,"type":"tone","vibratoDelay":"100"})",
      R"({"id":0,"type":"tone","pwmDepth":5,"pwmRate":6,"pwmDelay":7})",
      R"({"id":0,"type":"tone","pwmRate":6})",
      R"({"id":0,"type":"tone","pwmDelay":7})",
      R"({"id":0,"type":"tone","tremoloDepth":8})",
      R"({"id":0,"type":"tone","tremoloRate":9})",
      R"({"id":0,"type":"tone","tremoloDelay":"10"})",
      R"({"id":0,"type":"tone","attackMs":11})",
      R"({"id":0,"type":"tone","decayMs":12})",
      R"({"id":0,"type":"tone","sustain":13})",
      R"({"id":0,"type":"tone","releaseMs":14})",
      R"({"id":0,"type":"tone","attackMs":65535,"decayMs":1,"sustain":255,"releaseMs":"2"})",
      // Members of the other kind are not read.
      R"({"id":0,"type":"tone","decayTicks":3,"slideTargetPeriod":4,"slideTicks":2,"noiseMode":"dark"})",
      R"({"id":1,"type":"noise","noiseMode":"short","decayTicks":3})",
      R"({"id":1,"type":"NOISE","noiseMode":2,"decayTicks":"3","attackMs":5})",
      R"({"id":1,"type":"noise","noiseMode":"1","slideTargetPeriod":30,"slideTicks":4})",
      R"({"id":1,"type":"noise","noiseMode":" Dark ","slideTicks":4})",
      R"({"id":1,"type":"noise","tremoloRate":2,"duty":10,"vibratoDepth":4,"wave":"saw","pwmDepth":3})",
  };
  for (const char* instrument : instruments) {
    // The case's kind is told by its id prefix: noise cases carry id 1 and go after kTone, tone
    // cases after kNoise. Both ids 0 and 1 then exist for kNotes.
    const bool noise = std::string(instrument).starts_with(R"({"id":1,)");
    const std::string list = noise ? std::string(kTone) + "," + instrument : std::string(instrument) + "," + kNoise;
    EXPECT_TRUE(KeepsItsBytes(Song(R"("loop":false)", list, std::string("{") + kNotes + "}"), folder_.path()))
        << instrument;
  }
  // A later id replaces an earlier one.
  EXPECT_TRUE(KeepsItsBytes(Song(R"("loop":false)",
                                 std::string(kTone) + "," + kNoise + R"(,{"id":0,"type":"tone","wave":"saw"})",
                                 std::string("{") + kNotes + "}"),
                            folder_.path()));
}

TEST_F(OpenAndSave, CellForms) {
  const char* const rows[] = {
      R"({"ch0":{"note":"c#4","inst":"0","volume":"90"}})",
      R"({"ch0":{"note":0,"inst":0},"ch1":{"note":127,"inst":0}})",
      R"({"ch1":{"note":" OFF "},"ch2":{"off":true,"note":60}})",
      R"({"ch1":{"off":false,"note":"B-4","dur":3},"ch2":{"off":1,"note":61}})",
      R"({"ch2":{"note":"---","inst":0},"ch3":{"note":"","volume":3}})",
      R"({"ch3":{"dur":4},"ch2":{"volume":150,"inst":0}})",
      R"({"ch0":{"note":62,"inst":0,"volume":150}})",
      R"({"ch0":{},"noise":{}})",
      R"({"noise":{"period":"n12","inst":1}})",
      R"({"noise":{"note":9,"inst":1}})",
      R"({"noise":{"note":"N3","period":"---"}})",
      R"({"noise":{"period":0,"dur":2},"ch0":{"note":"OFF"}})",
      R"({"noise":{"period":"off"}})",
      R"({"noise":{"period":255,"dur":"15","volume":0}})",
      R"({"ch0":{"note":60,"inst":0,"dur":3},"ch1":{"note":62,"inst":0,"dur":"15"},"ch3":{"note":"G-2","dur":1}})",
  };
  for (const char* row : rows) {
    // Each form is the first row of the plain song, so the fixed rows after it can show what it
    // carries over.
    EXPECT_TRUE(KeepsItsBytes(Plain(row), folder_.path())) << row;
  }
}

TEST_F(OpenAndSave, SongSettings) {
  const char* const settings[] = {
      R"("tickMs":"40","volume":0,"loop":false,"rowTicks":"7")",
      R"("loop":true,"loopStartRow":1)",
      R"("loop":1,"loopStartRow":"2")",
      R"("loop":false,"loopStartRow":60000)",
      R"("tickMs":255,"volume":255,"rowTicks":65535,"loop":false)",
      R"("tickMs":1,"rowTicks":1)",
  };
  for (const char* setting : settings) {
    // The settings replace Plain's, and both instruments and kNotes are kept.
    EXPECT_TRUE(KeepsItsBytes(Song(setting, std::string(kTone) + "," + kNoise, std::string("{") + kNotes + "}"),
                              folder_.path()))
        << setting;
  }
  // A number 1.0 for the version and an upper-case format. A lone instrument with id 3 and one
  // empty row use neither standard instrument.
  EXPECT_TRUE(KeepsItsBytes(R"({"version":1.0,"format":"TRACKER","instruments":[{"id":3,"type":"tone"}],"rows":[{}]})",
                            folder_.path()));
}

TEST_F(OpenAndSave, Templates) {
  // Covers every built-in template, indices 0 to kMusicTemplateCount - 1.
  for (int index = 0; index < kMusicTemplateCount; index++) {
    EXPECT_TRUE(KeepsItsBytes(MusicTemplateJson(index), folder_.path())) << index;
  }
}

}  // namespace
