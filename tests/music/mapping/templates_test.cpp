// The new-music templates: their texts, names and descriptions.
#include <gtest/gtest.h>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/core/music_text.h"

namespace {

// The Empty template is checked byte for byte: CR LF line ends, aligned columns, and decayTicks
// rather than decayMs for the snare.
TEST(MusicTemplates, EmptyTextByteForByte) {
  EXPECT_EQ(MusicTemplateJson(0),
            "{\r\n"
            "  \"version\": 1,\r\n"
            "  \"format\": \"tracker\",\r\n"
            "  \"tickMs\": 72,\r\n"
            "  \"volume\": 185,\r\n"
            "  \"loop\": false,\r\n"
            "  \"loopStartRow\": 0,\r\n"
            "  \"rowTicks\": 8,\r\n"
            "  \"instruments\": [\r\n"
            "    { \"id\": 0, \"name\": \"Pulse\", \"type\": \"tone\",  \"wave\": \"pulse\",      \"volume\": 154, \"duty\": 18 },\r\n"
            "    { \"id\": 1, \"name\": \"Bass\",  \"type\": \"tone\",  \"wave\": \"triangle\",   \"volume\": 122, \"duty\": 50 },\r\n"
            "    { \"id\": 2, \"name\": \"Lead\",  \"type\": \"tone\",  \"wave\": \"saw\",        \"volume\": 138, \"duty\": 50 },\r\n"
            "    { \"id\": 3, \"name\": \"Snare\", \"type\": \"noise\", \"noiseMode\": \"white\", \"volume\": 113, \"decayTicks\": 3 }\r\n"
            "  ],\r\n"
            "  \"rows\": [\r\n"
            "    { \"cmd\": { \"type\": \"end\" } }\r\n"
            "  ]\r\n"
            "}\r\n");
}

// The cases array holds four entries, so the loop below relies on kMusicTemplateCount being 4.
TEST(MusicTemplates, AllFour) {
  struct Case {
    const char* name;
    const char* description;
    int tickMs, volume, rowTicks;
    bool loop;
    size_t rows;
  } cases[] = {
      {"Empty", "A blank song with default instruments and one END row.", 72, 185, 8, false, 1},
      {"Basic 4/4 beat", "Kick + snare 4/4 pattern, 8 beats, looping.", 72, 185, 8, true, 9},
      {"Chiptune lead", "Pulse lead riff with triangle bass, looping.", 72, 185, 6, true, 10},
      {"Battle theme", "Fast minor ostinato with noise drums.", 48, 200, 4, true, 9},
  };
  for (int index = 0; index < kMusicTemplateCount; index++) {
    const Case& c = cases[index];
    EXPECT_EQ(MusicTemplateName(index), c.name);
    EXPECT_EQ(MusicTemplateDescription(index), c.description);
    const std::string text = MusicTemplateJson(index);
    // Every line ends with CR LF; members in the order of the text form.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
      ASSERT_GT(at, 0u);
      EXPECT_EQ(text[at - 1], '\r') << index << " at " << at;
    }
    MusicJson song = MusicJson::parse(text);
    std::vector<std::string> keys;
    // Comparing keys in order needs MusicJson to keep members in the order of the text, as items()
    // yields them.
    for (const auto& [key, value] : song.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "format", "tickMs", "volume", "loop", "loopStartRow", "rowTicks",
                                              "instruments", "rows"}));
    EXPECT_EQ(song["tickMs"], c.tickMs);
    EXPECT_EQ(song["volume"], c.volume);
    EXPECT_EQ(song["rowTicks"], c.rowTicks);
    EXPECT_EQ(song["loop"], c.loop);
    ASSERT_EQ(song["rows"].size(), c.rows);
    EXPECT_EQ(song["rows"].back().dump(), R"({"cmd":{"type":"end"}})");
    // Every template uses exactly the instruments of the Empty template.
    EXPECT_EQ(song["instruments"], MusicJson::parse(MusicTemplateJson(0))["instruments"]);
    EXPECT_TRUE(CompileMusicJson(text).ok) << index;
  }
  EXPECT_EQ(MusicJson::parse(MusicTemplateJson(1))["rows"][0].dump(),
            R"({"ch0":{"note":36,"inst":0},"ch1":{"note":36,"inst":1},"cmd":{"type":"tempo","tickMs":72}})");
  EXPECT_EQ(MusicJson::parse(MusicTemplateJson(2))["rows"][8].dump(),
            R"({"ch0":{"off":true},"ch1":{"off":true},"ch2":{"off":true}})");
  EXPECT_EQ(MusicJson::parse(MusicTemplateJson(3))["rows"][7].dump(),
            R"({"ch0":{"note":60},"noise":{"period":4,"inst":3}})");
  // An index outside 0 to 3 gives empty strings instead of failing.
  EXPECT_EQ(MusicTemplateJson(4), "");
  EXPECT_EQ(MusicTemplateJson(-1), "");
  EXPECT_EQ(MusicTemplateName(4), "");
  EXPECT_EQ(MusicTemplateDescription(-1), "");
}

}  // namespace
