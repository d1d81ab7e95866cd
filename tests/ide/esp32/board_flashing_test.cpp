// Flashing and deployment with the fake esptool as the Python interpreter, a
// pseudo-terminal as the port and the fake partition generator and
// mklittlefs: the esptool command lines, the refusals before anything starts,
// and the console of each action as golden text.
#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

#include "deploy_support.h"
#include "ide/esp32/core/board_flashing.h"
#include "ide/esp32/core/partition_csv.h"
#include "ide/esp32/core/port_scan.h"
#include "ide/support/qt_text.h"

namespace {

class BoardFlashingTest : public DeployFixture {
 protected:
  // The partition generator and template of another chip's folder.
  void AddChipTree(const QString& chip) {
    // Each further chip gets its own fake gen_esp32part in that chip's tools folder, kept alive in
    // extraTools_ for the test's length, together with the partition template.
    extraTools_.push_back(std::make_unique<FakeTool>(GetChipToolsFolder(vm(), chip), "gen_esp32part"));
    extraTools_.back()->UseScenario("gen_esp32part");
    UseTemplate(ReadBytes(DeployFixturePath("partitions_template.csv")), chip);
  }
  void SelectChip(const QString& chip, const QString& mode) {
    // The modes are reloaded for the new chip before the mode is selected, and the ASSERT stops
    // the test if that chip does not offer the mode.
    settings_.mcu.setText(ChipDisplayName(chip));
    LoadFlashModes(settings_);
    ASSERT_TRUE(settings_.flashMode.setText(mode)) << Text(mode);
  }
  QStringList LastEsptoolArguments() const {
    const std::vector<FakeToolCall> calls = esptool_.Calls();
    // Returns the arguments of the most recent esptool run, or an empty list when esptool never
    // ran, so a comparison fails instead of reading past an empty vector.
    return calls.empty() ? QStringList() : calls.back().Seen();
  }

  // The console of action on a board that takes the write, then on one
  // whose esptool fails it (exit 2), against two golden files.
  template <class Action>
  void ExpectConsoles(Action action, bool succeeds, const char* okName, const char* failedName) {
    EXPECT_EQ(action(), succeeds);
    ExpectDeployGolden(okName, Log());
    // Clearing the log keeps the failing run's golden text free of the first run.
    log_.pieces.clear();
    esptool_.SetScenario(BoardScenario("chip_4mb", "failure"));
    EXPECT_FALSE(action());
    ExpectDeployGolden(failedName, Log());
  }

  std::vector<std::unique_ptr<FakeTool>> extraTools_;
};

TEST_F(BoardFlashingTest, FirmwareCommandLines) {
  struct Case {
    const char* chip;
    const char* mode;
    const char* baud;
    const char* address;
    const char* bootloader;
    const char* flashMode;
    const char* flashFreq;
  };
  // Each row gives the chip, the mode, the baud rate, and the bootloader address and file expected
  // on the command line. The mode text yields --flash-mode and --flash-freq, e.g. "80MHz-QIO"
  // gives "qio" and "80m".
  const Case cases[] = {
      {"ESP32", "40MHz-DIO", "115200", "0x1000", "bootloader_dio_40m.bin", "dio", "40m"},
      {"ESP32-S3", "80MHz-QIO", "921600", "0x0", "bootloader_qio_80m.bin", "qio", "80m"},
      {"ESP32-P4", "40MHz-DIO", "460800", "0x2000", "bootloader_dio_40m.bin", "dio", "40m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    // Only chips other than the ESP32 get a tree added here.
    if (QString(c.chip) != "ESP32") AddChipTree(c.chip);
    SelectChip(c.chip, c.mode);
    ASSERT_TRUE(settings_.baudRate.setText(c.baud));
    EXPECT_TRUE(FlashVMFirmware(action_));
    const QString folder = vm() + "/" + ChipFolderName(c.chip);
    // The expected command writes the bootloader, the generated partition table at 0x8000 and the
    // firmware at 0x10000, all from this chip's folder.
    const QStringList expected{"-u", "-m", "esptool", "--chip", NormalizeChipName(c.chip), "--port", port_.path(),
                               "--baud", c.baud, "--before", "default-reset", "--after", "hard-reset",
                               "write-flash", "-z", "--flash-mode", c.flashMode, "--flash-freq", c.flashFreq,
                               "--flash-size", "detect", c.address, folder + "/boot/" + c.bootloader,
                               "0x8000", "fd:" + GetPartitionsBinPath(project()), "0x10000",
                               folder + "/firmware/firmware.bin"};
    EXPECT_EQ(LastEsptoolArguments(), expected);
    EXPECT_TRUE(log_.golden().contains("ZORV VM firmware successfully saved.")) << Log();
    // Clearing the log after each row keeps the next row's check to its own run.
    log_.pieces.clear();
  }
}

TEST_F(BoardFlashingTest, UploadWritesTheImageAtTheStorageOffset) {
  // 3145728 is 0x300000, the address on the command line; FlashAddressText writes upper-case
  // hexadecimal digits, as 0x2A0000 shows.
  UseStorageOffset(3145728);
  ASSERT_TRUE(settings_.baudRate.setText("921600"));
  ASSERT_TRUE(UploadProgram(action_)) << Log();
  const QStringList expected{"-u", "-m", "esptool", "--chip", "esp32", "--port", port_.path(), "--baud", "921600",
                             "--before", "default-reset", "--after", "hard-reset", "write-flash", "-z",
                             "--flash-mode", "dio", "--flash-freq", "40m", "--flash-size", "detect",
                             "0x8000", "fd:" + GetPartitionsBinPath(project()), "0x300000",
                             "fd:" + GetLittleFSImagePath(project())};
  EXPECT_EQ(LastEsptoolArguments(), expected);
  EXPECT_EQ(Text(FlashAddressText(3145728)), "0x300000");
  EXPECT_EQ(Text(FlashAddressText(0x2a0000)), "0x2A0000");
}

TEST_F(BoardFlashingTest, RefusedBeforeAnythingStarts) {
  settings_.comPort = "None";
  // With the port "None", each action refuses and logs the same error once.
  FlashVMFirmware(action_);
  EXPECT_FALSE(UploadProgram(action_));
  EXPECT_EQ(Log(),
            "<FF3030>[Error] <50C8B0>No COM port has been selected. Please select a valid COM port to proceed.\n"
            "<FF3030>[Error] <50C8B0>No COM port has been selected. Please select a valid COM port to proceed.");
  settings_.comPort = port_.path();

  log_.pieces.clear();
  // Adding "80MHz-QIO" to the items lets setText select it. Changing the chip text without
  // reloading the modes then leaves a mode the P4 does not offer, so all three actions report an
  // invalid configuration.
  settings_.flashMode.items << "80MHz-QIO";
  settings_.flashMode.setText("80MHz-QIO");
  settings_.mcu.setText("ESP32-P4");  // offers 40MHz-DIO only
  FlashVMFirmware(action_);
  EXPECT_FALSE(UploadProgram(action_));
  EXPECT_FALSE(DeployFromSavedConfiguration(action_));
  EXPECT_EQ(Log(), "<FF0000>Error: Invalid configuration\n<FF0000>Error: Invalid configuration\n"
                   "<FF0000>Error: Invalid configuration");
  // Restores a valid chip and mode for the steps that follow.
  SelectChip("ESP32", "40MHz-DIO");

  log_.pieces.clear();
  {
    // While the guard lives, IsRunning is true and both actions refuse with a warning; leaving the
    // block releases it.
    const BoardOperationGuard running(&runner_, log_.log());
    EXPECT_TRUE(BoardOperationGuard::IsRunning());
    FlashVMFirmware(action_);
    EXPECT_FALSE(DeployFromSavedConfiguration(action_));
  }
  EXPECT_FALSE(BoardOperationGuard::IsRunning());
  EXPECT_EQ(Log(), "<FFFF00>Another ESP32 operation is running.\n<FFFF00>Another ESP32 operation is running.");

  log_.pieces.clear();
  // A missing Python interpreter is reported through the prompter, not the log, and no tool is
  // started.
  action_.python = temp_.path() + "/no/python3";
  FlashVMFirmware(action_);
  EXPECT_FALSE(UploadProgram(action_));
  EXPECT_EQ(prompter_.texts(), QStringList({"Embedded Python not found: " + action_.python,
                                            "Embedded Python not found: " + action_.python}));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(CallCount(), 0u);
}

TEST_F(BoardFlashingTest, DetectedTwoMegabyteBoardIsFlashed) {
  esptool_.SetScenario(BoardScenario("chip_2mb", "write_done"));
  // With the storage at 0x110000 on a detected 2 MB chip, LittleFS gets 0x200000 − 0x110000 =
  // 0xF0000 bytes, the 960 KB the log shows.
  UseStorageOffset(0x110000);
  FlashVMFirmware(action_);
  // The detected size replaces the configured "4 MB" in the settings.
  EXPECT_EQ(Text(settings_.flashSize.text()), "2 MB");
  EXPECT_TRUE(log_.golden().contains("<00FF00>Detected flash size: 2 MB\n"
                                     "<FFFF00>Warning: Configured size (4 MB) differs from detected (2 MB).\n"
                                     "<FFFF00>Using detected flash size for operation.\n"))
      << Log();
  EXPECT_TRUE(log_.golden().contains("LittleFS size=0xF0000 (960 KB)")) << Log();
  // A successful run ends with the success line and a rule of 69 dashes.
  EXPECT_TRUE(log_.golden().endsWith("<52FF26>ZORV VM firmware successfully saved.\n<52FF26>" + QString(69, '-')))
      << Log();
}

TEST_F(BoardFlashingTest, FlashFirmwareConsole) {
  ExpectConsoles([this] { return FlashVMFirmware(action_); }, true, "firmware_ok.golden", "firmware_failed.golden");
}

TEST_F(BoardFlashingTest, UploadProgramConsole) {
  // Writes a program into the flash folder first, so the upload has a file to pack.
  WriteFileBytes(flashFolder() + "/main.zxr", "program");
  ExpectConsoles([this] { return UploadProgram(action_); }, true, "upload_ok.golden", "upload_failed.golden");
}

TEST_F(BoardFlashingTest, RunDeploymentConsole) {
  settings_.comPort = "None";
  // Without a port, deployment has its own message pointing to ESP32 Tools and starts no tool.
  EXPECT_FALSE(DeployFromSavedConfiguration(action_));
  EXPECT_EQ(Log(), "<FF0000>Error: No COM port configured. Please open ESP32 Tools and select a port.");
  EXPECT_EQ(CallCount(), 0u);

  settings_.comPort = port_.path();
  log_.pieces.clear();
  ExpectConsoles([this] { return DeployFromSavedConfiguration(action_); }, true, "deploy_ok.golden",
                 "deploy_failed.golden");
}

TEST_F(BoardFlashingTest, TheWindowCancelsTheRunningWrite) {
  QByteArray scenario = BoardScenario("chip_4mb", "write_done");
  // Puts a hang step first in esptool's write-flash run, so the write lasts until it is cancelled.
  scenario.replace(R"("write-flash": [)", R"("write-flash": [{"hang": true},)");
  esptool_.SetScenario(scenario);
  // The partition generator is the first tool the runner starts, esptool the second.
  int starts = 0;
  QObject::connect(&runner_, &ToolRunner::RunningChanged, [&starts](bool running) {
    // On the second start, which is esptool's, a cancel is queued for 100 ms later, so it lands
    // while the write hangs.
    if (running && ++starts == 2) QTimer::singleShot(100, [] { BoardOperationGuard::CancelRunning(); });
  });
  EXPECT_FALSE(FlashVMFirmware(action_));
  // A cancelled write logs the cancellation and then the firmware failure, each followed by a
  // 69-dash rule.
  EXPECT_TRUE(log_.golden().endsWith("<FF0000>Operation cancelled.\n<FF0000>" + QString(69, '-') +
                                     "\n<FF0000>Error: failed to save ZORV VM firmware.\n<FF0000>" + QString(69, '-')))
      << Log();
  // The guard is released after a cancelled run as well.
  EXPECT_FALSE(BoardOperationGuard::IsRunning());
}

TEST_F(BoardFlashingTest, FlashLittleFSImageNeedsThePartitionTable) {
  // Without partitions.csv, the action logs its path, with the temporary folder shown as <tmp>,
  // and a hint to build LittleFS first.
  EXPECT_FALSE(FlashLittleFSImage(action_));
  EXPECT_EQ(Log(),
            "<FF0000>Error: partitions.csv not found: <tmp>/project/Build/Deploy/partitions.csv\n"
            "<FFFF00>Hint: Run \"Build LittleFS\" first to generate the partition table.");
  // A table with no "storage" row also refuses, and in both cases no tool is called.
  WriteFileBytes(GetPartitionsCsvPath(project()), "nvs, data, nvs, 0x9000, 0x5000,\n");
  log_.pieces.clear();
  EXPECT_FALSE(FlashLittleFSImage(action_));
  EXPECT_EQ(Log(), "<FF0000>Error: Could not read LittleFS offset from partitions.csv (partition \"storage\").");
  EXPECT_EQ(CallCount(), 0u);
}

TEST(PortScanTest, EntriesSplitAndTheShownPortKept) {
  struct Case {
    QStringList entries;
    QString current;
    QStringList ports;
    QString selected;
    const char* log;
  };
  // Entries are "path = description", and the description is trimmed and ends at the next "="
  // ("a=b" gives "a"). An entry without "=" logs only the path. The current port stays selected
  // when it is listed, and otherwise the first port is chosen ("None" gives "/dev/ttyS0"). With no
  // ports the selection is empty.
  const Case cases[] = {
      {{"/dev/ttyUSB0 = usb-Silicon_Labs_CP2102", "/dev/ttyACM0 = "}, "/dev/ttyACM0", {"/dev/ttyUSB0", "/dev/ttyACM0"},
       "/dev/ttyACM0",
       "<C0C0C0>Scanning COM ports...\n<50C8B0>  Found: /dev/ttyUSB0 - usb-Silicon_Labs_CP2102\n"
       "<50C8B0>  Found: /dev/ttyACM0 - \n<00D200>Scan complete: 2 port(s) found."},
      {{"/dev/ttyS0", "/dev/ttyUSB1 = a=b"}, "None", {"/dev/ttyS0", "/dev/ttyUSB1"}, "/dev/ttyS0",
       "<C0C0C0>Scanning COM ports...\n<50C8B0>  Found: /dev/ttyS0\n<50C8B0>  Found: /dev/ttyUSB1 - a\n"
       "<00D200>Scan complete: 2 port(s) found."},
      {{}, "/dev/ttyUSB0", {}, "", "<C0C0C0>Scanning COM ports...\n<FFFF00>Scan complete: No COM ports detected."},
  };
  for (const Case& c : cases) {
    LogPieces log;
    const PortScanResult result = ScanPorts(c.entries, c.current, log.log());
    EXPECT_EQ(result.ports, c.ports);
    EXPECT_EQ(Text(result.selected), Text(c.selected));
    EXPECT_EQ(log.text(), c.log);
  }
}

}  // namespace
