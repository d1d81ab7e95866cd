// The storage estimate of Build/Flash, the usage state and texts the bar
// shows, and "Check Storage" with its message boxes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "deploy_support.h"
#include "ide/esp32/core/storage_check.h"
#include "ide/support/qt_text.h"

namespace {

class StorageCheckTest : public DeployFixture {};

// Each file, even an empty one, and each folder takes at least one 4096-byte block. Here one,
// empty and folder make 3 blocks, 12288 bytes. Then exact adds 1 block, deeper adds 1 as a folder,
// and over at 4097 bytes adds 2. A missing folder counts as 0.
TEST_F(StorageCheckTest, EveryFileAndFolderTakesWholeBlocks) {
  const QString folder = temp_.path() + "/content";
  WriteFileBytes(folder + "/one", "x");
  WriteFileBytes(folder + "/empty", "");
  QDir().mkpath(folder + "/folder");
  EXPECT_EQ(EstimateLittleFSUsage(folder), 12288);

  WriteFileBytes(folder + "/folder/exact", QByteArray(4096, 'a'));
  WriteFileBytes(folder + "/folder/deeper/over", QByteArray(4097, 'a'));
  EXPECT_EQ(EstimateLittleFSUsage(folder), 12288 + 4096 + 4096 + 2 * 4096);
  EXPECT_EQ(EstimateLittleFSUsage(temp_.path() + "/no such folder"), 0);
}

// Neither link is followed or counted, so only "one" adds its 4096. Each skipped link is logged in
// yellow under its own path, big before linked.
TEST_F(StorageCheckTest, SymbolicLinksAreSkippedAndReported) {
  const QString folder = temp_.path() + "/content";
  WriteFileBytes(folder + "/one", "x");
  WriteFileBytes(temp_.path() + "/outside/big", QByteArray(100000, 'b'));
  ASSERT_TRUE(QFile::link(temp_.path() + "/outside", folder + "/linked"));
  ASSERT_TRUE(QFile::link(temp_.path() + "/outside/big", folder + "/big"));
  EXPECT_EQ(EstimateLittleFSUsage(folder, log_.log()), 4096);
  EXPECT_EQ(Log(), "<FFFF00>Skipped symbolic link: <tmp>/content/big\n<FFFF00>Skipped symbolic link: <tmp>/content/linked");
}

// 900 of 1000 KB is still OK, 905 is already a warning, and using exactly the total stays a
// warning. One byte over the total is an error. KB values are truncated, so that byte shows as
// "Over by 0 KB". Percentages round half to even: 12.5 gives 12, 13.5 gives 14, and 90.5 gives 90.
TEST_F(StorageCheckTest, UsageStates) {
  struct Case {
    int64_t total;
    int64_t used;
    StorageState state;
    const char* text;
  };
  const Case cases[] = {
      {1000 * 1024, 900 * 1024, StorageState::Ok, "OK. Used Space: 900 KB / Total: 1000 KB (90%)"},
      {1000 * 1024, 905 * 1024, StorageState::Warning, "WARNING: Low storage space. Used: 905 KB / Total: 1000 KB (90%)"},
      {1000 * 1024, 1000 * 1024, StorageState::Warning,
       "WARNING: Low storage space. Used: 1000 KB / Total: 1000 KB (100%)"},
      {1000 * 1024, 1000 * 1024 + 1, StorageState::Error,
       "ERROR: Capacity exceeded. Used: 1000 KB / Total: 1000 KB (Over by 0 KB)"},
      {1000 * 1024, 1200 * 1024, StorageState::Error,
       "ERROR: Capacity exceeded. Used: 1200 KB / Total: 1000 KB (Over by 200 KB)"},
      {1000 * 1024, 125 * 1024, StorageState::Ok, "OK. Used Space: 125 KB / Total: 1000 KB (12%)"},  // 12.5: even
      {1000 * 1024, 135 * 1024, StorageState::Ok, "OK. Used Space: 135 KB / Total: 1000 KB (14%)"},  // 13.5: even
  };
  for (const Case& c : cases) {
    const StorageUsage usage = StorageUsageOf(c.total, c.used);
    EXPECT_EQ(usage.state, c.state) << c.text;
    EXPECT_EQ(Text(usage.text), c.text);
  }
}

// Bar and label colours follow the state. UsedWidth scales the width by used over total and rounds
// half to even (0.5 gives 0, 1.5 gives 2). Over capacity it is capped at the full width: 3000 of
// 1000 fills all 200.
TEST_F(StorageCheckTest, ColoursAndBarWidth) {
  const StorageUsage ok = StorageUsageOf(1000, 250);
  EXPECT_EQ(ok.barColour, 0x80D860u);
  EXPECT_EQ(ok.labelColour, 0xE0E0E0u);
  EXPECT_EQ(ok.UsedWidth(200), 50);
  EXPECT_EQ(StorageUsageOf(1000, 5).UsedWidth(100), 0);     // 0.5: even
  EXPECT_EQ(StorageUsageOf(1000, 15).UsedWidth(100), 2);    // 1.5: even
  const StorageUsage warning = StorageUsageOf(1000, 950);
  EXPECT_EQ(warning.barColour, 0xFFB000u);
  EXPECT_EQ(warning.labelColour, 0xFFB000u);
  const StorageUsage error = StorageUsageOf(1000, 3000);
  EXPECT_EQ(error.barColour, 0xFF4E4Eu);
  EXPECT_EQ(error.labelColour, 0xFF4E4Eu);
  EXPECT_EQ(error.UsedWidth(200), 200);
  EXPECT_EQ(kStorageBarBackground, 0x484646u);
}

// The check writes boot.cfg and counts it with the rest of Build/Flash. It builds no littlefs.bin,
// calls no tool and shows no box. 10000 bytes take 3 blocks, so 5 blocks make 20 KB of the
// 0x170000-byte (1472 KB) storage partition, 1.36%, shown as 1%.
TEST_F(StorageCheckTest, CheckCountsBuildFlashInTheStoragePartition) {
  settings_.comPort = "None";
  WriteFileBytes(flashFolder() + "/main.zxr", QByteArray(10000, 'p'));
  WriteFileBytes(flashFolder() + "/main.zxd", "still counted");
  StorageUsage usage;
  ASSERT_TRUE(CheckStorage(action_, usage)) << Log();
  // main.zxr 3 blocks, main.zxd 1, boot.cfg 1.
  EXPECT_EQ(usage.used, 5 * 4096);
  EXPECT_EQ(usage.total, 0x170000);
  EXPECT_EQ(Text(usage.text), "OK. Used Space: 20 KB / Total: 1472 KB (1%)");
  EXPECT_TRUE(QFile::exists(GetBootConfigPath(project())));
  EXPECT_FALSE(QFile::exists(GetLittleFSImagePath(project())));
  EXPECT_EQ(CallCount(), 0u);
  EXPECT_TRUE(prompter_.prompts().empty());
}

// Each failure shows exactly one message box, in this order. The first is flash size left on "Auto
// detect" with port "None". The second is a template placing storage at 0x3f8000 that the
// generator rejects. The third is a storage partition of type fat, whose size is not read.
TEST_F(StorageCheckTest, FailuresAreMessageBoxes) {
  settings_.comPort = "None";
  settings_.flashSize.setText("Auto detect");
  SaveProfile();
  StorageUsage usage;
  EXPECT_FALSE(CheckStorage(action_, usage));
  settings_.flashSize.setText("4 MB");
  UseTemplate("storage, data, littlefs, 0x3f8000, {LITTLEFS_SIZE},\n");
  EXPECT_FALSE(CheckStorage(action_, usage));
  UseTemplate("storage, data, fat, 0x290000, {LITTLEFS_SIZE},\n");
  EXPECT_FALSE(CheckStorage(action_, usage));
  EXPECT_EQ(prompter_.texts(), QStringList({"Cannot determine flash size. Please connect a device or select a size manually.",
                                            "Failed to generate partition table.",
                                            "Error: Failed to read partition size from partitions.csv"}));

  // No active profile: boot.cfg's own error, no box.
  prompter_.clear();
  // Without an active profile, boot.cfg cannot be written; the call fails without any box.
  action_.activeProfileId.clear();
  EXPECT_FALSE(CheckStorage(action_, usage));
  EXPECT_TRUE(prompter_.prompts().empty());
}

}  // namespace
