/*
 * Tests how the boot settings are loaded from and saved to boot.cfg in a temporary program folder.
 * A missing file is written with the default text and read back on the next start. Unusable files
 * (empty, not an object, bad JSON, a folder, a FIFO, an oversized file) stay unchanged while the
 * defaults apply. A save leaves the file readable by its owner only, and members of the wrong type
 * are ignored. The fixture points g_programFolder at a new folder and clears g_bootConfig before
 * each test; StartUp captures stdout over a load, then a save when the load fails.
 */
#include "vm/boot_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "vm/vm.h"

namespace {

namespace fs = std::filesystem;

// The exact bytes a default save must produce, with CRLF line ends, compared byte for byte with
// the file.
const char kDefaultText[] =
    "{\r\n"
    "    \"dev_id\": \"ESP32_WINDOWS_SIM\",\r\n"
    "    \"file_version\": \"0.8.6\",\r\n"
    "    \"zorv\": {},\r\n"
    "    \"mqtt\": {\r\n"
    "        \"enable\": false,\r\n"
    "        \"server\": \"localhost\",\r\n"
    "        \"port\": 1883,\r\n"
    "        \"retain\": false,\r\n"
    "        \"qos\": 0,\r\n"
    "        \"id\": \"ESP32_WINDOWS_SIM\",\r\n"
    "        \"user\": \"\",\r\n"
    "        \"password\": \"pqxw8067\",\r\n"
    "        \"clean_sessions\": true,\r\n"
    "        \"willTopic\": \"devices/ESP32_WINDOWS_SIM/status\",\r\n"
    "        \"willMessage\": \"{\\\"connected\\\": false}\",\r\n"
    "        \"willQoS\": 0,\r\n"
    "        \"willRetain\": false,\r\n"
    "        \"time_send\": true,\r\n"
    "        \"time_interval\": 60000,\r\n"
    "        \"status_send\": true\r\n"
    "    },\r\n"
    "    \"window\": {\r\n"
    "        \"scale\": 1\r\n"
    "    }\r\n"
    "}";

class BootConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps separate test processes off each other's file; removing the folder
    // first drops anything an earlier run left behind.
    folder_ = fs::temp_directory_path() / ("zorv_bootcfg_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // BootConfigPath is built from g_programFolder, so setting it here sends every load and save
    // to the temporary folder.
    snprintf(g_programFolder, sizeof g_programFolder, "%s", folder_.c_str());
    // Zeroing the settings means any value seen afterwards came from the load, with the window
    // scale starting at 1.
    memset(&g_bootConfig, 0, sizeof g_bootConfig);
    g_bootConfig.window.scale = 1;
  }
  void TearDown() override {
    // Clearing the folder name keeps later tests from writing into the folder that is removed
    // next.
    g_programFolder[0] = '\0';
    fs::remove_all(folder_);
  }
  fs::path File() const { return folder_ / "boot.cfg"; }
  // Binary mode writes and reads the bytes as given, so CRLF text is not translated either way.
  void Write(const std::string& text) { std::ofstream(File(), std::ios::binary) << text; }
  std::string Read() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Runs LoadBootConfig and, as the VM entry does, SaveBootConfig after a failure.
  std::string StartUp(bool* loaded = nullptr) {
    testing::internal::CaptureStdout();
    bool ok = LoadBootConfig();
    // A save follows only a failed load, so a good file is never rewritten.
    if (!ok) SaveBootConfig();
    if (loaded != nullptr) *loaded = ok;
    return testing::internal::GetCapturedStdout();
  }
  fs::path folder_;
};

TEST_F(BootConfigTest, MissingFileGetsDefaultTextWithCrLf) {
  EXPECT_EQ(BootConfigPath(), File().string());
  bool loaded = true;
  std::string out = StartUp(&loaded);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(BootConfigLoadState(), BOOT_CONFIG_MISSING);
  EXPECT_EQ(Read(), kDefaultText);
  std::string shown = kDefaultText;
  // The printed copy of the file shows each CRLF as a plain newline, so each carriage return is
  // removed.
  for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
  // The printed copy shows the password as asterisks, and the check after the output confirms the
  // real value never reaches stdout.
  shown.replace(shown.find("pqxw8067"), 8, "********");
  EXPECT_EQ(out,
            "Read config fail, apply default settings.\n"
            "Configuration saved successfully\n"
            "\n--- Contents of boot.cfg ---\n" +
                shown + "\n---------------------------\n");
  EXPECT_EQ(out.find("pqxw8067"), std::string::npos);

  // The next run reads what was written.
  memset(&g_bootConfig, 0, sizeof g_bootConfig);
  out = StartUp(&loaded);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(out, "Config Ok\n");
  EXPECT_STREQ(g_bootConfig.mqtt.server, "localhost");
  EXPECT_STREQ(g_bootConfig.mqtt.password, "pqxw8067");
  EXPECT_STREQ(g_bootConfig.mqtt.willMessage, "{\"connected\": false}");
  EXPECT_EQ(g_bootConfig.mqtt.timeInterval, 60000);
  EXPECT_TRUE(g_bootConfig.mqtt.cleanSession);
  // The successful second load leaves the file exactly as the first start wrote it.
  EXPECT_EQ(Read(), kDefaultText);
}

TEST_F(BootConfigTest, UnusableFileIsKeptAndDefaultsApply) {
  struct BrokenCase {
    const char* text;
    const char* message;
  };
  const BrokenCase cases[] = {
      {"", "Config file is empty, apply default settings.\n"},
      {"[]", "Root of config is not a JSON object.\n"},
      {"{\"mqtt\": {\"port\": 1883", "JSON parse fail, apply default settings.\n"},
      {"// comment\n{}", "JSON parse fail, apply default settings.\n"},
      {"{\"window\": {\"scale\": 2}} trailing", "JSON parse fail, apply default settings.\n"},
  };
  // For each case the file must survive unchanged and the settings must still end up at their
  // defaults.
  for (const BrokenCase& c : cases) {
    Write(c.text);
    memset(&g_bootConfig, 0, sizeof g_bootConfig);
    bool loaded = true;
    std::string out = StartUp(&loaded);
    EXPECT_FALSE(loaded) << c.text;
    EXPECT_EQ(BootConfigLoadState(), BOOT_CONFIG_UNUSABLE);
    EXPECT_EQ(out, std::string(c.message) + "The existing boot.cfg is kept unchanged.\n");
    EXPECT_EQ(Read(), c.text);
    EXPECT_STREQ(g_bootConfig.devId, "ESP32_WINDOWS_SIM");
    EXPECT_EQ(g_bootConfig.mqtt.port, 1883);
    EXPECT_EQ(g_bootConfig.window.scale, 1);
  }
  // A folder in the file's place cannot be read either; it stays a folder.
  fs::remove(File());
  // A folder with the file's name cannot be read, and the failed load must not replace it with a
  // file.
  fs::create_directory(File());
  std::string out = StartUp();
  EXPECT_EQ(out, "Read config fail, apply default settings.\nThe existing boot.cfg is kept unchanged.\n");
  EXPECT_TRUE(fs::is_directory(File()));
  // Nor a FIFO, which no one writes to: the load must not block on it.
  fs::remove(File());
  // A FIFO with no writer would block any read from it, so the load must refuse it without
  // reading.
  ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
  out = StartUp();
  EXPECT_EQ(out, "Read config fail, apply default settings.\nThe existing boot.cfg is kept unchanged.\n");
  EXPECT_TRUE(fs::is_fifo(File()));
  // A file of 100 MB (sparse: its size is all it has) is not a settings file.
  fs::remove(File());
  Write("{}");
  // 100 << 20 is 104857600 bytes, far above the 65536-byte limit; the size is reported before the
  // general read failure.
  fs::resize_file(File(), 100u << 20);
  out = StartUp();
  EXPECT_EQ(out,
            "Config file is too large (104857600 bytes, limit 65536 bytes).\n"
            "Read config fail, apply default settings.\nThe existing boot.cfg is kept unchanged.\n");
  EXPECT_EQ(fs::file_size(File()), 100u << 20);
}

// It holds the MQTT password: written for its owner only, also over a file
// that others could read.
TEST_F(BootConfigTest, WrittenForItsOwnerOnly) {
  Write("{}");
  // The file starts readable by others, so the save itself must narrow the mode.
  fs::permissions(File(), fs::perms(0644));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(LoadBootConfig());
  EXPECT_TRUE(SaveBootConfig());
  testing::internal::GetCapturedStdout();
  struct stat info;
  ASSERT_EQ(stat(File().c_str(), &info), 0);
  // Only the owner's read and write bits may remain.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(BootConfigTest, MembersAreReadAndMissingOnesTakeDefaults) {
  const std::string longId(40, 'd');
  // Members of the wrong type or out of range sit beside valid ones, so each is shown to be
  // skipped or kept on its own.
  Write("{\"dev_id\": \"" + longId +
        "\", \"mqtt\": {\"enable\": true, \"port\": \"1883\", \"qos\": 1.0, \"retain\": 1, "
        "\"willQoS\": 4294967297, \"user\": \"me\", \"time_interval\": -5}, \"window\": {\"scale\": 9}}");
  const std::string before = Read();
  bool loaded = false;
  EXPECT_EQ(StartUp(&loaded), "Config Ok\n");
  EXPECT_TRUE(loaded);
  // The 40-character id is cut to its first 29 characters.
  EXPECT_EQ(std::string(g_bootConfig.devId), longId.substr(0, 29));
  EXPECT_TRUE(g_bootConfig.mqtt.enable);
  EXPECT_EQ(g_bootConfig.mqtt.port, 1883);   // the string is ignored
  EXPECT_EQ(g_bootConfig.mqtt.qos, 0);       // a double is ignored
  EXPECT_FALSE(g_bootConfig.mqtt.retain);    // 1 is not a boolean
  // 4294967297 is 2^32 + 1; cutting it to 32 bits would give 1, so the 0 shows the value was
  // ignored.
  EXPECT_EQ(g_bootConfig.mqtt.willQos, 0);   // beyond 32 bits: ignored, not cut
  EXPECT_EQ(g_bootConfig.mqtt.timeInterval, -5);
  EXPECT_STREQ(g_bootConfig.mqtt.user, "me");
  EXPECT_STREQ(g_bootConfig.mqtt.server, "localhost");
  EXPECT_STREQ(g_bootConfig.mqtt.willTopic, "devices/ESP32_WINDOWS_SIM/status");
  // A scale of 9 is held at 4, the largest value accepted.
  EXPECT_EQ(g_bootConfig.window.scale, 4);
  EXPECT_EQ(Read(), before);

  // Scales of 0 and -3 fall back to 1, 5 is held at 4, 3 is kept, and the double 2.0 is ignored,
  // so the default of 1 applies.
  const std::pair<const char*, int> scales[] = {{"0", 1}, {"-3", 1}, {"3", 3}, {"5", 4}, {"2.0", 1}};
  for (const auto& [text, scale] : scales) {
    Write(std::string("{\"window\": {\"scale\": ") + text + "}}");
    StartUp();
    EXPECT_EQ(g_bootConfig.window.scale, scale) << text;
  }
}

}  // namespace
