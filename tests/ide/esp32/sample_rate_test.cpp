// The sample rate the music preview asks of the active device profile.
#include "ide/esp32/store_support.h"

namespace {

// The rate is taken only from a whole number under "audio"; 44100.0 counts, 44100.5 and "44100" do
// not. Even then only some rates are accepted: 48000 falls back to the default. The profile id
// matches after trimming and ignoring case, as " BOARD " finds "board".
TEST_F(Esp32StoreTest, SampleRateOfTheProfileOrTheDefault) {
  struct Case {
    const char* config;
    int rate;
  };
  const Case cases[] = {
      {R"({"audio":{"sample_rate":44100}})", 44100},
      {R"({"audio":{"enable":true,"sample_rate":22050}})", 22050},
      {R"({"audio":{"sample_rate":44100.0}})", 44100},
      {R"({"audio":{"sample_rate":48000}})", 11025},
      {R"({"audio":{"sample_rate":"44100"}})", 11025},
      {R"({"audio":{"sample_rate":44100.5}})", 11025},
      {R"({"audio":44100})", 11025},
      {R"({"sample_rate":44100})", 11025},
      {"[44100]", 11025},
      {"", 11025},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh store, so an earlier profile cannot answer for this one.
    auto store = makeStore();
    TESP32Device device = Device("board", "Board", "ESP32", c.config);
    store->AddOrUpdate(device);
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(GetDeviceProfileSampleRate(project(), " BOARD ", 11025), c.rate) << c.config;
  }
  // An unknown or empty id, a blank or missing project, and an unparseable file all give the
  // caller's default.
  EXPECT_EQ(GetDeviceProfileSampleRate(project(), "other", 11025), 11025);
  EXPECT_EQ(GetDeviceProfileSampleRate(project(), "", 11025), 11025);
  EXPECT_EQ(GetDeviceProfileSampleRate("  ", "board", 11025), 11025);
  EXPECT_EQ(GetDeviceProfileSampleRate(project() + "/missing", "board", 11025), 11025);
  writeFile("not json");
  EXPECT_EQ(GetDeviceProfileSampleRate(project(), "board", 11025), 11025);
}

}  // namespace
