// zorv-esp32 chip-info and mac with the fake esptool as the IDE's Python
// interpreter and a pseudo-terminal as the port.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "fakes/fake_tool.h"
#include "fakes/pseudo_terminal.h"
#include "tool_run.h"
#include "ide/support/qt_text.h"

namespace {

// Each test gets a fresh temporary folder, so the fake's scenario and its call log never carry
// over from another test.
class ChipToolTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, and temp_ is declared before fake_ and port_, so the
  // folder exists when they take paths inside it. Moving temp_ below them would hand them an
  // unmade directory.
  ChipToolTest() : fake_(temp_.path() + "/bin", "python3"), port_(temp_.path() + "/ttyESP") {}

  // ASSERT in SetUp stops the test before any run when socat failed, so a missing port shows as
  // this message rather than as unexpected tool output.
  void SetUp() override { ASSERT_TRUE(port_.Ready()) << "socat made no pseudo-terminal"; }

  // The fake is the python3 of the search path: the IDE's default interpreter.
  ToolRun run(const QStringList& arguments) const {
    // Both XDG homes point inside the temporary folder, so no real user config or data is touched;
    // the run folder checked in the first test lies under this data home. PATH holds only bin, so
    // the fake is the only python3 that can be found.
    return RunEsp32Tool(arguments, {{"XDG_CONFIG_HOME", temp_.path() + "/config"},
                                    {"XDG_DATA_HOME", temp_.path() + "/data"},
                                    {"PATH", temp_.path() + "/bin"}});
  }

  QTemporaryDir temp_;
  FakeTool fake_;
  PseudoTerminal port_;
};

// The chip is given in display form "ESP32-S3" but reaches esptool as "esp32s3". The summary is
// built from exactly two esptool calls, flash_id then read_mac, checked below in that order.
TEST_F(ChipToolTest, ChipInfoPrintsTheSummary) {
  fake_.UseScenario("chip_4mb");
  const ToolRun result = run({"chip-info", "--port", port_.path(), "--chip", "ESP32-S3"});
  // ASSERT stops here on a failed run and prints stderr, so the long output comparison is not
  // reported for a run that already failed.
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  EXPECT_EQ(Text(result.out),
            "Reading complete chip information...\n"
            "========================================\n"
            "ESP32 Chip Information\n"
            "========================================\n"
            "Chip Type: ESP32-XYZ-V3\n"
            "Revision: v3.1\n"
            "Features: Wi-Fi, BT, Dual Core, 240MHz, Vref calibration in eFuse\n"
            "Crystal: 40MHz\n"
            "----------------------------------------\n"
            "Flash Information\n"
            "----------------------------------------\n"
            "Flash Size: 4MB\n"
            "Flash Manufacturer: 20\n"
            "Flash Device: 4016\n"
            "Flash Type: quad (4 data lines)\n"
            "----------------------------------------\n"
            "MAC Address: 24:6f:28:ab:cd:ef\n"
            "========================================\n"
            "Device ID: ESP32AB286F24EFCD\n");
  const std::vector<FakeToolCall> calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  const QStringList prefix{"-u", "-m", "esptool", "--chip", "esp32s3", "--port", port_.path()};
  EXPECT_EQ(calls[0].arguments, prefix + QStringList{"flash_id"});
  EXPECT_EQ(calls[1].arguments, prefix + QStringList{"read_mac"});
  // The working folder of the tool run is data/ZorvIDE/run under the XDG_DATA_HOME set in run().
  EXPECT_EQ(calls[0].folder, temp_.path() + "/data/ZorvIDE/run");
}

// When the chip type cannot be read, only the opening line and the error line are printed, none of
// the summary block, and the exit code is 1.
TEST_F(ChipToolTest, ChipInfoThatReadsNoChipFails) {
  fake_.UseScenario("chip_no_type");
  const ToolRun result = run({"chip-info", "--port", port_.path(), "--chip", "esp32"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(Text(result.out), "Reading complete chip information...\n[Error] Failed to read chip information.\n");
}

// The three scenarios run in turn on the same fixture; each UseScenario changes what the fake
// answers to the runs after it.
TEST_F(ChipToolTest, MacPrintsTheAddress) {
  fake_.UseScenario("chip_4mb");
  ToolRun result = run({"mac", "--port", port_.path(), "--chip", "esp32"});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  EXPECT_EQ(Text(result.out),
            "Querying MAC address from device...\nMAC: 24:6f:28:ab:cd:ef\nDevice ID: ESP32AB286F24EFCD\n");

  // The hyphen-separated address is printed first and only then rejected, so the format check
  // comes after the echo and the run still ends with exit code 1.
  fake_.UseScenario("chip_bad_mac");
  result = run({"mac", "--port", port_.path(), "--chip", "esp32"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(Text(result.out),
            "Querying MAC address from device...\nMAC: 24-6f-28-ab-cd-ef\n"
            "[Error] Invalid MAC address: 24-6f-28-ab-cd-ef\n");

  // A failing esptool gives a fixed line on stdout and a zorv-esp32-prefixed line on stderr; only
  // the end of stderr is compared because a note comes before it.
  fake_.UseScenario("failure");
  result = run({"mac", "--port", port_.path(), "--chip", "esp32"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(Text(result.out), "Querying MAC address from device...\nFailed to retrieve MAC Address.\n");
  // After the note on the interpreter taken from the search path.
  EXPECT_TRUE(result.err.endsWith("\nzorv-esp32: Error reading MAC address.\n")) << Text(result.err);
}

// Every refused port gives the same "No COM port" message, whatever the reason for refusing it.
TEST_F(ChipToolTest, RefusedPortsAndWrongWordsStartNothing) {
  fake_.UseScenario("chip_4mb");
  for (const char* command : {"chip-info", "mac"}) {
    // The candidates are empty, the word None, a socket URL, something that looks like an option,
    // and an existing path that is not the pseudo-terminal.
    for (const char* port : {"", "None", "socket://127.0.0.1:1", "-x", "/etc/hostname"}) {
      const ToolRun result = run({command, "--port", port, "--chip", "esp32"});
      EXPECT_EQ(result.exitCode, 1) << command << " " << port;
      EXPECT_EQ(Text(result.out),
                "[Error] No COM port has been selected. Please select a valid COM port to proceed.\n")
          << command << " " << port;
    }
    // A missing --port, a missing --chip or an extra word each end in exit code 1; the output of
    // these runs is not compared.
    EXPECT_EQ(run({command, "--chip", "esp32"}).exitCode, 1);
    EXPECT_EQ(run({command, "--port", port_.path()}).exitCode, 1);
    EXPECT_EQ(run({command, "--port", port_.path(), "--chip", "esp32", "extra"}).exitCode, 1);
  }
  // chip_4mb is loaded, so any run that reached esptool would have been answered and logged. An
  // empty call list shows that every refusal above happens before the interpreter starts.
  EXPECT_TRUE(fake_.Calls().empty());
}

}  // namespace
