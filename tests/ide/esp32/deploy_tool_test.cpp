// zorv-esp32's board commands on a project whose active profile names a
// pseudo-terminal: the fake esptool is the IDE's Python interpreter, the
// fake partition generator and mklittlefs stand in the ESP32 VM folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "deploy_support.h"
#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/board_flashing.h"
#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/support/run_tool.h"
#include "tool_run.h"
#include "ide/support/qt_text.h"
#include "support/hostile_files.h"

namespace {

// Each test gets its own temporary tree: IDE settings whose Python interpreter is the fake
// esptool, fake chip tools in the VM folder, and a project whose active profile names a
// pseudo-terminal port. Every run() reads only this tree.
class DeployToolTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, and temp_ is declared first, so its path already
  // exists when the fakes and the port are built from it. Moving temp_ below them would build them
  // from an empty path.
  DeployToolTest()
      : esptool_(temp_.path() + "/python/bin", "python3"),
        generator_(GetChipToolsFolder(vm(), "esp32"), "gen_esp32part"),
        mklittlefs_(GetChipToolsFolder(vm(), "esp32"), "mklittlefs"),
        port_(temp_.path() + "/ttyESP") {
    generator_.UseScenario("gen_esp32part");
    mklittlefs_.UseScenario("mklittlefs");
    // esptool starts every test with the scenario made from "chip_4mb" and "write_done". A test
    // may swap it, as StorageAndImageAndFirmware does; the swap holds for the runs that follow.
    esptool_.SetScenario(BoardScenario("chip_4mb", "write_done"));
    // The settings name esptool_'s path as the IDE's Python, so each expected esptool command line
    // starts with that path, then "-u -m esptool".
    WriteVmTreeAndSettings(vm(), temp_.path() + "/config/ZorvIDE", temp_.path() + "/ide", esptool_.path());
    Esp32Settings settings;
    ApplyDefaults(settings);
    settings.comPort = port_.path();
    settings.flashSize.setText("4 MB");
    // UploadPacksTheCompiledProgramAndTheProfilesBootCfg expects this devId as the dev_id written
    // into boot.cfg.
    settings.devId = "ESP32BENCH";
    WriteProjectWithActiveProfile(project(), settings);
  }

  // A failed ASSERT here skips the test body, so no command is run against a port that was never
  // made.
  void SetUp() override { ASSERT_TRUE(port_.Ready()) << "socat made no pseudo-terminal"; }

  QString project() const { return temp_.path() + "/Demo"; }
  QString vm() const { return temp_.path() + "/vm"; }
  // The folder packed into the LittleFS image; mklittlefs is called with "-c" and this folder.
  QString flashFolder() const { return GetBuildFlashFolder(project()); }

  // XDG_CONFIG_HOME and XDG_DATA_HOME point into temp_, so the tool reads the settings and profile
  // the constructor wrote, not the user's own.
  ToolRun run(const QStringList& arguments) const {
    return RunEsp32Tool(arguments, {{"XDG_CONFIG_HOME", temp_.path() + "/config"},
                                    {"XDG_DATA_HOME", temp_.path() + "/data"}});
  }

  // The project's files written with the prefix (FakeToolCall::Seen's "fd:"
  // for a run, none for a printed command line).
  QStringList uploadArguments(int64_t offset, const QString& files = QString()) const {
    // The port is element 6 of this list, or element 7 once the interpreter path is put in front.
    // The partition table always goes to 0x8000 and the image to the given offset, formatted by
    // FlashAddressText.
    return {"-u", "-m", "esptool", "--chip", "esp32", "--port", port_.path(), "--baud", "115200", "--before",
            "default-reset", "--after", "hard-reset", "write-flash", "-z", "--flash-mode", "dio", "--flash-freq",
            "40m", "--flash-size", "detect", "0x8000", files + GetPartitionsBinPath(project()),
            FlashAddressText(offset), files + GetLittleFSImagePath(project())};
  }

  // Must stay the first member; see the constructor.
  QTemporaryDir temp_;
  FakeTool esptool_;
  FakeTool generator_;
  FakeTool mklittlefs_;
  PseudoTerminal port_;
};

TEST_F(DeployToolTest, UploadPacksTheCompiledProgramAndTheProfilesBootCfg) {
  WriteFileBytes(project() + "/main.zrv", "println(\"ran\")\n");
  QDir().mkpath(flashFolder());
  // The real compiler turns the one-line program into main.zxr and main.zxd in the flash folder;
  // both must exist before upload runs.
  const QString compiled = RunTool(QStringLiteral(ZORV_TEST_BIN_DIR) + "/ZorvCompiler",
                                   {"-i", project() + "/main.zrv", "-o", flashFolder() + "/main.zxr"}, project());
  ASSERT_TRUE(QFile::exists(flashFolder() + "/main.zxr")) << Text(compiled);
  ASSERT_TRUE(QFile::exists(flashFolder() + "/main.zxd")) << Text(compiled);
  // A boot.cfg with another dev_id and an extra member; upload must rewrite it from the profile.
  const QByteArray desktop = R"({"dev_id":"DESKTOP","window":{"scale":2}})";
  WriteFileBytes(flashFolder() + "/boot.cfg", desktop);

  const ToolRun result = run({"upload", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.out) << Text(result.err);
  // The run must end with the completion line followed by a rule of exactly 69 dashes.
  EXPECT_TRUE(result.out.endsWith("PROCESS COMPLETED: LittleFS successfully built and saved.\n" + QString(69, '-') +
                                  "\n"))
      << Text(result.out);

  const QByteArray bootCfg = ReadBytes(flashFolder() + "/boot.cfg");
  const OrderedJson config = ParseJsonText(bootCfg.toStdString());
  // After upload, dev_id comes from the profile, no com_port member is added, and main.zxd is
  // gone, so only boot.cfg and main.zxr are packed.
  EXPECT_EQ(config["dev_id"], "ESP32BENCH");
  EXPECT_FALSE(config.contains("com_port"));
  EXPECT_FALSE(QFile::exists(flashFolder() + "/main.zxd"));

  const std::vector<FakeToolCall> packed = mklittlefs_.Calls();
  ASSERT_EQ(packed.size(), 1u);
  // Only the first two arguments are checked: "-c" and the flash folder.
  EXPECT_EQ(packed[0].Seen().mid(0, 2), QStringList({"-c", "fd:" + flashFolder()}));
  const qint64 programSize = QFileInfo(flashFolder() + "/main.zxr").size();
  // The image the fake mklittlefs leaves holds one "name size" line per packed file. So this
  // proves exactly two files went in, with boot.cfg at its rewritten size.
  EXPECT_EQ(Text(QString::fromUtf8(ReadBytes(GetLittleFSImagePath(project())))),
            Text(QString("boot.cfg %1\nmain.zxr %2\n").arg(bootCfg.size()).arg(programSize)));

  const std::vector<FakeToolCall> calls = esptool_.Calls();
  ASSERT_FALSE(calls.empty());
  // Earlier esptool calls are allowed. The last must be the write-flash of the table at 0x8000 and
  // the image at 0x290000, with PYTHONUNBUFFERED=1 as its only recorded environment entry.
  EXPECT_EQ(calls.back().Seen(), uploadArguments(0x290000, "fd:"));
  EXPECT_EQ(calls.back().environment, QStringList({"PYTHONUNBUFFERED=1"}));
}

// flash-args prints each command line one argument per line and runs none of them.
TEST_F(DeployToolTest, FlashArgsPrintTheCommandLinesAndRunNothing) {
  ToolRun result = run({"flash-args", "firmware", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  const QString folder = vm() + "/ESP32";
  // The firmware command writes the bootloader at 0x1000, the partition table at 0x8000 and the
  // firmware at 0x10000, all from the VM's ESP32 folder.
  const QStringList firmware{esptool_.path(), "-u", "-m", "esptool", "--chip", "esp32", "--port", port_.path(),
                             "--baud", "115200", "--before", "default-reset", "--after", "hard-reset",
                             "write-flash", "-z", "--flash-mode", "dio", "--flash-freq", "40m", "--flash-size",
                             "detect", "0x1000", folder + "/boot/bootloader_dio_40m.bin", "0x8000",
                             GetPartitionsBinPath(project()), "0x10000", folder + "/firmware/firmware.bin"};
  EXPECT_EQ(result.out.split('\n', Qt::SkipEmptyParts), firmware);

  EXPECT_EQ(run({"flash-args", "upload", "--project", project()}).exitCode, 1);  // no partitions.csv yet
  // Generates partitions.csv for 8 MB with no port. The reported size checks out: 0x570000 is
  // 5701632 bytes, and 5701632 / 1024 = 5568 KB.
  result = run({"partitions", "--project", project(), "--port", "None", "--flash-size", "8 MB"});
  ASSERT_EQ(result.exitCode, 0) << Text(result.out) << Text(result.err);
  EXPECT_TRUE(result.out.contains("LittleFS size=0x570000 (5568 KB)")) << Text(result.out);
  // --port overrides the profile's port for this run only.
  result = run({"flash-args", "upload", "--project", project(), "--port", "/dev/ttyUSB7"});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  QStringList upload = QStringList{esptool_.path()} + uploadArguments(0x290000);
  // Element 7 is the port, because the interpreter path is prepended.
  upload[7] = "/dev/ttyUSB7";
  EXPECT_EQ(result.out.split('\n', Qt::SkipEmptyParts), upload);
  // No run in this test started esptool, not even the partitions command.
  EXPECT_TRUE(esptool_.Calls().empty());
  EXPECT_EQ(run({"flash-args", "erase", "--project", project()}).exitCode, 1);
}

// A FIFO where partitions.csv belongs is refused at once, not waited on for
// ever; the upload's own table is not written into it either.
TEST_F(DeployToolTest, APartitionTableThatIsAFifoIsRefused) {
  const QString csv = GetPartitionsCsvPath(project());
  QDir().mkpath(GetBuildDeployFolder(project()));
  // A read open of a FIFO blocks until a writer appears, so any command that simply opened
  // partitions.csv would hang here.
  MakeFifo(csv.toStdString());
  ToolRun result = run({"flash-args", "upload", "--project", project()});
  EXPECT_EQ(result.exitCode, 1);
  // flash-args reports on stderr with the tool's prefix. deploy reports on stdout instead, with
  // different wording.
  EXPECT_EQ(Text(result.err), Text("zorv-esp32: partition table is not a regular file: " + csv + "\n"));

  result = run({"deploy", "--project", project()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.out.contains("Error: " + csv + " is not a regular file\n")) << Text(result.out);
  EXPECT_TRUE(result.out.contains("--- DEPLOYMENT FAILED: Error during LittleFS build. ---")) << Text(result.out);
  // deploy must leave the FIFO in place rather than replace it with a regular file.
  EXPECT_TRUE(QFileInfo(csv).exists() && !QFileInfo(csv).isFile());  // still the FIFO
  // deploy may call esptool, but never to write flash, and it never reaches the partition
  // generator.
  for (const FakeToolCall& call : esptool_.Calls()) EXPECT_FALSE(call.arguments.contains("write-flash"));
  EXPECT_TRUE(generator_.Calls().empty());
}

TEST_F(DeployToolTest, RefusalsStartNothing) {
  // "--port None" clears the port for the run. firmware and deploy each refuse with their own
  // stdout message and exit code 1.
  ToolRun result = run({"firmware", "--project", project(), "--port", "None"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(Text(result.out), "[Error] No COM port has been selected. Please select a valid COM port to proceed.\n");
  result = run({"deploy", "--project", project(), "--port", "None"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(Text(result.out), "Error: No COM port configured. Please open ESP32 Tools and select a port.\n");
  {
    TProjectManager ide(temp_.path() + "/config/ZorvIDE", temp_.path() + "/ide");
    ide.PathPython = temp_.path() + "/missing/python3";
    ide.SaveConfig();
  }
  result = run({"upload", "--project", project()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.err.contains("Embedded Python not found: " + temp_.path() + "/missing/python3"))
      << Text(result.err);
  // None of the three fakes was started by any refused run.
  EXPECT_TRUE(esptool_.Calls().empty());
  EXPECT_TRUE(generator_.Calls().empty());
  EXPECT_TRUE(mklittlefs_.Calls().empty());
}

TEST_F(DeployToolTest, StorageAndImageAndFirmware) {
  // A 10000-byte program. storage reports 16 KB of 1472 KB used, and 16 * 100 / 1472 is about
  // 1.09, shown as 1%.
  WriteFileBytes(flashFolder() + "/main.zxr", QByteArray(10000, 'p'));
  ToolRun result = run({"storage", "--project", project(), "--port", "None"});
  ASSERT_EQ(result.exitCode, 0) << Text(result.out) << Text(result.err);
  EXPECT_TRUE(result.out.endsWith("OK. Used Space: 16 KB / Total: 1472 KB (1%)\n")) << Text(result.out);

  result = run({"image", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.out) << Text(result.err);
  EXPECT_TRUE(result.out.endsWith("LittleFS  created successfully!\n")) << Text(result.out);

  result = run({"firmware", "--project", project()});
  ASSERT_EQ(result.exitCode, 0) << Text(result.out) << Text(result.err);
  EXPECT_TRUE(result.out.contains("ZORV VM firmware successfully saved.")) << Text(result.out);
  // After the swap to the "failure" scenario, the same firmware command exits with 1.
  esptool_.SetScenario(BoardScenario("chip_4mb", "failure"));
  EXPECT_EQ(run({"firmware", "--project", project()}).exitCode, 1);
}

// An image builder that ends well but writes nothing: the command fails
// with the reason, and the image of an earlier run is gone, so that no
// upload can send it.
TEST_F(DeployToolTest, AnImageBuilderThatWritesNothingFailsTheImage) {
  const QString image = GetLittleFSImagePath(project());
  // A leftover image is planted first, so the test can see that it is removed.
  WriteFileBytes(image, "image of an earlier run");
  // The scenario only exits with 0, so the fake writes no image.
  mklittlefs_.SetScenario(R"({"default": [{"exit": 0}]})");
  const ToolRun result = run({"image", "--project", project()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.out.endsWith("Error: mklittlefs ended without writing " + image + "\nError creating LittleFS.\n"))
      << Text(result.out);
  EXPECT_FALSE(result.out.contains("created successfully")) << Text(result.out);
  EXPECT_FALSE(QFile::exists(image));
}

// Only the first line and the "Scan complete: " marker are checked; the text after it is not.
TEST_F(DeployToolTest, PortsLogsTheScan) {
  const ToolRun result = run({"ports"});
  ASSERT_EQ(result.exitCode, 0) << Text(result.err);
  EXPECT_TRUE(result.out.startsWith("Scanning COM ports...\n")) << Text(result.out);
  EXPECT_TRUE(result.out.contains("Scan complete: ")) << Text(result.out);
}

}  // namespace
