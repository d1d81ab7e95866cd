// The partition table, partitions.bin and littlefs.bin of a project, with the
// fake partition generator and mklittlefs of a VM tree and the fake esptool
// reading the board.
#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include <cstdint>

#include "deploy_support.h"
#include "ide/esp32/core/partition_image.h"
#include "ide/support/qt_text.h"
#include "link_support.h"

namespace {

// The action_, log_, settings_, the fake generator_, mklittlefs_ and esptool_, and the sandbox
// paths used below all come from DeployFixture.
class PartitionImageTest : public DeployFixture {};

TEST_F(PartitionImageTest, TableFillsTheFlashAfterTheStorageOffset) {
  // With 4 MiB of flash (0x400000) and the template's storage offset of 0x290000, the LittleFS
  // size is 0x400000 - 0x290000 = 0x170000. That is 1472 KB, and it takes the place of the
  // placeholder while the rest of the template is copied unchanged.
  ASSERT_TRUE(GeneratePartitionTable(action_, 4 * 1024 * 1024));
  EXPECT_EQ(Log(), "<C0C0C0>Partition table generated: storage offset=0x290000, LittleFS size=0x170000 (1472 KB)");
  QByteArray expected = ReadBytes(DeployFixturePath("partitions_template.csv"));
  expected.replace("{LITTLEFS_SIZE}", "0x170000");
  EXPECT_EQ(ReadBytes(GetPartitionsCsvPath(project())).toStdString(), expected.toStdString());
}

TEST_F(PartitionImageTest, StorageMustKeepSixtyFourKilobytes) {
  const int64_t flash = 8 * 1024 * 1024;
  // 64 KiB (0x10000) is the smallest storage accepted. Offset 0x7F0000 in 8 MiB of flash leaves
  // exactly 0x10000 and passes; 0x1000 further on leaves 0xf000 and fails.
  UseStorageOffset(flash - 0x10000);
  ASSERT_TRUE(GeneratePartitionTable(action_, flash)) << Log();
  // The generated row holds both the offset and the size in lower-case hexadecimal.
  EXPECT_TRUE(ReadBytes(GetPartitionsCsvPath(project())).contains("0x7f0000, 0x10000,"));

  log_.pieces.clear();
  UseStorageOffset(flash - 0x10000 + 0x1000);
  EXPECT_FALSE(GeneratePartitionTable(action_, flash));
  EXPECT_EQ(Log(), "<FF0000>Error: Calculated LittleFS size (0xf000) is too small. Check flash size / offsets.");

  // An offset past the end of the flash: the size is negative, written as
  // such, with the room that is missing.
  const struct {
    int64_t offset;
    const char* message;
  } pastTheEnd[] = {
      {flash + 0x1000,
       "Error: Calculated LittleFS size (-0x1000) is too small: the storage offset 0x801000 is past the end of the "
       "0x800000-byte flash; 0x11000 bytes more flash would be needed. Check flash size / offsets."},
      {INT64_MAX,
       "Error: Calculated LittleFS size (-0x7fffffffff7fffff) is too small: the storage offset 0x7fffffffffffffff is "
       "past the end of the 0x800000-byte flash; 0x7fffffffff80ffff bytes more flash would be needed. Check flash "
       "size / offsets."},
  };
  // The missing room is the 0x10000 minimum minus the size. With offset 0x801000 the size is
  // -0x1000, so 0x11000 bytes are needed. With offset INT64_MAX the size is 0x800000 -
  // 0x7fffffffffffffff = -0x7fffffffff7fffff, and adding 0x10000 gives 0x7fffffffff80ffff, so the
  // message is built without overflowing.
  for (const auto& item : pastTheEnd) {
    log_.pieces.clear();
    UseStorageOffset(item.offset);
    EXPECT_FALSE(GeneratePartitionTable(action_, flash));
    EXPECT_EQ(Log(), std::string("<FF0000>") + item.message);
  }
}

TEST_F(PartitionImageTest, TableFailures) {
  // This template names its littlefs row "store", so no "storage" offset can be read and no table
  // is written.
  UseTemplate("nvs, data, nvs, 0x9000, 0x5000,\nstore, data, littlefs, 0x290000, {LITTLEFS_SIZE},\n");
  EXPECT_FALSE(GeneratePartitionTable(action_, 4 * 1024 * 1024));
  EXPECT_EQ(Log(),
            "<FF0000>Error: Could not read storage offset from partitions_template.csv (partition \"storage\").");
  EXPECT_FALSE(QFile::exists(GetPartitionsCsvPath(project())));

  log_.pieces.clear();
  // Once the template is gone, the error names the template's full path in the VM tree.
  QFile::remove(GetPartitionTemplatePath(vm(), "esp32"));
  EXPECT_FALSE(GeneratePartitionTable(action_, 4 * 1024 * 1024));
  EXPECT_EQ(Log(), "<FF0000>Error: Template file not found: <tmp>/vm/ESP32/partitions_template.csv");
}

TEST_F(PartitionImageTest, TemplateWithoutPlaceholderIsCopied) {
  // A template without the placeholder is copied byte for byte, its own sizes kept.
  const QByteArray fixed = "nvs, data, nvs, 0x9000, 0x5000,\nstorage, data, spiffs, 0x290000, 0x100000,\n";
  UseTemplate(fixed);
  ASSERT_TRUE(GeneratePartitionTable(action_, 4 * 1024 * 1024));
  EXPECT_EQ(ReadBytes(GetPartitionsCsvPath(project())), fixed);
}

TEST_F(PartitionImageTest, PortNoneUsesTheConfiguredSizeWithoutTheBoard) {
  settings_.comPort = "None";
  bool detected = true;
  // Port "None" skips the board: the configured 4 MB is used and detected is set to false.
  EXPECT_EQ(DetermineFlashSize(action_, detected), 4 * 1024 * 1024);
  EXPECT_FALSE(detected);
  EXPECT_EQ(Log(), "<FFFF00>Using configured flash size: 4 MB");

  log_.pieces.clear();
  // With "Auto detect" and no port there is no size at all. The image build fails before any tool
  // runs, logging two error lines of different wording, and the fixture's call count stays 0.
  settings_.flashSize.setText("Auto detect");
  EXPECT_FALSE(BuildLittleFSImage(action_));
  EXPECT_EQ(Log(),
            "<FF0000>Error: Cannot determine flash size. Connect a device or select a size manually.\n"
            "<FF0000>Error: Cannot determine flash size. Please connect a device or select a size manually.");
  EXPECT_EQ(CallCount(), 0u);
}

TEST_F(PartitionImageTest, AutoDetectWithoutABoardFailsFirst) {
  settings_.flashSize.setText("Auto detect");
  // When detection on the board fails, a warning comes first, then the same two errors. The
  // generator never runs and no partitions.csv is written.
  esptool_.UseScenario("failure");
  EXPECT_FALSE(BuildLittleFSImage(action_));
  EXPECT_TRUE(log_.golden().endsWith(
      "<FFFF00>Warning: Could not auto-detect flash size.\n"
      "<FF0000>Error: Cannot determine flash size. Connect a device or select a size manually.\n"
      "<FF0000>Error: Cannot determine flash size. Please connect a device or select a size manually."))
      << Log();
  EXPECT_TRUE(generator_.Calls().empty());
  EXPECT_FALSE(QFile::exists(GetPartitionsCsvPath(project())));
}

TEST_F(PartitionImageTest, DetectedSizeWinsOverTheConfiguredOne) {
  // A detected size takes the place of the configured one and is written back into the settings'
  // flash size text, with a warning naming both sizes.
  esptool_.UseScenario("chip_16mb");
  bool detected = false;
  EXPECT_EQ(DetermineFlashSize(action_, detected), 16 * 1024 * 1024);
  EXPECT_TRUE(detected);
  EXPECT_EQ(Text(settings_.flashSize.text()), "16 MB");
  EXPECT_TRUE(log_.golden().startsWith("<C0C0C0>Detecting flash size...\n")) << Log();
  EXPECT_TRUE(log_.golden().endsWith(
      "<C0C0C0>Flash size detected: 16 MB\n"
      "<FFFF00>Warning: Configured flash size (4 MB) differs from detected (16 MB). Using detected value."))
      << Log();
}

TEST_F(PartitionImageTest, PartitionBinaryThroughTheGenerator) {
  ASSERT_TRUE(GeneratePartitionTable(action_, 4 * 1024 * 1024));
  log_.pieces.clear();
  ASSERT_TRUE(GeneratePartitionBinary(action_)) << Log();
  const std::vector<FakeToolCall> calls = generator_.Calls();
  // The generator is run once, with the project's partitions.csv as input and partitions.bin as
  // output.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Seen(),
            QStringList({"fd:" + GetPartitionsCsvPath(project()), "fd:" + GetPartitionsBinPath(project())}));
  EXPECT_EQ(ReadBytes(GetPartitionsBinPath(project())), "binary partition table\n");
  EXPECT_EQ(Log(),
            "<C0C0C0>Parsing CSV input...\n<C0C0C0>Verifying table...\n"
            "<C0C0C0>Partition binary generated successfully: <tmp>/project/Build/Deploy/partitions.bin");

  // A run that leaves no table fails, even with an old table in place, and
  // says why; the old table is gone.
  generator_.SetScenario(R"({"default": [{"exit": 0}]})");
  log_.pieces.clear();
  // The earlier partitions.bin is removed before the run. A generator that exits 0 without writing
  // therefore leaves no file behind, and the step fails because the output is missing.
  EXPECT_FALSE(GeneratePartitionBinary(action_));
  EXPECT_EQ(Log(),
            "<FF0000>Error: gen_esp32part ended without writing <tmp>/project/Build/Deploy/partitions.bin\n"
            "<FF0000>Error generating partition binary.");
  EXPECT_FALSE(QFile::exists(GetPartitionsBinPath(project())));

  // An old table that cannot be removed stops the step before the generator.
  WriteFileBytes(GetPartitionsBinPath(project()), "old table");
  // A removal that fails stops the step before the generator runs: the call count stays at 2.
  // Resetting removeFile to nullptr afterwards lets the later steps remove files normally.
  action_.removeFile = [](const QString&) { return false; };
  log_.pieces.clear();
  EXPECT_FALSE(GeneratePartitionBinary(action_));
  EXPECT_EQ(Log(),
            "<FF0000>Error: could not remove the earlier <tmp>/project/Build/Deploy/partitions.bin\n"
            "<FF0000>Error generating partition binary.");
  EXPECT_EQ(generator_.Calls().size(), 2u);
  action_.removeFile = nullptr;

  // A generator that cannot be started fails the step, logged.
  QFile(generator_.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  log_.pieces.clear();
  EXPECT_FALSE(GeneratePartitionBinary(action_));
  EXPECT_TRUE(log_.golden().startsWith("<FF0000>Error: could not start " + generator_.path() + ": ")) << Log();
  EXPECT_TRUE(log_.golden().endsWith("\n<FF0000>Error generating partition binary.")) << Log();

  QFile::remove(generator_.path());
  log_.pieces.clear();
  EXPECT_FALSE(GeneratePartitionBinary(action_));
  // A generator file that does not exist is reported as not found, on a single line with no second
  // error line.
  EXPECT_EQ(Log(), "<FF0000>Error: partition generator not found: <tmp>/vm/ESP32/tools/gen_esp32part");
}

TEST_F(PartitionImageTest, ImageOfBuildFlashWithoutDebugFiles) {
  // Build/Flash is packed after the .zxd files directly inside it are deleted; main.zxd goes,
  // while Sprites/hero.zxd in a subfolder stays. The size argument 1507328 is the 0x170000 from
  // the generated table. The fake builder's image lists each packed file with its byte count, such
  // as 33 for hero.zxd.
  WriteFileBytes(flashFolder() + "/main.zxr", QByteArray(5000, 'p'));
  WriteFileBytes(flashFolder() + "/main.zxd", "debug");
  WriteFileBytes(flashFolder() + "/Sprites/hero.zxd", "kept: not directly in Build/Flash");
  settings_.comPort = "None";
  ASSERT_TRUE(BuildLittleFSImage(action_)) << Log();

  const std::vector<FakeToolCall> calls = mklittlefs_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Seen(), QStringList({"-c", "fd:" + flashFolder(), "-b", "4096", "-p", "256", "-s", "1507328",
                                          "fd:" + GetLittleFSImagePath(project())}));
  EXPECT_EQ(ReadBytes(GetLittleFSImagePath(project())).toStdString(),
            "Sprites/hero.zxd 33\nmain.zxr 5000\n");
  EXPECT_EQ(Log(),
            "<FFFF00>Using configured flash size: 4 MB\n"
            "<C0C0C0>Partition table generated: storage offset=0x290000, LittleFS size=0x170000 (1472 KB)\n"
            "<C0C0C0>Detected LittleFS partition size: 1507328 bytes\n"
            "<C0C0C0>Parsing CSV input...\n<C0C0C0>Verifying table...\n"
            "<C0C0C0>Partition binary generated successfully: <tmp>/project/Build/Deploy/partitions.bin\n"
            "<C0C0C0>Clean debug files (.zxd)...\n"
            "<C0C0C0>Deleted debug file .zxd -> main.zxd\n"
            "<00D200>LittleFS  created successfully!");
  // The image packs boot.cfg and its passwords: the builder made it 0644.
  EXPECT_EQ(ModeOf(GetLittleFSImagePath(project())), 0600u);
  // The image ends up as 0600 and the deploy folder is closed to group and others, whatever mode
  // the builder gave the image.
  EXPECT_EQ(ModeOf(GetBuildDeployFolder(project())) & 077u, 0u);
}

TEST_F(PartitionImageTest, DebugFileThatCannotBeDeletedIsPacked) {
  WriteFileBytes(flashFolder() + "/a.zxd", "a");
  WriteFileBytes(flashFolder() + "/b.zxd", "bb");
  // a.zxd cannot be deleted, so an error is logged, b.zxd is still deleted, and a.zxd (1 byte) is
  // packed.
  action_.removeFile = [](const QString& path) { return !path.endsWith("/a.zxd") && QFile::remove(path); };
  settings_.comPort = "None";
  ASSERT_TRUE(BuildLittleFSImage(action_)) << Log();
  EXPECT_TRUE(log_.golden().contains("<FF0000>Error deleting : a.zxd\n<C0C0C0>Deleted debug file .zxd -> b.zxd\n"))
      << Log();
  EXPECT_EQ(ReadBytes(GetLittleFSImagePath(project())).toStdString(), "a.zxd 1\n");
}

// An image builder that ends well but writes nothing: the image of an
// earlier run must not pass for a new one.
TEST_F(PartitionImageTest, AnImageBuilderThatWritesNothingFails) {
  settings_.comPort = "None";
  // The image of an earlier run is removed before the builder runs. A builder that exits 0 without
  // writing therefore fails the step and leaves no image behind.
  WriteFileBytes(GetLittleFSImagePath(project()), "image of an earlier run");
  mklittlefs_.SetScenario(R"({"default": [{"exit": 0}]})");
  EXPECT_FALSE(BuildLittleFSImage(action_));
  EXPECT_TRUE(QString::fromStdString(Log()).endsWith(
      "<FF0000>Error: mklittlefs ended without writing <tmp>/project/Build/Deploy/littlefs.bin\n"
      "<FF0000>Error creating LittleFS."))
      << Log();
  EXPECT_FALSE(log_.golden().contains("created successfully")) << Log();
  EXPECT_FALSE(QFile::exists(GetLittleFSImagePath(project())));
}

TEST_F(PartitionImageTest, ImageFailures) {
  settings_.comPort = "None";
  // An image of an earlier run, readable by all, in a folder open to all.
  WriteFileBytes(GetLittleFSImagePath(project()), "old image");
  ASSERT_EQ(::chmod(QFile::encodeName(GetLittleFSImagePath(project())).constData(), 0644), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(GetBuildDeployFolder(project())).constData(), 0755), 0);
  // The builder's error output is logged in its own colour, F5DEB3, before the error line.
  mklittlefs_.SetScenario(R"({"default": [{"err": "cannot pack\n"}, {"exit": 3}]})");
  EXPECT_FALSE(BuildLittleFSImage(action_));
  EXPECT_TRUE(log_.golden().endsWith("<F5DEB3>cannot pack\n<FF0000>Error creating LittleFS.")) << Log();
  // The old image went before the run, and the folder was closed.
  EXPECT_FALSE(QFile::exists(GetLittleFSImagePath(project())));
  // Even on a failed run, the deploy folder has been tightened from 0755 to 0700.
  EXPECT_EQ(ModeOf(GetBuildDeployFolder(project())), 0700u);

  // A half image of a failed run is not kept either.
  mklittlefs_.SetScenario(R"({"default": [{"write_last": "half"}, {"exit": 3}]})");
  log_.pieces.clear();
  EXPECT_FALSE(BuildLittleFSImage(action_));
  EXPECT_TRUE(log_.golden().endsWith("<FF0000>Error creating LittleFS.")) << Log();
  EXPECT_FALSE(QFile::exists(GetLittleFSImagePath(project())));

  QFile::remove(mklittlefs_.path());
  log_.pieces.clear();
  EXPECT_FALSE(BuildLittleFSImage(action_));
  // A missing builder is reported with its path under the VM tree's ESP32/tools folder.
  EXPECT_TRUE(log_.golden().endsWith("<FF0000>Error: mklittlefs not found: " + vm() + "/ESP32/tools/mklittlefs"))
      << Log();
}

}  // namespace
