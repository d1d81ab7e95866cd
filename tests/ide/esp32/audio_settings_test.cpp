// The audio page: its defaults, the audio object read and written, the
// lenient numbers of its edits and which controls it enables.
#include <gtest/gtest.h>

#include "ide/esp32/core/audio_settings.h"
#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/esp32_json.h"

namespace {

// Writes the ordered JSON as one line, so each expected string checks the order of the members as
// well as their values.
std::string Line(const OrderedJson& json) { return JsonLine(json); }

TEST(Esp32AudioSettings, DefaultsWrittenInOrder) {
  Esp32Settings settings;
  ApplyDefaults(settings);
  // The expected line lists every audio member in the order BuildAudioJSON writes it. The
  // mclk_multiple of 256 is also the number written when the edit text does not parse.
  EXPECT_EQ(Line(BuildAudioJSON(settings)),
            R"({"enable":false,"backend":"null","sample_rate":22050,"block_frames":512,"i2s_port":0,"mclk":-1,)"
            R"("bclk":-1,"ws":-1,"dout":-1,"din":-1,"buzzer_pin":-1,"mclk_multiple":256,"stereo":true,)"
            R"("task_core":"opposite","task_priority":5,"task_stack":6144})");
}

TEST(Esp32AudioSettings, EditsReadHexadecimalAfter0x) {
  struct Case {
    const char* text;
    int expected;
  };
  // Each row maps an mclk_multiple edit text to the number written. A "0x" or "0X" prefix reads
  // the rest as hexadecimal, surrounding spaces are ignored, and decimal text, negatives included,
  // is read as it stands. Empty text, malformed text, and values above 2147483647, such as
  // 0xFFFFFFFF, fall back to 256.
  const Case cases[] = {
      {"0x10", 16}, {"0X1f", 31}, {" 0x10 ", 16}, {"0x", 256}, {"0xg", 256}, {"16", 16},
      {"-3", -3},   {"", 256},    {"abc", 256},   {"0xFFFFFFFF", 256},      {"0x7FFFFFFF", 2147483647},
  };
  for (const Case& c : cases) {
    Esp32Settings settings;
    settings.audioMclkMultiple = QString::fromUtf8(c.text);
    EXPECT_EQ(BuildAudioJSON(settings)["mclk_multiple"].get<int>(), c.expected) << c.text;
  }
}

TEST(Esp32AudioSettings, ReaderDefaultsDifferFromThePage) {
  Esp32Settings settings;
  ApplyDefaults(settings);
  // ApplyDefaults leaves 512 here first, so the 256 read below shows that the reader replaced the
  // value instead of keeping the page's own.
  EXPECT_EQ(settings.audioBlockFrames.toStdString(), "512");

  // An audio object without block_frames reads the member's default.
  const OrderedJson audio = ParseJsonText(R"({"enable":true,"backend":"i2s","sample_rate":44100})");
  // The reader changes the members the object holds, and also those it lacks: sample_rate 44100 is
  // taken, and the absent block_frames becomes 256.
  LoadAudioFromJSON(settings, &audio);
  EXPECT_EQ(settings.audioBlockFrames.toStdString(), "256");
  EXPECT_EQ(settings.audioSampleRate.text().toStdString(), "44100");
  EXPECT_TRUE(settings.audioEnable);
  EXPECT_EQ(settings.audioBackend.text().toStdString(), "i2s");

  // Without an object the page takes its defaults again.
  LoadAudioFromJSON(settings, nullptr);
  EXPECT_EQ(settings.audioBlockFrames.toStdString(), "512");
  EXPECT_EQ(settings.audioSampleRate.text().toStdString(), "22050");
  EXPECT_FALSE(settings.audioEnable);
}

TEST(Esp32AudioSettings, SampleRateAndMembersOfTheWrongType) {
  Esp32Settings settings;
  const OrderedJson audio = ParseJsonText(
      R"({"sample_rate":48000,"stereo":"no","task_core":"1","buzzer_pin":"5","mclk":12.0,"backend":"I2S"})");
  LoadAudioFromJSON(settings, &audio);
  // sample_rate 48000 is a number, yet the selection stays at the 22050 of a fresh Esp32Settings.
  EXPECT_EQ(settings.audioSampleRate.text().toStdString(), "22050");
  // stereo given as the string "no" is not a boolean, so the default true remains.
  EXPECT_TRUE(settings.audioStereo);
  // task_core given as the string "1" is still taken as the selected text.
  EXPECT_EQ(settings.audioTaskCore.text().toStdString(), "1");
  // buzzer_pin given as the string "5" is rejected and -1 stays, unlike task_core's string.
  EXPECT_EQ(settings.audioBuzzerPin.toStdString(), "-1");
  // The number 12.0 is taken for mclk and written back as "12", with no fraction.
  EXPECT_EQ(settings.audioMclk.toStdString(), "12");
  // Not an item of the list: the selection stays.
  EXPECT_EQ(settings.audioBackend.text().toStdString(), "null");
}

TEST(Esp32AudioSettings, EnabledControlsPerBackend) {
  struct Case {
    bool enable;
    const char* backend;
    AudioEnabledControls enabled;
  };
  // Each row gives the seven enabled flags. With audio off the expected value is {}. With audio
  // on, the first three are enabled for every backend, the next three only for i2s and the last
  // only for buzzer.
  const Case cases[] = {
      {false, "i2s", {}},
      {false, "buzzer", {}},
      {true, "null", {true, true, true, false, false, false, false}},
      {true, "i2s", {true, true, true, true, true, true, false}},
      {true, "buzzer", {true, true, true, false, false, false, true}},
  };
  for (const Case& c : cases) {
    Esp32Settings settings;
    settings.audioEnable = c.enable;
    // The ASSERT confirms that setText found the backend in the list; otherwise the row would
    // quietly test the default backend.
    ASSERT_TRUE(settings.audioBackend.setText(c.backend));
    EXPECT_EQ(UpdateAudioControls(settings), c.enabled) << c.enable << " " << c.backend;
  }
}

}  // namespace
