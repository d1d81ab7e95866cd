// The chip information reader: what it reads from esptool's output, the
// summary it logs, the commands it runs through the fake esptool, the port
// check before any run, and tools that flood standard error or hang.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#include "fakes/fake_tool.h"
#include "fakes/pseudo_terminal.h"
#include "ide/esp32/core/board_reads.h"
#include "ide/esp32/core/chip_reader.h"
#include "ide/esp32/core/esptool_port.h"
#include "ide/esp32/core/flash_options.h"
#include "log_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(ParseFlashIdOutput, ReadsTheLabelledValues) {
  // Lines end in \r\n, \n or a lone \r, and all three split lines; values are trimmed, as the
  // Features line with its extra spaces shows.
  const TESP32ChipInfo info = ParseFlashIdOutput(
      "Chip type:          ESP32-D0WD-V3 (revision 3.1)\r\n"
      "Features:  Wi-Fi, BT  \n"
      "Crystal frequency:  40MHz\r"
      "Manufacturer: 20\n"
      "Device: 4016\n"
      "Detected flash size: 8MB\n"
      "Flash type set in eFuse: quad (4 data lines)\n"
      "MAC: 24:6f:28:ab:cd:ef\n");
  // "(revision 3.1)" is split off: the type keeps what comes before it, the revision takes the
  // number inside.
  EXPECT_EQ(info.ChipType, "ESP32-D0WD-V3");
  EXPECT_EQ(info.Revision, "3.1");
  EXPECT_EQ(info.Features, "Wi-Fi, BT");
  EXPECT_EQ(info.Crystal, "40MHz");
  EXPECT_EQ(info.FlashManufacturer, "20");
  EXPECT_EQ(info.FlashDevice, "4016");
  EXPECT_EQ(info.FlashSize, "8MB");
  EXPECT_EQ(info.FlashType, "quad (4 data lines)");
  // The MAC line is present, but flash_id parsing leaves MAC empty; ParseMacOutput fills it from
  // read_mac's output.
  EXPECT_EQ(info.MAC, "");
}

// The values read, "Name=value" for each that is not empty.
std::string Described(const TESP32ChipInfo& info) {
  // The fields are listed in a fixed order, so expected strings follow this order rather than the
  // order of the tool's output.
  const std::pair<const char*, const QString*> fields[] = {
      {"ChipType", &info.ChipType},       {"Features", &info.Features},
      {"Revision", &info.Revision},       {"FlashManufacturer", &info.FlashManufacturer},
      {"FlashDevice", &info.FlashDevice}, {"FlashSize", &info.FlashSize},
      {"FlashType", &info.FlashType},     {"Crystal", &info.Crystal},
      {"MAC", &info.MAC}};
  std::string result;
  for (const auto& [name, value] : fields) {
    // Empty values are skipped and the rest joined with "; ", so a result with nothing read
    // describes as "".
    if (value->isEmpty()) continue;
    if (!result.empty()) result += "; ";
    result += std::string(name) + "=" + value->toStdString();
  }
  return result;
}

TEST(ParseFlashIdOutput, FirstLabelDecidesAndLaterLinesOverwrite) {
  const struct {
    const char* output;
    const char* read;
  } cases[] = {
      // A type without a revision stays whole but for what follows a '('.
      {"Chip type: ESP32-S3 (QFN56)\n", "ChipType=ESP32-S3 (QFN56)"},
      {"Chip type: ESP32-P4\n", "ChipType=ESP32-P4"},
      {"Chip type: ESP32-S3 (QFN56) (revision v0.2)\n", "ChipType=ESP32-S3; Revision=v0.2"},
      {"Chip type: ESP32-XYZ-V3 (revision v3.1)\n", "ChipType=ESP32-XYZ-V3; Revision=v3.1"},
      {"Detected flash size: 4MB\nDetected flash size: 16MB\n", "FlashSize=16MB"},
      // "Device:" comes before "Detected flash size:" in the order of tests.
      {"Device: Detected flash size: 4MB\n", "FlashDevice=Detected flash size: 4MB"},
      {"Flash type without a colon\n", "FlashType=Flash type without a colon"},
      // The older esptool layout has none of the labels.
      {"Chip is ESP32-D0WD-V3 (revision v3.1)\nCrystal is 40MHz\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Described(ParseFlashIdOutput(QString::fromUtf8(c.output))), c.read) << c.output;
}

TEST(ParseMacOutput, TakesTheFirstMacLine) {
  // The first MAC line wins and is trimmed; the later BASE MAC line is ignored.
  EXPECT_EQ(ParseMacOutput("Chip type: ESP32\nMAC:   24:6f:28:ab:cd:ef  \nBASE MAC: 00:00:00:00:00:00\n"),
            "24:6f:28:ab:cd:ef");
  // Output without a MAC line gives an empty string.
  EXPECT_EQ(ParseMacOutput("no address\n"), "");
}

TEST(LogChipInfoSummary, LeavesOutEmptyValues) {
  LogPieces pieces;
  TESP32ChipInfo info;
  info.ChipType = "ESP32-P4";
  info.FlashSize = "16MB";
  // Only chip type and flash size are set: their lines appear, while the banner, headings and
  // separators are logged in any case.
  LogChipInfoSummary(info, pieces.log());
  EXPECT_EQ(pieces.text(),
            "<FFFFFF>========================================\n"
            "<57C2FF>ESP32 Chip Information\n"
            "<FFFFFF>========================================\n"
            "<C0C0C0>Chip Type: ESP32-P4\n"
            "<FFFFFF>----------------------------------------\n"
            "<57C2FF>Flash Information\n"
            "<FFFFFF>----------------------------------------\n"
            "<C0C0C0>Flash Size: 16MB\n"
            "<FFFFFF>----------------------------------------\n"
            "<FFFFFF>========================================");
}

// Each test gets a python3 in temp/bin that records its calls and answers from a named scenario,
// plus a pseudo-terminal that serves as the serial port.
class ChipReaderTest : public ::testing::Test {
 protected:
  ChipReaderTest() : fake_(temp_.path() + "/bin", "python3"), port_(temp_.path() + "/ttyESP") {}

  void SetUp() override { ASSERT_TRUE(port_.Ready()) << "socat made no pseudo-terminal"; }

  // The scenario is chosen before the reader is built; the reader logs into pieces_, so tests
  // compare colour-tagged log text.
  TESP32ChipReader reader(const QString& scenario, const QString& port) {
    fake_.UseScenario(scenario);
    TESP32ChipReader result(port, "ESP32", fake_.path());
    result.OnLog = pieces_.log();
    return result;
  }
  TESP32ChipReader reader(const QString& scenario) { return reader(scenario, port_.path()); }

  // The expected arguments: unbuffered Python running esptool as a module, the chip in lower case
  // though the reader is given "ESP32", then port and command.
  QStringList esptool(const QString& command) const {
    return {"-u", "-m", "esptool", "--chip", "esp32", "--port", port_.path(), command};
  }

  QTemporaryDir temp_;
  FakeTool fake_;
  PseudoTerminal port_;
  LogPieces pieces_;
};

TEST_F(ChipReaderTest, ReadsChipInformationAndLogsTheSummary) {
  TESP32ChipInfo info;
  // A full read runs flash_id and then read_mac, two calls in that order.
  ASSERT_TRUE(reader("chip_4mb").ReadChipInfo(info));
  const std::vector<FakeToolCall> calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].arguments, esptool("flash_id"));
  EXPECT_EQ(calls[1].arguments, esptool("read_mac"));
  EXPECT_EQ(info.ChipType, "ESP32-XYZ-V3");
  EXPECT_EQ(info.Revision, "v3.1");
  EXPECT_EQ(info.MAC, "24:6f:28:ab:cd:ef");
  // 4MB is 4 × 1024 × 1024 = 4194304 bytes.
  EXPECT_EQ(FlashSizeToBytes(info.FlashSize), 4194304);
  EXPECT_EQ(pieces_.text(),
            "<57C2FF>Reading complete chip information...\n"
            "<FFFFFF>========================================\n"
            "<57C2FF>ESP32 Chip Information\n"
            "<FFFFFF>========================================\n"
            "<C0C0C0>Chip Type: ESP32-XYZ-V3\n"
            "<C0C0C0>Revision: v3.1\n"
            "<C0C0C0>Features: Wi-Fi, BT, Dual Core, 240MHz, Vref calibration in eFuse\n"
            "<C0C0C0>Crystal: 40MHz\n"
            "<FFFFFF>----------------------------------------\n"
            "<57C2FF>Flash Information\n"
            "<FFFFFF>----------------------------------------\n"
            "<C0C0C0>Flash Size: 4MB\n"
            "<C0C0C0>Flash Manufacturer: 20\n"
            "<C0C0C0>Flash Device: 4016\n"
            "<C0C0C0>Flash Type: quad (4 data lines)\n"
            "<FFFFFF>----------------------------------------\n"
            "<C0C0C0>MAC Address: 24:6f:28:ab:cd:ef\n"
            "<FFFFFF>========================================");
}

TEST_F(ChipReaderTest, FlashSizesOfOtherBoards) {
  const struct {
    const char* scenario;
    const char* type;
    int64_t bytes;
  } cases[] = {{"chip_16mb", "ESP32-S3", 16777216}, {"chip_2mb", "ESP32-XYZ-V3", 2097152}};
  for (const auto& c : cases) {
    fake_.UseScenario(c.scenario);
    TESP32ChipInfo info;
    // The static overload takes a null log; the chip type read comes from the scenario, not from
    // "esp32s3".
    ASSERT_TRUE(TESP32ChipReader::ReadChipInfo(port_.path(), "esp32s3", fake_.path(), info, nullptr)) << c.scenario;
    EXPECT_EQ(info.ChipType, c.type);
    EXPECT_EQ(FlashSizeToBytes(info.FlashSize), c.bytes) << c.scenario;
  }
}

TEST_F(ChipReaderTest, WithoutAChipTypeTheReadFailsAndNoSummaryIsLogged) {
  TESP32ChipInfo info;
  // Without a chip type the read fails, yet both commands ran and the MAC was still filled; only
  // the opening line is logged, no summary.
  EXPECT_FALSE(reader("chip_no_type").ReadChipInfo(info));
  EXPECT_EQ(info.ChipType, "");
  EXPECT_EQ(info.MAC, "24:6f:28:ab:cd:ef");
  EXPECT_EQ(pieces_.text(), "<57C2FF>Reading complete chip information...");
  EXPECT_EQ(fake_.Calls().size(), 2u);
}

TEST_F(ChipReaderTest, ReadsTheMacAddress) {
  QString mac;
  // ReadMacAddress runs read_mac only.
  reader("chip_4mb").ReadMacAddress(mac);
  EXPECT_EQ(mac, "24:6f:28:ab:cd:ef");
  EXPECT_EQ(pieces_.text(), "<57C2FF>Querying MAC address from device...\n<C0C0C0>MAC: 24:6f:28:ab:cd:ef");
  ASSERT_EQ(fake_.Calls().size(), 1u);
  EXPECT_EQ(fake_.Calls()[0].arguments, esptool("read_mac"));

  pieces_.pieces.clear();
  // A failing tool clears a mac that already held a value and logs a red failure line.
  reader("failure").ReadMacAddress(mac);
  EXPECT_EQ(mac, "");
  EXPECT_EQ(pieces_.text(), "<57C2FF>Querying MAC address from device...\n<FF0000>Failed to retrieve MAC Address.");
}

TEST_F(ChipReaderTest, PortsThatAreNoLocalSerialDeviceAreRefusedBeforeAnythingStarts) {
  const QString regularFile = temp_.path() + "/not-a-port";
  QFile file(regularFile);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // Refused: empty text, "None", network URLs, an option-like "-x", a regular file, a folder, a
  // relative name, a missing path, and a path below a non-folder.
  const QString refused[] = {"",  "None", "socket://127.0.0.1:1", "rfc2217://127.0.0.1:4000", "-x", regularFile,
                             temp_.path(), "ttyESP", temp_.path() + "/missing", "/dev/null/x"};
  for (const QString& port : refused) {
    EXPECT_FALSE(IsEsptoolSerialPort(port)) << port.toStdString();
    pieces_.pieces.clear();
    TESP32ChipInfo info;
    // ReadChipInfo logs the no-port error, while ReadMacAddress just clears mac and logs nothing.
    EXPECT_FALSE(reader("chip_4mb", port).ReadChipInfo(info));
    EXPECT_EQ(pieces_.text(), "<FF0000>[Error] No COM port has been selected.") << port.toStdString();
    pieces_.pieces.clear();
    QString mac = "kept?";
    reader("chip_4mb", port).ReadMacAddress(mac);
    EXPECT_EQ(mac, "");
    EXPECT_TRUE(pieces_.pieces.empty()) << pieces_.text();
  }
  // No refused port started the tool.
  EXPECT_TRUE(fake_.Calls().empty());
  EXPECT_TRUE(IsEsptoolSerialPort(port_.path()));
}

TEST(DeviceIdFromMac, NamesTheDeviceOrLogsTheRejectedText) {
  const struct {
    const char* mac;
    const char* id;
  } cases[] = {{"24:6F:28:AB:CD:EF", "ESP32AB286F24EFCD"},
               {"f4:12:fa:01:02:03", "ESP3201FA12F40302"},
               {"24-6f-28-ab-cd-ef", ""},
               {"24:6f:28:ab:cd", ""},
               {"24:6f:28:ab:cd:eg", ""}};
  // Wrong separators, five bytes or a non-hex digit give an empty id and one red line quoting the
  // text; valid MACs log nothing. Traced: f4:12:fa:01:02:03 gives ESP32, 01 FA 12 F4, then 03 02.
  for (const auto& c : cases) {
    LogPieces pieces;
    EXPECT_EQ(DeviceIdFromMac(c.mac, pieces.log()), c.id) << c.mac;
    EXPECT_EQ(pieces.text(), *c.id ? "" : "<FF0000>[Error] Invalid MAC address: " + std::string(c.mac)) << c.mac;
  }
}

TEST_F(ChipReaderTest, TheBoardButtonsCheckThePortAndReportAFailedRead) {
  fake_.UseScenario("chip_no_type");
  TESP32ChipInfo info;
  // After the reader's opening line, the board function logs its own failure line in another
  // colour.
  EXPECT_FALSE(ReadBoardChipInfo(port_.path(), "esp32", fake_.path(), info, pieces_.log()));
  EXPECT_EQ(pieces_.text(),
            "<57C2FF>Reading complete chip information...\n<FF3030>[Error] Failed to read chip information.");

  // For each refused port both board functions log the two-colour no-port line and run nothing.
  for (const QString& port : {QString(), QString("None"), QString("rfc2217://127.0.0.1:4000")}) {
    pieces_.pieces.clear();
    EXPECT_FALSE(ReadBoardChipInfo(port, "esp32", fake_.path(), info, pieces_.log()));
    EXPECT_EQ(pieces_.text(),
              "<FF3030>[Error] <50C8B0>No COM port has been selected. Please select a valid COM port to proceed.");
    pieces_.pieces.clear();
    EXPECT_EQ(ReadBoardMac(port, "esp32", fake_.path(), pieces_.log()), "");
    EXPECT_EQ(pieces_.text(),
              "<FF3030>[Error] <50C8B0>No COM port has been selected. Please select a valid COM port to proceed.");
  }
  // Only the two calls of the first read, with the real port, reached the tool.
  EXPECT_EQ(fake_.Calls().size(), 2u);
}

TEST(LogNoComPortSelected, IsOneLineInTwoColours) {
  LogPieces pieces;
  LogNoComPortSelected(pieces.log());
  EXPECT_EQ(pieces.text(),
            "<FF3030>[Error] <50C8B0>No COM port has been selected. Please select a valid COM port to proceed.");
}

TEST_F(ChipReaderTest, AMissingInterpreterIsReported) {
  // The interpreter path does not exist, so no process can start.
  TESP32ChipReader missing(port_.path(), "esp32", temp_.path() + "/nowhere/python3");
  missing.OnLog = pieces_.log();
  TESP32ChipInfo info;
  EXPECT_FALSE(missing.ReadChipInfo(info));
  QString output;
  EXPECT_FALSE(missing.RunEsptool("read_mac", output));
  // Two lines: ReadChipInfo's with the "[Error]" prefix, then RunEsptool's without it.
  EXPECT_EQ(pieces_.text(), "<FF0000>[Error] Embedded Python not found: " + temp_.path().toStdString() +
                                "/nowhere/python3\n<FF0000>Embedded Python not found: " +
                                temp_.path().toStdString() + "/nowhere/python3");
}

TEST_F(ChipReaderTest, AFloodOnStandardErrorIsDrainedAndCut) {
  TESP32ChipReader flooded = reader("chip_stderr_burst");
  QString output;
  const auto start = Clock::now();
  // The scenario floods standard error; the 20-second bound checks that the reader drains it
  // instead of stalling on a full pipe.
  ASSERT_TRUE(flooded.RunEsptool("flash_id", output));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(output.contains("Detected flash size: 4MB"));
  EXPECT_TRUE(output.endsWith("\n(output truncated)\n"));
  // Output is cut near kMaxOutputBytes and marked; 32 spare bytes cover the 20-byte "\n(output
  // truncated)\n".
  EXPECT_LE(output.toUtf8().size(), TESP32ChipReader::kMaxOutputBytes + 32);

  TESP32ChipInfo info;
  // The flash size line came before the cut, so it still parses.
  EXPECT_TRUE(flooded.ReadChipInfo(info));
  EXPECT_EQ(info.FlashSize, "4MB");
}

TEST_F(ChipReaderTest, AHangingToolIsEndedAtTheLimit) {
  TESP32ChipReader hanging = reader("hang");
  // 500 ms appears in the messages as "0.5 s".
  hanging.TimeLimitMs = 500;
  TESP32ChipInfo info;
  const auto start = Clock::now();
  EXPECT_FALSE(hanging.ReadChipInfo(info));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  // A timed-out read leaves info equal to a default TESP32ChipInfo, and the time-out error is
  // logged twice.
  EXPECT_EQ(info, TESP32ChipInfo{});
  EXPECT_EQ(pieces_.text(),
            "<57C2FF>Reading complete chip information...\n"
            "<FF0000>Error: esptool did not finish within 0.5 s.\n"
            "<FF0000>Error: esptool did not finish within 0.5 s.");

  pieces_.pieces.clear();
  QString mac;
  // The same hanging tool in ReadMacAddress logs the time-out and then the failure line.
  hanging.ReadMacAddress(mac);
  EXPECT_EQ(pieces_.text(),
            "<57C2FF>Querying MAC address from device...\n"
            "<FF0000>Error: esptool did not finish within 0.5 s.\n"
            "<FF0000>Failed to retrieve MAC Address.");
}

}  // namespace
